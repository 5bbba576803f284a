#include "gen/measure.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace telvo::gen {

namespace {

// Every link once, from its lower-ranked end up to its higher-ranked one (more links, or as
// many and a larger id), with the nodes numbered by rank: a hub keeps only its links to other
// hubs, so no row is longer than about the square root of twice the links, and the rows
// scanned for one node lie close together.
struct Upward {
    std::vector<std::uint32_t> node;    // by rank, lowest first: the node id
    std::vector<std::uint64_t> offset;  // rank r's links up: up[offset[r], offset[r + 1])
    std::vector<std::uint32_t> up;      // ranks

    explicit Upward(const Adjacency& adj)
        : node(adj.size()), offset(adj.size() + std::size_t{1}, 0) {
        std::iota(node.begin(), node.end(), 0u);
        std::sort(node.begin(), node.end(), [&](std::uint32_t a, std::uint32_t b) {
            return adj[a].size() < adj[b].size() || (adj[a].size() == adj[b].size() && a < b);
        });
        std::vector<std::uint32_t> rank(adj.size());
        for (std::uint32_t r = 0; r < node.size(); ++r) rank[node[r]] = r;
        for (std::uint32_t r = 0; r < node.size(); ++r) {
            offset[r + 1] = offset[r];
            for (const std::uint32_t w : adj[node[r]]) {
                if (rank[w] > r) {
                    up.push_back(rank[w]);
                    ++offset[r + 1];
                }
            }
        }
    }
};

}  // namespace

GraphFigures measureGraph(const Adjacency& adj) {
    GraphFigures f;
    std::uint64_t degreeSum = 0;
    for (std::uint32_t u = 1; u < adj.size(); ++u) {
        const auto d = static_cast<std::uint32_t>(adj[u].size());
        if (d == 0) continue;
        ++f.nodes;
        degreeSum += d;
        f.maxDegree = std::max(f.maxDegree, d);
    }
    const Upward g(adj);
    // Each triangle is found once, from its lowest-ranked node u through the link u-v up to
    // v, as a link v-w up to a node w that u links to up as well; it counts for its three
    // links and, twice (once for each of its two links there), at each of its three nodes.
    std::vector<std::uint32_t> common(g.up.size(), 0);  // per link up: common neighbours
    std::vector<std::uint64_t> atRank(adj.size(), 0);   // counted once per edge end pair
    std::vector<std::uint32_t> mark(adj.size(), 0);     // u + 1, for the ranks u links up to
    std::vector<std::uint64_t> linkTo(adj.size(), 0);   // ... and the index of that link
    for (std::uint32_t u = 0; u < adj.size(); ++u) {
        for (std::uint64_t i = g.offset[u]; i < g.offset[u + 1]; ++i) {
            mark[g.up[i]] = u + 1;
            linkTo[g.up[i]] = i;
        }
        for (std::uint64_t i = g.offset[u]; i < g.offset[u + 1]; ++i) {
            const std::uint32_t v = g.up[i];
            for (std::uint64_t j = g.offset[v]; j < g.offset[v + 1]; ++j) {
                const std::uint32_t w = g.up[j];
                if (mark[w] != u + 1) continue;
                ++common[i];
                ++common[j];
                ++common[linkTo[w]];
                atRank[u] += 2;
                atRank[v] += 2;
                atRank[w] += 2;
            }
        }
    }
    for (const std::uint32_t c : common) f.maxCommon = std::max(f.maxCommon, c);
    std::vector<std::uint64_t> triangles(adj.size(), 0);
    for (std::uint32_t r = 0; r < adj.size(); ++r) triangles[g.node[r]] = atRank[r];
    // Every triangle at u was counted once from each of its two edges at u.
    double closed = 0;
    double triples = 0;
    double localSum = 0;
    std::uint32_t localCount = 0;
    for (std::uint32_t u = 1; u < adj.size(); ++u) {
        const double d = static_cast<double>(adj[u].size());
        if (d < 2) continue;
        const double pairs = d * (d - 1) / 2;
        const double atU = static_cast<double>(triangles[u]) / 2;
        closed += atU;
        triples += pairs;
        localSum += atU / pairs;
        ++localCount;
    }
    f.edges = degreeSum / 2;
    f.meanDegree = f.nodes == 0 ? 0 : static_cast<double>(degreeSum) / f.nodes;
    f.transitivity = triples == 0 ? 0 : closed / triples;
    f.meanClustering = localCount == 0 ? 0 : localSum / localCount;
    return f;
}

double fitDegreeExponent(const Adjacency& adj, std::uint32_t lo) {
    double logSum = 0;
    std::uint32_t count = 0;
    const double base = lo - 0.5;
    for (std::uint32_t u = 1; u < adj.size(); ++u) {
        if (adj[u].size() < lo) continue;
        logSum += std::log(static_cast<double>(adj[u].size()) / base);
        ++count;
    }
    return logSum == 0 ? 0 : 1 + count / logSum;
}

double mixingShare(const Adjacency& adj, const std::vector<std::vector<std::uint32_t>>& cover,
                   std::uint32_t n) {
    std::vector<std::vector<std::uint32_t>> of(n + 1);
    for (std::uint32_t c = 0; c < cover.size(); ++c) {
        for (const std::uint32_t v : cover[c]) of[v].push_back(c);
    }
    std::uint64_t ends = 0;
    std::uint64_t outside = 0;
    for (std::uint32_t u = 1; u < adj.size(); ++u) {
        for (const std::uint32_t v : adj[u]) {
            ++ends;
            const auto& a = of[u];
            const auto& b = of[v];
            const bool shared =
                std::find_first_of(a.begin(), a.end(), b.begin(), b.end()) != a.end();
            outside += shared ? 0 : 1;
        }
    }
    return ends == 0 ? 0 : static_cast<double>(outside) / static_cast<double>(ends);
}

}  // namespace telvo::gen
