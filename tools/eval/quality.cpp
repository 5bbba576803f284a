#include "quality.h"

#include <algorithm>
#include <cmath>

namespace telvo::eval {

namespace {

// The link ends of one community: those that stay inside it and all of them.
struct LinkEnds {
    std::uint64_t inside = 0;  // 2 e(C)
    std::uint64_t all = 0;     // vol(C)
};

// Members of the community in hand, marked by its stamp; as long as the largest id marked.
class Members {
public:
    void mark(const NodeList& c) {
        ++current_;
        // Members ascend, so the last is the largest.
        if (!c.empty() && c.back() >= stamp_.size()) stamp_.resize(c.back() + std::size_t{1}, 0);
        for (const std::uint32_t v : c) stamp_[v] = current_;
    }
    bool has(std::uint32_t v) const { return v < stamp_.size() && stamp_[v] == current_; }

private:
    std::vector<std::uint64_t> stamp_;
    std::uint64_t current_ = 0;
};

LinkEnds linkEnds(const NodeList& c, const GraphReplay& graph, Members& members) {
    members.mark(c);
    LinkEnds ends;
    for (const std::uint32_t v : c) {
        const std::vector<std::uint32_t>& near = graph.neighbours(v);
        ends.all += near.size();
        for (const std::uint32_t w : near) ends.inside += members.has(w) ? 1 : 0;
    }
    return ends;
}

double mean(double sum, std::uint64_t count) {
    return count == 0 ? 0.0 : sum / static_cast<double>(count);
}

}  // namespace

double meanDensity(const std::vector<NodeList>& cover, const GraphReplay& graph) {
    Members members;
    double sum = 0;
    std::uint64_t counted = 0;
    for (const NodeList& c : cover) {
        if (c.size() < 2) continue;
        const double pairs = static_cast<double>(c.size()) * static_cast<double>(c.size() - 1);
        sum += static_cast<double>(linkEnds(c, graph, members).inside) / pairs;
        ++counted;
    }
    return mean(sum, counted);
}

double meanConductance(const std::vector<NodeList>& cover, const GraphReplay& graph) {
    const std::uint64_t ends = 2 * graph.size().edges;
    Members members;
    double sum = 0;
    for (const NodeList& c : cover) {
        const LinkEnds e = linkEnds(c, graph, members);
        const std::uint64_t smaller = std::min(e.all, ends - e.all);
        const std::uint64_t cut = e.all - e.inside;
        sum += smaller == 0 ? 1.0 : static_cast<double>(cut) / static_cast<double>(smaller);
    }
    return mean(sum, cover.size());
}

double overlappingModularity(const std::vector<NodeList>& cover, const GraphReplay& graph) {
    const double ends = 2.0 * static_cast<double>(graph.size().edges);
    if (ends == 0) return 0.0;
    std::vector<std::uint32_t> of(largestMember(cover) + std::size_t{1}, 0);  // O_v
    for (const NodeList& c : cover) {
        for (const std::uint32_t v : c) ++of[v];
    }
    Members members;
    double sum = 0;
    for (const NodeList& c : cover) {
        members.mark(c);
        double links = 0;   // sum over ordered pairs of A_ij / (O_i O_j)
        double degree = 0;  // sum of k_i / O_i
        for (const std::uint32_t i : c) {
            const std::vector<std::uint32_t>& near = graph.neighbours(i);
            degree += static_cast<double>(near.size()) / of[i];
            for (const std::uint32_t j : near) {
                if (members.has(j)) links += 1.0 / (static_cast<double>(of[i]) * of[j]);
            }
        }
        sum += links - degree * degree / ends;
    }
    return sum / ends;
}

std::uint32_t sizeQuantile(const std::vector<std::uint32_t>& sizes, double p) {
    const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(sizes.size())));
    return sizes[std::clamp<std::size_t>(rank, 1, sizes.size()) - 1];
}

CoverQuality coverQuality(const std::vector<NodeList>& cover, const GraphReplay& graph) {
    CoverQuality q;
    q.communities = cover.size();
    std::vector<bool> seen(largestMember(cover) + std::size_t{1}, false);
    std::uint64_t covered = 0;
    std::uint64_t coveredWithLink = 0;
    std::uint64_t memberships = 0;
    std::vector<std::uint32_t> sizes;
    for (const NodeList& c : cover) {
        sizes.push_back(static_cast<std::uint32_t>(c.size()));
        memberships += c.size();
        for (const std::uint32_t v : c) {
            if (seen[v]) continue;
            seen[v] = true;
            ++covered;
            coveredWithLink += graph.present(v) ? 1 : 0;
        }
    }
    q.coverage = mean(static_cast<double>(coveredWithLink), graph.size().nodes);
    q.overlap = mean(static_cast<double>(memberships), covered);
    if (!sizes.empty()) {
        std::sort(sizes.begin(), sizes.end());
        q.sizeMin = sizes.front();
        q.sizeQ1 = sizeQuantile(sizes, 0.25);
        q.sizeMedian = sizeQuantile(sizes, 0.5);
        q.sizeQ3 = sizeQuantile(sizes, 0.75);
        q.sizeMax = sizes.back();
    }
    q.meanDensity = meanDensity(cover, graph);
    q.conductance = meanConductance(cover, graph);
    q.modularity = overlappingModularity(cover, graph);
    return q;
}

}  // namespace telvo::eval
