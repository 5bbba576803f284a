#include "common/capacities.h"

namespace telvo::common {

std::optional<CrowdedEdge> crowdedEdge(const std::vector<std::vector<std::uint32_t>>& adj,
                                       const std::vector<std::uint32_t>& from) {
    auto heavy = [&](std::uint32_t v) {
        return v < adj.size() && adj[v].size() > DEFAULT_MAX_COMMON;
    };
    std::vector<std::uint32_t> mark;  // mark[w] == a + 1: w stands in a's list
    for (const std::uint32_t a : from) {
        if (!heavy(a)) continue;
        if (mark.empty()) mark.assign(adj.size(), 0);
        for (const std::uint32_t w : adj[a]) mark[w] = a + 1;
        for (const std::uint32_t b : adj[a]) {
            if (!heavy(b)) continue;
            std::uint32_t common = 0;
            for (const std::uint32_t w : adj[b]) common += mark[w] == a + 1 ? 1 : 0;
            if (common > DEFAULT_MAX_COMMON) return CrowdedEdge{a, b, common};
        }
    }
    return std::nullopt;
}

}  // namespace telvo::common
