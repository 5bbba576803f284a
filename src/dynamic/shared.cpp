#include <algorithm>
#include <string>

#include "dynamic/dynamic_internal.h"
#include "static/static.h"
#include "store/check.h"
#include "store/fail.h"
#include "store/speed.h"

namespace telvo {

void markCommunitiesOf(NodeId u) {
    nextStamp();
    for (std::uint32_t i = 0; i < numCid[u]; ++i) {
        const ComId c = Cid[u][i];
        if (n_ComID[c] > 0) countInt[c] = curStamp;
    }
}

namespace {

void checkEntriesNaming(NodeId y, ComId c, std::uint32_t naming) {
    std::uint32_t count = 0;
    for (std::uint32_t k = 0; k < numCid[y]; ++k) count += Cid[y][k] == c ? 1 : 0;
    if (count != naming) {
        checkFailed("counting a node's entries for the dissolved community once",
                    "node " + std::to_string(y));
    }
}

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

}  // namespace

namespace {

// The communities founded since start that hold the member whose neighbours are walked: the
// tail of its list above start, marked at its first try and followed as its tries found more
// (each appends to its list), so that a hub's long tail is not marked again for every
// neighbour.
struct FoundedWith {
    NodeId x = 0;
    std::uint32_t seen = 0;  // entries of Cid[x] marked
    MarkSet ids;
};

// What a re-seeding keeps while it walks the dissolved community's members.
struct Reseeding {
    MarkSet entriesCounted;  // the nodes whose entries naming the dissolved community are counted
    List entriesNaming;      // entriesNaming[y]: how many entries of Cid[y] name it
    MarkSet walkedMembers;   // the members whose neighbours re-seeding has walked
    FoundedWith foundedWith;
};
Reseeding reseeding;

[[maybe_unused]] const bool registered = registerReset([] { reseeding = Reseeding(); });

// How many entries of Cid[y] name the dissolved community c. Founding appends only ids above
// start, never c, so the count is what the list held when re-seeding began: it is taken once.
// A clean node's list is exactly its communities, and c has none: it names c nowhere.
std::uint32_t entriesNamingOnce(NodeId y, ComId c) {
    Reseeding& r = reseeding;
    if (r.entriesCounted.has(y)) return r.entriesNaming[y];
    std::uint32_t count = 0;
    if (!tracked.on || tracked.allUnclean || tracked.uncleanFlag[y]) {
        for (std::uint32_t k = 0; k < numCid[y]; ++k) count += Cid[y][k] == c ? 1 : 0;
    }
    if (CHECKED_BUILD) checkEntriesNaming(y, c, count);
    r.entriesCounted.add(y);
    r.entriesNaming[y] = count;
    return count;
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

// Whether the try on (x, y) is already settled by the walk of y's neighbours. A try leaves
// nothing behind unless it founds, and whether it founds depends only on the adjacency lists,
// which re-seeding leaves alone. Where no list repeats an entry or names its own node and
// every entry has its reverse, (x, y) and (y, x) have the same candidate set, so the same
// answer; and a walked member y has met x among its neighbours with as many entries naming c
// as x has now. So (y, x) was met: it founded (x and y now share a community founded since
// start), or it was passed over because they shared one, which they still do, or it failed,
// as (x, y) would. Each way the try on (x, y) does nothing; so does a second entry naming c,
// or a member met a second time.
bool settledEarlier(NodeId y, std::uint32_t namingX) {
    return tracked.adjacencySimple && tracked.adjacencySymmetric && namingX > 0 &&
           reseeding.walkedMembers.has(y);
}

}  // namespace

void reseedFrom(ComId c, std::uint32_t first, std::uint32_t last, ComId start) {
    Reseeding& r = reseeding;
    r.entriesCounted.clear(std::size_t{N} + 1);
    r.walkedMembers.clear(std::size_t{N} + 1);
    if (r.entriesNaming.size() < std::size_t{N} + 1) r.entriesNaming.resize(std::size_t{N} + 1);
    for (std::uint32_t j = first; j <= last; ++j) {
        const NodeId x = ComID[c][j];
        if (r.walkedMembers.has(x)) {
            if (CHECKED_BUILD) checkWalkedAgain(x, c, start);
            continue;
        }
        const std::uint32_t namingX = entriesNamingOnce(x, c);
        r.foundedWith.x = 0;  // x's tail is marked at its first try
        for (std::uint32_t i = 0; i < degree[x]; ++i) {
            const NodeId y = adjList[x][i];
            const std::uint32_t naming = entriesNamingOnce(y, c);
            if (naming == 0) continue;
            if (settledEarlier(y, namingX)) {
                if (CHECKED_BUILD) checkSettled(x, y, start);
                continue;
            }
            const bool shared = shareCommunityFoundedSince(x, y, start);
            if (CHECKED_BUILD && shared != isInSameCS(x, y, start)) {
                checkFailed("the tail test for communities founded in a removal",
                            "the pair (" + std::to_string(x) + ", " + std::to_string(y) + ")");
            }
            if (shared) continue;
            // a second entry naming c finds the pair sharing what this try founds, or fails
            // as this try does
            tryFormingNewCom(x, y, false);
            if (CHECKED_BUILD && naming > 1) checkSettled(x, y, start);
        }
        r.walkedMembers.add(x);
    }
}

// The duplicate check asks whether one non-empty community lists every node of the
// candidate set. The candidate set ends with u and v, and the arrival handlers call this
// only once they know that no non-empty community is listed by both: the check cannot
// refuse, and the only trace it leaves is a stamp, which no result depends on.
bool tryFormingOnUnsharedPair(NodeId u, NodeId v) {
    if (CHECKED_BUILD) {
        findIntersectionLinearG(u, v);
        if (n_interG >= 4 && isDuplicateCom(interG, n_interG)) {
            checkFailed("leaving out the duplicate check", "a candidate set a community holds");
        }
    }
    return tryFormingNewCom(u, v, false);
}

}  // namespace telvo
