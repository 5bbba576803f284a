// How well a cover of telvo ids describes the graph it was found in, with no truth to compare
// with. m is the number of links and k_v the degree of node v, a parallel link counted once
// per copy, as telvo counts them; e(C) is the number of links with both ends in C, cut(C) of
// those with one end in C, vol(C) = sum of k_v over C (= 2 e(C) + cut(C)), O_v the number of
// communities that hold v.
//
//   density(C)      = 2 e(C) / (|C| (|C| - 1)), telvo's own measure: 1 for a complete
//                     community; the mean leaves out one-member communities, which have no
//                     pair;
//   conductance(C)  = cut(C) / min(vol(C), 2m - vol(C)): the share of the smaller side's link
//                     ends that cross; 0 for a community no link leaves, and 1, the worst
//                     value, when either side has no link end (a community that holds every
//                     node with a link separates nothing);
//   modularity      = EQ of Shen, Cheng, Cai and Hu (2009, "Detect overlapping and
//                     hierarchical community structure in networks"):
//                     (1 / 2m) sum_C sum_{i, j in C} (A_ij - k_i k_j / 2m) / (O_i O_j),
//                     the pairs ordered and i = j included, A_ij the links between i and j;
//                     Newman's modularity when no node is in two communities; 0 without links;
//   coverage        = nodes with a link in some community / nodes with a link;
//   overlap         = memberships / nodes in some community (1 without overlap);
//   size quantiles  = nearest rank: the size at rank ceil(p n) of the n sizes in ascending
//                     order (rank 1 at least), for p = 1/4, 1/2, 3/4, and the least and largest.
#pragma once

#include <cstdint>
#include <vector>

#include "run_files.h"
#include "track.h"

namespace telvo::eval {

struct CoverQuality {
    std::uint64_t communities = 0;  // non-empty ones
    double coverage = 0;
    std::uint32_t sizeMin = 0;
    std::uint32_t sizeQ1 = 0;
    std::uint32_t sizeMedian = 0;
    std::uint32_t sizeQ3 = 0;
    std::uint32_t sizeMax = 0;
    double overlap = 0;
    double meanDensity = 0;  // 0 without a community of two members or more
    double conductance = 0;  // mean over the communities; 0 without communities
    double modularity = 0;
};

// The cover's communities must be non-empty lists of node ids, ascending, without repeats.
CoverQuality coverQuality(const std::vector<NodeList>& cover, const GraphReplay& graph);

double meanDensity(const std::vector<NodeList>& cover, const GraphReplay& graph);
double meanConductance(const std::vector<NodeList>& cover, const GraphReplay& graph);
double overlappingModularity(const std::vector<NodeList>& cover, const GraphReplay& graph);
// p in (0, 1]; sizes ascending and not empty.
std::uint32_t sizeQuantile(const std::vector<std::uint32_t>& sizes, double p);

}  // namespace telvo::eval
