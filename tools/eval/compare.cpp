#include "compare.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>
#include <ostream>
#include <sstream>

#include "common/cover.h"
#include "common/series_manifest.h"
#include "output_files.h"

namespace telvo::eval {

namespace fs = std::filesystem;

namespace {

constexpr const char* EVENTS_SUFFIX = "_events.tsv";

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::uint32_t pivotId(const tools::Event& e) {
    const bool before = e.kind == tools::EventKind::Death || e.kind == tools::EventKind::Split;
    return before ? e.before[0] : e.after[0];
}

std::uint32_t pivotSnapshot(const tools::Event& e) {
    const bool before = e.kind == tools::EventKind::Death || e.kind == tools::EventKind::Split;
    return before ? e.snapshot - 1 : e.snapshot;
}

std::string share(std::uint64_t a, std::uint64_t b) {
    if (b == 0) return "";
    std::ostringstream s;
    s << static_cast<double>(a) / static_cast<double>(b);
    return s.str();
}

}  // namespace

CoverSource::CoverSource(const std::string& eventsPath, Labels& labels) : labels_(labels) {
    const fs::path folder = fs::path(eventsPath).parent_path();
    std::error_code ec;
    if (fs::is_regular_file(folder / "communities" / "0.txt", ec)) {
        track_ = true;
        where_ = (folder / "communities").string();
        // A folder track wrote is taken only whole: a stopped run may have left a mix.
        common::checkManifestIfAny(trackManifestPath(folder.string()), {eventsPath});
    } else if (endsWith(eventsPath, EVENTS_SUFFIX)) {
        where_ = eventsPath.substr(0, eventsPath.size() - std::string(EVENTS_SUFFIX).size());
        if (!fs::is_regular_file(where_ + "_0.cover", ec)) {
            throw tools::InputError("cannot find the covers of " + eventsPath + ": expected " +
                                    where_ + "_0.cover");
        }
        common::checkManifestIfAny(common::manifestPath(where_), {eventsPath});
    } else {
        throw tools::InputError("cannot find the covers of " + eventsPath + ": expected " +
                                (folder / "communities").string() +
                                "/ beside it (track) or a name P_events.tsv with covers "
                                "P_0.cover, ... (telvo-gen)");
    }
}

void CoverSource::load(std::uint32_t snapshot) {
    if (snapshot >= loaded_.size()) {
        loaded_.resize(snapshot + std::size_t{1}, false);
        covers_.resize(snapshot + std::size_t{1});
    }
    if (loaded_[snapshot]) return;
    loaded_[snapshot] = true;
    auto& cover = covers_[snapshot];
    const std::string path = track_ ? where_ + "/" + std::to_string(snapshot) + ".txt"
                                    : where_ + "_" + std::to_string(snapshot) + ".cover";
    tools::Cover c = tools::readCover(path);
    if (track_ && c.form != tools::CoverForm::Numbered && !c.communities.empty()) {
        throw tools::InputError(path + ": expected <id><TAB><members> lines, as track writes");
    }
    for (std::size_t k = 0; k < c.communities.size(); ++k) {
        // An events table's ids are 32-bit, so no event names a community numbered beyond
        // them; cut to 32 bits, its number would pass for another's.
        if (c.lines[k] > std::numeric_limits<std::uint32_t>::max()) continue;
        std::vector<std::uint32_t> members;
        members.reserve(c.communities[k].size());
        for (const std::string& label : c.communities[k]) members.push_back(labels_.of(label));
        std::sort(members.begin(), members.end());
        members.erase(std::unique(members.begin(), members.end()), members.end());
        cover.emplace_back(static_cast<std::uint32_t>(c.lines[k]), std::move(members));
    }
    std::sort(cover.begin(), cover.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
}

// The lists stay where they are as later snapshots load: a list lives in the heap block of
// its snapshot's vector, which moving that vector does not reallocate.
const std::vector<std::uint32_t>* CoverSource::members(std::uint32_t snapshot, std::uint32_t id) {
    load(snapshot);
    const auto& cover = covers_[snapshot];
    const auto it =
        std::lower_bound(cover.begin(), cover.end(), id,
                         [](const auto& entry, std::uint32_t x) { return entry.first < x; });
    return it != cover.end() && it->first == id ? &it->second : nullptr;
}

namespace {

using Pivots = std::vector<const std::vector<std::uint32_t>*>;

Pivots pivotsOf(const std::vector<tools::Event>& events, CoverSource& covers) {
    Pivots out;
    out.reserve(events.size());
    for (const tools::Event& e : events) {
        const std::vector<std::uint32_t>* members = covers.members(pivotSnapshot(e), pivotId(e));
        if (members == nullptr) {
            throw tools::InputError("community " + std::to_string(pivotId(e)) + " of snapshot " +
                                    std::to_string(pivotSnapshot(e)) + " is not in " +
                                    covers.describe());
        }
        out.push_back(members);
    }
    return out;
}

// The planted events of one snapshot and kind, and each member of their pivots with the
// event, by member, for finding the planted pivots a found pivot shares members with.
struct Bucket {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> byMember;  // member, planted event
};

struct Candidate {
    double similarity;
    std::size_t found;
    std::size_t planted;
};

// Pairs of the same snapshot and kind whose pivots share a member (a Jaccard above 0) and
// reach the threshold.
std::vector<Candidate> candidatesOf(const std::vector<tools::Event>& found,
                                    const Pivots& foundPivots,
                                    const std::vector<tools::Event>& planted,
                                    const Pivots& plantedPivots, double jaccard) {
    std::map<std::pair<std::uint32_t, tools::EventKind>, Bucket> buckets;
    for (std::uint32_t j = 0; j < planted.size(); ++j) {
        Bucket& b = buckets[{planted[j].snapshot, planted[j].kind}];
        for (const std::uint32_t v : *plantedPivots[j]) b.byMember.emplace_back(v, j);
    }
    for (auto& [key, b] : buckets) std::sort(b.byMember.begin(), b.byMember.end());
    std::vector<Candidate> candidates;
    std::vector<std::uint32_t> common(planted.size(), 0);
    std::vector<std::uint32_t> touched;
    for (std::size_t i = 0; i < found.size(); ++i) {
        const auto it = buckets.find({found[i].snapshot, found[i].kind});
        if (it == buckets.end()) continue;
        const auto& byMember = it->second.byMember;
        for (const std::uint32_t v : *foundPivots[i]) {
            auto at = std::lower_bound(byMember.begin(), byMember.end(), std::make_pair(v, 0u));
            for (; at != byMember.end() && at->first == v; ++at) {
                if (common[at->second]++ == 0) touched.push_back(at->second);
            }
        }
        for (const std::uint32_t j : touched) {
            const std::uint64_t all = foundPivots[i]->size() + plantedPivots[j]->size() - common[j];
            const double s = static_cast<double>(common[j]) / static_cast<double>(all);
            if (s >= jaccard) candidates.push_back({s, i, j});
            common[j] = 0;
        }
        touched.clear();
    }
    return candidates;
}

}  // namespace

EventComparison compareEvents(const std::vector<tools::Event>& found, CoverSource& foundCovers,
                              const std::vector<tools::Event>& planted, CoverSource& plantedCovers,
                              double jaccard) {
    EventComparison result;
    const Pivots foundPivots = pivotsOf(found, foundCovers);
    const Pivots plantedPivots = pivotsOf(planted, plantedCovers);
    std::vector<Candidate> candidates =
        candidatesOf(found, foundPivots, planted, plantedPivots, jaccard);
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.similarity != b.similarity) return a.similarity > b.similarity;
        if (a.found != b.found) return a.found < b.found;
        return a.planted < b.planted;
    });
    std::vector<bool> foundTaken(found.size(), false);
    std::vector<bool> plantedTaken(planted.size(), false);
    for (const Candidate& c : candidates) {
        if (foundTaken[c.found] || plantedTaken[c.planted]) continue;
        foundTaken[c.found] = plantedTaken[c.planted] = true;
        ++result.kinds[static_cast<std::size_t>(found[c.found].kind)].matched;
    }
    for (const tools::Event& e : found) ++result.kinds[static_cast<std::size_t>(e.kind)].found;
    for (const tools::Event& e : planted) ++result.kinds[static_cast<std::size_t>(e.kind)].planted;
    for (const KindCounts& k : result.kinds) {
        result.all.found += k.found;
        result.all.planted += k.planted;
        result.all.matched += k.matched;
    }
    return result;
}

void printComparison(std::ostream& out, const EventComparison& c) {
    out << "event\tfound\tplanted\tmatched\tprecision\trecall\tf1\n";
    const auto row = [&out](const char* name, const KindCounts& k) {
        out << name << '\t' << k.found << '\t' << k.planted << '\t' << k.matched << '\t'
            << share(k.matched, k.found) << '\t' << share(k.matched, k.planted) << '\t'
            << share(2 * k.matched, k.found + k.planted) << '\n';
    };
    for (std::size_t k = 0; k < tools::EVENT_KINDS; ++k) {
        row(tools::eventName(static_cast<tools::EventKind>(k)), c.kinds[k]);
    }
    row("all", c.all);
}

}  // namespace telvo::eval
