// Similarity of two covers of the same n nodes, each community a set of dense node indices
// 0..n-1. Nodes in no community count in n like every other node.
//
// Definitions (X and Y are the two covers, X_k a community of X, n the number of nodes):
//
// Overlapping NMI (Lancichinetti, Fortunato and Kertesz 2009, "Detecting the overlapping and
// hierarchical community structure in complex networks", appendix B). Every community is a
// binary variable over the nodes: P(X_k = 1) = |X_k| / n. For a pair X_k, Y_l the joint
// distribution has P(1,1) = |X_k & Y_l| / n, P(1,0) = |X_k - Y_l| / n, P(0,1) = |Y_l - X_k| / n
// and P(0,0) = the rest. With h(p) = -p log2 p,
//     H(X_k) = h(P(X_k = 1)) + h(P(X_k = 0)),
//     H(X_k | Y_l) = H(X_k, Y_l) - H(Y_l),
// and H(X_k | Y) is the least H(X_k | Y_l) over the Y_l that pass the papers' test for the
// complementary terms, h(P(1,1)) + h(P(0,0)) > h(P(1,0)) + h(P(0,1)): without it a community
// would "explain" its own complement. When no Y_l passes, H(X_k | Y) = H(X_k). Then
//     H_norm(X | Y) = (1 / |X|) sum_k H(X_k | Y) / H(X_k),
//     NMI_LFK = 1 - (H_norm(X | Y) + H_norm(Y | X)) / 2.
// A community of all n nodes has H(X_k) = 0 and nothing to explain: its ratio counts as 0.
// The test can pass for a pair without common members when one community holds more than
// about half of the nodes, so such pairs are weighed too (once per size, all alike).
//
// NMI with the max normalisation (McDaid, Greene and Hurley 2011, "Normalized Mutual
// Information to evaluate overlapping community finding algorithms"): the same H(X_k | Y),
// summed instead of normalised one by one,
//     H(X) = sum_k H(X_k),   H(X | Y) = sum_k H(X_k | Y),
//     I(X : Y) = (H(X) - H(X | Y) + H(Y) - H(Y | X)) / 2,
//     NMI_max = I(X : Y) / max(H(X), H(Y)).
//
// Omega index (Collins and Dent 1988, "Omega: a general formulation of the Rand index of
// cluster recovery suitable for non-disjoint solutions"): for each of the M = n(n-1)/2 node
// pairs, t_X and t_Y count the communities of each cover that hold both nodes. With A_j the
// pairs where t_X = t_Y = j, N_jX the pairs where t_X = j and N_jY those where t_Y = j,
//     Obs = sum_j A_j / M,   Exp = sum_j N_jX N_jY / M^2,   Omega = (Obs - Exp) / (1 - Exp).
// Only pairs that share a community in one of the covers are counted, by groups of nodes that
// stand in the same communities of both covers; the pairs with t = 0 are what is left of M.
//
// Best-match F1: for each community of one cover the best F1 = 2|A & B| / (|A| + |B|) against
// any community of the other, averaged over the first cover; both directions, and their
// harmonic mean.
//
// Conventions where the papers divide by zero: two empty covers are identical (every
// similarity 1); an empty cover against a non-empty one scores 0; NMI_max is 1 when both
// covers carry no information at all (every community holds every node); Omega is 1 when
// every pair agrees trivially (Exp = 1), which needs Obs = 1.
#pragma once

#include <cstdint>
#include <vector>

namespace telvo::eval {

using Community = std::vector<std::uint32_t>;  // node indices, ascending, no repeats
using Communities = std::vector<Community>;

struct Scores {
    double nmiMax = 0;
    double nmiLfk = 0;
    double omega = 0;
    double f1Found = 0;  // average over the found communities of their best match
    double f1Truth = 0;  // average over the truth's communities of their best match
    double f1 = 0;       // harmonic mean of the two
};

Scores scoreCovers(const Communities& found, const Communities& truth, std::uint32_t n);

double nmiMax(const Communities& x, const Communities& y, std::uint32_t n);
double nmiLfk(const Communities& x, const Communities& y, std::uint32_t n);
double omegaIndex(const Communities& x, const Communities& y, std::uint32_t n);
// The same, with work (when given) set to the steps taken over pairs of groups of nodes that
// stand in the same communities (see measures.cpp): the square of the distinct groups in each
// community at most, never the square of its members where its members fall in few groups.
double omegaIndex(const Communities& x, const Communities& y, std::uint32_t n, std::uint64_t* work);
// Average over the communities of `from` of the best F1 against any community of `to`.
double bestMatchF1(const Communities& from, const Communities& to, std::uint32_t n);

// The pieces, for tests that check them against a direct computation.
double entropyOf(std::uint64_t size, std::uint32_t n);  // H(X_k) in bits
// H(X_k | Y_l) for the sizes and overlap given, or a negative value when the pair fails the
// test for the complementary terms.
double conditionalEntropy(std::uint64_t x, std::uint64_t y, std::uint64_t common, std::uint32_t n);
// H(X_k | Y) for every community of x.
std::vector<double> conditionalEntropies(const Communities& x, const Communities& y,
                                         std::uint32_t n);

}  // namespace telvo::eval
