#include "prep/graph.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <ostream>

#include "common/edge_list.h"

namespace telvo::prep {

namespace {

constexpr std::size_t FIRST_SLOTS = 1024;  // a power of two

std::uint32_t hashOf(std::string_view label) {
    return static_cast<std::uint32_t>(std::hash<std::string_view>{}(label));
}

}  // namespace

NodeIndex LabelTable::intern(std::string_view label) {
    if (hash_.size() != size()) {  // after dropLookup or reorder
        hash_.resize(size());
        for (NodeIndex i = 0; i < size(); ++i) hash_[i] = hashOf(this->label(i));
        slots_.clear();
    }
    if (2 * (size() + 1) > slots_.size()) grow();
    const std::uint32_t h = hashOf(label);
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = h & mask;
    while (slots_[slot] != NO_NODE) {
        const NodeIndex i = slots_[slot];
        if (hash_[i] == h && this->label(i) == label) return i;
        slot = (slot + 1) & mask;
    }
    const NodeIndex index = store(label);
    slots_[slot] = index;
    hash_.push_back(h);
    return index;
}

NodeIndex LabelTable::store(std::string_view label) {
    const auto index = static_cast<NodeIndex>(size());
    if (ordered_) order_.push_back(static_cast<NodeIndex>(storedCount()));
    bytes_.append(label);
    if (!wide_ && bytes_.size() > narrowBytes_) {
        wideStart_.assign(start_.begin(), start_.end());
        std::vector<std::uint32_t>().swap(start_);
        wide_ = true;
    }
    if (wide_) {
        wideStart_.push_back(bytes_.size());
    } else {
        start_.push_back(static_cast<std::uint32_t>(bytes_.size()));
    }
    return index;
}

NodeIndex LabelTable::find(std::string_view label) const {
    if (slots_.empty() || hash_.size() != size()) {  // no lookup yet, or dropped
        for (NodeIndex i = 0; i < size(); ++i) {
            if (this->label(i) == label) return i;
        }
        return NO_NODE;
    }
    const std::uint32_t h = hashOf(label);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = h & mask; slots_[slot] != NO_NODE; slot = (slot + 1) & mask) {
        const NodeIndex i = slots_[slot];
        if (hash_[i] == h && this->label(i) == label) return i;
    }
    return NO_NODE;
}

void LabelTable::grow() {
    std::size_t slots = std::max(FIRST_SLOTS, 2 * slots_.size());
    while (slots < 2 * (size() + 1)) slots *= 2;
    std::vector<NodeIndex>().swap(slots_);  // the new slots are made from hash_ alone
    slots_.assign(slots, NO_NODE);
    const std::size_t mask = slots_.size() - 1;
    for (NodeIndex i = 0; i < size(); ++i) {
        std::size_t slot = hash_[i] & mask;
        while (slots_[slot] != NO_NODE) slot = (slot + 1) & mask;
        slots_[slot] = i;
    }
}

void LabelTable::dropLookup() {
    std::vector<NodeIndex>().swap(slots_);
    std::vector<std::uint32_t>().swap(hash_);
}

std::vector<NodeIndex> LabelTable::sortedOrder() const {
    std::vector<NodeIndex> order(size());
    std::iota(order.begin(), order.end(), 0u);
    std::vector<char> integer(size());
    for (NodeIndex i = 0; i < size(); ++i) integer[i] = common::isIntegerLabel(label(i));
    std::sort(order.begin(), order.end(), [&](NodeIndex x, NodeIndex y) {
        if (integer[x] != integer[y]) return integer[x] > integer[y];
        return integer[x] ? common::integerLabelLess(label(x), label(y)) : label(x) < label(y);
    });
    return order;
}

std::vector<NodeIndex> LabelTable::reorder(std::vector<NodeIndex> order) {
    std::vector<NodeIndex> renumbered(size(), NO_NODE);
    for (std::size_t k = 0; k < order.size(); ++k) {
        renumbered[order[k]] = static_cast<NodeIndex>(k);
    }
    if (ordered_) {
        for (NodeIndex& old : order) old = order_[old];
    }
    order_ = std::move(order);
    ordered_ = true;
    dropLookup();
    return renumbered;
}

namespace {

// The value of an integer label as its plainest text: "007" is "7", "-0" and "-00" are "0".
std::string plainValue(std::string_view label) {
    std::string_view digits = label.front() == '-' ? label.substr(1) : label;
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    return (label.front() == '-' && digits != "0" ? "-" : "") + std::string(digits);
}

}  // namespace

void noteLookalikeLabels(const LabelTable& labels, std::ostream& err) {
    // Only a label written with leading zeros or as -0 can look like another: group those by
    // their plain value, then add the plain label of each value where there is one (one pass
    // over the labels, since the table's lookup is gone by now).
    std::unordered_map<std::string, std::vector<NodeIndex>> byValue;
    for (NodeIndex i = 0; i < labels.size(); ++i) {
        const std::string_view label = labels.label(i);
        if (!common::isIntegerLabel(label)) continue;
        std::string value = plainValue(label);
        if (value != label) byValue[std::move(value)].push_back(i);
    }
    if (byValue.empty()) return;
    for (NodeIndex i = 0; i < labels.size(); ++i) {
        const std::string_view label = labels.label(i);
        if (!common::isIntegerLabel(label)) continue;
        const auto it = byValue.find(std::string(label));
        if (it != byValue.end()) it->second.push_back(i);
    }
    // Every label of a value after the first (in table order) is alike; the pair named is
    // the one whose second label comes first.
    std::uint64_t alike = 0;
    NodeIndex first = NO_NODE;
    NodeIndex second = NO_NODE;
    for (auto& [value, group] : byValue) {
        if (group.size() < 2) continue;
        std::sort(group.begin(), group.end());
        alike += group.size() - 1;
        if (second == NO_NODE || group[1] < second) {
            first = group[0];
            second = group[1];
        }
    }
    if (alike == 0) return;
    err << "telvo-prep: note: labels " << labels.label(first) << " and " << labels.label(second)
        << " differ only by zero padding or a sign on 0 and stay two nodes (labels are text); "
        << alike << " labels are like that\n";
}

void LabelTable::internSorted(const std::vector<const common::EdgeList*>& lists) {
    for (const common::EdgeList* list : lists) {
        for (const common::EdgeLine& e : list->edges) {
            intern(e.u);
            intern(e.v);
        }
    }
    reorder(sortedOrder());
}

bool labelLess(std::string_view a, std::string_view b) {
    const bool integerA = common::isIntegerLabel(a);
    const bool integerB = common::isIntegerLabel(b);
    if (integerA != integerB) return integerA;
    return integerA ? common::integerLabelLess(a, b) : a < b;
}

void canonicalOrder(std::vector<Edge>& edges) {
    for (Edge& e : edges) {
        if (e.b < e.a) std::swap(e.a, e.b);
    }
    std::sort(edges.begin(), edges.end(),
              [](const Edge& x, const Edge& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; });
}

IdMap assignIds(const LabelTable& labels, const std::vector<char>& used) {
    IdMap map;
    map.nodeOf.reserve(static_cast<std::size_t>(std::count(used.begin(), used.end(), 1)));
    bool integers = true;
    for (NodeIndex i = 0; i < labels.size(); ++i) {
        if (!used[i]) continue;
        map.nodeOf.push_back(i);
        integers = integers && common::isIntegerLabel(labels.label(i));
    }
    const auto byValue = [&](NodeIndex x, NodeIndex y) {
        return common::integerLabelLess(labels.label(x), labels.label(y));
    };
    // A table in labelLess order (a series without --keep-order) is in this order already.
    if (integers && !std::is_sorted(map.nodeOf.begin(), map.nodeOf.end(), byValue)) {
        std::sort(map.nodeOf.begin(), map.nodeOf.end(), byValue);
    }
    map.idOf.assign(labels.size(), 0);
    for (std::size_t k = 0; k < map.nodeOf.size(); ++k) {
        map.idOf[map.nodeOf[k]] = static_cast<std::uint32_t>(k + 1);
    }
    return map;
}

std::vector<char> topNodes(const std::vector<std::uint32_t>& degree, std::uint32_t maxNodes) {
    std::vector<NodeIndex> order(degree.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](NodeIndex x, NodeIndex y) { return degree[x] > degree[y]; });
    std::vector<char> keep(degree.size(), 0);
    for (std::size_t i = 0; i < order.size() && i < maxNodes; ++i) {
        if (degree[order[i]] > 0) keep[order[i]] = 1;
    }
    return keep;
}

std::vector<std::uint32_t> degreesOf(const std::vector<Edge>& edges, std::size_t size) {
    std::vector<std::uint32_t> degree(size, 0);
    for (const Edge& e : edges) {
        ++degree[e.a];
        ++degree[e.b];
    }
    return degree;
}

}  // namespace telvo::prep
