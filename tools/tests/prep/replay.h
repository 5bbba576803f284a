// A replay checker written from telvo's file formats alone, for tests: it reads a base file
// and change files strictly, cuts the records into groups with telvo's grouping rule and
// applies them, and reports the first record that telvo would misread or that breaks a rule
// a correct series keeps:
//   - base: "u v" lines, ids 1..63732, no self-loop, no pair twice (either orientation);
//   - a group of one record is an edge arrival of an absent edge;
//   - a longer group is a node arrival: at most 2500 records, its node absent (two edge
//     arrivals that share their first id in a row would read as one), distinct neighbours;
//   - "-u v" names a present edge, "-u 0" a present node;
//   - no degree ever above 2500.
// A node is present while it has an edge, as in telvo. The figures are telvo's default
// capacities; with GROW_LIMITS they are those of telvo --grow (ids to 4294967294, no bound
// on degrees or groups).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace telvo::prep::test {

using EdgeSet = std::set<std::pair<std::string, std::string>>;  // label pairs, first < second

struct Replay {
    std::vector<EdgeSet> snapshots;  // graph after the base file and after each change file
    std::vector<std::set<std::string>> nodes;
    std::uint64_t nodeArrivals = 0;
    std::uint64_t edgeArrivals = 0;
    std::uint64_t edgeRemovals = 0;
    std::uint64_t nodeRemovals = 0;
    std::string error;  // the first broken rule, with file and line; empty when none
};

struct Limits {
    std::uint64_t id;      // node ids 1..id
    std::uint64_t degree;  // neighbours of one node
    std::uint64_t group;   // records of one node arrival
};
constexpr Limits DEFAULT_LIMITS{63732, 2500, 2500};
constexpr Limits GROW_LIMITS{4294967294u, UINT64_MAX, UINT64_MAX};

// Replays PREFIX_0.txt .. PREFIX_K.txt in dir and translates every snapshot into labels with
// PREFIX.ids (which must hold ids 1..N in order).
Replay replaySeries(const std::filesystem::path& dir, const std::string& prefix, std::uint32_t k,
                    const Limits& limits = DEFAULT_LIMITS);

EdgeSet labelEdges(const std::vector<std::pair<std::string, std::string>>& pairs);
std::set<std::string> nodesOf(const EdgeSet& edges);

std::string slurp(const std::filesystem::path& path);

}  // namespace telvo::prep::test
