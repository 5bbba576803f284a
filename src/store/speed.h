// What the speed work keeps beside the store: the sets its steps mark in, the bit rows of the
// hubs' adjacency, the founding decisions' scratch, the change tracking of the dynamic stage
// with its marked communities, the neighbour counts and the workers. None of it is state of
// the rules: each structure answers faster what the store's arrays answer, and no result
// depends on it. Each is owned by one struct with a reset() that resetStore reaches: the
// store's own here, through registerReset for those a step declares in its own file.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "store/store.h"

namespace telvo {

// ---- resets ---------------------------------------------------------------------------------

// reset runs at every resetStore from here on. A step registers the reset of its state where
// the state is defined: [[maybe_unused]] const bool registered = registerReset(...);
bool registerReset(void (*reset)());

// ---- sets ---------------------------------------------------------------------------------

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

// Whether bit x of words is set.
inline std::uint32_t bitOf(const std::uint64_t* words, std::uint32_t x) {
    return static_cast<std::uint32_t>((words[x >> 6] >> (x & 63)) & 1u);
}

// The bits of words that the count ids of list name, summed: a loop that does not branch on
// the bits.
inline std::uint32_t bitsNamed(const std::uint64_t* words, const std::uint32_t* list,
                               std::uint32_t count) {
    std::uint32_t sum = 0;
    for (std::uint32_t j = 0; j < count; ++j) sum += bitOf(words, list[j]);
    return sum;
}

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

// ---- bit rows of the hubs' adjacency --------------------------------------------------------
// Whether y is a neighbour of u in one probe where u's list is long. A row says only whether
// an entry is there, not how often, so rows are kept only while no list repeats an entry or
// names its own node (kept): from the start of the dynamic stage, until the first such link.
// A node gets a row when its degree reaches rowDegree(): ROW_DEGREE, or more where node ids
// run so far that a row (N bits) would outweigh its list sixteen times over. The checked
// adjacency changes (appendNeighbour, removeNeighbourAt, dropAllNeighbours) keep them.

constexpr std::uint32_t ROW_DEGREE = 128;
inline std::uint32_t rowDegree() { return std::max(ROW_DEGREE, N / 512); }

struct BitRows {
    bool kept = false;
    List of;  // of[u]: 1 + the index of u's row in rows, 0 for none
    std::vector<std::vector<std::uint64_t>> rows;
    List unused;  // indexes of rows no node holds
    void reset();
};
extern BitRows bitRows;

inline bool hasRow(NodeId u) { return bitRows.kept && bitRows.of[u] != 0; }
inline const std::uint64_t* rowWords(NodeId u) { return bitRows.rows[bitRows.of[u] - 1].data(); }
inline bool rowHas(NodeId u, NodeId y) { return bitOf(rowWords(u), y) != 0; }
// Rows for every node of degree rowDegree() or more; kept from here on.
void startRows();
// Whether no adjacency list repeats an entry or names its own node.
bool listsAreSimple();
// No row from here on.
void dropRows();

// What a founding decision may read: the adjacency lists and the hubs' rows, which nothing
// changes while decisions run on the workers. Taken as const, so that the compiler holds a
// decision to reading.
struct AdjacencyView {
    const List& degree;
    const std::vector<List>& adjList;
    const BitRows& rows;
    bool hasRow(NodeId u) const { return rows.kept && rows.of[u] != 0; }
    const std::uint64_t* row(NodeId u) const { return rows.rows[rows.of[u] - 1].data(); }
};
inline AdjacencyView adjacency() { return {degree, adjList, bitRows}; }

// ---- founding decisions' scratch ------------------------------------------------------------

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
struct FoundingScratches {
    std::vector<FoundingScratch> ofWorker = std::vector<FoundingScratch>(1);
    void reset();
};
extern FoundingScratches founding;
// Marks the neighbours of u (nothing to do when they are marked already).
void markNeighboursOf(const AdjacencyView& graph, FoundingScratch& scratch, NodeId u);
// Drops the marks while the list they were made from is unchanged; a change to that node's
// list drops them in the main thread's scratch before it is made.
void forgetNeighbours(const AdjacencyView& graph, FoundingScratch& scratch);

// ---- change tracking (the dynamic stage) ----------------------------------------------------
// From startTracking() on, the merging after a change visits only what changed since the
// last merge call that merged nothing (the last stable state); see merge_changed.cpp for why
// that cannot change a result. For it the store keeps, updated at the one place each change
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

struct ChangeTracking {
    bool on = false;
    ComId topCom = 0;  // highest slot in use
    // topCom as the start of the tracking or the last renumbering left it: the slots above it
    // were taken since.
    ComId renumberedTop = 0;
    List slotWeight;                       // slotWeight[c]: ids slot c stands for
    ComId firstSlot = 0;                   // the slot of id 1, which compaction never drops
    std::vector<List> memberOf;            // memberOf[x]: communities holding x, per occurrence
    std::uint32_t numLive = 0;             // non-empty communities
    List emptyCounted;                     // slots with weight but no members (may repeat)
    std::vector<std::uint8_t> hasRepeats;  // hasRepeats[c]: c may hold a node twice
    List repeatComs;                       // the slots that may hold a node twice (may repeat)
    bool allDirty = false;                 // no stable state yet: everything counts as changed
    std::vector<std::uint8_t> dirtyFlag;
    List dirtyList;  // the dirty communities, in order of first change
    // edgeEnds[c]: adjacency entries between members of c, each edge seen from both ends (so
    // numEdgesInside of c's members is edgeEnds[c] / 2); known only where endsKnown[c], which
    // needs a member array without repeats and an adjacency in which every entry has its
    // reverse (adjacencySymmetric).
    List edgeEnds;
    std::vector<std::uint8_t> endsKnown;
    bool adjacencySymmetric = false;
    // No adjacency list holds an entry twice or its own node: a node then has at most k - 1
    // entries into a set of k nodes.
    bool adjacencySimple = false;
    bool allUnclean = false;  // every node counts as unclean
    std::vector<std::uint8_t> uncleanFlag;
    List uncleanList;
    // The tracking's own marks (a node or a community), never countInt, so that a hook called
    // while a caller holds marked sets leaves them alone: mark[x] == stamp.
    List mark;
    std::uint32_t stamp = 0;
    void reset();
};
extern ChangeTracking tracked;

// Highest community id or slot that may be in use: loops and range checks stop here.
inline ComId lastSlot() { return tracked.on ? tracked.topCom : numCOM; }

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
    for (const ComId a : tracked.memberOf[x]) {
        if (a == c) return true;
    }
    return false;
}
// Renumbers the slots to the ids they stand for, so that slot c is id c for c <= numCOM.
// Only where no procedure holds a community id (between changes, before a report).
void materializeIds();
// Drops every empty id from the numbering when a new id would otherwise reach MULTI_N;
// false when no id is empty. The store is otherwise unchanged.
bool compactIdsForNewId();

// ---- marked communities ---------------------------------------------------------------------
// holds(c, x) from marks where c is one of the few communities whose members are marked:
// the survivor a union grows, the larger side of a score. Each marked community has a mark
// bit set of its own, kept as members join and leave; the least recently marked of its size
// gives way: MARKED_COMMUNITIES sets for communities of fewer than LARGE_MARKED_FROM members,
// LARGE_MARKED_COMMUNITIES for the others. Part of the change tracking, which resets them.

constexpr std::uint32_t MARKED_COMMUNITIES = 8;
constexpr std::uint32_t LARGE_MARKED_COMMUNITIES = 32;
constexpr std::uint32_t LARGE_MARKED_FROM = 64;
bool isMember(ComId c, NodeId x);
// Marks the members of c (nothing to do when they are marked already); the set answers
// isMember(c, x) until c changes or gives way to another.
const NodeBitSet& markMembers(ComId c);
// c's marks where c is marked, else null.
const NodeBitSet* marksOf(ComId c);

// ---- what the set primitives leave besides their results ----------------------------------

// What the last findComIDIntersectionH saw besides interH: the community whose members it
// walked, each held once (0 where it walked none that way), and, over those members the
// other does not hold, the sum of min(degree, size - 1).
struct SharedWalk {
    ComId walkedSide = 0;
    std::uint64_t outsideReach = 0;
};
extern SharedWalk sharedWalk;

// numNeighborsInCom(u, c) for every c at once, from one pass over u's neighbours' community
// lists: neighborsInCom(c) answers until those lists change. False, and nothing counted, when
// u stands in its own list (its own list then counts, and a join of u changes it).
bool countNeighborsInComs(NodeId u);
std::uint32_t neighborsInCom(ComId c);

// ---- workers ------------------------------------------------------------------------------
// Work whose results depend neither on who does it nor when (founding decisions and the walk
// of a re-seeding, which read only what stays unchanged while they run) may be spread over
// workers. TELVO_THREADS sets their number; by default it is the cores the process may run on
// where there are more than two, else one, since a decision made ahead is sometimes one the
// rules never ask. The pool's threads, started on the first call that can use them, wait
// between calls for the rest of the process: nothing of theirs outlives a call, so there is
// nothing to reset.

constexpr std::uint32_t MAX_WORKERS = 64;
std::uint32_t numWorkers();

// Blocks 0..count-1 of work that the calling thread meets in order, each done either ahead by
// a worker or in its turn by the caller, with the same results either way. From startAhead
// on, the workers (not the calling thread) take the blocks in increasing order and run
// work(block, worker) on each, worker >= 1; the caller asks turnOf(block) for every block in
// order: Ahead where a worker has done it (what it wrote may be read), InTurn where the caller
// is to do it itself. A block still in a worker's hands is waited for a little, then taken
// back; the worker may then stop early, where leftToCaller(block) (what it writes is not
// read). With one worker nothing is taken ahead. endAhead waits until no worker is in a
// block, and must come before anything that work reads changes; an AheadRun calls it however
// its scope ends, and a fatal error before the process ends.
enum class Turn : std::uint8_t { Ahead, InTurn };
void startAhead(std::size_t count, const std::function<void(std::size_t, std::uint32_t)>& work);
Turn turnOf(std::size_t block);
bool leftToCaller(std::size_t block);
void endAhead();
struct AheadRun {
    std::function<void(std::size_t, std::uint32_t)> work;  // held for the whole run
    AheadRun(std::size_t count, std::function<void(std::size_t, std::uint32_t)> blockWork)
        : work(std::move(blockWork)) {
        startAhead(count, work);
    }
    ~AheadRun() { endAhead(); }
    AheadRun(const AheadRun&) = delete;
    AheadRun& operator=(const AheadRun&) = delete;
};

}  // namespace telvo
