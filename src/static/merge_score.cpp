// The overlap score of two communities: their shared members as a share of the smaller, plus
// the edges among the shared members as a share of the smaller edge count. While the store
// tracks changes a score is settled by bounds on those edges where it can be, and counted only
// as far as the threshold needs; the checked build counts in full beside every such score.
// Overwrites interH and the stamp.
#include <algorithm>
#include <string>

#include "static/static_internal.h"
#include "store/check.h"
#include "store/fail.h"

namespace telvo {

namespace {

// A bound on numEdgesInside(interH): half the shared members' entries; with interH free of
// repeats also each community's own count of entries between members, and with a simple
// adjacency k (k - 1) entries for k shared members.
std::uint32_t mostEdgesAmongShared(ComId comA, ComId comB) {
    std::uint64_t ends = 0;
    for (std::uint32_t i = 0; i < n_interH; ++i) ends += degree[interH[i]];
    if (!tracked.hasRepeats[comB]) {
        if (tracked.endsKnown[comA]) ends = std::min<std::uint64_t>(ends, tracked.edgeEnds[comA]);
        if (tracked.endsKnown[comB]) ends = std::min<std::uint64_t>(ends, tracked.edgeEnds[comB]);
        if (tracked.adjacencySimple) {
            ends = std::min<std::uint64_t>(ends, std::uint64_t{n_interH} * (n_interH - 1));
        }
    }
    return static_cast<std::uint32_t>(ends / 2);
}

// A bound from below on numEdgesInside(interH): the walked side's own edges less those that
// can touch its members outside interH, each of which has at most min(degree, size - 1)
// entries into the side where no list repeats an entry or names its own node. The side's
// own edges are known exactly where endsKnown.
std::uint32_t leastEdgesAmongShared() {
    const ComId side = sharedWalk.walkedSide;
    if (side == 0 || !tracked.endsKnown[side] || !tracked.adjacencySimple ||
        !tracked.adjacencySymmetric)
        return 0;
    const std::uint64_t own = tracked.edgeEnds[side] / 2;
    return own > sharedWalk.outsideReach ? static_cast<std::uint32_t>(own - sharedWalk.outsideReach)
                                         : 0;
}

// The fewest edges among the shared members with which the score reaches the threshold, as
// the score is computed; above most when even most do not.
std::uint64_t edgesReaching(double shared, double edges, std::uint32_t most) {
    const auto reaches = [&](std::uint64_t e) {
        return shared + static_cast<double>(e) / edges >= OVERLAP_THRESHOLD;
    };
    const double guess = (OVERLAP_THRESHOLD - shared) * edges;
    std::uint64_t e = guess > 2 ? static_cast<std::uint64_t>(guess) - 2 : 0;
    e = std::min<std::uint64_t>(e, std::uint64_t{most} + 1);
    while (e > 0 && reaches(e - 1)) --e;
    while (e <= most && !reaches(e)) ++e;
    return e;
}

void checkSettledScore(double settled, double shared, double edges) {
    const double exact = shared + static_cast<double>(numEdgesInside(interH, n_interH)) / edges;
    if ((settled >= OVERLAP_THRESHOLD) != (exact >= OVERLAP_THRESHOLD) ||
        (settled >= 2) != (exact >= 2)) {
        checkFailed("the overlap score's bound", "a score settled without its edge count");
    }
}

// The score of a pair without repeats while the store tracks changes. It only decides
// whether the pair merges, and by which of the two ways (2 or more: one holds the other). It
// grows with the edges among the shared members (every step of it is monotone), so bounds on
// them that settle both questions settle them for the exact count: where the score stays
// below 2 whatever the count, the count stops as soon as the threshold is decided, and the
// score returned stands on the same side of it as the exact one. -2 where the exact count is
// needed.
double settledScore(ComId comA, ComId comB, double shared, double edges) {
    const std::uint32_t most = mostEdgesAmongShared(comA, comB);
    const double highest = shared + static_cast<double>(most) / edges;
    if (highest < OVERLAP_THRESHOLD) return highest;
    if (!(highest < 2)) return -2;
    if (shared >= OVERLAP_THRESHOLD) return shared;
    const double lowest = shared + static_cast<double>(leastEdgesAmongShared()) / edges;
    if (lowest >= OVERLAP_THRESHOLD) return lowest;
    if (tracked.hasRepeats[comB] || !tracked.adjacencySimple) return -2;
    const std::uint64_t need = edgesReaching(shared, edges, most);
    const std::uint64_t ends = numEntriesAmongDeciding(interH, n_interH, 2 * need);
    return ends >= 2 * need ? shared + static_cast<double>(need) / edges
                            : shared + static_cast<double>(need - 1) / edges;
}

}  // namespace

double findOverlappingScore(ComId comA, ComId comB) {
    if (comA > lastSlot() || comB > lastSlot()) {
        printErrorAndExit("Error: comA>numCOM || comB>numCOM in findOverlappingScore()");
    }
    const std::uint32_t minSize = std::min(n_ComID[comA], n_ComID[comB]);
    const std::uint32_t minEdges = std::min(numEdgeList[comA], numEdgeList[comB]);
    if (minSize == 0 || minEdges == 0) return -1;
    findComIDIntersectionH(comA, comB);
    if (n_interH <= 1) return -1;
    if (n_interH >= minSize) return 2;
    const double shared = static_cast<double>(n_interH) / static_cast<double>(minSize);
    const double edges = static_cast<double>(minEdges);
    if (tracked.on) {
        const double settled = settledScore(comA, comB, shared, edges);
        if (settled > -1) {
            if (CHECKED_BUILD) checkSettledScore(settled, shared, edges);
            return settled;
        }
    }
    // interH holds each node once where the shortcut made it
    const std::uint32_t interEdges = tracked.on && !tracked.hasRepeats[comB]
                                         ? numEntriesAmong(interH, n_interH) / 2
                                         : numEdgesInside(interH, n_interH);
    if (CHECKED_BUILD && interEdges != numEdgesInside(interH, n_interH)) {
        checkFailed("the shared members' edge count",
                    "communities " + std::to_string(comA) + " and " + std::to_string(comB));
    }
    return shared + static_cast<double>(interEdges) / edges;
}

}  // namespace telvo
