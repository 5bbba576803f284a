// End to end: the real binary on small snapshot series in a temporary folder. Each case
// compares the whole standard output (timing values masked), the exit status and every
// community file, byte for byte, with expectations derived by hand from the rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/binary_run.h"
#include "support/console_text.h"

namespace {

using telvo::test::CLOSING;
using telvo::test::fileLines;
using telvo::test::Files;
using telvo::test::K4;
using telvo::test::k4Static;
using telvo::test::Outcome;
using telvo::test::TELVO_BANNER;

class EndToEnd : public telvo::test::BinaryRun {};

// ---- argument checks ------------------------------------------------------------------------

TEST_F(EndToEnd, UsageMessagesEndWithStatusTwo) {
    const std::string usage =
        "Usage: TELVO <the_first_snapshot> <number_of_snapshots> <overlapping_threshold>\n"
        "Example: telvo facebook_0.txt 25 0.7\n"
        "With --grow first (telvo --grow facebook_0.txt 25 0.7), every capacity follows the "
        "data\n";
    const std::string count = "Usage: <number_of_snapshots> must be a possitive integer\n";
    const std::string threshold =
        "Usage: <overlapping_threshold> must be a number above -1 and below 100\n";
    const std::string longName(1000, 'n');
    const std::string longPrefix(991, 'p');
    const std::string resultPrefix(240, 'r');
    struct Case {
        std::string args;
        std::string out;
    };
    const Case cases[] = {
        {"", usage},
        {"g_0.txt 3", usage},
        {"--grow", usage},
        {"--grow g_0.txt 3", usage},
        {"--grow g_0.txt 0 0.7", count},
        {"--grow g_0.txt 1 0,7", threshold},
        {"g_0.txt 0 0.7", count},
        {"g_0.txt -3 0.7", count},
        {"g_0.txt abc 0.7", count},
        {"g_0.txt 10000 0.7", "Usage: <number_of_snapshots> must be at most 9999\n"},
        {"g_0.txt 99999999999999999999 0.7", "Usage: <number_of_snapshots> must be at most 9999\n"},
        {"g_0.txt 1 nan", threshold},
        {"g_0.txt 1 inf", threshold},
        {"g_0.txt 1 -1", threshold},
        {"g_0.txt 1 -7.5", threshold},
        {"g_0.txt 1 100", threshold},
        // text that is not entirely one decimal number used to read as its leading number,
        // or as 0, which merges everything
        {"g_0.txt 1 0,7", threshold},
        {"g_0.txt 1 abc", threshold},
        {"g_0.txt 1 ''", threshold},
        {"g_0.txt 1 0.7abc", threshold},
        {"g_0.txt 1 ' 0.7'", threshold},
        {"g_0.txt 1 '0.7 '", threshold},
        {"g_0.txt 1 0x1p-1", threshold},
        {"g_0.txt 1 7e", threshold},
        {"g_0.txt 1 .", threshold},
        {"g_0.txt 1 1e400", threshold},
        // too small for a double: it used to run as 0
        {"g_0.txt 1 1e-400", threshold},
        {"g_0.txt 1 -1e-400", threshold},
        {longName + " 1 0.7", "Usage: <the_first_snapshot> must be shorter than 1000 characters\n"},
        {"g_0 1 0.7", "Usage: <the_first_snapshot> must have at least 4 characters\n"},
        {longPrefix + "_0.txt 99999 0.7", "Usage: <number_of_snapshots> must be at most 9999\n"},
        {longPrefix + "_0.txt 1000 0.7",
         "Usage: change file names must be shorter than 1000 characters\n"},
        {resultPrefix + "_0.txt 1 0.7",
         "Usage: community file names must be shorter than 256 characters\n"},
        // an argument beyond the three, or an option after them, used to be ignored
        {"g_0.txt 1 0.7 extra", usage},
        {"g_0.txt 1 0.7 --grow", usage},
        {"--grow g_0.txt 1 0.7 0.5", usage},
        {"--grow --grow g_0.txt 1 0.7", usage},
    };
    for (const Case& c : cases) {
        const Outcome got = run(c.args);
        EXPECT_EQ(got.out, c.out) << c.args.substr(0, 40);
        EXPECT_EQ(got.status, 2) << c.args.substr(0, 40);
    }
    EXPECT_TRUE(communityFiles().empty());
}

// A run given a fourth argument went on without it and exited 0 (with "--grow" last, the
// capacities its caller asked for were not lifted): it now does nothing and says how telvo
// is called.
TEST_F(EndToEnd, ArgumentBeyondTheThreeIsRefusedBeforeTheRun) {
    write("g_0.txt", telvo::test::K4);
    write("g_1.txt", "");
    for (const char* args : {"g_0.txt 1 0.7 extra", "g_0.txt 1 0.7 --grow"}) {
        const Outcome got = run(args);
        EXPECT_EQ(got.status, 2) << args;
        EXPECT_EQ(got.out.rfind("Usage: TELVO <the_first_snapshot>", 0), 0u) << got.out;
        EXPECT_TRUE(communityFiles().empty()) << args;
    }
}

TEST_F(EndToEnd, MissingBaseFile) {
    const Outcome got = run("nofile_0.txt 1 0.7");
    EXPECT_EQ(got.out,
              "Reading base file: nofile_0.txtError: Can not open input file in initOpenFile()\n");
    EXPECT_EQ(got.status, 1);
}

TEST_F(EndToEnd, NumberThatIsNoNodeIdInTheBaseFile) {
    write("b_0.txt", "1 2\n2 3\n3 63733\n");
    const Outcome got = run("b_0.txt 1 0.7");
    EXPECT_EQ(got.out, "Reading base file: b_0.txtError: id > MAX_N || id < 0 in readFromFile()\n");
    EXPECT_EQ(got.status, 1);
    EXPECT_TRUE(communityFiles().empty());
}

// ---- a base graph through the whole static stage -----------------------------------------------
//
// Two K5 on 1..5 and 3..7 (sharing 3, 4, 5), a triangle 20-21-22 with a pendant 23, a lone
// edge 30-31, and a K4 on 40..43 with pendants 44..47 and node 50 linked to 40 and 41.
// Seeding finds {3,4,5,1,2}, {4,5,7,3,6} and {41,43,40,42} (the edge 40-41 fails: with 50
// its candidate set is 5 nodes and 8 edges). The two K5 score 3/5 + 3/10 and merge; the K4
// moves down to id 2. The triangle becomes community 3. Node 50 joins the K4 (8/20 >= 6.9/18),
// 44..47 do not (7/19 < 6.9/18); 23 sees only the triangle and stays out but is no outlier.

const char* const STAR_BASE =
    "1 2\n1 3\n1 4\n1 5\n2 3\n2 4\n2 5\n3 4\n3 5\n4 5\n"
    "3 6\n3 7\n4 6\n4 7\n5 6\n5 7\n6 7\n"
    "20 21\n21 22\n20 22\n22 23\n"
    "30 31\n"
    "40 41\n40 42\n40 43\n41 42\n41 43\n42 43\n40 44\n41 45\n42 46\n43 47\n50 40\n50 41\n";

const char* const STAR_STATIC =
    "Reading base file: g_0.txt. Done.\n"
    "+++++++++++++++++++++++++++++++++++++++++++++\n"
    "+++++++++++++++ Starting ZEMB +++++++++++++++\n"
    "+++++++++++++++++++++++++++++++++++++++++++++\n"
    ">>> Finding dense communities. numCOM = 3\n"
    ">>> Merging overlapped communities. Overlapping threshold = 0.7\n"
    "Round #1, numCOM = 3\n"
    "Round #2, numCOM = 2\n"
    ">>> Finding tiny communities\n"
    "numTinyCom = 1\n"
    "Current numCOM = 3\n"
    ">>> Visiting unasigned vertices\n"
    "\t*** Finding relevant info ***\n"
    "\t*** Refining Final Community Assignment ***\n"
    "----- Printing ZEMB results -----\n"
    "Time taken = <t>s\n"
    "numCOM = 3\n"
    "N = 63732\n"
    "M = 34\n"
    "numTinyCom = 1\n"
    "maxDegree = 6\n"
    "maxn_ComID = 7\n"
    "maxnumCid = 1\n"
    "maxOutliers = 63712\n"
    "Results = g_0_CID_TELVO_70.txt\n"
    "DONE ZEMB\n";

const char* const STAR_COMMUNITIES = "1 2 3 4 5 6 7 \n40 41 42 43 50 \n20 21 22 \n";

TEST_F(EndToEnd, StaticStageThenAnEmptyChangeFile) {
    write("g_0.txt", STAR_BASE);
    write("g_1.txt", "");
    const Outcome got = run("g_0.txt 1 0.7");
    EXPECT_EQ(got.out, std::string(STAR_STATIC) + TELVO_BANNER +
                           "------------- file #1 -------------\n"
                           "Time = <t>s\n"
                           "Delta[1] = 2.60952\n"  // 34/42 + 16/20 + 1
                           "numCOM = 3\n"
                           "Avg density = 0.869841\n"
                           "Results = g_1_CID_TELVO_70.txt\n" +
                           CLOSING);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(communityFiles(), (Files{{"g_0_CID_TELVO_70.txt", STAR_COMMUNITIES},
                                       {"g_1_CID_TELVO_70.txt", STAR_COMMUNITIES}}));
}

// ---- arrivals -----------------------------------------------------------------------------
//
// File 1: node 8 arrives linked to 1..4 (4 + 17 edges stay below the 25 that eight members
// need) and founds {2, 3, 4, 1, 8}; a path 60-61-62-60 closes no dense set; 50-42 arrives
// inside community 2 and only counts. The end-of-file merge folds {2,3,4,1,8} into
// community 1 (4/5 + 6/10), which recounts 21 edges.
// File 2: 60 returns with three new neighbours; node 9 arrives linked to 1..5 and founds
// {2,3,4,5,1,9}; the edge 8-9 founds {1,2,3,4,8,9}. The merge unites the latter with
// community 1 (5/6 + 10/15) and then absorbs the former, which community 1 now contains.

TEST_F(EndToEnd, ArrivalsOverTwoChangeFiles) {
    write("g_0.txt", STAR_BASE);
    write("g_1.txt", "8 1\n8 2\n8 3\n8 4\n60 61\n61 62\n62 60\n50 42\n");
    write("g_2.txt", "60 63\n60 64\n60 65\n9 1\n9 2\n9 3\n9 4\n9 5\n8 9\n70 71\n");
    const Outcome got = run("g_0.txt 2 0.7");
    EXPECT_EQ(got.out, std::string(STAR_STATIC) + TELVO_BANNER +
                           "------------- file #1 -------------\n"
                           "Time = <t>s\n"
                           "Delta[1] = 2.65\n"  // 42/56 + 18/20 + 1
                           "numCOM = 3\n"
                           "Avg density = 0.883333\n"
                           "Results = g_1_CID_TELVO_70.txt\n"
                           "------------- file #2 -------------\n"
                           "Time = <t>s\n"
                           "Delta[2] = 2.65\n"  // 54/72 + 18/20 + 1
                           "numCOM = 3\n"
                           "Avg density = 0.883333\n"
                           "Results = g_2_CID_TELVO_70.txt\n" +
                           CLOSING);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(
        communityFiles(),
        (Files{{"g_0_CID_TELVO_70.txt", STAR_COMMUNITIES},
               {"g_1_CID_TELVO_70.txt", "1 2 3 4 5 6 7 8 \n40 41 42 43 50 \n20 21 22 \n"},
               {"g_2_CID_TELVO_70.txt", "1 2 3 4 5 6 7 8 9 \n40 41 42 43 50 \n20 21 22 \n"}}));
}

// ---- all four kinds of change ---------------------------------------------------------------
//
// File 1: the lone edge 30-31 goes, then goes again (Warning_0); 1-40 never existed
// (Warning_1); node 99 never existed; removing 20-21 dissolves the triangle (its middle
// member 21 re-seeds nothing); removing node 40 leaves {41,42,43,50} with 4 edges, below 5,
// and it dissolves (re-seeding finds only triangles).
// File 2: node 8 founds {2,3,4,1,8}; removing node 5 leaves {1,2,3,4,6,7} with 11 edges,
// below 13: re-seeding from 1, 2, 3, 4, 6 founds {3,4,8,1,2} and {4,7,3,6}. The merge lets
// {2,3,4,1,8} absorb its twin and moves the survivors to ids 2 and 3 (id 1 stays, empty).
// Removing 3-4 lowers both to their thresholds exactly; 60 arrives and leaves; 61, left
// without neighbours, cannot be removed.

TEST_F(EndToEnd, ArrivalsAndRemovalsWithWarnings) {
    write("g_0.txt", STAR_BASE);
    write("g_1.txt", "-30 31\n-30 31\n-1 40\n-99 0\n-20 21\n-40 0\n");
    write("g_2.txt", "8 1\n8 2\n8 3\n8 4\n-5 0\n-3 4\n60 61\n-60 0\n-61 0\n");
    const Outcome got = run("g_0.txt 2 0.7");
    EXPECT_EQ(got.out,
              std::string(STAR_STATIC) + TELVO_BANNER +
                  "------------- file #1 -------------\n"
                  "Warning_0: edge (30, 31) does not previously exist in updateRemoveEdge()\n"
                  "Warning_1: edge (1, 40) does not exist in updateRemoveEdge()\n"
                  "Warning: node 99 is not previously existed prior to its removal in "
                  "removeNode()\n"
                  "Time = <t>s\n"
                  "Delta[1] = 0.809524\n"
                  "numCOM = 3\n"
                  "Avg density = 0.269841\n"
                  "Results = g_1_CID_TELVO_70.txt\n"
                  "------------- file #2 -------------\n"
                  "Warning: node 61 is not previously existed prior to its removal in "
                  "removeNode()\n"
                  "Time = <t>s\n"
                  "Delta[2] = 1.73333\n"  // 18/20 + 10/12
                  "numCOM = 5\n"
                  "Avg density = 0.346667\n"
                  "Results = g_2_CID_TELVO_70.txt\n" +
                  CLOSING);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(communityFiles(), (Files{{"g_0_CID_TELVO_70.txt", STAR_COMMUNITIES},
                                       {"g_1_CID_TELVO_70.txt", "1 2 3 4 5 6 7 \n\n\n"},
                                       {"g_2_CID_TELVO_70.txt", "\n2 3 4 1 8 \n4 7 3 6 \n\n\n"}}));
}

TEST_F(EndToEnd, MissingChangeFileLeavesEarlierResultsIntact) {
    write("g_0.txt", STAR_BASE);
    write("g_1.txt", "");
    const Outcome got = run("g_0.txt 3 0.7");
    EXPECT_EQ(got.out, std::string(STAR_STATIC) + TELVO_BANNER +
                           "------------- file #1 -------------\n"
                           "Time = <t>s\n"
                           "Delta[1] = 2.60952\n"
                           "numCOM = 3\n"
                           "Avg density = 0.869841\n"
                           "Results = g_1_CID_TELVO_70.txt\n"
                           "------------- file #2 -------------\n"
                           "Error: Can not open input file in initOpenFile()\n");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(communityFiles(), (Files{{"g_0_CID_TELVO_70.txt", STAR_COMMUNITIES},
                                       {"g_1_CID_TELVO_70.txt", STAR_COMMUNITIES}}));
}

// ---- a K4 with stray text -------------------------------------------------------------------

TEST_F(EndToEnd, TextEndingTheBaseFileOrAChangeFileIsReported) {
    write("w_0.txt", std::string(K4) + "oops 5 6\n");
    // node 9 arrives with 1 and 2; the record "9 x" is not read
    write("w_1.txt", "9 1\n9 2\n9 x\n9 3\n");
    const Outcome got = run("w_0.txt 1 0.7");
    EXPECT_EQ(got.out,
              "Reading base file: w_0.txt. Done.\n"
              "Warning: the edge list of w_0.txt ends at text that is not a pair of node ids, "
              "after 6 pairs; the rest of the file is ignored\n" +
                  k4Static("w_0.txt", "0.7", "70") +
                  "------------- file #1 -------------\n"
                  "Warning: the changes of w_1.txt end at text that is not a change record, "
                  "after 2 records; the rest of the file is ignored\n"
                  "Time = <t>s\n"
                  "Delta[1] = 1\n"
                  "numCOM = 1\n"
                  "Avg density = 1\n"
                  "Results = w_1_CID_TELVO_70.txt\n" +
                  CLOSING);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(communityFiles(), (Files{{"w_0_CID_TELVO_70.txt", "1 2 3 4 \n"},
                                       {"w_1_CID_TELVO_70.txt", "1 2 3 4 \n"}}));
}

TEST_F(EndToEnd, BaseFileThatIsAlsoTheFirstChangeFile) {
    // x_1.txt is read again as change records: node 1 arrives with its old neighbours,
    // counting each link once more in the community, then node 2, then the edge 3-4: the
    // count grows from 6 to 12 and Delta to 2
    write("x_1.txt", K4);
    const Outcome got = run("x_1.txt 1 0.7");
    EXPECT_EQ(got.out, "Reading base file: x_1.txt. Done.\n" + k4Static("x_1.txt", "0.7", "70") +
                           "------------- file #1 -------------\n"
                           "Time = <t>s\n"
                           "Delta[1] = 2\n"
                           "numCOM = 1\n"
                           "Avg density = 2\n"
                           "Results = x_1_CID_TELVO_70.txt\n" +
                           CLOSING);
    EXPECT_EQ(communityFiles(), (Files{{"x_1_CID_TELVO_70.txt", "1 2 3 4 \n"}}));
}

// Four arrivals of edges the K4 already has raise its count to 10, so it survives the removal
// of 2, 3 and 4 and is left as {1}, with node 1 alone and without neighbours. When 1 arrives
// again it is a new node with no communities; it used to stay in the member list of {1}
// nonetheless, and so was still listed there after its own removal.
TEST_F(EndToEnd, NodeThatArrivesAgainLeavesTheCommunityItWasLeftAloneIn) {
    write("g_0.txt", K4);
    write("g_1.txt", "1 2\n3 4\n1 2\n3 4\n-2 0\n-3 0\n-4 0\n");
    write("g_2.txt", "1 7\n1 8\n");
    write("g_3.txt", "-1 0\n");
    const Outcome got = run("g_0.txt 3 0.7");
    std::string files;
    for (const char* i : {"1", "2", "3"}) {
        files += std::string("------------- file #") + i +
                 " -------------\n"
                 "Time = <t>s\n"
                 "Delta[" +
                 i +
                 "] = 0\n"
                 "numCOM = 1\n"
                 "Avg density = 0\n"
                 "Results = g_" +
                 i + "_CID_TELVO_70.txt\n";
    }
    EXPECT_EQ(got.out, "Reading base file: g_0.txt. Done.\n" + k4Static("g_0.txt", "0.7", "70") +
                           files + CLOSING);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(communityFiles(), (Files{{"g_0_CID_TELVO_70.txt", "1 2 3 4 \n"},
                                       {"g_1_CID_TELVO_70.txt", "1 \n"},
                                       {"g_2_CID_TELVO_70.txt", "\n"},
                                       {"g_3_CID_TELVO_70.txt", "\n"}}));
}

TEST_F(EndToEnd, NoUnderscoreACountWithTrailingTextAndThresholdZero) {
    // no underscore: change file 1 is 1.txt; the count "2abc" reads as 2 (a threshold "abc"
    // used to read as 0 here too; it is refused now)
    write("graph0.txt", K4);
    write("1.txt", "");
    write("2.txt", "0 5\n6 7\n");
    const Outcome got = run("graph0.txt 2abc 0");
    EXPECT_EQ(got.out, "Reading base file: graph0.txt. Done.\n" + k4Static("graph0.txt", "0", "0") +
                           "------------- file #1 -------------\n"
                           "Time = <t>s\n"
                           "Delta[1] = 1\n"
                           "numCOM = 1\n"
                           "Avg density = 1\n"
                           "Results = 1_CID_TELVO_0.txt\n"
                           "------------- file #2 -------------\n"
                           "Time = <t>s\n"
                           "Delta[2] = 1\n"
                           "numCOM = 1\n"
                           "Avg density = 1\n"
                           "Results = 2_CID_TELVO_0.txt\n" +
                           CLOSING);
    EXPECT_EQ(communityFiles(), (Files{{"graph0_CID_TELVO_0.txt", "1 2 3 4 \n"},
                                       {"1_CID_TELVO_0.txt", "1 2 3 4 \n"},
                                       {"2_CID_TELVO_0.txt", "1 2 3 4 \n"}}));
}

// A threshold finer than the percentage in the file names (or one whose percentage falls
// below it in double precision) shares its file names with another threshold, and one above
// 1 merges little or nothing; a note on standard error says so, while the console and the
// files stay as they are.
TEST_F(EndToEnd, ThresholdFinerThanTheFileNamesIsNotedOnStandardError) {
    write("g_0.txt", K4);
    write("g_1.txt", "");
    const std::string overwrites =
        " is; a run with either threshold in this folder overwrites the other's files\n";
    const std::string usual =
        "; thresholds usually lie between 0 and 1: with 0.7, two communities merge when the "
        "share of the smaller one's members that they share, plus the share of its links among "
        "those members, reaches 0.7\n";
    struct Case {
        std::string threshold, shown, percent, note;
    };
    const Case cases[] = {
        {"0.709", "0.709", "70",
         "Note: the threshold 0.709 is named 70 in the community file names, as 0.7" + overwrites},
        {"0.29", "0.29", "28",
         "Note: the threshold 0.29 is named 28 in the community file names, as 0.28" + overwrites},
        {"-0.051", "-0.051", "-5",
         "Note: the threshold -0.051 is named -5 in the community file names, as -0.05" +
             overwrites},
        {"0.7", "0.7", "70", ""},
        // Above 1 (a percentage given for a share, most likely): what it merges, and 0.7.
        {"70", "70", "7000",
         "Note: the threshold 70 is above 2, the highest overlap score (one community inside "
         "another), so no communities are merged" +
             usual},
        {"1.5", "1.5", "150",
         "Note: the threshold 1.5 is above 1: only communities that share nearly all of the "
         "smaller one's members and links are merged" +
             usual},
        {"1", "1", "100", ""},
        {"7e-1", "0.7", "70", ""},
        {"+0.28", "0.28", "28", ""},
    };
    for (const Case& c : cases) {
        const std::string result = "g_1_CID_TELVO_" + c.percent + ".txt";
        const Outcome got = run("g_0.txt 1 " + c.threshold + " 2>note.txt");
        EXPECT_EQ(got.out, "Reading base file: g_0.txt. Done.\n" +
                               k4Static("g_0.txt", c.shown, c.percent) +
                               "------------- file #1 -------------\n"
                               "Time = <t>s\n"
                               "Delta[1] = 1\n"
                               "numCOM = 1\n"
                               "Avg density = 1\n"
                               "Results = " +
                               result + "\n" + CLOSING)
            << c.threshold;
        EXPECT_EQ(got.status, 0) << c.threshold;
        EXPECT_EQ(telvo::test::readAll(dir / "note.txt"), c.note) << c.threshold;
        EXPECT_EQ(communityFiles(), (Files{{"g_0_CID_TELVO_" + c.percent + ".txt", "1 2 3 4 \n"},
                                           {result, "1 2 3 4 \n"}}))
            << c.threshold;
        for (const auto& [name, text] : communityFiles()) std::filesystem::remove(dir / name);
    }
}

// From the ZEMB banner to the TELVO banner, for a base graph in which no community forms:
// every node id is an outlier.
std::string staticWithoutCommunity(const std::string& base, std::uint32_t m,
                                   std::uint32_t maxDegree, const std::string& threshold = "0.7",
                                   const std::string& percent = "70") {
    return "+++++++++++++++++++++++++++++++++++++++++++++\n"
           "+++++++++++++++ Starting ZEMB +++++++++++++++\n"
           "+++++++++++++++++++++++++++++++++++++++++++++\n"
           ">>> Finding dense communities. numCOM = 0\n"
           ">>> Merging overlapped communities. Overlapping threshold = " +
           threshold +
           "\n"
           "Round #1, numCOM = 0\n"
           ">>> Finding tiny communities\n"
           "numTinyCom = 0\n"
           "Current numCOM = 0\n"
           ">>> Visiting unasigned vertices\n"
           "\t*** Finding relevant info ***\n"
           "\t*** Refining Final Community Assignment ***\n"
           "----- Printing ZEMB results -----\n"
           "Time taken = <t>s\n"
           "numCOM = 0\nN = 63732\nM = " +
           std::to_string(m) + "\nnumTinyCom = 0\nmaxDegree = " + std::to_string(maxDegree) +
           "\nmaxn_ComID = 0\nmaxnumCid = 0\nmaxOutliers = 63732\n"
           "Results = " +
           base.substr(0, base.size() - 4) + "_CID_TELVO_" + percent + ".txt\nDONE ZEMB\n" +
           TELVO_BANNER;
}

TEST_F(EndToEnd, EmptyBaseFile) {
    write("e_0.txt", "");
    write("e_1.txt", "");
    const Outcome got = run("e_0.txt 1 0.75");
    EXPECT_EQ(got.out, "Reading base file: e_0.txt. Done.\n" +
                           staticWithoutCommunity("e_0.txt", 0, 0, "0.75", "75") +
                           "------------- file #1 -------------\n"
                           "Time = <t>s\n"
                           "Delta[1] = 0\n"
                           "numCOM = 0\n"
                           "Avg density = 0\n"
                           "Results = e_1_CID_TELVO_75.txt\n" +
                           CLOSING);
    EXPECT_EQ(communityFiles(),
              (Files{{"e_0_CID_TELVO_75.txt", ""}, {"e_1_CID_TELVO_75.txt", ""}}));
}

// ---- standard error --------------------------------------------------------------------------
//
// The base file as many exports write it: 0-based ids, both orientations of every edge, a
// self-loop. Standard output is the same as for any base file; standard error says what is
// wrong with this one, one line per kind.

TEST_F(EndToEnd, SuspiciousBaseFileIsNamedOnStandardErrorOnly) {
    write("s_0.txt", "0 1\n1 0\n1 2\n2 1\n2 3\n3 2\n3 1\n1 3\n3 3\n");
    write("s_1.txt", "");
    const Outcome got = run("s_0.txt 1 0.7 2>err.txt");
    EXPECT_EQ(got.status, 0);
    EXPECT_NE(got.out.find("M = 6\n"), std::string::npos);
    EXPECT_EQ(got.out.find("Warning"), std::string::npos) << got.out;
    std::ifstream in(dir / "err.txt");
    const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(err,
              "Warning: s_0.txt: 2 pairs name node 0 and were skipped (node ids start at 1; "
              "`telvo-prep static` renumbers 0-based ids)\n"
              "Warning: s_0.txt: 1 self-loops were skipped\n"
              "Warning: most edges of s_0.txt appear twice (3 of its 6 pairs repeat an earlier "
              "pair, in the same or the other orientation): every edge counts twice; "
              "`telvo-prep static` removes the duplicates\n");
}

TEST_F(EndToEnd, FileThatCannotBeOpenedIsNamedOnStandardError) {
    write("m_0.txt", "1 2\n");
    const Outcome got = run("m_0.txt 1 0.7 2>err.txt");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.out.substr(got.out.rfind("file #1")),
              "file #1 -------------\nError: Can not open input file in initOpenFile()\n");
    std::ifstream in(dir / "err.txt");
    const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Standard error is no terminal here: no progress line either.
    EXPECT_EQ(err, "Error: can not open m_1.txt (No such file or directory)\n");
}

// ---- a run that finds no community --------------------------------------------------------
//
// A graph without a triangle, or a base file in a form telvo does not read, gives empty
// community files and status 0. Standard output stays as it is; one note on standard error
// says why.

TEST_F(EndToEnd, RunWithoutCommunitySaysWhyOnStandardError) {
    const std::string noEdgeRead =
        " ends at text that is not a pair of node ids, after 0 pairs; "
        "the rest of the file is ignored\n";
    struct Case {
        std::string base, text, change, warning;
        std::uint32_t m, maxDegree;
        std::string note;
    };
    const Case cases[] = {
        // a 4-cycle: bipartite
        {"c_0.txt", "1 2\n2 3\n3 4\n4 1\n", "c_1.txt", "", 4, 2,
         "Note: no community found: the graph has no triangle (4 edges at the end of the run), "
         "and telvo founds every community on one; a bipartite graph or a tree has none\n"},
        // a star, each edge given twice
        {"s_0.txt", "1 2\n1 3\n1 4\n1 2\n1 3\n1 4\n", "s_1.txt", "", 6, 6,
         "Note: no community found: the graph has no triangle (6 edges at the end of the run), "
         "and telvo founds every community on one; a bipartite graph or a tree has none\n"},
        {"e_0.txt", "", "e_1.txt", "", 0, 0,
         "Note: no community found: the graph has no edge at the end of the run\n"},
        {"snap_0.txt",
         "# Undirected graph: snap.txt\n# Nodes: 3 Edges: 3\n# FromNodeId\tToNodeId\n"
         "0\t1\n1\t2\n2\t0\n",
         "snap_1.txt", "snap_0.txt", 0, 0,
         "Note: no community found: telvo read no edge from snap_0.txt (it starts with comment "
         "lines, as a SNAP edge list does); `telvo-prep static snap_0.txt snap_0` converts it "
         "to snap_0_0.txt\n"},
        {"mm_0.mtx", "%%MatrixMarket matrix coordinate pattern symmetric\n3 3 3\n2 1\n3 1\n3 2\n",
         "mm_1.txt", "mm_0.mtx", 0, 0,
         "Note: no community found: telvo read no edge from mm_0.mtx (it starts with comment "
         "lines, as Matrix Market and KONECT files do); `telvo-prep static mm_0.mtx mm_0` "
         "converts it to mm_0_0.txt\n"},
        {"edges.csv", "1,2\n2,3\n3,1\n", "1.txt", "edges.csv", 0, 0,
         "Note: no community found: telvo read no edge from edges.csv (its fields are separated "
         "by commas, as in a CSV file); `telvo-prep static edges.csv edges` converts it to "
         "edges_0.txt\n"},
        // a header line, in a folder of its own, under a name the shell must be given quoted
        {"d/it's.tsv", "source\ttarget\n1\t2\n2\t3\n3\t1\n", "1.txt", "d/it's.tsv", 0, 0,
         "Note: no community found: telvo read no edge from d/it's.tsv (its first line holds "
         "words, such as a header or labels that are not node ids); `telvo-prep static "
         "'d/it'\\''s.tsv' 'd/it'\\''s'` converts it to d/it's_0.txt\n"},
        {"bom_0.txt",
         "\xEF\xBB\xBF"
         "1 2\n2 3\n3 1\n",
         "bom_1.txt", "bom_0.txt", 0, 0,
         "Note: no community found: telvo read no edge from bom_0.txt (it starts with a "
         "byte-order mark); `telvo-prep static bom_0.txt bom_0` converts it to bom_0_0.txt\n"},
    };
    std::filesystem::create_directory(dir / "d");
    for (const Case& c : cases) {
        write(c.base, c.text);
        write(c.change, "");
        const Outcome got = run("\"" + c.base + "\" 1 0.7 2>note.txt");
        const std::string stem = c.change.substr(0, c.change.size() - 4);
        EXPECT_EQ(
            got.out,
            "Reading base file: " + c.base + ". Done.\n" +
                (c.warning.empty() ? "" : "Warning: the edge list of " + c.warning + noEdgeRead) +
                staticWithoutCommunity(c.base, c.m, c.maxDegree) +
                fileLines(1, "0", 0, "0", stem + "_CID_TELVO_70.txt") + CLOSING)
            << c.base;
        EXPECT_EQ(got.status, 0) << c.base;
        EXPECT_EQ(telvo::test::readAll(dir / "note.txt"), c.note) << c.base;
        for (const std::string& result : {c.base.substr(0, c.base.size() - 4) + "_CID_TELVO_70.txt",
                                          stem + "_CID_TELVO_70.txt"}) {
            EXPECT_TRUE(std::filesystem::is_regular_file(dir / result)) << result;
            EXPECT_EQ(telvo::test::readAll(dir / result), "") << result;
        }
    }
}

// The base graph is one triangle, which the tiny-community pass makes a community; the change
// file removes one of its edges, and the community dissolves. The note speaks of the graph at
// the end of the run.
TEST_F(EndToEnd, RunWhoseLastTriangleIsRemovedSaysSo) {
    write("t_0.txt", "1 2\n2 3\n1 3\n");
    write("t_1.txt", "-1 2\n");
    const Outcome got = run("t_0.txt 1 0.7 2>note.txt");
    EXPECT_EQ(got.out,
              "Reading base file: t_0.txt. Done.\n"
              "+++++++++++++++++++++++++++++++++++++++++++++\n"
              "+++++++++++++++ Starting ZEMB +++++++++++++++\n"
              "+++++++++++++++++++++++++++++++++++++++++++++\n"
              ">>> Finding dense communities. numCOM = 0\n"
              ">>> Merging overlapped communities. Overlapping threshold = 0.7\n"
              "Round #1, numCOM = 0\n"
              ">>> Finding tiny communities\n"
              "numTinyCom = 1\n"
              "Current numCOM = 1\n"
              ">>> Visiting unasigned vertices\n"
              "\t*** Finding relevant info ***\n"
              "\t*** Refining Final Community Assignment ***\n"
              "----- Printing ZEMB results -----\n"
              "Time taken = <t>s\n"
              "numCOM = 1\nN = 63732\nM = 3\nnumTinyCom = 1\nmaxDegree = 2\nmaxn_ComID = 3\n"
              "maxnumCid = 1\nmaxOutliers = 63729\n"
              "Results = t_0_CID_TELVO_70.txt\n"
              "DONE ZEMB\n" +
                  std::string(TELVO_BANNER) + fileLines(1, "0", 1, "0", "t_1_CID_TELVO_70.txt") +
                  CLOSING);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(communityFiles(),
              (Files{{"t_0_CID_TELVO_70.txt", "1 2 3 \n"}, {"t_1_CID_TELVO_70.txt", "\n"}}));
    EXPECT_EQ(telvo::test::readAll(dir / "note.txt"),
              "Note: no community found: the graph has no triangle (2 edges at the end of the "
              "run), and telvo founds every community on one; a bipartite graph or a tree has "
              "none\n");
}

}  // namespace
