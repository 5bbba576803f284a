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
    if (hash_.size() != size()) {  // after dropLookup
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
    const auto index = static_cast<NodeIndex>(size());
    slots_[slot] = index;
    bytes_.append(label);
    start_.push_back(bytes_.size());
    hash_.push_back(h);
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

std::vector<NodeIndex> LabelTable::reorder(const std::vector<NodeIndex>& order) {
    std::vector<NodeIndex> renumbered(size(), NO_NODE);
    LabelTable next;
    next.bytes_.reserve(bytes_.size());
    next.start_.reserve(order.size() + 1);
    next.hash_.reserve(order.size());
    for (const NodeIndex old : order) {
        renumbered[old] = static_cast<NodeIndex>(next.size());
        next.bytes_.append(label(old));
        next.start_.push_back(next.bytes_.size());
        next.hash_.push_back(hash_[old]);
    }
    *this = std::move(next);
    grow();
    return renumbered;
}

void noteLookalikeLabels(const LabelTable& labels, std::ostream& err) {
    // Only a label written with leading zeros or as -0 can look like another: group those by
    // their plain value, with the plain label where there is one.
    std::unordered_map<std::string, std::vector<NodeIndex>> byValue;
    for (NodeIndex i = 0; i < labels.size(); ++i) {
        const std::string_view label = labels.label(i);
        if (!common::isIntegerLabel(label)) continue;
        std::string_view digits = label.front() == '-' ? label.substr(1) : label;
        while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
        const std::string value =
            (label.front() == '-' && digits != "0" ? "-" : "") + std::string(digits);
        if (value != label) byValue[value].push_back(i);
    }
    // Every label of a value after the first (in table order) is alike; the pair named is
    // the one whose second label comes first.
    std::uint64_t alike = 0;
    NodeIndex first = NO_NODE;
    NodeIndex second = NO_NODE;
    for (auto& [value, group] : byValue) {
        const NodeIndex plain = labels.find(value);
        if (plain != NO_NODE) group.push_back(plain);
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
    std::vector<NodeIndex> order;
    bool integers = true;
    for (NodeIndex i = 0; i < labels.size(); ++i) {
        if (!used[i]) continue;
        order.push_back(i);
        integers = integers && common::isIntegerLabel(labels.label(i));
    }
    if (integers) {
        std::sort(order.begin(), order.end(), [&](NodeIndex x, NodeIndex y) {
            return common::integerLabelLess(labels.label(x), labels.label(y));
        });
    }
    IdMap map;
    map.idOf.assign(labels.size(), 0);
    map.labelOf.reserve(order.size());
    for (const NodeIndex i : order) {
        map.labelOf.push_back(labels.label(i));
        map.idOf[i] = static_cast<std::uint32_t>(map.labelOf.size());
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
