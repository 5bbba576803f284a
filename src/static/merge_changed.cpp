// Overlap merging that visits only what changed, while the store tracks changes: the rounds
// examine the changed communities and those sharing members with one, in the order and with
// the results of the full rounds (merge_full.cpp). The checked build runs the full rounds on an
// image of the store beside every call and compares the outcome, and recounts the change
// tracking. Overwrites interH and the stamp.
//
// Why it merges exactly what a round over every community merges.
//
// A round examines the communities from the highest id down; examining comA scores comA
// against each of its candidates (findComAdjList) in order, and only a score that reaches
// the threshold does anything. Call a pair (comA, comB) changed when either community is
// dirty (created, or changed in members, edge count, or the adjacency between two of its
// members, since the last stable state), or changed earlier in this call. The score of a
// pair depends only on the two communities' sizes, edge counts and member arrays and on the
// adjacency among their shared members; so a pair that is not changed scores now what it
// scored when it was last scored, which was below the threshold: at the last stable state
// every candidate pair was scored (or was itself unchanged since a state where it was), and
// nothing merged.
//
// A pair can also become a candidate without its communities changing: through a Cid
// append that makes a member list its second community, which the store marks dirty where
// it can matter (noteCidAppended), or through a compaction's rebuild of a Cid list, which
// compactAfterRound marks. Otherwise a new candidate comes with a new Cid entry, and every
// Cid entry is added together with the membership it names, which makes that community
// dirty.
//
// So examining a community merges nothing unless it is itself changed or one of its
// candidates is. A changed candidate comB of comA that can reach the threshold shares at
// least two members with comA (scores of one shared member or none are -1), and
// memberOf of such a member names comA: so comA is found from comB through comB's members.
// A round here therefore examines, in the same descending order, the changed communities
// and the communities that share a member with one (queue), and in each examination
// scores only the changed pairs; every merge marks its survivor changed and queues it and
// the communities sharing a member with it, below the position reached. Merges, their
// order and their results are those of the full round. Examining a community without
// merging leaves nothing behind but the scratch lists and stamps, which no result reads.
//
// The next round starts from the state the compaction leaves: the pairs scored in this
// round and unchanged since still score below the threshold, so its changed communities
// are those changed during this round (the survivors) and those the compaction touched.
// A call whose round merges nothing has reached a stable state: the dirty marks are
// cleared.

#include <algorithm>
#include <iostream>
#include <string>

#include "static/static_internal.h"
#include "store/check.h"
#include "store/fail.h"

namespace telvo {

namespace {

struct ChangedRound {
    std::vector<std::uint8_t> changed;  // changed[c]: pairs with c must be scored
    List changedList;
    List nextList;                     // changed by the compaction, for the next round
    std::vector<std::uint8_t> queued;  // queued[c]: c waits in heap
    std::vector<std::uint8_t> around;  // around[c]: c's members' communities queued this round
    List aroundList;
    // sharedOnce[a] == sharedStamp: a shares a member with the scan's c, or a was scored
    // already by partnerReaches
    List sharedOnce;
    std::uint32_t sharedStamp = 0;
    // settled[c]: c was examined with every pair scored, on the state it had all round;
    // grew[c]: c has survived a merge in its own examination; swapped[c]: c took another
    // community's member array this round
    std::vector<std::uint8_t> settled;
    std::vector<std::uint8_t> grew;
    std::vector<std::uint8_t> swapped;
    List flaggedList;  // the communities with any of the three flags
    // The changed communities that queued a community, as records (partner, next) chained
    // from partnerHead[a]; scanPartners[a]: a was queued without them, and finds its partners
    // from its members.
    List partnerHead;
    std::vector<std::pair<ComId, std::uint32_t>> partnerRecords;
    List recordedList;
    std::vector<std::uint8_t> scanPartners;
    MarkSet nodesOfChanged;   // the members of the round's first changed communities
    List lowestChanged;       // lowestChanged[x]: the lowest of them that holds x
    List heap;                // max-heap of the ids still to examine
    ComId position = 0;       // the id under examination; only lower ids queue
    bool everything = false;  // the round examines every community and scores every pair
    List nodes;               // scratch of startRound
};
ChangedRound changedRound;

[[maybe_unused]] const bool registered = registerReset([] { changedRound = ChangedRound(); });

void fitRound() {
    ChangedRound& r = changedRound;
    const std::size_t slots = n_ComID.size();
    if (r.changed.size() < slots) {
        r.changed.resize(slots);
        r.queued.resize(slots);
        r.around.resize(slots);
        r.sharedOnce.resize(slots);
        r.settled.resize(slots);
        r.grew.resize(slots);
        r.swapped.resize(slots);
        r.partnerHead.resize(slots);
        r.scanPartners.resize(slots);
    }
}

// Waits for examination: only communities that have candidates, below the position.
void queueForExamination(ComId c) {
    ChangedRound& r = changedRound;
    if (c >= r.position || r.queued[c] || n_ComID[c] <= 3) return;
    r.queued[c] = 1;
    r.heap.push_back(c);
    std::push_heap(r.heap.begin(), r.heap.end());
}

// Queues a, which shares members with the changed community c, and notes c as its partner.
void queueWithPartner(ComId a, ComId c) {
    ChangedRound& r = changedRound;
    if (a >= r.position || n_ComID[a] <= 3) return;
    queueForExamination(a);
    // a changed community has every pair scored: it asks no partner
    if (r.changed[a]) return;
    if (r.partnerHead[a] == 0) r.recordedList.push_back(a);
    // a survivor that grows again and again notes itself again and again: once is enough
    for (std::uint32_t k = r.partnerHead[a], seen = 0; k != 0 && seen < 4; ++seen) {
        if (r.partnerRecords[k - 1].first == c) return;
        k = r.partnerRecords[k - 1].second;
    }
    r.partnerRecords.emplace_back(c, r.partnerHead[a]);
    r.partnerHead[a] = static_cast<std::uint32_t>(r.partnerRecords.size());
}

void nextSharedStamp() {
    ChangedRound& r = changedRound;
    if (r.sharedStamp == UINT32_MAX) {
        std::fill(r.sharedOnce.begin(), r.sharedOnce.end(), 0u);
        r.sharedStamp = 0;
    }
    ++r.sharedStamp;
}

void flag(std::vector<std::uint8_t>& flags, ComId c) {
    ChangedRound& r = changedRound;
    if (!r.settled[c] && !r.grew[c] && !r.swapped[c]) r.flaggedList.push_back(c);
    flags[c] = 1;
}

// Queues, with c as their partner, the communities with ids in [low, high) that share
// members with c: from the members at positions fresh on, at their first shared entry, or
// from all of them at their second, since a pair with one shared member scores -1, below
// every threshold.
void queueAround(ComId c, std::uint32_t fresh, ComId low, ComId high) {
    ChangedRound& r = changedRound;
    if (low >= high) return;
    const bool count = fresh == 0 && OVERLAP_THRESHOLD > -1;
    if (count) nextSharedStamp();
    for (std::uint32_t i = fresh; i < n_ComID[c]; ++i) {
        for (const ComId a : tracked.memberOf[ComID[c][i]]) {
            if (a == c || a < low || a >= high) continue;
            if (count && r.sharedOnce[a] != r.sharedStamp) {
                r.sharedOnce[a] = r.sharedStamp;
                continue;
            }
            queueWithPartner(a, c);
        }
    }
}

// c's pairs are scored from here on in this round; c and the communities that share
// members with it are examined when the round reaches them. What a merge changes also
// counts as changed in the next round. Communities queued once stay queued or were passed,
// so when c's members from position fresh on are its only new ones, only theirs are looked
// at.
//
// Those below c are examined after c; they are queued when c's examination ends, and only
// where it leaves c unsettled (settleExamined): a settled c has scored every pair it can
// make with an unchanged community, on the states they still have then. A community that
// will not be examined again this round (three members or fewer, or passed already) queues
// all of them now.
void markChanged(ComId c, bool byMerge, std::uint32_t fresh = 0) {
    ChangedRound& r = changedRound;
    if (!r.changed[c]) {
        r.changed[c] = 1;
        r.changedList.push_back(c);
    }
    if (byMerge) r.nextList.push_back(c);
    queueForExamination(c);
    if (!r.around[c]) {
        r.around[c] = 1;
        r.aroundList.push_back(c);
        fresh = 0;
    }
    // a round over every community has queued them all
    if (r.everything) return;
    const ComId low = n_ComID[c] <= 3 || c > r.position ? 1 : c + 1;
    queueAround(c, fresh, low, r.position);
}

// The end of c's examination. c is settled when its examination scored every pair on a state
// it has had all round (it was changed when the examination began, so every pair was
// scored; it absorbed nothing in it, and no other member array before it), without repeats
// anywhere, and so its candidates were all the communities that share a member with it:
// a community that took no other member array this round is listed by each of its members.
// Otherwise the communities below it that share members with it are queued.
void settleExamined(ComId c, bool changedAtStart) {
    ChangedRound& r = changedRound;
    if (n_ComID[c] == 0 || !r.changed[c]) return;
    if (changedAtStart && !r.grew[c] && !r.swapped[c] && tracked.repeatComs.empty()) {
        flag(r.settled, c);
        return;
    }
    queueAround(c, 0, 1, c);
}

// Whether an unchanged community's examination can merge: only a pair with a changed
// community can, and every changed candidate that can reach the threshold shares two
// members or more with it (its partners). Those that can still make it merge have noted
// themselves where they queued comA, but for the round's first changed communities, which
// queued comA without noting themselves (scanPartners): memberOf of its members that they
// held when the round began names them. A settled partner has scored comA
// already, below the threshold, on the states both still have. Scoring a partner that is no
// candidate leaves nothing behind; where a score reaches the threshold, the examination runs
// in full, in candidate order.
bool partnerReaches(ComId comA) {
    if (n_ComID[comA] <= 3) return false;
    ChangedRound& r = changedRound;
    nextSharedStamp();
    const auto reaches = [&](ComId comB) {
        if (comB == comA || !r.changed[comB] || r.sharedOnce[comB] == r.sharedStamp) return false;
        r.sharedOnce[comB] = r.sharedStamp;
        if (n_ComID[comB] == 0 || r.settled[comB]) return false;
        return findOverlappingScore(comA, comB) >= OVERLAP_THRESHOLD;
    };
    // the round's first changed communities hold only nodes they held when it began, or
    // nodes they gained since, when they noted their partners
    if (r.scanPartners[comA]) {
        for (std::uint32_t i = 0; i < n_ComID[comA]; ++i) {
            const NodeId x = ComID[comA][i];
            if (!r.nodesOfChanged.has(x)) continue;
            for (const ComId comB : tracked.memberOf[x]) {
                if (reaches(comB)) return true;
            }
        }
    }
    for (std::uint32_t k = r.partnerHead[comA]; k != 0; k = r.partnerRecords[k - 1].second) {
        if (reaches(r.partnerRecords[k - 1].first)) return true;
    }
    return false;
}

// The checked build: an examination passed over by partnerReaches merges nothing, as every
// changed partner found from the members tells.
void checkPassedOver(ComId comA) {
    if (n_ComID[comA] <= 3) return;
    ChangedRound& r = changedRound;
    for (std::uint32_t i = 0; i < n_ComID[comA]; ++i) {
        for (const ComId comB : tracked.memberOf[ComID[comA][i]]) {
            if (comB == comA || !r.changed[comB] || n_ComID[comB] == 0) continue;
            if (findOverlappingScore(comA, comB) >= OVERLAP_THRESHOLD) {
                checkFailed("passing over an unchanged community",
                            "communities " + std::to_string(comA) + " and " + std::to_string(comB) +
                                " merge");
            }
        }
    }
}

void clearChanged() {
    ChangedRound& r = changedRound;
    for (const ComId c : r.changedList) r.changed[c] = 0;
    r.changedList.clear();
    for (const ComId c : r.aroundList) r.around[c] = 0;
    r.aroundList.clear();
    for (const ComId c : r.flaggedList) r.settled[c] = r.grew[c] = r.swapped[c] = 0;
    r.flaggedList.clear();
    for (const ComId a : r.recordedList) r.partnerHead[a] = r.scanPartners[a] = 0;
    r.recordedList.clear();
    r.partnerRecords.clear();
}

// The changed communities of a round: those the round before (or the changes before the
// call) left in nextList; with everything, every community is examined and every pair
// scored.
//
// A community above a changed one and sharing two members with it shares two nodes with the
// changed communities below it: so these communities are found from each node of the
// changed ones once, however many of them hold it (the changed communities of a re-seeding
// hold the same few nodes many times over), counting the nodes whose lowest changed
// community is below them, and find their partners from their own members. Queueing a
// community that shares two such nodes but two members with none of them costs its
// examination's first test, nothing else. A changed community that holds a node twice can
// share two entries through one node, and is marked on its own, and so is one of three
// members or fewer.
void startRound(bool everything) {
    ChangedRound& r = changedRound;
    clearChanged();
    r.everything = everything;
    r.position = tracked.topCom + 1;
    List seeds;
    seeds.swap(r.nextList);
    if (everything) {
        for (ComId c = 1; c <= tracked.topCom; ++c) queueForExamination(c);
    }
    List& nodes = r.nodes;
    nodes.clear();
    r.nodesOfChanged.clear(std::size_t{N} + 1);
    if (r.lowestChanged.size() < std::size_t{N} + 1) r.lowestChanged.resize(std::size_t{N} + 1);
    // a survivor is listed once per merge it made; one scan of its members serves them all
    for (const ComId c : seeds) {
        if (n_ComID[c] == 0 || r.changed[c]) continue;
        if (tracked.hasRepeats[c] || n_ComID[c] <= 3 || !(OVERLAP_THRESHOLD > -1)) {
            markChanged(c, false);
            continue;
        }
        r.changed[c] = 1;
        r.changedList.push_back(c);
        r.around[c] = 1;
        r.aroundList.push_back(c);
        queueForExamination(c);
        for (std::uint32_t i = 0; i < n_ComID[c]; ++i) {
            const NodeId x = ComID[c][i];
            if (r.nodesOfChanged.has(x)) {
                r.lowestChanged[x] = std::min(r.lowestChanged[x], c);
                continue;
            }
            r.nodesOfChanged.add(x);
            r.lowestChanged[x] = c;
            nodes.push_back(x);
        }
    }
    nextSharedStamp();
    for (const NodeId x : nodes) {
        for (const ComId a : tracked.memberOf[x]) {
            if (r.changed[a] || a <= r.lowestChanged[x]) continue;
            if (r.sharedOnce[a] != r.sharedStamp) {
                r.sharedOnce[a] = r.sharedStamp;
                continue;
            }
            queueForExamination(a);
            if (r.partnerHead[a] == 0 && !r.scanPartners[a]) r.recordedList.push_back(a);
            r.scanPartners[a] = 1;
        }
    }
}

// The examination of comA in the round: its candidates in order, the changed pairs scored,
// each merge recorded as changed; true when it merged anything.
bool examine(ComId comA, bool changedAtStart, std::size_t& dirtySeen) {
    ChangedRound& r = changedRound;
    const bool everything = r.everything;
    startCandidates(comA);
    if (CHECKED_BUILD) recordCandidates(comA);
    // where every candidate is scored, counting the shared members of all of them costs what
    // walking to them costs
    startSharedCounts(comA,
                      changedAtStart && !tracked.hasRepeats[comA] && !(-1.0 >= OVERLAP_THRESHOLD));
    bool merged = false;
    for (ComId comB = nextCandidate(); comB != 0; comB = nextCandidate()) {
        if (CHECKED_BUILD) checkNextCandidate(comB);
        if (!everything && !r.changed[comA] && !r.changed[comB]) continue;
        if (passedOverByCount(comB)) continue;
        const double score = findOverlappingScore(comA, comB);
        if (!(score >= OVERLAP_THRESHOLD)) continue;
        merged = true;
        const ComId survivor = std::min(comA, comB);
        const ComId other = std::max(comA, comB);
        // a union into a survivor without repeats appends its gained members, and a survivor
        // that contains the other keeps its own members
        std::uint32_t kept = 0;
        if (score < 2) {
            kept = tracked.hasRepeats[survivor] ? 0 : n_ComID[survivor];
        } else if (n_ComID[other] <= n_ComID[survivor]) {
            kept = n_ComID[survivor];
        } else {
            flag(r.swapped, survivor);
        }
        if (survivor == comA) flag(r.grew, comA);
        mergePair(comA, comB, score);
        // the merge changed comA and comB alone: counted again, the others hold
        sharedCountsChanged();
        markChanged(survivor, true, kept);
        // what the merge's bookkeeping marked dirty counts as changed too; a community whose
        // members were looked at this round and did not change needs no more
        for (; dirtySeen < tracked.dirtyList.size(); ++dirtySeen) {
            const ComId c = tracked.dirtyList[dirtySeen];
            if (c == survivor || n_ComID[c] == 0) continue;
            markChanged(c, true, r.around[c] ? n_ComID[c] : 0);
        }
        if (n_ComID[comA] == 0) break;  // comA merged into a smaller id
    }
    if (CHECKED_BUILD && n_ComID[comA] > 0) checkNextCandidate(0);
    if (!everything) settleExamined(comA, changedAtStart);
    return merged;
}

// Slots taken since the last renumbering stay until the next: renumbering when they pass
// this many per community in use keeps every slot-indexed array within a few times the
// ids (a dissolution founds hundreds of slots that merging empties again). Counted from
// what the last renumbering left, since the ids themselves (empty ones included) may
// outnumber the communities in use many times over.
constexpr std::uint32_t SLOTS_PER_LIVE = 4;

}  // namespace

void combineChangedCommunities(bool dynamicMode) {
    printMergingBanner(dynamicMode);
    const std::uint64_t taken = tracked.topCom - tracked.renumberedTop;
    if (tracked.topCom >= comIdLimit ||
        taken > std::uint64_t{SLOTS_PER_LIVE} * tracked.numLive + FIRST_COM_SLOTS) {
        materializeIds();
    }
    fitRound();
    ChangedRound& r = changedRound;
    bool everything = tracked.allDirty;
    r.nextList.assign(tracked.dirtyList.begin(), tracked.dirtyList.end());
    std::uint32_t k = 1;
    for (;;) {
        printRound(dynamicMode, k);
        bool merged = false;
        newNumCOM = numCOM;
        startRound(everything);
        std::size_t dirtySeen = tracked.dirtyList.size();
        while (!r.heap.empty()) {
            std::pop_heap(r.heap.begin(), r.heap.end());
            const ComId comA = r.heap.back();
            r.heap.pop_back();
            r.queued[comA] = 0;
            r.position = comA;
            const bool changedAtStart = everything || r.changed[comA];
            if (!changedAtStart && !partnerReaches(comA)) {
                if (CHECKED_BUILD) checkPassedOver(comA);
                continue;
            }
            if (examine(comA, changedAtStart, dirtySeen)) merged = true;
        }
        if (!merged) break;
        compactAfterRound(r.nextList);
        everything = false;
        fitRound();
    }
    clearChanged();
    r.nextList.clear();
    clearDirty();
}

namespace {

// The checked build's reference: the full rounds on an image of the store with ids as the
// files show them; console lines are not repeated.
bool mergeImage(CommunityImage& image, bool dynamicMode) {
    if (!captureImage(image)) return false;
    const List marks = countInt;
    const std::uint32_t stamp = curStamp;
    std::streambuf* console = std::cout.rdbuf(nullptr);
    swapImage(image);
    tracked.on = false;
    combineEveryCommunity(dynamicMode);
    tracked.on = true;
    swapImage(image);
    std::cout.rdbuf(console);
    std::cout.clear();
    countInt = marks;
    curStamp = stamp;
    return true;
}

}  // namespace

void combineOverlappingCommunities(bool dynamicMode) {
    if (!tracked.on) {
        combineEveryCommunity(dynamicMode);
        return;
    }
    CommunityImage expected;
    const bool imaged = CHECKED_BUILD && mergeImage(expected, dynamicMode);
    combineChangedCommunities(dynamicMode);
    if (!CHECKED_BUILD) return;
    if (imaged) {
        CommunityImage got;
        captureImage(got);
        const std::string difference = compareImages(expected, got);
        if (!difference.empty()) checkFailed("the merge shortcut", difference);
    }
    const std::string fault = checkTracking();
    if (!fault.empty()) checkFailed("the change tracking", fault);
}

}  // namespace telvo
