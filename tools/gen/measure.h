// Figures of one snapshot for the summary: size, degrees, triangles and the degree law.
#pragma once

#include <cstdint>
#include <vector>

namespace telvo::gen {

using Adjacency = std::vector<std::vector<std::uint32_t>>;  // by node id; entry 0 unused

struct GraphFigures {
    std::uint32_t nodes = 0;  // ids with at least one link
    std::uint64_t edges = 0;
    double meanDegree = 0;
    std::uint32_t maxDegree = 0;
    double transitivity = 0;      // 3 * triangles / connected triples
    double meanClustering = 0;    // mean local clustering over nodes of degree 2 or more
    std::uint32_t maxCommon = 0;  // most common neighbours of two linked nodes
};

GraphFigures measureGraph(const Adjacency& adj);

// Maximum-likelihood exponent of a discrete power law fitted to the degrees from lo up.
double fitDegreeExponent(const Adjacency& adj, std::uint32_t lo);

// Share of link ends whose two nodes have no community in common.
double mixingShare(const Adjacency& adj, const std::vector<std::vector<std::uint32_t>>& cover,
                   std::uint32_t n);

}  // namespace telvo::gen
