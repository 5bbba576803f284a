// Overlap merging: rounds over all communities, highest id first, merging each pair whose
// overlap score reaches OVERLAP_THRESHOLD into the smaller id; a round with merges ends with
// compacted ids and rebuilt Cid lists. Within a round Cid is only partly kept (unionComID
// adds the survivor to gained members; swapAndDeleteComID changes no Cid), which is why the
// round ends with reassignCommunityID. Overwrites interH and the stamp.
#include <algorithm>
#include <iostream>

#include "static/static.h"
#include "store/fail.h"

namespace telvo {

void findComAdjList(ComId comA, List& list, std::uint32_t& count) {
    count = 0;
    if (comA > numCOM) printErrorAndExit("Error: comA>numCOM in findOverlappingScore()");
    if (n_ComID[comA] <= 3) return;
    nextStamp();
    // marks: the candidates found so far, by community id
    for (std::uint32_t i = 0; i < n_ComID[comA]; ++i) {
        const NodeId x = ComID[comA][i];
        if (numCid[x] < 2) continue;
        for (std::uint32_t j = 0; j < numCid[x]; ++j) {
            const ComId c = Cid[x][j];
            if (c > numCOM) printErrorAndExit("Error: comid>numCOM in findComAdjList()");
            if (n_ComID[c] == 0 || c == comA || countInt[c] == curStamp) continue;
            list[count++] = c;
            countInt[c] = curStamp;
        }
    }
}

double findOverlappingScore(ComId comA, ComId comB) {
    if (comA > numCOM || comB > numCOM) {
        printErrorAndExit("Error: comA>numCOM || comB>numCOM in findOverlappingScore()");
    }
    const std::uint32_t minSize = std::min(n_ComID[comA], n_ComID[comB]);
    const std::uint32_t minEdges = std::min(numEdgeList[comA], numEdgeList[comB]);
    if (minSize == 0 || minEdges == 0) return -1;
    findComIDIntersectionH(comA, comB);
    if (n_interH <= 1) return -1;
    if (n_interH >= minSize) return 2;
    const std::uint32_t interEdges = numEdgesInside(interH, n_interH);
    return static_cast<double>(n_interH) / static_cast<double>(minSize) +
           static_cast<double>(interEdges) / static_cast<double>(minEdges);
}

void unionComID(ComId a, ComId b, std::uint32_t nShared) {
    const ComId s = std::min(a, b);
    const ComId l = std::max(a, b);
    if (s > numCOM || l > numCOM) printErrorAndExit("Error: a>numCOM || b>numCOM in unionComID()");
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
        appendCid(x, s, "Error: numCid[ComID[b][i]] >= MAX_NODE_CID in unionComID()");
    }
    merged.resize(n_tmp);
    ComID[s] = std::move(merged);
    n_ComID[s] = n_tmp;
    numEdgeList[s] = numEdgesInside(ComID[s].data(), n_tmp);
    releaseCommunity(l);
}

void swapAndDeleteComID(ComId a, ComId b) {
    const ComId smaller = std::min(a, b);
    const ComId bigger = std::max(a, b);
    if (bigger > numCOM || smaller > numCOM) {
        printErrorAndExit("Error: bigger>numCOM || smaller>numCOM in swapAndDeleteComID()");
    }
    if (n_ComID[bigger] > n_ComID[smaller]) {
        n_ComID[smaller] = n_ComID[bigger];
        numEdgeList[smaller] = numEdgeList[bigger];
        List copy = allocList(n_ComID[bigger], "Error: !ComID[smaller] in swapAndDeleteCom()");
        std::copy_n(ComID[bigger].begin(), n_ComID[bigger], copy.begin());
        ComID[smaller] = std::move(copy);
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

void combineOverlappingCommunities(bool dynamicMode) {
    if (!dynamicMode) {
        std::cout << ">>> Merging overlapped communities."
                  << " Overlapping threshold = " << OVERLAP_THRESHOLD << std::endl;
    }
    List comAdjList;
    try {
        comAdjList.resize(numCOM);
    } catch (const std::bad_alloc&) {
        printErrorAndExit("Error: !comAdjList[] in combineOverlappingCommunities()");
    }
    std::uint32_t n_comAdjList = 0;
    std::uint32_t k = 1;
    for (;;) {
        if (!dynamicMode) {
            std::cout << "Round #" << k << ", numCOM = " << numCOM << std::endl;
            ++k;
        }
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
                --newNumCOM;
                if (score >= 2) {
                    swapAndDeleteComID(comB, comA);
                } else {
                    unionComID(comB, comA, n_interH);
                }
                if (n_ComID[comA] == 0) break;  // comA merged into a smaller id
            }
        }
        if (!merged) break;
        reassignCommunityID();
    }
}

}  // namespace telvo
