// Overlap merging: scores, the procedure each score picks, rounds and compaction.
#include <gtest/gtest.h>

#include <set>

#include "static/static.h"
#include "support/test_store.h"

namespace telvo {
namespace {

using test::addCommunity;
using test::addEdges;
using test::Edges;
using test::Members;

// Every pair of the nodes as an edge.
Edges clique(const Members& nodes) {
    Edges edges;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        for (std::size_t j = i + 1; j < nodes.size(); ++j) edges.emplace_back(nodes[i], nodes[j]);
    }
    return edges;
}

class Merging : public test::StoreTest {
protected:
    std::string merge(bool dynamicMode = false) {
        return CAPTURE_STDOUT(combineOverlappingCommunities(dynamicMode));
    }
};

TEST_F(Merging, ScoreCases) {
    addEdges(clique({1, 2, 3, 4}));
    addEdges({{20, 21}, {20, 22}, {21, 22}, {21, 23}});
    // 10 and 6 members with 40 and 14 edges, sharing 4 members joined by 5 edges
    const ComId ten = addCommunity({20, 21, 22, 23, 24, 25, 26, 27, 28, 29}, 40);
    const ComId six = addCommunity({30, 31, 20, 21, 22, 23}, 14);
    EXPECT_DOUBLE_EQ(findOverlappingScore(ten, six), 4.0 / 6 + 4.0 / 14);
    addEdges({{20, 23}});
    EXPECT_EQ(findOverlappingScore(ten, six), 4.0 / 6 + 5.0 / 14);
    // sharing 2 members joined by 1 edge
    const ComId two = addCommunity({30, 31, 32, 33, 20, 21}, 14);
    EXPECT_EQ(findOverlappingScore(ten, two), 2.0 / 6 + 1.0 / 14);
    // one shared member, no shared member, an empty or edgeless community: -1
    const ComId one = addCommunity({20, 40, 41, 42}, 5);
    const ComId none = addCommunity({50, 51, 52, 53}, 5);
    const ComId edgeless = addCommunity({20, 21, 22, 60}, 0);
    EXPECT_EQ(findOverlappingScore(ten, one), -1);
    EXPECT_EQ(findOverlappingScore(ten, none), -1);
    EXPECT_EQ(findOverlappingScore(ten, edgeless), -1);
    // containment: 2
    const ComId inside = addCommunity({22, 21, 20}, 3);
    EXPECT_EQ(findOverlappingScore(ten, inside), 2);
    EXPECT_EQ(n_interH, 3u);
}

TEST_F(Merging, ContainedCommunityLeavesTheContainerInTheSmallerId) {
    addEdges(clique({1, 2, 3, 4, 5}));
    addCommunity({4, 3, 2}, 3);
    addCommunity({5, 4, 3, 2, 1}, 10);
    OVERLAP_THRESHOLD = 0.7;
    EXPECT_EQ(merge(),
              ">>> Merging overlapped communities. Overlapping threshold = 0.7\n"
              "Round #1, numCOM = 2\n"
              "Round #2, numCOM = 1\n");
    EXPECT_EQ(numCOM, 1u);
    EXPECT_EQ(test::membersOf(1), (Members{5, 4, 3, 2, 1}));
    EXPECT_EQ(numEdgeList[1], 10u);
    EXPECT_EQ(n_ComID[2], 0u);
    EXPECT_TRUE(ComID[2].empty());
    for (NodeId x = 1; x <= 5; ++x) EXPECT_EQ(test::cidOf(x), (Members{1})) << x;
}

TEST_F(Merging, IdenticalCommunitiesKeepTheSmallerIdsOwnOrder) {
    addEdges(clique({1, 2, 3, 4}));
    addCommunity({1, 2, 3, 4}, 6);
    addCommunity({4, 3, 2, 1}, 6);
    merge(true);
    EXPECT_EQ(numCOM, 1u);
    EXPECT_EQ(test::membersOf(1), (Members{1, 2, 3, 4}));
}

TEST_F(Merging, ScoreAtTheThresholdMerges) {
    // 4 and 5 members with 4 and 8 edges sharing 3, 4 (one edge): 2/4 + 1/4 = 0.75
    addEdges({{3, 4}, {1, 2}, {5, 6}, {6, 7}});
    addCommunity({1, 2, 3, 4}, 4);
    addCommunity({3, 4, 5, 6, 7}, 8);
    OVERLAP_THRESHOLD = 0.76;
    merge(true);
    EXPECT_EQ(numCOM, 2u);
    OVERLAP_THRESHOLD = 0.75;
    merge(true);
    EXPECT_EQ(numCOM, 1u);
    // the union keeps the smaller id's members first, then the gained ones in order, and
    // recounts its edges from the graph
    EXPECT_EQ(test::membersOf(1), (Members{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(numEdgeList[1], 4u);
    EXPECT_EQ(test::cidOf(5), (Members{1}));
}

TEST_F(Merging, SharingOneMemberNeverMerges) {
    addEdges(clique({1, 2, 3, 4}));
    addEdges(clique({4, 5, 6, 7}));
    addCommunity({1, 2, 3, 4}, 6);
    addCommunity({4, 5, 6, 7}, 6);
    OVERLAP_THRESHOLD = -0.5;  // every computed score would pass
    merge(true);
    EXPECT_EQ(numCOM, 2u);
}

TEST_F(Merging, ChainOfMergesInOneRoundThenCompaction) {
    // 9 lies inside 7 and is found through node 7 first; 7 then merges into 5 by its score.
    // Compaction moves 8 down to 7; the other ids stand apart.
    std::vector<Members> communities = {
        {101, 102, 103, 104}, {111, 112, 113, 114}, {121, 122, 123, 124},
        {131, 132, 133, 134}, {1, 2, 3, 4, 5, 6},   {141, 142, 143, 144},
        {7, 1, 2, 3, 4},      {151, 152, 153, 154}, {7, 1, 2, 3}};
    std::set<std::pair<NodeId, NodeId>> edges;
    for (const Members& members : communities) {
        for (const auto& edge : clique(members)) edges.insert(edge);
    }
    addEdges(Edges(edges.begin(), edges.end()));
    for (const Members& members : communities) addCommunity(members);
    OVERLAP_THRESHOLD = 0.7;
    EXPECT_EQ(merge(),
              ">>> Merging overlapped communities. Overlapping threshold = 0.7\n"
              "Round #1, numCOM = 9\n"
              "Round #2, numCOM = 7\n");
    ASSERT_EQ(numCOM, 7u);
    EXPECT_EQ(test::membersOf(5), (Members{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(numEdgeList[5], 19u);  // recounted: the K6 and node 7's four edges
    EXPECT_EQ(test::membersOf(6), (Members{141, 142, 143, 144}));
    EXPECT_EQ(test::membersOf(7), (Members{151, 152, 153, 154}));
    EXPECT_EQ(numEdgeList[7], 6u);
    EXPECT_EQ(n_ComID[8], 0u);
    EXPECT_EQ(n_ComID[9], 0u);
    EXPECT_EQ(test::cidOf(152), (Members{7}));
    EXPECT_EQ(test::cidOf(7), (Members{5}));  // once, under the survivor's id
    EXPECT_EQ(test::cidOf(1), (Members{5}));
    EXPECT_EQ(newNumCOM, numCOM);
}

TEST_F(Merging, CommunityInsideTwoOthersLeavesOneUnion) {
    // 3 lies inside 1 (found first) and inside 2: it goes into 1, and its examination ends
    // there (its other candidates would now score -1 anyway); 2 then merges with 1 on its
    // own turn, by score.
    addEdges(clique({1, 2, 3, 4, 5, 6}));
    addCommunity({1, 2, 3, 4, 5});
    addCommunity({1, 2, 3, 4, 6});
    addCommunity({1, 2, 3, 4});
    OVERLAP_THRESHOLD = 0.7;
    merge();
    EXPECT_EQ(numCOM, 1u);
    EXPECT_EQ(test::membersOf(1), (Members{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(numEdgeList[1], 15u);
}

TEST_F(Merging, SmallCommunitiesAreOnlyCandidates) {
    // both have three members: neither is examined, so nothing merges
    addEdges(clique({1, 2, 3}));
    addCommunity({1, 2, 3}, 3);
    addCommunity({3, 2, 1}, 3);
    merge(true);
    EXPECT_EQ(numCOM, 2u);
}

TEST_F(Merging, NoCommunityAtAll) {
    OVERLAP_THRESHOLD = 0.7;
    EXPECT_EQ(merge(),
              ">>> Merging overlapped communities. Overlapping threshold = 0.7\n"
              "Round #1, numCOM = 0\n");
    EXPECT_EQ(merge(true), "");
}

TEST_F(Merging, EmptyCommunitiesBeforeARoundMoveToTheEnd) {
    // dynamic stage: 2 was dissolved earlier; 4 merges into 3; compaction packs 3 and 5
    addEdges(clique({1, 2, 3, 4}));
    addEdges(clique({11, 12, 13, 14, 15}));
    addEdges(clique({21, 22, 23, 24}));
    addCommunity({1, 2, 3, 4});
    addCommunity({31, 32, 33, 34}, 0);
    n_ComID[2] = 0;
    ComID[2].clear();
    addCommunity({11, 12, 13, 14, 15});
    addCommunity({11, 12, 13, 14});
    addCommunity({21, 22, 23, 24});
    merge(true);
    EXPECT_EQ(numCOM, 4u);
    EXPECT_EQ(test::membersOf(2), (Members{11, 12, 13, 14, 15}));
    EXPECT_EQ(test::membersOf(3), (Members{21, 22, 23, 24}));
    EXPECT_EQ(n_ComID[4], 0u);
    EXPECT_EQ(test::cidOf(31), (Members{}));  // stale entries are gone
    EXPECT_EQ(test::cidOf(22), (Members{3}));
}

}  // namespace
}  // namespace telvo
