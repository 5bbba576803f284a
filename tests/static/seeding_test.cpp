// Dense community seeding over the base file, and single founding attempts.
#include <gtest/gtest.h>

#include "static/static.h"
#include "support/test_store.h"

namespace telvo {
namespace {

using test::Edges;
using test::Members;

class Seeding : public ::testing::Test {
protected:
    void TearDown() override { resetStore(); }

    // Loads the edges as a base file and seeds; returns the console output.
    std::string seed(const Edges& edges) {
        const std::string path = test::loadBase(test::edgeText(edges));
        return CAPTURE_STDOUT(findDenseCommunities(path.c_str()));
    }
};

TEST_F(Seeding, TwoCommonNeighboursAlwaysFound) {
    // u = 1, v = 2 with common neighbours 4 and 3 (4 first in 2's list), 3 and 4 apart
    EXPECT_EQ(seed({{1, 2}, {2, 4}, {2, 3}, {1, 3}, {1, 4}}),
              ">>> Finding dense communities. numCOM = 1\n");
    EXPECT_EQ(test::membersOf(1), (Members{4, 3, 1, 2}));
    EXPECT_EQ(numEdgeList[1], 5u);
    EXPECT_EQ(test::cidOf(4), (Members{1}));
    // the same with 3 and 4 adjacent counts 6 edges
    seed({{1, 2}, {2, 4}, {2, 3}, {1, 3}, {1, 4}, {3, 4}});
    EXPECT_EQ(numEdgeList[1], 6u);
}

TEST_F(Seeding, ThreeCommonNeighboursNeedTwoEdgesAmongThem) {
    const Edges star = {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 3}, {2, 4}, {2, 5}};
    // one edge among 3, 4, 5: 8 of the 9 needed by five nodes; try the first edge alone
    test::loadBase(test::edgeText(star) + "3 4\n");
    initCid_numCid_countInt();
    initComID_n_ComID_numEdgeList();
    EXPECT_FALSE(tryFormingNewCom(1, 2, false));
    EXPECT_EQ(numCOM, 0u);
    test::loadBase(test::edgeText(star) + "3 4\n4 5\n");
    initCid_numCid_countInt();
    initComID_n_ComID_numEdgeList();
    EXPECT_TRUE(tryFormingNewCom(1, 2, false));
    EXPECT_EQ(test::membersOf(1), (Members{3, 4, 5, 1, 2}));
    EXPECT_EQ(numEdgeList[1], 9u);
}

TEST_F(Seeding, FewerThanTwoCommonNeighboursFormNothing) {
    // a lone edge, and a triangle: candidate sets of 0 and 3 nodes
    EXPECT_EQ(seed({{1, 2}, {3, 4}, {4, 5}, {3, 5}}),
              ">>> Finding dense communities. numCOM = 0\n");
    EXPECT_EQ(seed({}), ">>> Finding dense communities. numCOM = 0\n");
}

TEST_F(Seeding, PairsInsideEarlierCommunitiesAndBadPairsAreSkipped) {
    // K4 on 1..4 found by its first edge; the repeated first edge, every later edge between
    // members, a self-loop and pairs with 0 form nothing more. Then a second K4 on 5..8
    // takes id 2, in file order.
    seed({{1, 2},
          {1, 3},
          {1, 4},
          {2, 3},
          {2, 4},
          {3, 4},
          {2, 1},
          {3, 3},
          {0, 5},
          {5, 0},
          {5, 6},
          {5, 7},
          {5, 8},
          {6, 7},
          {6, 8},
          {7, 8}});
    EXPECT_EQ(numCOM, 2u);
    EXPECT_EQ(test::membersOf(1), (Members{3, 4, 1, 2}));
    EXPECT_EQ(test::membersOf(2), (Members{7, 8, 5, 6}));
    for (NodeId x = 1; x <= 8; ++x) EXPECT_EQ(numCid[x], 1u) << x;
}

TEST_F(Seeding, FirstEdgeInFileOrderDecidesTheMembers) {
    // (3,4) comes first: its common neighbours in 4's order (1, 2), then 3 and 4
    seed({{3, 4}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {1, 2}});
    EXPECT_EQ(numCOM, 1u);
    EXPECT_EQ(test::membersOf(1), (Members{1, 2, 3, 4}));
}

TEST_F(Seeding, DuplicateCheckRefusesContainedSets) {
    test::loadBase(test::edgeText({{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}}));
    initCid_numCid_countInt();
    initComID_n_ComID_numEdgeList();
    test::addCommunity({1, 2, 3, 4, 9}, 6);
    EXPECT_FALSE(tryFormingNewCom(1, 2, true));
    EXPECT_EQ(numCOM, 1u);
    n_ComID[1] = 0;  // an empty community contains nothing
    EXPECT_TRUE(tryFormingNewCom(1, 2, true));
    EXPECT_EQ(numCOM, 2u);
    EXPECT_TRUE(tryFormingNewCom(1, 2, false));  // without the check the same set again
    EXPECT_EQ(numCOM, 3u);
}

TEST_F(Seeding, CommunityIdsRunOut) {
    test::loadBase(test::edgeText({{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}}));
    initCid_numCid_countInt();
    initComID_n_ComID_numEdgeList();
    numCOM = MULTI_N - 2;
    EXPECT_TRUE(tryFormingNewCom(1, 2, false));
    EXPECT_EQ(numCOM, MULTI_N - 1);  // the highest id ever handed out
    EXPECT_FATAL(tryFormingNewCom(1, 2, false), "Error: comID >= MULTI_N in markNodes()");
    numCOM = MULTI_N;
    EXPECT_FATAL(tryFormingNewCom(1, 2, false), "Error: numCOM > MULTI_N in tryFormingNewCom().");
}

}  // namespace
}  // namespace telvo
