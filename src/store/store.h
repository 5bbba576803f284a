// The process-wide store: the graph, the overlapping community cover in both directions,
// the marking stamp, the scratch lists and the statistics. Every layer reads and writes it
// directly; procedures take node ids and community ids. What the speed work keeps beside it
// (bit sets and rows, the change tracking, the workers) is declared in store/speed.h.
//
// Per-node lists (adjList, Cid) have a fixed limit (DEFAULT_DEG, MAX_NODE_CID) but take
// memory only for the slots used so far: a list's vector grows by appends and never
// shrinks, and the count (degree, numCid) alone says how many slots are valid. Slots past
// the count are never read. Code indexes these lists by position and never keeps a pointer
// or iterator into one across an append, since an append may move it.
#pragma once

#include <algorithm>
#include <cstdint>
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

// ---- creation and release ---------------------------------------------------------------

void initDegree();
void initAdjList();
void initCid_numCid_countInt();
void initComID_n_ComID_numEdgeList();
// Releases every array and sets every scalar back to its start value, and resets every
// structure the speed work keeps beside the store (tests, and the end of the run).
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
// interH: the members comA and comB share; what it saw besides is left in sharedWalk.
void findComIDIntersectionH(ComId comA, ComId comB);
std::uint32_t numNeighborsInCom(NodeId u, ComId c);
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

}  // namespace telvo
