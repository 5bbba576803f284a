#include "prep/graph.h"

#include <algorithm>
#include <numeric>
#include <ostream>

#include "common/edge_list.h"

namespace telvo::prep {

NodeIndex LabelTable::intern(std::string_view label) {
    const auto [it, added] = index_.try_emplace(label, static_cast<NodeIndex>(labels_.size()));
    if (added) labels_.push_back(label);
    return it->second;
}

void noteLookalikeLabels(const LabelTable& labels, std::ostream& err) {
    std::unordered_map<std::string, NodeIndex> byValue;  // the value's plain text -> first label
    std::uint64_t alike = 0;
    NodeIndex first = NO_NODE;
    NodeIndex second = NO_NODE;
    for (NodeIndex i = 0; i < labels.size(); ++i) {
        const std::string_view label = labels.label(i);
        if (!common::isIntegerLabel(label)) continue;
        std::string_view digits = label.front() == '-' ? label.substr(1) : label;
        while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
        const std::string value =
            (label.front() == '-' && digits != "0" ? "-" : "") + std::string(digits);
        const auto [it, fresh] = byValue.try_emplace(value, i);
        if (fresh) continue;
        if (alike++ == 0) {
            first = it->second;
            second = i;
        }
    }
    if (alike == 0) return;
    err << "telvo-prep: note: labels " << labels.label(first) << " and " << labels.label(second)
        << " differ only by zero padding or a sign on 0 and stay two nodes (labels are text); "
        << alike << " labels are like that\n";
}

void LabelTable::internSorted(const std::vector<const common::EdgeList*>& lists) {
    std::unordered_map<std::string_view, char> seen;
    std::vector<std::string_view> all;
    for (const common::EdgeList* list : lists) {
        for (const common::EdgeLine& e : list->edges) {
            for (const std::string_view label : {e.u, e.v}) {
                if (seen.try_emplace(label, 0).second) all.push_back(label);
            }
        }
    }
    std::sort(all.begin(), all.end(), labelLess);
    for (const std::string_view label : all) intern(label);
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
