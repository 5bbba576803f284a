// The compaction after a round of the changed-only merging that merged: what
// reassignCommunityID does, on slots, without moving or renaming a community. The checked
// build compares the whole merge call with the full rounds (merge_changed.cpp). Overwrites the
// stamp.
#include <algorithm>

#include "static/static_internal.h"
#include "store/fail.h"

namespace telvo {

namespace {

// Repeats in a member array that a compaction would move go, as the moving copy drops them.
void dropRepeatsAbove(ComId lo, List& nextRound) {
    List kept;
    for (const ComId c : tracked.repeatComs) {
        if (!tracked.hasRepeats[c] || n_ComID[c] == 0) continue;
        if (c < lo) {
            kept.push_back(c);
            continue;
        }
        List once = allocList(n_ComID[c], "Error: !ComID[id] in reassignCommunityID()");
        std::uint32_t copied = 0;
        nextStamp();
        // marks: the members already copied, by node id
        for (std::uint32_t i = 0; i < n_ComID[c]; ++i) {
            const NodeId x = ComID[c][i];
            if (countInt[x] == curStamp) continue;
            countInt[x] = curStamp;
            once[copied++] = x;
        }
        once.resize(copied);
        replaceMembers(c, std::move(once), copied);
        nextRound.push_back(c);
    }
    tracked.repeatComs.swap(kept);
}

// Gives x the community list a full compaction gives it: its communities in increasing id
// order, each once. Where that lets x make new candidates (a community it did not list, or
// a second entry), its communities count as changed in the next round.
void rebuildCid(NodeId x, List& sorted, List& nextRound) {
    sorted.assign(tracked.memberOf[x].begin(), tracked.memberOf[x].end());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (sorted.size() > nodeCidLimit) {
        printErrorAndExit("Error: numCid[x] >= MAX_NODE_CID in reassignCommunityID()");
    }
    bool newCandidates = sorted.size() >= 2 && numCid[x] < 2;
    for (std::size_t i = 0; i < sorted.size() && !newCandidates && sorted.size() >= 2; ++i) {
        newCandidates = findFirst(Cid[x], numCid[x], sorted[i]) == numCid[x];
    }
    if (newCandidates) {
        for (const ComId c : sorted) nextRound.push_back(c);
    }
    if (Cid[x].size() < sorted.size()) Cid[x].resize(sorted.size());
    std::copy(sorted.begin(), sorted.end(), Cid[x].begin());
    numCid[x] = static_cast<std::uint32_t>(sorted.size());
}

}  // namespace

// What reassignCommunityID does, on slots: every empty id but the first leaves the
// numbering and as many ids as were empty before the round stay, as one block of empty ids
// after the last slot; communities whose id goes down lose repeated members; every Cid list
// that may differ from its node's communities is rebuilt. Nothing is moved or renamed.
void compactAfterRound(List& nextRound) {
    ComId lo = UINT32_MAX;
    for (const ComId c : tracked.emptyCounted) {
        if (c == tracked.firstSlot || tracked.slotWeight[c] == 0 || n_ComID[c] > 0) continue;
        lo = std::min(lo, c);
        tracked.slotWeight[c] = 0;
    }
    tracked.emptyCounted.clear();
    const bool firstEmpty = tracked.firstSlot != 0 && n_ComID[tracked.firstSlot] == 0;
    if (firstEmpty) tracked.emptyCounted.push_back(tracked.firstSlot);
    if (lo != UINT32_MAX) dropRepeatsAbove(lo, nextRound);
    numCOM = newNumCOM;
    const std::uint32_t counted = tracked.numLive + (firstEmpty ? 1 : 0);
    if (numCOM > counted) {
        const ComId block = ++tracked.topCom;
        ensureSlot(block);
        tracked.slotWeight[block] = numCOM - counted;
        tracked.emptyCounted.push_back(block);
    }
    List sorted;
    if (tracked.allUnclean) {
        for (NodeId x = 1; x <= N; ++x) rebuildCid(x, sorted, nextRound);
        tracked.allUnclean = false;
    } else {
        for (const NodeId x : tracked.uncleanList) rebuildCid(x, sorted, nextRound);
    }
    for (const NodeId x : tracked.uncleanList) tracked.uncleanFlag[x] = 0;
    tracked.uncleanList.clear();
}

}  // namespace telvo
