// Re-seeding after a dissolution: the dissolved community's members at positions first..last
// walk their neighbours, and each edge (x, y) to a node whose community list names the
// dissolved community tries to found a community, unless one founded during this removal
// already holds both ends. Assumes the community is emptied with its member array still in
// place and the adjacency as the removal leaves it. Overwrites interG and the stamp.
//
// Which tries the walk meets depends only on the member array, the adjacency and which lists
// name the dissolved community, and what a try decides only on the adjacency; a founding
// changes none of these, only whether a later try is passed over because its ends already
// share what was founded. So a large re-seeding counts first what the lists that may name
// the dissolved community (the unclean nodes') hold of it; then the workers walk blocks of
// members and decide their tries ahead, reading nothing that a founding changes, while the
// main thread meets the blocks in their order, each with the decisions where a worker has
// taken them, else walked in its turn. The same tries, the same decisions, in the same order,
// whatever the number of threads.
#include <algorithm>
#include <string>

#include "dynamic/dynamic_internal.h"
#include "static/static.h"
#include "store/check.h"
#include "store/fail.h"
#include "store/speed.h"

namespace telvo {

namespace {

// ---- checks of the shortcuts (checked build) ------------------------------------------------

// Whether founding on the edge (x, y) would succeed, without founding.
bool wouldFound(NodeId x, NodeId y) {
    findIntersectionLinearG(x, y);
    return n_interG >= 4 && numEdgesInside(interG, n_interG) >= edgeThreshold(n_interG);
}

// A try passed over does nothing: the pair shares a community founded since start, or its
// try fails.
void checkSettled(NodeId x, NodeId y, ComId start) {
    if (!isInSameCS(x, y, start) && wouldFound(x, y)) {
        checkFailed("re-seeding without a settled try",
                    "the edge (" + std::to_string(x) + ", " + std::to_string(y) + ") founds");
    }
}

void checkWalkedAgain(NodeId x, ComId c, ComId start) {
    for (std::uint32_t i = 0; i < degree[x]; ++i) {
        const NodeId y = adjList[x][i];
        std::uint32_t naming = 0;
        for (std::uint32_t k = 0; k < numCid[y]; ++k) naming += Cid[y][k] == c ? 1 : 0;
        if (naming > 0) checkSettled(x, y, start);
    }
}

// ---- the walk -------------------------------------------------------------------------------

// The communities founded since start that hold the member whose neighbours are walked: the
// tail of its list above start, marked at its first try and followed as its tries found more
// (each appends to its list), so that a hub's long tail is not marked again for every
// neighbour.
struct FoundedWith {
    NodeId x = 0;
    std::uint32_t seen = 0;  // entries of Cid[x] marked
    MarkSet ids;
};

// Per worker, what its decisions ahead cover: the common neighbours of the tries of the member
// being walked that reach the threshold. (Each worker's on cache lines of its own, as is each
// block of tries.)
struct alignas(64) Covered {
    NodeBitSet nodes;
    NodeId of = 0;  // whose tries they are
};

struct alignas(64) TryBlock {
    std::vector<FoundingTry> tries;
};

// What a re-seeding keeps while it walks the dissolved community's members.
struct Reseeding {
    // namingOf[y]: the stamp of the re-seeding above the two low bits, which hold how many
    // entries of Cid[y] name the dissolved community, 3 standing for 3 or more (the walk asks
    // only whether there are none, one or more)
    List namingOf;
    std::uint32_t stamp = 0;
    // firstAt[x]: 1 + the first position of x among the walked members, 0 for a node that is
    // none of them (emptied again after each re-seeding)
    List firstAt;
    FoundedWith foundedWith;
    // the tries of a large re-seeding in blocks of members, in the walk's order; block k
    // holds the members at positions blockFrom[k]..blockFrom[k + 1] - 1
    std::vector<TryBlock> blocks;
    List blockFrom;
    std::vector<Covered> coveredOf;  // one for each worker
};
Reseeding reseeding;

[[maybe_unused]] const bool registered = registerReset([] { reseeding = Reseeding(); });

constexpr std::uint32_t NAMING_BITS = 2;
constexpr std::uint32_t NAMING_MOST = (1u << NAMING_BITS) - 1;
constexpr std::uint32_t STAMP_MOST = UINT32_MAX >> NAMING_BITS;

// What a walk reads, taken as const so that the compiler holds the workers to reading it.
struct WalkView {
    AdjacencyView graph;
    bool settles;  // the adjacency is simple and symmetric (settledEarlier)
    ComId c;
    const NodeId* members;
    const List& firstAt;
    const List& namingOf;
    std::uint32_t stamp;
    // every node whose list names c was counted before the walk: the walk reads no community
    // list, which the foundings change
    bool precounted;
};

WalkView walkView(ComId c, bool precounted) {
    const Reseeding& r = reseeding;
    return {adjacency(), tracked.adjacencySimple && tracked.adjacencySymmetric,
            c,           ComID[c].data(),
            r.firstAt,   r.namingOf,
            r.stamp,     precounted};
}

std::uint32_t countNaming(NodeId y, ComId c) {
    std::uint32_t count = 0;
    for (std::uint32_t k = 0; k < numCid[y]; ++k) count += Cid[y][k] == c ? 1 : 0;
    return std::min(count, NAMING_MOST);
}

// Whether y's list may name the dissolved community. A clean node's list is exactly its
// communities, and c, emptied, is none of them: it names c nowhere.
bool mayName(NodeId y) { return !tracked.on || tracked.allUnclean || tracked.uncleanFlag[y] != 0; }

// How many entries of Cid[y] name the dissolved community c (3 for 3 or more). Founding
// appends only ids above start, never c, so the count is what the list held when re-seeding
// began: it is taken once, when y is first met, or for every node before the walk.
std::uint32_t entriesNaming(const WalkView& w, NodeId y) {
    const std::uint32_t known = w.namingOf[y];
    if (known >> NAMING_BITS == w.stamp) return known & NAMING_MOST;
    if (w.precounted) return 0;
    // in the main thread alone: only a walk that is not precounted reaches this
    const std::uint32_t count = mayName(y) ? countNaming(y, w.c) : 0;
    if (CHECKED_BUILD && count != countNaming(y, w.c)) {
        checkFailed("counting a node's entries for the dissolved community once",
                    "node " + std::to_string(y));
    }
    reseeding.namingOf[y] = w.stamp << NAMING_BITS | count;
    return count;
}

// Before a walk that reads no community list: the count of every node whose list may name c.
void countNamingOfUnclean(ComId c) {
    Reseeding& r = reseeding;
    for (const NodeId y : tracked.uncleanList) {
        r.namingOf[y] = r.stamp << NAMING_BITS | countNaming(y, c);
    }
}

// Whether the try on (x, y), x the member at position j, is already settled by the walk of
// y's neighbours. A try leaves nothing behind unless it founds, and whether it founds depends
// only on the adjacency lists, which re-seeding leaves alone. Where no list repeats an entry
// or names its own node and every entry has its reverse, (x, y) and (y, x) have the same
// candidate set, so the same answer; and a member y walked before x has met x among its
// neighbours with as many entries naming c as x has now. So (y, x) was met: it founded (x and
// y now share a community founded since start), or it was passed over because they shared
// one, which they still do, or it failed, as (x, y) would. Each way the try on (x, y) does
// nothing; so does a second entry naming c, or a member met a second time.
bool settledEarlier(const WalkView& w, NodeId y, std::uint32_t j, std::uint32_t namingX) {
    return w.settles && namingX > 0 && w.firstAt[y] != 0 && w.firstAt[y] - 1 < j;
}

// Meets the members at positions [from, to) in order: met(x, y, naming) for every try the walk
// does not find settled, with the entries of Cid[y] naming c; settled(x, y) for those it does
// and walkedAgain(x) for a member met a second time (what the checked build checks).
template <typename Met, typename Settled, typename WalkedAgain>
void walkMembers(const WalkView& w, std::uint32_t from, std::uint32_t to, Met&& met,
                 Settled&& settled, WalkedAgain&& walkedAgain) {
    for (std::uint32_t j = from; j < to; ++j) {
        const NodeId x = w.members[j];
        if (w.firstAt[x] - 1 != j) {
            walkedAgain(x);
            continue;
        }
        const std::uint32_t namingX = entriesNaming(w, x);
        const NodeId* adj = w.graph.adjList[x].data();
        const std::uint32_t d = w.graph.degree[x];
        for (std::uint32_t i = 0; i < d; ++i) {
            const NodeId y = adj[i];
            const std::uint32_t naming = entriesNaming(w, y);
            if (naming == 0) continue;
            if (settledEarlier(w, y, j, namingX)) {
                settled(x, y);
                continue;
            }
            met(x, y, naming);
        }
    }
}

void followFoundedWith(NodeId x, ComId start, bool fresh) {
    FoundedWith& f = reseeding.foundedWith;
    if (fresh) {
        f.x = x;
        f.ids.clear(n_ComID.size());
        std::uint32_t i = numCid[x];
        while (i > 0 && Cid[x][i - 1] > start) --i;
        f.seen = i;
    }
    for (; f.seen < numCid[x]; ++f.seen) {
        const ComId c = Cid[x][f.seen];
        if (f.ids.mark.size() <= c) f.ids.mark.resize(std::size_t{c} + 1, 0u);
        f.ids.add(c);
    }
}

// isInSameCS(x, b, start) during a removal, x the member being walked. Every community above
// start was founded during this removal, after every entry the lists held when it began, and
// none of them is empty yet: they are the tails of the two lists above start.
bool shareCommunityFoundedSince(NodeId x, NodeId b, ComId start) {
    if (x > N || x == 0 || b > N || b == 0) {
        printErrorAndExit("Error: a>N || a<=0 || b>N || b<=0 in isInSameCS()");
    }
    const FoundedWith& f = reseeding.foundedWith;
    followFoundedWith(x, start, f.x != x);
    for (std::uint32_t j = numCid[b]; j-- > 0 && Cid[b][j] > start;) {
        if (f.ids.has(Cid[b][j])) return true;
    }
    return false;
}

// The try on (x, y) in its turn: passed over where a community founded since start holds
// both, else founding, from the decision taken ahead where there is one.
void meet(NodeId x, NodeId y, std::uint32_t naming, ComId start, const FoundingTry* ahead) {
    const bool shared = shareCommunityFoundedSince(x, y, start);
    if (CHECKED_BUILD && shared != isInSameCS(x, y, start)) {
        checkFailed("the tail test for communities founded in a removal",
                    "the pair (" + std::to_string(x) + ", " + std::to_string(y) + ")");
    }
    if (shared) return;
    // a second entry naming c finds the pair sharing what this try founds, or fails as this
    // try does
    if (ahead != nullptr) {
        tryFormingDecided(*ahead);
    } else {
        tryFormingNewCom(x, y, false);
    }
    if (CHECKED_BUILD && naming > 1) checkSettled(x, y, start);
}

// The walk of the members at positions [from, to) on the main thread, trying each pair in its
// turn. With walked (the tries a walk ahead found for these members), each pair the walk
// meets is checked to be the next of them, and takes its decision where decided.
void walkInTurn(const WalkView& w, std::uint32_t from, std::uint32_t to, ComId start,
                const std::vector<FoundingTry>* walked, bool decided) {
    std::size_t at = 0;
    const auto next = [&](NodeId x, NodeId y) -> const FoundingTry* {
        if (walked == nullptr) return nullptr;
        if (at == walked->size() || (*walked)[at].u != x || (*walked)[at].v != y) {
            checkFailed("the re-seeding's tries walked ahead",
                        "the pair (" + std::to_string(x) + ", " + std::to_string(y) + ")");
        }
        const FoundingTry* got = &(*walked)[at++];
        return decided ? got : nullptr;
    };
    walkMembers(
        w, from, to,
        [&](NodeId x, NodeId y, std::uint32_t naming) { meet(x, y, naming, start, next(x, y)); },
        [&](NodeId x, NodeId y) {
            if (CHECKED_BUILD) checkSettled(x, y, start);
        },
        [&](NodeId x) {
            if (CHECKED_BUILD) checkWalkedAgain(x, w.c, start);
        });
    if (walked != nullptr && at != walked->size()) {
        checkFailed("the re-seeding's tries walked ahead", "a try the walk never meets");
    }
}

// ---- large re-seedings, decided ahead -------------------------------------------------------

// A re-seeding of at least AHEAD_FROM walked members is walked and decided ahead on the
// workers where there are any; fewer members give too few tries to pay for waking them, and
// for the decisions of tries that turn out passed over. The workers take blocks of members
// whose adjacency lists hold about AHEAD_ENTRIES entries, so that a hub's block takes about
// as long as another.
constexpr std::uint32_t AHEAD_FROM = 300;
constexpr std::uint32_t AHEAD_ENTRIES = 512;

// Where every try is decided as tryFormingNewCom(x, y, false) decides it: from the lists
// alone, and only while they are simple and symmetric (which also keeps x and y apart); and
// where the nodes whose lists may name the dissolved community are listed (the unclean ones).
bool decidesAhead(std::uint32_t walked) {
    return walked >= AHEAD_FROM && numWorkers() > 1 && tracked.on && !tracked.allUnclean &&
           tracked.adjacencySimple && tracked.adjacencySymmetric;
}

void checkNamingCounted(const WalkView& w) {
    for (NodeId y = 1; y <= N; ++y) {
        const std::uint32_t known = w.namingOf[y];
        const std::uint32_t counted = known >> NAMING_BITS == w.stamp ? known & NAMING_MOST : 0;
        if (counted != countNaming(y, w.c)) {
            checkFailed("counting the entries for the dissolved community of the unclean nodes",
                        "node " + std::to_string(y));
        }
    }
}

// The tries of block, the members at positions [from, to), into out, each decided unless
// covered: a try whose end y is a common neighbour of an earlier try of the same member that
// reaches the threshold is most likely passed over in its turn (that try founds a community
// holding both ends), and is left to be decided in its turn, should it be met. A try refused
// ahead is left out (but for the checked build's comparison): met in its turn it founds
// nothing, whether passed over or tried, and leaves nothing that a later step reads. Stops
// early where the main thread has taken the block back.
void walkAndDecide(const WalkView& w, FoundingScratch& scratch, Covered& covered, std::size_t block,
                   std::uint32_t from, std::uint32_t to, std::vector<FoundingTry>& out) {
    out.clear();
    const auto decide = [&](NodeId x, NodeId y, std::uint32_t) {
        if (covered.of != x) {
            covered.nodes.clear(0);  // made room for every node before the run
            covered.of = x;
        }
        FoundingTry attempt{x, y, 0, Founding::Wanted};
        if (!covered.nodes.has(y)) {
            attempt.decided = decideFounding(w.graph, scratch, x, y, attempt.ends);
            if (attempt.decided == Founding::Reaches) {
                for (std::uint32_t k = 0; k < scratch.numCandidates; ++k) {
                    covered.nodes.add(scratch.candidates[k]);
                }
            }
        }
        if (CHECKED_BUILD || attempt.decided != Founding::Refused) out.push_back(attempt);
    };
    for (std::uint32_t j = from; j < to && !leftToCaller(block); ++j) {
        walkMembers(
            w, j, j + 1, decide, [](NodeId, NodeId) {}, [](NodeId) {});
    }
}

// The walk reads only the adjacency, the member array and the counts taken before it, none
// of which a founding changes: the workers walk blocks of members and decide their tries
// ahead while the main thread meets the blocks in their order, each with its decisions where
// a worker has taken them, else walked in its turn.
void reseedAhead(const WalkView& w, std::uint32_t first, std::uint32_t last, ComId start) {
    Reseeding& r = reseeding;
    if (CHECKED_BUILD) checkNamingCounted(w);
    r.blockFrom.clear();
    std::uint64_t entries = AHEAD_ENTRIES;
    for (std::uint32_t j = first; j <= last; ++j) {
        if (entries >= AHEAD_ENTRIES) {
            r.blockFrom.push_back(j);
            entries = 0;
        }
        entries += w.graph.degree[w.members[j]];
    }
    r.blockFrom.push_back(last + 1);
    const std::size_t count = r.blockFrom.size() - 1;
    if (r.blocks.size() < count) r.blocks.resize(count);
    r.coveredOf.resize(numWorkers());
    for (Covered& covered : r.coveredOf) {
        covered.nodes.clear(std::size_t{N} + 1);
        covered.of = 0;
    }
    readyFoundingScratch();
    const AheadRun run(count, [&](std::size_t block, std::uint32_t worker) {
        walkAndDecide(w, founding.ofWorker[worker], r.coveredOf[worker], block, r.blockFrom[block],
                      r.blockFrom[block + 1], r.blocks[block].tries);
    });
    for (std::size_t block = 0; block < count; ++block) {
        const std::uint32_t from = r.blockFrom[block];
        const std::uint32_t to = r.blockFrom[block + 1];
        if (turnOf(block) == Turn::InTurn) {
            walkInTurn(w, from, to, start, nullptr, false);
        } else if (CHECKED_BUILD) {
            walkInTurn(w, from, to, start, &r.blocks[block].tries, true);
        } else {
            for (const FoundingTry& attempt : r.blocks[block].tries) {
                meet(attempt.u, attempt.v, 0, start, &attempt);
            }
        }
    }
}

void startWalk(ComId c, std::uint32_t first, std::uint32_t last) {
    Reseeding& r = reseeding;
    const std::size_t size = std::size_t{N} + 1;
    if (r.namingOf.size() < size) r.namingOf.resize(size, 0u);
    if (r.firstAt.size() < size) r.firstAt.resize(size, 0u);
    if (r.stamp == STAMP_MOST) {
        std::fill(r.namingOf.begin(), r.namingOf.end(), 0u);
        r.stamp = 0;
    }
    ++r.stamp;
    for (std::uint32_t j = first; j <= last; ++j) {
        const NodeId x = ComID[c][j];
        if (r.firstAt[x] == 0) r.firstAt[x] = j + 1;
    }
    r.foundedWith.x = 0;  // the first member's tail is marked at its first try
}

void endWalk(ComId c, std::uint32_t first, std::uint32_t last) {
    for (std::uint32_t j = first; j <= last; ++j) reseeding.firstAt[ComID[c][j]] = 0;
}

}  // namespace

void reseedFrom(ComId c, std::uint32_t first, std::uint32_t last, ComId start) {
    startWalk(c, first, last);
    if (decidesAhead(last - first + 1)) {
        countNamingOfUnclean(c);
        reseedAhead(walkView(c, true), first, last, start);
    } else {
        walkInTurn(walkView(c, false), first, last + 1, start, nullptr, false);
    }
    endWalk(c, first, last);
}

}  // namespace telvo
