// The store's creation procedures, the marking stamp and the base-file reader.
#include <gtest/gtest.h>

#include <string>

#include "store/fail.h"
#include "support/test_store.h"

namespace telvo {
namespace {

using test::Members;

TEST(Stamp, WrapsOnlyAtTheTopOfItsRange) {
    test::freshStore();
    countInt[7] = 12;
    curStamp = STAMP_TOP - 1;
    nextStamp();
    EXPECT_EQ(curStamp, STAMP_TOP);
    EXPECT_EQ(countInt[7], 12u);  // nothing cleared yet
    nextStamp();
    EXPECT_EQ(curStamp, 1u);
    EXPECT_EQ(countInt[7], 0u);
    // A stamp raised past the top (by the containment counting) also clears.
    countInt[9] = STAMP_TOP + 500;
    curStamp = STAMP_TOP + 500;
    nextStamp();
    EXPECT_EQ(curStamp, 1u);
    EXPECT_EQ(countInt[9], 0u);
    resetStore();
}

TEST(Stamp, FirstStampOfARunIsOneOverAClearArray) {
    test::freshStore();
    nextStamp();
    EXPECT_EQ(curStamp, 1u);
    for (const std::uint32_t mark : countInt) ASSERT_NE(mark, curStamp);
    resetStore();
}

class BaseReader : public ::testing::Test {
protected:
    void TearDown() override { resetStore(); }
};

TEST_F(BaseReader, EmptyFileGivesAnEmptyGraph) {
    for (const char* text : {"", "  \n\t\n"}) {
        test::loadBase(text);
        EXPECT_EQ(N, MAX_N);
        EXPECT_EQ(M, 0u);
        EXPECT_EQ(maxDegree, 0u);
        for (NodeId u = 0; u <= N; ++u) ASSERT_EQ(degree[u], 0u);
        for (NodeId u = 0; u <= N; ++u) ASSERT_EQ(adjList[u].capacity(), 0u);
    }
}

TEST_F(BaseReader, FinalLineBreakDoesNotRepeatTheLastPair) {
    for (const char* text : {"1 2\n", "1 2"}) {
        test::loadBase(text);
        EXPECT_EQ(M, 1u);
        EXPECT_EQ(degree[1], 1u);
        EXPECT_EQ(degree[2], 1u);
    }
}

TEST_F(BaseReader, SelfLoopsAndZerosAreSkipped) {
    test::loadBase("3 3\n0 5\n5 0\n1 2\n-0 4\n");
    EXPECT_EQ(M, 1u);
    EXPECT_EQ(degree[3], 0u);
    EXPECT_EQ(degree[5], 0u);
    EXPECT_EQ(degree[4], 0u);
}

TEST_F(BaseReader, RepeatedPairsAreParallelEdges) {
    test::loadBase("1 2\n2 1\n");
    EXPECT_EQ(M, 2u);
    EXPECT_EQ(test::neighboursOf(1), (Members{2, 2}));
    EXPECT_EQ(test::neighboursOf(2), (Members{1, 1}));
}

TEST_F(BaseReader, NeighboursStandInFileOrder) {
    test::loadBase("1 2\n1 3\n4 1\n");
    EXPECT_EQ(test::neighboursOf(1), (Members{2, 3, 4}));
    EXPECT_EQ(test::neighboursOf(2), (Members{1}));
    EXPECT_EQ(test::neighboursOf(4), (Members{1}));
    EXPECT_EQ(maxDegree, 3u);
}

TEST_F(BaseReader, LineLayoutDoesNotMatter) {
    test::loadBase("1 2 3 4");
    EXPECT_EQ(M, 2u);
    EXPECT_EQ(test::neighboursOf(3), (Members{4}));
}

TEST_F(BaseReader, TextEndsTheListAndIsReported) {
    struct Case {
        const char* text;
        bool endedByText;
        std::uint64_t pairs;
        std::uint32_t m;
    };
    const Case cases[] = {
        {"1 2\n3 4\n", false, 2, 2},
        {"1 2 7", true, 1, 1},
        {"1 2\n3 3\nletters 5 6\n7 8\n", true, 2, 1},
        {"1 2\n3 4x\n5 6", true, 2, 2},
    };
    for (const Case& c : cases) {
        resetStore();
        std::uint64_t pairs = 99;
        const bool byText = readFromFile(test::writeTempFile("base_0.txt", c.text).c_str(), pairs);
        EXPECT_EQ(byText, c.endedByText) << c.text;
        if (byText) {
            EXPECT_EQ(pairs, c.pairs) << c.text;
        }
        EXPECT_EQ(M, c.m) << c.text;
    }
}

TEST_F(BaseReader, HighestNodeIdLoads) {
    test::loadBase("63732 1\n");
    EXPECT_EQ(test::neighboursOf(63732), (Members{1}));
}

std::string starEdges(NodeId centre, std::uint32_t leaves) {
    std::string text;
    for (NodeId leaf = 1; leaf <= leaves; ++leaf) {
        text += std::to_string(centre) + " " + std::to_string(leaf + 10000) + "\n";
    }
    return text;
}

TEST_F(BaseReader, DegreeLimitIsExact) {
    test::loadBase(starEdges(5, DEFAULT_DEG));
    EXPECT_EQ(degree[5], DEFAULT_DEG);
    EXPECT_EQ(maxDegree, DEFAULT_DEG);
}

TEST_F(BaseReader, FatalInputs) {
    // Among two nodes above the limit the lower id is reported, before anything is stored.
    const std::string twoHubs = starEdges(9, DEFAULT_DEG + 1) + starEdges(7, DEFAULT_DEG + 1);
    EXPECT_FATAL(test::loadBase(twoHubs), "Error: degree[a] > DEFAULT_DEG in initAdjList()");
    for (const char* text : {"1 63733\n", "-4 2\n", "1 2\n4294967297 3\n", "5 6 99999999999"}) {
        EXPECT_FATAL(test::loadBase(text), "Error: id > MAX_N || id < 0 in readFromFile()") << text;
    }
    EXPECT_FATAL(
        {
            std::uint64_t pairs = 0;
            readFromFile("/nonexistent/base_0.txt", pairs);
        },
        "Error: Can not open input file in initOpenFile()");
}

TEST(FileOpener, RefusesUnknownModeWords) {
    EXPECT_FATAL(initOpenFile("x", "append"), "Error: append is incorrect in initOpenFile()");
}

TEST(Store, CommunityListsExistForEveryNodeAndStartEmpty) {
    test::loadBase("1 2\n");
    initCid_numCid_countInt();
    initComID_n_ComID_numEdgeList();
    EXPECT_EQ(Cid.size(), std::size_t{MAX_N} + 1);
    EXPECT_EQ(numCid[40000], 0u);
    ASSERT_EQ(ComID.size(), n_ComID.size());
    ASSERT_EQ(numEdgeList.size(), n_ComID.size());
    for (ComId c = 0; c < n_ComID.size(); ++c) {
        ASSERT_EQ(n_ComID[c], 0u);
        ASSERT_EQ(numEdgeList[c], 0u);
        ASSERT_TRUE(ComID[c].empty());
    }
    resetStore();
}

// The community-indexed arrays start small and grow as ids are taken, up to the last id.
TEST(Store, CommunityArraysGrowWithTheIdsTaken) {
    test::loadBase("1 2\n");
    initCid_numCid_countInt();
    initComID_n_ComID_numEdgeList();
    EXPECT_LT(n_ComID.size(), std::size_t{MULTI_N});
    for (ComId id = 1; id < MULTI_N; ++id) ASSERT_EQ(takeNewComId(), id);
    EXPECT_GE(n_ComID.size(), std::size_t{MULTI_N});
    EXPECT_GE(countInt.size(), std::size_t{MULTI_N});
    EXPECT_EQ(n_ComID[MULTI_N - 1], 0u);
    EXPECT_TRUE(ComID[MULTI_N - 1].empty());
    resetStore();
}

TEST(Store, FullListsEndTheRunWithTheirOwnMessage) {
    test::freshStore();
    for (std::uint32_t i = 0; i < DEFAULT_DEG; ++i) appendNeighbour(3, 4, "full");
    EXPECT_EQ(degree[3], DEFAULT_DEG);
    EXPECT_FATAL(appendNeighbour(3, 4, "Error: adjacency of 3 full"), "Error: adjacency of 3 full");
    for (std::uint32_t i = 0; i < MAX_NODE_CID; ++i) appendCid(3, 1, "full");
    EXPECT_FATAL(appendCid(3, 1, "Error: Cid of 3 full"), "Error: Cid of 3 full");
    resetStore();
}

}  // namespace
}  // namespace telvo
