#include "gen/measure.h"

#include <algorithm>
#include <cmath>

namespace telvo::gen {

GraphFigures measureGraph(const Adjacency& adj) {
    GraphFigures f;
    std::vector<std::uint32_t> mark(adj.size(), 0);
    std::vector<std::uint64_t> triangles(adj.size(), 0);  // counted once per edge end pair
    std::uint64_t degreeSum = 0;
    for (std::uint32_t u = 1; u < adj.size(); ++u) {
        const auto d = static_cast<std::uint32_t>(adj[u].size());
        if (d == 0) continue;
        ++f.nodes;
        degreeSum += d;
        f.maxDegree = std::max(f.maxDegree, d);
        for (const std::uint32_t x : adj[u]) mark[x] = u;
        for (const std::uint32_t v : adj[u]) {
            if (v < u) continue;
            std::uint32_t common = 0;
            for (const std::uint32_t w : adj[v]) common += mark[w] == u ? 1u : 0u;
            f.maxCommon = std::max(f.maxCommon, common);
            triangles[u] += common;
            triangles[v] += common;
        }
    }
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
