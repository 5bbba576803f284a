// Dense community seeding: every base edge whose ends share no community yet tries to found
// one from its two ends and all their common neighbours. Assumes the base graph is loaded;
// creates the community side of the store. Overwrites interG and the stamp.
#include <algorithm>
#include <iostream>

#include "static/static.h"
#include "store/check.h"
#include "store/fail.h"
#include "store/reader.h"
#include "store/speed.h"

namespace telvo {

namespace {

// The candidate set in interG becomes a community with ends / 2 internal edges.
bool foundCommunity(std::uint32_t ends) {
    // Ids that dissolutions left empty are given up before the last one is taken; with
    // --grow, which has no last id, at the same point, so that its files are the default's.
    if (tracked.on && numCOM + 1 >= MULTI_N) compactIdsForNewId();
    if (numCOM >= comIdLimit) printErrorAndExit("Error: numCOM > MULTI_N in tryFormingNewCom().");
    const ComId c = takeNewComId();
    markNodes(c);
    createCommunity(c, interG, n_interG, ends / 2, "Error: !ComID[numCOM] in newNode()");
    noteEndsInside(c, ends);
    return true;
}

void checkFoundingDecision(NodeId u, NodeId v, bool reaches, std::uint32_t ends) {
    const List candidates(interG, interG + n_interG);
    findIntersectionLinearG(u, v);
    const bool same =
        candidates.size() == n_interG && std::equal(candidates.begin(), candidates.end(), interG);
    const std::uint32_t exact = n_interG >= 4 ? numEntriesInside(interG, n_interG) : 0;
    const bool expected = n_interG >= 4 && exact / 2 >= edgeThreshold(n_interG);
    if (!same || reaches != expected || (reaches && ends != exact)) {
        checkFailed("the founding decision", "the candidate set of the edge (" + std::to_string(u) +
                                                 ", " + std::to_string(v) + ")");
    }
}

// The common neighbours of v and the node whose neighbours scratch marks, in the order of
// v's list, into scratch.candidates (numCandidates of them). Every neighbour is written and
// the count moves on by its mark, so the loop does not branch on the marks.
void gatherCommon(const AdjacencyView& graph, FoundingScratch& scratch, NodeId v) {
    const std::uint32_t d = graph.degree[v];
    if (scratch.candidates.size() < d) {
        scratch.candidates.resize(std::max<std::size_t>(d, 2 * scratch.candidates.size()));
    }
    const NodeId* adj = graph.adjList[v].data();
    const std::uint64_t* marked = scratch.neighbours.words.data();
    std::uint32_t* out = scratch.candidates.data();
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < d; ++i) {
        const NodeId w = adj[i];
        out[n] = w;
        n += bitOf(marked, w);
    }
    scratch.numCandidates = n;
}

}  // namespace

// The founding decision where no adjacency list repeats an entry or names its own node and
// every entry has its reverse. The candidate set is S = C + {u, v}, C the common neighbours;
// its adjacency entries inside S are then 2|C| from u and v towards C, 2|C| from C back to
// them, 2 [u ~ v], and those among C, which alone have to be counted. They are counted as a
// shortfall from |C| - 1 per member of C, which ends the count as soon as the shortfall
// exceeds what the threshold allows; what the members' degrees cannot make up is counted
// first, and may end it before any list is walked. C is left in scratch.candidates in the
// order of v's list.
Founding decideFounding(const AdjacencyView& graph, FoundingScratch& scratch, NodeId u, NodeId v,
                        std::uint32_t& ends) {
    markNeighboursOf(graph, scratch, u);
    gatherCommon(graph, scratch, v);
    const NodeId* common = scratch.candidates.data();
    const std::uint32_t numCommon = scratch.numCandidates;
    // the set with u and v would pass the most a candidate set may hold
    if (std::uint64_t{numCommon} + 2 > interGLimit) return Founding::TooMany;
    if (numCommon + 2 < 4) return Founding::Refused;
    const std::uint64_t linked = scratch.neighbours.has(v) ? 1 : 0;
    const std::uint64_t most =
        4 * std::uint64_t{numCommon} + 2 * linked + std::uint64_t{numCommon} * (numCommon - 1);
    const std::uint64_t need = 2 * std::uint64_t{edgeThreshold(numCommon + 2)};
    if (most < need) return Founding::Refused;
    const std::uint64_t spare = most - need;  // entries among C that may be missing
    // w's entries towards C are at most its degree less its two towards u and v: what the
    // degrees cannot make up is missing before any list is walked
    const std::uint32_t* degrees = graph.degree.data();
    std::uint64_t missing = 0;
    for (std::uint32_t i = 0; i < numCommon; ++i) {
        missing += numCommon - 1 - std::min(degrees[common[i]] - 2, numCommon - 1);
    }
    if (missing > spare) return Founding::Refused;
    NodeBits& inC = scratch.common;
    for (std::uint32_t i = 0; i < numCommon; ++i) inC.add(common[i]);
    const std::uint64_t* inCWords = inC.words.data();
    for (std::uint32_t i = 0; i < numCommon && missing <= spare; ++i) {
        const NodeId w = common[i];
        const std::uint32_t d = degrees[w];
        const std::uint32_t reach = std::min(d - 2, numCommon - 1);
        const std::uint32_t inside = numCommon < d && graph.hasRow(w)
                                         ? bitsNamed(graph.row(w), common, numCommon)
                                         : bitsNamed(inCWords, graph.adjList[w].data(), d);
        missing += reach - inside;
    }
    for (std::uint32_t i = 0; i < numCommon; ++i) inC.drop(common[i]);
    if (missing > spare) return Founding::Refused;
    ends = static_cast<std::uint32_t>(most - missing);
    return Founding::Reaches;
}

namespace {

// interG as findIntersectionLinearG fills it, from the candidates of a decision.
void candidatesIntoInterG(const FoundingScratch& scratch, NodeId u, NodeId v) {
    n_interG = 0;
    const std::uint32_t count = scratch.numCandidates;
    if (count == 0) return;
    roomInInterG(count + 2);
    std::copy_n(scratch.candidates.begin(), count, interG);
    n_interG = count;
    interG[n_interG++] = u;
    interG[n_interG++] = v;
}

void refuseOutOfRange(NodeId u, NodeId v) {
    if (u > N || v > N) {
        printErrorAndExit("Error: nodeA>N || nodeB>N in findIntersectionLinearG()");
    }
}

[[noreturn]] void refuseTooManyCandidates() {
    printErrorAndExit("Error: n_interG >= MAX_DATA_LIST-2 in findIntersectionLinearG()");
}

// The decision in the main thread; interG holds the candidate set where it reaches (and, in
// the checked build, wherever there is one).
bool reachesThresholdSimple(NodeId u, NodeId v, std::uint32_t& ends) {
    n_interG = 0;
    refuseOutOfRange(u, v);
    FoundingScratch& scratch = founding.ofWorker[0];
    scratch.common.fit(std::size_t{N} + 1);
    const Founding decision = decideFounding(adjacency(), scratch, u, v, ends);
    if (decision == Founding::TooMany) refuseTooManyCandidates();
    if (CHECKED_BUILD || decision == Founding::Reaches) {
        candidatesIntoInterG(scratch, u, v);
    }
    return decision == Founding::Reaches;
}

// isInSameCS(u, v, 0) while the base edges found communities: ids are only taken then, one
// above another, and every community taken keeps its members, so each node's list is
// increasing and names non-empty communities alone. Two sorted lists are met in order,
// stepping through the longer one by doubling strides, with no store reads between them.
bool shareFoundedCommunity(NodeId u, NodeId v) {
    const ComId* a = Cid[u].data();
    const ComId* b = Cid[v].data();
    std::uint32_t na = numCid[u];
    std::uint32_t nb = numCid[v];
    if (na > nb) {
        std::swap(a, b);
        std::swap(na, nb);
    }
    const ComId* from = b;
    const ComId* end = b + nb;
    for (std::uint32_t i = 0; i < na && from != end; ++i) {
        std::uint32_t stride = 1;
        while (from + stride < end && from[stride] < a[i]) {
            from += stride;
            stride *= 2;
        }
        from = std::lower_bound(from, std::min(from + stride + 1, end), a[i]);
        if (from != end && *from == a[i]) return true;
    }
    return false;
}

// The founding attempt where the lists are simple and symmetric: decided before the
// community is built.
bool foundIfReaching(NodeId u, NodeId v, bool checkDuplicate) {
    std::uint32_t ends = 0;
    const bool reaches = reachesThresholdSimple(u, v, ends);
    if (CHECKED_BUILD) checkFoundingDecision(u, v, reaches, ends);
    if (!reaches) return false;
    if (checkDuplicate && isDuplicateCom(interG, n_interG)) return false;
    return foundCommunity(ends);
}

void gatherCandidates(NodeId u, NodeId v) {
    FoundingScratch& scratch = founding.ofWorker[0];
    const AdjacencyView graph = adjacency();
    markNeighboursOf(graph, scratch, u);
    gatherCommon(graph, scratch, v);
    candidatesIntoInterG(scratch, u, v);
}

}  // namespace

// Each worker starts from empty marks: the lists its last marks came from may have changed.
void readyFoundingScratch() {
    founding.ofWorker.resize(numWorkers());
    for (std::size_t w = 0; w < founding.ofWorker.size(); ++w) {
        FoundingScratch& scratch = founding.ofWorker[w];
        if (w > 0 && scratch.neighboursOf != 0) {
            std::fill(scratch.neighbours.words.begin(), scratch.neighbours.words.end(), 0u);
            scratch.neighboursOf = 0;
        }
        scratch.neighbours.fit(std::size_t{N} + 1);
        scratch.common.fit(std::size_t{N} + 1);
    }
}

bool decidedAhead(const FoundingTry& attempt) {
    return attempt.decided == Founding::Refused || attempt.decided == Founding::Reaches ||
           attempt.decided == Founding::TooMany;
}

bool tryFormingDecided(const FoundingTry& attempt) {
    if (!decidedAhead(attempt)) return tryFormingNewCom(attempt.u, attempt.v, false);
    const NodeId u = attempt.u;
    const NodeId v = attempt.v;
    n_interG = 0;
    refuseOutOfRange(u, v);
    if (attempt.decided == Founding::TooMany) refuseTooManyCandidates();
    const bool reaches = attempt.decided == Founding::Reaches;
    if (CHECKED_BUILD || reaches) gatherCandidates(u, v);
    if (CHECKED_BUILD) checkFoundingDecision(u, v, reaches, attempt.ends);
    if (!reaches) return false;
    return foundCommunity(attempt.ends);
}

bool tryFormingNewCom(NodeId u, NodeId v, bool checkDuplicate) {
    if (tracked.on && tracked.adjacencySimple && tracked.adjacencySymmetric && u != v) {
        return foundIfReaching(u, v, checkDuplicate);
    }
    findIntersectionLinearG(u, v);
    if (n_interG < 4) return false;
    if (checkDuplicate && isDuplicateCom(interG, n_interG)) return false;
    // e = ends / 2 reaches the threshold exactly when ends reaches twice it
    const std::uint32_t need = 2 * edgeThreshold(n_interG);
    const std::uint32_t ends = numEntriesIfAtLeast(interG, n_interG, need);
    if (CHECKED_BUILD && (ends >= need) != (numEntriesInside(interG, n_interG) >= need)) {
        checkFailed("the founding count's early stop", "edge count of a candidate set");
    }
    if (ends / 2 < edgeThreshold(n_interG)) return false;
    return foundCommunity(ends);
}

namespace {

// The pair in its turn, taking the decision made ahead where ahead says there is one (without
// it, a worker may still be writing attempt.decided, which is then not read).
void seedFromPair(const FoundingTry& attempt, bool simple, bool ahead) {
    const NodeId u = attempt.u;
    const NodeId v = attempt.v;
    const bool shared = shareFoundedCommunity(u, v);
    if (CHECKED_BUILD && shared != isInSameCS(u, v, 0)) {
        checkFailed("the founding's shared-community test",
                    "the base edge (" + std::to_string(u) + ", " + std::to_string(v) + ")");
    }
    if (shared) return;
    if (ahead && decidedAhead(attempt)) {
        tryFormingDecided(attempt);
    } else if (simple) {
        foundIfReaching(u, v, false);
    } else {
        tryFormingNewCom(u, v, false);
    }
}

bool seedsAhead(bool simple) { return simple && numWorkers() > 1; }

// The Wanted attempts of one block of the batch decided in a worker's scratch; an attempt the
// lists cannot decide becomes Unasked.
void decideBlock(const AdjacencyView& graph, FoundingScratch& scratch,
                 std::vector<FoundingTry>& batch, std::size_t block) {
    const std::size_t last = std::min(batch.size(), (block + 1) * SEED_BLOCK);
    for (std::size_t i = block * SEED_BLOCK; i < last && !leftToCaller(block); ++i) {
        FoundingTry& attempt = batch[i];
        if (attempt.decided != Founding::Wanted) continue;
        const NodeId u = attempt.u;
        const NodeId v = attempt.v;
        if (u == v || u > N || v > N) {
            attempt.decided = Founding::Unasked;
            continue;
        }
        attempt.decided = decideFounding(graph, scratch, u, v, attempt.ends);
    }
}

// The batch's pairs met in file order. Where the workers decide ahead, they take the batch in
// blocks while the main thread meets it, so that neither waits for the other: a block a
// worker has done brings its decisions, one no worker has taken yet (or that the main thread
// catches up with) is decided in its turn. A decision reads only the lists, which the seeding
// leaves alone, so it may be taken while communities are founded; whether a pair is passed
// over is settled in its turn. A decision taken for a pair that turns out passed over is lost
// work, but on a worker.
void meetBatch(std::vector<FoundingTry>& batch, bool simple) {
    if (!seedsAhead(simple) || batch.size() < DECIDE_AHEAD_MIN) {
        for (const FoundingTry& attempt : batch) seedFromPair(attempt, simple, false);
        return;
    }
    const AdjacencyView graph = adjacency();
    const std::size_t count = (batch.size() + SEED_BLOCK - 1) / SEED_BLOCK;
    const AheadRun run(count, [&](std::size_t block, std::uint32_t worker) {
        decideBlock(graph, founding.ofWorker[worker], batch, block);
    });
    for (std::size_t block = 0; block < count; ++block) {
        const bool ahead = turnOf(block) == Turn::Ahead;
        const std::size_t last = std::min(batch.size(), (block + 1) * SEED_BLOCK);
        for (std::size_t i = block * SEED_BLOCK; i < last; ++i) {
            seedFromPair(batch[i], simple, ahead);
        }
    }
}

}  // namespace

void findDenseCommunities(const char* fileName) {
    std::cout << ">>> Finding dense communities";
    std::FILE* file = initOpenFile(fileName, "read");
    initCid_numCid_countInt();
    initComID_n_ComID_numEdgeList();
    // The reader stores every pair from both ends, and the lists do not change while the
    // base edges found communities: where no list repeats an entry, each attempt is decided
    // as the dynamic stage decides it, with bit rows for the hubs.
    const bool simple = listsAreSimple();
    if (simple) startRows();
    ScanFile scan;
    openScan(scan, file);
    constexpr const char* BAD_ID = "Error: id > MAX_N || id < 0 in findDenseCommunities()";
    // The pairs come in batches whose founding decisions may be taken ahead on the workers;
    // each is met in file order as if alone, and a read error after the pairs before it. The
    // lists stay as they are until the seeding ends, so the workers' marks stay good from one
    // batch to the next.
    if (seedsAhead(simple)) readyFoundingScratch();
    std::vector<FoundingTry> batch;
    PairScan got = PairScan::Pair;
    while (got == PairScan::Pair) {
        batch.clear();
        NodeId u = 0;
        NodeId v = 0;
        while (batch.size() < SEED_BATCH && (got = scanPair(scan, u, v)) == PairScan::Pair) {
            if (u == v || u == 0 || v == 0) continue;
            batch.push_back({u, v, 0, simple ? Founding::Wanted : Founding::Unasked});
        }
        meetBatch(batch, simple);
        failOnBadPair(got, BAD_ID);
    }
    std::fclose(file);
    if (simple) dropRows();
    printLabel(". numCOM = ", numCOM);
}

}  // namespace telvo
