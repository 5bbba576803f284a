// The shared-member counts of an examination: a pair whose count of shared members alone
// keeps its score below the threshold (belowByCount) is passed over without its
// intersection. The first candidates' counts are taken directly, comB's members against
// comA's marks, or comA's against comB's where comB is marked and larger: an examination that
// ends at its first candidates (most end with comA merged into a smaller id) then never pays
// for the walk of every member's memberOf list. Once the direct counts have probed
// DIRECT_PROBES_PER_MEMBER entries per member of comA, the members comA shares with every
// community are counted in one walk of its members' memberOf lists. Both give |comA & comB|,
// so belowByCount decides the same; the checked build scores every pair passed over and
// compares every direct count with the intersection.
//
// The counts hold while comA and the communities it meets keep their members: a merge of comA
// changes only the two, so they are taken again after it. They are read only between
// communities without repeats, where memberOf names each holder once per member.
#include <algorithm>
#include <string>

#include "static/static_internal.h"
#include "store/check.h"

namespace telvo {

namespace {

constexpr std::uint32_t DIRECT_PROBES_PER_MEMBER = 512;

struct SharedCount {
    std::uint32_t stamp = 0;  // stamp == SharedCounts::now: count is this walk's
    std::uint32_t count = 0;
};

// The counts of the examination under way and how they are taken.
struct SharedCounts {
    std::vector<SharedCount> of;  // of[c]: c's count, stamp beside it in one read
    std::uint32_t now = 0;
    ComId comA = 0;
    bool hold = false;     // the examination scores every candidate
    bool counted = false;  // of holds comA's counts with every community
    std::uint64_t directProbes = 0;
    std::uint64_t countAfter = 0;  // direct probes after which every count is taken
};
SharedCounts counts;

[[maybe_unused]] const bool registered = registerReset([] { counts = SharedCounts(); });

void countShared(ComId comA) {
    SharedCounts& s = counts;
    if (s.of.size() < n_ComID.size()) s.of.resize(n_ComID.size());
    if (s.now == UINT32_MAX) {
        std::fill(s.of.begin(), s.of.end(), SharedCount{});
        s.now = 0;
    }
    const std::uint32_t now = ++s.now;
    SharedCount* of = s.of.data();
    for (std::uint32_t i = 0; i < n_ComID[comA]; ++i) {
        for (const ComId c : tracked.memberOf[ComID[comA][i]]) {
            SharedCount& e = of[c];
            e.count = e.stamp == now ? e.count + 1 : 1;
            e.stamp = now;
        }
    }
}

std::uint32_t sharedCounted(ComId c) {
    const SharedCount& e = counts.of[c];
    return e.stamp == counts.now ? e.count : 0;
}

// |comA & comB| for two communities without repeats; probes grows by the entries read.
std::uint32_t countSharedDirectly(ComId comA, ComId comB, std::uint64_t& probes) {
    const NodeBitSet* inB = marksOf(comB);
    const bool walkA = inB != nullptr && n_ComID[comA] < n_ComID[comB];
    const NodeBitSet& marks = walkA ? *inB : markMembers(comA);
    const ComId walked = walkA ? comA : comB;
    const std::uint32_t n = n_ComID[walked];
    probes += n;
    return bitsNamed(marks.bits.words.data(), ComID[walked].data(), n);
}

void checkDirectCount(ComId comA, ComId comB, std::uint32_t k) {
    findComIDIntersectionH(comA, comB);
    if (k != n_interH) {
        checkFailed("the direct shared-member count",
                    "communities " + std::to_string(comA) + " and " + std::to_string(comB));
    }
}

// Whether the score of a pair without repeats that shares k members stays below the
// threshold whatever the edges among them: at most one shared member scores -1; otherwise
// the edges among k members are at most k (k - 1) / 2 where the lists are simple, and at
// most either community's own where that is known. The score grows with those edges, so a
// bound that stays below settles it, as the bounds of a scored pair do. Where k reaches the
// smaller size the score is 2, which is not settled here.
bool belowByCount(ComId comA, ComId comB, std::uint32_t k) {
    const std::uint32_t minSize = std::min(n_ComID[comA], n_ComID[comB]);
    const std::uint32_t minEdges = std::min(numEdgeList[comA], numEdgeList[comB]);
    if (minSize == 0 || minEdges == 0 || k <= 1) return true;
    if (k >= minSize || !tracked.adjacencySimple) return false;
    std::uint64_t ends = std::uint64_t{k} * (k - 1);
    if (tracked.endsKnown[comA]) ends = std::min<std::uint64_t>(ends, tracked.edgeEnds[comA]);
    if (tracked.endsKnown[comB]) ends = std::min<std::uint64_t>(ends, tracked.edgeEnds[comB]);
    const double shared = static_cast<double>(k) / static_cast<double>(minSize);
    return shared + static_cast<double>(ends / 2) / static_cast<double>(minEdges) <
           OVERLAP_THRESHOLD;
}

void checkSharedSkip(ComId comA, ComId comB) {
    if (findOverlappingScore(comA, comB) >= OVERLAP_THRESHOLD) {
        checkFailed("the shared-member count",
                    "communities " + std::to_string(comA) + " and " + std::to_string(comB));
    }
}

}  // namespace

void startSharedCounts(ComId comA, bool countsHold) {
    counts.comA = comA;
    counts.hold = countsHold;
    counts.counted = false;
    counts.directProbes = 0;
    counts.countAfter = std::uint64_t{DIRECT_PROBES_PER_MEMBER} * n_ComID[comA];
}

void sharedCountsChanged() { counts.counted = false; }

bool passedOverByCount(ComId comB) {
    const ComId comA = counts.comA;
    if (!counts.hold || tracked.hasRepeats[comA] || tracked.hasRepeats[comB]) return false;
    if (!counts.counted && counts.directProbes >= counts.countAfter) {
        countShared(comA);
        counts.counted = true;
    }
    std::uint32_t k = 0;
    if (counts.counted) {
        k = sharedCounted(comB);
    } else {
        k = countSharedDirectly(comA, comB, counts.directProbes);
        if (CHECKED_BUILD) checkDirectCount(comA, comB, k);
    }
    if (!belowByCount(comA, comB, k)) return false;
    if (CHECKED_BUILD) checkSharedSkip(comA, comB);
    return true;
}

}  // namespace telvo
