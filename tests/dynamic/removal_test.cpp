// Edge and node removal: warnings, counts, dissolution and re-seeding.
#include <gtest/gtest.h>

#include "dynamic/dynamic.h"
#include "support/store_checker.h"
#include "support/test_store.h"

namespace telvo {
namespace {

using test::addCommunity;
using test::addEdges;
using test::cidOf;
using test::Members;
using test::membersOf;
using test::neighboursOf;

using EdgeRemoval = test::StoreTest;

std::string removeEdgeOutput(NodeId u, NodeId v) { return CAPTURE_STDOUT(removeEdge(u, v)); }

TEST_F(EdgeRemoval, EndWithoutNeighbours) {
    appendNeighbour(6, 5, "full");  // 6 lists 5, but 5 has no neighbour at all
    EXPECT_EQ(removeEdgeOutput(5, 6),
              "Warning_0: edge (5, 6) does not previously exist in updateRemoveEdge()\n");
    EXPECT_EQ(neighboursOf(6), (Members{5}));
}

TEST_F(EdgeRemoval, EdgeInNeitherList) {
    addEdges({{1, 2}, {3, 4}});
    EXPECT_EQ(removeEdgeOutput(1, 3),
              "Warning_1: edge (1, 3) does not exist in updateRemoveEdge()\n");
    EXPECT_EQ(neighboursOf(1), (Members{2}));
    EXPECT_EQ(neighboursOf(3), (Members{4}));
}

TEST_F(EdgeRemoval, EdgeInOneListOnlyStaysRemovedOnThatSide) {
    appendNeighbour(1, 2, "full");
    appendNeighbour(1, 9, "full");
    appendNeighbour(2, 7, "full");
    const ComId c = addCommunity({1, 2}, 4);
    EXPECT_EQ(removeEdgeOutput(1, 2),
              "Warning_2: edge (1, 2) does not exist in updateRemoveEdge()\n");
    EXPECT_EQ(neighboursOf(1), (Members{9}));
    EXPECT_EQ(neighboursOf(2), (Members{7}));
    EXPECT_EQ(numEdgeList[c], 4u);
}

TEST_F(EdgeRemoval, RepeatedEdgeLosesOneOccurrencePerRemoval) {
    addEdges({{1, 2}, {1, 3}, {1, 2}, {2, 3}});
    EXPECT_EQ(removeEdgeOutput(1, 2), "");
    EXPECT_EQ(neighboursOf(1), (Members{3, 2}));
    EXPECT_EQ(neighboursOf(2), (Members{1, 3}));
    removeEdge(2, 1);
    EXPECT_EQ(neighboursOf(1), (Members{3}));
    EXPECT_EQ(neighboursOf(2), (Members{3}));
}

TEST_F(EdgeRemoval, EdgeThatIsolatesAnEndDissolvesNothing) {
    // 5's only edge leads into its community {1, 2, 3, 5}, which has 3 edges; without 5
    // its 2 remaining edges fall below the 3 that three members need
    addEdges({{1, 2}, {1, 3}, {5, 1}});
    const ComId c = addCommunity({1, 2, 3, 5}, 3);
    removeEdge(5, 1);
    EXPECT_EQ(degree[5], 0u);
    EXPECT_EQ(membersOf(c), (Members{1, 2, 3}));
    EXPECT_EQ(cidOf(5), (Members{c}));
    EXPECT_EQ(numEdgeList[c], 2u);
}

TEST_F(EdgeRemoval, CommunityStillAtItsThresholdOnlyLosesTheCount) {
    addEdges({{1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 3}, {2, 4}, {2, 5}, {3, 4}, {3, 5}, {4, 5}});
    const ComId c = addCommunity({1, 2, 3, 4, 5});
    removeEdge(1, 2);
    EXPECT_EQ(numEdgeList[c], 9u);  // five members need 9
    EXPECT_EQ(membersOf(c), (Members{1, 2, 3, 4, 5}));
    EXPECT_EQ(test::checkStore(), "");
}

// Triangle 1, 2, 3 with 9 and 10 linked to all three and to each other. Once the edge 1-3
// is gone, re-seeding from 2 (the middle member) founds {9, 10, 2, 1} and {9, 10, 2, 3};
// an attempt from 1 or 3 on the pair (1, 3) would found {2, 9, 10, 1, 3} as well.
void reseedingGraph() {
    addEdges({{1, 2}, {2, 3}, {1, 3}, {1, 9}, {2, 9}, {3, 9}, {1, 10}, {2, 10}, {3, 10}, {9, 10}});
}

TEST_F(EdgeRemoval, DissolvedTriangleReseedsFromItsMiddleMemberOnly) {
    reseedingGraph();
    const ComId c = addCommunity({1, 2, 3}, 3);
    removeEdge(1, 3);
    EXPECT_EQ(n_ComID[c], 0u);
    EXPECT_EQ(numEdgeList[c], 0u);
    EXPECT_TRUE(ComID[c].empty());
    ASSERT_EQ(numCOM, 3u);
    EXPECT_EQ(membersOf(2), (Members{9, 10, 2, 1}));
    EXPECT_EQ(membersOf(3), (Members{9, 10, 2, 3}));
    EXPECT_EQ(numEdgeList[2], 6u);
    EXPECT_EQ(cidOf(1), (Members{c, 2}));  // the stale id stays until the next compaction
}

TEST_F(EdgeRemoval, CommunityFoundedForOneDissolutionCountsForTheNext) {
    reseedingGraph();
    addCommunity({1, 2, 3}, 3);
    addCommunity({3, 2, 1}, 3);
    removeEdge(1, 3);
    // both dissolve; re-seeding the first founds 3 and 4, which already hold the pairs
    // (2, 1) and (2, 3) that re-seeding the second tries again
    EXPECT_EQ(numCOM, 4u);
    EXPECT_EQ(membersOf(3), (Members{9, 10, 2, 1}));
    EXPECT_EQ(membersOf(4), (Members{9, 10, 2, 3}));
    EXPECT_EQ(n_ComID[1] + n_ComID[2], 0u);
}

TEST_F(EdgeRemoval, TwoMemberCommunityReseedsNothing) {
    reseedingGraph();
    const ComId c = addCommunity({1, 2}, 2);
    removeEdge(1, 2);
    EXPECT_EQ(n_ComID[c], 0u);
    EXPECT_EQ(numCOM, 1u);
}

TEST_F(EdgeRemoval, SharedCommunityLimit) {
    addEdges({{1, 2}, {1, 3}, {2, 3}});
    for (std::uint32_t i = 0; i < MAX_SHARED_CID; ++i) addCommunity({1, 2}, 3);
    removeEdge(1, 2);
    EXPECT_EQ(numEdgeList[MAX_SHARED_CID], 2u);
    addEdges({{1, 2}});
    addCommunity({1, 2}, 3);
    EXPECT_FATAL(removeEdge(1, 2), "Error: n_sharedCid >= DEFAULT_DEG/2 in updateRemoveNode()");
}

TEST_F(EdgeRemoval, IdsOutOfRangeEndTheRun) {
    const char* message = "Error: nodeU>N || nodeU<=0 || nodeV>N || nodeV<=0 in updateRemoveEdge()";
    EXPECT_FATAL(removeEdge(0, 1), message);
    EXPECT_FATAL(removeEdge(1, MAX_N + 1), message);
}

using NodeRemoval = test::StoreTest;

TEST_F(NodeRemoval, NodeWithoutNeighboursIsNotRemoved) {
    const ComId c = addCommunity({5, 6}, 1);
    EXPECT_EQ(CAPTURE_STDOUT(removeNode(5)),
              "Warning: node 5 is not previously existed prior to its removal in removeNode()\n");
    EXPECT_EQ(membersOf(c), (Members{5, 6}));
    EXPECT_EQ(cidOf(5), (Members{c}));
}

TEST_F(NodeRemoval, NodeWithoutCommunitiesLeavesTheGraph) {
    addEdges({{5, 1}, {5, 2}, {1, 2}});
    EXPECT_EQ(CAPTURE_STDOUT(removeNode(5)), "");
    EXPECT_EQ(degree[5], 0u);
    EXPECT_EQ(neighboursOf(1), (Members{2}));
    EXPECT_EQ(neighboursOf(2), (Members{1}));
    EXPECT_EQ(test::checkStore(), "");
}

TEST_F(NodeRemoval, RemainingSizeAgainstItsThreshold) {
    struct Case {
        std::uint32_t remaining;  // members left once node 1 has gone
        std::uint32_t edges;      // their internal edges
        bool kept;
    };
    const Case cases[] = {{0, 0, true}, {1, 0, true},  {2, 2, true}, {2, 1, false},
                          {3, 3, true}, {3, 2, false}, {4, 5, true}, {4, 4, false}};
    for (const Case& c : cases) {
        test::freshStore();
        addEdges({{1, 99}});  // node 1's only link leads outside the community
        Members members = {1};
        for (NodeId m = 2; m <= c.remaining + 1; ++m) members.push_back(m);
        const ComId com = addCommunity(members, c.edges);
        removeNode(1);
        EXPECT_EQ(n_ComID[com], c.kept ? c.remaining : 0u) << c.remaining << " " << c.edges;
        EXPECT_EQ(numEdgeList[com], c.kept ? c.edges : 0u);
        EXPECT_EQ(numCid[1], 0u);
        EXPECT_EQ(degree[1], 0u);
        if (c.kept) {
            EXPECT_EQ(membersOf(com), Members(members.begin() + 1, members.end()));
        } else {
            EXPECT_TRUE(ComID[com].empty());
        }
    }
}

TEST_F(NodeRemoval, LinksIntoTheCommunityAreTakenFromItsCount) {
    // {1, 2, 3, 4, 5}: K5 with 10 edges; removing 1 takes its 4 links: 6 left, and four
    // members need 5
    addEdges({{1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 3}, {2, 4}, {2, 5}, {3, 4}, {3, 5}, {4, 5}});
    const ComId c = addCommunity({1, 2, 3, 4, 5});
    removeNode(1);
    EXPECT_EQ(membersOf(c), (Members{2, 3, 4, 5}));
    EXPECT_EQ(numEdgeList[c], 6u);
    EXPECT_EQ(test::checkStore(), "");
}

TEST_F(NodeRemoval, TwoLeftReseedFromTheFirstOnly) {
    // {1, 2, 3} with 3 edges; without 1 the pair 2-3 keeps 1 edge, below 2. Re-seeding
    // starts at 2: the pair (2, 3) takes the common neighbours in 3's order (9, then 8).
    addEdges({{1, 2}, {1, 3}, {2, 3}});
    addEdges({{2, 8}, {2, 9}, {3, 9}, {3, 8}});
    const ComId c = addCommunity({1, 2, 3}, 3);
    removeNode(1);
    EXPECT_EQ(n_ComID[c], 0u);
    ASSERT_EQ(numCOM, 2u);
    EXPECT_EQ(membersOf(2), (Members{9, 8, 2, 3}));
    EXPECT_EQ(numEdgeList[2], 5u);
}

TEST_F(NodeRemoval, StaleEntriesChangeNothing) {
    addEdges({{1, 2}});
    const ComId stale = addCommunity({1, 2}, 0);
    n_ComID[stale] = 0;
    removeNode(1);
    EXPECT_EQ(n_ComID[stale], 0u);
    EXPECT_EQ(numEdgeList[stale], 0u);
    EXPECT_EQ(numCOM, 1u);
}

TEST_F(NodeRemoval, NodeInItsOwnList) {
    // 5 lists 6, itself, then 7. Removing its own entry moves 7 into the visited position,
    // so the walk passes over 7, which keeps its entry for 5.
    addEdges({{5, 6}});
    appendNeighbour(5, 5, "full");
    addEdges({{5, 7}});
    removeNode(5);
    EXPECT_EQ(degree[5], 0u);
    EXPECT_EQ(neighboursOf(6), (Members{}));
    EXPECT_EQ(neighboursOf(7), (Members{5}));
}

TEST_F(NodeRemoval, CountBehindTheLinksGivesZeroNotAWrappedCount) {
    // the count says 1 edge though 1 has 3 links inside: what is left counts as 0 edges,
    // and the four remaining members, needing 5, are dissolved
    addEdges({{1, 2}, {1, 3}, {1, 4}});
    const ComId c = addCommunity({1, 2, 3, 4, 5}, 1);
    removeNode(1);
    EXPECT_EQ(n_ComID[c], 0u);
}

TEST_F(NodeRemoval, IdAboveTheLimitEndsTheRun) {
    EXPECT_FATAL(removeNode(MAX_N + 1), "Error: nodeU>MAX_N in removeNode()");
}

}  // namespace
}  // namespace telvo
