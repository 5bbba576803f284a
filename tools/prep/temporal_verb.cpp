// telvo-prep temporal: timestamped contacts "u v t" become a base file and K change files.
//
// A contact makes its edge present from its time on; with --ttl D the edge expires D after
// its last contact (a contact at time s keeps it alive over [s, s + D)). Snapshot k is the
// graph of the edges present at the end of window k: the base file holds snapshot 0, the
// graph at the cut, and change file k turns snapshot k-1 into snapshot k (see changes.h for
// the order of its records). A contact repeated while its edge is present is not sent again,
// and an edge that comes and goes between two snapshot times is not sent at all.
//
// Contacts are taken in time order (file order among equal times). At one time, the edges
// whose expiry falls at or before it expire first; then each contact renews its edge when it
// is present and makes it arrive when it is not.
#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <queue>
#include <unordered_map>

#include "prep/changes.h"
#include "prep/cuts.h"
#include "prep/input.h"
#include "prep/output.h"
#include "prep/prep.h"
#include "prep/series.h"
#include "prep/times.h"

namespace telvo::prep {

namespace {

struct Contact {
    Time t;
    NodeIndex a;
    NodeIndex b;
};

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

struct Expiry {
    Time t;
    std::uint32_t edge;
    bool operator>(const Expiry& o) const { return t > o.t; }
};

[[noreturn]] void lineError(const std::string& path, std::uint64_t line, const std::string& what) {
    throw common::InputError(path + ":" + std::to_string(line) + ": " + what);
}

Time parseOptionTime(const std::string& text, TimeKind kind, const char* option) {
    const std::optional<Time> t = parseTime(text, kind);
    if (!t) throw Failure(std::string(option) + " " + whyNoTime(text, kind));
    return *t;
}

// The share as an exact fraction: "0.3" is 3/10.
std::pair<Time, Time> shareFraction(const std::optional<std::string>& text) {
    if (!text) return {1, 2};
    const std::size_t point = text->find('.');
    Time numerator = 0;
    Time denominator = 1;
    if (point != std::string::npos) {
        for (const char c : text->substr(point + 1)) {
            numerator = numerator * 10 + static_cast<Time>(c - '0');
            denominator *= 10;
        }
    }
    return {numerator, denominator};
}

// Snapshot times: T[0] is the cut, T[k] the end of window k.
std::vector<Time> windowEnds(const TemporalOptions& o, const std::vector<Contact>& contacts,
                             TimeKind kind) {
    const Time first = contacts.front().t;
    const Time last = contacts.back().t;
    const std::size_t n = contacts.size();
    const std::uint32_t k = o.snapshots;
    std::vector<Time> ends(k + 1);
    const auto [shareOf, shareIn] = shareFraction(o.baseShare);
    if (o.baseUntil) {
        ends[0] = parseOptionTime(*o.baseUntil, kind, "--base-until");
    } else if (!o.byCount) {
        ends[0] = first + (last - first) * shareOf / shareIn;
    } else {
        const auto m =
            static_cast<std::size_t>(std::floor(static_cast<Time>(n) * shareOf / shareIn));
        ends[0] = m == 0 ? -std::numeric_limits<Time>::infinity() : contacts[m - 1].t;
    }
    if (!(ends[0] < last)) {
        throw Failure("the base file would hold every contact (the last is at " +
                      formatTime(last, kind) + "): nothing is left for the change files");
    }
    if (!o.byCount) {
        for (std::uint32_t i = 1; i < k; ++i) {
            ends[i] = ends[0] + (last - ends[0]) * static_cast<Time>(i) / static_cast<Time>(k);
        }
    } else {
        const auto start = static_cast<std::size_t>(
            std::upper_bound(contacts.begin(), contacts.end(), ends[0],
                             [](Time t, const Contact& c) { return t < c.t; }) -
            contacts.begin());
        const std::size_t rest = n - start;
        for (std::uint32_t i = 1; i < k; ++i) {
            const std::size_t take = (static_cast<std::size_t>(i) * rest + k - 1) / k;
            ends[i] = take == 0 ? ends[0] : contacts[start + take - 1].t;
        }
    }
    ends[k] = last;
    return ends;
}

}  // namespace

void runTemporal(const TemporalOptions& o, std::ostream& out, std::ostream& err) {
    checkPrefix(o.prefix, o.snapshots);
    const SeriesTarget target = seriesTarget(o.prefix, o.snapshots, true, {o.input}, o.series);
    staleFiles(target);  // refuses before anything is read
    Time ttl = std::numeric_limits<Time>::infinity();
    if (o.ttl) {
        const std::optional<Time> d = parseDuration(*o.ttl);
        if (!d) {
            throw Failure("--ttl '" + *o.ttl +
                          "' is not a positive duration (a number in the times' unit, or with "
                          "s, min, h, d, w or y)");
        }
        ttl = *d;
    }
    const bool expires = o.ttl.has_value();

    common::ReadOptions read = o.series.read;
    read.column = o.timeColumn;
    const common::EdgeList list = common::readEdgeList(o.input, read);
    const std::string& path = list.path;
    noteInput(list, o.timeColumn, err);
    if (list.edges.empty()) throw Failure(path + ": no contacts (lines \"u v t\")");

    // Contacts in file order, then sorted by time.
    const std::string column = std::to_string(o.timeColumn);
    const std::optional<TimeKind> kind = timeKindOf(list.edges[0].column);
    if (list.edges[0].column.empty()) {
        lineError(path, list.edges[0].line, "no time in column " + column + ": a contact is u v t");
    }
    if (!kind) {
        lineError(path, list.edges[0].line,
                  tooManyDigits(list.edges[0].column)
                      ? whyNoTime(list.edges[0].column, TimeKind::Number)
                      : "'" + std::string(list.edges[0].column) +
                            "' is no time (a number or a date such as 2004-03-15T12:00:00Z)");
    }
    const bool canonical = !o.series.keepOrder;
    LabelTable labels;
    if (canonical) labels.internSorted({&list});
    std::vector<Contact> contacts;
    contacts.reserve(list.edges.size());
    std::uint64_t selfLoops = 0;
    std::uint64_t afterUntil = 0;
    const Time until = o.until ? parseOptionTime(*o.until, *kind, "--until")
                               : std::numeric_limits<Time>::infinity();
    for (const common::EdgeLine& line : list.edges) {
        if (line.column.empty()) {
            lineError(path, line.line, "no time in column " + column + ": a contact is u v t");
        }
        const std::optional<Time> t = parseTime(line.column, *kind);
        if (!t) {
            lineError(path, line.line,
                      tooManyDigits(line.column)
                          ? whyNoTime(line.column, *kind)
                          : "'" + std::string(line.column) +
                                "' is not a time like the ones before it (" +
                                (*kind == TimeKind::Number ? "a number" : "a date") + ")");
        }
        const NodeIndex a = labels.intern(line.u);
        const NodeIndex b = labels.intern(line.v);
        if (a == b) {
            ++selfLoops;
            continue;
        }
        if (*t > until) {
            ++afterUntil;
            continue;
        }
        contacts.push_back({*t, canonical ? std::min(a, b) : a, canonical ? std::max(a, b) : b});
    }
    if (contacts.empty()) throw Failure(path + ": no contacts left between two distinct nodes");
    noteLookalikeLabels(labels, err);
    // Contacts of one time in the order of their pairs, or (--keep-order) of their lines.
    if (canonical) {
        std::sort(contacts.begin(), contacts.end(), [](const Contact& x, const Contact& y) {
            return x.t != y.t ? x.t < y.t : x.a != y.a ? x.a < y.a : x.b < y.b;
        });
    } else {
        std::stable_sort(contacts.begin(), contacts.end(),
                         [](const Contact& x, const Contact& y) { return x.t < y.t; });
    }
    const std::vector<Time> ends = windowEnds(o, contacts, *kind);
    const std::size_t n = contacts.size();
    const std::size_t size = labels.size();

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
    CapReport caps;
    std::vector<char> keep;
    if (o.caps.maxNodes != 0) keep = nodesKept(distinct, size, o.caps.maxNodes, caps);
    std::uint64_t contactsOfDropped = 0;

    // The run through time.
    std::vector<std::uint32_t> degree(size, 0);
    std::vector<std::uint32_t> degreePrev(size, 0);
    std::vector<std::uint32_t> isolatedBy(size, 0);  // last contact of the edge that left it bare
    std::priority_queue<Expiry, std::vector<Expiry>, std::greater<>> expiries;
    DegreeCap cap(size, o.caps.maxDegree);
    std::vector<std::uint32_t> touched;
    std::int64_t window = 0;
    auto touch = [&](std::uint32_t e) {
        if (edges[e].touched != window) {
            edges[e].touched = window;
            touched.push_back(e);
        }
    };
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

    Series series(size, o.snapshots, canonical);
    std::vector<std::uint64_t> windowContacts(o.snapshots + 1, 0);
    std::uint64_t renewals = 0;
    std::uint64_t passing = 0;  // edges that came and went within one window
    std::size_t c = 0;
    for (std::uint32_t k = 0; k <= o.snapshots; ++k) {
        window = k;
        touched.clear();
        const Time end = ends[k];
        while (c < n && contacts[c].t <= end) {
            std::size_t same = c;
            while (same < n && contacts[same].t == contacts[c].t) ++same;
            const Time t = contacts[c].t;
            windowContacts[k] += same - c;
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
        if (expires) expireUpTo(end);

        // What changed since the last snapshot.
        WindowDiff diff;
        std::vector<std::uint32_t> arrived;
        std::vector<std::uint32_t> gone;
        std::vector<NodeIndex> ends2;
        for (const std::uint32_t i : touched) {
            EdgeState& e = edges[i];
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

    const IdMap ids = seriesIds(series, labels);
    const std::uint64_t nodes = ids.labelOf.size();
    auto untilOf = [&](std::uint32_t k) {
        return std::isinf(ends[k]) ? std::string("-") : formatTime(ends[k], *kind);
    };
    const std::vector<std::string> beyond =
        series.capacities.beyond(labels, nodes, "over the whole time span", [&](std::uint32_t k) {
            return " at snapshot " + std::to_string(k) + " (" + untilOf(k) + ")";
        });

    Table table = snapshotTable({"until", "contacts"});
    for (std::uint32_t k = 0; k <= o.snapshots; ++k) {
        addSnapshotRow(table, series, o.prefix, k, {untilOf(k), std::to_string(windowContacts[k])});
    }
    const std::vector<std::string> removed = writeSeries(series, target, ids, table);
    warnDegenerateCuts(o, series, windowContacts, n, ends[0], *kind, err);

    // Before the summary: standard error is tied to standard output, so a note written after
    // it would flush it there, and a failed flush would lose its reason.
    err << growNote(beyond);
    out << path << ": " << list.edges.size() << " contacts from "
        << formatTime(contacts.front().t, *kind) << " to " << formatTime(contacts.back().t, *kind)
        << "\n";
    printCuts(o, ends, *kind, out);
    out << "self-loops dropped = " << selfLoops << "\n";
    if (o.until) out << "contacts after --until dropped = " << afterUntil << "\n";
    if (o.caps.maxNodes != 0) {
        out << "nodes dropped by --max-nodes " << o.caps.maxNodes << " = " << caps.nodesDropped
            << " (with their " << contactsOfDropped << " contacts)\n";
    }
    if (o.caps.maxDegree != 0) {
        out << "contacts dropped by --max-degree " << o.caps.maxDegree << " = " << caps.linksDropped
            << " (at " << caps.nodesAtDegreeCap << " nodes that reached it)\n";
    }
    out << "contacts that renewed a present edge = " << renewals << " (not sent again)\n";
    if (expires) {
        out << "edges that came and went between two snapshots = " << passing << " (not sent)\n";
    }
    out << "nodes = " << nodes << "\n";
    out << table.aligned();
    printRemoved(removed, out);
    printSeriesWritten(o.prefix, o.snapshots, !beyond.empty(), out);
}

}  // namespace telvo::prep
