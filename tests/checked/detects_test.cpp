// The checked build must notice a shortcut that goes wrong, or its passing runs prove
// nothing. Each case makes the change tracking forget a change, so that the merge shortcut
// sees less than the full round does, and expects the run to abort naming the difference.
#include <gtest/gtest.h>

#include "static/static.h"
#include "store/check.h"
#include "store/speed.h"
#include "support/test_store.h"

namespace telvo {
namespace {

using test::addCommunity;
using test::addEdges;

static_assert(CHECKED_BUILD, "these cases are built only into the checked build");

class CheckedBuild : public test::StoreTest {
protected:
    // Two five-member communities of a K6 sharing four members: 4/5 + 6/10 reaches 0.7, so
    // the full round merges them.
    void SetUp() override {
        test::StoreTest::SetUp();
        addEdges({{1, 2},
                  {1, 3},
                  {1, 4},
                  {1, 5},
                  {1, 6},
                  {2, 3},
                  {2, 4},
                  {2, 5},
                  {2, 6},
                  {3, 4},
                  {3, 5},
                  {3, 6},
                  {4, 5},
                  {4, 6},
                  {5, 6}});
        addCommunity({1, 2, 3, 4, 5});
        addCommunity({2, 3, 4, 5, 6});
        OVERLAP_THRESHOLD = 0.7;
        startTracking();
    }
};

TEST_F(CheckedBuild, AMergeTheShortcutMissesAborts) {
    // a stable state that never was: nothing counts as changed
    clearDirty();
    EXPECT_DEATH(combineOverlappingCommunities(true),
                 "telvo checked build: the merge shortcut differs from the straightforward "
                 "computation");
}

TEST_F(CheckedBuild, TrackingThatDisagreesWithTheMembersAborts) {
    // a membership the tracking does not know of
    tracked.memberOf[6].clear();
    clearDirty();
    EXPECT_DEATH(combineOverlappingCommunities(true), "telvo checked build: ");
}

TEST_F(CheckedBuild, TheSameStoreWithItsChangesMergesAsTheFullRound) {
    combineOverlappingCommunities(true);
    EXPECT_EQ(numCOM, 1u);
}

}  // namespace
}  // namespace telvo
