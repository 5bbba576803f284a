// Overlap merging: rounds over all communities, highest id first, merging each pair whose
// overlap score reaches OVERLAP_THRESHOLD into the smaller id; a round with merges ends with
// compacted ids and rebuilt Cid lists. Within a round Cid is only partly kept (unionComID
// adds the survivor to gained members; swapAndDeleteComID changes no Cid), which is why the
// round ends with reassignCommunityID. Overwrites interH and the stamp.
#include <algorithm>
#include <iostream>

#include "static/static.h"
#include "store/check.h"
#include "store/fail.h"

namespace telvo {

void findComAdjList(ComId comA, List& list, std::uint32_t& count) {
    count = 0;
    if (comA > lastSlot()) printErrorAndExit("Error: comA>numCOM in findOverlappingScore()");
    if (n_ComID[comA] <= 3) return;
    nextStamp();
    // marks: the candidates found so far, by community id
    for (std::uint32_t i = 0; i < n_ComID[comA]; ++i) {
        const NodeId x = ComID[comA][i];
        if (numCid[x] < 2) continue;
        for (std::uint32_t j = 0; j < numCid[x]; ++j) {
            const ComId c = Cid[x][j];
            if (c > lastSlot()) printErrorAndExit("Error: comid>numCOM in findComAdjList()");
            if (n_ComID[c] == 0 || c == comA || countInt[c] == curStamp) continue;
            if (count == list.size()) list.resize(2 * std::size_t{count} + 1);
            list[count++] = c;
            countInt[c] = curStamp;
        }
    }
}

namespace {

// A bound on numEdgesInside(interH): half the shared members' entries; with interH free of
// repeats also each community's own count of entries between members, and with a simple
// adjacency k (k - 1) entries for k shared members.
std::uint32_t mostEdgesAmongShared(ComId comA, ComId comB) {
    std::uint64_t ends = 0;
    for (std::uint32_t i = 0; i < n_interH; ++i) ends += degree[interH[i]];
    if (!hasRepeats[comB]) {
        if (endsKnown[comA]) ends = std::min<std::uint64_t>(ends, edgeEnds[comA]);
        if (endsKnown[comB]) ends = std::min<std::uint64_t>(ends, edgeEnds[comB]);
        if (adjacencySimple) {
            ends = std::min<std::uint64_t>(ends, std::uint64_t{n_interH} * (n_interH - 1));
        }
    }
    return static_cast<std::uint32_t>(ends / 2);
}

// A bound from below on numEdgesInside(interH): the walked side's own edges less those that
// can touch its members outside interH, each of which has at most min(degree, size - 1)
// entries into the side where no list repeats an entry or names its own node. The side's
// own edges are known exactly where endsKnown.
std::uint32_t leastEdgesAmongShared() {
    const ComId side = sharedWalkedSide;
    if (side == 0 || !endsKnown[side] || !adjacencySimple || !adjacencySymmetric) return 0;
    const std::uint64_t own = edgeEnds[side] / 2;
    return own > sharedOutsideReach ? static_cast<std::uint32_t>(own - sharedOutsideReach) : 0;
}

// The fewest edges among the shared members with which the score reaches the threshold, as
// the score is computed; above most when even most do not.
std::uint64_t edgesReaching(double shared, double edges, std::uint32_t most) {
    const auto reaches = [&](std::uint64_t e) {
        return shared + static_cast<double>(e) / edges >= OVERLAP_THRESHOLD;
    };
    const double guess = (OVERLAP_THRESHOLD - shared) * edges;
    std::uint64_t e = guess > 2 ? static_cast<std::uint64_t>(guess) - 2 : 0;
    e = std::min<std::uint64_t>(e, std::uint64_t{most} + 1);
    while (e > 0 && reaches(e - 1)) --e;
    while (e <= most && !reaches(e)) ++e;
    return e;
}

void checkSettledScore(double settled, double shared, double edges) {
    const double exact = shared + static_cast<double>(numEdgesInside(interH, n_interH)) / edges;
    if ((settled >= OVERLAP_THRESHOLD) != (exact >= OVERLAP_THRESHOLD) ||
        (settled >= 2) != (exact >= 2)) {
        checkFailed("the overlap score's bound", "a score settled without its edge count");
    }
}

}  // namespace

namespace {

// The score of a pair without repeats while the store tracks changes. It only decides
// whether the pair merges, and by which of the two ways (2 or more: one holds the other). It
// grows with the edges among the shared members (every step of it is monotone), so bounds on
// them that settle both questions settle them for the exact count: where the score stays
// below 2 whatever the count, the count stops as soon as the threshold is decided, and the
// score returned stands on the same side of it as the exact one. -2 where the exact count is
// needed.
double settledScore(ComId comA, ComId comB, double shared, double edges) {
    const std::uint32_t most = mostEdgesAmongShared(comA, comB);
    const double highest = shared + static_cast<double>(most) / edges;
    if (highest < OVERLAP_THRESHOLD) return highest;
    if (!(highest < 2)) return -2;
    if (shared >= OVERLAP_THRESHOLD) return shared;
    const double lowest = shared + static_cast<double>(leastEdgesAmongShared()) / edges;
    if (lowest >= OVERLAP_THRESHOLD) return lowest;
    if (hasRepeats[comB] || !adjacencySimple) return -2;
    const std::uint64_t need = edgesReaching(shared, edges, most);
    const std::uint64_t ends = numEntriesAmongDeciding(interH, n_interH, 2 * need);
    return ends >= 2 * need ? shared + static_cast<double>(need) / edges
                            : shared + static_cast<double>(need - 1) / edges;
}

}  // namespace

double findOverlappingScore(ComId comA, ComId comB) {
    if (comA > lastSlot() || comB > lastSlot()) {
        printErrorAndExit("Error: comA>numCOM || comB>numCOM in findOverlappingScore()");
    }
    const std::uint32_t minSize = std::min(n_ComID[comA], n_ComID[comB]);
    const std::uint32_t minEdges = std::min(numEdgeList[comA], numEdgeList[comB]);
    if (minSize == 0 || minEdges == 0) return -1;
    findComIDIntersectionH(comA, comB);
    if (n_interH <= 1) return -1;
    if (n_interH >= minSize) return 2;
    const double shared = static_cast<double>(n_interH) / static_cast<double>(minSize);
    const double edges = static_cast<double>(minEdges);
    if (tracking) {
        const double settled = settledScore(comA, comB, shared, edges);
        if (settled > -1) {
            if (CHECKED_BUILD) checkSettledScore(settled, shared, edges);
            return settled;
        }
    }
    // interH holds each node once where the shortcut made it
    const std::uint32_t interEdges = tracking && !hasRepeats[comB]
                                         ? numEntriesAmong(interH, n_interH) / 2
                                         : numEdgesInside(interH, n_interH);
    if (CHECKED_BUILD && interEdges != numEdgesInside(interH, n_interH)) {
        checkFailed("the shared members' edge count",
                    "communities " + std::to_string(comA) + " and " + std::to_string(comB));
    }
    return shared + static_cast<double>(interEdges) / edges;
}

namespace {

constexpr const char* UNION_FULL = "Error: numCid[ComID[b][i]] >= MAX_NODE_CID in unionComID()";

// The merged list of a survivor s without repeats is s's array as it stands followed by the
// members of l it lacks, each once, in l's order: so they are appended, and only they are
// walked. Its edge count is the count of adjacency entries between its members, halved:
// with every entry matched by its reverse, that is s's count plus, for each gained member,
// its entries into s twice and its entries to gained members once.
void unionByAppending(ComId s, ComId l) {
    static List gained;
    gained.clear();
    // s's marks stay s's through the union: nothing in it marks another community
    const NodeBitSet& inS = markMembers(s);
    nextStamp();
    // marks: the members of l already gained, by node id
    for (std::uint32_t i = 0; i < n_ComID[l]; ++i) {
        const NodeId x = ComID[l][i];
        if (countInt[x] == curStamp || inS.has(x)) continue;
        countInt[x] = curStamp;
        gained.push_back(x);
        appendCid(x, s, UNION_FULL);
    }
    const bool known = endsKnown[s] && adjacencySymmetric;
    std::uint32_t ends = known ? edgeEnds[s] : 0;
    if (known) {
        for (const NodeId g : gained) {
            for (std::uint32_t j = 0; j < degree[g]; ++j) {
                const NodeId y = adjList[g][j];
                if (countInt[y] == curStamp) {
                    ends += 1;
                } else if (inS.has(y)) {
                    ends += 2;
                }
            }
        }
    }
    appendMembers(s, gained.data(), static_cast<std::uint32_t>(gained.size()));
    // s holds each member once: its rows may answer
    if (!known) ends = numEntriesAmong(ComID[s].data(), n_ComID[s]);
    if (CHECKED_BUILD && ends != numEntriesInside(ComID[s].data(), n_ComID[s])) {
        checkFailed("the union's edge count", "community " + std::to_string(s));
    }
    setEdgeCount(s, ends / 2);
    noteEndsInside(s, ends);
    releaseCommunity(l);
}

}  // namespace

void unionComID(ComId a, ComId b, std::uint32_t nShared) {
    const ComId s = std::min(a, b);
    const ComId l = std::max(a, b);
    if (s > lastSlot() || l > lastSlot()) {
        printErrorAndExit("Error: a>numCOM || b>numCOM in unionComID()");
    }
    if (tracking && !hasRepeats[s]) {
        unionByAppending(s, l);
        return;
    }
    const std::uint32_t capacity = n_ComID[s] + n_ComID[l] - nShared;
    List merged = allocList(capacity, "Error: !tmp[] in unionComID()");
    std::uint32_t n_tmp = 0;
    nextStamp();
    // marks: the nodes already in the merged list, by node id
    for (std::uint32_t i = 0; i < n_ComID[s]; ++i) {
        const NodeId x = ComID[s][i];
        if (countInt[x] == curStamp) continue;
        if (n_tmp >= capacity) printErrorAndExit("Error: n_tmp >= nA in unionComID()");
        countInt[x] = curStamp;
        merged[n_tmp++] = x;
    }
    for (std::uint32_t i = 0; i < n_ComID[l]; ++i) {
        const NodeId x = ComID[l][i];
        if (countInt[x] == curStamp) continue;
        if (n_tmp >= capacity) printErrorAndExit("Error: n_tmp >= nA in unionComID()");
        countInt[x] = curStamp;
        merged[n_tmp++] = x;
        appendCid(x, s, UNION_FULL);
    }
    merged.resize(n_tmp);
    replaceMembers(s, std::move(merged), n_tmp);
    setEdgeCount(s, numEdgesInside(ComID[s].data(), n_tmp));
    releaseCommunity(l);
}

void swapAndDeleteComID(ComId a, ComId b) {
    const ComId smaller = std::min(a, b);
    const ComId bigger = std::max(a, b);
    if (bigger > lastSlot() || smaller > lastSlot()) {
        printErrorAndExit("Error: bigger>numCOM || smaller>numCOM in swapAndDeleteComID()");
    }
    if (n_ComID[bigger] > n_ComID[smaller]) {
        List copy = allocList(n_ComID[bigger], "Error: !ComID[smaller] in swapAndDeleteCom()");
        std::copy_n(ComID[bigger].begin(), n_ComID[bigger], copy.begin());
        replaceMembers(smaller, std::move(copy), n_ComID[bigger]);
        setEdgeCount(smaller, numEdgeList[bigger]);
        if (tracking && endsKnown[bigger]) noteEndsInside(smaller, edgeEnds[bigger]);
    }
    releaseCommunity(bigger);
}

namespace {

constexpr const char* REASSIGN_FULL = "Error: numCid[x] >= MAX_NODE_CID in reassignCommunityID()";

// Appends c to the Cid list of each member of c, once per node.
void listMembersOnce(ComId c) {
    nextStamp();
    // marks: the members already given c, by node id
    for (std::uint32_t i = 0; i < n_ComID[c]; ++i) {
        const NodeId x = ComID[c][i];
        if (countInt[x] == curStamp) continue;
        countInt[x] = curStamp;
        appendCid(x, c, REASSIGN_FULL);
    }
}

// Moves community old to the free id next, each member once, and lists next in their Cid.
void moveCommunity(ComId old, ComId next) {
    List moved = allocList(n_ComID[old], "Error: !ComID[id] in reassignCommunityID()");
    std::uint32_t copied = 0;
    nextStamp();
    // marks: the members already moved, by node id
    for (std::uint32_t i = 0; i < n_ComID[old]; ++i) {
        const NodeId x = ComID[old][i];
        if (countInt[x] == curStamp) continue;
        countInt[x] = curStamp;
        moved[copied++] = x;
        appendCid(x, next, REASSIGN_FULL);
    }
    moved.resize(copied);
    ComID[next] = std::move(moved);
    n_ComID[next] = copied;
    numEdgeList[next] = numEdgeList[old];
    releaseCommunity(old);
}

}  // namespace

void reassignCommunityID() {
    std::fill_n(numCid.begin(), std::size_t{N} + 1, 0u);
    // Community 1 keeps its id even when empty; its member list is not rewritten.
    listMembersOnce(1);
    ComId next = 2;
    for (ComId old = 2; old <= numCOM; ++old) {
        if (n_ComID[old] == 0) continue;
        if (old == next) {
            listMembersOnce(old);
        } else {
            moveCommunity(old, next);
        }
        ++next;
    }
    numCOM = newNumCOM;
}

namespace {

void printMergingBanner(bool dynamicMode) {
    if (dynamicMode) return;
    std::cout << ">>> Merging overlapped communities."
              << " Overlapping threshold = " << OVERLAP_THRESHOLD << std::endl;
}

void printRound(bool dynamicMode, std::uint32_t& k) {
    if (dynamicMode) return;
    std::cout << "Round #" << k << ", numCOM = " << numCOM << std::endl;
    ++k;
}

// Merges comA and comB as the round does once their score s has reached the threshold.
void mergePair(ComId comA, ComId comB, double score) {
    --newNumCOM;
    if (score >= 2) {
        swapAndDeleteComID(comB, comA);
    } else {
        unionComID(comB, comA, n_interH);
    }
}

}  // namespace

// Every round examines every community: the computation as it stands in its rules.
void combineEveryCommunity(bool dynamicMode) {
    printMergingBanner(dynamicMode);
    List comAdjList;
    try {
        comAdjList.resize(numCOM);
    } catch (const std::bad_alloc&) {
        printErrorAndExit("Error: !comAdjList[] in combineOverlappingCommunities()");
    }
    std::uint32_t n_comAdjList = 0;
    std::uint32_t k = 1;
    for (;;) {
        printRound(dynamicMode, k);
        bool merged = false;
        newNumCOM = numCOM;
        for (ComId comA = numCOM; comA >= 1; --comA) {
            findComAdjList(comA, comAdjList, n_comAdjList);
            if (n_comAdjList == 0) continue;
            if (n_comAdjList >= numCOM) {
                printErrorAndExit(
                    "Error: n_comAdjList >= numCOM in combineOverlappingCommunities()");
            }
            for (std::uint32_t i = 0; i < n_comAdjList; ++i) {
                const ComId comB = comAdjList[i];
                if (comB > numCOM) {
                    printErrorAndExit("Error: comA > numCOM in combineOverlappingCommunities()");
                }
                const double score = findOverlappingScore(comA, comB);
                if (!(score >= OVERLAP_THRESHOLD)) continue;
                merged = true;
                mergePair(comA, comB, score);
                if (n_ComID[comA] == 0) break;  // comA merged into a smaller id
            }
        }
        if (!merged) break;
        reassignCommunityID();
    }
}

// ---- merging that visits only what changed ------------------------------------------------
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

namespace {

// The candidates of comA in findComAdjList's order, found one at a time: an examination that
// ends early (comA merged into a smaller id) reads the community lists only as far as the
// candidate that merged it. The same list results. The walk goes over comA's members as they
// were when it began (a merge may give comA another member array); the lists of those
// members do not change while comA is examined (a merge appends to the lists of the members
// the survivor gains, which are not comA's, unless comA is the one merged away, which ends
// the walk);
// a community that was not empty when the whole list would have been made and is empty when
// the walk reaches it was merged away in this examination, so it has been met already. Its
// only other check, a list longer than numCOM, cannot fail: the list holds non-empty
// communities other than comA, fewer than numCOM.
struct CandidateWalk {
    ComId comA = 0;
    List members;  // comA's members when the walk began
    std::uint32_t size = 0;
    std::uint32_t member = 0;  // position of the member whose list is walked
    std::uint32_t entry = 0;   // position in that member's list
    MarkSet met;               // the candidates found so far
};

void startCandidates(CandidateWalk& walk, ComId comA) {
    walk.comA = comA;
    walk.size = n_ComID[comA] <= 3 ? 0 : n_ComID[comA];
    walk.members.assign(ComID[comA].begin(), ComID[comA].begin() + walk.size);
    walk.member = 0;
    walk.entry = 0;
    walk.met.clear(n_ComID.size());
}

// The next candidate, or 0 when there is none.
ComId nextCandidate(CandidateWalk& walk) {
    for (; walk.member < walk.size; ++walk.member, walk.entry = 0) {
        const NodeId x = walk.members[walk.member];
        if (numCid[x] < 2) continue;
        while (walk.entry < numCid[x]) {
            const ComId c = Cid[x][walk.entry++];
            if (c > lastSlot()) printErrorAndExit("Error: comid>numCOM in findComAdjList()");
            if (n_ComID[c] == 0 || c == walk.comA || walk.met.has(c)) continue;
            walk.met.add(c);
            return c;
        }
    }
    return 0;
}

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
    CandidateWalk candidates;
};

ChangedRound changedRound;

// The members comA shares with every community, counted in one walk of its members'
// memberOf lists, so that a pair whose count alone keeps its score below the threshold
// (belowByCount) is passed over without its intersection. The counts hold while comA and the
// communities it meets keep their members: a merge of comA changes only the two, so they are
// taken again after it. They are read only between communities without repeats, where
// memberOf names each holder once per member.
struct SharedCount {
    std::uint32_t stamp = 0;  // stamp == SharedCounts::now: count is this walk's
    std::uint32_t count = 0;
};
struct SharedCounts {
    std::vector<SharedCount> of;  // of[c]: c's count, stamp beside it in one read
    std::uint32_t now = 0;
};
SharedCounts sharedCounts;

void countShared(ComId comA) {
    SharedCounts& s = sharedCounts;
    if (s.of.size() < n_ComID.size()) s.of.resize(n_ComID.size());
    if (s.now == UINT32_MAX) {
        std::fill(s.of.begin(), s.of.end(), SharedCount{});
        s.now = 0;
    }
    const std::uint32_t now = ++s.now;
    SharedCount* of = s.of.data();
    for (std::uint32_t i = 0; i < n_ComID[comA]; ++i) {
        for (const ComId c : memberOf[ComID[comA][i]]) {
            SharedCount& e = of[c];
            e.count = e.stamp == now ? e.count + 1 : 1;
            e.stamp = now;
        }
    }
}

std::uint32_t sharedCounted(ComId c) {
    const SharedCount& e = sharedCounts.of[c];
    return e.stamp == sharedCounts.now ? e.count : 0;
}

// Whether the score of a pair without repeats that shares k members stays below the
// threshold whatever the edges among them: at most one shared member scores -1; otherwise
// the edges among k members are at most k (k - 1) / 2 where the lists are simple, and at
// most either community's own where that is known. The score grows with those edges, so a
// bound that stays below settles it, as the bounds of a scored pair do. Where k reaches the
// smaller size the score is 2, which is not settled here.
// Before the counts are taken, a pair's shared members are counted directly: comB's members
// against comA's marks, or comA's against comB's where comB is marked and larger. An
// examination that ends at its first candidates (most end with comA merged into a smaller
// id) then never pays for the walk of every member's memberOf list; the counts are taken
// once the direct counts have probed this many entries per member of comA. Both give
// |comA & comB|, so belowByCount decides the same.
constexpr std::uint32_t DIRECT_PROBES_PER_MEMBER = 512;

// |comA & comB| for two communities without repeats; probes grows by the entries read.
std::uint32_t countSharedDirectly(ComId comA, ComId comB, std::uint64_t& probes) {
    const NodeBitSet* inB = marksOf(comB);
    const bool walkA = inB != nullptr && n_ComID[comA] < n_ComID[comB];
    const NodeBitSet& marks = walkA ? *inB : markMembers(comA);
    const ComId walked = walkA ? comA : comB;
    const std::uint32_t n = n_ComID[walked];
    const NodeId* members = ComID[walked].data();
    const std::uint64_t* words = marks.bits.words.data();
    std::uint32_t k = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const NodeId x = members[i];
        k += static_cast<std::uint32_t>((words[x >> 6] >> (x & 63)) & 1u);
    }
    probes += n;
    return k;
}

void checkDirectCount(ComId comA, ComId comB, std::uint32_t k) {
    findComIDIntersectionH(comA, comB);
    if (k != n_interH) {
        checkFailed("the direct shared-member count",
                    "communities " + std::to_string(comA) + " and " + std::to_string(comB));
    }
}

bool belowByCount(ComId comA, ComId comB, std::uint32_t k) {
    const std::uint32_t minSize = std::min(n_ComID[comA], n_ComID[comB]);
    const std::uint32_t minEdges = std::min(numEdgeList[comA], numEdgeList[comB]);
    if (minSize == 0 || minEdges == 0 || k <= 1) return true;
    if (k >= minSize || !adjacencySimple) return false;
    std::uint64_t ends = std::uint64_t{k} * (k - 1);
    if (endsKnown[comA]) ends = std::min<std::uint64_t>(ends, edgeEnds[comA]);
    if (endsKnown[comB]) ends = std::min<std::uint64_t>(ends, edgeEnds[comB]);
    const double shared = static_cast<double>(k) / static_cast<double>(minSize);
    return shared + static_cast<double>(ends / 2) / static_cast<double>(minEdges) <
           OVERLAP_THRESHOLD;
}

void checkSharedSkip(ComId comA, ComId comB) {
    if (findOverlappingScore(comA, comB) >= OVERLAP_THRESHOLD) {
        checkFailed("the shared-member count",
                    "communities " + std::to_string(comA) + " and " + std::to_string(comB));
    }
}

// The checked build's reference for the walk: the whole list as findComAdjList makes it when
// the examination begins, less the candidates emptied before the walk reaches them.
List expectedCandidates;
std::uint32_t expectedAt = 0;

void recordCandidates(ComId comA) {
    std::uint32_t count = 0;
    findComAdjList(comA, expectedCandidates, count);
    expectedCandidates.resize(count);
    expectedAt = 0;
}

void checkNextCandidate(ComId got) {
    while (expectedAt < expectedCandidates.size() && n_ComID[expectedCandidates[expectedAt]] == 0) {
        ++expectedAt;
    }
    const ComId expected =
        expectedAt < expectedCandidates.size() ? expectedCandidates[expectedAt++] : 0;
    if (got != expected) {
        checkFailed("the candidate walk", "candidate " + std::to_string(got) +
                                              " where the list gives " + std::to_string(expected));
    }
}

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
        for (const ComId a : memberOf[ComID[c][i]]) {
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
    if (changedAtStart && !r.grew[c] && !r.swapped[c] && repeatComs.empty()) {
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
            for (const ComId comB : memberOf[x]) {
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
        for (const ComId comB : memberOf[ComID[comA][i]]) {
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
    r.position = topCom + 1;
    List seeds;
    seeds.swap(r.nextList);
    if (everything) {
        for (ComId c = 1; c <= topCom; ++c) queueForExamination(c);
    }
    static List nodes;
    nodes.clear();
    r.nodesOfChanged.clear(std::size_t{N} + 1);
    if (r.lowestChanged.size() < std::size_t{N} + 1) r.lowestChanged.resize(std::size_t{N} + 1);
    // a survivor is listed once per merge it made; one scan of its members serves them all
    for (const ComId c : seeds) {
        if (n_ComID[c] == 0 || r.changed[c]) continue;
        if (hasRepeats[c] || n_ComID[c] <= 3 || !(OVERLAP_THRESHOLD > -1)) {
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
        for (const ComId a : memberOf[x]) {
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

// Repeats in a member array that a compaction would move go, as the moving copy drops them.
void dropRepeatsAbove(ComId lo) {
    List kept;
    for (const ComId c : repeatComs) {
        if (!hasRepeats[c] || n_ComID[c] == 0) continue;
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
        changedRound.nextList.push_back(c);
    }
    repeatComs.swap(kept);
}

// Gives x the community list a full compaction gives it: its communities in increasing id
// order, each once. Where that lets x make new candidates (a community it did not list, or
// a second entry), its communities count as changed in the next round.
void rebuildCid(NodeId x, List& sorted) {
    sorted.assign(memberOf[x].begin(), memberOf[x].end());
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
        for (const ComId c : sorted) changedRound.nextList.push_back(c);
    }
    if (Cid[x].size() < sorted.size()) Cid[x].resize(sorted.size());
    std::copy(sorted.begin(), sorted.end(), Cid[x].begin());
    numCid[x] = static_cast<std::uint32_t>(sorted.size());
}

// What reassignCommunityID does, on slots: every empty id but the first leaves the
// numbering and as many ids as were empty before the round stay, as one block of empty ids
// after the last slot; communities whose id goes down lose repeated members; every Cid list
// that may differ from its node's communities is rebuilt. Nothing is moved or renamed.
void compactAfterRound() {
    ComId lo = UINT32_MAX;
    for (const ComId c : emptyCounted) {
        if (c == firstSlot || slotWeight[c] == 0 || n_ComID[c] > 0) continue;
        lo = std::min(lo, c);
        slotWeight[c] = 0;
    }
    emptyCounted.clear();
    const bool firstEmpty = firstSlot != 0 && n_ComID[firstSlot] == 0;
    if (firstEmpty) emptyCounted.push_back(firstSlot);
    if (lo != UINT32_MAX) dropRepeatsAbove(lo);
    numCOM = newNumCOM;
    const std::uint32_t counted = numLive + (firstEmpty ? 1 : 0);
    if (numCOM > counted) {
        const ComId block = ++topCom;
        ensureSlot(block);
        slotWeight[block] = numCOM - counted;
        emptyCounted.push_back(block);
    }
    List sorted;
    if (allUnclean) {
        for (NodeId x = 1; x <= N; ++x) rebuildCid(x, sorted);
        allUnclean = false;
    } else {
        for (const NodeId x : uncleanList) rebuildCid(x, sorted);
    }
    for (const NodeId x : uncleanList) uncleanFlag[x] = 0;
    uncleanList.clear();
}

}  // namespace

// Slots taken since the last renumbering stay until the next: renumbering when they pass
// this many per community in use keeps every slot-indexed array within a few times the
// ids (a dissolution founds hundreds of slots that merging empties again). Counted from
// what the last renumbering left, since the ids themselves (empty ones included) may
// outnumber the communities in use many times over.
constexpr std::uint32_t SLOTS_PER_LIVE = 4;

void combineChangedCommunities(bool dynamicMode) {
    printMergingBanner(dynamicMode);
    const std::uint64_t taken = topCom - renumberedTop;
    if (topCom >= comIdLimit || taken > std::uint64_t{SLOTS_PER_LIVE} * numLive + FIRST_COM_SLOTS) {
        materializeIds();
    }
    fitRound();
    ChangedRound& r = changedRound;
    bool everything = allDirty;
    r.nextList.assign(dirtyList.begin(), dirtyList.end());
    std::uint32_t k = 1;
    for (;;) {
        printRound(dynamicMode, k);
        bool merged = false;
        newNumCOM = numCOM;
        startRound(everything);
        std::size_t dirtySeen = dirtyList.size();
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
            startCandidates(r.candidates, comA);
            if (CHECKED_BUILD) recordCandidates(comA);
            // where every candidate is scored, counting the shared members of all of them
            // costs what walking to them costs
            bool countsHold = changedAtStart && !hasRepeats[comA] && !(-1.0 >= OVERLAP_THRESHOLD);
            bool counted = false;
            std::uint64_t directProbes = 0;
            const std::uint64_t countAfter =
                std::uint64_t{DIRECT_PROBES_PER_MEMBER} * n_ComID[comA];
            for (ComId comB = nextCandidate(r.candidates); comB != 0;
                 comB = nextCandidate(r.candidates)) {
                if (CHECKED_BUILD) checkNextCandidate(comB);
                if (!everything && !r.changed[comA] && !r.changed[comB]) continue;
                if (countsHold && !hasRepeats[comA] && !hasRepeats[comB]) {
                    if (!counted && directProbes >= countAfter) {
                        countShared(comA);
                        counted = true;
                    }
                    std::uint32_t k = 0;
                    if (counted) {
                        k = sharedCounted(comB);
                    } else {
                        k = countSharedDirectly(comA, comB, directProbes);
                        if (CHECKED_BUILD) checkDirectCount(comA, comB, k);
                    }
                    if (belowByCount(comA, comB, k)) {
                        if (CHECKED_BUILD) checkSharedSkip(comA, comB);
                        continue;
                    }
                }
                const double score = findOverlappingScore(comA, comB);
                if (!(score >= OVERLAP_THRESHOLD)) continue;
                merged = true;
                const ComId survivor = std::min(comA, comB);
                const ComId other = std::max(comA, comB);
                // a union into a survivor without repeats appends its gained members, and a
                // survivor that contains the other keeps its own members
                std::uint32_t kept = 0;
                if (score < 2) {
                    kept = hasRepeats[survivor] ? 0 : n_ComID[survivor];
                } else if (n_ComID[other] <= n_ComID[survivor]) {
                    kept = n_ComID[survivor];
                } else {
                    flag(r.swapped, survivor);
                }
                if (survivor == comA) flag(r.grew, comA);
                mergePair(comA, comB, score);
                // the merge changed comA and comB alone: counted again, the others hold
                counted = false;
                markChanged(survivor, true, kept);
                // what the merge's bookkeeping marked dirty counts as changed too; a community
                // whose members were looked at this round and did not change needs no more
                for (; dirtySeen < dirtyList.size(); ++dirtySeen) {
                    const ComId c = dirtyList[dirtySeen];
                    if (c == survivor || n_ComID[c] == 0) continue;
                    markChanged(c, true, r.around[c] ? n_ComID[c] : 0);
                }
                if (n_ComID[comA] == 0) break;  // comA merged into a smaller id
            }
            if (CHECKED_BUILD && n_ComID[comA] > 0) checkNextCandidate(0);
            if (!everything) settleExamined(comA, changedAtStart);
        }
        if (!merged) break;
        compactAfterRound();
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
    tracking = false;
    combineEveryCommunity(dynamicMode);
    tracking = true;
    swapImage(image);
    std::cout.rdbuf(console);
    std::cout.clear();
    countInt = marks;
    curStamp = stamp;
    return true;
}

}  // namespace

void combineOverlappingCommunities(bool dynamicMode) {
    if (!tracking) {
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
