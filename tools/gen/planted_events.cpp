#include "gen/planted_events.h"

#include <algorithm>
#include <map>

namespace telvo::gen {

namespace {

using Members = std::vector<std::uint32_t>;

// Where each planned community stands in one snapshot's cover, and the listed communities
// of each node.
struct Snapshot {
    std::vector<Listed> listing;
    std::vector<std::uint32_t> line;    // by planned community: line from 1, 0 when not listed
    std::vector<std::uint64_t> offset;  // node v's listings: holders[offset[v], offset[v + 1])
    std::vector<std::uint32_t> holders;

    Snapshot(const History& h, std::uint32_t t)
        : listing(listingAt(h, t)), line(h.communities.size(), 0), offset(h.n + std::size_t{2}, 0) {
        for (std::uint32_t i = 0; i < listing.size(); ++i) line[listing[i].community] = i + 1;
        for (const Listed& l : listing) {
            for (const std::uint32_t v : l.members) ++offset[v + std::size_t{1}];
        }
        for (std::size_t v = 1; v < offset.size(); ++v) offset[v] += offset[v - 1];
        holders.resize(offset.back());
        std::vector<std::uint64_t> fill(offset.begin(), offset.end() - 1);
        for (std::uint32_t i = 0; i < listing.size(); ++i) {
            for (const std::uint32_t v : listing[i].members) holders[fill[v]++] = i;
        }
    }
    bool listed(std::uint32_t c) const { return line[c] != 0; }
    const Members& members(std::uint32_t c) const { return listing[line[c] - 1].members; }
};

Members unite(const Snapshot& s, const std::vector<std::uint32_t>& communities) {
    Members all;
    for (const std::uint32_t c : communities) {
        const Members& m = s.members(c);
        all.insert(all.end(), m.begin(), m.end());
    }
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

// The best Jaccard of one against any listed community of the other snapshot; only those
// that share a member with it can score above 0, and they are found through its members.
double bestJaccard(const Members& one, const Snapshot& other) {
    std::map<std::uint32_t, std::uint64_t> common;  // listing index -> members shared
    for (const std::uint32_t v : one) {
        for (std::uint64_t i = other.offset[v]; i < other.offset[v + 1]; ++i) {
            ++common[other.holders[i]];
        }
    }
    double best = 0;
    for (const auto& [i, shared] : common) {
        const std::uint64_t all = one.size() + other.listing[i].members.size() - shared;
        best = std::max(best, static_cast<double>(shared) / static_cast<double>(all));
    }
    return best;
}

class Deriver {
public:
    Deriver(const History& h, std::uint32_t t, double resize, std::vector<tools::Event>& out)
        : h_(h), t_(t), resize_(resize), out_(out), before_(h, t - 1), after_(h, t) {}

    void run() {
        for (const Listed& l : after_.listing) {
            const std::uint32_t c = l.community;
            if (before_.listed(c)) {
                oneToOne(c, c);
                continue;
            }
            const std::vector<std::uint32_t> parts = listedParents(c);
            if (parts.empty()) {
                add(tools::EventKind::Birth, {}, {c}, bestJaccard(l.members, before_));
            } else if (isMerge(c)) {
                if (parts.size() == 1) {
                    oneToOne(parts[0], c);
                } else {
                    add(tools::EventKind::Merge, parts, {c},
                        tools::jaccard(unite(before_, parts), l.members));
                }
            }
            // A listed part of a split whose whole was listed: the whole's turn, below.
        }
        for (const Listed& l : before_.listing) {
            const std::uint32_t c = l.community;
            if (after_.listed(c)) continue;
            const std::vector<std::uint32_t> kids = listedChildren(c);
            if (kids.empty()) {
                add(tools::EventKind::Death, {c}, {}, bestJaccard(l.members, after_));
            } else if (!isMerge(kids[0])) {
                if (kids.size() == 1) {
                    oneToOne(c, kids[0]);
                } else {
                    add(tools::EventKind::Split, {c}, kids,
                        tools::jaccard(l.members, unite(after_, kids)));
                }
            }
            // A listed half of a merge whose whole is listed: counted with the whole, above.
        }
    }

private:
    // Merged wholes have two parents, the parts of a split one.
    bool isMerge(std::uint32_t c) const { return h_.communities[c].parents.size() >= 2; }

    // Parents listed before, when c starts now.
    std::vector<std::uint32_t> listedParents(std::uint32_t c) const {
        std::vector<std::uint32_t> parts;
        if (h_.communities[c].from != t_) return parts;
        for (const std::uint32_t p : h_.communities[c].parents) {
            if (before_.listed(p)) parts.push_back(p);
        }
        return parts;
    }

    // Communities listed after that start now and carry c on.
    std::vector<std::uint32_t> listedChildren(std::uint32_t c) const {
        std::vector<std::uint32_t> kids;
        for (const Listed& l : after_.listing) {
            const PlannedCommunity& k = h_.communities[l.community];
            if (k.from == t_ && !before_.listed(l.community) &&
                std::find(k.parents.begin(), k.parents.end(), c) != k.parents.end()) {
                kids.push_back(l.community);
            }
        }
        return kids;
    }

    void oneToOne(std::uint32_t before, std::uint32_t after) {
        const Members& a = before_.members(before);
        const Members& b = after_.members(after);
        add(tools::resizeKind(a.size(), b.size(), resize_), {before}, {after},
            tools::jaccard(a, b));
    }

    void add(tools::EventKind kind, const std::vector<std::uint32_t>& before,
             const std::vector<std::uint32_t>& after, double similarity) {
        tools::Event e;
        e.snapshot = t_;
        e.kind = kind;
        for (const std::uint32_t c : before) e.before.push_back(before_.line[c]);
        for (const std::uint32_t c : after) e.after.push_back(after_.line[c]);
        std::sort(e.before.begin(), e.before.end());
        std::sort(e.after.begin(), e.after.end());
        for (const std::uint32_t line : e.before) {
            e.sizesBefore.push_back(
                static_cast<std::uint32_t>(before_.listing[line - 1].members.size()));
        }
        for (const std::uint32_t line : e.after) {
            e.sizesAfter.push_back(
                static_cast<std::uint32_t>(after_.listing[line - 1].members.size()));
        }
        e.similarity = similarity;
        out_.push_back(std::move(e));
    }

    const History& h_;
    const std::uint32_t t_;
    const double resize_;
    std::vector<tools::Event>& out_;
    const Snapshot before_;
    const Snapshot after_;
};

}  // namespace

std::vector<tools::Event> plantedEvents(const History& history, double resize) {
    std::vector<tools::Event> events;
    for (std::uint32_t t = 1; t <= history.snapshots; ++t) {
        Deriver(history, t, resize, events).run();
    }
    tools::sortEvents(events);
    return events;
}

}  // namespace telvo::gen
