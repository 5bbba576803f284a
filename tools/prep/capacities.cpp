#include "prep/capacities.h"

#include <algorithm>

namespace telvo::prep {

namespace {

constexpr std::uint32_t MAX_COMMON = common::DEFAULT_MAX_COMMON;

std::string number(std::uint64_t n) { return std::to_string(n); }

}  // namespace

void CapacityWatch::raise(Largest& largest, NodeIndex v, std::uint64_t count, std::uint32_t k) {
    if (count > largest.count) largest = {v, count, k};
}

void CapacityWatch::lookForCrowded(const std::vector<std::vector<NodeIndex>>& adj,
                                   const std::vector<NodeIndex>& from, std::uint32_t k) {
    if (crowded_ || degree_.count > DEFAULT_DEG) return;
    crowded_ = common::crowdedEdge(adj, from);
    crowdedAt_ = k;
}

void CapacityWatch::base(const std::vector<Edge>& edges, std::size_t size) {
    const std::vector<std::uint32_t> degree = degreesOf(edges, size);
    for (NodeIndex v = 0; v < size; ++v) raise(degree_, v, degree[v], 0);
    if (degree_.count <= MAX_COMMON || degree_.count > DEFAULT_DEG) return;
    if (crowded_) return;
    // Only the lists of nodes that could share too many neighbours.
    std::vector<NodeIndex> heavy;
    for (NodeIndex v = 0; v < size; ++v) {
        if (degree[v] > MAX_COMMON) heavy.push_back(v);
    }
    std::vector<std::vector<NodeIndex>> lists(heavy.size());
    const auto listOf = [&](NodeIndex v) -> std::vector<NodeIndex>& {
        return lists[static_cast<std::size_t>(std::lower_bound(heavy.begin(), heavy.end(), v) -
                                              heavy.begin())];
    };
    for (const Edge& e : edges) {
        if (degree[e.a] > MAX_COMMON) listOf(e.a).push_back(e.b);
        if (degree[e.b] > MAX_COMMON) listOf(e.b).push_back(e.a);
    }
    crowded_ = common::crowdedEdge(heavy, lists, size, heavy);
    crowdedAt_ = 0;
}

void CapacityWatch::change(const ChangeWriter& graph, const std::vector<Edge>& added,
                           const ChangeCounts& counts, std::uint32_t k) {
    // Degrees, and the neighbours two nodes share, grow only through the edges added.
    std::vector<NodeIndex> ends;
    ends.reserve(2 * added.size());
    for (const Edge& e : added) {
        ends.push_back(e.a);
        ends.push_back(e.b);
    }
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    for (const NodeIndex v : ends) raise(degree_, v, graph.degree(v), k);
    raise(group_, counts.largestGroupNode, counts.largestGroup, k);
    lookForCrowded(graph.adjacency(), ends, k);
}

std::vector<std::string> CapacityWatch::beyond(
    const LabelTable& labels, std::uint64_t nodes, const std::string& over,
    const std::function<std::string(std::uint32_t)>& where) const {
    std::vector<std::string> clauses;
    if (nodes > MAX_N) {
        clauses.push_back(number(nodes) + " nodes " + over + ", more than telvo's " +
                          number(MAX_N) + " node ids (--max-nodes " + number(MAX_N) +
                          " keeps the " + number(MAX_N) + " nodes with the most links)");
    }
    auto label = [&](NodeIndex v) { return std::string(labels.label(v)); };
    if (degree_.count > DEFAULT_DEG) {
        clauses.push_back("node " + label(degree_.node) + " has " + number(degree_.count) +
                          " neighbours" + where(degree_.snapshot) + ", more than telvo's " +
                          number(DEFAULT_DEG) + " (--max-degree " + number(DEFAULT_DEG) +
                          " drops the excess links of the heaviest nodes)");
    }
    if (group_.count > common::DEFAULT_MAX_GROUP) {
        clauses.push_back("node " + label(group_.node) + " arrives with " + number(group_.count) +
                          " links" + where(group_.snapshot) +
                          ", one change group of more than telvo's " +
                          number(common::DEFAULT_MAX_GROUP) + " records (--max-degree " +
                          number(DEFAULT_DEG) + " keeps it within them)");
    }
    if (crowded_) {
        clauses.push_back("node " + label(crowded_->a) + " and node " + label(crowded_->b) +
                          " share " + number(crowded_->common) + " neighbours" + where(crowdedAt_) +
                          ", more than the " + number(MAX_COMMON) +
                          " telvo collects for an edge (--max-degree " + number(MAX_COMMON) +
                          " keeps every edge within it)");
    }
    return clauses;
}

std::string growNote(const std::vector<std::string>& beyond) {
    if (beyond.empty()) return "";
    std::string note =
        "telvo-prep: note: the series needs telvo --grow, beyond telvo's default capacities: ";
    for (std::size_t i = 0; i < beyond.size(); ++i) note += (i ? "; " : "") + beyond[i];
    return note + "\n";
}

}  // namespace telvo::prep
