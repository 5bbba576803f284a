// The pair merge: a union into the smaller id, or the smaller id taking the member array of
// a community that holds the other. While the store tracks changes, a survivor without
// repeats grows by appending, its edge count by its gained members' entries alone; the
// checked build counts the union's edges in full beside it. Overwrites the stamp.
#include <string>

#include "static/static_internal.h"
#include "store/check.h"
#include "store/fail.h"

namespace telvo {

namespace {

constexpr const char* UNION_FULL = "Error: numCid[ComID[b][i]] >= MAX_NODE_CID in unionComID()";

// The members a union by appending gains (kept between unions for their room), and their
// bits while the union counts.
struct UnionScratch {
    List gained;
    NodeBits gainedBits;
};
UnionScratch unionScratch;

[[maybe_unused]] const bool registered = registerReset([] { unionScratch = UnionScratch(); });

// Entries of the gained member g towards s (twice each) and towards the gained members (once
// each): from g's row where that reads less than g's list, else from its list, without
// branching on what either reads.
std::uint32_t gainedEnds(NodeId g, ComId s, std::uint32_t sizeS, const std::uint64_t* inS) {
    const List& gained = unionScratch.gained;
    const auto numGained = static_cast<std::uint32_t>(gained.size());
    const std::uint32_t d = degree[g];
    if (std::uint64_t{sizeS} + numGained < d && hasRow(g)) {
        const std::uint64_t* row = rowWords(g);
        return 2 * bitsNamed(row, ComID[s].data(), sizeS) +
               bitsNamed(row, gained.data(), numGained);
    }
    const std::uint64_t* inGained = unionScratch.gainedBits.words.data();
    const NodeId* adj = adjList[g].data();
    std::uint32_t ends = 0;
    for (std::uint32_t j = 0; j < d; ++j) {
        const NodeId y = adj[j];
        ends += 2 * bitOf(inS, y) + bitOf(inGained, y);
    }
    return ends;
}

// The merged list of a survivor s without repeats is s's array as it stands followed by the
// members of l it lacks, each once, in l's order: so they are appended, and only they are
// walked. Its edge count is the count of adjacency entries between its members, halved:
// with every entry matched by its reverse, that is s's count plus, for each gained member,
// its entries into s twice and its entries to gained members once. Rows say whether an entry
// is there, not how often; they are kept only where no list repeats an entry, so a row
// counts what the list would.
void unionByAppending(ComId s, ComId l) {
    List& gained = unionScratch.gained;
    NodeBits& gainedBits = unionScratch.gainedBits;
    gained.clear();
    gainedBits.fit(std::size_t{N} + 1);
    // s's marks stay s's through the union: nothing in it marks another community
    const NodeBitSet& inS = markMembers(s);
    for (std::uint32_t i = 0; i < n_ComID[l]; ++i) {
        const NodeId x = ComID[l][i];
        if (gainedBits.has(x) || inS.has(x)) continue;
        gainedBits.add(x);
        gained.push_back(x);
        appendCid(x, s, UNION_FULL);
    }
    const bool known = tracked.endsKnown[s] && tracked.adjacencySymmetric;
    std::uint32_t ends = known ? tracked.edgeEnds[s] : 0;
    if (known) {
        const std::uint32_t sizeS = n_ComID[s];
        const std::uint64_t* inSWords = inS.bits.words.data();
        for (const NodeId g : gained) ends += gainedEnds(g, s, sizeS, inSWords);
    }
    for (const NodeId g : gained) gainedBits.drop(g);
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
    if (tracked.on && !tracked.hasRepeats[s]) {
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
        if (tracked.on && tracked.endsKnown[bigger])
            noteEndsInside(smaller, tracked.edgeEnds[bigger]);
    }
    releaseCommunity(bigger);
}

void mergePair(ComId comA, ComId comB, double score) {
    --newNumCOM;
    if (score >= 2) {
        swapAndDeleteComID(comB, comA);
    } else {
        unionComID(comB, comA, n_interH);
    }
}

}  // namespace telvo
