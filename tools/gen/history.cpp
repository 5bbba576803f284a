// The planted graph is the last snapshot; this works out how it came to be. Every planted
// link gets the snapshot it appears in, every node the snapshot it joins in, and events are
// laid over that growth:
//  - birth: a community's own members join together in one or two snapshots;
//  - merge: a community was two halves, the links between them appear at once;
//  - split: two communities were one, held together by links that go at once;
//  - departure: a community of short-lived nodes that all leave in one snapshot;
//  - dissolution: a circle of friends whose extra links all go in one snapshot;
//  - leaver: a node that joins a community and leaves again;
//  - churn: single passing links that come and go.
// Short-lived nodes borrow the ids of nodes that join later, so that every id of the last
// snapshot is in use and the ids stay within 1..n.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "gen/history.h"

namespace telvo::gen {

namespace {

constexpr double GROUP_SHARE = 0.5;       // links to present nodes a newcomer brings along
constexpr double BURST_SHARE = 0.75;      // links of an event that appear in its own snapshot
constexpr double CLUB_DENSITY = 0.5;      // pair density of a dissolving circle of friends
constexpr double SPLIT_CROSS = 0.5;       // links holding a split pair together, per inner link
constexpr double EVENT_BUDGET = 0.5;      // share of link removals that events may take
constexpr double FRIEND_OF_FRIEND = 0.5;  // churn links that close a triangle
constexpr std::uint32_t NEVER = 0xffffffffu;
constexpr int PICK_TRIES = 40;

enum class Fate : std::uint8_t { Plain, Born, Merged, Split };

bool earlier(std::uint32_t a1, double k1, std::uint32_t a2, double k2) {
    return a1 < a2 || (a1 == a2 && k1 < k2);
}

class Planner {
public:
    Planner(const Params& p, Planted& g, Rng& rng)
        : p_(p),
          g_(g),
          rng_(rng),
          K_(p.snapshots),
          eventSizes_(p.minc, std::min(p.maxc, 3 * p.minc), p.t2),
          shortDegrees_(g.lowestDegree, shortDegreeTop(p), p.t1) {
        h_.n = p.n;
        h_.snapshots = p.snapshots;
    }

    History run() {
        keepPlantedWithinLimit();
        buildIncidence();
        chooseGrowthEvents();
        chooseArrivals();
        timeLinks();
        keepBaseNodesPresent();
        sortArrivalOrder();
        composeArrivalGroups();
        emitGrowth();
        setBudget();
        chooseSplits();
        planFinalCommunities();
        planDeaths();
        planLeavers();
        planChurn();
        finish();
        return std::move(h_);
    }

private:
    // ---- growth -----------------------------------------------------------------------

    // Every planted link is there in the last snapshot, so no node may have more of them
    // than the limit. The degree law stops at maxk, but when every degree is maxk (--k equal
    // to --maxk) and their sum is odd, the planted graph makes the sum even with a link
    // more for one node: under --grow, one above the limit. Such a node gives up links to
    // the neighbours with the most links.
    void keepPlantedWithinLimit() {
        const std::uint32_t limit = p_.degreeLimit();
        for (std::uint32_t v = 1; v <= g_.n; ++v) {
            while (g_.degree[v] > limit) {
                std::size_t chosen = g_.links.size();
                for (std::size_t e = 0; e < g_.links.size(); ++e) {
                    const Link& l = g_.links[e];
                    if (l.u != v && l.v != v) continue;
                    const std::uint32_t w = l.u == v ? l.v : l.u;
                    if (chosen == g_.links.size() ||
                        g_.degree[w] >= g_.degree[otherEnd(static_cast<std::uint32_t>(chosen), v)])
                        chosen = e;
                }
                const Link l = g_.links[chosen];
                g_.links.erase(g_.links.begin() + static_cast<std::ptrdiff_t>(chosen));
                g_.pairs.erase(l.u, l.v);
                --g_.degree[l.u];
                --g_.degree[l.v];
            }
        }
    }

    void buildIncidence() {
        offset_.assign(g_.n + 2, 0);
        for (const Link& l : g_.links) {
            ++offset_[l.u + 1];
            ++offset_[l.v + 1];
        }
        for (std::uint32_t v = 1; v <= g_.n + 1; ++v) offset_[v] += offset_[v - 1];
        incident_.assign(offset_[g_.n + 1], 0);
        std::vector<std::uint32_t> fill(offset_.begin(), offset_.end() - 1);
        for (std::uint32_t e = 0; e < g_.links.size(); ++e) {
            incident_[fill[g_.links[e].u]++] = e;
            incident_[fill[g_.links[e].v]++] = e;
        }
        internal_.assign(g_.members.size(), 0);
        for (const Link& l : g_.links) {
            if (l.community != NO_COMMUNITY) ++internal_[l.community];
        }
    }

    std::uint32_t otherEnd(std::uint32_t e, std::uint32_t v) const {
        return g_.links[e].u == v ? g_.links[e].v : g_.links[e].u;
    }

    bool inCommunity(std::uint32_t v, std::uint32_t c) const {
        const auto& list = g_.communities[v];
        return std::binary_search(list.begin(), list.end(), c);
    }

    std::uint32_t perType() const {
        if (p_.eventShare <= 0) return 0;
        const double share = p_.eventShare * static_cast<double>(g_.members.size()) / 4;
        return std::max(1u, static_cast<std::uint32_t>(std::lround(share)));
    }

    // Births and splits take only modest communities, so that no event floods one file.
    bool modest(std::uint32_t c) const { return g_.members[c].size() <= 4 * p_.minc; }

    void chooseGrowthEvents() {
        const auto m = static_cast<std::uint32_t>(g_.members.size());
        fate_.assign(m, Fate::Plain);
        when_.assign(m, 0);
        half_.assign(m, {});
        std::vector<std::uint32_t> order(m);
        std::iota(order.begin(), order.end(), 0u);
        rng_.shuffle(order);
        std::uint32_t births = 0;
        std::uint32_t merges = 0;
        for (const std::uint32_t c : order) {
            if (births < perType() && modest(c)) {
                fate_[c] = Fate::Born;
                when_[c] = rng_.between(1, K_);
                ++births;
            } else if (merges < perType() && g_.members[c].size() >= 6) {
                fate_[c] = Fate::Merged;
                when_[c] = rng_.between(1, K_);
                splitInHalves(c);
                ++merges;
            }
        }
        h_.events.births = births;
        h_.events.merges = merges;
    }

    void splitInHalves(std::uint32_t c) {
        const std::size_t size = g_.members[c].size();
        std::vector<std::uint8_t>& half = half_[c];
        half.assign(size, 0);
        std::fill(half.begin() + static_cast<std::ptrdiff_t>(size / 2), half.end(), 1);
        rng_.shuffle(half);
    }

    std::uint8_t halfOf(std::uint32_t c, std::uint32_t v) const {
        const auto& list = g_.members[c];
        const auto at = std::lower_bound(list.begin(), list.end(), v) - list.begin();
        return half_[c][static_cast<std::size_t>(at)];
    }

    // A node can be there once any of its communities is.
    std::uint32_t earliestArrival(std::uint32_t v) const {
        std::uint32_t earliest = g_.communities[v].empty() ? 0 : NEVER;
        for (const std::uint32_t c : g_.communities[v]) {
            earliest = std::min(earliest, fate_[c] == Fate::Born ? when_[c] : 0);
        }
        return earliest;
    }

    // Members of born communities join with them; a share of the others joins later too.
    void chooseArrivals() {
        arrival_.assign(g_.n + 1, 0);
        key_.assign(g_.n + 1, -1.0);
        std::vector<std::uint32_t> free;
        std::uint32_t forced = 0;
        for (std::uint32_t v = 1; v <= g_.n; ++v) {
            if (g_.degree[v] == 0) {
                arrival_[v] = NEVER;
                continue;
            }
            const std::uint32_t earliest = earliestArrival(v);
            if (earliest > 0) {
                arrival_[v] = rng_.between(earliest, std::min(K_, earliest + 1));
                ++forced;
            } else {
                free.push_back(v);
            }
        }
        rng_.shuffle(free);
        const auto wanted = static_cast<std::uint32_t>(std::lround(p_.newcomers * p_.n));
        const std::uint32_t more =
            wanted > forced
                ? std::min<std::uint32_t>(wanted - forced, static_cast<std::uint32_t>(free.size()))
                : 0;
        for (std::uint32_t i = 0; i < more; ++i) arrival_[free[i]] = rng_.between(1, K_);
        for (std::uint32_t v = 1; v <= g_.n; ++v) {
            if (arrival_[v] != 0 && arrival_[v] != NEVER) key_[v] = rng_.unit();
        }
    }

    // The earliest snapshot an event allows the link in.
    std::uint32_t eventBound(std::uint32_t e) const {
        const Link& l = g_.links[e];
        if (l.community == NO_COMMUNITY) return 0;
        const std::uint32_t c = l.community;
        if (fate_[c] == Fate::Born) return when_[c];
        if (fate_[c] == Fate::Merged && halfOf(c, l.u) != halfOf(c, l.v)) return when_[c];
        return 0;
    }

    void timeLinks() {
        const std::size_t count = g_.links.size();
        bound_.assign(count, 0);
        tau_.assign(count, 0);
        grouped_.assign(count, 0);
        std::size_t eligible = 0;
        for (std::uint32_t e = 0; e < count; ++e) {
            const Link& l = g_.links[e];
            bound_[e] = std::max({arrival_[l.u], arrival_[l.v], eventBound(e)});
            eligible += bound_[e] == 0 ? 1 : 0;
        }
        baseChance_ = eligible == 0 ? 0
                                    : std::min(1.0, p_.baseShare * static_cast<double>(count) /
                                                        static_cast<double>(eligible));
        for (std::uint32_t e = 0; e < count; ++e) timeLink(e);
    }

    void timeLink(std::uint32_t e) {
        const Link& l = g_.links[e];
        const std::uint32_t byNodes = std::max(arrival_[l.u], arrival_[l.v]);
        const std::uint32_t bound = std::max(byNodes, eventBound(e));
        bound_[e] = bound;
        grouped_[e] = 0;
        if (bound == 0) {
            tau_[e] = rng_.chance(baseChance_) ? 0 : rng_.between(1, K_);
        } else if (bound == byNodes) {
            grouped_[e] = rng_.chance(GROUP_SHARE) ? 1 : 0;
            tau_[e] = grouped_[e] ? bound : rng_.between(bound, K_);
        } else {
            tau_[e] = rng_.chance(BURST_SHARE) ? bound : rng_.between(bound, K_);
        }
    }

    // A base node needs a base link to be there at all; failing one, it joins later.
    void keepBaseNodesPresent() {
        for (std::uint32_t v = 1; v <= g_.n; ++v) {
            if (arrival_[v] != 0) continue;
            std::vector<std::uint32_t> candidates;
            bool present = false;
            for (std::uint32_t i = offset_[v]; i < offset_[v + 1] && !present; ++i) {
                const std::uint32_t e = incident_[i];
                present = tau_[e] == 0;
                if (bound_[e] == 0) candidates.push_back(e);
            }
            if (present) continue;
            if (!candidates.empty()) {
                tau_[rng_.pick(candidates)] = 0;
                continue;
            }
            arrival_[v] = rng_.between(1, K_);
            key_[v] = rng_.unit();
            for (std::uint32_t i = offset_[v]; i < offset_[v + 1]; ++i) timeLink(incident_[i]);
        }
    }

    void sortArrivalOrder() {
        order_.clear();
        for (std::uint32_t v = 1; v <= g_.n; ++v) {
            if (arrival_[v] != NEVER) order_.push_back(v);
        }
        std::sort(order_.begin(), order_.end(), [&](std::uint32_t a, std::uint32_t b) {
            if (arrival_[a] != arrival_[b]) return arrival_[a] < arrival_[b];
            if (key_[a] != key_[b]) return key_[a] < key_[b];
            return a < b;
        });
        baseCount_ = static_cast<std::uint32_t>(
            std::find_if(order_.begin(), order_.end(),
                         [&](std::uint32_t v) { return arrival_[v] > 0; }) -
            order_.begin());
    }

    bool presentBefore(std::uint32_t w, std::uint32_t t, double key) const {
        return arrival_[w] != NEVER && earlier(arrival_[w], key_[w], t, key);
    }

    // Whether w is there for a change at (t, key); for t = 0 that means a base node.
    bool thereFor(std::uint32_t w, std::uint32_t t, double key) const {
        return t == 0 ? arrival_[w] == 0 : presentBefore(w, t, key);
    }

    std::uint32_t countThereFor(std::uint32_t t, double key) const {
        return t == 0 ? baseCount_ : countBefore(t, key);
    }

    // Nodes of the last snapshot that are there before (t, key): a prefix of order_.
    std::uint32_t countBefore(std::uint32_t t, double key) const {
        const auto it = std::lower_bound(
            order_.begin(), order_.end(), 0u,
            [&](std::uint32_t v, std::uint32_t) { return earlier(arrival_[v], key_[v], t, key); });
        return static_cast<std::uint32_t>(it - order_.begin());
    }

    // Nodes there before anything of snapshot b happens (the base nodes for b = 0).
    std::uint32_t countThroughout(std::uint32_t b) const {
        return b == 0 ? baseCount_ : countBefore(b, -1.0);
    }

    std::uint32_t laterEnd(std::uint32_t e) const {
        const Link& l = g_.links[e];
        return earlier(arrival_[l.u], key_[l.u], arrival_[l.v], key_[l.v]) ? l.v : l.u;
    }

    bool roomFor(std::uint32_t v) const { return load_[v] < p_.degreeLimit(); }

    void composeArrivalGroups() {
        load_.assign(g_.n + 1, 0);
        for (std::uint32_t v = 1; v <= g_.n; ++v) load_[v] = g_.degree[v];
        group_.assign(g_.n + 1, {});
        for (std::uint32_t e = 0; e < g_.links.size(); ++e) {
            if (grouped_[e]) group_[laterEnd(e)].push_back(e);
        }
        for (std::uint32_t i = baseCount_; i < order_.size(); ++i) {
            const std::uint32_t v = order_[i];
            for (const std::uint32_t c : g_.communities[v]) {
                if (!groupReaches(v, c)) pullLink(v, c);
            }
            while (group_[v].size() < 2 && pullLink(v, NO_COMMUNITY)) {
            }
            while (group_[v].size() < 2) addExtraLink(v);
        }
    }

    bool groupReaches(std::uint32_t v, std::uint32_t c) const {
        for (const std::uint32_t e : group_[v]) {
            if (inCommunity(otherEnd(e, v), c)) return true;
        }
        return false;
    }

    // Moves one of v's later links into its arrival group: to a member of c, or to anyone
    // for NO_COMMUNITY. False when no link qualifies.
    bool pullLink(std::uint32_t v, std::uint32_t c) {
        const std::uint32_t t = arrival_[v];
        for (std::uint32_t i = offset_[v]; i < offset_[v + 1]; ++i) {
            const std::uint32_t e = incident_[i];
            const std::uint32_t w = otherEnd(e, v);
            if (grouped_[e] || dropped(e) || bound_[e] != t || !presentBefore(w, t, key_[v]))
                continue;
            if (c != NO_COMMUNITY && !inCommunity(w, c)) continue;
            tau_[e] = t;
            grouped_[e] = 1;
            group_[v].push_back(e);
            return true;
        }
        return false;
    }

    // A newcomer with too few links to present nodes befriends one more: a member of one of
    // its communities when possible. The link stays to the end; a newcomer that already has
    // all the links the limit allows gives one of its later links up for it.
    void addExtraLink(std::uint32_t v) {
        const std::uint32_t t = arrival_[v];
        const std::uint32_t before = countBefore(t, key_[v]);
        for (int tries = 0; tries < 4 * PICK_TRIES; ++tries) {
            std::uint32_t w = 0;
            if (tries < PICK_TRIES && !g_.communities[v].empty()) {
                w = rng_.pick(g_.members[rng_.pick(g_.communities[v])]);
            } else if (before > 0) {
                w = order_[rng_.below(before)];
            } else {
                break;
            }
            if (w == v || !presentBefore(w, t, key_[v]) || !roomFor(w) || g_.pairs.contains(v, w)) {
                continue;
            }
            if (!roomFor(v)) dropLaterLink(v);
            const auto e = static_cast<std::uint32_t>(g_.links.size());
            g_.links.push_back({std::min(v, w), std::max(v, w), NO_COMMUNITY});
            g_.pairs.insert(v, w);
            ++g_.degree[v];
            ++g_.degree[w];
            ++load_[v];
            ++load_[w];
            tau_.push_back(t);
            bound_.push_back(t);
            grouped_.push_back(1);
            group_[v].push_back(e);
            return;
        }
        throw ParamError(
            "too few nodes are in the base snapshot to take in the newcomers; lower --newcomers");
    }

    bool dropped(std::uint32_t e) const { return tau_[e] == NEVER; }

    // Takes one of v's later links out of the planted graph, for a newcomer whose links
    // fill the limit: without it v would end with one link more than the limit. Such a
    // newcomer has at most one link in its own arrival group; each other link of it comes
    // later on its own or with the arrival of its far end, a newcomer after v whose group
    // is made up later (and takes in another link when this one leaves it too few).
    void dropLaterLink(std::uint32_t v) {
        const std::uint32_t t = arrival_[v];
        std::uint32_t chosen = NEVER;
        for (std::uint32_t i = offset_[v + 1]; i-- > offset_[v] && chosen == NEVER;) {
            const std::uint32_t e = incident_[i];
            if (!grouped_[e] && !dropped(e)) chosen = e;
        }
        for (std::uint32_t i = offset_[v + 1]; i-- > offset_[v] && chosen == NEVER;) {
            const std::uint32_t e = incident_[i];
            if (grouped_[e] && !dropped(e) && laterEnd(e) != v &&
                !presentBefore(otherEnd(e, v), t, key_[v]))
                chosen = e;
        }
        if (chosen == NEVER) return;
        const std::uint32_t w = otherEnd(chosen, v);
        if (grouped_[chosen]) {
            auto& group = group_[w];
            group.erase(std::find(group.begin(), group.end(), chosen));
            grouped_[chosen] = 0;
        }
        tau_[chosen] = NEVER;
        g_.pairs.erase(v, w);
        --g_.degree[v];
        --g_.degree[w];
        --load_[v];
        --load_[w];
    }

    void emitGrowth() {
        for (std::uint32_t i = baseCount_; i < order_.size(); ++i) {
            const std::uint32_t v = order_[i];
            std::vector<std::uint32_t> partners;
            for (const std::uint32_t e : group_[v]) partners.push_back(otherEnd(e, v));
            emitArrival(v, arrival_[v], key_[v], partners);
        }
        group_.clear();
        group_.shrink_to_fit();
        for (std::uint32_t e = 0; e < g_.links.size(); ++e) {
            const Link& l = g_.links[e];
            if (tau_[e] == 0) {
                h_.base.emplace_back(l.u, l.v);
            } else if (!grouped_[e] && !dropped(e)) {
                emitEdge(ChangeKind::EdgeArrival, tau_[e], keyAfter(tau_[e], l.u, l.v), l.u, l.v);
            }
        }
        growthArrivals_ = arrivals_;
    }

    // A key after the arrivals of u and v when they join in snapshot t.
    double keyAfter(std::uint32_t t, std::uint32_t u, std::uint32_t v) {
        double floor = 0;
        if (arrival_[u] == t) floor = std::max(floor, key_[u]);
        if (arrival_[v] == t) floor = std::max(floor, key_[v]);
        return floor + (1 - floor) * rng_.unit();
    }

    // ---- emitting ---------------------------------------------------------------------

    void emit(Change change) {
        change.seq = static_cast<std::uint32_t>(h_.changes.size());
        const bool removal =
            change.kind == ChangeKind::EdgeRemoval || change.kind == ChangeKind::NodeRemoval;
        (removal ? removals_ : arrivals_) += 1;
        h_.changes.push_back(change);
    }

    void emitEdge(ChangeKind kind, std::uint32_t t, double key, std::uint32_t u, std::uint32_t v) {
        Change c;
        c.snapshot = t;
        c.key = key;
        c.kind = kind;
        c.node = u;
        c.other = v;
        emit(c);
    }

    // A node joining in snapshot t >= 1 arrives with its links as one group; in the base
    // snapshot its links are plain base edges.
    void emitArrival(std::uint32_t v, std::uint32_t t, double key,
                     const std::vector<std::uint32_t>& partners) {
        if (t == 0) {
            for (const std::uint32_t w : partners)
                h_.base.emplace_back(std::min(v, w), std::max(v, w));
            return;
        }
        Change c;
        c.snapshot = t;
        c.key = key;
        c.kind = ChangeKind::NodeArrival;
        c.node = v;
        c.first = static_cast<std::uint32_t>(h_.linkPool.size());
        c.count = static_cast<std::uint32_t>(partners.size());
        h_.linkPool.insert(h_.linkPool.end(), partners.begin(), partners.end());
        emit(c);
    }

    void emitNodeRemoval(std::uint32_t v, std::uint32_t t) {
        Change c;
        c.snapshot = t;
        c.key = rng_.unit();
        c.kind = ChangeKind::NodeRemoval;
        c.node = v;
        emit(c);
    }

    // A link between two nodes of the last snapshot that exists from b until r.
    bool addPassingLink(std::uint32_t u, std::uint32_t v, std::uint32_t b, std::uint32_t r) {
        if (u == v || !roomFor(u) || !roomFor(v) || !g_.pairs.insert(u, v)) return false;
        ++load_[u];
        ++load_[v];
        if (b == 0) {
            h_.base.emplace_back(std::min(u, v), std::max(u, v));
        } else {
            emitEdge(ChangeKind::EdgeArrival, b, keyAfter(b, u, v), u, v);
        }
        emitEdge(ChangeKind::EdgeRemoval, r, rng_.unit(), u, v);
        return true;
    }

    // ---- removal budget ---------------------------------------------------------------

    void setBudget() {
        const double r = p_.removalShare;
        const double total = r * static_cast<double>(growthArrivals_) / (1 - r);
        nodeBudget_ =
            K_ < 2 ? 0 : static_cast<std::uint64_t>(std::llround(p_.nodeRemovalShare * total));
        const double edges = std::max(0.0, total - static_cast<double>(nodeBudget_));
        eventBudget_ = static_cast<std::uint64_t>(EVENT_BUDGET * edges);
        late_.assign(K_ + 1, {});
        for (std::uint32_t i = baseCount_; i < order_.size(); ++i) {
            if (arrival_[order_[i]] >= 2) late_[arrival_[order_[i]]].push_back(order_[i]);
        }
        for (auto& bucket : late_) rng_.shuffle(bucket);
    }

    // An id whose node of the last snapshot joins after snapshot r; 0 when none is left.
    std::uint32_t takeLateId(std::uint32_t r) {
        std::size_t left = 0;
        for (std::uint32_t t = r + 1; t <= K_; ++t) left += late_[t].size();
        if (left == 0) return 0;
        std::size_t at = rng_.below(left);
        for (std::uint32_t t = r + 1;; ++t) {
            if (at < late_[t].size()) {
                std::swap(late_[t][at], late_[t].back());
                const std::uint32_t id = late_[t].back();
                late_[t].pop_back();
                return id;
            }
            at -= late_[t].size();
        }
    }

    std::uint32_t eventSize() { return eventSizes_.draw(rng_); }

    // ---- splits -----------------------------------------------------------------------

    void chooseSplits() {
        if (p_.removalShare <= 0) return;
        std::vector<std::uint32_t> candidates;
        for (std::uint32_t c = 0; c < g_.members.size(); ++c) {
            if (fate_[c] == Fate::Plain && modest(c) && g_.members[c].size() >= MIN_LISTED) {
                candidates.push_back(c);
            }
        }
        rng_.shuffle(candidates);
        // Half the event budget; the first split may take all of it, so that even a small
        // history has one.
        const std::uint64_t budget = eventBudget_ / 2;
        std::uint64_t used = 0;
        for (std::size_t i = 0; i + 1 < candidates.size() && h_.events.splits < perType(); i += 2) {
            const std::uint32_t a = candidates[i];
            const std::uint32_t b = candidates[i + 1];
            const auto cross = static_cast<std::uint64_t>(
                std::llround(SPLIT_CROSS * static_cast<double>(internal_[a] + internal_[b])));
            const std::uint64_t room = h_.events.splits == 0 ? eventBudget_ : budget;
            if (cross == 0 || used + cross > room) continue;
            const std::uint32_t t = rng_.between(1, K_);
            used += linkSplitPair(a, b, t, cross);
            fate_[a] = fate_[b] = Fate::Split;
            when_[a] = when_[b] = t;
            splitPairs_.emplace_back(a, b);
            ++h_.events.splits;
        }
        eventBudget_ -= std::min(eventBudget_, used);
    }

    std::vector<std::uint32_t> innerEnds(std::uint32_t c) const {
        std::vector<std::uint32_t> ends;
        for (const std::uint32_t v : g_.members[c]) {
            for (std::uint32_t i = offset_[v]; i < offset_[v + 1]; ++i) {
                if (g_.links[incident_[i]].community == c) ends.push_back(v);
            }
        }
        return ends;
    }

    // Links between the two halves-to-be that go in snapshot t; ends are drawn by inner
    // degree so that the pair looks like one community before the split.
    std::uint64_t linkSplitPair(std::uint32_t a, std::uint32_t b, std::uint32_t t,
                                std::uint64_t cross) {
        const std::vector<std::uint32_t> endsA = innerEnds(a);
        const std::vector<std::uint32_t> endsB = innerEnds(b);
        std::uint64_t made = 0;
        for (std::uint64_t tries = 0;
             made < cross && tries < 3 * cross && !endsA.empty() && !endsB.empty(); ++tries) {
            const std::uint32_t u = rng_.pick(endsA);
            const std::uint32_t v = rng_.pick(endsB);
            const std::uint32_t from = std::max(arrival_[u], arrival_[v]);
            if (from >= t) continue;
            made += addPassingLink(u, v, from, t) ? 1 : 0;
        }
        return made;
    }

    // ---- planted communities ----------------------------------------------------------

    std::uint32_t addCommunity(std::uint32_t from, std::uint32_t to, std::uint32_t rank) {
        h_.communities.push_back({from, to, rank, {}, {}});
        pool_.emplace_back();
        return static_cast<std::uint32_t>(h_.communities.size() - 1);
    }

    // lasting: a node of the last snapshot, which short-lived nodes may link to.
    void addMember(std::uint32_t community, std::uint32_t v, std::uint32_t from, std::uint32_t to,
                   bool lasting = true) {
        if (from >= to) return;
        h_.communities[community].members.push_back({v, from, to});
        if (lasting) pool_[community].push_back(v);
    }

    void planFinalCommunities() {
        const std::uint32_t end = K_ + 1;
        for (std::uint32_t c = 0; c < g_.members.size(); ++c) {
            if (fate_[c] == Fate::Split) continue;
            const std::uint32_t start =
                fate_[c] == Fate::Plain || fate_[c] == Fate::Merged ? 0 : when_[c];
            const std::uint32_t whole =
                addCommunity(fate_[c] == Fate::Merged ? when_[c] : start, end, c);
            std::uint32_t halves[2] = {0, 0};
            if (fate_[c] == Fate::Merged) {
                halves[0] = addCommunity(0, when_[c], c);
                halves[1] = addCommunity(0, when_[c], c);
                h_.communities[whole].parents = {halves[0], halves[1]};
            }
            for (const std::uint32_t v : g_.members[c]) {
                if (arrival_[v] == NEVER) continue;
                const std::uint32_t from = std::max(arrival_[v], h_.communities[whole].from);
                addMember(whole, v, from, end);
                if (fate_[c] == Fate::Merged)
                    addMember(halves[halfOf(c, v)], v, arrival_[v], when_[c]);
            }
        }
        for (const auto& [a, b] : splitPairs_) planSplitPair(a, b);
    }

    void planSplitPair(std::uint32_t a, std::uint32_t b) {
        const std::uint32_t t = when_[a];
        const std::uint32_t whole = addCommunity(0, t, std::min(a, b));
        std::vector<std::uint32_t> both;
        std::set_union(g_.members[a].begin(), g_.members[a].end(), g_.members[b].begin(),
                       g_.members[b].end(), std::back_inserter(both));
        for (const std::uint32_t v : both) {
            if (arrival_[v] != NEVER) addMember(whole, v, arrival_[v], t);
        }
        for (const std::uint32_t c : {a, b}) {
            const std::uint32_t part = addCommunity(t, K_ + 1, c);
            h_.communities[part].parents = {whole};
            for (const std::uint32_t v : g_.members[c]) {
                if (arrival_[v] != NEVER) addMember(part, v, std::max(arrival_[v], t), K_ + 1);
            }
        }
    }

    // ---- deaths -----------------------------------------------------------------------

    void planDeaths() {
        if (p_.removalShare <= 0) return;
        const std::uint32_t count = perType();
        std::uint64_t departed = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            const bool departure = i % 2 == 0 && K_ >= 2 && departed < nodeBudget_ / 2;
            if (departure) {
                departed += planDeparture(nodeBudget_ / 2 - departed);
            } else {
                planDissolution();
            }
        }
        nodeBudget_ -= std::min(nodeBudget_, departed);
    }

    // Short-lived nodes are casual members: their degrees follow the degree law, cut at 2k.
    static std::uint32_t shortDegreeTop(const Params& p) {
        return std::min(p.maxk, static_cast<std::uint32_t>(std::lround(2 * p.k)));
    }

    std::uint32_t incarnationDegree() { return std::max(2u, shortDegrees_.draw(rng_)); }

    // Partners for a short-lived node among the nodes there before (t, key).
    void pickPartners(std::uint32_t count, std::uint32_t t, double key,
                      const std::vector<std::uint32_t>* among, std::vector<std::uint32_t>& chosen) {
        const std::uint32_t before = countThereFor(t, key);
        std::uint32_t added = 0;
        for (int tries = 0; added < count && tries < PICK_TRIES * static_cast<int>(count);
             ++tries) {
            std::uint32_t w = 0;
            if (among != nullptr) {
                if (among->empty()) return;
                w = rng_.pick(*among);
                if (!thereFor(w, t, key)) continue;
            } else {
                if (before == 0) return;
                w = order_[rng_.below(before)];
            }
            if (!roomFor(w) || std::find(chosen.begin(), chosen.end(), w) != chosen.end()) continue;
            chosen.push_back(w);
            ++load_[w];
            ++added;
        }
    }

    struct ShortLived {
        std::uint32_t id = 0;
        double key = -1.0;  // place in the arrival snapshot; -1 in the base
        std::uint32_t degree = 0;
        double inner = 0;  // expected links inside its community
        bool planted = false;
        std::uint32_t links = 0;  // links planned for it so far, later members' among them
    };

    // Ids for a community of short-lived nodes that all join in b, in order of arrival.
    std::vector<ShortLived> takeShortLived(std::uint32_t b, std::uint32_t t, std::uint32_t size) {
        std::vector<ShortLived> group;
        for (std::uint32_t i = 0; i < size; ++i) {
            const std::uint32_t id = takeLateId(t);
            if (id == 0) break;
            ShortLived x;
            x.id = id;
            x.key = b == 0 ? -1.0 : rng_.unit();
            x.degree = incarnationDegree();
            x.inner = std::min<double>((1 - p_.mu) * x.degree, size - 1.0);
            group.push_back(x);
        }
        std::sort(group.begin(), group.end(), [](const ShortLived& x, const ShortLived& y) {
            return x.key < y.key || (x.key == y.key && x.id < y.id);
        });
        return group;
    }

    // A community of short-lived nodes that exists from b and leaves as a whole in t.
    // Returns the number of node removals it took.
    std::uint64_t planDeparture(std::uint64_t budget) {
        const std::uint32_t t = rng_.between(1, K_ - 1);
        const std::uint32_t b = rng_.between(0, t - 1);
        const auto size = static_cast<std::uint32_t>(std::min<std::uint64_t>(eventSize(), budget));
        std::vector<ShortLived> group = takeShortLived(b, t, size);
        if (group.size() < MIN_LISTED) return 0;
        double innerSum = 0;
        for (const ShortLived& x : group) innerSum += x.inner;
        const std::uint32_t community = addCommunity(
            b, t, static_cast<std::uint32_t>(g_.members.size()) + h_.events.departures);
        std::uint64_t planted = 0;
        for (std::size_t j = 0; j < group.size(); ++j) {
            if (!plantDeparting(group, j, innerSum, b, t)) continue;
            addMember(community, group[j].id, b, t, false);
            ++planted;
        }
        h_.events.departures += planted > 0 ? 1 : 0;
        return planted;
    }

    // Links member j to earlier members and to lasting nodes; each keeps at least one
    // lasting link, so that no removal of the others leaves it without neighbours.
    bool plantDeparting(std::vector<ShortLived>& group, std::size_t j, double innerSum,
                        std::uint32_t b, std::uint32_t t) {
        ShortLived& x = group[j];
        std::vector<std::size_t> earlierOnes;  // indices into group
        for (std::size_t i = 0; i < j; ++i) {
            const double chance = std::min(1.0, x.inner * group[i].inner / innerSum);
            if (group[i].planted && rng_.chance(chance)) earlierOnes.push_back(i);
        }
        const auto outside = static_cast<std::uint32_t>(std::lround(p_.mu * x.degree));
        std::vector<std::uint32_t> lasting;
        pickPartners(std::max(2u, outside), b, x.key, nullptr, lasting);
        if (lasting.empty() || earlierOnes.size() + lasting.size() < 2) {
            for (const std::uint32_t w : lasting) --load_[w];
            return false;
        }
        if (!keepDepartingWithinLimit(group, earlierOnes, lasting)) return false;
        std::vector<std::uint32_t> partners;
        for (const std::size_t i : earlierOnes) {
            partners.push_back(group[i].id);
            ++group[i].links;
        }
        partners.insert(partners.end(), lasting.begin(), lasting.end());
        x.links = static_cast<std::uint32_t>(partners.size());
        emitArrival(x.id, b, x.key, partners);
        emitNodeRemoval(x.id, t);
        x.planted = true;
        return true;
    }

    // A short-lived id is not in load_ (that counts its node of the last snapshot), and its
    // links are more than its drawn degree: later members of its community link to it too.
    // All links of a departing community are there at once, from b until t, so none of its
    // members may pass the degree limit: an earlier member that is full is left out, and a
    // newcomer with more links than the limit keeps the earlier ones and drops lasting
    // ones, at least one of those staying. Only a plan that passed the limit changes.
    // False when too few links are left (the lasting ones are given back).
    bool keepDepartingWithinLimit(const std::vector<ShortLived>& group,
                                  std::vector<std::size_t>& earlierOnes,
                                  std::vector<std::uint32_t>& lasting) {
        const std::uint32_t limit = p_.degreeLimit();
        earlierOnes.erase(std::remove_if(earlierOnes.begin(), earlierOnes.end(),
                                         [&](std::size_t i) { return group[i].links >= limit; }),
                          earlierOnes.end());
        if (earlierOnes.size() >= limit) earlierOnes.resize(limit - 1);
        while (earlierOnes.size() + lasting.size() > limit) {
            --load_[lasting.back()];
            lasting.pop_back();
        }
        if (earlierOnes.size() + lasting.size() >= 2) return true;
        for (const std::uint32_t w : lasting) --load_[w];
        return false;
    }

    // A circle of friends around one node, tied by extra links from b that all go in t.
    void planDissolution() {
        const std::uint32_t t = rng_.between(1, K_);
        const std::uint32_t b = rng_.between(0, t - 1);
        const std::uint32_t there = countThroughout(b);
        if (there < MIN_LISTED) return;
        const std::vector<std::uint32_t> circle =
            gatherCircle(order_[rng_.below(there)], b, eventSize());
        if (circle.size() < MIN_LISTED) return;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> ties;
        for (std::size_t i = 0; i < circle.size(); ++i) {
            for (std::size_t j = i + 1; j < circle.size(); ++j) {
                if (!g_.pairs.contains(circle[i], circle[j]) && rng_.chance(CLUB_DENSITY)) {
                    ties.emplace_back(circle[i], circle[j]);
                }
            }
        }
        if (ties.empty() || ties.size() > eventBudget_) return;
        std::uint64_t made = 0;
        for (const auto& [u, v] : ties) made += addPassingLink(u, v, b, t) ? 1 : 0;
        eventBudget_ -= std::min<std::uint64_t>(eventBudget_, made);
        const std::uint32_t community = addCommunity(
            b, t, static_cast<std::uint32_t>(2 * g_.members.size()) + h_.events.dissolutions);
        for (const std::uint32_t v : circle) addMember(community, v, b, t);
        ++h_.events.dissolutions;
    }

    // Breadth-first over planted links among nodes there throughout snapshot b.
    std::vector<std::uint32_t> gatherCircle(std::uint32_t seed, std::uint32_t b,
                                            std::uint32_t size) {
        const std::uint32_t limit = std::max(b, 1u);
        std::vector<std::uint32_t> circle = {seed};
        for (std::size_t head = 0; head < circle.size() && circle.size() < size; ++head) {
            const std::uint32_t v = circle[head];
            std::vector<std::uint32_t> next;
            for (std::uint32_t i = offset_[v]; i < offset_[v + 1]; ++i) {
                const std::uint32_t w = otherEnd(incident_[i], v);
                if (arrival_[w] < limit) next.push_back(w);
            }
            rng_.shuffle(next);
            for (const std::uint32_t w : next) {
                if (circle.size() >= size) break;
                if (std::find(circle.begin(), circle.end(), w) == circle.end()) circle.push_back(w);
            }
        }
        return circle;
    }

    // ---- leavers ----------------------------------------------------------------------

    void planLeavers() {
        if (K_ < 2) return;
        std::uint64_t failures = 0;
        while (nodeBudget_ > 0 && failures < 100) {
            if (planLeaver()) {
                --nodeBudget_;
            } else {
                ++failures;
            }
        }
    }

    bool planLeaver() {
        const std::uint32_t r = rng_.between(1, K_ - 1);
        const std::uint32_t s = rng_.between(0, r - 1);
        std::uint32_t community = NEVER;
        for (int tries = 0; tries < PICK_TRIES && community == NEVER; ++tries) {
            const auto c = rng_.below32(h_.communities.size());
            if (h_.communities[c].from <= s && h_.communities[c].to >= r && !pool_[c].empty())
                community = c;
        }
        if (community == NEVER) return false;
        const std::uint32_t id = takeLateId(r);
        if (id == 0) return false;
        const double key = s == 0 ? -1.0 : rng_.unit();
        const std::uint32_t degree = incarnationDegree();
        const auto inner = static_cast<std::uint32_t>(std::lround((1 - p_.mu) * degree));
        std::vector<std::uint32_t> partners;
        pickPartners(std::max(inner, 1u), s, key, &pool_[community], partners);
        const auto rest =
            static_cast<std::uint32_t>(partners.size() >= degree ? 0 : degree - partners.size());
        pickPartners(std::max<std::uint32_t>(rest, partners.size() < 2 ? 2 : 0), s, key, nullptr,
                     partners);
        if (partners.size() < 2) {
            for (const std::uint32_t w : partners) --load_[w];
            return false;
        }
        emitArrival(id, s, key, partners);
        emitNodeRemoval(id, r);
        addMember(community, id, s, r, false);
        ++h_.events.leavers;
        return true;
    }

    // ---- churn ------------------------------------------------------------------------

    // Passing links fill the removal share: chosen so that removals / all change groups
    // comes out at the share asked for. With many removals most of them start in the base
    // snapshot, since each one born later also adds an arrival.
    void planChurn() {
        const double r = p_.removalShare;
        if (r <= 0) return;
        const double inBase = std::min(1.0, 2 * r);
        const auto a = static_cast<double>(arrivals_);
        const auto x = static_cast<double>(removals_);
        const double wanted = (r * (a + x) - x) / (1 - r * (2 - inBase));
        if (wanted <= 0) return;
        const auto count = static_cast<std::uint64_t>(std::llround(wanted));
        for (std::uint64_t tries = 0; h_.events.churn < count && tries < 4 * count; ++tries) {
            const std::uint32_t b = K_ == 1 || rng_.chance(inBase) ? 0 : rng_.between(1, K_ - 1);
            const std::uint32_t end = rng_.between(b + 1, K_);
            const std::uint32_t there = countThroughout(b);
            if (there < 2) continue;
            const std::uint32_t u = order_[rng_.below(there)];
            std::uint32_t v = rng_.chance(FRIEND_OF_FRIEND) ? friendOfFriend(u, b) : 0;
            if (v == 0) v = order_[rng_.below(there)];
            h_.events.churn += addPassingLink(u, v, b, end) ? 1 : 0;
        }
    }

    std::uint32_t friendOfFriend(std::uint32_t u, std::uint32_t b) {
        const std::uint32_t limit = std::max(b, 1u);
        std::uint32_t at = u;
        for (int step = 0; step < 2; ++step) {
            const std::uint32_t degree = offset_[at + 1] - offset_[at];
            if (degree == 0) return 0;
            const std::uint32_t w = otherEnd(incident_[offset_[at] + rng_.below(degree)], at);
            if (arrival_[w] >= limit) return 0;
            at = w;
        }
        return at == u ? 0 : at;
    }

    // ---- finish -----------------------------------------------------------------------

    void finish() {
        // The planted graph is the last snapshot: without the links given up on the way.
        std::size_t kept = 0;
        for (std::size_t e = 0; e < g_.links.size(); ++e) {
            if (!dropped(static_cast<std::uint32_t>(e))) g_.links[kept++] = g_.links[e];
        }
        g_.links.resize(kept);
        std::sort(h_.changes.begin(), h_.changes.end(), [](const Change& a, const Change& b) {
            if (a.snapshot != b.snapshot) return a.snapshot < b.snapshot;
            if (a.key != b.key) return a.key < b.key;
            return a.seq < b.seq;
        });
        std::sort(h_.base.begin(), h_.base.end());
        std::vector<std::uint32_t> order(h_.communities.size());
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            const PlannedCommunity& x = h_.communities[a];
            const PlannedCommunity& y = h_.communities[b];
            if (x.from != y.from) return x.from < y.from;
            if (x.rank != y.rank) return x.rank < y.rank;
            return a < b;
        });
        std::vector<std::uint32_t> place(order.size());
        for (std::uint32_t i = 0; i < order.size(); ++i) place[order[i]] = i;
        std::vector<PlannedCommunity> sorted;
        sorted.reserve(order.size());
        for (const std::uint32_t c : order) sorted.push_back(std::move(h_.communities[c]));
        for (PlannedCommunity& c : sorted) {
            for (std::uint32_t& parent : c.parents) parent = place[parent];
        }
        h_.communities = std::move(sorted);
    }

    const Params& p_;
    Planted& g_;
    Rng& rng_;
    const std::uint32_t K_;
    const DiscreteLaw eventSizes_;    // sizes of communities that die
    const DiscreteLaw shortDegrees_;  // degrees of short-lived nodes
    History h_;

    std::vector<std::uint32_t> offset_;  // incident_[offset_[v], offset_[v+1]): v's links
    std::vector<std::uint32_t> incident_;
    std::vector<std::uint64_t> internal_;  // planted links inside each community
    std::vector<Fate> fate_;
    std::vector<std::uint32_t> when_;              // snapshot of a community's event
    std::vector<std::vector<std::uint8_t>> half_;  // merged communities: half of each member
    std::vector<std::pair<std::uint32_t, std::uint32_t>> splitPairs_;

    std::vector<std::uint32_t> arrival_;  // snapshot each node of the last snapshot joins in
    std::vector<double> key_;             // and its place in that file; -1 in the base
    std::vector<std::uint32_t> order_;    // nodes by arrival
    std::uint32_t baseCount_ = 0;         // base nodes: the start of order_
    std::vector<std::uint32_t> bound_;    // per link: earliest snapshot it may appear in
    std::vector<std::uint32_t> tau_;      // per link: snapshot it appears in; NEVER: dropped
    std::vector<std::uint8_t> grouped_;   // per link: comes with its later end's arrival
    std::vector<std::vector<std::uint32_t>> group_;  // newcomers: the links they arrive with
    std::vector<std::uint32_t> load_;                // most links each node can ever have at once
    double baseChance_ = 0;

    std::vector<std::vector<std::uint32_t>> pool_;  // per planned community: lasting members
    std::vector<std::vector<std::uint32_t>> late_;  // ids free for short lives, by arrival
    std::uint64_t arrivals_ = 0;
    std::uint64_t removals_ = 0;
    std::uint64_t growthArrivals_ = 0;
    std::uint64_t nodeBudget_ = 0;
    std::uint64_t eventBudget_ = 0;
};

}  // namespace

History planHistory(const Params& params, Planted& planted, Rng& rng) {
    return Planner(params, planted, rng).run();
}

std::vector<Listed> listingAt(const History& history, std::uint32_t i) {
    std::vector<Listed> listing;
    for (std::uint32_t k = 0; k < history.communities.size(); ++k) {
        const PlannedCommunity& c = history.communities[k];
        if (i < c.from || i >= c.to) continue;
        std::vector<std::uint32_t> members;
        for (const Span& s : c.members) {
            if (s.from <= i && i < s.to) members.push_back(s.node);
        }
        std::sort(members.begin(), members.end());
        members.erase(std::unique(members.begin(), members.end()), members.end());
        if (members.size() >= MIN_LISTED) listing.push_back({k, std::move(members)});
    }
    return listing;
}

std::vector<std::vector<std::uint32_t>> coverAt(const History& history, std::uint32_t i) {
    std::vector<std::vector<std::uint32_t>> cover;
    for (Listed& l : listingAt(history, i)) cover.push_back(std::move(l.members));
    return cover;
}

}  // namespace telvo::gen
