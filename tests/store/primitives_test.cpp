// The density threshold and the set primitives, on small graphs built in each test.
#include <gtest/gtest.h>

#include "support/test_store.h"

namespace telvo {
namespace {

using test::addCommunity;
using test::addEdges;
using test::Members;

TEST(Threshold, TableRows) {
    const std::uint32_t first[] = {0,  0,  2,   3,   5,   9,   13,  19,  25,  33,  42,  52,  62,
                                   74, 87, 101, 116, 132, 149, 166, 185, 205, 226, 248, 271, 295};
    for (std::uint32_t n = 0; n <= 25; ++n) EXPECT_EQ(minEdgeTable(n), first[n]) << n;
    EXPECT_EQ(minEdgeTable(50), 1218u);
    EXPECT_EQ(minEdgeTable(100), 4942u);
    EXPECT_EQ(minEdgeTable(200), 19891u);
    EXPECT_EQ(minEdgeTable(500), 124739u);
    EXPECT_EQ(minEdgeTable(999), 498488u);
    EXPECT_EQ(minEdgeTable(1000), 499487u);
}

TEST(Threshold, AboveTheTable) {
    test::freshStore();
    EXPECT_EQ(findSuffice(1001), 500486u);
    EXPECT_EQ(findSuffice(2000), 1998985u);
    EXPECT_EQ(findSuffice(10000), 49994982u);
    EXPECT_EQ(findSuffice(63732), 2030852024u);
    EXPECT_EQ(edgeThreshold(1000), 499487u);
    EXPECT_EQ(edgeThreshold(1001), 500486u);
    EXPECT_FATAL(findSuffice(63733), "Error: n > N in findSuffice()");
    resetStore();
}

using Primitives = test::StoreTest;

Members interGList() { return Members(interG, interG + n_interG); }

TEST_F(Primitives, CommonNeighbours) {
    // 1-2 share nothing; 3-4 share 5 only; 6-7 share 8 and 9 (9 twice through a repeated pair)
    addEdges({{1, 2}, {3, 4}, {3, 5}, {4, 5}, {6, 8}, {7, 9}, {7, 8}, {6, 9}, {7, 9}});
    findIntersectionLinearG(1, 2);
    EXPECT_EQ(n_interG, 0u);
    findIntersectionLinearG(3, 4);
    EXPECT_EQ(interGList(), (Members{5, 3, 4}));
    // In nodeB's order, a repeated neighbour twice, then nodeA and nodeB.
    findIntersectionLinearG(6, 7);
    EXPECT_EQ(interGList(), (Members{9, 8, 9, 6, 7}));
    EXPECT_FATAL(findIntersectionLinearG(1, MAX_N + 1),
                 "Error: nodeA>N || nodeB>N in findIntersectionLinearG()");
}

TEST_F(Primitives, CommonNeighbourLimit) {
    for (NodeId w = 10; w < 10 + MAX_DATA_LIST - 2; ++w) addEdges({{1, w}, {2, w}});
    findIntersectionLinearG(1, 2);
    EXPECT_EQ(n_interG, MAX_DATA_LIST);
    addEdges({{1, 5000}, {2, 5000}});
    EXPECT_FATAL(findIntersectionLinearG(1, 2),
                 "Error: n_interG >= MAX_DATA_LIST-2 in findIntersectionLinearG()");
}

TEST_F(Primitives, EdgesInsideASet) {
    // four nodes with five of their six edges, plus an outside edge
    addEdges({{1, 2}, {1, 3}, {1, 4}, {2, 3}, {3, 4}, {4, 9}});
    const NodeId four[] = {1, 2, 3, 4};
    const NodeId triangle[] = {1, 2, 3};
    EXPECT_EQ(numEdgesInside(four, 0), 0u);
    EXPECT_EQ(numEdgesInside(four, 1), 0u);
    EXPECT_EQ(numEdgesInside(triangle, 3), 3u);
    EXPECT_EQ(numEdgesInside(four, 4), 5u);
    addEdges({{1, 2}});  // a repeated pair counts twice
    EXPECT_EQ(numEdgesInside(four, 4), 6u);
}

TEST_F(Primitives, SharedMembers) {
    const ComId a = addCommunity({1, 2, 3, 4}, 5);
    const ComId b = addCommunity({9, 4, 8, 2}, 5);
    const ComId c = addCommunity({5, 6, 7}, 3);
    const ComId empty = addCommunity({}, 0);
    findComIDIntersectionH(a, b);
    EXPECT_EQ(Members(interH, interH + n_interH), (Members{4, 2}));  // in b's order
    findComIDIntersectionH(a, c);
    EXPECT_EQ(n_interH, 0u);
    findComIDIntersectionH(a, empty);
    EXPECT_EQ(n_interH, 0u);
    EXPECT_FATAL(findComIDIntersectionH(MULTI_N, a),
                 "Error: comA>=MULTI_N || comB >=MULTI_N in findComIDIntersectionH()");
}

TEST_F(Primitives, NeighboursInACommunityCountEntries) {
    addEdges({{1, 2}, {1, 3}, {1, 2}, {1, 5}});
    const ComId c = addCommunity({2, 3, 4}, 0);
    EXPECT_EQ(numNeighborsInCom(1, c), 3u);  // 2 twice, 3 once
    const std::uint32_t stamp = curStamp;
    n_ComID[c] = 0;  // an empty community counts nothing though its ids linger
    EXPECT_EQ(numNeighborsInCom(1, c), 0u);
    EXPECT_EQ(curStamp, stamp);
}

TEST_F(Primitives, SameCommunityAboveABound) {
    for (int i = 0; i < 6; ++i) addCommunity({20, 21}, 0);
    const ComId seven = addCommunity({1, 2, 3}, 3);
    addCommunity({3, 4}, 0);
    EXPECT_TRUE(isInSameCS(1, 2, 6));
    EXPECT_FALSE(isInSameCS(1, 2, 7));
    EXPECT_FALSE(isInSameCS(1, 4, 0));
    EXPECT_FALSE(isInSameCS(1, 30, 0));  // no community at all
    n_ComID[seven] = 0;
    EXPECT_FALSE(isInSameCS(1, 2, 0));
    EXPECT_FATAL(isInSameCS(0, 1, 0), "Error: a>N || a<=0 || b>N || b<=0 in isInSameCS()");
    Cid[1][0] = numCOM + 1;
    EXPECT_FATAL(isInSameCS(1, 2, 0), "Error: comid>numCOM || comid<=0 in isInSameCS1()");
}

TEST_F(Primitives, ContainmentOfANodeSet) {
    addCommunity({1, 2, 3, 9}, 0);
    addCommunity({2, 3, 4}, 0);
    const NodeId pair[] = {2, 3};
    const NodeId four[] = {1, 2, 3, 4};
    const NodeId three[] = {1, 2, 3};
    EXPECT_TRUE(isDuplicateCom(pair, 2));
    EXPECT_FALSE(isDuplicateCom(four, 4));  // 1,2,3 in one and 2,3,4 in another
    const std::uint32_t before = curStamp;
    EXPECT_TRUE(isDuplicateCom(three, 3));
    EXPECT_EQ(curStamp, before + 2);  // one new stamp and count - 2
    addCommunity({4, 3, 2, 1, 7}, 0);
    EXPECT_TRUE(isDuplicateCom(four, 4));
}

TEST_F(Primitives, ContainmentWithACommunityListedTwice) {
    // A repeated base pair puts a node twice into a candidate set and so a community twice
    // into its list. Counting must stay exact and leave no mark above the stamp.
    addCommunity({1, 2, 5}, 0);
    appendCid(2, 1, "full");  // node 2 now lists community 1 twice
    addCommunity({3, 4}, 0);
    const NodeId list[] = {1, 2, 3, 4};
    EXPECT_FALSE(isDuplicateCom(list, 4));
    for (const std::uint32_t mark : countInt) ASSERT_LE(mark, curStamp);
    const NodeId twice[] = {1, 2, 2, 5};
    EXPECT_TRUE(isDuplicateCom(twice, 4));
    // Without the exact counting the double entry would lift community 1 to the final stamp
    // for a list it does not contain.
    const NodeId notContained[] = {1, 2, 7, 5};
    EXPECT_FALSE(isDuplicateCom(notContained, 4));
    for (const std::uint32_t mark : countInt) ASSERT_LE(mark, curStamp);
}

TEST_F(Primitives, MarkNodesListsTheNewId) {
    addEdges({{1, 2}, {1, 3}, {2, 3}});
    findIntersectionLinearG(1, 2);
    markNodes(4);
    EXPECT_EQ(test::cidOf(3), (Members{4}));
    EXPECT_EQ(test::cidOf(1), (Members{4}));
    EXPECT_FATAL(markNodes(MULTI_N), "Error: comID >= MULTI_N in markNodes()");
}

}  // namespace
}  // namespace telvo
