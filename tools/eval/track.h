// Tracking communities across the snapshots of a run. telvo's line numbers are no
// identities (a community id is reused, moved or left empty from one snapshot to the
// next), so each snapshot's communities are matched to the previous snapshot's by the
// Jaccard similarity of their members; a match is a pair at or above the threshold. From
// the matches:
//   - events: a community with no match before is a birth, one with no match after a death;
//     two or more matches before one community a merge, one community matched by two or more
//     after a split; a pair matched only to each other continues, grows or contracts;
//   - stable ids: the snapshot-0 communities get 1, 2, ... in file order; then, strongest
//     match first (ties: the older id, then the earlier line), a community takes the id of
//     its match when neither has been paired yet. Every community left gets the next new id.
//     A merged community so carries on the lineage it resembles most, and a split leaves
//     the old id with the part most like the whole.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/events.h"

namespace telvo::eval {

using NodeList = std::vector<std::uint32_t>;  // telvo ids, ascending, no repeats

struct SnapshotCover {
    std::vector<NodeList> communities;  // non-empty lines, in file order
    std::vector<std::uint64_t> lines;   // line (telvo's community id) of each
    std::uint64_t emptyIds = 0;         // empty lines
};

// Reads a telvo community file: members must be node ids 1..4294967294 (telvo --grow's; the
// default mode's stop at 63732). Throws InputError.
SnapshotCover readCommunityFile(const std::string& path);
// The same from the file's text; name stands for the file in messages.
SnapshotCover parseCommunityFile(const std::string& text, const std::string& name);

// The largest member of communities whose members ascend; 0 for none.
std::uint32_t largestMember(const std::vector<NodeList>& communities);

struct Tracked {
    std::vector<std::vector<std::uint32_t>> ids;  // per snapshot, stable id of each community
    std::vector<tools::Event> events;             // snapshots 1.., sorted
    std::uint32_t lineages = 0;                   // stable ids handed out
};

Tracked trackSeries(const std::vector<SnapshotCover>& covers, double jaccard, double resize);

}  // namespace telvo::eval
