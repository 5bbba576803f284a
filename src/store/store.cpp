// The store's variables, the creation procedures, the marking stamp and the checked list
// operations that every other layer appends through; the resets of the speed structures
// (speed.h) are reached from resetStore.
#include "store/store.h"

#include <algorithm>
#include <new>

#include "store/fail.h"
#include "store/speed.h"
#include "store/speed_internal.h"

namespace telvo {

std::uint32_t N = 0;
std::uint32_t M = 0;
std::uint32_t numCOM = 0;
std::uint32_t newNumCOM = 0;
std::uint32_t n_interG = 0;
std::uint32_t n_interH = 0;
std::uint32_t curStamp = 0;
std::uint32_t maxDegree = 0;
std::uint32_t maxn_ComID = 0;
std::uint32_t maxnumCid = 0;
std::uint32_t maxOutliers = 0;
double OVERLAP_THRESHOLD = 0.75;

List degree;
std::vector<List> adjList;
List numCid;
std::vector<List> Cid;
List n_ComID;
std::vector<List> ComID;
List numEdgeList;
List countInt;
bool growMode = false;
std::uint32_t nodeIdLimit = MAX_N;
std::uint32_t degreeLimit = DEFAULT_DEG;
std::uint32_t nodeCidLimit = MAX_NODE_CID;
std::uint32_t comIdLimit = MULTI_N;
std::uint32_t interGLimit = MAX_DATA_LIST;
std::uint32_t interHLimit = MAX_NODE_INTER;

namespace {

List interGRoom(MAX_DATA_LIST);
List interHRoom(MAX_NODE_INTER);

}  // namespace

std::uint32_t* interG = interGRoom.data();
std::uint32_t* interH = interHRoom.data();

void setGrowMode(bool on) {
    growMode = on;
    nodeIdLimit = on ? GROW_MAX_N : MAX_N;
    degreeLimit = on ? NO_BOUND : DEFAULT_DEG;
    nodeCidLimit = on ? NO_BOUND : MAX_NODE_CID;
    comIdLimit = on ? NO_BOUND : MULTI_N;
    interGLimit = on ? NO_BOUND : MAX_DATA_LIST;
    interHLimit = on ? NO_BOUND : MAX_NODE_INTER;
}

void roomInInterG(std::uint32_t n) {
    if (n < interGRoom.size()) return;
    interGRoom.resize(std::max<std::size_t>(2 * interGRoom.size(), std::size_t{n} + 1));
    interG = interGRoom.data();
}

void roomInInterH(std::uint32_t n) {
    if (n < interHRoom.size()) return;
    interHRoom.resize(std::max<std::size_t>(2 * interHRoom.size(), std::size_t{n} + 1));
    interH = interHRoom.data();
}

namespace {

// Sizes a top-level array; false when the memory cannot be had.
template <typename T>
bool tryAssign(std::vector<T>& array, std::size_t n) {
    try {
        std::vector<T>(n).swap(array);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

template <typename T>
void assignOrExit(std::vector<T>& array, std::size_t n, const char* message) {
    if (!tryAssign(array, n)) printErrorAndExit(message);
}

// Stores x at slot pos of a growing list; pos is never beyond the slots used so far.
void storeSlot(List& slots, std::uint32_t pos, std::uint32_t x) {
    if (pos < slots.size()) {
        slots[pos] = x;
    } else {
        slots.resize(pos);
        slots.push_back(x);
    }
}

}  // namespace

void initDegree() {
    assignOrExit(degree, N + 1, "Error: Not enough memory for degree[] in initDegree()");
}

void initAdjList() {
    assignOrExit(adjList, N + 1, "Error: Not enough memory for adjList[] in readFromFile()");
    maxDegree = 0;
    for (NodeId a = 1; a <= N; ++a) {
        if (degree[a] == 0) continue;
        if (degree[a] > degreeLimit)
            printErrorAndExit("Error: degree[a] > DEFAULT_DEG in initAdjList()");
        maxDegree = std::max(maxDegree, degree[a]);
        try {
            adjList[a].reserve(degree[a]);
        } catch (const std::bad_alloc&) {
            printErrorAndExit("Error: !adjList[a] in initAdjList()");
        }
    }
}

void initCid_numCid_countInt() {
    bool ok = tryAssign(numCid, N + 1);
    ok = tryAssign(countInt, std::size_t{N} + 1) && ok;
    ok = tryAssign(Cid, N + 1) && ok;
    if (!ok) printErrorAndExit("Error: !Cid || !numCid || !countInt in initCid_numCid_countInt()");
    // Every node's community list exists from here on; its slots are taken as it fills.
}

void initComID_n_ComID_numEdgeList() {
    // Room for the first ids; the arrays grow as ids are taken (ensureSlot), never past what
    // the run uses.
    assignOrExit(ComID, FIRST_COM_SLOTS, "Error: !ComID[] in initComID_n_ComID_numEdgeList()");
    assignOrExit(n_ComID, FIRST_COM_SLOTS,
                 "Error: Not enough memory for n_ComID[] in initComID_n_ComID_numEdgeList()");
    if (countInt.size() < FIRST_COM_SLOTS) countInt.resize(FIRST_COM_SLOTS, 0u);
    assignOrExit(numEdgeList, FIRST_COM_SLOTS,
                 "Error: Not enough memory for numEdgeList[] in initComID_n_ComID_numEdgeList()");
}

namespace {

std::vector<void (*)()>& registeredResets() {
    static std::vector<void (*)()> resets;
    return resets;
}

}  // namespace

bool registerReset(void (*reset)()) {
    registeredResets().push_back(reset);
    return true;
}

void resetStore() {
    N = M = numCOM = newNumCOM = n_interG = n_interH = curStamp = 0;
    maxDegree = maxn_ComID = maxnumCid = maxOutliers = 0;
    OVERLAP_THRESHOLD = 0.75;
    List().swap(degree);
    std::vector<List>().swap(adjList);
    List().swap(numCid);
    std::vector<List>().swap(Cid);
    List().swap(n_ComID);
    std::vector<List>().swap(ComID);
    List().swap(numEdgeList);
    List().swap(countInt);
    for (void (*reset)() : registeredResets()) reset();
}

void nextStamp() {
    if (curStamp >= STAMP_TOP) {
        std::fill(countInt.begin(), countInt.end(), 0u);
        curStamp = 0;
    }
    ++curStamp;
}

void growNodeIds(NodeId u) {
    if (u <= N) return;
    checkRoomForNodeId(u, "growNodeIds");
    N = u;
    const std::size_t size = std::size_t{N} + 1;
    // geometric steps, so that ids arriving one by one cost no more than a copy each time
    // the arrays double
    const auto fit = [size](auto& array) {
        if (array.size() >= size) return;
        if (array.capacity() < size) array.reserve(std::max(size, array.size() + array.size() / 2));
        array.resize(size);
    };
    fit(degree);
    fit(adjList);
    fit(numCid);
    fit(Cid);
    fit(countInt);
    if (bitRows.kept) {
        fit(bitRows.of);
        for (std::vector<std::uint64_t>& row : bitRows.rows) row.resize(rowWordCount(), 0u);
    }
    if (tracked.on) growTrackedNodes(size);
}

namespace {

void beforeListChange(NodeId u) {
    FoundingScratch& scratch = founding.ofWorker[0];
    if (u == scratch.neighboursOf) forgetNeighbours(adjacency(), scratch);
}

}  // namespace

void appendNeighbour(NodeId u, NodeId x, const char* fullMessage) {
    if (degree[u] >= degreeLimit) printErrorAndExit(fullMessage);
    beforeListChange(u);
    storeSlot(adjList[u], degree[u], x);
    ++degree[u];
    if (bitRows.kept) noteRowEntryAdded(u, x);
    if (tracked.on) noteAdjacencyChange(u, x, true);
}

void removeNeighbourAt(NodeId u, std::uint32_t pos) {
    const NodeId x = adjList[u][pos];
    beforeListChange(u);
    removeAt(adjList[u], degree[u], pos);
    if (bitRows.kept) noteRowEntryRemoved(u, x);
    if (tracked.on) noteAdjacencyChange(u, x, false);
}

void dropAllNeighbours(NodeId u) {
    beforeListChange(u);
    if (bitRows.kept) noteRowDropped(u);
    if (tracked.on) {
        for (std::uint32_t i = 0; i < degree[u]; ++i) noteAdjacencyChange(u, adjList[u][i], false);
    }
    degree[u] = 0;
}

void appendCid(NodeId u, ComId c, const char* fullMessage) {
    if (numCid[u] >= nodeCidLimit) printErrorAndExit(fullMessage);
    storeSlot(Cid[u], numCid[u], c);
    ++numCid[u];
    if (tracked.on) noteCidAppended(u);
}

void clearCid(NodeId u) {
    numCid[u] = 0;
    if (tracked.on) markUnclean(u);
}

std::uint32_t findFirst(const List& list, std::uint32_t count, std::uint32_t x) {
    for (std::uint32_t i = 0; i < count; ++i) {
        if (list[i] == x) return i;
    }
    return count;
}

void removeAt(List& list, std::uint32_t& count, std::uint32_t pos) {
    for (std::uint32_t i = pos + 1; i < count; ++i) list[i - 1] = list[i];
    --count;
}

List allocList(std::size_t n, const char* allocMessage) {
    try {
        return List(n);
    } catch (const std::bad_alloc&) {
        printErrorAndExit(allocMessage);
    }
}

ComId takeNewComId() {
    if (!tracked.on) {
        ensureSlot(numCOM + 1);
        return ++numCOM;
    }
    if (numCOM == 0) tracked.firstSlot = tracked.topCom + 1;
    ++numCOM;
    ++tracked.topCom;
    ensureSlot(tracked.topCom);
    tracked.slotWeight[tracked.topCom] = 1;
    return tracked.topCom;
}

void createCommunity(ComId c, const std::uint32_t* members, std::uint32_t count,
                     std::uint32_t edges, const char* allocMessage) {
    ComID[c] = allocList(count, allocMessage);
    std::copy_n(members, count, ComID[c].begin());
    numEdgeList[c] = edges;
    n_ComID[c] = count;
    if (!tracked.on) return;
    for (std::uint32_t i = 0; i < count; ++i) noteFoundingMember(c, members[i]);
    ++tracked.numLive;
    markDirty(c);
}

void appendMember(ComId c, NodeId x, const char* allocMessage) {
    if (tracked.on) noteJoining(c, x);
    List grown = allocList(std::size_t{n_ComID[c]} + 1, allocMessage);
    std::copy_n(ComID[c].begin(), n_ComID[c], grown.begin());
    grown[n_ComID[c]] = x;
    ComID[c] = std::move(grown);
    ++n_ComID[c];
    if (!tracked.on) return;
    noteMemberAdded(c, x);
    markDirty(c);
}

void appendMembers(ComId c, const NodeId* members, std::uint32_t count) {
    if (count == 0) return;
    const std::uint32_t n = n_ComID[c];
    if (ComID[c].size() < std::size_t{n} + count) ComID[c].resize(std::size_t{n} + count);
    std::copy_n(members, count, ComID[c].begin() + n);
    n_ComID[c] = n + count;
    if (!tracked.on) return;
    for (std::uint32_t i = 0; i < count; ++i) noteMemberAdded(c, members[i]);
    tracked.endsKnown[c] = 0;
    markDirty(c);
}

void removeMemberAt(ComId c, std::uint32_t pos) {
    const NodeId x = ComID[c][pos];
    removeAt(ComID[c], n_ComID[c], pos);
    if (!tracked.on) return;
    noteMemberRemoved(c, x);
    noteLeaving(c, x);
    markDirty(c);
    if (n_ComID[c] == 0) noteEmptied(c);
}

void replaceMembers(ComId c, List&& members, std::uint32_t count) {
    if (tracked.on) {
        for (std::uint32_t i = 0; i < n_ComID[c]; ++i) noteMemberRemoved(c, ComID[c][i]);
        tracked.hasRepeats[c] = 0;
        tracked.endsKnown[c] = 0;
        for (std::uint32_t i = 0; i < count; ++i) noteMemberAdded(c, members[i]);
        markDirty(c);
    }
    ComID[c] = std::move(members);
    n_ComID[c] = count;
}

void setEdgeCount(ComId c, std::uint32_t edges) {
    if (numEdgeList[c] == edges) return;
    numEdgeList[c] = edges;
    if (tracked.on) markDirty(c);
}

void emptyCommunity(ComId c) {
    if (tracked.on && n_ComID[c] > 0) {
        for (std::uint32_t i = 0; i < n_ComID[c]; ++i) noteMemberRemoved(c, ComID[c][i]);
        noteEmptied(c);
        tracked.endsKnown[c] = 0;
    }
    n_ComID[c] = 0;
}

void releaseCommunity(ComId c) {
    emptyCommunity(c);
    numEdgeList[c] = 0;
    List().swap(ComID[c]);
    if (tracked.on) tracked.hasRepeats[c] = 0;
}

}  // namespace telvo
