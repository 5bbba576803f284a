// What the merging's files share inside static/: the console lines, the pair merge, the
// candidate walk, the shared-member counts and the compaction of the changed-only rounds.
#pragma once

#include "static/static.h"
#include "store/speed.h"

namespace telvo {

// ---- console lines and the pair merge (merge_full.cpp, merge_pair.cpp) ----------------------

void printMergingBanner(bool dynamicMode);
void printRound(bool dynamicMode, std::uint32_t& k);
// Merges comA and comB as a round does once their score has reached the threshold: with a
// score of 2 or more one holds the other and the smaller id takes the larger member array,
// otherwise the smaller id takes their union (interH holds the shared members).
void mergePair(ComId comA, ComId comB, double score);

// ---- the candidate walk (merge_candidates.cpp) --------------------------------------------

// The candidates of comA in findComAdjList's order, one at a time (0 when there is no more):
// an examination that ends early reads the community lists only as far as it goes.
void startCandidates(ComId comA);
ComId nextCandidate();
// The checked build: the walk gives what findComAdjList gives when the examination begins,
// less the candidates emptied before the walk reaches them (got 0: the walk has ended).
void recordCandidates(ComId comA);
void checkNextCandidate(ComId got);

// ---- shared-member counts (merge_shared_counts.cpp) -----------------------------------------

// An examination of comA starts counting; countsHold: it scores every candidate, so the
// counts may pass pairs over (no repeats in comA, a threshold above -1).
void startSharedCounts(ComId comA, bool countsHold);
// comA has merged: the counts are taken again.
void sharedCountsChanged();
// Whether the pair (comA, comB) is passed over: its shared members alone keep its score
// below the threshold. Only pairs without repeats are.
bool passedOverByCount(ComId comB);

// ---- compaction after a round with merges (merge_compaction.cpp) ----------------------------

// What reassignCommunityID does, on slots; the communities it changes in a way the next
// round must examine go to nextRound.
void compactAfterRound(List& nextRound);

}  // namespace telvo
