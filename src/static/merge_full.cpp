// Overlap merging as the rules state it: rounds over all communities, highest id first,
// merging each pair whose overlap score reaches OVERLAP_THRESHOLD into the smaller id; a round
// with merges ends with compacted ids and rebuilt Cid lists. Within a round Cid is only partly
// kept (unionComID adds the survivor to gained members; swapAndDeleteComID changes no Cid),
// which is why the round ends with reassignCommunityID. The static stage merges so, and the
// checked build takes it as the reference of the changed-only rounds (merge_changed.cpp).
// Overwrites interH and the stamp.
#include <iostream>

#include "static/static_internal.h"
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

}  // namespace telvo
