// telvo-prep temporal, step 3: the run through time. The contacts, in time order, make edges
// arrive, renew them and (with --ttl) let them expire; at the end of every window the
// difference from the last snapshot goes to the series as the next change file.
#include <algorithm>
#include <queue>
#include <unordered_map>

#include "prep/temporal.h"

namespace telvo::prep {

namespace {

// One per distinct edge, kept after the edge expires so that a later contact can start it again.
// alive follows the run contact by contact, while alivePrev keeps what the last snapshot held; the
// difference between the two decides what is sent.
struct EdgeState {
    NodeIndex a = 0;  // orientation of the contact that began the present run
    NodeIndex b = 0;
    Time expiry = 0;
    std::uint32_t runStart = 0;  // contact (in time order) that made the edge arrive
    std::uint32_t lastContact = 0;
    std::int64_t touched = -1;  // window in which it last changed or was renewed
    std::int64_t arrivedIn = -1;
    bool alive = false;
    bool alivePrev = false;
};

// An entry of the expiry queue. operator> with std::greater puts the earliest time on top, where a
// plain priority queue would give the latest.
struct Expiry {
    Time t;
    std::uint32_t edge;
    bool operator>(const Expiry& o) const { return t > o.t; }
};

}  // namespace

// Edges are numbered first, then the windows are played in turn over shared state: contacts up to
// a window's end change the edges, and the touched ones are compared with the last snapshot. Needs
// the contacts in time order and o.snapshots + 1 ends that do not descend.
TimeRun runThroughTime(const TemporalOptions& o, const Contacts& in,
                       const std::vector<Time>& ends) {
    const std::vector<Contact>& contacts = in.contacts;
    const std::size_t n = contacts.size();
    const std::size_t size = in.labels.size();
    const bool canonical = !o.series.keepOrder;
    const bool expires = o.ttl.has_value();
    const Time ttl = in.ttl;
    TimeRun result(size, o.snapshots, canonical);
    CapReport& caps = result.caps;
    Series& series = result.series;
    std::vector<std::uint64_t>& windowContacts = result.windowContacts;
    std::uint64_t& contactsOfDropped = result.contactsOfDropped;
    std::uint64_t& renewals = result.renewals;
    std::uint64_t& passing = result.passing;

    // Edges, and --max-nodes over all of them.
    std::unordered_map<std::uint64_t, std::uint32_t> edgeIndex;
    std::vector<EdgeState> edges;
    std::vector<std::uint32_t> edgeOf(n);
    std::vector<Edge> distinct;
    for (std::size_t c = 0; c < n; ++c) {
        const auto [it, added] = edgeIndex.try_emplace(edgeKey(contacts[c].a, contacts[c].b),
                                                       static_cast<std::uint32_t>(edges.size()));
        if (added) {
            edges.emplace_back();
            distinct.push_back({contacts[c].a, contacts[c].b});
        }
        edgeOf[c] = it->second;
    }
    edgeIndex.clear();
    std::vector<char> keep;
    // keep stays empty without --max-nodes, and the loop below takes an empty keep to mean that no
    // node was dropped.
    if (o.caps.maxNodes != 0) keep = nodesKept(distinct, size, o.caps.maxNodes, caps);

    // The run through time.
    std::vector<std::uint32_t> degree(size, 0);
    std::vector<std::uint32_t> degreePrev(size, 0);
    std::vector<std::uint32_t> isolatedBy(size, 0);  // last contact of the edge that left it bare
    std::priority_queue<Expiry, std::vector<Expiry>, std::greater<>> expiries;
    DegreeCap cap(size, o.caps.maxDegree);
    std::vector<std::uint32_t> touched;
    std::int64_t window = 0;
    // Lists an edge once per window however often it changes, so the diff looks at changed edges
    // rather than at all of them. The initial -1 matches no window, so window 0 works the same
    // way.
    auto touch = [&](std::uint32_t e) {
        if (edges[e].touched != window) {
            edges[e].touched = window;
            touched.push_back(e);
        }
    };
    // An entry counts if it still carries its edge's expiry. With a ttl of 10 and contacts at 0
    // and 4 the queue holds 10 and 14: the entry at 10 finds expiry 14 and is skipped, the one at
    // 14 ends the edge. Equal entries from two contacts of one time do no harm, as the second
    // finds the edge no longer alive.
    auto expireUpTo = [&](Time t) {
        while (!expiries.empty() && expiries.top().t <= t) {
            const Expiry x = expiries.top();
            expiries.pop();
            EdgeState& e = edges[x.edge];
            if (!e.alive || e.expiry != x.t) continue;  // renewed since
            e.alive = false;
            for (const NodeIndex v : {e.a, e.b}) {
                if (--degree[v] == 0) isolatedBy[v] = e.lastContact;
            }
            touch(x.edge);
        }
    };
    auto renew = [&](std::uint32_t c) {
        EdgeState& e = edges[edgeOf[c]];
        e.lastContact = static_cast<std::uint32_t>(c);
        if (expires) {
            e.expiry = contacts[c].t + ttl;
            expiries.push({e.expiry, edgeOf[c]});
        }
        touch(edgeOf[c]);
    };

    std::size_t c = 0;
    // alivePrev is false for all edges at the start, so the diff of window 0 is the whole base
    // graph.
    for (std::uint32_t k = 0; k <= o.snapshots; ++k) {
        window = k;
        touched.clear();
        const Time end = ends[k];
        while (c < n && contacts[c].t <= end) {
            std::size_t same = c;
            while (same < n && contacts[same].t == contacts[c].t) ++same;
            const Time t = contacts[c].t;
            // Counted before the caps are applied, so contacts they drop are included.
            windowContacts[k] += same - c;
            // Must come before the contacts of time t: an edge due at t and met again at t ends
            // and begins a new run, which has to pass the degree cap again.
            expireUpTo(t);
            for (std::size_t i = c; i < same; ++i) {
                if (!keep.empty() && (!keep[contacts[i].a] || !keep[contacts[i].b])) {
                    ++contactsOfDropped;
                    continue;
                }
                EdgeState& e = edges[edgeOf[i]];
                if (e.alive) {
                    renew(static_cast<std::uint32_t>(i));
                    ++renewals;
                    continue;
                }
                const Edge arriving{contacts[i].a, contacts[i].b};
                // A refused contact leaves the edge's state as it was, and a later contact of the
                // pair asks the cap anew.
                if (!cap.admit(degree, arriving, caps)) continue;
                e.alive = true;
                e.a = arriving.a;
                e.b = arriving.b;
                e.runStart = static_cast<std::uint32_t>(i);
                e.arrivedIn = k;
                renew(static_cast<std::uint32_t>(i));
            }
            c = same;
        }
        // An edge due exactly at the window's end is no longer part of its snapshot, so it must go
        // before the comparison.
        if (expires) expireUpTo(end);

        // What changed since the last snapshot.
        WindowDiff diff;
        std::vector<std::uint32_t> arrived;
        std::vector<std::uint32_t> gone;
        std::vector<NodeIndex> ends2;
        for (const std::uint32_t i : touched) {
            EdgeState& e = edges[i];
            // An edge that expired and came back within the window is alive at both snapshots and
            // gives no record.
            if (e.alive && !e.alivePrev) arrived.push_back(i);
            if (!e.alive && e.alivePrev) gone.push_back(i);
            if (!e.alive && !e.alivePrev && e.arrivedIn == k) ++passing;
            e.alivePrev = e.alive;
            ends2.push_back(e.a);
            ends2.push_back(e.b);
        }
        // Arrivals in the order their runs began and removals in the order of their last
        // contacts, or (without --keep-order) both in the order of their pairs.
        auto byPair = [&](std::uint32_t x, std::uint32_t y) {
            return edges[x].a != edges[y].a ? edges[x].a < edges[y].a : edges[x].b < edges[y].b;
        };
        std::sort(arrived.begin(), arrived.end(), [&](std::uint32_t x, std::uint32_t y) {
            return canonical ? byPair(x, y) : edges[x].runStart < edges[y].runStart;
        });
        std::sort(gone.begin(), gone.end(), [&](std::uint32_t x, std::uint32_t y) {
            return canonical ? byPair(x, y) : edges[x].lastContact < edges[y].lastContact;
        });
        for (const std::uint32_t i : arrived) diff.added.push_back({edges[i].a, edges[i].b});
        for (const std::uint32_t i : gone) diff.removed.push_back({edges[i].a, edges[i].b});
        std::sort(ends2.begin(), ends2.end());
        ends2.erase(std::unique(ends2.begin(), ends2.end()), ends2.end());
        // Degrees are compared between snapshots too: a node that was bare for a moment within the
        // window is not removed. Only endpoints of touched edges need the look.
        for (const NodeIndex v : ends2) {
            if (o.removeIsolated && degreePrev[v] > 0 && degree[v] == 0) {
                diff.removedNodes.push_back(v);
            }
            degreePrev[v] = degree[v];
        }
        std::sort(diff.removedNodes.begin(), diff.removedNodes.end(),
                  [&](NodeIndex x, NodeIndex y) {
                      return canonical ? x < y : isolatedBy[x] < isolatedBy[y];
                  });
        addSnapshot(series, k, diff);
    }

    return result;
}

}  // namespace telvo::prep
