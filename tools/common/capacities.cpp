#include "common/capacities.h"

#include <algorithm>

namespace telvo::common {

namespace {

// listOf(v): node v's list, or nullptr for a node without one.
template <class ListOf>
std::optional<CrowdedEdge> search(const ListOf& listOf, std::size_t size,
                                  const std::vector<std::uint32_t>& from) {
    auto heavy = [&](std::uint32_t v) {
        const std::vector<std::uint32_t>* list = listOf(v);
        return list != nullptr && list->size() > DEFAULT_MAX_COMMON;
    };
    std::vector<std::uint32_t> mark;  // mark[w] == a + 1: w stands in a's list
    for (const std::uint32_t a : from) {
        if (!heavy(a)) continue;
        if (mark.empty()) mark.assign(size, 0);
        const std::vector<std::uint32_t>& near = *listOf(a);
        for (const std::uint32_t w : near) mark[w] = a + 1;
        for (const std::uint32_t b : near) {
            if (!heavy(b)) continue;
            std::uint32_t common = 0;
            for (const std::uint32_t w : *listOf(b)) common += mark[w] == a + 1 ? 1 : 0;
            if (common > DEFAULT_MAX_COMMON) return CrowdedEdge{a, b, common};
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<CrowdedEdge> crowdedEdge(const std::vector<std::vector<std::uint32_t>>& adj,
                                       const std::vector<std::uint32_t>& from) {
    const auto listOf = [&](std::uint32_t v) { return v < adj.size() ? &adj[v] : nullptr; };
    return search(listOf, adj.size(), from);
}

std::optional<CrowdedEdge> crowdedEdge(const std::vector<std::uint32_t>& nodes,
                                       const std::vector<std::vector<std::uint32_t>>& lists,
                                       std::size_t size, const std::vector<std::uint32_t>& from) {
    const auto listOf = [&](std::uint32_t v) -> const std::vector<std::uint32_t>* {
        const auto it = std::lower_bound(nodes.begin(), nodes.end(), v);
        return it != nodes.end() && *it == v ? &lists[static_cast<std::size_t>(it - nodes.begin())]
                                             : nullptr;
    };
    return search(listOf, size, from);
}

}  // namespace telvo::common
