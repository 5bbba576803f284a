// The density threshold and the set primitives every community algorithm shares.
// Temporary sets use the marking stamp; interG and interH are refilled by their makers and
// stay valid until the next call of the same procedure.
#include <algorithm>
#include <array>
#include <cmath>

#include "store/fail.h"
#include "store/speed.h"

namespace telvo {

SharedWalk sharedWalk;

namespace {

// What the primitives keep between calls: the counts of countNeighborsInComs (zero between
// counts but for the entries touched), the bounds of numEntriesIfAtLeast and the bits of the
// list numEntriesAmong counts in (empty between counts).
struct PrimitiveScratch {
    List neighbourEntries;  // neighbourEntries[c]: entries naming c in the neighbours' lists
    List neighbourTouched;  // the c with neighbourEntries[c] > 0
    std::vector<std::uint64_t> mostAfter;
    NodeBits listed;  // the nodes of the list numEntriesAmong counts in, while it counts
};
PrimitiveScratch primitiveScratch;

[[maybe_unused]] const bool registered = registerReset([] {
    sharedWalk = SharedWalk();
    primitiveScratch = PrimitiveScratch();
});

// floor(m^((m-1)/m)) for m node pairs, the shared core of both threshold rules. Within the
// store's limits the rule's 32-bit product does not wrap; beyond them (--grow) it is taken in
// 64 bits, and a threshold past the 32-bit counts saturates (no count reaches it).
std::uint32_t pairPower(std::uint32_t n) {
    if (!growMode) {
        const std::uint32_t m = n * (n - 1) / 2;
        const double e = static_cast<double>(m - 1) / static_cast<double>(m);
        return static_cast<std::uint32_t>(std::pow(static_cast<double>(m), e));
    }
    const std::uint64_t m = std::uint64_t{n} * (n - 1) / 2;
    const double e = static_cast<double>(m - 1) / static_cast<double>(m);
    const double r = std::pow(static_cast<double>(m), e);
    return r >= 4294967295.0 ? NO_BOUND : static_cast<std::uint32_t>(r);
}

std::array<std::uint32_t, 1001> buildMinEdgeTable() {
    std::array<std::uint32_t, 1001> table{};
    for (std::uint32_t n = 2; n <= 1000; ++n) table[n] = pairPower(n) + 1;
    table[5] = 9;  // five nodes need nine of their ten pairs, not the eight the rule gives
    return table;
}

const std::array<std::uint32_t, 1001> minEdges = buildMinEdgeTable();

}  // namespace

std::uint32_t minEdgeTable(std::uint32_t n) { return minEdges[n]; }

std::uint32_t findSuffice(std::uint32_t n) {
    if (n > N) printErrorAndExit("Error: n > N in findSuffice()");
    return pairPower(n);
}

std::uint32_t edgeThreshold(std::uint32_t n) {
    return n <= 1000 ? minEdgeTable(n) : findSuffice(n);
}

void findIntersectionLinearG(NodeId nodeA, NodeId nodeB) {
    n_interG = 0;
    if (nodeA > N || nodeB > N) {
        printErrorAndExit("Error: nodeA>N || nodeB>N in findIntersectionLinearG()");
    }
    nextStamp();
    // marks: the neighbours of nodeA, by node id
    for (std::uint32_t i = 0; i < degree[nodeA]; ++i) countInt[adjList[nodeA][i]] = curStamp;
    for (std::uint32_t i = 0; i < degree[nodeB]; ++i) {
        const NodeId w = adjList[nodeB][i];
        if (countInt[w] != curStamp) continue;
        if (n_interG + 2 >= interGLimit) {
            printErrorAndExit("Error: n_interG >= MAX_DATA_LIST-2 in findIntersectionLinearG()");
        }
        roomInInterG(n_interG + 2);
        interG[n_interG++] = w;
    }
    if (n_interG > 0) {
        interG[n_interG++] = nodeA;
        interG[n_interG++] = nodeB;
    }
}

void markNodes(ComId comID) {
    // While tracking, comID is a slot; the new community's id is numCOM.
    if ((tracked.on ? numCOM : comID) >= comIdLimit) {
        printErrorAndExit("Error: comID >= MULTI_N in markNodes()");
    }
    for (std::uint32_t i = 0; i < n_interG; ++i) {
        appendCid(interG[i], comID, "Error: numCid[interG[i]] >= MAX_NODE_CID in markNodes()");
    }
}

std::uint32_t numEdgesInside(const std::uint32_t* list, std::uint32_t count) {
    return numEntriesInside(list, count) / 2;
}

// Each list position's node has at most min(its degree, distinct nodes - 1) entries into the
// list's set when no adjacency list repeats an entry or names its own node; the count stops
// (or never starts) once even that many for every remaining position cannot reach need.
std::uint32_t numEntriesIfAtLeast(const std::uint32_t* list, std::uint32_t count,
                                  std::uint32_t need) {
    if (!tracked.on || !tracked.adjacencySimple) return numEntriesInside(list, count);
    if (count < 2) return 0;
    nextStamp();
    // marks: the nodes of the list, by node id
    std::uint32_t distinct = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (countInt[list[i]] == curStamp) continue;
        countInt[list[i]] = curStamp;
        ++distinct;
    }
    // most[i]: the entries positions i.. can still bring
    std::vector<std::uint64_t>& most = primitiveScratch.mostAfter;
    most.resize(std::size_t{count} + 1);
    most[count] = 0;
    for (std::uint32_t i = count; i-- > 0;) {
        most[i] = most[i + 1] + std::min(degree[list[i]], distinct - 1);
    }
    if (most[0] < need) return 0;
    std::uint64_t ends = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const NodeId x = list[i];
        for (std::uint32_t j = 0; j < degree[x]; ++j) {
            if (countInt[adjList[x][j]] == curStamp) ++ends;
        }
        if (ends + most[i + 1] < need) return static_cast<std::uint32_t>(ends);
    }
    return static_cast<std::uint32_t>(ends);
}

namespace {

// Entries of x into the count nodes of list, whose bits are set in listed: from x's row where
// that is shorter, else from x's neighbours. Neither loop branches on what it reads.
std::uint32_t entriesIntoListed(NodeId x, const std::uint32_t* list, std::uint32_t count,
                                const std::uint64_t* listed) {
    const std::uint32_t d = degree[x];
    if (count < d && hasRow(x)) return bitsNamed(rowWords(x), list, count);
    return bitsNamed(listed, adjList[x].data(), d);
}

// The nodes of a list that holds each node once, as bits for the time of one count.
class ListedNodes {
public:
    ListedNodes(const std::uint32_t* list, std::uint32_t count) : list_(list), count_(count) {
        NodeBits& bits = primitiveScratch.listed;
        bits.fit(std::size_t{N} + 1);
        for (std::uint32_t i = 0; i < count; ++i) bits.add(list[i]);
    }
    ~ListedNodes() {
        NodeBits& bits = primitiveScratch.listed;
        for (std::uint32_t i = 0; i < count_; ++i) bits.drop(list_[i]);
    }
    ListedNodes(const ListedNodes&) = delete;
    ListedNodes& operator=(const ListedNodes&) = delete;
    const std::uint64_t* words() const { return primitiveScratch.listed.words.data(); }

private:
    const std::uint32_t* list_;
    std::uint32_t count_;
};

}  // namespace

std::uint32_t numEntriesAmong(const std::uint32_t* list, std::uint32_t count) {
    if (count < 2) return 0;
    const ListedNodes listed(list, count);
    std::uint32_t ends = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        ends += entriesIntoListed(list[i], list, count, listed.words());
    }
    return ends;
}

std::uint64_t numEntriesAmongDeciding(const std::uint32_t* list, std::uint32_t count,
                                      std::uint64_t need) {
    if (count < 2) return 0;
    const ListedNodes listed(list, count);
    // left: what the positions not yet counted can still bring, at most count - 1 each
    std::uint64_t left = 0;
    for (std::uint32_t i = 0; i < count; ++i) left += std::min(degree[list[i]], count - 1);
    std::uint64_t ends = 0;
    for (std::uint32_t i = 0; i < count && ends < need && ends + left >= need; ++i) {
        left -= std::min(degree[list[i]], count - 1);
        ends += entriesIntoListed(list[i], list, count, listed.words());
    }
    return ends;
}

std::uint32_t numEntriesInside(const std::uint32_t* list, std::uint32_t count) {
    if (count < 2) return 0;
    nextStamp();
    // marks: the nodes of the list, by node id
    for (std::uint32_t i = 0; i < count; ++i) countInt[list[i]] = curStamp;
    std::uint32_t ends = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const NodeId x = list[i];
        for (std::uint32_t j = 0; j < degree[x]; ++j) {
            if (countInt[adjList[x][j]] == curStamp) ++ends;
        }
    }
    return ends;
}

namespace {

void appendShared(NodeId w) {
    if (n_interH >= interHLimit) {
        printErrorAndExit("Error: n_interH >= MAX_NODE_INTER in findComIDIntersection()");
    }
    roomInInterH(n_interH);
    interH[n_interH++] = w;
}

// With comB holding each member once, interH is the set of nodes both hold: which of them
// its readers never ask (they count it and count the edges inside it), so the smaller
// community is walked and the other, its members marked, answers.
// Walks side, whose members are each held once, and keeps those the other holds; notes for
// the score's bound how many entries the others can have into side.
template <typename Holds>
void sharedOfSide(ComId side, Holds inOther) {
    const std::uint32_t most = n_ComID[side] - 1;
    std::uint64_t outside = 0;
    for (std::uint32_t i = 0; i < n_ComID[side]; ++i) {
        const NodeId w = ComID[side][i];
        if (inOther(w)) {
            appendShared(w);
        } else {
            outside += std::min(degree[w], most);
        }
    }
    sharedWalk.walkedSide = side;
    sharedWalk.outsideReach = outside;
}

// Walks side (held once per member) and keeps those other holds: from other's marks, made
// now unless asking memberOf of side's members costs less than marking other.
void sharedOfSideWith(ComId side, ComId other) {
    if (marksOf(other) == nullptr) {
        std::uint64_t asks = 0;
        for (std::uint32_t i = 0; i < n_ComID[side] && asks < n_ComID[other]; ++i) {
            asks += tracked.memberOf[ComID[side][i]].size();
        }
        if (asks < n_ComID[other]) {
            sharedOfSide(side, [other](NodeId w) { return holds(other, w); });
            return;
        }
    }
    const NodeBitSet& marks = markMembers(other);
    sharedOfSide(side, [&marks](NodeId w) { return marks.has(w); });
}

void sharedMembersBySmallerSide(ComId comA, ComId comB) {
    if (n_ComID[comB] <= n_ComID[comA]) {
        sharedOfSideWith(comB, comA);
        return;
    }
    if (!tracked.hasRepeats[comA]) {
        sharedOfSideWith(comA, comB);
        return;
    }
    const NodeBitSet& inB = markMembers(comB);
    nextStamp();
    // marks: the members of comA already walked, by node id
    for (std::uint32_t i = 0; i < n_ComID[comA]; ++i) {
        const NodeId w = ComID[comA][i];
        if (countInt[w] == curStamp) continue;
        countInt[w] = curStamp;
        if (inB.has(w)) appendShared(w);
    }
}

}  // namespace

void findComIDIntersectionH(ComId comA, ComId comB) {
    n_interH = 0;
    sharedWalk.walkedSide = 0;
    if (comA >= n_ComID.size() || comB >= n_ComID.size()) {
        printErrorAndExit("Error: comA>=MULTI_N || comB >=MULTI_N in findComIDIntersectionH()");
    }
    if (n_ComID[comA] == 0 || n_ComID[comB] == 0) return;
    if (tracked.on && !tracked.hasRepeats[comB]) {
        sharedMembersBySmallerSide(comA, comB);
        return;
    }
    nextStamp();
    // marks: the members of comA, by node id
    for (std::uint32_t i = 0; i < n_ComID[comA]; ++i) countInt[ComID[comA][i]] = curStamp;
    for (std::uint32_t i = 0; i < n_ComID[comB]; ++i) {
        const NodeId w = ComID[comB][i];
        if (countInt[w] != curStamp) continue;
        if (n_interH >= interHLimit) {
            printErrorAndExit("Error: n_interH >= MAX_NODE_INTER in findComIDIntersection()");
        }
        roomInInterH(n_interH);
        interH[n_interH++] = w;
    }
}

bool countNeighborsInComs(NodeId u) {
    List& entries = primitiveScratch.neighbourEntries;
    List& touched = primitiveScratch.neighbourTouched;
    for (const ComId c : touched) entries[c] = 0;
    touched.clear();
    if (entries.size() < n_ComID.size()) entries.resize(n_ComID.size(), 0u);
    for (std::uint32_t i = 0; i < degree[u]; ++i) {
        if (adjList[u][i] == u) return false;
    }
    for (std::uint32_t i = 0; i < degree[u]; ++i) {
        const NodeId w = adjList[u][i];
        for (std::uint32_t j = 0; j < numCid[w]; ++j) {
            const ComId c = Cid[w][j];
            if (entries[c]++ == 0) touched.push_back(c);
        }
    }
    return true;
}

std::uint32_t neighborsInCom(ComId c) {
    const List& entries = primitiveScratch.neighbourEntries;
    return n_ComID[c] == 0 || c >= entries.size() ? 0 : entries[c];
}

std::uint32_t numNeighborsInCom(NodeId u, ComId c) {
    if (n_ComID[c] == 0) return 0;
    std::uint32_t count = 0;
    for (std::uint32_t i = 0; i < degree[u]; ++i) {
        const NodeId w = adjList[u][i];
        for (std::uint32_t j = 0; j < numCid[w]; ++j) {
            if (Cid[w][j] == c) ++count;
        }
    }
    return count;
}

bool isInSameCS(NodeId a, NodeId b, ComId bound) {
    if (a > N || a == 0 || b > N || b == 0) {
        printErrorAndExit("Error: a>N || a<=0 || b>N || b<=0 in isInSameCS()");
    }
    nextStamp();
    if (numCid[a] == 0 || numCid[b] == 0) return false;
    // marks: the non-empty communities of a, by community id
    for (std::uint32_t i = 0; i < numCid[a]; ++i) {
        const ComId c = Cid[a][i];
        if (c == 0 || c > lastSlot())
            printErrorAndExit("Error: comid>numCOM || comid<=0 in isInSameCS1()");
        if (n_ComID[c] > 0) countInt[c] = curStamp;
    }
    for (std::uint32_t i = 0; i < numCid[b]; ++i) {
        const ComId c = Cid[b][i];
        if (c == 0 || c > lastSlot()) printErrorAndExit("Error: x>numCOM ||x<=0 in isInSameCS2()");
        if (countInt[c] == curStamp && c > bound) return true;
    }
    return false;
}

// Counts in countInt instead of intersecting lists: after the first node's communities are
// lifted to stamp s, a community's entry reaches s + i exactly when it holds the first i + 1
// nodes of the list. The increment for node i is taken only from s + i - 1, so a community
// named twice in one node's list (a repeated base-file pair can do that) still counts once
// and no entry ever passes curStamp.
bool isDuplicateCom(const std::uint32_t* list, std::uint32_t count) {
    nextStamp();
    const std::uint32_t s = curStamp;
    const NodeId first = list[0];
    for (std::uint32_t j = 0; j < numCid[first]; ++j) {
        const ComId c = Cid[first][j];
        if (c == 0 || c > lastSlot())
            printErrorAndExit("Error: comid>numCOM ||comid<=0 in isDuplicateCom1()");
        if (n_ComID[c] > 0) countInt[c] = s;
    }
    for (std::uint32_t i = 1; i + 1 < count; ++i) {
        const NodeId x = list[i];
        for (std::uint32_t j = 0; j < numCid[x]; ++j) {
            const ComId c = Cid[x][j];
            if (c == 0 || c > lastSlot())
                printErrorAndExit("Error: comid>numCOM || comid<=0 in isDuplicateCom2()");
            if (n_ComID[c] > 0 && countInt[c] == s + i - 1) ++countInt[c];
        }
    }
    curStamp += count - 2;
    const NodeId last = list[count - 1];
    for (std::uint32_t j = 0; j < numCid[last]; ++j) {
        const ComId c = Cid[last][j];
        if (c > lastSlot()) printErrorAndExit("Error: comid > numCOM in isDuplicateCom3()");
        if (countInt[c] == curStamp && n_ComID[c] > 0) return true;
    }
    return false;
}

}  // namespace telvo
