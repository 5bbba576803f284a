// The process-wide store: the graph, the overlapping community cover in both directions,
// the marking stamp, the scratch lists and the statistics. Every layer reads and writes it
// directly; procedures take node ids and community ids.
//
// Per-node lists (adjList, Cid) have a fixed limit (DEFAULT_DEG, MAX_NODE_CID) but take
// memory only for the slots used so far: a list's vector grows by appends and never
// shrinks, and the count (degree, numCid) alone says how many slots are valid. Slots past
// the count are never read. Code indexes these lists by position and never keeps a pointer
// or iterator into one across an append, since an append may move it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace telvo {

// ---- limits -----------------------------------------------------------------------------

constexpr std::uint32_t MAX_N = 63732;            // node ids 1..MAX_N
constexpr std::uint32_t MULTI_N = 2 * MAX_N;      // community-indexed arrays; ids stay below it
constexpr std::uint32_t DEFAULT_DEG = 2500;       // neighbour entries of one node
constexpr std::uint32_t MAX_NODE_CID = 4000;      // community ids of one node
constexpr std::uint32_t MAX_DATA_LIST = 1000;     // capacity of interG
constexpr std::uint32_t MAX_NODE_INTER = 5000;    // capacity of interH
constexpr std::uint32_t STAMP_TOP = 4294957295u;  // last stamp before countInt is cleared
constexpr std::uint32_t FIRST_COM_SLOTS = 1024;   // community-indexed entries to start with

using NodeId = std::uint32_t;
using ComId = std::uint32_t;
using List = std::vector<std::uint32_t>;

// ---- capacities in use --------------------------------------------------------------------
// The limits above, unless the run follows the data (--grow): node ids then run to
// GROW_MAX_N, the node-indexed arrays are sized by the largest id seen, and lists, community
// ids, candidate sets, intersections and change groups have no bound of their own.

constexpr std::uint32_t GROW_MAX_N = 4294967294u;
constexpr std::uint32_t NO_BOUND = UINT32_MAX;

extern bool growMode;
extern std::uint32_t nodeIdLimit;   // largest node id a file may name
extern std::uint32_t degreeLimit;   // neighbour entries of one node
extern std::uint32_t nodeCidLimit;  // community ids of one node
extern std::uint32_t comIdLimit;    // community ids stay below it
extern std::uint32_t interGLimit;   // entries of interG
extern std::uint32_t interHLimit;   // entries of interH
// The capacities of the default run, or those that follow the data.
void setGrowMode(bool on);
// Makes node id u usable (--grow): every node-indexed array gets entries up to u, and N
// becomes u where it was lower. An id whose arrays would not fit ends the run
// (checkRoomForNodeId).
void growNodeIds(NodeId u);
// Bytes of node arrays per node id in a run with change files: 60 for the graph and the
// communities, 29 for the change tracking.
constexpr std::uint64_t NODE_ID_BYTES = 89;
// The least of the machine's memory, the process's address-space and data limits and its
// control group's memory limit, taken once.
std::uint64_t memoryTheProcessMayHave();
// Ends the run, naming u and the bytes, when node arrays up to id u would take more than
// memoryTheProcessMayHave(); procedure names the caller in the message.
void checkRoomForNodeId(NodeId u, const char* procedure);

// ---- scalars ----------------------------------------------------------------------------

extern std::uint32_t N;            // node-id bound; MAX_N once the base file is read
extern std::uint32_t M;            // accepted pairs of the base file
extern std::uint32_t numCOM;       // highest community id in use
extern std::uint32_t newNumCOM;    // ids left after a merging round; start of tiny communities
extern std::uint32_t n_interG;     // length of interG
extern std::uint32_t n_interH;     // length of interH
extern std::uint32_t curStamp;     // current mark value of countInt; no entry exceeds it
extern std::uint32_t maxDegree;    // largest degree of the base graph
extern std::uint32_t maxn_ComID;   // largest community after the unassigned-vertex pass
extern std::uint32_t maxnumCid;    // most communities of one node after that pass
extern std::uint32_t maxOutliers;  // ids without any neighbour in a community, in that pass
extern double OVERLAP_THRESHOLD;   // merging threshold, from the command line

// ---- node-indexed arrays (N + 1 entries; entry 0 unused) ---------------------------------

extern List degree;                // degree[u]: valid neighbour slots of u
extern std::vector<List> adjList;  // adjList[u][0..degree[u]): neighbours in arrival order
extern List numCid;                // numCid[u]: valid community slots of u
extern std::vector<List> Cid;      // Cid[u][0..numCid[u]): communities of u (may be stale)

// ---- community-indexed arrays (MULTI_N entries; entry 0 unused) --------------------------

extern List n_ComID;             // n_ComID[c]: member count; 0 = empty, readers skip it
extern std::vector<List> ComID;  // ComID[c][0..n_ComID[c]): members; empty when released
extern List numEdgeList;         // numEdgeList[c]: internal edge count as kept by the rules

// ---- marking stamp and scratch lists ------------------------------------------------------

// marks by node id or community id as the current user chooses: N + 1 entries, or as many as
// the community-indexed arrays where they are longer
extern List countInt;
extern std::uint32_t* interG;  // common neighbours, then the two nodes (interGLimit entries)
extern std::uint32_t* interH;  // shared members of two communities (interHLimit entries)
// Room for entry n of interG (interH) where the capacities follow the data.
void roomInInterG(std::uint32_t n);
void roomInInterH(std::uint32_t n);

// A set of ids emptied in constant time, like countInt with curStamp, but owned by one user:
// it outlives calls of procedures that take stamps, so a caller can keep it across them.
struct MarkSet {
    List mark;  // mark[x] == stamp: x is in the set
    std::uint32_t stamp = 0;
    // Empties the set and makes room for ids below size.
    void clear(std::size_t size) {
        if (mark.size() < size) mark.resize(size, 0u);
        if (stamp == UINT32_MAX) {
            std::fill(mark.begin(), mark.end(), 0u);
            stamp = 0;
        }
        ++stamp;
    }
    void add(std::uint32_t x) { mark[x] = stamp; }
    void drop(std::uint32_t x) { mark[x] = 0; }
    bool has(std::uint32_t x) const { return mark[x] == stamp; }
    void release() {
        List().swap(mark);
        stamp = 0;
    }
};

// A set of node ids as one bit each, emptied by dropping what was added: small enough for
// every worker to keep its own.
struct NodeBits {
    std::vector<std::uint64_t> words;
    void fit(std::size_t size) {
        if (words.size() * 64 < size) words.resize((size + 63) / 64, 0u);
    }
    void add(std::uint32_t x) { words[x >> 6] |= std::uint64_t{1} << (x & 63); }
    void drop(std::uint32_t x) { words[x >> 6] &= ~(std::uint64_t{1} << (x & 63)); }
    bool has(std::uint32_t x) const { return (words[x >> 6] >> (x & 63)) & 1u; }
};

// NodeBits that remember what they were given, so that emptying them costs what was added
// (or one pass over the words where more was added than they have).
struct NodeBitSet {
    NodeBits bits;
    List added;
    bool addedOverflow = false;
    void clear(std::size_t size) {
        if (addedOverflow) {
            std::fill(bits.words.begin(), bits.words.end(), 0u);
        } else {
            for (const std::uint32_t x : added) bits.drop(x);
        }
        added.clear();
        addedOverflow = false;
        bits.fit(size);
    }
    void add(std::uint32_t x) {
        bits.add(x);
        if (addedOverflow) return;
        if (added.size() >= bits.words.size()) {
            addedOverflow = true;
        } else {
            added.push_back(x);
        }
    }
    void drop(std::uint32_t x) { bits.drop(x); }
    bool has(std::uint32_t x) const { return bits.has(x); }
    void release() {
        std::vector<std::uint64_t>().swap(bits.words);
        List().swap(added);
        addedOverflow = false;
    }
};

// What one founding decision works in: the neighbours of one node, marked (the node whose
// common neighbours with many others are asked in a row: re-seeding tries every neighbour of
// one member after another, the base edges come grouped by their first end), and the
// candidate set being decided. Each worker has its own; the main thread's is the first.
struct alignas(64) FoundingScratch {
    NodeBits neighbours;
    NodeId neighboursOf = 0;  // whose neighbours are marked; 0 for none
    NodeBits common;
    List candidates;  // the candidates of the last decision: its first numCandidates entries
    std::uint32_t numCandidates = 0;
};
extern std::vector<FoundingScratch> foundingScratch;
// Marks the neighbours of u (nothing to do when they are marked already).
void markNeighboursOf(FoundingScratch& scratch, NodeId u);
// Drops the marks while the list they were made from is unchanged; a change to that node's
// list drops them in the main thread's scratch before it is made.
void forgetNeighbours(FoundingScratch& scratch);

// Bit rows of the adjacency of high-degree nodes: whether y is a neighbour of u in one probe
// where u's list is long. A row says only whether an entry is there, not how often, so rows
// are kept only while no list repeats an entry or names its own node (rowsKept): from the
// start of the dynamic stage, until the first such link.
// A node gets a row when its degree reaches rowDegree(): ROW_DEGREE, or more where node ids
// run so far that a row (N bits) would outweigh its list sixteen times over.
constexpr std::uint32_t ROW_DEGREE = 128;
inline std::uint32_t rowDegree() { return std::max(ROW_DEGREE, N / 512); }
extern bool rowsKept;
extern List rowOf;  // rowOf[u]: 1 + the index of u's row in adjRows, 0 for none
extern std::vector<std::vector<std::uint64_t>> adjRows;
inline bool hasRow(NodeId u) { return rowsKept && rowOf[u] != 0; }
inline bool rowHas(NodeId u, NodeId y) { return (adjRows[rowOf[u] - 1][y >> 6] >> (y & 63)) & 1u; }
// Rows for every node of degree rowDegree() or more; rowsKept from here on.
void startRows();
// Whether no adjacency list repeats an entry or names its own node.
bool listsAreSimple();
// No row from here on.
void dropRows();

// ---- creation and release ---------------------------------------------------------------

void initDegree();
void initAdjList();
void initCid_numCid_countInt();
void initComID_n_ComID_numEdgeList();
// Releases every array and sets every scalar back to its start value (tests, and the end of
// the run).
void resetStore();

// Starts a new marked set: afterwards no entry of countInt equals curStamp.
void nextStamp();

// ---- checked list operations --------------------------------------------------------------
// Each append tests the count against the list's limit and ends the run with the given
// message when the list is full, so the check cannot be skipped. Every change to a member
// array, an edge count, an adjacency list or a community list goes through these, so that
// the change tracking below sees each change at the one place it happens.

void appendNeighbour(NodeId u, NodeId x, const char* fullMessage);
// Removes the neighbour entry at pos of u's list: later entries move down one place.
void removeNeighbourAt(NodeId u, std::uint32_t pos);
// Drops every neighbour entry of u (degree[u] = 0); the slots stay for later arrivals.
void dropAllNeighbours(NodeId u);
void appendCid(NodeId u, ComId c, const char* fullMessage);
// Forgets every community u lists (numCid[u] = 0).
void clearCid(NodeId u);
// Position of the first x among the first count entries of list, or count when absent.
std::uint32_t findFirst(const List& list, std::uint32_t count, std::uint32_t x);
// Removes the entry at pos from the first count entries: later entries move down one place.
void removeAt(List& list, std::uint32_t& count, std::uint32_t pos);

// The id of a new community: numCOM + 1 (while tracking, a fresh slot). Checks nothing.
ComId takeNewComId();
// Fills the new community c with count members, in order, and its edge count.
void createCommunity(ComId c, const std::uint32_t* members, std::uint32_t count,
                     std::uint32_t edges, const char* allocMessage);
// Gives community c a member array one entry longer: its members in order, then x.
void appendMember(ComId c, NodeId x, const char* allocMessage);
// Appends count members, in order, that c does not hold yet (an array with room to grow).
void appendMembers(ComId c, const NodeId* members, std::uint32_t count);
// Removes the member at pos: later members move down one place; the array keeps its size.
void removeMemberAt(ComId c, std::uint32_t pos);
// Replaces the members of c by the first count entries of members (which it takes over).
void replaceMembers(ComId c, List&& members, std::uint32_t count);
void setEdgeCount(ComId c, std::uint32_t edges);
// Counts c as empty (n_ComID[c] = 0) but keeps its member array, for re-seeding from it.
void emptyCommunity(ComId c);
// Empties community c: no members, no edges, its member array released.
void releaseCommunity(ComId c);
// An array of n entries, or the end of the run with the message when it cannot be had.
List allocList(std::size_t n, const char* allocMessage);

// ---- change tracking (the dynamic stage) ----------------------------------------------------
// From startTracking() on, the merging after a change visits only what changed since the
// last merge call that merged nothing (the last stable state); see merging.cpp for why that
// cannot change a result. For it the store keeps, updated at the one place each change
// happens:
//  - dirty communities: created, or changed in members, edge count, or the adjacency of two
//    of their members, since the last stable state;
//  - memberOf[x]: the communities whose member arrays hold x, once per occurrence (exact);
//  - unclean nodes: those whose Cid list may differ from the sorted, repeat-free list of
//    their communities, which is what a compaction makes of every list.
// A community id is then a slot that keeps its number for the community's whole life; the
// numbering the files and the console show is the slots' rank by weight (slotWeight: 1 for
// an id in use, 0 for an id compacted away, k for a block of k empty ids left at the end by
// a compaction). materializeIds() renumbers the slots to that rank.

extern bool tracking;
extern ComId topCom;  // highest slot in use (tracking only)
// topCom as the start of the tracking or the last renumbering left it: the slots above it
// were taken since.
extern ComId renumberedTop;
// Highest community id or slot that may be in use: loops and range checks stop here.
inline ComId lastSlot() { return tracking ? topCom : numCOM; }

extern List slotWeight;             // slotWeight[c]: ids slot c stands for (tracking only)
extern ComId firstSlot;             // the slot of id 1, which compaction never drops
extern std::vector<List> memberOf;  // memberOf[x]: communities holding x, per occurrence
extern std::uint32_t numLive;       // non-empty communities
extern List emptyCounted;           // slots with weight but no members (may repeat)
extern std::vector<std::uint8_t> hasRepeats;  // hasRepeats[c]: c may hold a node twice
extern List repeatComs;                       // the slots that may hold a node twice (may repeat)
extern bool allDirty;                         // no stable state yet: everything counts as changed
extern std::vector<std::uint8_t> dirtyFlag;
extern List dirtyList;  // the dirty communities, in order of first change
// edgeEnds[c]: adjacency entries between members of c, each edge seen from both ends (so
// numEdgesInside of c's members is edgeEnds[c] / 2); known only where endsKnown[c], which
// needs a member array without repeats and an adjacency in which every entry has its
// reverse (adjacencySymmetric).
extern List edgeEnds;
extern std::vector<std::uint8_t> endsKnown;
extern bool adjacencySymmetric;
// No adjacency list holds an entry twice or its own node: a node then has at most k - 1
// entries into a set of k nodes.
extern bool adjacencySimple;
extern bool allUnclean;  // every node counts as unclean
extern std::vector<std::uint8_t> uncleanFlag;
extern List uncleanList;

// Builds memberOf from the member arrays and starts tracking with everything dirty and every
// node unclean; the slots are the ids as they stand.
void startTracking();
// Renumbers the slots to ids and ends the tracking: the store is then as the straightforward
// procedures leave it.
void stopTracking();
void markDirty(ComId c);
void clearDirty();
void markUnclean(NodeId x);
// Makes slot c usable: every community-indexed array has an entry for it.
void ensureSlot(ComId c);
// An adjacency entry was added or removed without its reverse: edgeEnds is not kept from
// here on.
void noteOneSidedLink();
// An adjacency list may now hold an entry twice, or its own node.
void noteRepeatedLink();
// c's member array, without repeats, has ends adjacency entries between its members.
void noteEndsInside(ComId c, std::uint32_t ends);
// Whether x's communities (memberOf) include c.
inline bool holds(ComId c, NodeId x) {
    for (const ComId a : memberOf[x]) {
        if (a == c) return true;
    }
    return false;
}
// holds(c, x) from marks where c is one of the few communities whose members are marked:
// the survivor a union grows, the larger side of a score. Each marked community has a mark
// bit set of its own, kept as members join and leave; the least recently marked of its size
// gives way: MARKED_COMMUNITIES sets for communities of fewer than LARGE_MARKED_FROM members,
// LARGE_MARKED_COMMUNITIES for the others.
constexpr std::uint32_t MARKED_COMMUNITIES = 8;
constexpr std::uint32_t LARGE_MARKED_COMMUNITIES = 32;
constexpr std::uint32_t LARGE_MARKED_FROM = 64;
bool isMember(ComId c, NodeId x);
// Marks the members of c (nothing to do when they are marked already); the set answers
// isMember(c, x) until c changes or gives way to another.
const NodeBitSet& markMembers(ComId c);
// c's marks where c is marked, else null.
const NodeBitSet* marksOf(ComId c);
// Renumbers the slots to the ids they stand for, so that slot c is id c for c <= numCOM.
// Only where no procedure holds a community id (between changes, before a report).
void materializeIds();
// Drops every empty id from the numbering when a new id would otherwise reach MULTI_N;
// false when no id is empty. The store is otherwise unchanged.
bool compactIdsForNewId();

// ---- density threshold and set primitives --------------------------------------------------
// Procedures that take a new stamp (and so end any marked set of their caller):
// findIntersectionLinearG, numEdgesInside (count >= 2), findComIDIntersectionH (both
// communities non-empty), isInSameCS, isDuplicateCom. findSuffice, markNodes and
// numNeighborsInCom leave the stamp alone.

std::uint32_t minEdgeTable(std::uint32_t n);  // n <= 1000
std::uint32_t findSuffice(std::uint32_t n);   // n > 1000
// The edge count a set of n nodes needs to be a community.
std::uint32_t edgeThreshold(std::uint32_t n);

void findIntersectionLinearG(NodeId nodeA, NodeId nodeB);
void markNodes(ComId comID);
std::uint32_t numEdgesInside(const std::uint32_t* list, std::uint32_t count);
// The adjacency entries numEdgesInside halves.
std::uint32_t numEntriesInside(const std::uint32_t* list, std::uint32_t count);
// numEntriesInside of a list that holds each node once: a node with a bit row longer than
// the list asks the row about each of them instead of walking its neighbours.
std::uint32_t numEntriesAmong(const std::uint32_t* list, std::uint32_t count);
// The same where no adjacency list repeats an entry or names its own node, only as far as
// deciding whether it reaches need: some value at least need when it does, below need when it
// does not.
std::uint64_t numEntriesAmongDeciding(const std::uint32_t* list, std::uint32_t count,
                                      std::uint64_t need);
// numEntriesInside where it is at least need; otherwise some value below need (the count may
// stop as soon as need is out of reach).
std::uint32_t numEntriesIfAtLeast(const std::uint32_t* list, std::uint32_t count,
                                  std::uint32_t need);
void findComIDIntersectionH(ComId comA, ComId comB);
// What the last findComIDIntersectionH saw besides interH: the community whose members it
// walked, each held once (0 where it walked none that way), and, over those members the
// other does not hold, the sum of min(degree, size - 1).
extern ComId sharedWalkedSide;
extern std::uint64_t sharedOutsideReach;
std::uint32_t numNeighborsInCom(NodeId u, ComId c);
// numNeighborsInCom(u, c) for every c at once, from one pass over u's neighbours' community
// lists: neighborsInCom(c) answers until those lists change. False, and nothing counted, when
// u stands in its own list (its own list then counts, and a join of u changes it).
bool countNeighborsInComs(NodeId u);
std::uint32_t neighborsInCom(ComId c);
bool isInSameCS(NodeId a, NodeId b, ComId bound);
bool isDuplicateCom(const std::uint32_t* list, std::uint32_t count);

// ---- base file --------------------------------------------------------------------------

// Loads the base file: N, M, degree, adjList, maxDegree. Returns true when text (or a lone
// last number) ended the edge list before the end of the file; pairsRead is then the number
// of whole pairs read before it, skipped ones included.
bool readFromFile(const char* fileName, std::uint64_t& pairsRead);

// What the reader skipped or saw twice, for the lines on standard error; standard output
// does not show it.
struct BaseFileNotes {
    std::uint64_t zeroPairs = 0;  // skipped: a 0 at either end
    std::uint64_t selfLoops = 0;  // skipped: u = v
    // Accepted pairs that repeat an earlier one (either way); counted only when more than a
    // third of the pairs stand in each orientation, else 0.
    std::uint64_t repeatedPairs = 0;
};
bool readFromFile(const char* fileName, std::uint64_t& pairsRead, BaseFileNotes& notes);

// ---- what the dynamic stage tells whoever watches the run ----------------------------------
// The driver shows it on standard error; no result depends on it, and without a watcher the
// calls do nothing.

// A community of `members` members whose `edges` inside fell below the `threshold` of its
// size is dissolved, and re-seeded among its members.
using DissolutionWatcher = void (*)(std::uint32_t members, std::uint64_t edges,
                                    std::uint64_t threshold);
void watchDissolutions(DissolutionWatcher watcher);  // nullptr: no one watches
void noteDissolution(std::uint32_t members, std::uint64_t edges, std::uint64_t threshold);

// ---- workers ------------------------------------------------------------------------------
// Work whose results depend neither on who does it nor when (founding decisions, which read
// only lists that stay unchanged while they run) may be spread over workers. TELVO_THREADS
// sets their number; by default it is the cores the process may run on where there are more
// than two, else one, since a decision made ahead is sometimes one the rules never ask.

constexpr std::uint32_t MAX_WORKERS = 64;
std::uint32_t numWorkers();
// work(first, last, worker) over [0, count) in chunks of at most chunk, the calling thread
// taking part as worker 0; returns once every chunk is done.
void forEachChunk(std::size_t count, std::size_t chunk,
                  const std::function<void(std::size_t, std::size_t, std::uint32_t)>& work);

}  // namespace telvo
