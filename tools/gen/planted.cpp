#include "gen/planted.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <sstream>

namespace telvo::gen {

namespace {

constexpr int TRADE_TRIES = 40;    // attempts to place a refused pair by trading links
constexpr int REPAIR_TRIES = 400;  // attempts to move a membership that does not fit

std::vector<std::uint32_t> drawDegrees(const Params& p, Rng& rng, double& lo) {
    lo = lowerEndForMean(p.k, p.maxk, p.t1);
    const DiscreteLaw law(lo, p.maxk, p.t1);
    std::vector<std::uint32_t> degree(p.n + 1, 0);
    std::uint64_t total = 0;
    for (std::uint32_t v = 1; v <= p.n; ++v) {
        degree[v] = law.draw(rng);
        total += degree[v];
    }
    // The largest degree is pinned to maxk so that it does not wander with the seed.
    const auto top = std::max_element(degree.begin() + 1, degree.end());
    total += p.maxk - *top;
    *top = p.maxk;
    // Nudge single degrees until the sum is exactly n * k (made even), so that the mean
    // degree does not wander with the seed.
    auto target = static_cast<std::uint64_t>(std::llround(p.n * p.k));
    if (target % 2 == 1) ++target;
    const auto floorDegree = std::max(1u, static_cast<std::uint32_t>(lo));
    for (std::uint64_t tries = 0; total != target && tries < 100ull * p.n; ++tries) {
        const std::uint32_t v = 1 + rng.below32(p.n);
        if (total < target && degree[v] < p.maxk) {
            ++degree[v];
            ++total;
        } else if (total > target && degree[v] > floorDegree) {
            --degree[v];
            --total;
        }
    }
    if (total % 2 == 1)
        ++degree[std::min_element(degree.begin() + 1, degree.end()) - degree.begin()];
    return degree;
}

std::vector<std::uint32_t> drawSizes(const Params& p, std::uint64_t memberships, Rng& rng) {
    const DiscreteLaw law(p.minc, p.maxc, p.t2);
    std::vector<std::uint32_t> sizes;
    std::uint64_t sum = 0;
    while (sum < memberships) {
        sizes.push_back(law.draw(rng));
        sum += sizes.back();
    }
    // Trim the overshoot from random communities that stay at least minc; when they cannot
    // give enough, whole communities go from the end and the others grow to make up for it.
    std::uint64_t excess = sum - memberships;
    std::uint64_t spare = 0;
    for (const std::uint32_t s : sizes) spare += s - p.minc;
    while (excess > spare && sizes.back() <= excess) {
        excess -= sizes.back();
        spare -= sizes.back() - p.minc;
        sizes.pop_back();
    }
    if (excess > spare) {
        std::uint64_t deficit = sizes.back() - excess;
        sizes.pop_back();
        std::uint64_t room = 0;
        for (const std::uint32_t s : sizes) room += p.maxc - s;
        if (sizes.empty() || room < deficit) {
            throw ParamError("--minc and --maxc admit no community sizes for that many nodes");
        }
        while (deficit > 0) {
            std::uint32_t& s = sizes[rng.below(sizes.size())];
            if (s < p.maxc) {
                ++s;
                --deficit;
            }
        }
        excess = 0;
    }
    while (excess > 0) {
        std::uint32_t& s = sizes[rng.below(sizes.size())];
        if (s > p.minc) {
            --s;
            --excess;
        }
    }
    std::sort(sizes.begin(), sizes.end(), std::greater<>());
    return sizes;
}

struct Membership {
    std::uint32_t node = 0;
    std::uint32_t share = 0;  // links this membership should have inside its community
    std::uint32_t community = NO_COMMUNITY;
};

// Places memberships into community slots; communities are sorted by size, largest first.
class Assignment {
public:
    Assignment(std::vector<Membership>& memberships, const std::vector<std::uint32_t>& sizes,
               std::uint32_t n)
        : mem_(memberships), sizes_(sizes), byNode_(n + 1) {
        for (std::uint32_t c = 0; c < sizes.size(); ++c) {
            bigger_.push_back(slotCount_);
            slotCount_ += sizes[c];
        }
        for (std::uint32_t m = 0; m < mem_.size(); ++m) byNode_[mem_[m].node].push_back(m);
    }

    // Every membership takes a random slot; those that do not fit their community (share
    // too large for its size, or a second membership of the same node) are then swapped
    // with slots of communities large enough to hold them.
    void place(std::vector<std::uint32_t>& external, Rng& rng) {
        slots_.resize(mem_.size());
        std::iota(slots_.begin(), slots_.end(), 0u);
        rng.shuffle(slots_);
        slotOf_.assign(mem_.size(), 0);
        std::uint32_t slot = 0;
        for (std::uint32_t c = 0; c < sizes_.size(); ++c) {
            for (std::uint32_t i = 0; i < sizes_[c]; ++i, ++slot) {
                mem_[slots_[slot]].community = c;
                slotOf_[slots_[slot]] = slot;
            }
        }
        for (int pass = 0; pass < 3; ++pass) {
            for (std::uint32_t s = 0; s < slots_.size(); ++s) repair(slots_[s], rng);
        }
        settle(external);
    }

private:
    bool holdsOther(std::uint32_t m, std::uint32_t c) const {
        for (const std::uint32_t other : byNode_[mem_[m].node]) {
            if (other != m && mem_[other].community == c) return true;
        }
        return false;
    }

    bool fits(std::uint32_t m, std::uint32_t c) const {
        return mem_[m].share < sizes_[c] && !holdsOther(m, c);
    }

    // Slots of communities larger than the share: the only ones that can take it.
    std::uint32_t eligibleSlots(std::uint32_t share) const {
        const auto it = std::upper_bound(sizes_.begin(), sizes_.end(), share, std::greater<>());
        const auto count = static_cast<std::size_t>(it - sizes_.begin());
        return count == sizes_.size() ? slotCount_ : bigger_[count];
    }

    void repair(std::uint32_t m, Rng& rng) {
        if (fits(m, mem_[m].community)) return;
        const std::uint32_t limit = eligibleSlots(mem_[m].share);
        if (limit == 0) return;
        const std::uint32_t here = slotOf_[m];
        for (int t = 0; t < REPAIR_TRIES; ++t) {
            const std::uint32_t s = rng.below32(limit);
            const std::uint32_t other = slots_[s];
            const std::uint32_t c = mem_[m].community;
            const std::uint32_t d = mem_[other].community;
            if (c == d || mem_[other].node == mem_[m].node) continue;
            if (!fits(m, d) || mem_[other].share >= sizes_[c]) continue;
            mem_[m].community = d;
            mem_[other].community = c;
            if (holdsOther(other, c)) {
                mem_[m].community = c;
                mem_[other].community = d;
                continue;
            }
            std::swap(slots_[here], slots_[s]);
            slotOf_[m] = s;
            slotOf_[other] = here;
            return;
        }
    }

    // What repair could not fix: a share too large for its community shrinks to what the
    // community can hold, a second membership of the same community is dropped. The links
    // given up go outside instead, so that degrees are kept.
    void settle(std::vector<std::uint32_t>& external) {
        for (std::uint32_t m = 0; m < mem_.size(); ++m) {
            const std::uint32_t c = mem_[m].community;
            if (holdsOther(m, c)) {
                mem_[m].community = NO_COMMUNITY;
                continue;
            }
            const std::uint32_t kept = std::min(mem_[m].share, sizes_[c] - 1);
            external[mem_[m].node] += mem_[m].share - kept;
            mem_[m].share = kept;
        }
    }

    std::vector<Membership>& mem_;
    const std::vector<std::uint32_t>& sizes_;
    std::vector<std::vector<std::uint32_t>> byNode_;
    std::vector<std::uint32_t> bigger_;  // first slot of each community
    std::uint32_t slotCount_ = 0;
    std::vector<std::uint32_t> slots_;
    std::vector<std::uint32_t> slotOf_;
};

std::vector<Membership> makeMemberships(const Params& p, const std::vector<std::uint32_t>& degree,
                                        std::vector<std::uint32_t>& external, Rng& rng) {
    std::vector<std::uint32_t> ids(p.n);
    std::iota(ids.begin(), ids.end(), 1u);
    rng.shuffle(ids);
    std::vector<std::uint32_t> count(p.n + 1, 1);
    for (std::uint32_t i = 0; i < p.on; ++i) count[ids[i]] = p.om;
    std::vector<Membership> memberships;
    external.assign(p.n + 1, 0);
    for (std::uint32_t v = 1; v <= p.n; ++v) {
        const auto inside = static_cast<std::uint32_t>(std::llround((1 - p.mu) * degree[v]));
        external[v] = degree[v] - inside;
        for (std::uint32_t j = 0; j < count[v]; ++j) {
            const std::uint32_t share = inside / count[v] + (j < inside % count[v] ? 1 : 0);
            memberships.push_back({v, share, NO_COMMUNITY});
        }
    }
    return memberships;
}

// Wires stub lists into links, trading with already placed links when a pair is refused.
class Wiring {
public:
    Wiring(Planted& g, Rng& rng) : g_(g), rng_(rng) {}

    template <typename Valid>
    void wire(std::vector<std::uint32_t>& stubs, std::uint32_t community, Valid valid,
              std::vector<std::pair<std::uint32_t, std::uint32_t>>& refused) {
        rng_.shuffle(stubs);
        placed_.clear();
        std::vector<std::pair<std::uint32_t, std::uint32_t>> bad;
        for (std::size_t i = 0; i + 1 < stubs.size(); i += 2) {
            const std::uint32_t a = stubs[i];
            const std::uint32_t b = stubs[i + 1];
            if (valid(a, b)) {
                add(a, b, community);
            } else {
                bad.emplace_back(a, b);
            }
        }
        for (const auto& [a, b] : bad) {
            if (!trade(a, b, community, valid)) refused.emplace_back(a, b);
        }
    }

private:
    void add(std::uint32_t a, std::uint32_t b, std::uint32_t community) {
        g_.pairs.insert(a, b);
        placed_.push_back(static_cast<std::uint32_t>(g_.links.size()));
        g_.links.push_back({std::min(a, b), std::max(a, b), community});
    }

    // Replaces a placed link x-y by a-x and b-y: every node keeps its number of links.
    template <typename Valid>
    bool trade(std::uint32_t a, std::uint32_t b, std::uint32_t community, Valid valid) {
        for (int t = 0; t < TRADE_TRIES && !placed_.empty(); ++t) {
            const std::uint32_t index = placed_[rng_.below(placed_.size())];
            std::uint32_t x = g_.links[index].u;
            std::uint32_t y = g_.links[index].v;
            if (rng_.chance(0.5)) std::swap(x, y);
            if (!valid(a, x) || !valid(b, y) || PairSet::key(a, x) == PairSet::key(b, y)) {
                continue;
            }
            g_.pairs.erase(x, y);
            g_.pairs.insert(a, x);
            g_.links[index] = {std::min(a, x), std::max(a, x), community};
            add(b, y, community);
            return true;
        }
        return false;
    }

    Planted& g_;
    Rng& rng_;
    std::vector<std::uint32_t> placed_;
};

void wireCommunities(Planted& g, const std::vector<Membership>& memberships,
                     std::vector<std::uint32_t>& external, Rng& rng) {
    std::vector<std::vector<std::uint32_t>> stubs(g.members.size());
    for (const Membership& m : memberships) {
        if (m.community == NO_COMMUNITY) {
            external[m.node] += m.share;
            continue;
        }
        stubs[m.community].insert(stubs[m.community].end(), m.share, m.node);
    }
    Wiring wiring(g, rng);
    auto valid = [&](std::uint32_t a, std::uint32_t b) {
        return a != b && !g.pairs.contains(a, b);
    };
    std::vector<std::pair<std::uint32_t, std::uint32_t>> refused;
    for (std::uint32_t c = 0; c < stubs.size(); ++c) {
        if (stubs[c].size() % 2 == 1) {
            const std::size_t drop = rng.below(stubs[c].size());
            ++external[stubs[c][drop]];
            stubs[c][drop] = stubs[c].back();
            stubs[c].pop_back();
        }
        wiring.wire(stubs[c], c, valid, refused);
    }
    // Links a community could not hold go outside it, so that degrees are kept.
    for (const auto& [a, b] : refused) {
        ++external[a];
        ++external[b];
    }
}

void wireOutside(Planted& g, std::vector<std::uint32_t>& external, Rng& rng) {
    std::vector<std::uint32_t> stubs;
    for (std::uint32_t v = 1; v <= g.n; ++v) stubs.insert(stubs.end(), external[v], v);
    if (stubs.size() % 2 == 1) stubs.pop_back();
    Wiring wiring(g, rng);
    auto valid = [&](std::uint32_t a, std::uint32_t b) {
        return a != b && !g.pairs.contains(a, b) && !shareCommunity(g, a, b);
    };
    std::vector<std::pair<std::uint32_t, std::uint32_t>> refused;
    wiring.wire(stubs, NO_COMMUNITY, valid, refused);
    // Last resort for what is left: a link inside a shared community still beats a lost
    // link; only repeated pairs and self-loops are given up.
    stubs.clear();
    for (const auto& [a, b] : refused) {
        stubs.push_back(a);
        stubs.push_back(b);
    }
    auto simple = [&](std::uint32_t a, std::uint32_t b) {
        return a != b && !g.pairs.contains(a, b);
    };
    refused.clear();
    wiring.wire(stubs, NO_COMMUNITY, simple, refused);
}

}  // namespace

DiscreteLaw::DiscreteLaw(double lo, std::uint32_t hi, double t) {
    first_ = std::max(1u, static_cast<std::uint32_t>(std::floor(lo)));
    double total = 0;
    double weighted = 0;
    for (std::uint32_t d = first_; d <= hi; ++d) {
        double w = std::pow(static_cast<double>(d), -t);
        if (d == first_) w *= 1 - (lo - first_);
        total += w;
        weighted += w * d;
        cdf_.push_back(total);
    }
    for (double& c : cdf_) c /= total;
    mean_ = weighted / total;
}

std::uint32_t DiscreteLaw::draw(Rng& rng) const {
    const double u = rng.unit();
    const auto at = std::upper_bound(cdf_.begin(), cdf_.end(), u) - cdf_.begin();
    const auto last = static_cast<std::ptrdiff_t>(cdf_.size()) - 1;
    return first_ + static_cast<std::uint32_t>(std::min(at, last));
}

double lowerEndForMean(double k, std::uint32_t maxk, double t) {
    const double least = DiscreteLaw(1, maxk, t).mean();
    if (least > k) {
        std::ostringstream why;
        why << "--k is too small for --t1 and --maxk: their degree law has a mean of at least "
            << least;
        throw ParamError(why.str());
    }
    double lo = 1;
    double top = maxk;
    for (int i = 0; i < 50; ++i) {
        const double mid = (lo + top) / 2;
        (DiscreteLaw(mid, maxk, t).mean() < k ? lo : top) = mid;
    }
    return lo;
}

bool shareCommunity(const Planted& g, std::uint32_t u, std::uint32_t v) {
    const auto& a = g.communities[u];
    const auto& b = g.communities[v];
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] == b[j]) return true;
        (a[i] < b[j] ? i : j)++;
    }
    return false;
}

Planted plantStructure(const Params& p, Rng& rng) {
    Planted g;
    g.n = p.n;
    const std::vector<std::uint32_t> target = drawDegrees(p, rng, g.lowestDegree);
    std::vector<std::uint32_t> external;
    std::vector<Membership> memberships = makeMemberships(p, target, external, rng);
    const std::vector<std::uint32_t> sizes = drawSizes(p, memberships.size(), rng);
    if (sizes.size() < p.om) {
        throw ParamError("--om exceeds the number of communities the sizes allow");
    }
    Assignment(memberships, sizes, p.n).place(external, rng);

    g.members.assign(sizes.size(), {});
    g.communities.assign(p.n + 1, {});
    for (const Membership& m : memberships) {
        if (m.community == NO_COMMUNITY) continue;
        g.members[m.community].push_back(m.node);
        g.communities[m.node].push_back(m.community);
    }
    for (auto& list : g.members) std::sort(list.begin(), list.end());
    for (auto& list : g.communities) std::sort(list.begin(), list.end());

    std::uint64_t total = std::accumulate(target.begin(), target.end(), std::uint64_t{0});
    g.pairs = PairSet(total / 2 + 16);
    g.links.reserve(total / 2);
    wireCommunities(g, memberships, external, rng);
    wireOutside(g, external, rng);

    g.degree.assign(p.n + 1, 0);
    for (const Link& link : g.links) {
        ++g.degree[link.u];
        ++g.degree[link.v];
    }
    return g;
}

}  // namespace telvo::gen
