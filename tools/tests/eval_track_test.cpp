// Tracking, the run's file names and graph, the shared readers and the event comparison.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "common/cover.h"
#include "common/cover_formats.h"
#include "common/events.h"
#include "common/ids_map.h"
#include "compare.h"
#include "run_files.h"
#include "tests/scratch.h"
#include "track.h"

namespace telvo::eval {
namespace {

namespace fs = std::filesystem;

using tools::test::freshFolder;
using tools::test::testRoot;

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

NodeList range(std::uint32_t from, std::uint32_t to) {
    NodeList list;
    for (std::uint32_t v = from; v <= to; ++v) list.push_back(v);
    return list;
}

SnapshotCover coverOf(std::vector<NodeList> communities) {
    SnapshotCover c;
    for (std::size_t k = 0; k < communities.size(); ++k) c.lines.push_back(k + 1);
    c.communities = std::move(communities);
    return c;
}

std::string eventLines(const std::vector<tools::Event>& events) {
    std::ostringstream out;
    tools::writeEvents(out, events);
    const std::string text = out.str();
    return text.substr(text.find('\n') + 1);  // without the header
}

// ---- each event kind on a tiny pair of snapshots -----------------------------------------

struct KindCase {
    const char* name;
    std::vector<NodeList> before;
    std::vector<NodeList> after;
    const char* events;                   // the table's lines, worked out by hand
    std::vector<std::uint32_t> idsAfter;  // stable ids of the communities after
};

const KindCase KIND_CASES[] = {
    {"continuation", {range(1, 10)}, {range(1, 10)}, "1\tcontinuation\t1\t1\t10\t10\t1\n", {1}},
    // 11 members of 10: one more is a tenth, not more than a tenth.
    {"continuation_within_a_tenth",
     {range(1, 10)},
     {range(1, 11)},
     "1\tcontinuation\t1\t1\t10\t11\t0.909091\n",
     {1}},
    {"growth", {range(1, 10)}, {range(1, 12)}, "1\tgrowth\t1\t1\t10\t12\t0.833333\n", {1}},
    {"contraction", {range(1, 10)}, {range(1, 8)}, "1\tcontraction\t1\t1\t10\t8\t0.8\n", {1}},
    // Jaccard 3/10 is exactly the threshold, which still matches.
    {"match_at_the_threshold",
     {range(1, 10)},
     {range(1, 3)},
     "1\tcontraction\t1\t1\t10\t3\t0.3\n",
     {1}},
    {"birth",
     {range(1, 10)},
     {range(1, 10), {20, 21, 22}},
     "1\tbirth\t\t2\t\t3\t0\n1\tcontinuation\t1\t1\t10\t10\t1\n",
     {1, 2}},
    {"death",
     {range(1, 10), {20, 21, 22}},
     {range(1, 10)},
     "1\tdeath\t2\t\t3\t\t0\n1\tcontinuation\t1\t1\t10\t10\t1\n",
     {1}},
    // Below the threshold (2/18): the old community dies and a new one is born, each with
    // its best similarity.
    {"no_match",
     {range(1, 10)},
     {{1, 2, 11, 12, 13, 14, 15, 16, 17, 18}},
     "1\tbirth\t\t2\t\t10\t0.111111\n1\tdeath\t1\t\t10\t\t0.111111\n",
     {2}},
    // Two halves (Jaccard 1/2 each) become one: the older id carries on.
    {"merge", {range(1, 5), range(6, 10)}, {range(1, 10)}, "1\tmerge\t1,2\t1\t5,5\t10\t1\n", {1}},
    // The part most like the whole (6/10) keeps its id, the other (4/10) gets a new one.
    {"split",
     {range(1, 10)},
     {range(7, 10), range(1, 6)},
     "1\tsplit\t1\t1,2\t10\t6,4\t1\n",
     {2, 1}},
    // telvo moved the two communities to each other's lines: the ids follow the members.
    {"lines_swapped",
     {range(1, 4), range(5, 9)},
     {range(5, 9), range(1, 4)},
     "1\tcontinuation\t1\t1\t4\t4\t1\n1\tcontinuation\t2\t2\t5\t5\t1\n",
     {2, 1}},
};

class EventKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(EventKinds, EventsAndStableIdsAsWorkedOut) {
    const KindCase& c = GetParam();
    const Tracked t = trackSeries({coverOf(c.before), coverOf(c.after)}, 0.3, 0.1);
    EXPECT_EQ(eventLines(t.events), c.events);
    ASSERT_EQ(t.ids.size(), 2u);
    EXPECT_EQ(t.ids[1], c.idsAfter);
}

INSTANTIATE_TEST_SUITE_P(Pairs, EventKinds, ::testing::ValuesIn(KIND_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Tracking, LineagesKeepTheirIdsAndDeadIdsStayDead) {
    // 0: A = 1..6, B = 10..15.  1: A, and B's members gone.  2: A and a new C = 10..15 again.
    const Tracked t = trackSeries({coverOf({range(1, 6), range(10, 15)}), coverOf({range(1, 6)}),
                                   coverOf({range(10, 15), range(1, 6)})},
                                  0.3, 0.1);
    EXPECT_EQ(t.ids[0], (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(t.ids[1], (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(t.ids[2], (std::vector<std::uint32_t>{3, 1})) << "the dead id 2 is not reused";
    EXPECT_EQ(t.lineages, 3u);
    EXPECT_EQ(eventLines(t.events),
              "1\tdeath\t2\t\t6\t\t0\n1\tcontinuation\t1\t1\t6\t6\t1\n"
              "2\tbirth\t\t3\t\t6\t0\n2\tcontinuation\t1\t1\t6\t6\t1\n");
}

TEST(Tracking, MergeAndSplitAtOnce) {
    // Before: P = 1..4, Q = 5..8, R = 9..16. After: S = 1..8 takes P and Q whole and T, U
    // split R in halves. Every similarity is 1/2.
    const Tracked t = trackSeries({coverOf({range(1, 4), range(5, 8), range(9, 16)}),
                                   coverOf({range(1, 8), range(9, 12), range(13, 16)})},
                                  0.3, 0.1);
    EXPECT_EQ(eventLines(t.events), "1\tmerge\t1,2\t1\t4,4\t8\t1\n1\tsplit\t3\t3,4\t8\t4,4\t1\n");
}

TEST(Tracking, CommunityFileReaderKeepsLinesAndRefusesWhatIsNoNodeId) {
    const fs::path dir = freshFolder("reader");
    writeFile(dir / "c.txt", "3 1 2 \n\n\n5 4 \n");
    const SnapshotCover c = readCommunityFile((dir / "c.txt").string());
    EXPECT_EQ(c.communities, (std::vector<NodeList>{{1, 2, 3}, {4, 5}}));
    EXPECT_EQ(c.lines, (std::vector<std::uint64_t>{1, 4}));
    EXPECT_EQ(c.emptyIds, 2u);
    // telvo --grow's ids run to 4294967294; nothing is sized by them.
    writeFile(dir / "grown.txt", "4294967294 70000\n");
    EXPECT_EQ(readCommunityFile((dir / "grown.txt").string()).communities,
              (std::vector<NodeList>{{70000, 4294967294u}}));
    for (const char* bad : {"1 x 2\n", "1 4294967295\n", "0\n", "-4\n"}) {
        writeFile(dir / "bad.txt", std::string("1 2\n") + bad);
        try {
            readCommunityFile((dir / "bad.txt").string());
            ADD_FAILURE() << "accepted " << bad;
        } catch (const tools::InputError& e) {
            EXPECT_NE(std::string(e.what()).find("bad.txt:2: "), std::string::npos) << e.what();
        }
    }
}

// ---- names and graphs of a run -------------------------------------------------------------

TEST(RunFiles, NamesAsTelvoBuildsThem) {
    struct Name {
        double threshold;
        const char* community;
    };
    // 0.29 * 100 and 0.57 * 100 fall just below the whole number in double precision.
    for (const Name& n :
         {Name{0.7, "facebook_0_CID_TELVO_70.txt"}, Name{0.75, "facebook_0_CID_TELVO_75.txt"},
          Name{0.29, "facebook_0_CID_TELVO_28.txt"}, Name{0.57, "facebook_0_CID_TELVO_56.txt"},
          Name{1.0, "facebook_0_CID_TELVO_100.txt"}, Name{-0.05, "facebook_0_CID_TELVO_-5.txt"},
          Name{0.0, "facebook_0_CID_TELVO_0.txt"}}) {
        EXPECT_EQ(communityFileName("facebook_0.txt", n.threshold), n.community);
    }
    EXPECT_EQ(communityFileName("graph.data", 0.7), "graph._CID_TELVO_70.txt");
    EXPECT_EQ(changeFilePrefix("facebook_0.txt"), "facebook_");
    EXPECT_EQ(changeFilePrefix("a_b_c0.txt"), "a_b_");
    EXPECT_EQ(changeFilePrefix("graph0.txt"), "");
    EXPECT_EQ(changeFilePrefix("run_7/graph0.txt"), "run_");
    // the threshold as telvo takes it: the whole text one number, as telvo now refuses
    // "0.7abc" instead of reading 0.7
    double threshold = 0;
    EXPECT_TRUE(acceptThreshold("0.7", threshold));
    EXPECT_EQ(threshold, 0.7);
    EXPECT_TRUE(acceptThreshold("-0.5e0", threshold));
    EXPECT_EQ(threshold, -0.5);
    for (const char* refused : {"0.7abc", "abc", "", "0,7", "-1", "100", "nan", "inf"}) {
        EXPECT_FALSE(acceptThreshold(refused, threshold)) << refused;
    }
}

TEST(RunFiles, PrefixOrBaseFileAndSharedCommunityFilesRefused) {
    const fs::path dir = freshFolder("names");
    const std::string base = (dir / "run_0.txt").string();
    writeFile(base, "1 2\n");
    const RunFiles byPrefix = runFiles((dir / "run").string(), 2, 0.29);
    const RunFiles byBase = runFiles(base, 2, 0.29);
    EXPECT_EQ(byPrefix.snapshots, byBase.snapshots);
    EXPECT_EQ(byPrefix.snapshots, (std::vector<std::string>{base, (dir / "run_1.txt").string(),
                                                            (dir / "run_2.txt").string()}));
    EXPECT_EQ(byBase.communityFiles[2], (dir / "run_2_CID_TELVO_28.txt").string());
    // A base file named like change file 1 shares its community file with it.
    writeFile(dir / "x_1.txt", "1 2\n");
    try {
        runFiles((dir / "x_1.txt").string(), 3, 0.7);
        ADD_FAILURE() << "two snapshots with one community file were accepted";
    } catch (const tools::InputError& e) {
        EXPECT_NE(std::string(e.what()).find("snapshots 0 and 1 share"), std::string::npos)
            << e.what();
    }
}

TEST(GraphReplay, CountsNodesAndEdgesAsTheFilesDescribeThem) {
    const fs::path dir = freshFolder("replay");
    // Base: 1-2 twice (a parallel link), 2-3; a self-loop and a pair with 0 are skipped.
    writeFile(dir / "g_0.txt", "1 2\n2 3\n2 1\n3 3\n0 4\n");
    // Node 4 arrives with links to 1 and 2, one copy of 1-2 goes, node 3 goes, a missing
    // edge's removal changes nothing, and "5 x" ends the changes before 6 7.
    writeFile(dir / "g_1.txt", "4 1\n4 2\n-1 2\n-3 0\n-1 9\n5 x\n6 7\n");
    writeFile(dir / "g_2.txt", "-1 4\n0 1\n7 8\n");
    GraphReplay g;
    g.readBase((dir / "g_0.txt").string());
    EXPECT_EQ(g.size().nodes, 3u);
    EXPECT_EQ(g.size().edges, 3u);
    g.applyChanges((dir / "g_1.txt").string());
    EXPECT_EQ(g.size().nodes, 3u);
    EXPECT_EQ(g.size().edges, 3u);  // 1-2, 4-1, 4-2
    EXPECT_EQ(g.presentNodes(), (std::vector<std::uint32_t>{1, 2, 4}));
    g.applyChanges((dir / "g_2.txt").string());  // 0 ends the file before 7 8
    EXPECT_EQ(g.size().edges, 2u);
    EXPECT_EQ(g.presentNodes(), (std::vector<std::uint32_t>{1, 2, 4}));
    // Ids beyond the default mode's 63732, as telvo --grow takes them; the graph is as long as
    // its largest id.
    writeFile(dir / "grown_0.txt", "70000 1000000\n70000 1\n");
    GraphReplay grown;
    grown.readBase((dir / "grown_0.txt").string());
    EXPECT_EQ(grown.presentNodes(), (std::vector<std::uint32_t>{1, 70000, 1000000}));
    EXPECT_EQ(grown.neighbours(1000000), (std::vector<std::uint32_t>{70000}));
    EXPECT_TRUE(grown.neighbours(2000000).empty());
    EXPECT_FALSE(grown.present(2000000));
    writeFile(dir / "grown_1.txt", "-70000 1000000\n-3000000 5\n-4000000 0\n");
    grown.applyChanges((dir / "grown_1.txt").string());
    EXPECT_EQ(grown.presentNodes(), (std::vector<std::uint32_t>{1, 70000}));
    EXPECT_EQ(grown.size().edges, 1u);
    writeFile(dir / "bad.txt", "1 2\n\n4294967295 1\n");
    try {
        g.readBase((dir / "bad.txt").string());
        ADD_FAILURE() << "an id above 4294967294 was accepted";
    } catch (const tools::InputError& e) {
        EXPECT_NE(std::string(e.what()).find("bad.txt:3: node id 4294967295 outside 0..4294967294"),
                  std::string::npos)
            << e.what();
    }
}

// ---- the shared readers -------------------------------------------------------------------

TEST(Readers, CoverSkipsAndCountsEmptyLinesAndSplitsAtAnyWhiteSpace) {
    const tools::Cover c = tools::parseCover("a\tb  c\r\n \t\n\nx\fy\v z");
    ASSERT_EQ(c.communities.size(), 2u);
    EXPECT_EQ(c.communities[0], (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(c.communities[1], (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(c.lines, (std::vector<std::uint64_t>{1, 4}));
    EXPECT_EQ(c.emptyLines, 2u);
    EXPECT_THROW(tools::readCover((testRoot() / "no-such-file").string()), tools::InputError);
    EXPECT_THROW(tools::readCover(freshFolder("a-folder").string()), tools::InputError);
}

TEST(Readers, CoverFormsAreToldByShapeAndByTheNamesTheirWritersGive) {
    using tools::CoverForm;
    struct Case {
        const char* text;
        const char* path;
        std::optional<CoverForm> form;  // none: the form cannot be told
    };
    const Case cases[] = {
        {"1 2 3 \n\n4 5 6 \n", "r_0_CID_TELVO_70.txt", CoverForm::Lines},  // telvo's
        {"1\ta b\n3\tc\n", "x.txt", CoverForm::Numbered},
        {"1\ta b\r\n3\tc\r\n\n", "x.txt", CoverForm::Numbered},  // CRLF, a last blank line
        // One member per community: the shape is that of tab-separated pairs (node<TAB>
        // community, or communities of two), so only the writers' names make it numbered,
        // and without them the user must say.
        {"1\ta\n3\tc\n", "x.txt", std::nullopt},
        {"1\ta\n3\tc\n", "r_0_CID_TELVO_70.labels.txt", CoverForm::Numbered},
        {"1\ta\n3\tc\n", "out/communities/4.txt", CoverForm::Numbered},
        {"3\ta b\n1\tc d\n", "x.txt", CoverForm::Lines},   // numbers fall
        {"1\ta b\n1\tc d\n", "x.txt", CoverForm::Lines},   // a number twice
        {"1\ta\tb\n2\tc d\n", "x.txt", CoverForm::Lines},  // two tabs
        {"1\ta b\nc d\n", "x.txt", CoverForm::Lines},      // a plain line
        {"-1\ta b\n2\tc d\n", "x.txt", CoverForm::Lines},  // no decimal number
        {"a\t1\nb\t1 2\nc\t\n", "lfr/community.dat", CoverForm::ByNode},
        {"a\tx\n", "community.dat", CoverForm::Lines},  // no community numbers
        {"", "x.txt", CoverForm::Lines},
        // node<TAB>community whatever the name: the second field repeats, with or without a
        // header, words or numbers.
        {"a\t0\nb\t0\nc\t1\nd\t1\n", "truth.txt", CoverForm::ByNode},
        {"node\tcommunity\nKUHN, R\tcm\nDOE, J\tcm\n", "t.tsv", CoverForm::ByNode},
        {"0\tMr. Hi\n1\tMr. Hi\n9\tOfficer\n", "t.tsv", CoverForm::ByNode},  // a name
        {"1 5\n2 5\n3 7\n4 7\n", "truth.txt", CoverForm::Lines},             // at blanks: pairs
        {"1\t1\n2\t1\n3\t2\n", "x.txt", CoverForm::ByNode},            // not numbered: it repeats
        {"a\t0\nb\t1\nc\t2\nd\t2\n", "truth.txt", CoverForm::ByNode},  // 2 repeats
        {"a\t0\nb\t1\nc\t2\n", "truth.txt", std::nullopt},             // nothing repeats
        {"1 2\n3 4\n5 4\n", "found.txt", CoverForm::Lines},            // at blanks: 2 of 3
        {"1 2\n3 4\n", "found.txt", CoverForm::Lines},  // blank-separated pairs stay a cover
        {"a\tb c\n", "x.txt", CoverForm::Lines},        // a second field of two words
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tools::detectForm(c.text, c.path), c.form) << c.text << " in " << c.path;
    }
    const tools::Cover numbered = tools::parseCover("2\ta b\n5\t\n9\tc  d\n", "x.txt");
    EXPECT_EQ(numbered.communities,
              (std::vector<std::vector<std::string>>{{"a", "b"}, {"c", "d"}}));
    EXPECT_EQ(numbered.lines, (std::vector<std::uint64_t>{2, 9}));
    EXPECT_EQ(numbered.emptyLines, 1u);
    const tools::Cover byNode = tools::parseCover("a\t2\nb\t2 1\nc\t\nd\t1\n", "community.dat");
    EXPECT_EQ(byNode.communities, (std::vector<std::vector<std::string>>{{"b", "d"}, {"a", "b"}}));
    EXPECT_EQ(byNode.lines, (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(byNode.uncovered, (std::vector<std::string>{"c"}));
    // Communities that are words keep their first appearance's order; nodes may hold blanks.
    const tools::Cover words =
        tools::parseCover("node\tgroup\nKUHN, R\tright\nDOE, J\tleft\nSMITH, J\tright\n", "t.tsv");
    EXPECT_EQ(words.form, CoverForm::ByNode);
    EXPECT_EQ(words.communities,
              (std::vector<std::vector<std::string>>{{"KUHN, R", "SMITH, J"}, {"DOE, J"}}));
    EXPECT_EQ(words.lines, (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(tools::parseCover("0\tMr. Hi\n1\tMr. Hi\n9\tOfficer\n", "t.tsv").communities,
              (std::vector<std::vector<std::string>>{{"0", "1"}, {"9"}}));
    for (const char* header : {"node\tfaction\n", "ID\tgroup\n", "Name\tclub\n"}) {
        EXPECT_EQ(
            tools::parseCover(std::string(header) + "0\tMr. Hi\n1\tMr. Hi\n9\tOfficer\n", "t.tsv")
                .communities,
            (std::vector<std::vector<std::string>>{{"0", "1"}, {"9"}}))
            << header;
    }
    // The form the user gives: pairs read as communities of two, or as node and community;
    // a file of the unclear shape is refused naming the option, and numbered lines that are
    // not are refused at their line.
    const std::string pairs = "1\ta\n3\tc\n";
    EXPECT_EQ(tools::parseCover(pairs, "x.txt", {CoverForm::Lines, "--truth-form"}).communities,
              (std::vector<std::vector<std::string>>{{"1", "a"}, {"3", "c"}}));
    EXPECT_EQ(tools::parseCover(pairs, "x.txt", {CoverForm::ByNode, "--truth-form"}).communities,
              (std::vector<std::vector<std::string>>{{"1"}, {"3"}}));
    EXPECT_EQ(tools::parseCover(pairs, "x.txt", {CoverForm::Numbered, "--truth-form"}).lines,
              (std::vector<std::uint64_t>{1, 3}));
    for (const auto& [text, form, message] :
         {std::tuple{pairs, std::optional<CoverForm>{},
                     "x.txt: every line is two "
                     "tab-separated fields whose second "
                     "never repeats: node<TAB>community "
                     "lines or communities of two members? "
                     "--truth-form by-node|lines decides"},
          std::tuple{std::string("1\ta\nb c\n"), std::optional{CoverForm::Numbered},
                     "x.txt:2: expected <number><TAB><members>, as --truth-form numbered reads"}}) {
        try {
            tools::parseCover(text, "x.txt", {form, "--truth-form"});
            ADD_FAILURE() << text;
        } catch (const tools::InputError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

// A community number of 20 digits or more is more than a number of the reader holds: it made
// community.dat a one-community-per-line cover ("1<TAB>12345678901234567890" a community of
// two members), and a list of such numbers after a tab one community named by the whole list.
// They are community names: first appearance's order, numbered from 1, split at blanks.
TEST(Readers, CommunityNumbersOfTwentyDigitsAreCommunitiesOfANodeFile) {
    using tools::CoverForm;
    const std::string big = "12345678901234567890";
    const std::string bigger = "98765432109876543210987";
    const std::string lfr =
        "1\t" + bigger + "\n2\t" + bigger + " " + big + "\n3\t" + big + "\n4\t\n";
    const std::string other = "1\t" + big + " 5\n2\t" + big + " 5\n3\t" + bigger + "\n";
    for (const auto& [text, path] :
         {std::pair{lfr, "lfr/community.dat"}, std::pair{other, "truth.tsv"}}) {
        EXPECT_EQ(tools::detectForm(text, path), CoverForm::ByNode) << text << " in " << path;
    }
    const tools::Cover c = tools::parseCover(lfr, "lfr/community.dat");
    EXPECT_EQ(c.form, CoverForm::ByNode);
    EXPECT_EQ(c.communities, (std::vector<std::vector<std::string>>{{"1", "2"}, {"2", "3"}}));
    EXPECT_EQ(c.lines, (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(c.uncovered, (std::vector<std::string>{"4"}));
    EXPECT_EQ(tools::parseCover(other, "truth.tsv").communities,
              (std::vector<std::vector<std::string>>{{"1", "2"}, {"1", "2"}, {"3"}}));
    // Numbers of 19 digits are still numbers: ascending, each numbered by itself.
    const tools::Cover nineteen =
        tools::parseCover("a\t9000000000000000000\nb\t1000000000000000000\n", "community.dat");
    EXPECT_EQ(nineteen.communities, (std::vector<std::vector<std::string>>{{"b"}, {"a"}}));
    EXPECT_EQ(nineteen.lines,
              (std::vector<std::uint64_t>{1000000000000000000u, 9000000000000000000u}));
}

// Labels with blanks in a one-community-per-line file: members separated by tabs, a blank
// inside a label kept, as telvo-prep back --format lines and the Python package write them
// (each member followed by a tab). One tab per line with blanks after it stays white space.
TEST(Readers, TabSeparatedCoversKeepBlanksInsideLabels) {
    struct Case {
        const char* text;
        std::vector<std::vector<std::string>> communities;
    };
    const Case cases[] = {
        {"SMITH, J\tDOE, J\tKUHN, R\nLONELY, A\n",
         {{"SMITH, J", "DOE, J", "KUHN, R"}, {"LONELY, A"}}},
        {"New York\tBoston\t\nDallas\t\n", {{"New York", "Boston"}, {"Dallas"}}},
        {" a b \t c d\t\r\n", {{"a b", "c d"}}},  // blanks at a field's ends are not its own
        {"5\tx y\n2\tz w\n", {{"5", "x", "y"}, {"2", "z", "w"}}},
        {"1\t2\t3\n4\t5\t6\n", {{"1", "2", "3"}, {"4", "5", "6"}}},  // SNAP's, no blanks
        {"a\tb c\td\nx y z\nu v w\n", {{"a", "b", "c", "d"}, {"x", "y", "z"}, {"u", "v", "w"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tools::parseCover(c.text, "truth.txt").communities, c.communities) << c.text;
    }
}

// The writers' quoting: CSV quotes what a reader would split or trim; JSON escapes what a
// string cannot hold and keeps the file UTF-8 (a Latin-1 byte becomes its character).
TEST(Writers, CsvAndJsonFieldsHoldEveryLabelWhole) {
    for (const auto& [label, csv] :
         {std::pair{"plain", "plain"}, std::pair{"a, b", "\"a, b\""},
          std::pair{"say \"hi\"", "\"say \"\"hi\"\"\""}, std::pair{" lead", "\" lead\""},
          std::pair{"in side", "in side"}}) {
        EXPECT_EQ(common::csvField(label), csv) << label;
    }
    for (const auto& [label, json] :
         {std::pair{std::string("a\"b\\c"), std::string("\"a\\\"b\\\\c\"")},
          std::pair{std::string("x\x01y"), std::string("\"x\\u0001y\"")},
          std::pair{std::string("caf\xc3\xa9"), std::string("\"caf\xc3\xa9\"")},
          std::pair{std::string("caf\xe9"), std::string("\"caf\\u00e9\"")},
          std::pair{std::string("\xed\xa0\x80"), std::string("\"\\u00ed\\u00a0\\u0080\"")}}) {
        EXPECT_EQ(common::jsonString(label), json) << label;
    }
}

TEST(Readers, TextHoldsNoControlCharactersButWhiteSpace) {
    EXPECT_NO_THROW(tools::requireText("a\tb\r\n\v\f \xc3\xa9 \xe9\n", "t"));
    for (const auto& [text, message] :
         {std::pair{std::string("a\nb\0", 4), "t:2: not a text file (byte 0x00)"},
          std::pair{std::string("\x1b[0m"), "t:1: not a text file (byte 0x1b)"},
          std::pair{std::string("x\n\n\x7f"), "t:3: not a text file (byte 0x7f)"}}) {
        try {
            tools::requireText(text, "t");
            ADD_FAILURE() << "accepted " << text;
        } catch (const tools::InputError& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}

TEST(Readers, IdsMapTakesItsFormatAndNothingElse) {
    const tools::IdsMap map = tools::parseIdsMap("1\talice\n2\tbob\n7\tcarol\n", "m.ids");
    EXPECT_EQ(map.size(), 3u);
    EXPECT_EQ(*map.find(7), "carol");
    EXPECT_EQ(map.find(3), nullptr);
    EXPECT_EQ(map.find(99999), nullptr);
    // The ids of a series for telvo --grow.
    EXPECT_EQ(*tools::parseIdsMap("1\ta\n1000000\tz\n", "m.ids").find(1000000), "z");
    // Windows line ends, the last line's without its line feed.
    const tools::IdsMap crlf = tools::parseIdsMap("1\talice\r\n2\tbob\r", "m.ids");
    EXPECT_EQ(*crlf.find(1), "alice");
    EXPECT_EQ(*crlf.find(2), "bob");
    struct Bad {
        const char* text;
        const char* message;
    };
    for (const Bad& b :
         {Bad{"1 alice\n", "m.ids:1: expected <telvo id><TAB><label>"},
          Bad{"1\ta\n2 b\n", "m.ids:2: expected <telvo id><TAB><label>"},
          Bad{"x\ta\n", "m.ids:1: 'x' is no telvo id (1 to 4294967294)"},
          Bad{"1\ta\nx\tb\n", "m.ids:2: 'x' is no telvo id (1 to 4294967294)"},
          Bad{"0\ta\n", "m.ids:1: '0' is no telvo id (1 to 4294967294)"},
          Bad{"4294967295\ta\n", "m.ids:1: '4294967295' is no telvo id (1 to 4294967294)"},
          Bad{"2\ta\n1\tb\n", "m.ids:2: telvo ids must rise from line to line"},
          Bad{"1\ta\n1\tb\n", "m.ids:2: telvo ids must rise from line to line"},
          Bad{"1\t\n", "m.ids:1: empty label"},
          Bad{"1\ta b\n", "m.ids:1: label 'a b' holds white space"},
          Bad{"1\ta\rb\n", "m.ids:1: label 'a\\x0db' holds white space"},
          Bad{"\x1b[2J\ta\n", "m.ids:1: '\\x1b[2J' is no telvo id (1 to 4294967294)"},
          Bad{"1\ta\n2\ta\n", "m.ids:2: label 'a' already belongs to telvo id 1"}}) {
        try {
            tools::parseIdsMap(b.text, "m.ids");
            ADD_FAILURE() << "accepted " << b.text;
        } catch (const tools::InputError& e) {
            EXPECT_STREQ(e.what(), b.message);
        }
    }
}

TEST(Readers, EventsTableRoundTripsAndRefusesMalformedLines) {
    tools::Event merge;
    merge.snapshot = 3;
    merge.kind = tools::EventKind::Merge;
    merge.before = {2, 5};
    merge.after = {2};
    merge.sizesBefore = {10, 4};
    merge.sizesAfter = {13};
    merge.similarity = 0.5;
    std::ostringstream out;
    tools::writeEvents(out, {merge});
    EXPECT_EQ(out.str(),
              "snapshot\tevent\tbefore\tafter\tsize_before\tsize_after\tjaccard\n"
              "3\tmerge\t2,5\t2\t10,4\t13\t0.5\n");
    const std::vector<tools::Event> back = tools::parseEvents(out.str(), "e.tsv");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].before, merge.before);
    EXPECT_EQ(back[0].sizesBefore, merge.sizesBefore);
    const std::string header = "snapshot\tevent\tbefore\tafter\tsize_before\tsize_after\tjaccard\n";
    struct Bad {
        const char* line;
        const char* message;
    };
    for (const Bad& b : {Bad{"1\tbirth\t\t2\t\t3\n", "e.tsv:2: expected 7"},
                         Bad{"0\tbirth\t\t2\t\t3\t0\n", "e.tsv:2: '0' is no snapshot"},
                         Bad{"1\tbloom\t\t2\t\t3\t0\n", "e.tsv:2: 'bloom' is no event kind"},
                         Bad{"1\tmerge\t2\t3\t4\t5\t1\n", "e.tsv:2: wrong number of communities"},
                         Bad{"1\tbirth\t\t2\t\t\t0\n", "e.tsv:2: each community needs its size"},
                         Bad{"1\tbirth\t\t2,x\t\t3,3\t0\n", "e.tsv:2: lists must be numbers"},
                         Bad{"1\tbirth\t\t2\t\t3\t1.5\n", "e.tsv:2: '1.5' is no similarity"}}) {
        try {
            tools::parseEvents(header + b.line, "e.tsv");
            ADD_FAILURE() << "accepted " << b.line;
        } catch (const tools::InputError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(b.message, 0), 0u) << e.what();
        }
    }
    EXPECT_THROW(tools::parseEvents("snapshot\tevent\n", "e.tsv"), tools::InputError);
}

// ---- precision and recall -------------------------------------------------------------------

TEST(EventComparison, MatchesBySnapshotKindAndPivotMembers) {
    const fs::path dir = freshFolder("compare");
    // Found: a track folder. Snapshot 1 has communities 4 (a b c d) and 7 (x y z), snapshot 0
    // community 4 (a b c) and 5 (p q r).
    fs::create_directories(dir / "found" / "communities");
    writeFile(dir / "found" / "communities" / "0.txt", "4\ta b c\n5\tp q r\n");
    writeFile(dir / "found" / "communities" / "1.txt", "4\ta b c d\n7\tx y z\n");
    writeFile(dir / "found" / "events.tsv",
              "snapshot\tevent\tbefore\tafter\tsize_before\tsize_after\tjaccard\n"
              "1\tbirth\t\t7\t\t3\t0\n"
              "1\tdeath\t5\t\t3\t\t0\n"
              "1\tgrowth\t4\t4\t3\t4\t0.75\n");
    // Planted: covers with line numbers. The birth is of "x y w" (Jaccard 1/2 with the found
    // birth: a match); the death is of "p q" in line 2 (2/3: a match); the planted
    // continuation of line 1 is another kind than the found growth (no match); a planted
    // birth at snapshot 2 was not found.
    writeFile(dir / "P_0.cover", "a b c\np q\n");
    writeFile(dir / "P_1.cover", "a b c d\nx y w\n");
    writeFile(dir / "P_2.cover", "a b c d\nx y w\nm n o\n");
    writeFile(dir / "P_events.tsv",
              "snapshot\tevent\tbefore\tafter\tsize_before\tsize_after\tjaccard\n"
              "1\tbirth\t\t2\t\t3\t0\n"
              "1\tdeath\t2\t\t2\t\t0\n"
              "1\tcontinuation\t1\t1\t3\t4\t0.75\n"
              "2\tbirth\t\t3\t\t3\t0\n");
    const std::string foundPath = (dir / "found" / "events.tsv").string();
    const std::string plantedPath = (dir / "P_events.tsv").string();
    Labels labels;
    CoverSource foundCovers(foundPath, labels);
    CoverSource plantedCovers(plantedPath, labels);
    const EventComparison c = compareEvents(tools::readEventsFile(foundPath), foundCovers,
                                            tools::readEventsFile(plantedPath), plantedCovers, 0.3);
    std::ostringstream out;
    printComparison(out, c);
    EXPECT_EQ(out.str(),
              "event\tfound\tplanted\tmatched\tprecision\trecall\tf1\n"
              "birth\t1\t2\t1\t1\t0.5\t0.666667\n"
              "death\t1\t1\t1\t1\t1\t1\n"
              "continuation\t0\t1\t0\t\t0\t0\n"
              "growth\t1\t0\t0\t0\t\t0\n"
              "contraction\t0\t0\t0\t\t\t\n"
              "merge\t0\t0\t0\t\t\t\n"
              "split\t0\t0\t0\t\t\t\n"
              "all\t3\t4\t2\t0.666667\t0.5\t0.571429\n");
    // A stricter threshold loses the birth (1/2) but keeps the death (2/3).
    const EventComparison strict =
        compareEvents(tools::readEventsFile(foundPath), foundCovers,
                      tools::readEventsFile(plantedPath), plantedCovers, 0.6);
    EXPECT_EQ(strict.all.matched, 1u);
    EXPECT_THROW(CoverSource((dir / "elsewhere.tsv").string(), labels), tools::InputError);
}

}  // namespace
}  // namespace telvo::eval
