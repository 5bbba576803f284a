// telvo's default capacities (common/capacities.h) against the series telvo-prep writes. A
// series beyond any of those it can see needs telvo --grow; the verbs then say so in one note
// and put --grow into the command they print.
//
// What is watched: the series' node ids (1..nodes), every node's degree at the end of every
// snapshot (a change file takes its removals first, so no degree inside it exceeds the larger
// of the two snapshots' around it), the largest change group, and an edge whose ends share
// more neighbours than telvo collects. The last is looked for only while no degree is beyond
// telvo's 2500: that bounds its cost, and a series with such a degree needs --grow anyway.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/capacities.h"
#include "prep/changes.h"
#include "prep/graph.h"

namespace telvo::prep {

class CapacityWatch {
public:
    // Snapshot 0: the base file's edges over size node indices.
    void base(const std::vector<Edge>& edges, std::size_t size);
    // Snapshot k >= 1: the graph after its change file, the edges new in it and its counts.
    void change(const ChangeWriter& graph, const std::vector<Edge>& added,
                const ChangeCounts& counts, std::uint32_t k);

    // What is beyond the default capacities, one clause each, none for a series within them.
    // nodes: the series' node count, counted over `over` ("in big.txt"); where(k): how the
    // verb names snapshot k (" in g1.txt", " at snapshot 1 (10)").
    std::vector<std::string> beyond(const LabelTable& labels, std::uint64_t nodes,
                                    const std::string& over,
                                    const std::function<std::string(std::uint32_t)>& where) const;

private:
    struct Largest {
        NodeIndex node = NO_NODE;
        std::uint64_t count = 0;
        std::uint32_t snapshot = 0;
    };
    void raise(Largest& largest, NodeIndex v, std::uint64_t count, std::uint32_t k);
    void lookForCrowded(const std::vector<std::vector<NodeIndex>>& adj,
                        const std::vector<NodeIndex>& from, std::uint32_t k);

    Largest degree_;  // the most neighbours at the end of a snapshot, the first of equals
    Largest group_;   // the largest change group
    std::optional<common::CrowdedEdge> crowded_;
    std::uint32_t crowdedAt_ = 0;
};

// The one note on standard error for a series beyond the default capacities ("" within).
std::string growNote(const std::vector<std::string>& beyond);

}  // namespace telvo::prep
