// telvo-prep end to end: the real binary on small files in a temporary folder, then telvo on
// what it wrote, then `telvo-prep back` on telvo's community files. Whole outputs are
// compared byte for byte with expectations worked out by hand.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "replay.h"

namespace telvo::prep::test {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

class PrepRun : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        dir =
            fs::temp_directory_path() / ("telvo-prep-cli-" + std::to_string(getpid()) + "_" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    std::string read(const std::string& name) { return slurp(dir / name); }

    Outcome run(const std::string& binary, const std::string& args) {
        const std::string command = "cd '" + dir.string() + "' && '" + binary + "' " + args +
                                    " >.stdout 2>.stderr </dev/null";
        const int raw = std::system(command.c_str());
        Outcome o{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read(".stdout"), read(".stderr")};
        fs::remove(dir / ".stdout");
        fs::remove(dir / ".stderr");
        return o;
    }
    Outcome prep(const std::string& args) { return run(TELVO_PREP_BINARY, args); }
    Outcome telvo(const std::string& args) { return run(TELVO_BINARY, args); }

    fs::path dir;
};

// ---- static: every row of the table of usual forms -------------------------------------------
//
// Each input holds the same graph: two K4, {a b c d} and {e f g h}, joined by the edge d-e,
// written the way one tool or another writes it. telvo finds the two K4 as communities.

struct StaticForm {
    const char* name;
    const char* text;
    const char* ids;      // the whole PREFIX.ids
    const char* dropped;  // the three "dropped" lines of the summary
    const char* notes;    // the whole standard error
};

const char* const TWO_K4_BASE = "1 2\n1 3\n1 4\n2 3\n2 4\n3 4\n4 5\n5 6\n5 7\n5 8\n6 7\n6 8\n7 8\n";

const char* const ZERO_BASED_IDS = "1\t0\n2\t1\n3\t2\n4\t3\n5\t4\n6\t5\n7\t6\n8\t7\n";
const char* const WORD_IDS = "1\ta\n2\tb\n3\tc\n4\td\n5\te\n6\tf\n7\tg\n8\th\n";

std::string none(std::uint64_t reversed = 0, std::uint64_t repeated = 0, std::uint64_t loops = 0) {
    return "reversed pairs dropped = " + std::to_string(reversed) +
           " (the other orientation of an edge read before)\n"
           "repeated pairs dropped = " +
           std::to_string(repeated) +
           " (an edge read before)\nself-loops dropped = " + std::to_string(loops) + "\n";
}

const StaticForm STATIC_FORMS[] = {
    {"SnapEdgeList",
     "# Undirected graph: two_k4.txt\n# Nodes: 8 Edges: 26\n# FromNodeId\tToNodeId\n"
     "0\t1\n0\t2\n0\t3\n1\t0\n1\t2\n1\t3\n2\t0\n2\t1\n2\t3\n3\t0\n3\t1\n3\t2\n3\t4\n"
     "4\t3\n4\t5\n4\t6\n4\t7\n5\t4\n5\t6\n5\t7\n6\t4\n6\t5\n6\t7\n7\t4\n7\t5\n7\t6\n",
     ZERO_BASED_IDS, "13 0 0", ""},
    {"SnapWithoutComments",
     "0\t1\n0\t2\n0\t3\n1\t0\n1\t2\n1\t3\n2\t0\n2\t1\n2\t3\n3\t0\n3\t1\n3\t2\n3\t4\n"
     "4\t3\n4\t5\n4\t6\n4\t7\n5\t4\n5\t6\n5\t7\n6\t4\n6\t5\n6\t7\n7\t4\n7\t5\n7\t6\n",
     ZERO_BASED_IDS, "13 0 0", ""},
    {"NetworkxWriteEdgelist",
     "0 1 {}\n0 2 {}\n0 3 {}\n1 2 {}\n1 3 {}\n2 3 {}\n3 4 {}\n4 5 {}\n4 6 {}\n4 7 {}\n5 6 {}\n"
     "5 7 {}\n6 7 {}\n",
     ZERO_BASED_IDS, "0 0 0",
     "telvo-prep: note: in.txt: 13 lines have more than 2 fields (the first: line 1); the extra "
     "columns (weights, times, data) are ignored\n"},
    {"NetworkxWeighted",
     "0 1 1.0\n0 2 0.5\n0 3 2\n1 2 1\n1 3 1\n2 3 1\n3 4 0.1\n4 5 1\n4 6 1\n4 7 1\n5 6 1\n"
     "5 7 1\n6 7 1\n",
     ZERO_BASED_IDS, "0 0 0",
     "telvo-prep: note: in.txt: 13 lines have more than 2 fields (the first: line 1); the extra "
     "columns (weights, times, data) are ignored\n"},
    {"ContactListReadStatically",
     "0 1 1700000000\n0 2 1700000001\n0 3 1700000002\n1 2 1700000003\n1 3 1700000004\n"
     "2 3 1700000005\n3 4 1700000006\n4 5 1700000007\n4 6 1700000008\n4 7 1700000009\n"
     "5 6 1700000010\n5 7 1700000011\n6 7 1700000012\n0 1 1700000013\n",
     ZERO_BASED_IDS, "0 1 0",
     "telvo-prep: note: in.txt: 14 lines have more than 2 fields (the first: line 1); the extra "
     "columns (weights, times, data) are ignored\n"},
    {"CsvWordsLoopsAndRepeats",
     "a,b\na,c\na,d\nb,c\nb,d\nc,d\nd,e\ne,f\ne,g\ne,h\nf,g\nf,h\ng,h\nh,h\nb,a\na,b\n", WORD_IDS,
     "1 1 1", ""},
    {"CsvHeaderLargeIntegers",
     "source,target\n"
     "900000000000000000001,900000000000000000002\n900000000000000000001,900000000000000000003\n"
     "900000000000000000001,900000000000000000004\n900000000000000000002,900000000000000000003\n"
     "900000000000000000002,900000000000000000004\n900000000000000000003,900000000000000000004\n"
     "900000000000000000004,900000000000000000005\n900000000000000000005,900000000000000000006\n"
     "900000000000000000005,900000000000000000007\n900000000000000000005,900000000000000000008\n"
     "900000000000000000006,900000000000000000007\n900000000000000000006,900000000000000000008\n"
     "900000000000000000007,900000000000000000008\n",
     "1\t900000000000000000001\n2\t900000000000000000002\n3\t900000000000000000003\n"
     "4\t900000000000000000004\n5\t900000000000000000005\n6\t900000000000000000006\n"
     "7\t900000000000000000007\n8\t900000000000000000008\n",
     "0 0 0", "telvo-prep: note: in.txt:1: read as a column header and left out: source,target\n"},
    {"MatrixMarketOneBased",
     "%%MatrixMarket matrix coordinate pattern symmetric\n% two K4\n8 8 13\n"
     "2 1\n3 1\n4 1\n3 2\n4 2\n4 3\n5 4\n6 5\n7 5\n8 5\n7 6\n8 6\n8 7\n",
     "1\t1\n2\t2\n3\t3\n4\t4\n5\t5\n6\t6\n7\t7\n8\t8\n", "0 0 0",
     "telvo-prep: note: in.txt:3: the Matrix Market size line is left out\n"},
};

void PrintTo(const StaticForm& f, std::ostream* os) { *os << f.name; }

class StaticForms : public PrepRun, public ::testing::WithParamInterface<StaticForm> {};

TEST_P(StaticForms, OneCommandThenTelvoThenLabelsBack) {
    const StaticForm& f = GetParam();
    write("in.txt", f.text);
    const Outcome got = prep("static in.txt g");
    ASSERT_EQ(got.status, 0) << got.err;
    std::uint64_t reversed = 0, repeated = 0, loops = 0;
    std::sscanf(f.dropped, "%lu %lu %lu", &reversed, &repeated, &loops);
    EXPECT_EQ(got.out,
              "in.txt: " + std::to_string(13 + reversed + repeated + loops) + " edge lines, " +
                  std::to_string(std::string(f.text).rfind("%%", 0) == 0  ? 2
                                 : std::string(f.text).rfind("#", 0) == 0 ? 3
                                                                          : 0) +
                  " comment lines\nnodes = 8\nedges = 13\n" + none(reversed, repeated, loops) +
                  "wrote g_0.txt, g_1.txt (empty), g.ids\n"
                  "next: telvo g_0.txt 1 0.7, then telvo-prep back g 1 0.7\n");
    EXPECT_EQ(got.err, f.notes);
    // Matrix Market lists each edge with the larger id first.
    const bool swapped = std::string(f.name) == "MatrixMarketOneBased";
    EXPECT_EQ(read("g_0.txt"), swapped ? "2 1\n3 1\n4 1\n3 2\n4 2\n4 3\n5 4\n6 5\n7 5\n8 5\n7 6\n"
                                         "8 6\n8 7\n"
                                       : TWO_K4_BASE);
    EXPECT_EQ(read("g_1.txt"), "");
    EXPECT_EQ(read("g.ids"), f.ids);

    const Outcome run = telvo("g_0.txt 1 0.7");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.find("Warning"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(read("g_0_CID_TELVO_70.txt"), "1 2 3 4 \n5 6 7 8 \n");

    const Outcome back = prep("back g 1 0.7");
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out,
              "wrote g_0_CID_TELVO_70.labels.txt: 2 communities (0 empty lines left out)\n"
              "wrote g_1_CID_TELVO_70.labels.txt: 2 communities (0 empty lines left out)\n");
    std::string labels[8];
    std::istringstream map(f.ids);
    std::string line;
    for (int i = 0; i < 8 && std::getline(map, line); ++i)
        labels[i] = line.substr(line.find('\t') + 1);
    const std::string expected = "1\t" + labels[0] + " " + labels[1] + " " + labels[2] + " " +
                                 labels[3] + "\n2\t" + labels[4] + " " + labels[5] + " " +
                                 labels[6] + " " + labels[7] + "\n";
    EXPECT_EQ(read("g_0_CID_TELVO_70.labels.txt"), expected);
    EXPECT_EQ(read("g_1_CID_TELVO_70.labels.txt"), expected);
}

INSTANTIATE_TEST_SUITE_P(Forms, StaticForms, ::testing::ValuesIn(STATIC_FORMS),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- temporal ---------------------------------------------------------------------------------
//
// Contacts (ISO dates, one day apart from 2004-01-01): a-b d1, b-c d2, c-a d3, d-a d4, d-b d5,
// e-f d6, a-b d7, g-a d8, g-b d8, b-c d9 (dN = 2004-01-0N). Cut at d5, two windows to d7 and
// d9; an edge lives 3 days after its last contact.
//   snapshot 0 (d5): c-a d-a d-b (a-b died at d4, b-c at d5)
//   window 1 (d5, d7]: c-a dies d6, d-a d7; e-f, a-b arrive. c is left bare: "-c 0" takes c-a;
//     a, bare after "-d a", returns with b: a group of one record; e brings f.
//   window 2 (d7, d9]: d-b dies d8, e-f d9: "-d 0" and "-e 0" (f goes with e); g arrives with
//     a and b; c returns with b.
const char* const CONTACTS =
    "# u v time\n"
    "a b 2004-01-01\nb c 2004-01-02\nc a 2004-01-03\nd a 2004-01-04\nd b 2004-01-05\n"
    "e f 2004-01-06\na b 2004-01-07T00:00:00Z\ng a 2004-01-08\ng b 2004-01-08\n"
    "b c 2004-01-09T02:00:00+02:00\n";

TEST_F(PrepRun, TemporalWithExpiryAndNodeRemovals) {
    write("c.txt", CONTACTS);
    const Outcome got =
        prep("temporal c.txt t --snapshots 2 --base-until 2004-01-05 --ttl 3d --remove-isolated");
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(read("t.ids"), "1\ta\n2\tb\n3\tc\n4\td\n5\te\n6\tf\n7\tg\n");
    EXPECT_EQ(read("t_0.txt"), "3 1\n4 1\n4 2\n");
    EXPECT_EQ(read("t_1.txt"), "-4 1\n-3 0\n1 2\n5 6\n");
    EXPECT_EQ(read("t_2.txt"), "-4 0\n-5 0\n7 1\n7 2\n3 2\n");
    EXPECT_EQ(read("t.snapshots.tsv"),
              "snapshot\tfile\tuntil\tcontacts\tnodes\tedges\tnode_arrivals\tedge_arrivals\t"
              "edge_removals\tnode_removals\n"
              "0\tt_0.txt\t2004-01-05T00:00:00Z\t5\t4\t3\t0\t0\t0\t0\n"
              "1\tt_1.txt\t2004-01-07T00:00:00Z\t2\t5\t3\t0\t2\t1\t1\n"
              "2\tt_2.txt\t2004-01-09T00:00:00Z\t3\t4\t4\t1\t1\t0\t2\n");
    EXPECT_EQ(got.out,
              "c.txt: 10 contacts from 2004-01-01T00:00:00Z to 2004-01-09T00:00:00Z\n"
              "self-loops dropped = 0\n"
              "contacts that renewed a present edge = 0 (not sent again)\n"
              "edges that came and went between two snapshots = 2 (not sent)\n"
              "nodes = 7\n"
              "snapshot  file     until                 contacts  nodes  edges  node_arrivals  "
              "edge_arrivals  edge_removals  node_removals\n"
              "0         t_0.txt  2004-01-05T00:00:00Z  5         4      3      0              "
              "0              0              0\n"
              "1         t_1.txt  2004-01-07T00:00:00Z  2         5      3      0              "
              "2              1              1\n"
              "2         t_2.txt  2004-01-09T00:00:00Z  3         4      4      1              "
              "1              0              2\n"
              "wrote t_0.txt .. t_2.txt, t.ids, t.snapshots.tsv\n"
              "next: telvo t_0.txt 2 0.7, then telvo-prep back t 2 0.7\n");
    const Outcome run = telvo("t_0.txt 2 0.7");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.find("Warning"), std::string::npos) << run.out;
}

// Without expiry the graph only grows; a contact repeated while its edge is there is not
// sent again. Numbers with decimals; equal contact counts per window.
TEST_F(PrepRun, TemporalGrowingByCount) {
    write("c.txt", "1 2 0.5\n2 3 1.5\n1 2 2.5\n3 4 3.5\n4 1 4.5\n5 1 5.5\n5 2 5.5\n6 5 7.25\n");
    const Outcome got = prep("temporal c.txt t --snapshots=2 --by count --base-share 0.25");
    ASSERT_EQ(got.status, 0) << got.err;
    // base: the first 2 of 8 contacts; windows of 3 contacts each: to 4.5 and to 7.25.
    EXPECT_EQ(read("t_0.txt"), "1 2\n2 3\n");
    EXPECT_EQ(read("t_1.txt"), "4 3\n4 1\n");
    EXPECT_EQ(read("t_2.txt"), "5 1\n5 2\n6 5\n");
    EXPECT_NE(got.out.find("contacts that renewed a present edge = 1 (not sent again)\n"),
              std::string::npos)
        << got.out;
    const Replay r = replaySeries(dir, "t", 2);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.nodeArrivals, 2u);  // 4 with 3 and 1; 5 with 1 and 2
    EXPECT_EQ(r.edgeArrivals, 1u);  // 6-5
}

// A hub arriving with exactly telvo's limit of links is one group of 2500 records; one link
// more is refused with the number and the way out, and --max-degree keeps 2500.
TEST_F(PrepRun, NodeArrivalAtTheDegreeLimit) {
    auto contacts = [](int leaves) {
        std::string text;
        for (int i = 1; i < leaves; i += 2) {
            text += "l" + std::to_string(i) + " l" + std::to_string(i + 1) + " 0\n";
        }
        for (int i = 1; i <= leaves; ++i) text += "hub l" + std::to_string(i) + " 10\n";
        return text;
    };
    write("c.txt", contacts(2500));
    Outcome got = prep("temporal c.txt t --snapshots 1 --base-until 5");
    ASSERT_EQ(got.status, 0) << got.err;
    Replay r = replaySeries(dir, "t", 1);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.nodeArrivals, 1u);
    EXPECT_EQ(r.snapshots[1].size(), 1250u + 2500u);

    write("c.txt", contacts(2502));
    got = prep("temporal c.txt t2 --snapshots 1 --base-until 5");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err,
              "telvo-prep: node hub has 2502 neighbours at snapshot 1 (10), more than telvo's "
              "2500; --max-degree 2500 drops the excess links of the heaviest nodes\n");
    EXPECT_FALSE(fs::exists(dir / "t2_0.txt"));
    got = prep("temporal c.txt t2 --snapshots 1 --base-until 5 --max-degree 2500");
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_NE(
        got.out.find("contacts dropped by --max-degree 2500 = 2 (at 1 nodes that reached it)"),
        std::string::npos)
        << got.out;
    r = replaySeries(dir, "t2", 1);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.snapshots[1].size(), 1251u + 2500u);
}

// ---- snapshots ---------------------------------------------------------------------------------
//
// G0: a-b b-c c-a c-d. G1: a-b b-c c-a, e with a and b, f-g (new only), b-d instead of c-d.
// G2: only e-a.
//   file 1: "-c d" leaves d bare; e arrives with a and b; d comes back with b (a group of
//     one record); f brings g.
//   file 2: b, c, f, g, d leave, in the order they first stand in G1: "-b 0" takes a-b, b-c,
//     e-b and b-d (d is bare now and not named), "-c 0" takes c-a, "-f 0" takes f-g.
TEST_F(PrepRun, SnapshotsDiffedIntoChanges) {
    write("g0.txt", "a b\nb c\nc a\nc d\n");
    write("g1.csv", "b,a\nb,c\nc,a\ne,a\ne,b\nf,g\nb,d\n");
    write("g2.txt", "# last\ne a 7\n");
    const Outcome got = prep("snapshots g0.txt g1.csv g2.txt s");
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(read("s.ids"), "1\ta\n2\tb\n3\tc\n4\td\n5\te\n6\tf\n7\tg\n");
    EXPECT_EQ(read("s_0.txt"), "1 2\n2 3\n3 1\n3 4\n");
    EXPECT_EQ(read("s_1.txt"), "-3 4\n5 1\n5 2\n4 2\n6 7\n");
    EXPECT_EQ(read("s_2.txt"), "-2 0\n-3 0\n-6 0\n");
    EXPECT_EQ(read("s.snapshots.tsv"),
              "snapshot\tfile\tinput\tnodes\tedges\tnode_arrivals\tedge_arrivals\t"
              "edge_removals\tnode_removals\n"
              "0\ts_0.txt\tg0.txt\t4\t4\t0\t0\t0\t0\n"
              "1\ts_1.txt\tg1.csv\t7\t7\t1\t2\t1\t0\n"
              "2\ts_2.txt\tg2.txt\t2\t1\t0\t0\t0\t3\n");
    EXPECT_EQ(got.err,
              "telvo-prep: note: g2.txt: 1 lines have more than 2 fields (the first: line 2); the "
              "extra columns (weights, times, data) are ignored\n");
    const Replay r = replaySeries(dir, "s", 2);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.snapshots[2], labelEdges({{"e", "a"}}));
    const Outcome run = telvo("s_0.txt 2 0.7");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.find("Warning"), std::string::npos) << run.out;
}

// ---- refusals ----------------------------------------------------------------------------------

TEST_F(PrepRun, TooManyNodesNamesTheNumberAndTheWayOut) {
    std::string text;
    for (int i = 0; i < 63733; i += 2)
        text += std::to_string(i) + " " + std::to_string(i + 1) + "\n";
    write("big.txt", text);
    Outcome got = prep("static big.txt b");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err,
              "telvo-prep: 63734 nodes in big.txt, more than telvo's 63732 node ids; "
              "--max-nodes 63732 keeps the 63732 nodes with the most links\n");
    got = prep("static big.txt b --max-nodes 63732");
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_NE(got.out.find("nodes = 63732\n"), std::string::npos);
    EXPECT_NE(got.out.find("nodes dropped by --max-nodes 63732 = 2 (with their 1 edges)\n"),
              std::string::npos);
    std::string contacts;
    for (int i = 0; i < 63733; i += 2)
        contacts +=
            std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i) + "\n";
    write("contacts.txt", contacts);
    got = prep("temporal contacts.txt c --snapshots 1");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err,
              "telvo-prep: 63734 nodes over the whole time span, more than telvo's 63732 node ids; "
              "--max-nodes 63732 keeps the 63732 nodes with the most links\n");
}

TEST_F(PrepRun, SnapshotsWhoseLabelsCannotKeepTheirIds) {
    std::string g0, g1;
    for (int i = 0; i < 40000; i += 2)
        g0 += "a" + std::to_string(i) + " a" + std::to_string(i + 1) + "\n";
    for (int i = 0; i < 40000; i += 2)
        g1 += "b" + std::to_string(i) + " b" + std::to_string(i + 1) + "\n";
    write("g0.txt", g0);
    write("g1.txt", g1);
    const Outcome got = prep("snapshots g0.txt g1.txt s");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err,
              "telvo-prep: 80000 nodes over all snapshots (a node keeps its id in every one), more "
              "than telvo's 63732 node ids; --max-nodes 63732 keeps the 63732 nodes with the most "
              "links\n");
}

TEST_F(PrepRun, BadInputsAndCallsGetOneLine) {
    write("c.txt", "a b 1\nb c 2\n");
    write("mixed.txt", "a b 1\nb c 2004-01-01\n");
    write("short.txt", "a b 1\nb c\n");
    write("self.txt", "a a 1\n");
    write("twice.ids", "1\ta\n2\ta\n");
    struct Case {
        const char* args;
        int status;
        const char* err;  // its first line
    };
    const Case cases[] = {
        {"static missing.txt g", 1,
         "telvo-prep: missing.txt: cannot open: No such file or directory"},
        {"static . g", 1, "telvo-prep: .: cannot open: it is a directory"},
        {"temporal mixed.txt t --snapshots 1", 1,
         "telvo-prep: mixed.txt:2: '2004-01-01' is not a time like the ones before it (a number)"},
        {"temporal short.txt t --snapshots 1", 1,
         "telvo-prep: short.txt:2: no time in column 3: a contact is u v t"},
        {"temporal self.txt t --snapshots 1", 1,
         "telvo-prep: self.txt: no contacts left between two distinct nodes"},
        {"temporal c.txt t --snapshots 1 --base-until 2", 1,
         "telvo-prep: the base file would hold every contact (the last is at 2): nothing is left "
         "for the change files"},
        {"temporal c.txt t --snapshots 1 --ttl 0", 1,
         "telvo-prep: --ttl '0' is not a positive duration (a number in the times' unit, or with "
         "s, min, h, d, w or y)"},
        {"temporal c.txt t --snapshots 1 --base-until x", 1,
         "telvo-prep: --base-until 'x' is not a time like the input's (a number)"},
        {"temporal c.txt t", 2, "telvo-prep temporal: --snapshots K is needed"},
        {"temporal c.txt t --snapshots 10000", 2,
         "telvo-prep temporal: --snapshots must be a whole number from 1 to 9999, not '10000'"},
        {"temporal c.txt t --snapshots 1 --base-share 1", 2,
         "telvo-prep temporal: --base-share must be a decimal from 0 up to (not including) 1, "
         "such as 0.5, not '1'"},
        {"temporal c.txt t --snapshots 1 --remove-isolated", 2,
         "telvo-prep temporal: --remove-isolated needs --ttl: without expiry no node is left "
         "without edges"},
        {"temporal c.txt t --snapshots 1 --by day", 2,
         "telvo-prep temporal: --by must be time or count, not 'day'"},
        {"static c.txt g --max-degree 2501", 2,
         "telvo-prep static: --max-degree must be a whole number from 1 to 2500, not '2501'"},
        {"static c.txt", 2, "telvo-prep static: expected IN PREFIX, got 1 arguments"},
        {"static c.txt g --colour blue", 2, "telvo-prep static: unknown option --colour"},
        {"snapshots c.txt s", 2,
         "telvo-prep snapshots: expected at least two snapshots and PREFIX (for one graph use "
         "telvo-prep static)"},
        {"back g 1 0.7", 1, "telvo-prep: g.ids: cannot open: No such file or directory"},
        {"back g 1 0.7abc", 2,
         "telvo-prep back: THRESHOLD must be a number above -1 and below 100, as telvo takes "
         "it, not '0.7abc'"},
        {"back g 1 1e-400", 2,
         "telvo-prep back: THRESHOLD must be a number above -1 and below 100, as telvo takes "
         "it, not '1e-400'"},
        {"back twice 1 0.7", 1, "telvo-prep: twice.ids:2: label 'a' already belongs to telvo id 1"},
        {"convert c.txt", 2, "telvo-prep: unknown verb 'convert'"},
        {"", 2, "Usage: telvo-prep <verb> ..."},
        {"static c.txt sub/", 1,
         "telvo-prep: PREFIX 'sub/' names a folder; give a file name stem such as sub/graph"},
    };
    for (const Case& c : cases) {
        const Outcome got = prep(c.args);
        EXPECT_EQ(got.status, c.status) << c.args;
        EXPECT_EQ(got.err.substr(0, got.err.find('\n')), c.err) << c.args;
        EXPECT_EQ(got.out, "") << c.args;
    }
    for (const char* verb : {"static", "temporal", "snapshots", "back"}) {
        const Outcome help = prep(std::string(verb) + " --help");
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind(std::string("Usage: telvo-prep ") + verb, 0), 0u) << help.out;
    }
    EXPECT_FALSE(fs::exists(dir / "t_0.txt"));
    EXPECT_FALSE(fs::exists(dir / "g_0.txt"));
}

// A failed run leaves the files of an earlier run with the same prefix as they were.
TEST_F(PrepRun, FailedRunKeepsEarlierFiles) {
    write("ok.txt", "1 2\n2 3\n");
    ASSERT_EQ(prep("static ok.txt g").status, 0);
    std::string hub;
    for (int i = 1; i <= 2501; ++i) hub += "0 " + std::to_string(i) + "\n";
    write("hub.txt", hub);
    const Outcome got = prep("static hub.txt g");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err,
              "telvo-prep: node 0 has 2501 neighbours in hub.txt, more than telvo's 2500; "
              "--max-degree 2500 drops the excess links of the heaviest nodes\n");
    EXPECT_EQ(read("g_0.txt"), "1 2\n2 3\n");
    EXPECT_EQ(read("g.ids"), "1\t1\n2\t2\n3\t3\n");
    for (const auto& entry : fs::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().string().find("partial"), std::string::npos) << entry.path();
    }
}

TEST_F(PrepRun, BackKeepsLineNumbersAndRefusesUnknownIds) {
    write("g.ids", "1\tx\n2\ty\n3\tz\n");
    // 0.29 * 100 is just below 29 in double precision: telvo names the files _28.
    write("g_0_CID_TELVO_28.txt", "1 2 \n\n2 3 1 \n");
    write("g_1_CID_TELVO_28.txt", "\n");
    Outcome got = prep("back g 1 0.29 --out res");
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.out,
              "wrote res/g_0_CID_TELVO_28.labels.txt: 2 communities (1 empty lines left out)\n"
              "wrote res/g_1_CID_TELVO_28.labels.txt: 0 communities (1 empty lines left out)\n");
    EXPECT_EQ(read("res/g_0_CID_TELVO_28.labels.txt"), "1\tx y\n3\ty z x\n");
    EXPECT_EQ(read("res/g_1_CID_TELVO_28.labels.txt"), "");
    got = prep("back g 1 0.3");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err,
              "telvo-prep: g_0_CID_TELVO_30.txt: cannot open: No such file or directory (telvo "
              "writes it for g_0.txt with threshold 0.3)\n");
    write("g_1_CID_TELVO_28.txt", "1 4 \n");
    got = prep("back g 1 0.29");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err, "telvo-prep: g_1_CID_TELVO_28.txt:1: node id 4 is not in g.ids\n");
    EXPECT_FALSE(fs::exists(dir / "g_0_CID_TELVO_28.labels.txt"));
}

}  // namespace
}  // namespace telvo::prep::test
