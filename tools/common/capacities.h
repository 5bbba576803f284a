// telvo's default capacities (a run without --grow) as the companions can see them in the
// files they write or read: node ids, neighbours per node, records per change group, and the
// common neighbours telvo collects for an edge. A file beyond any of them needs telvo --grow,
// which on a file within them gives the same communities. What no file shows (the
// communities a node joins, the community ids a run takes) is left to telvo.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace telvo::common {

constexpr std::uint32_t DEFAULT_MAX_ID = 63732;     // node ids 1..63732
constexpr std::uint32_t DEFAULT_MAX_DEGREE = 2500;  // neighbour entries of one node
constexpr std::uint32_t DEFAULT_MAX_GROUP = 2500;   // records of one change group
// telvo's list of an edge's common neighbours holds 1000 entries, the two ends among them:
// an edge whose ends share 999 neighbours ends the default run.
constexpr std::uint32_t DEFAULT_MAX_COMMON = 998;

// An edge a-b whose ends share `common` neighbours.
struct CrowdedEdge {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::uint32_t common = 0;
};

// The first edge a-b, a taken from `from` in order and b from a's list in order, whose ends
// share more than DEFAULT_MAX_COMMON neighbours, counted as telvo counts them: the entries of
// b's list that stand in a's. adj holds the lists by node id (a parallel link repeats an
// entry). Only edges whose two ends have more than DEFAULT_MAX_COMMON entries are looked at,
// so a node with fewer may have an empty list here; with parallel links an edge with a
// lighter end can still exceed, and is not found.
std::optional<CrowdedEdge> crowdedEdge(const std::vector<std::vector<std::uint32_t>>& adj,
                                       const std::vector<std::uint32_t>& from);

// The same with the lists of a few nodes only: lists[k] is the list of node nodes[k] (nodes
// ascending), every other node's list is empty, and every id is below size. A graph of
// millions of nodes with a handful of heavy ones then needs no list per node.
std::optional<CrowdedEdge> crowdedEdge(const std::vector<std::uint32_t>& nodes,
                                       const std::vector<std::vector<std::uint32_t>>& lists,
                                       std::size_t size, const std::vector<std::uint32_t>& from);

}  // namespace telvo::common
