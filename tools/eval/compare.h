// Precision and recall of event detection: the events a tracker found against the planted
// ones. An event's pivot is the single community on one of its sides: the community after a
// birth, merge, continuation, growth or contraction, the community before a death or a
// split. A found event and a planted event match when they have the same snapshot and kind
// and their pivots have a Jaccard similarity of at least the threshold; each event matches
// at most once, the most similar pairs first.
//
// The members of the communities come from the covers beside each table: for a table
// written by telvo-eval track (DIR/events.tsv) the files DIR/communities/<t>.txt, whose lines
// are "<id><TAB><members>"; for telvo-gen's P_events.tsv the covers P_<t>.cover, in which an
// id is a line number.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/events.h"

namespace telvo::eval {

struct KindCounts {
    std::uint64_t found = 0;
    std::uint64_t planted = 0;
    std::uint64_t matched = 0;
};

struct EventComparison {
    std::array<KindCounts, tools::EVENT_KINDS> kinds{};
    KindCounts all;
};

// The labels of the covers of both sides, numbered in the order first read, so that the
// covers are held as numbers (a million-node cover per snapshot takes 4 bytes a member).
class Labels {
public:
    std::uint32_t of(const std::string& label) {
        return index_.try_emplace(label, static_cast<std::uint32_t>(index_.size())).first->second;
    }

private:
    std::unordered_map<std::string, std::uint32_t> index_;
};

// Members of the community `id` at snapshot t, as label numbers ascending without repeats;
// nullptr when there is none. Both sides' sources share one Labels.
class CoverSource {
public:
    CoverSource(const std::string& eventsPath, Labels& labels);
    const std::vector<std::uint32_t>* members(std::uint32_t snapshot, std::uint32_t id);
    const std::string& describe() const { return where_; }

private:
    void load(std::uint32_t snapshot);

    Labels& labels_;
    bool track_ = false;
    std::string where_;  // the folder or the cover prefix
    std::vector<bool> loaded_;
    std::vector<std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>>> covers_;
};

EventComparison compareEvents(const std::vector<tools::Event>& found, CoverSource& foundCovers,
                              const std::vector<tools::Event>& planted, CoverSource& plantedCovers,
                              double jaccard);

// The table: kind, found, planted, matched, precision, recall, F1; a share with nothing to
// divide by is left empty.
void printComparison(std::ostream& out, const EventComparison& comparison);

}  // namespace telvo::eval
