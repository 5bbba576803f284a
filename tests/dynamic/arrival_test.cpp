// Edge and node arrival: the graph update, the counts, founding and joining.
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

using EdgeArrival = test::StoreTest;

TEST_F(EdgeArrival, BetweenTwoNodesNewToTheGraph) {
    newEdge(7, 9);
    EXPECT_EQ(neighboursOf(7), (Members{9}));
    EXPECT_EQ(neighboursOf(9), (Members{7}));
    EXPECT_EQ(numCOM, 0u);
    EXPECT_EQ(test::checkStore(), "");
}

TEST_F(EdgeArrival, AlreadyPresentEdgeStillCountsInSharedCommunities) {
    addEdges({{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}});
    const ComId c = addCommunity({1, 2, 3, 4});
    const ComId empty = addCommunity({1, 2}, 0);
    n_ComID[empty] = 0;
    newEdge(1, 2);
    EXPECT_EQ(neighboursOf(1), (Members{2, 3, 4}));
    EXPECT_EQ(neighboursOf(2), (Members{1, 3, 4}));
    EXPECT_EQ(numEdgeList[c], 7u);
    EXPECT_EQ(numEdgeList[empty], 0u);
    EXPECT_EQ(numCOM, 2u);
}

TEST_F(EdgeArrival, SelfLinkStandsOnceAndCountsInEveryOwnCommunity) {
    addEdges({{5, 6}, {5, 7}, {6, 7}});
    const ComId a = addCommunity({5, 6, 7});
    const ComId b = addCommunity({5, 8}, 0);
    newEdge(5, 5);
    EXPECT_EQ(neighboursOf(5), (Members{6, 7, 5}));
    EXPECT_EQ(numEdgeList[a], 4u);
    EXPECT_EQ(numEdgeList[b], 1u);
}

TEST_F(EdgeArrival, EdgeClosingADenseSetFoundsACommunityAndNobodyJoins) {
    // 3 and 4 are common neighbours of 1 and 2; community {3, 4, 5, 6} would let 1 join
    addEdges({{1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}});
    addEdges({{3, 5}, {3, 6}, {4, 5}, {4, 6}, {5, 6}});
    const ComId old = addCommunity({3, 4, 5, 6});
    newEdge(1, 2);
    ASSERT_EQ(numCOM, 2u);
    EXPECT_EQ(membersOf(2), (Members{3, 4, 1, 2}));
    EXPECT_EQ(numEdgeList[2], 6u);
    EXPECT_EQ(membersOf(old), (Members{3, 4, 5, 6}));
    EXPECT_EQ(cidOf(1), (Members{2}));
    EXPECT_EQ(test::checkStore(), "");
}

class JoinTests : public test::StoreTest {
protected:
    // Community 1..5 with the given edge count; node 20 linked to `links` of its members and
    // to 30 (outside).
    ComId setUpJoin(std::uint32_t edges, std::uint32_t links) {
        const ComId a = addCommunity({1, 2, 3, 4, 5}, edges);
        for (NodeId m = 1; m <= links; ++m) addEdges({{20, m}});
        addEdges({{20, 30}});
        return a;
    }
};

TEST_F(JoinTests, BothJoinTests) {
    struct Case {
        std::uint32_t edges, links;
        bool joins;
    };
    const Case cases[] = {
        {6, 3, true},    // 2*6/4 = 3 <= 3: the density test, at equality
        {6, 2, false},   // 3 > 2, and 2 + 6 below the threshold 13 of six nodes
        {10, 3, true},   // 5 > 3, but 3 + 10 reaches 13
        {10, 2, false},  // 12 below 13
    };
    for (const Case& c : cases) {
        test::freshStore();
        const ComId a = setUpJoin(c.edges, c.links);
        checkNodeMove2Com(20);
        EXPECT_EQ(cidOf(20), c.joins ? Members{a} : Members{}) << c.edges << " " << c.links;
        EXPECT_EQ(numEdgeList[a], c.edges + (c.joins ? c.links : 0));
        EXPECT_EQ(n_ComID[a], c.joins ? 6u : 5u);
        if (c.joins) {
            EXPECT_EQ(membersOf(a).back(), 20u);
        }
    }
}

TEST_F(JoinTests, CommunitiesOfOneMemberOrNoneAreNeverJoined) {
    addEdges({{20, 1}, {20, 2}});
    addCommunity({1}, 0);
    const ComId empty = addCommunity({2, 3}, 0);
    n_ComID[empty] = 0;
    checkNodeMove2Com(20);
    EXPECT_EQ(numCid[20], 0u);
}

TEST_F(JoinTests, UJoinsFirstAndCountsWhenVIsWeighed) {
    // Community 1..5 with 6 edges: the density test asks b >= 3 of a newcomer, and
    // 2 * 9 / 5 = 3.6 once one has joined with its 3 links. 20 is linked to 1, 2, 3 and 30
    // to 3, 4, 5: the edge 20-30 closes no dense set, 20 joins, and 30 then counts 20 as
    // its fourth neighbour inside.
    addEdges({{20, 1}, {20, 2}, {20, 3}, {30, 3}, {30, 4}, {30, 5}});
    const ComId a = addCommunity({1, 2, 3, 4, 5}, 6);
    newEdge(20, 30);
    EXPECT_EQ(cidOf(20), (Members{a}));
    EXPECT_EQ(cidOf(30), (Members{a}));
    EXPECT_EQ(membersOf(a), (Members{1, 2, 3, 4, 5, 20, 30}));
    EXPECT_EQ(numEdgeList[a], 13u);
}

TEST_F(EdgeArrival, BadIdsAndFullListsEndTheRun) {
    EXPECT_FATAL(newEdge(1, MAX_N + 1), "Error: nodeU>=MAX_N || nodeV>=MAX_N in updateNewEdge()");
    EXPECT_FATAL(newEdge(1, 0), "Error: nodeU==0 || nodeV==0 in updateNewEdge()");
    newEdge(MAX_N, 1);  // the highest id is a node like any other
    EXPECT_EQ(neighboursOf(MAX_N), (Members{1}));
    for (NodeId x = 100; x < 100 + DEFAULT_DEG; ++x) addEdges({{5, x}});
    newEdge(5, 100);  // present already: nothing to append
    EXPECT_EQ(degree[5], DEFAULT_DEG);
    EXPECT_FATAL(newEdge(5, 9), "Error : degree[nodeU] > DEFAULT_DEG in updateNewEdge()");
    EXPECT_FATAL(newEdge(9, 5), "Error : degree[nodeV] > DEFAULT_DEG in updateNewEdge()");
}

using NodeArrival = test::StoreTest;

void arrive(NodeId u, const Members& list) {
    newNode(u, list.data(), static_cast<std::uint32_t>(list.size()));
}

TEST_F(NodeArrival, NewNodeWithNewNeighbours) {
    arrive(10, {11, 12, 13});
    EXPECT_EQ(neighboursOf(10), (Members{11, 12, 13}));
    for (NodeId x = 11; x <= 13; ++x) EXPECT_EQ(neighboursOf(x), (Members{10}));
    EXPECT_EQ(numCOM, 0u);
    EXPECT_EQ(test::checkStore(), "");
}

TEST_F(NodeArrival, PerEntryCountingOfANewNode) {
    // neighbour 1 named twice: appended twice on both sides and counted twice
    const ComId a = addCommunity({1, 2, 3, 4}, 5);
    const Members list = {1, 1, 2};
    updateNewNode(10, list.data(), 3);
    EXPECT_EQ(neighboursOf(10), (Members{1, 1, 2}));
    EXPECT_EQ(neighboursOf(1), (Members{10, 10}));
    EXPECT_EQ(adjNeiCount(a), 3u);
}

TEST_F(NodeArrival, NewNodeNamingItself) {
    arrive(10, {10, 11});
    EXPECT_EQ(neighboursOf(10), (Members{10, 10, 11}));
}

TEST_F(NodeArrival, ExistingNodeSkipsOldNeighboursAndItselfButCountsThem) {
    addEdges({{10, 1}, {1, 2}});
    const ComId a = addCommunity({10, 1, 2}, 2);
    const Members list = {1, 10, 5, 5};
    updateNewNode(10, list.data(), 4);
    // 1 (old) and 10 (itself) skipped; 5 is new and named twice
    EXPECT_EQ(neighboursOf(10), (Members{1, 5, 5}));
    EXPECT_EQ(neighboursOf(5), (Members{10}));
    EXPECT_EQ(neighboursOf(1), (Members{10, 2}));
    // the count of a: +1 for the link to 1 and +1 for the self entry (10 lists a)
    EXPECT_EQ(numEdgeList[a], 4u);
    EXPECT_EQ(adjNeiCount(a), 0u);
}

TEST_F(NodeArrival, ThreeMembersNeverJoinedFourJoinedAtThreshold) {
    // community of 4 with 6 edges needs adjNei + 6 >= 9; of 3 with many links, never
    const ComId four = addCommunity({1, 2, 3, 4}, 6);
    const ComId three = addCommunity({5, 6, 7}, 3);
    arrive(10, {1, 2, 5, 6, 7});
    EXPECT_EQ(cidOf(10), (Members{}));
    EXPECT_EQ(membersOf(three), (Members{5, 6, 7}));
    arrive(11, {1, 2, 3});
    EXPECT_EQ(cidOf(11), (Members{four}));
    EXPECT_EQ(membersOf(four), (Members{1, 2, 3, 4, 11}));
    EXPECT_EQ(numEdgeList[four], 9u);
}

TEST_F(NodeArrival, ThousandMembersAreWeighedAboveTheTable) {
    Members members;
    for (NodeId x = 1; x <= 1000; ++x) members.push_back(x);
    const ComId big = addCommunity(members, 500483);
    arrive(2000, {1, 2});
    EXPECT_EQ(numCid[2000], 0u);  // 2 + 500483 below findSuffice(1001) = 500486
    numEdgeList[big] = 500484;
    arrive(2001, {3, 4});
    EXPECT_EQ(cidOf(2001), (Members{big}));
    EXPECT_EQ(numEdgeList[big], 500486u);
}

TEST_F(NodeArrival, JoinsInIncreasingIdOrderAndNeverTwice) {
    const ComId a = addCommunity({1, 2, 3, 4}, 6);
    const ComId b = addCommunity({5, 6, 7, 8}, 6);
    arrive(10, {5, 6, 7, 1, 2, 3});
    EXPECT_EQ(cidOf(10), (Members{a, b}));
    arrive(10, {4, 8});  // existing now, already in both: joins nothing more
    EXPECT_EQ(cidOf(10), (Members{a, b}));
    EXPECT_EQ(n_ComID[a], 5u);
}

TEST_F(NodeArrival, NeighbourWithoutLinksKeepsItsCommunities) {
    const ComId a = addCommunity({1, 2, 3, 4}, 6);  // 1 has no links at all
    arrive(10, {1, 2, 3});
    EXPECT_EQ(cidOf(1), (Members{a}));
    EXPECT_EQ(cidOf(10), (Members{a}));
}

TEST_F(NodeArrival, LinksWithoutASharedCommunityFoundOne) {
    // 10 arrives linked to the triangle 1, 2, 3: the link 1-10 closes {2, 3, 1, 10}
    addEdges({{1, 2}, {1, 3}, {2, 3}});
    arrive(10, {1, 2, 3});
    ASSERT_EQ(numCOM, 1u);
    EXPECT_EQ(membersOf(1), (Members{2, 3, 1, 10}));
    EXPECT_EQ(numEdgeList[1], 6u);
    EXPECT_EQ(test::checkStore(), "");
}

TEST_F(NodeArrival, BadIdsAndFullListsEndTheRun) {
    EXPECT_FATAL(arrive(MAX_N + 1, {1, 2}), "Error: nodeU > MAX_N in updateNewNode()");
    EXPECT_FATAL(arrive(5, {1, 0}), "Error: list[i] == 0 || list[i] > MAX_N in updateNewNode()");
    EXPECT_FATAL(arrive(5, {MAX_N + 1, 2}),
                 "Error: list[i] == 0 || list[i] > MAX_N in updateNewNode()");
    for (NodeId x = 100; x < 100 + DEFAULT_DEG; ++x) addEdges({{7, x}});
    EXPECT_FATAL(arrive(5, {7, 8}), "Error : degree[x] > DEFAULT_DEG in updateNewNode()");
    EXPECT_FATAL(arrive(7, {8, 9}), "Error : degree[nodeU] > DEFAULT_DEG in updateNewNode()");
}

}  // namespace
}  // namespace telvo
