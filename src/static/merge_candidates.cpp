// The candidate walk of an examination: the candidates of comA in findComAdjList's order, found
// one at a time, so that an examination that ends early (comA merged into a smaller id) reads
// the community lists only as far as the candidate that merged it. The same list results. The
// walk goes over comA's members as they were when it began (a merge may give comA another
// member array); the lists of those members do not change while comA is examined (a merge
// appends to the lists of the members the survivor gains, which are not comA's, unless comA is
// the one merged away, which ends the walk); a community that was not empty when the whole
// list would have been made and is empty when the walk reaches it was merged away in this
// examination, so it has been met already. Its only other check, a list longer than numCOM,
// cannot fail: the list holds non-empty communities other than comA, fewer than numCOM. The
// checked build compares the walk with the whole list.
#include <string>

#include "static/static_internal.h"
#include "store/check.h"
#include "store/fail.h"

namespace telvo {

namespace {

struct CandidateWalk {
    ComId comA = 0;
    List members;  // comA's members when the walk began
    std::uint32_t size = 0;
    std::uint32_t member = 0;  // position of the member whose list is walked
    std::uint32_t entry = 0;   // position in that member's list
    NodeBitSet met;            // the candidates found so far, one bit per community id
};
CandidateWalk walk;

// The checked build's reference for the walk: the whole list as findComAdjList makes it when
// the examination begins; the walk has taken the first at of them.
struct ExpectedCandidates {
    List list;
    std::uint32_t at = 0;
};
ExpectedCandidates expected;

[[maybe_unused]] const bool registered = registerReset([] {
    walk = CandidateWalk();
    expected = ExpectedCandidates();
});

}  // namespace

void startCandidates(ComId comA) {
    walk.comA = comA;
    walk.size = n_ComID[comA] <= 3 ? 0 : n_ComID[comA];
    walk.members.assign(ComID[comA].begin(), ComID[comA].begin() + walk.size);
    walk.member = 0;
    walk.entry = 0;
    walk.met.clear(n_ComID.size());
}

ComId nextCandidate() {
    for (; walk.member < walk.size; ++walk.member, walk.entry = 0) {
        const NodeId x = walk.members[walk.member];
        if (numCid[x] < 2) continue;
        while (walk.entry < numCid[x]) {
            const ComId c = Cid[x][walk.entry++];
            if (c > lastSlot()) printErrorAndExit("Error: comid>numCOM in findComAdjList()");
            if (n_ComID[c] == 0 || c == walk.comA || walk.met.has(c)) continue;
            walk.met.add(c);
            return c;
        }
    }
    return 0;
}

void recordCandidates(ComId comA) {
    std::uint32_t count = 0;
    findComAdjList(comA, expected.list, count);
    expected.list.resize(count);
    expected.at = 0;
}

void checkNextCandidate(ComId got) {
    const List& list = expected.list;
    while (expected.at < list.size() && n_ComID[list[expected.at]] == 0) ++expected.at;
    const ComId want = expected.at < list.size() ? list[expected.at++] : 0;
    if (got != want) {
        checkFailed("the candidate walk", "candidate " + std::to_string(got) +
                                              " where the list gives " + std::to_string(want));
    }
}

}  // namespace telvo
