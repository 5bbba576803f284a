#include "track.h"

#include <algorithm>
#include <charconv>

#include "common/cover.h"
#include "common/message_text.h"
#include "holders.h"
#include "run_files.h"

namespace telvo::eval {

SnapshotCover readCommunityFile(const std::string& path) {
    return parseCommunityFile(tools::readWholeFile(path), path);
}

SnapshotCover parseCommunityFile(const std::string& text, const std::string& path) {
    tools::requireText(text, path);
    const tools::Cover cover = tools::parseCover(text, path);
    SnapshotCover out;
    out.emptyIds = cover.emptyLines;
    out.lines = cover.lines;
    out.communities.reserve(cover.communities.size());
    for (std::size_t k = 0; k < cover.communities.size(); ++k) {
        NodeList c;
        for (const std::string& label : cover.communities[k]) {
            std::uint32_t id = 0;
            const char* end = label.data() + label.size();
            const auto [ptr, ec] = std::from_chars(label.data(), end, id);
            if (ec != std::errc() || ptr != end || id == 0 || id > MAX_NODE_ID) {
                throw tools::InputError(path + ":" + std::to_string(cover.lines[k]) + ": '" +
                                        common::messageText(label) +
                                        "' is no telvo node id (1 to " +
                                        std::to_string(MAX_NODE_ID) + ")");
            }
            c.push_back(id);
        }
        std::sort(c.begin(), c.end());
        c.erase(std::unique(c.begin(), c.end()), c.end());
        out.communities.push_back(std::move(c));
    }
    return out;
}

std::uint32_t largestMember(const std::vector<NodeList>& communities) {
    std::uint32_t largest = 0;
    for (const NodeList& c : communities) {
        if (!c.empty()) largest = std::max(largest, c.back());
    }
    return largest;
}

namespace {

struct Match {
    std::uint32_t before = 0;  // community index at t - 1
    std::uint32_t after = 0;   // community index at t
    double similarity = 0;
};

// Marks over node ids, emptied in constant time by taking a new stamp; as long as the largest
// id marked so far.
class NodeMarks {
public:
    void next() { ++stamp_; }
    void set(std::uint32_t v) {
        if (v >= mark_.size()) mark_.resize(v + std::size_t{1}, 0);
        mark_[v] = stamp_;
    }
    bool has(std::uint32_t v) const { return v < mark_.size() && mark_[v] == stamp_; }

private:
    std::vector<std::uint64_t> mark_;
    std::uint64_t stamp_ = 0;
};

// Jaccard of one community with the union of several.
double jaccardWithUnion(const NodeList& one, const std::vector<const NodeList*>& many,
                        NodeMarks& marks) {
    marks.next();
    std::uint64_t all = 0;
    for (const NodeList* c : many) {
        for (const std::uint32_t v : *c) {
            if (!marks.has(v)) {
                marks.set(v);
                ++all;
            }
        }
    }
    std::uint64_t common = 0;
    for (const std::uint32_t v : one) common += marks.has(v) ? 1 : 0;
    const std::uint64_t total = all + one.size() - common;
    return total == 0 ? 0.0 : static_cast<double>(common) / static_cast<double>(total);
}

class Step {
public:
    Step(const SnapshotCover& before, const SnapshotCover& after, double jaccard)
        : before_(before), after_(after) {
        bestBefore_.assign(before.communities.size(), 0.0);
        bestAfter_.assign(after.communities.size(), 0.0);
        out_.assign(before.communities.size(), {});
        in_.assign(after.communities.size(), {});
        findMatches(jaccard);
    }

    // Stable ids of the communities after, from those before; fresh ids from next on.
    std::vector<std::uint32_t> passIds(const std::vector<std::uint32_t>& idsBefore,
                                       std::uint32_t& next) const {
        std::vector<Match> order = matches_;
        std::sort(order.begin(), order.end(), [&](const Match& a, const Match& b) {
            if (a.similarity != b.similarity) return a.similarity > b.similarity;
            if (idsBefore[a.before] != idsBefore[b.before]) {
                return idsBefore[a.before] < idsBefore[b.before];
            }
            return a.after < b.after;
        });
        std::vector<std::uint32_t> ids(after_.communities.size(), 0);
        std::vector<bool> passed(before_.communities.size(), false);
        for (const Match& m : order) {
            if (passed[m.before] || ids[m.after] != 0) continue;
            passed[m.before] = true;
            ids[m.after] = idsBefore[m.before];
        }
        for (std::uint32_t& id : ids) {
            if (id == 0) id = ++next;
        }
        return ids;
    }

    void events(std::uint32_t snapshot, const std::vector<std::uint32_t>& idsBefore,
                const std::vector<std::uint32_t>& idsAfter, double resize,
                std::vector<tools::Event>& out) {
        const auto sizeBefore = [&](std::uint32_t a) {
            return static_cast<std::uint32_t>(before_.communities[a].size());
        };
        const auto sizeAfter = [&](std::uint32_t b) {
            return static_cast<std::uint32_t>(after_.communities[b].size());
        };
        const auto event = [&](tools::EventKind kind, std::vector<std::uint32_t> before,
                               std::vector<std::uint32_t> after, double similarity) {
            tools::Event e;
            e.snapshot = snapshot;
            e.kind = kind;
            // Lists in the order of the ids they name.
            std::sort(before.begin(), before.end(), [&](std::uint32_t x, std::uint32_t y) {
                return idsBefore[x] < idsBefore[y];
            });
            std::sort(after.begin(), after.end(),
                      [&](std::uint32_t x, std::uint32_t y) { return idsAfter[x] < idsAfter[y]; });
            for (const std::uint32_t a : before) {
                e.before.push_back(idsBefore[a]);
                e.sizesBefore.push_back(sizeBefore(a));
            }
            for (const std::uint32_t b : after) {
                e.after.push_back(idsAfter[b]);
                e.sizesAfter.push_back(sizeAfter(b));
            }
            e.similarity = similarity;
            out.push_back(std::move(e));
        };
        for (std::uint32_t b = 0; b < in_.size(); ++b) {
            if (in_[b].empty()) {
                event(tools::EventKind::Birth, {}, {b}, bestAfter_[b]);
            } else if (in_[b].size() >= 2) {
                std::vector<const NodeList*> parts;
                for (const std::uint32_t a : in_[b]) parts.push_back(&before_.communities[a]);
                event(tools::EventKind::Merge, in_[b], {b},
                      jaccardWithUnion(after_.communities[b], parts, marks_));
            }
        }
        for (std::uint32_t a = 0; a < out_.size(); ++a) {
            if (out_[a].empty()) {
                event(tools::EventKind::Death, {a}, {}, bestBefore_[a]);
            } else if (out_[a].size() >= 2) {
                std::vector<const NodeList*> parts;
                for (const std::uint32_t b : out_[a]) parts.push_back(&after_.communities[b]);
                event(tools::EventKind::Split, {a}, out_[a],
                      jaccardWithUnion(before_.communities[a], parts, marks_));
            }
        }
        for (const Match& m : matches_) {
            if (out_[m.before].size() != 1 || in_[m.after].size() != 1) continue;
            event(tools::resizeKind(sizeBefore(m.before), sizeAfter(m.after), resize), {m.before},
                  {m.after}, m.similarity);
        }
    }

private:
    void findMatches(double jaccard) {
        const Holders of(before_.communities);
        std::vector<std::uint32_t> count(before_.communities.size(), 0);
        std::vector<std::uint32_t> touched;
        for (std::uint32_t b = 0; b < after_.communities.size(); ++b) {
            const NodeList& members = after_.communities[b];
            for (const std::uint32_t v : members) {
                for (const std::uint32_t* a = of.begin(v); a != of.end(v); ++a) {
                    if (count[*a]++ == 0) touched.push_back(*a);
                }
            }
            std::sort(touched.begin(), touched.end());
            for (const std::uint32_t a : touched) {
                const std::uint64_t common = count[a];
                count[a] = 0;
                const std::uint64_t all = before_.communities[a].size() + members.size() - common;
                const double similarity = static_cast<double>(common) / static_cast<double>(all);
                bestAfter_[b] = std::max(bestAfter_[b], similarity);
                bestBefore_[a] = std::max(bestBefore_[a], similarity);
                if (similarity >= jaccard) {
                    matches_.push_back({a, b, similarity});
                    out_[a].push_back(b);
                    in_[b].push_back(a);
                }
            }
            touched.clear();
        }
    }

    const SnapshotCover& before_;
    const SnapshotCover& after_;
    std::vector<Match> matches_;
    std::vector<double> bestBefore_;  // best similarity to any community after
    std::vector<double> bestAfter_;
    std::vector<std::vector<std::uint32_t>> out_;  // matches of each community before
    std::vector<std::vector<std::uint32_t>> in_;   // matches of each community after
    NodeMarks marks_;
};

}  // namespace

Tracked trackSeries(const std::vector<SnapshotCover>& covers, double jaccard, double resize) {
    Tracked tracked;
    if (covers.empty()) return tracked;
    std::vector<std::uint32_t> first(covers[0].communities.size());
    for (std::uint32_t& id : first) id = ++tracked.lineages;
    tracked.ids.push_back(std::move(first));
    for (std::uint32_t t = 1; t < covers.size(); ++t) {
        Step step(covers[t - 1], covers[t], jaccard);
        std::vector<std::uint32_t> ids = step.passIds(tracked.ids[t - 1], tracked.lineages);
        step.events(t, tracked.ids[t - 1], ids, resize, tracked.events);
        tracked.ids.push_back(std::move(ids));
    }
    tools::sortEvents(tracked.events);
    return tracked;
}

}  // namespace telvo::eval
