// What telvo says on standard error only: the base reader's counts of skipped and repeated
// pairs with the warning lines made from them, and the progress line of a long change file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/driver.h"
#include "store/store.h"
#include "support/test_store.h"

namespace telvo {
namespace {

TEST(BaseFileNotes, SkippedAndRepeatedPairsAreCounted) {
    struct Case {
        const char* text;
        std::uint64_t zero, loops, repeated, m;
    };
    const Case cases[] = {
        {"", 0, 0, 0, 0},
        {"1 2\n2 3\n", 0, 0, 0, 2},
        {"0 1\n1 0\n0 0\n1 2\n", 3, 0, 0, 1},
        {"3 3\n3 4\n4 4\n", 0, 2, 0, 1},
        {"1 2\n2 1\n", 0, 0, 1, 2},            // the other orientation
        {"1 2\n2 1\n1 2\n2 1\n", 0, 0, 3, 4},  // one edge four times, both ways
        // One orientation only: no file of that shape holds its edges both ways, so the
        // repeats are not looked for.
        {"1 2\n1 2\n1 2\n2 3\n", 0, 0, 0, 4},
        {"1 2\n2 1\n1 3\n3 1\n2 3\n3 2\n", 0, 0, 3, 6},  // a triangle in both orientations
        {"5 6\n6 7\n7 5\n6 5 x\n", 0, 0, 1, 4},          // text ends the list after the repeat
    };
    for (const Case& c : cases) {
        resetStore();
        std::uint64_t pairs = 0;
        BaseFileNotes notes;
        notes.repeatedPairs = 99;  // the reader sets every count
        readFromFile(test::writeTempFile("notes_0.txt", c.text).c_str(), pairs, notes);
        EXPECT_EQ(notes.zeroPairs, c.zero) << c.text;
        EXPECT_EQ(notes.selfLoops, c.loops) << c.text;
        EXPECT_EQ(notes.repeatedPairs, c.repeated) << c.text;
        EXPECT_EQ(M, c.m) << c.text;
    }
    resetStore();
}

TEST(BaseFileNotes, OneWarningLinePerKind) {
    EXPECT_TRUE(baseFileWarnings("g_0.txt", {}, 10).empty());
    // A few repeats among many edges are a multigraph, not a doubled file.
    EXPECT_TRUE(baseFileWarnings("g_0.txt", {0, 0, 3}, 10).empty());
    const std::vector<std::string> all = baseFileWarnings("g_0.txt", {2, 1, 4}, 8);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0],
              "Warning: g_0.txt: 2 pairs name node 0 and were skipped (node ids start at 1; "
              "`telvo-prep static` renumbers 0-based ids)");
    EXPECT_EQ(all[1], "Warning: g_0.txt: 1 self-loops were skipped");
    EXPECT_EQ(all[2],
              "Warning: most edges of g_0.txt appear twice (4 of its 8 pairs repeat an earlier "
              "pair, in the same or the other orientation): every edge counts twice; "
              "`telvo-prep static` removes the duplicates");
}

TEST(ChangeProgress, LineShowsRecordsAndShareOfTheFile) {
    EXPECT_EQ(progressLine(3, "x_3.txt", 120000, 410, 1000),
              "file #3 x_3.txt: 120000 records, 41% of 0.0 MB");
    EXPECT_EQ(progressLine(12, "h_12.txt", 7, 2'300'000, 4'600'000),
              "file #12 h_12.txt: 7 records, 50% of 4.6 MB");
    EXPECT_EQ(progressLine(1, "b_1.txt", 5, 30'000'000, 25'000'000),
              "file #1 b_1.txt: 5 records, 100% of 25 MB");
    EXPECT_EQ(progressLine(1, "e_1.txt", 0, 0, 0), "file #1 e_1.txt: 0 records, 100% of 0.0 MB");
}

// The note on a large dissolution names the file, the size, the edges and the threshold; a
// threshold that --grow holds as NO_BOUND (past the 32-bit counts: `large`'s hub community of
// 187,222 members, 17,525,945,031 pairs) is given as the rule's own figure.
TEST(DissolutionNote, NamesSizeEdgesAndThreshold) {
    const std::string rest =
        " its size needs) and re-seeds it, which costs about a static run on its members; "
        "docs/telvo.md, \"Large dissolutions\", says why, and `telvo-eval recompute` is the "
        "cheaper path for such graphs";
    EXPECT_EQ(dissolutionNote(1, "c_1.txt", 10002, 215000, 50014983),
              "Note: file #1 c_1.txt: a removal dissolved a community of 10002 members (215000 "
              "edges inside, below the 50014983" +
                  rest);
    EXPECT_EQ(dissolutionNote(1, "large_1.txt", 187222, 2620997, NO_BOUND),
              "Note: file #1 large_1.txt: a removal dissolved a community of 187222 members "
              "(2620997 edges inside, below the 17525945007" +
                  rest);
}

// The forms telvo-prep converts are told apart by the first line that holds anything.
TEST(NoCommunity, BaseFileFormFromItsFirstLine) {
    struct Case {
        const char* text;
        BaseFileForm form;
    };
    const Case cases[] = {
        {"# Directed graph: x.txt\n0\t1\n", BaseFileForm::HashComments},
        {"\n  \n#c\n1 2\n", BaseFileForm::HashComments},
        {"% sym unweighted\n1 2\n", BaseFileForm::PercentComments},
        {"1,2\n", BaseFileForm::Commas},
        {"\"a b\",c\n", BaseFileForm::Commas},
        {"source target\n1 2\n", BaseFileForm::Words},
        {"alice\tbob\r\n", BaseFileForm::Words},
        {"\xC3\xA9mile 7\n", BaseFileForm::Words},
        {"\xEF\xBB\xBF"
         "1 2\n",
         BaseFileForm::ByteOrderMark},
        {"", BaseFileForm::Unknown},
        {" \n\t\n", BaseFileForm::Unknown},
        {"1.5 2.5\n", BaseFileForm::Unknown},
        {"7\n", BaseFileForm::Unknown},
        // no text: a control character in the first line (a NUL below)
        {"a\x01 b\n", BaseFileForm::Unknown},
    };
    for (const Case& c : cases) {
        const std::string path = test::writeTempFile("form.txt", c.text);
        EXPECT_EQ(sniffBaseFile(path.c_str()), c.form) << c.text;
    }
    const std::string nul = test::writeTempFile("nul.txt", std::string("a\0b c\n", 6));
    EXPECT_EQ(sniffBaseFile(nul.c_str()), BaseFileForm::Unknown);
    EXPECT_EQ(sniffBaseFile((test::tempDir() + "/missing.txt").c_str()), BaseFileForm::Unknown);
}

class Triangles : public test::StoreTest {};

// A triangle is found whatever the ids and degrees of its corners; graphs without one are
// bipartite, a tree, or hold parallel edges only.
TEST_F(Triangles, FoundFromAnyCornerAndNeverInventedByParallelEdges) {
    const struct {
        test::Edges edges;
        bool triangle;
    } cases[] = {
        {{}, false},
        {{{1, 2}}, false},
        {{{1, 2}, {2, 3}, {3, 1}}, true},
        {{{63732, 5}, {5, 40000}, {40000, 63732}}, true},
        // the triangle's corners are the graph's highest, lowest and middle degrees
        {{{1, 2}, {2, 3}, {3, 1}, {1, 4}, {1, 5}, {1, 6}, {3, 7}, {3, 8}, {3, 9}, {3, 10}}, true},
        {{{1, 2}, {2, 3}, {3, 4}, {4, 1}}, false},  // 4-cycle
        {{{1, 4}, {1, 5}, {1, 6}, {2, 4}, {2, 5}, {2, 6}, {3, 4}, {3, 5}, {3, 6}}, false},  // K3,3
        {{{1, 2}, {1, 3}, {3, 4}, {3, 5}, {5, 6}}, false},  // a tree
        {{{1, 2}, {1, 2}, {2, 1}, {2, 3}, {2, 3}}, false},  // parallel edges
        {{{1, 2}, {1, 2}, {2, 3}, {3, 1}}, true},
    };
    for (const auto& c : cases) {
        test::freshStore();
        test::addEdges(c.edges);
        EXPECT_EQ(hasTriangle(), c.triangle) << test::edgeText(c.edges);
    }
}

}  // namespace
}  // namespace telvo
