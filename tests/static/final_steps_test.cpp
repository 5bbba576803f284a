// Tiny communities, the joins of unassigned vertices and the final rebuild of member lists.
#include <gtest/gtest.h>

#include "static/static.h"
#include "support/test_store.h"

namespace telvo {
namespace {

using test::addCommunity;
using test::addEdges;
using test::Members;

class TinyCommunities : public ::testing::Test {
protected:
    void TearDown() override { resetStore(); }

    // Seeds and merges the base file like the static stage does, then runs the triangle
    // pass; returns the triangle pass's console lines.
    std::string triangles(const test::Edges& edges) {
        const std::string path = test::loadBase(test::edgeText(edges));
        CAPTURE_STDOUT({
            findDenseCommunities(path.c_str());
            combineOverlappingCommunities(false);
        });
        return CAPTURE_STDOUT(findTinyCommunities(path.c_str()));
    }
};

TEST_F(TinyCommunities, FirstEdgeOfALoneTriangleFormsIt) {
    EXPECT_EQ(triangles({{1, 2}, {2, 3}, {1, 3}}),
              ">>> Finding tiny communities\nnumTinyCom = 1\nCurrent numCOM = 1\n");
    EXPECT_EQ(test::membersOf(1), (Members{3, 1, 2}));  // w, u, v
    EXPECT_EQ(numEdgeList[1], 3u);
    EXPECT_EQ(newNumCOM, 0u);
    CAPTURE_STDOUT(finalRefinement(visitUnAssignedVertices()));
    EXPECT_EQ(test::membersOf(1), (Members{1, 2, 3}));
}

TEST_F(TinyCommunities, ThirdNodeMayAlreadyBelongElsewhere) {
    // K4 on 1..4 is seeded; 5 and 6 close a triangle with the assigned node 1
    triangles({{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}, {5, 6}, {5, 1}, {6, 1}});
    EXPECT_EQ(numCOM, 2u);
    EXPECT_EQ(newNumCOM, 1u);
    EXPECT_EQ(test::membersOf(2), (Members{1, 5, 6}));
    EXPECT_EQ(test::cidOf(1), (Members{1, 2}));
}

TEST_F(TinyCommunities, EdgeClosingNoTriangleFormsNothing) {
    EXPECT_EQ(triangles({{7, 8}, {8, 9}}),
              ">>> Finding tiny communities\nnumTinyCom = 0\nCurrent numCOM = 0\n");
}

// Gives the members extra neighbours among fresh dummy nodes (ids from 1000 on, visited
// after every node of interest) until their degrees sum to target.
void padDegreeSum(const Members& members, std::uint32_t target) {
    static NodeId dummy = 1000;
    std::uint32_t sum = 0;
    for (const NodeId x : members) sum += degree[x];
    for (std::size_t i = 0; sum < target; ++i, ++sum) {
        addEdges({{members[i % members.size()], dummy++}});
    }
}

class UnassignedVertices : public test::StoreTest {
protected:
    // A community of five members 1..5 with the given edge count and degree sum, and node 10
    // linked to `links` of its members (and to dummies up to `nodeDegree`).
    void communityAndVisitor(std::uint32_t edges, std::uint32_t degreeSum, std::uint32_t links,
                             std::uint32_t nodeDegree) {
        for (NodeId m = 1; m <= links; ++m) addEdges({{10, m}});
        for (NodeId d = links; d < nodeDegree; ++d) addEdges({{10, 900 + d}});
        const Members members = {1, 2, 3, 4, 5};
        padDegreeSum(members, degreeSum);
        addCommunity(members, edges);
        newNumCOM = numCOM;
    }

    std::string visitAndRefine() {
        return CAPTURE_STDOUT({
            const List oldn = visitUnAssignedVertices();
            finalRefinement(oldn);
        });
    }
};

TEST_F(UnassignedVertices, JoinRule) {
    struct Case {
        std::uint32_t edges, degreeSum, links, nodeDegree;
        bool joins;
    };
    const Case cases[] = {
        {20, 50, 3, 3, false},  // 0.46 against 23/53
        {6, 30, 3, 3, true},    // 0.23 against 9/33
        {10, 23, 3, 3, true},   // 0.5 against 13/26: equality joins
        {10, 23, 2, 3, false},  // 0.5 against 12/26
    };
    for (const Case& c : cases) {
        test::freshStore();
        communityAndVisitor(c.edges, c.degreeSum, c.links, c.nodeDegree);
        visitAndRefine();
        EXPECT_EQ(test::cidOf(10), c.joins ? Members{1} : Members{}) << c.edges;
        EXPECT_EQ(numEdgeList[1], c.edges + (c.joins ? c.links : 0)) << c.edges;
        EXPECT_EQ(n_ComID[1], c.joins ? 6u : 5u);
    }
}

TEST_F(UnassignedVertices, JoinsAreSeenByLaterNodesAndListsAreRebuiltAscending) {
    // community {1, 2, 4, 5}: 6 edges, degree sum 30. 3 links to 1, 2 and 7; 7 to 4, 5, 3.
    addEdges({{3, 1}, {3, 2}, {3, 7}, {7, 4}, {7, 5}});
    const Members members = {5, 4, 2, 1};
    padDegreeSum(members, 30);
    addCommunity(members, 6);
    newNumCOM = numCOM;
    const std::string out = visitAndRefine();
    EXPECT_EQ(out,
              ">>> Visiting unasigned vertices\n\t*** Finding relevant info ***\n"
              "\t*** Refining Final Community Assignment ***\n");
    // 3 joins with 2 links (8/33 > 0.23); 7 then counts 3 as inside: 3 links, 11/36 > 0.2788
    EXPECT_EQ(test::cidOf(3), (Members{1}));
    EXPECT_EQ(test::cidOf(7), (Members{1}));
    EXPECT_EQ(numEdgeList[1], 11u);  // the edge 3-7 counted once, when 7 joined
    EXPECT_EQ(test::membersOf(1), (Members{1, 2, 3, 4, 5, 7}));
    EXPECT_EQ(maxn_ComID, 6u);
    EXPECT_EQ(maxnumCid, 1u);
}

TEST_F(UnassignedVertices, TriangleCandidatesAreNeverJoinedAndNodesWithoutCandidatesCount) {
    addEdges({{1, 2}, {1, 3}, {2, 3}, {3, 4}});
    addCommunity({1, 2, 3}, 3);  // a triangle community: above newNumCOM
    newNumCOM = 0;
    visitAndRefine();
    EXPECT_EQ(numCid[4], 0u);
    // every id but the three members and node 4 (which has a candidate) is an outlier
    EXPECT_EQ(maxOutliers, MAX_N - 4);
}

TEST_F(UnassignedVertices, NothingAtAll) {
    EXPECT_EQ(visitAndRefine(),
              ">>> Visiting unasigned vertices\n\t*** Finding relevant info ***\n"
              "\t*** Refining Final Community Assignment ***\n");
    EXPECT_EQ(maxOutliers, MAX_N);
    EXPECT_EQ(maxn_ComID, 0u);
    EXPECT_EQ(maxnumCid, 0u);
}

TEST_F(UnassignedVertices, JoinIntoAFullCommunityListEndsTheRun) {
    // node 10's two neighbours lie in MAX_NODE_CID + 2 communities that it would join,
    // each {neighbour, a, b} with one edge a-b
    addEdges({{10, 20}, {10, 21}});
    NodeId fresh = 30000;
    for (std::uint32_t i = 0; i <= MAX_NODE_CID / 2; ++i) {
        for (const NodeId m : {NodeId{20}, NodeId{21}}) {
            addEdges({{fresh, fresh + 1}});
            addCommunity({m, fresh, fresh + 1}, 1);
            fresh += 2;
        }
    }
    newNumCOM = numCOM;
    EXPECT_FATAL(visitUnAssignedVertices(),
                 "Error: numCid[x] >= MAX_NODE_CID in visitUnAssignedVertices()");
}

TEST_F(UnassignedVertices, RefinementRefusesANodeInTooManyCommunities) {
    for (std::uint32_t i = 0; i < MAX_NODE_CID; ++i) addCommunity({7}, 0);
    const List oldn(n_ComID.begin(), n_ComID.begin() + numCOM + 1);
    EXPECT_FATAL(finalRefinement(oldn), "Error: numCid[i] >= MAX_NODE_CID in finalRefinement()");
}

}  // namespace
}  // namespace telvo
