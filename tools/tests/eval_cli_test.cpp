// telvo-eval end to end: the real binary on small files in a temporary folder, whole outputs
// compared with expectations worked out by hand.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sweep.h"
#include "tests/end_to_end.h"

namespace {

namespace fs = std::filesystem;

using telvo::tools::test::filesBelow;
using telvo::tools::test::Outcome;
using telvo::tools::test::slurp;

class EvalRun : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time in different
        // processes out of each other's folders. The name of a parameterised test contains a
        // slash, as in "Name/0", so the folder can be nested and needs create_directories.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() /
              ("telvo-eval-cli-" + std::to_string(getpid()) + "-" + info->name());
        // A process id can come round again, so leftovers of an earlier run under the same name
        // are cleared first. Stale files would upset the tests that count what is in the folder.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Replaces a file that exists. An output stream creates files but no folders, so a test that
    // writes to "lfr/community.dat" has to create "lfr" beforehand.
    void write(const std::string& name, const std::string& text) {
        std::ofstream out(dir / name, std::ios::binary);
        out << text;
    }

    // Runs telvo-eval in the case folder, after the shell commands in before.
    Outcome run(const std::string& args, const std::string& before = "") {
        // The text in before runs in the same subshell as the binary, so its exports, traps and
        // limits carry over. It must end with a semicolon, since exec follows directly. The
        // redirections stand outside the parentheses and cover both parts, and the empty standard
        // input keeps the binary from waiting for a terminal.
        const std::string command = "cd '" + dir.string() + "' && (" + before + " exec " +
                                    TELVO_EVAL_BINARY + " " + args +
                                    ") >stdout.txt 2>stderr.txt </dev/null";
        // The result of system is a wait status, not an exit code, and has to be decoded with the
        // macros below.
        const int raw = std::system(command.c_str());
        Outcome o{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(dir / "stdout.txt"),
                  slurp(dir / "stderr.txt")};
        // The captured output is removed once read, so that it does not appear when a test lists
        // or counts the files in its folder.
        fs::remove(dir / "stdout.txt");
        fs::remove(dir / "stderr.txt");
        return o;
    }

    // A run of three snapshots, as telvo would leave it with threshold 0.7:
    //   0: triangles 1-2-3 and 4-5-6, and 7-8: 8 nodes, 7 edges; communities 123, 456.
    //   1: 9 arrives linked to 7 and 8, 4 leaves: 8 nodes, 7 edges; line 1 empty, 123 stays,
    //      456 is gone, 789 is new.
    //   2: the edge 3-5: 8 edges; 12356 (123 grown by 5 and 6, Jaccard 3/5), an empty line,
    //      789.
    void writeRun() {
        write("run_0.txt", "1 2\n2 3\n1 3\n4 5\n5 6\n4 6\n7 8\n");
        // The two links of 9 come in, and 4 takes 4-5 and 4-6 with it: 7 + 2 - 2 = 7 edges. Nodes
        // 5 and 6 keep their link, so they still count among the 8 nodes although no community
        // holds them.
        write("run_1.txt", "9 7\n9 8\n-4 0\n");
        write("run_2.txt", "3 5\n");
        // The 70 in the names belongs to the threshold 0.7 that the tests pass: track and
        // score-series are given no cover names and have to derive them from the base and the
        // threshold.
        write("run_0_CID_TELVO_70.txt", "1 2 3 \n4 5 6 \n");
        // The community 1 2 3 moves from first to second place here and back to first in the next
        // snapshot. Its position therefore cannot identify it: track has to compare members to
        // keep it under one stable id.
        write("run_1_CID_TELVO_70.txt", "\n1 2 3 \n7 8 9 \n");
        write("run_2_CID_TELVO_70.txt", "1 2 3 5 6 \n\n7 8 9 \n");
    }

    fs::path dir;
};

// score-series of writeRun's run against covers of the same communities: the node set is
// every node with a link, 8 in each snapshot.
const char* const RUN_SCORED_AGAINST_ITSELF =
    "snapshot\tnodes\tfound_communities\ttruth_communities\tnmi_max\tnmi_lfk\tomega\tf1_found"
    "\tf1_truth\tf1\ttruth_nodes_in_no_found\tfound_empty_lines\n"
    "0\t8\t2\t2\t1\t1\t1\t1\t1\t1\t0\t0\n"
    "1\t8\t2\t2\t1\t1\t1\t1\t1\t1\t0\t1\n"
    "2\t8\t2\t2\t1\t1\t1\t1\t1\t1\t0\t1\n";

// Without --nodes the node set is the union of both covers, here the 6 nodes a to f. For F1, a b c
// finds its exact match, so found to truth is 1. On the truth side d e f matches nothing, so the
// mean is (1 + 0)/2 = 0.5, and the harmonic mean is 2 * 0.5 / 1.5 = 0.666667.
TEST_F(EvalRun, ScorePrintsEveryMeasureAndTheCoverage) {
    // Worked out in the measures' tests ("misses"): found a b c; truth a b c and d e f.
    write("found.txt", "a b c\n");
    // The blank line in the middle must count as an empty line and not as a third community.
    write("truth.txt", "a b c\n\nd e f\n");
    // Omega by hand, over 15 pairs: 3 pairs are together in both covers and 9 in neither, so 12/15
    // = 0.8 agree. By chance (12*9 + 3*6)/225 = 0.56 would, which gives (0.8 - 0.56)/(1 - 0.56) =
    // 0.545455.
    const Outcome o = run("score found.txt truth.txt");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out,
              "NMI max = 0.5\n"
              "NMI LFK = 0.75\n"
              "Omega = 0.545455\n"
              "F1 found to truth = 1\n"
              "F1 truth to found = 0.5\n"
              "F1 harmonic mean = 0.666667\n"
              "nodes = 6\n"
              "truth nodes in no found community = 3\n"
              "nodes in no found community = 3\n"
              "found communities = 1\n"
              "found nodes = 3\n"
              "found empty lines = 0\n"
              "found duplicate communities = 0\n"
              "found one-member communities = 0\n"
              "found repeated members = 0\n"
              "found singletons added = 0\n"
              "truth communities = 2\n"
              "truth nodes = 6\n"
              "truth empty lines = 1\n"
              "truth duplicate communities = 0\n"
              "truth one-member communities = 0\n"
              "truth repeated members = 0\n"
              "truth singletons added = 0\n");
}

TEST_F(EvalRun, NodesFromAnEdgeListAndSingletonsScoreAsIfWrittenOut) {
    write("found.txt", "a b c\n");
    write("truth.txt", "a b c\nd e f\n");
    // The edge list adds g and h to a to f, which makes 8 nodes. The found cover lacks d, e, f, g
    // and h, so it gains 5 singletons; the truth lacks g and h and gains 2.
    write("edges.txt", "a g\ng h\n");
    write("found-full.txt", "a b c\nd\ne\nf\ng\nh\n");
    write("truth-full.txt", "a b c\nd e f\ng\nh\n");
    const Outcome given = run("score found.txt truth.txt --nodes edges.txt --singletons");
    const Outcome written = run("score found-full.txt truth-full.txt");
    ASSERT_EQ(given.status, 0) << given.err;
    // Keeps the measures, which are printed ahead of the counts. The counts have to differ between
    // the two runs, because singletons written in the file are not reported as added.
    const auto measures = [](const std::string& out) {
        return out.substr(0, out.find("nodes = "));
    };
    EXPECT_EQ(measures(given.out), measures(written.out));
    EXPECT_NE(given.out.find("nodes = 8\n"), std::string::npos) << given.out;
    EXPECT_NE(given.out.find("found singletons added = 5\n"), std::string::npos) << given.out;
    EXPECT_NE(given.out.find("truth singletons added = 2\n"), std::string::npos) << given.out;
}

// Follows one run through everything track produces. The labels come from the id map, the last
// columns of the tables from the log, and the rest from the graph and cover files of writeRun.
TEST_F(EvalRun, TrackWritesEventsSummaryStableIdCoversAndPicture) {
    writeRun();
    write("run.ids", "1\tann\n2\tbo\n3\tcy\n4\tdi\n5\ted\n6\tfay\n7\tgus\n8\thal\n9\tivy\n");
    // Delta[1] and Delta[2] open the parts for snapshots 1 and 2; what comes before belongs to
    // snapshot 0. That first part has no average density, so its cell stays empty. The log's
    // numCOM of 3 counts the empty line of a cover too, where nonempty_communities gives 2.
    write("log.txt",
          "numCOM = 2\nResults = run_0_CID_TELVO_70.txt\nDelta[1] = 2\nnumCOM = 3\n"
          "Avg density = 0.666667\nDelta[2] = 1.8\nnumCOM = 3\nAvg density = 0.6\n");
    // One option is written with a space and another with an equals sign, so both spellings are
    // exercised.
    const Outcome o = run("track run_0.txt 2 0.7 --ids run.ids --log=log.txt --out out");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    // Mean density at 2: 1 2 3 5 6 holds 5 links of 10 pairs, 7 8 9 all 3 of 3.
    EXPECT_EQ(o.out,
              "snapshot  nodes  edges  nonempty_communities  empty_ids  mean_size  mean_density"
              "  telvo_num_com  telvo_avg_density\n"
              "0         8      7      2                     0          3          1           "
              "  2\n"
              "1         8      7      2                     1          3          1           "
              "  3              0.666667\n"
              "2         8      8      2                     1          4          0.75        "
              "  3              0.6\n"
              "snapshots = 3\nlineages = 3\nbirth events = 1\ndeath events = 1\n"
              "continuation events = 2\ngrowth events = 1\ncontraction events = 0\n"
              "merge events = 0\nsplit events = 0\nstale files removed = 0\noutput = out\n");
    // The before and after columns hold stable ids, not positions in the cover: 1 2 3 is second in
    // the cover of snapshot 1 and still appears as 1. A birth has no community before it and a
    // death none after it, so those cells stay empty.
    EXPECT_EQ(slurp(dir / "out" / "events.tsv"),
              "snapshot\tevent\tbefore\tafter\tsize_before\tsize_after\tjaccard\n"
              "1\tbirth\t\t3\t\t3\t0\n"
              "1\tdeath\t2\t\t3\t\t0\n"
              "1\tcontinuation\t1\t1\t3\t3\t1\n"
              "2\tcontinuation\t3\t3\t3\t3\t1\n"
              "2\tgrowth\t1\t1\t3\t5\t0.6\n");
    // Coverage is the share of nodes in some community: 6 of 8 in the first two snapshots, where 7
    // and 8, then 5 and 6, are left out, and 8 of 8 in the last. The delta cell of snapshot 0 is
    // empty because no change leads to it.
    EXPECT_EQ(slurp(dir / "out" / "summary.tsv"),
              "snapshot\tnodes\tedges\tnonempty_communities\tempty_ids\tcoverage\tmean_size"
              "\tlargest\tmean_memberships\tmean_density\tbirths\tdeaths\tcontinuations"
              "\tgrowths\tcontractions\tmerges\tsplits\tdelta\ttelvo_num_com\ttelvo_avg_density\n"
              "0\t8\t7\t2\t0\t0.75\t3\t3\t1\t1\t0\t0\t0\t0\t0\t0\t0\t\t2\t\n"
              "1\t8\t7\t2\t1\t0.75\t3\t3\t1\t1\t1\t1\t1\t0\t0\t0\t0\t2\t3\t0.666667\n"
              "2\t8\t8\t2\t1\t1\t4\t5\t1\t0.75\t0\t0\t1\t1\t0\t0\t0\t1.8\t3\t0.6\n");
    EXPECT_EQ(slurp(dir / "out" / "communities" / "0.txt"), "1\tann bo cy\n2\tdi ed fay\n");
    // The id 2 of the community that died is not handed out again: the new one gets 3.
    EXPECT_EQ(slurp(dir / "out" / "communities" / "1.txt"), "1\tann bo cy\n3\tgus hal ivy\n");
    EXPECT_EQ(slurp(dir / "out" / "communities" / "2.txt"),
              "1\tann bo cy ed fay\n3\tgus hal ivy\n");
    const std::string svg = slurp(dir / "out" / "series.svg");
    // With a start position of 0, rfind can match at the beginning and nowhere else, so this asks
    // whether the text starts with the declaration. Other tests use the same form for output whose
    // tail is not compared.
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
    // The picture must show when opened by itself, so nothing in it may run a script or load
    // another file.
    for (const char* external : {"<script", "<image", "href", "@import", "url("}) {
        EXPECT_EQ(svg.find(external), std::string::npos) << external;
    }
}

// The base is given as the prefix "run" here, which has to find run_0.txt. The default output
// folder is still named after the full base name and the threshold.
TEST_F(EvalRun, TrackByPrefixWithTheDefaultFolderAndAWarningForAnotherRunsLog) {
    writeRun();
    // The cover of snapshot 0 has 2 lines, so a count of 5 points to the log of another run. That
    // is a warning, and the tables are written all the same.
    write("log.txt", "numCOM = 5\n");
    const Outcome o = run("track run 2 0.7 --log log.txt");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("output = run_0_track_70\n"), std::string::npos) << o.out;
    EXPECT_TRUE(fs::exists(dir / "run_0_track_70" / "communities" / "2.txt"));
    EXPECT_EQ(o.err,
              "telvo-eval: warning: the log gives numCOM = 5 for snapshot 0, but "
              "run_0_CID_TELVO_70.txt has 2 lines (is it the log of this run?)\n");
}

TEST_F(EvalRun, TrackOnAFullDiskLeavesTheEarlierRunsFilesWhole) {
    writeRun();
    ASSERT_EQ(run("track run_0.txt 2 0.7 --out out").status, 0);
    const auto before = filesBelow(dir / "out");
    ASSERT_EQ(before.size(), 7u);  // the tables, the picture, three covers, the manifest
    ASSERT_GT(before.at("series.svg").size(), 4096u);
    // Another cover at snapshot 2, so that every table would change; the picture does not fit
    // under a file size limit of 4 KiB at most (ulimit -f counts blocks of 512 or 1024 bytes).
    write("run_2_CID_TELVO_70.txt", "1 2 3 \n\n5 6 7 8 9 \n");
    const Outcome o = run("track run_0.txt 2 0.7 --out out", "trap '' XFSZ; ulimit -f 4;");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "telvo-eval track: cannot write out/series.svg: File too large\n");
    EXPECT_EQ(filesBelow(dir / "out"), before);
    // Without the limit the new run replaces every file.
    ASSERT_EQ(run("track run_0.txt 2 0.7 --out out").status, 0);
    const auto after = filesBelow(dir / "out");
    EXPECT_EQ(after.size(), 7u);
    EXPECT_NE(after.at("summary.tsv"), before.at("summary.tsv"));
    EXPECT_EQ(after.at("communities/2.txt"), "1\t1 2 3\n3\t5 6 7 8 9\n");
}

TEST_F(EvalRun, TrackRemovesTheCommunitiesOfAnEarlierLongerRunAndNothingElse) {
    writeRun();
    fs::create_directories(dir / "out" / "communities" / "7.txt");  // a folder: not ours
    for (const char* name : {"3.txt", "12.txt", "03.txt", "notes.txt", "2.txt.bak", "x4.txt"}) {
        write(std::string("out/communities/") + name, "old\n");
    }
    const Outcome o = run("track run_0.txt 2 0.7 --out out");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("\nstale files removed = 2\n"), std::string::npos) << o.out;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir / "out" / "communities")) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"0.txt", "03.txt", "1.txt", "2.txt", "2.txt.bak",
                                              "7.txt", "notes.txt", "x4.txt"}));
    // tables, picture, manifest; ours; others
    EXPECT_EQ(filesBelow(dir / "out").size(), 4u + 3 + 4);
}

// The truth files carry no blank lines where the covers of snapshots 1 and 2 do. Scores of 1
// together with a 1 in found_empty_lines show that blank lines are counted but do not affect the
// measures.
TEST_F(EvalRun, ScoreSeriesAgainstIdenticalTruthScoresOneOnEverySnapshot) {
    writeRun();
    // The last argument of score-series is a prefix: T stands for T_0.cover, T_1.cover and so on,
    // one for each snapshot.
    write("T_0.cover", "1 2 3\n4 5 6\n");
    write("T_1.cover", "1 2 3\n7 8 9\n");
    write("T_2.cover", "1 2 3 5 6\n7 8 9\n");
    const Outcome o = run("score-series run_0.txt 2 0.7 T");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, RUN_SCORED_AGAINST_ITSELF);
}

// Every node id of a text raised by a million (a 0 stays 0), as telvo --grow writes ids.
std::string raisedIds(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        // Anything but a digit is copied unchanged, so signs, spaces and line ends survive: "-4 0"
        // becomes "-1000004 0". The 0 has to stay because it is the second field of a node removal
        // and not a node.
        if (text[i] < '0' || text[i] > '9') {
            out += text[i++];
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        const std::uint64_t id = std::stoull(text.substr(i, end - i));
        out += std::to_string(id == 0 ? 0 : id + 1000000);
        i = end;
    }
    return out;
}

// writeRun's run with ids above a million, which only telvo --grow takes: the same tables.
TEST_F(EvalRun, IdsOfTelvoGrowTrackAndScoreAsSmallOnesDo) {
    writeRun();
    const Outcome small = run("track run_0.txt 2 0.7 --out out");
    ASSERT_EQ(small.status, 0) << small.err;
    // The results for the small ids are read into memory first, because both the output folder and
    // the input files are replaced before the second run.
    const auto smallFiles = filesBelow(dir / "out");
    fs::remove_all(dir / "out");
    for (const char* name : {"run_0.txt", "run_1.txt", "run_2.txt", "run_0_CID_TELVO_70.txt",
                             "run_1_CID_TELVO_70.txt", "run_2_CID_TELVO_70.txt"}) {
        write(name, raisedIds(slurp(dir / name)));
    }
    const Outcome grown = run("track run_0.txt 2 0.7 --out out");
    ASSERT_EQ(grown.status, 0) << grown.err;
    // Standard output holds counts and means but no node ids, so it must match to the byte. The
    // same goes for the two tables below, whose ids are those of communities. The community files
    // do name nodes and are checked separately.
    EXPECT_EQ(grown.out, small.out);
    const auto grownFiles = filesBelow(dir / "out");
    for (const char* name : {"events.tsv", "summary.tsv"}) {
        EXPECT_EQ(grownFiles.at(name), smallFiles.at(name)) << name;
    }
    EXPECT_EQ(grownFiles.at("communities/2.txt"),
              "1\t1000001 1000002 1000003 1000005 1000006\n"
              "3\t1000007 1000008 1000009\n");
    write("T_0.cover", raisedIds("1 2 3\n4 5 6\n"));
    write("T_1.cover", raisedIds("1 2 3\n7 8 9\n"));
    write("T_2.cover", raisedIds("1 2 3 5 6\n7 8 9\n"));
    const Outcome scored = run("score-series run_0.txt 2 0.7 T");
    ASSERT_EQ(scored.status, 0) << scored.err;
    EXPECT_EQ(scored.out, RUN_SCORED_AGAINST_ITSELF);
}

// ---- every cover file a tool writes, read as its writer meant it ------------------------

// The same two communities a b c and d e f in each form the tools write; each must score
// exactly like the plain cover against the truth.
TEST_F(EvalRun, EveryToolsCoverFileScoresAsThePlainCover) {
    // The truth has g where the covers have f, so the scores fall short of 1. With a perfect
    // match, many a misreading of the found file could go unnoticed, for instance a leading number
    // taken as a member of both covers.
    write("truth.txt", "a b c\nd e g\n");
    write("plain.txt", "a b c\nd e f\n");
    // telvo-prep back: telvo's line number, a tab, the labels (empty lines left out).
    write("run_0_CID_TELVO_70.labels.txt", "1\ta b c\n3\td e f\n");
    // track: the stable id, a tab, the members.
    fs::create_directories(dir / "tr" / "communities");
    write("tr/communities/2.txt", "4\ta b c\n9\td e f\n");
    // The classic benchmark's community.dat: a node, a tab, its communities.
    fs::create_directories(dir / "lfr");
    write("lfr/community.dat", "a\t1\nb\t1\nc\t1\nd\t2\ne\t2\nf\t2\n");
    const Outcome plain = run("score plain.txt truth.txt");
    ASSERT_EQ(plain.status, 0) << plain.err;
    for (const char* found :
         {"run_0_CID_TELVO_70.labels.txt", "tr/communities/2.txt", "lfr/community.dat"}) {
        // The comparison covers the full output, the counts included. A leading number taken as a
        // member would raise "found nodes" from 6 to 8.
        const Outcome o = run(std::string("score ") + found + " truth.txt");
        EXPECT_EQ(o.status, 0) << found << ": " << o.err;
        EXPECT_EQ(o.err, "") << found;
        EXPECT_EQ(o.out, plain.out) << found;
        // And as the truth.
        const Outcome t = run(std::string("score truth.txt ") + found);
        const Outcome tp = run("score truth.txt plain.txt");
        EXPECT_EQ(t.out, tp.out) << found;
    }
}

// Taking the first field as a community number needs a single tab after it on every line and
// rising numbers. Read that way by mistake, each of these files would lose two nodes and show 4:
// snap.txt has a second tab, mixed.txt a line without a number, and falling.txt goes from 5 down
// to 2.
TEST_F(EvalRun, NumberedFormsNeedTheirWholeShape) {
    // Tab-separated members (SNAP's community files) and a numbered line among plain ones
    // stay plain covers: every member counts.
    write("snap.txt", "1\t2\t3\n4\t5\t6\n");
    write("mixed.txt", "1\tx y\nz w\n");
    write("falling.txt", "5\tx y\n2\tz w\n");
    for (const auto& [name, nodes] :
         {std::pair{"snap.txt", "6"}, std::pair{"mixed.txt", "5"}, std::pair{"falling.txt", "6"}}) {
        const Outcome o = run(std::string("score ") + name + " " + name);
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_NE(o.out.find(std::string("found nodes = ") + nodes + "\n"), std::string::npos)
            << name << o.out;
    }
}

TEST_F(EvalRun, ANodeWithoutCommunitiesInCommunityDatStaysInTheNodeSet) {
    fs::create_directories(dir / "lfr");
    // Node 2 is in both communities, which are therefore 1 2 and 2 3. Node 4 has a tab and nothing
    // after it: it belongs to the node set, giving 4 nodes, but to no community, giving 3 found
    // nodes.
    write("lfr/community.dat", "1\t1\n2\t1 2\n3\t2\n4\t\n");
    const Outcome o = run("score lfr/community.dat lfr/community.dat");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("\nnodes = 4\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("found communities = 2\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("found nodes = 3\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("nodes in no found community = 1\n"), std::string::npos) << o.out;
}

// node<TAB>group, the commonest truth after one community per line, was read as one
// two-member community per line (NMI 0, no word) unless the file was named community.dat.
TEST_F(EvalRun, ANodeToCommunityTruthIsToldByItsContent) {
    write("found.txt", "a b c\nd e f\n");
    const std::string truth = "a\tleft\nb\tleft\nc\tleft\nd\tright\ne\tright\nf\tright\n";
    write("truth.tsv", truth);
    write("with-header.tsv", "node\tgroup\n" + truth);
    for (const char* name : {"truth.tsv", "with-header.tsv"}) {
        const Outcome o = run(std::string("score found.txt ") + name);
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.out.rfind("NMI max = 1\nNMI LFK = 1\nOmega = 1\n", 0), 0u) << name << o.out;
        EXPECT_NE(o.out.find("\ntruth communities = 2\ntruth nodes = 6\n"), std::string::npos)
            << o.out;
    }
    // Pairs whose second field never repeats cannot be told apart: refused, naming the
    // option, which then reads them either way.
    write("pairs.tsv", "a\tb\nc\td\n");
    const Outcome unclear = run("score found.txt pairs.tsv");
    EXPECT_EQ(unclear.status, 1);
    EXPECT_EQ(unclear.err,
              "telvo-eval score: pairs.tsv: every line is two tab-separated fields whose second "
              "never repeats: node<TAB>community lines or communities of two members? "
              "--truth-form by-node|lines decides\n");
    const Outcome asLines = run("score found.txt pairs.tsv --truth-form lines");
    EXPECT_NE(asLines.out.find("\ntruth communities = 2\ntruth nodes = 4\n"), std::string::npos)
        << asLines.err;
    const Outcome asNodes = run("score found.txt pairs.tsv --truth-form by-node --force");
    EXPECT_NE(asNodes.out.find("\ntruth communities = 2\ntruth nodes = 2\n"), std::string::npos)
        << asNodes.err;
}

// Labels with blanks: a map that holds them was refused ("label 'DOE, J' holds white
// space"), and a tab-separated truth was split at its blanks.
TEST_F(EvalRun, LabelsWithBlanksPassThroughTheMapAndATabSeparatedTruth) {
    write("run_0_CID_TELVO_70.txt", "1 2 3 \n4 5 \n");
    write("run.ids", "1\tDOE, J\n2\tKUHN, R\n3\tSMITH, J\n4\tLEE, A\n5\tLEE, B\n");
    write("truth.tsv", "SMITH, J\tDOE, J\tKUHN, R\nLEE, A\tLEE, B\t\n");
    const Outcome o = run("score run_0_CID_TELVO_70.txt truth.tsv --ids run.ids");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out.rfind("NMI max = 1\n", 0), 0u) << o.out;
    EXPECT_NE(o.out.find("\nnodes = 5\n"), std::string::npos) << o.out;
    // track writes such members separated by tabs, and reads its own files back.
    write("run_0.txt", "1 2\n2 3\n1 3\n4 5\n");
    write("run_1.txt", "");
    write("run_1_CID_TELVO_70.txt", "1 2 3 \n\n");
    const Outcome tracked = run("track run_0.txt 1 0.7 --ids run.ids --out t");
    ASSERT_EQ(tracked.status, 0) << tracked.err;
    EXPECT_EQ(slurp(dir / "t" / "communities" / "0.txt"),
              "1\tDOE, J\tKUHN, R\tSMITH, J\n2\tLEE, A\tLEE, B\n");
    const Outcome again = run("score t/communities/0.txt truth.tsv");
    EXPECT_EQ(again.out, o.out) << again.err;
}

TEST_F(EvalRun, IdsMapTurnsTelvoIdsIntoTheTruthsLabels) {
    write("run_0_CID_TELVO_70.txt", "1 2 3 \n\n4 5 6 \n");
    write("run.ids", "1\tann\n2\tbo\n3\tcy\n4\tdi\n5\ted\n6\tfay\n");
    write("truth.txt", "ann bo cy\ndi ed fay\n");
    const Outcome o = run("score run_0_CID_TELVO_70.txt truth.txt --ids run.ids");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out.rfind("NMI max = 1\nNMI LFK = 1\nOmega = 1\n", 0), 0u) << o.out;
    // This map ends at 3. An id without a label stops the run with status 1, since passing the
    // bare number on would make it a node that the truth does not have.
    write("other.ids", "1\tann\n2\tbo\n3\tcy\n");
    const Outcome missing = run("score run_0_CID_TELVO_70.txt truth.txt --ids other.ids");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err,
              "telvo-eval score: run_0_CID_TELVO_70.txt:3: telvo id 4 has no label in "
              "other.ids\n");
}

TEST_F(EvalRun, CoversThatHardlyMeetAreRefusedNamingTheLikelyCause) {
    write("ids.txt", "1 2 3 \n4 5 6 \n");
    write("labels.txt", "ann bo cy\ndi ed fay\n");
    write("zero.txt", "0 1 2\n3 4 5\n");
    write("other.txt", "1 2 30\n40 50 60\n");
    struct Case {
        const char* args;
        const char* refusal;  // with the prefix "telvo-eval score: "; none for a warning only
        const char* warning;  // what --force (or a lesser mismatch) prints
    };
    for (const Case& c :
         {Case{"ids.txt labels.txt",
               "no score: ids.txt and labels.txt share 0 of their 6 and 6 nodes: ids.txt holds "
               "numbers and labels.txt labels (telvo's node ids against labels? give --ids "
               "PREFIX.ids, telvo-prep's map; --force scores them anyway)\n",
               "telvo-eval: warning: ids.txt and labels.txt share 0 of their 6 and 6 nodes: "
               "ids.txt holds numbers and labels.txt labels (telvo's node ids against "
               "labels? give --ids PREFIX.ids, telvo-prep's map)\n"},
          Case{"labels.txt ids.txt",
               "no score: labels.txt and ids.txt share 0 of their 6 and 6 nodes: ids.txt holds "
               "numbers and labels.txt labels (telvo's node ids against labels? give --ids "
               "PREFIX.ids, telvo-prep's map; --force scores them anyway)\n",
               "telvo-eval: warning: labels.txt and ids.txt share 0 of their 6 and 6 nodes: "
               "ids.txt holds numbers and labels.txt labels (telvo's node ids against "
               "labels? give --ids PREFIX.ids, telvo-prep's map)\n"},
          Case{"ids.txt zero.txt", nullptr,
               "telvo-eval: warning: zero.txt holds node 0 and ids.txt does not: "
               "shifted by one they would share 6 of their 6 and 6 nodes, not 5 (0-based ids "
               "against telvo's, which start at 1? telvo-prep static numbers 0-based labels "
               "from 1: give --ids PREFIX.ids)\n"},
          Case{"ids.txt other.txt",
               "no score: ids.txt and other.txt share 2 of their 6 and 6 nodes: covers of "
               "different graphs? (--force scores them anyway)\n",
               "telvo-eval: warning: ids.txt and other.txt share 2 of their 6 and 6 nodes: "
               "covers of different graphs?\n"}}) {
        const Outcome o = run(std::string("score ") + c.args);
        if (c.refusal != nullptr) {
            EXPECT_EQ(o.status, 1) << c.args;
            EXPECT_EQ(o.out, "") << c.args;
            EXPECT_EQ(o.err, std::string("telvo-eval score: ") + c.refusal) << c.args;
        } else {
            EXPECT_EQ(o.status, 0) << o.err;
            EXPECT_EQ(o.err, c.warning) << c.args;
        }
        const Outcome forced = run(std::string("score --force ") + c.args);
        EXPECT_EQ(forced.status, 0) << forced.err;
        EXPECT_EQ(forced.err, c.warning) << c.args;
        EXPECT_EQ(forced.out.rfind("NMI max = ", 0), 0u) << c.args;
    }
    // Half the smaller cover's nodes in common is enough.
    write("half.txt", "1 2 3 x y z\n");
    EXPECT_EQ(run("score ids.txt half.txt").err, "");
}

TEST_F(EvalRun, NodesFromAnEdgeListSkipItsCommentsHeaderAndWeights) {
    write("found.txt", "1 2 3\n");
    write("truth.txt", "1 2 3\n");
    write("edges.csv", "# exported\nsource,target,weight\n1,7,0.5\n7,8,2\n");
    const Outcome o = run("score found.txt truth.txt --nodes edges.csv");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("\nnodes = 5\n"), std::string::npos) << o.out;
    // A list of labels serves as well, a single line of them included, at tabs too (a pair
    // at a tab is no cover whose form must be told).
    write("nodes.txt", "1\n9\n# a comment\n10\n");
    write("line.txt", "1 9 10\n");
    write("tabs.txt", "9\t10\n");
    for (const char* list : {"nodes.txt", "line.txt", "tabs.txt"}) {
        const Outcome l = run(std::string("score found.txt truth.txt --nodes ") + list);
        EXPECT_NE(l.out.find("\nnodes = 5\n"), std::string::npos) << list << l.out;
    }
}

TEST_F(EvalRun, ACoverThatIsNoTextIsRefused) {
    write("truth.txt", "1 2 3\n");
    // Three bytes here do not belong in a text, and the message names the first of them, with its
    // line.
    write("garbage.bin", std::string("1 2 3\n4 5\x01\x9c\xff 6\n", 14));
    // The length is passed because a string built from a plain literal would end at the zero byte,
    // and the file would then hold nothing wrong.
    write("nul.txt", std::string("1 2\0 3\n", 7));
    const Outcome o = run("score garbage.bin truth.txt");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "telvo-eval score: garbage.bin:2: not a text file (byte 0x01)\n");
    const Outcome nul = run("score truth.txt nul.txt");
    EXPECT_EQ(nul.status, 1);
    EXPECT_EQ(nul.err, "telvo-eval score: nul.txt:1: not a text file (byte 0x00)\n");
    // The covers are fine here, so the refusal shows that the node list goes through the same
    // check.
    const Outcome nodes = run("score truth.txt truth.txt --nodes nul.txt");
    EXPECT_EQ(nodes.status, 1);
    EXPECT_EQ(nodes.err, "telvo-eval score: nul.txt:1: not a text file (byte 0x00)\n");
}

// A cover saved with old Mac line ends (lone carriage returns) was read as one community of
// every member: NMI max 0 against the same cover, exit 0. Its lone CRs now end its lines, in
// every form; a file that mixes them with line feeds is refused, as telvo-prep refuses such
// an edge list, naming the first line that ends in a lone CR.
TEST_F(EvalRun, LoneCarriageReturnsEndACoversLines) {
    write("lf.txt", "1 2 3\n4 5 6\n\n7 8\n");
    write("cr.txt", "1 2 3\r4 5 6\r\r7 8\r");
    write("crlf.txt", "1 2 3\r\n4 5 6\r\n\r\n7 8\r\n");
    write("bynode.tsv", "node\tcommunity\r1\ta\r2\ta\r3\ta\r4\tb\r5\tb\r6\tb\r7\tc\r8\tc");
    const Outcome same = run("score lf.txt lf.txt");
    ASSERT_EQ(same.status, 0) << same.err;
    for (const char* form : {"cr.txt", "crlf.txt", "bynode.tsv"}) {
        const Outcome o = run(std::string("score ") + form + " lf.txt");
        EXPECT_EQ(o.status, 0) << form << ": " << o.err;
        EXPECT_EQ(o.err, "") << form;
        // found empty lines: the by-node file has none to count
        const std::string expected =
            std::string(form) == "bynode.tsv"
                ? std::regex_replace(same.out, std::regex("found empty lines = 1"),
                                     "found empty lines = 0")
                : same.out;
        EXPECT_EQ(o.out, expected) << form;
    }
    write("mixed.txt", "1 2 3\n4 5 6\r7 8\n");
    const Outcome mixed = run("score mixed.txt lf.txt");
    EXPECT_EQ(mixed.status, 1);
    EXPECT_EQ(mixed.out, "");
    EXPECT_EQ(mixed.err,
              "telvo-eval score: mixed.txt:2: the line ends in a lone carriage return (an old "
              "Mac line end), while other lines end in line feeds; convert the line ends first "
              "(tr '\\r' '\\n' for a Mac file, dos2unix for a Windows one)\n");
}

// A map saved on Windows was refused with a raw carriage return in the message ("label 'a
// holds white space", the quote broken by the \r), an events table as "not an events table",
// and telvo's log gave values ending in \r to the summary. Every reader takes CRLF line ends:
// each file, saved with them, gives the run it gives with line feeds, byte for byte.
TEST_F(EvalRun, EveryReaderTakesWindowsLineEnds) {
    const struct {
        const char* file;  // the file rewritten with CRLF line ends
        const char* args;
        const char* out;  // a folder the run writes, compared too; "" for none
    } cases[] = {
        {"run.ids", "score run_1_CID_TELVO_70.txt truth.txt --ids run.ids", ""},
        {"p_events.tsv", "events p_events.tsv p_events.tsv", ""},
        {"telvo.log", "track run 2 0.7 --log telvo.log --out out", "out"},
        {"g.series", "track g 1 0.7 --out gt", "gt"},
    };
    writeRun();
    write("run.ids", "1\ta\n2\tb\n3\tc\n4\td\n5\te\n6\tf\n7\tg\n8\th\n9\ti\n");
    write("truth.txt", "a b c\ng h i\n");
    write("p_events.tsv",
          "snapshot\tevent\tbefore\tafter\tsize_before\tsize_after\tjaccard\n"
          "1\tbirth\t\t2\t\t3\t0\n1\tcontinuation\t1\t1\t3\t3\t1\n");
    write("p_0.cover", "1 2 3\n");
    write("p_1.cover", "1 2 3\n7 8 9\n");
    write("telvo.log",
          "numCOM = 2\nDelta[1] = 1.5\nnumCOM = 3\nAvg density = 1\nDelta[2] = 2.5\n"
          "numCOM = 3\n");
    write("in.txt", "a b\nb c\nc a\n");
    ASSERT_EQ(std::system(("cd '" + dir.string() + "' && '" + TELVO_PREP_BINARY +
                           "' static in.txt g >/dev/null")
                              .c_str()),
              0);
    write("g_0_CID_TELVO_70.txt", "1 2 3 \n");
    write("g_1_CID_TELVO_70.txt", "1 2 3 \n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Outcome lf = run(c.args);
        ASSERT_EQ(lf.status, 0) << lf.err;
        const auto written = [&] {
            return *c.out == '\0' ? std::map<std::string, std::string>{} : filesBelow(dir / c.out);
        };
        const std::map<std::string, std::string> lfFiles = written();
        std::string text = slurp(dir / c.file);
        text = std::regex_replace(text, std::regex("\n"), "\r\n");
        write(c.file, text);
        const Outcome crlf = run(c.args);
        EXPECT_EQ(crlf.status, 0) << crlf.err;
        EXPECT_EQ(crlf.err, lf.err);
        EXPECT_EQ(crlf.out, lf.out);
        EXPECT_EQ(written(), lfFiles);
    }
}

// What a reader quotes from a file never reaches the terminal as a raw control byte: a lone
// carriage return in a map's label, an escape sequence in an events table or a community
// file, each shown as \xNN.
TEST_F(EvalRun, MessagesQuoteNoRawControlBytes) {
    writeRun();
    write("truth.txt", "1 2 3\n");
    write("cr.ids", "1\ta\rb\n");
    write("esc_events.tsv",
          "snapshot\tevent\tbefore\tafter\tsize_before\tsize_after\tjaccard\n"
          "1\tbirth\x1b[2J\t\t2\t\t3\t0\n");
    write("esc_0.cover", "1 2 3\n");
    const struct {
        const char* args;
        const char* err;
    } cases[] = {
        {"score run_0_CID_TELVO_70.txt truth.txt --ids cr.ids",
         "telvo-eval score: cr.ids:1: label 'a\\x0db' holds white space\n"},
        {"events esc_events.tsv esc_events.tsv",
         "telvo-eval events: esc_events.tsv:2: 'birth\\x1b[2J' is no event kind\n"},
        {"score 'a\x1b[2J.txt' truth.txt",
         "telvo-eval score: cannot open a\\x1b[2J.txt: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        const Outcome o = run(c.args);
        EXPECT_EQ(o.status, 1) << c.args;
        EXPECT_EQ(o.err, c.err) << c.args;
    }
}

// events cut a by-node cover's community numbers to 32 bits: community 4294967297 passed for
// community 1, which the cover does not hold, and the birth of "1" was matched with it. An
// events table's ids are 32-bit, so such a community is named by no event; a number that
// fits still is.
TEST_F(EvalRun, ACommunityNumberBeyondThirtyTwoBitsIsNoOtherCommunitysInEvents) {
    const std::string header = "snapshot\tevent\tbefore\tafter\tsize_before\tsize_after\tjaccard\n";
    write("p_events.tsv", header + "1\tbirth\t\t1\t\t3\t0\n");
    write("q_events.tsv", header + "1\tbirth\t\t5\t\t3\t0\n");
    for (const char* prefix : {"p", "q"}) {
        write(std::string(prefix) + "_0.cover", "1 2 3\n");
        write(std::string(prefix) + "_1.cover", "7\t5\n8\t5\n9\t5\n1\t4294967297\n2\t4294967297\n");
    }
    const Outcome cut = run("events p_events.tsv p_events.tsv");
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.err, "telvo-eval events: community 1 of snapshot 1 is not in p\n");
    const Outcome kept = run("events q_events.tsv q_events.tsv");
    ASSERT_EQ(kept.status, 0) << kept.err;
    EXPECT_NE(kept.out.find("\nbirth\t1\t1\t1\t1\t1\t1\n"), std::string::npos) << kept.out;
}

// A cover or a --nodes list saved with a UTF-8 byte-order mark (Notepad, a spreadsheet's
// "CSV UTF-8") had the mark read into its first member, a node of its own: NMI max 0.57
// for a cover against itself, exit 0. The mark is taken off, as telvo-prep takes it off an
// edge list.
TEST_F(EvalRun, AByteOrderMarkIsNoPartOfTheFirstMember) {
    write("plain.txt", "1 2 3\n4 5 6\n");
    write("marked.txt",
          "\xef\xbb\xbf"
          "1 2 3\n4 5 6\n");
    write("nodes.txt",
          "\xef\xbb\xbf"
          "1\n7\n");
    const Outcome same = run("score plain.txt plain.txt --nodes nodes.txt");
    ASSERT_EQ(same.status, 0) << same.err;
    EXPECT_NE(same.out.find("\nnodes = 7\n"), std::string::npos) << same.out;
    const Outcome marked = run("score marked.txt plain.txt --nodes nodes.txt");
    EXPECT_EQ(marked.status, 0) << marked.err;
    EXPECT_EQ(marked.out, same.out);
    EXPECT_EQ(marked.err, "");
}

TEST_F(EvalRun, ScoreSeriesComparesTelvoIdsWithATruthInLabels) {
    writeRun();
    write("run.ids", "1\tann\n2\tbo\n3\tcy\n4\tdi\n5\ted\n6\tfay\n7\tgus\n8\thal\n9\tivy\n");
    write("T_0.cover", "ann bo cy\ndi ed fay\n");
    write("T_1.cover", "ann bo cy\ngus hal ivy\n");
    write("T_2.cover", "ann bo cy ed fay\ngus hal ivy\n");
    const Outcome o = run("score-series run_0.txt 2 0.7 T --ids run.ids");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, RUN_SCORED_AGAINST_ITSELF);
    // Without the map: telvo's ids against labels, refused; with --force told once.
    const Outcome bare = run("score-series run_0.txt 2 0.7 T");
    EXPECT_EQ(bare.status, 1);
    EXPECT_EQ(bare.err,
              "telvo-eval score-series: no score: snapshot 0: run_0_CID_TELVO_70.txt and "
              "T_0.cover share 0 of their 6 and 6 nodes: run_0_CID_TELVO_70.txt holds numbers "
              "and T_0.cover labels (telvo's node ids against labels? give --ids PREFIX.ids, "
              "telvo-prep's map; --force scores them anyway)\n");
    const Outcome forced = run("score-series run_0.txt 2 0.7 T --force");
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(forced.err,
              "telvo-eval: warning: snapshot 0: run_0_CID_TELVO_70.txt and T_0.cover share 0 of "
              "their 6 and 6 nodes: run_0_CID_TELVO_70.txt holds numbers and T_0.cover labels "
              "(telvo's node ids against labels? give --ids PREFIX.ids, telvo-prep's map)\n");
}

// Integer labels with a gap (no 4): telvo-prep numbers 5, 6, 7 as 4, 5, 6, so that telvo's
// ids are numbers the truth also holds, for other nodes. The truth lists 4 alone, as a truth
// lists nodes without links. Read as they stand the two covers share 6 of their 6 and 7
// nodes, and nothing warned of the wrong score.
TEST_F(EvalRun, NumericLabelsOfAPrepSeriesAreScoredInLabelsNotAsTelvosIds) {
    write("in.txt", "1 2\n2 3\n1 3\n5 6\n6 7\n5 7\n");
    ASSERT_EQ(std::system(("cd '" + dir.string() + "' && " + TELVO_PREP_BINARY +
                           " static in.txt P >/dev/null 2>&1")
                              .c_str()),
              0);
    write("P_0_CID_TELVO_70.txt", "1 2 3 \n4 5 6 \n");
    write("P_1_CID_TELVO_70.txt", "1 2 3 \n4 5 6 \n");
    write("truth.txt", "1 2 3\n5 6 7\n4\n");
    write("T_0.cover", "1 2 3\n5 6 7\n4\n");
    write("T_1.cover", "1 2 3\n5 6 7\n4\n");
    const std::string note = "telvo-eval: note: scored in labels, as the map of the series says: ";
    const std::string noIds = " (--no-ids compares telvo's ids as they are)\n";

    const Outcome labelled = run("score P_0_CID_TELVO_70.txt truth.txt --ids P.ids");
    ASSERT_EQ(labelled.status, 0) << labelled.err;
    const Outcome byDefault = run("score P_0_CID_TELVO_70.txt truth.txt");
    EXPECT_EQ(byDefault.status, 0);
    EXPECT_EQ(byDefault.err, note + "P_0_CID_TELVO_70.txt through P.ids" + noIds);
    EXPECT_EQ(byDefault.out, labelled.out);
    // Truth {4} is explained by nothing (LFK 1 - (1/3 + 0)/2), every pair agrees (Omega 1).
    EXPECT_EQ(labelled.out.rfind("NMI max = 0.76907\nNMI LFK = 0.833333\nOmega = 1\n", 0), 0u)
        << labelled.out;
    const Outcome asIds = run("score P_0_CID_TELVO_70.txt truth.txt --no-ids");
    EXPECT_EQ(asIds.err, "");
    EXPECT_NE(asIds.out, labelled.out);

    const Outcome series = run("score-series P 1 0.7 T");
    EXPECT_EQ(series.status, 0);
    EXPECT_EQ(series.err, note + "the run of P_0.txt through P.ids" + noIds);
    EXPECT_EQ(series.out, run("score-series P 1 0.7 T --ids P.ids").out);
    EXPECT_NE(series.out, run("score-series P 1 0.7 T --no-ids").out);

    const Outcome swept = run("sweep P_0.txt 0.7 --truth truth.txt");
    EXPECT_EQ(swept.status, 0);
    EXPECT_EQ(swept.err, note + "the communities of P_0.txt through P.ids" + noIds);
    EXPECT_EQ(swept.out, run("sweep P_0.txt 0.7 --truth truth.txt --ids P.ids").out);
    EXPECT_NE(swept.out, run("sweep P_0.txt 0.7 --truth truth.txt --no-ids").out);

    // Two files of the series are both read in labels; a map its manifest does not list
    // is not the series' map.
    const Outcome both = run("score P_0_CID_TELVO_70.txt P_1_CID_TELVO_70.txt");
    EXPECT_EQ(both.err, note +
                            "P_0_CID_TELVO_70.txt through P.ids, P_1_CID_TELVO_70.txt "
                            "through P.ids" +
                            noIds);
    write("Q_0_CID_TELVO_70.txt", "1 2 3 \n4 5 6 \n");
    fs::copy_file(dir / "P.ids", dir / "Q.ids");
    EXPECT_EQ(run("score Q_0_CID_TELVO_70.txt truth.txt").out, asIds.out);
}

// ---- sweep ---------------------------------------------------------------------------------

// Two cliques of five, 1..5 and 4..8, sharing the link 4-5: m = 19; degrees 4, but 7 for 4
// and 5. Seeded apart, they score 2/5 + 1/10 = 0.5 as a pair, so thresholds up to 0.5 merge
// them into one community of all 8 nodes, and thresholds above keep the two.
//   all 8:  conductance 1 (no other side), EQ 38 - 38^2/38 = 0.
//   the two: 4 and 5 in both (O = 2); each clique has 4 links of weight 1, 6 of weight 1/2 and
//            4-5 of 1/4 (12.5 ordered), degrees over O 4 + 4 + 4 + 7/2 + 7/2 = 19:
//            12.5 - 19^2/38 = 3 each, EQ 6/38 = 0.157895; conductance: 6 of 26 link ends
//            leave, against 12 on the other side: 0.5; overlap 10/8.
// Against the truth of the two cliques at 0.3: F1 2*5/(8+5) = 0.769231 both ways; Omega 0
// (every pair shares the one found community, 18 of the 28 share a truth community: Obs =
// Exp = 18/28); NMI max 0 (the found community carries no information) and LFK 1 - (0 + 1)/2
// (a community of every node explains nothing of a clique).
const char* const TWO_CLIQUES =
    "1 2\n1 3\n1 4\n1 5\n2 3\n2 4\n2 5\n3 4\n3 5\n4 5\n4 6\n4 7\n4 8\n5 6\n5 7\n5 8\n6 7\n6 8\n"
    "7 8\n";
const char* const TWO_CLIQUES_SWEEP =
    "threshold\tcommunities\tcoverage\tsize_min\tsize_q1\tsize_median\tsize_q3\tsize_max\toverlap"
    "\tconductance\tmodularity\tnmi_max\tnmi_lfk\tomega\tf1\n"
    "0.3\t1\t1\t8\t8\t8\t8\t8\t1\t1\t0\t0\t0.5\t0\t0.769231\n"
    "0.7\t2\t1\t5\t5\t5\t5\t5\t1.25\t0.5\t0.157895\t1\t1\t1\t1\n"
    "1.1\t2\t1\t5\t5\t5\t5\t5\t1.25\t0.5\t0.157895\t1\t1\t1\t1\n"
    "1.5\t2\t1\t5\t5\t5\t5\t5\t1.25\t0.5\t0.157895\t1\t1\t1\t1\n"
    "favoured\t\t0.3\t\t\t\t\t\t\t0.7\t0.7\t0.7\t0.7\t0.7\t0.7\n"
    "recommended\t0.7\t\tthe highest nmi_max (1)\n";

TEST_F(EvalRun, SweepTabulatesEveryThresholdAndNamesTheOneEachColumnFavours) {
    write("g_0.txt", TWO_CLIQUES);
    write("truth.cover", "1 2 3 4 5\n4 5 6 7 8\n");
    fs::create_directories(dir / "tmp");
    const Outcome o = run("sweep g 0.3,0.7:1.5:0.4 --truth truth.cover", "export TMPDIR=tmp;");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, TWO_CLIQUES_SWEEP);
    // Nothing is written beside the base file, and the sweep's own folder is gone.
    EXPECT_EQ(filesBelow(dir).size(), 2u);
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
    // The truth in labels, with telvo-prep's map.
    write("g.ids", "1\ta\n2\tb\n3\tc\n4\td\n5\te\n6\tf\n7\tg\n8\th\n");
    write("labels.cover", "a b c d e\nd e f g h\n");
    const Outcome labelled = run("sweep g_0.txt 0.3,0.7:1.5:0.4 --truth labels.cover --ids g.ids");
    ASSERT_EQ(labelled.status, 0) << labelled.err;
    EXPECT_EQ(labelled.out, TWO_CLIQUES_SWEEP);
    // Without the map: telvo's ids against labels, refused; with --force told once.
    const Outcome bare = run("sweep g_0.txt 0.3,0.7 --truth labels.cover");
    EXPECT_EQ(bare.status, 1);
    EXPECT_EQ(bare.out, "");
    EXPECT_EQ(bare.err,
              "telvo-eval sweep: no score: telvo's communities at 0.3 and labels.cover share 0 "
              "of their 8 and 8 nodes: telvo's communities at 0.3 holds numbers and "
              "labels.cover labels (telvo's node ids against labels? give --ids PREFIX.ids, "
              "telvo-prep's map; --force scores them anyway)\n");
    const Outcome forced = run("sweep g_0.txt 0.3,0.7 --truth labels.cover --force");
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(forced.err,
              "telvo-eval: warning: telvo's communities at 0.3 and labels.cover share 0 of their "
              "8 and 8 nodes: telvo's communities at 0.3 holds numbers and labels.cover labels "
              "(telvo's node ids against labels? give --ids PREFIX.ids, telvo-prep's map)\n");
}

TEST_F(EvalRun, SweepByDefaultRunsFromATenthToOneAndAHalf) {
    write("g_0.txt", TWO_CLIQUES);
    const Outcome o = run("sweep g_0.txt");
    ASSERT_EQ(o.status, 0) << o.err;
    std::istringstream lines(o.out);
    std::string line;
    std::vector<std::string> first;
    while (std::getline(lines, line)) first.push_back(line.substr(0, line.find('\t')));
    EXPECT_EQ(first, (std::vector<std::string>{"threshold", "0.1", "0.2", "0.3", "0.4", "0.5",
                                               "0.6", "0.7", "0.8", "0.9", "1", "1.1", "1.2", "1.3",
                                               "1.4", "1.5", "favoured", "recommended"}));
    // Without a truth, the best modularity: 0.6 and on, the first of equals; the next
    // threshold has the same value, so it is the runner-up.
    EXPECT_NE(o.out.find("\nrecommended\t0.6\t0.7\tthe highest modularity (0.157895); 0.7 is "
                         "within 0.01 of it (0.157895)\n"),
              std::string::npos)
        << o.out;
    // 0.5 reaches the pair's score, 0.6 does not.
    EXPECT_NE(o.out.find("\n0.5\t1\t"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\n0.6\t2\t"), std::string::npos) << o.out;
}

// The recommendation's rule on its own: the best NMI max with a truth, the best modularity
// without (a runner-up within 0.01), nothing when the column is 0 at every threshold (a
// triangle-free graph, or a truth nothing meets).
TEST(SweepRecommendation, FollowsTheRuleTheDocsState) {
    using telvo::eval::recommend;
    using telvo::eval::RowValues;
    const std::vector<RowValues> rows = {
        {"0.5", 0.40, 0.10}, {"0.7", 0.415, 0.195}, {"0.8", 0.421, 0.118}, {"0.9", 0.30, 0.195}};
    auto r = recommend(rows, true);
    EXPECT_EQ(r.threshold, "0.7");  // the first of the two 0.195
    EXPECT_EQ(r.runnerUp, "");
    EXPECT_EQ(r.reason, "the highest nmi_max (0.195)");
    r = recommend(rows, false);
    EXPECT_EQ(r.threshold, "0.8");
    EXPECT_EQ(r.runnerUp, "0.7");
    EXPECT_EQ(r.reason, "the highest modularity (0.421); 0.7 is within 0.01 of it (0.415)");
    r = recommend({{"0.5", 0.40, 0}, {"0.7", 0.38, 0}}, false);
    EXPECT_EQ(r.runnerUp, "");  // 0.02 apart
    r = recommend({{"0.5", 0, 0}, {"0.7", 0, 0}}, false);
    EXPECT_EQ(r.threshold, "");
    EXPECT_EQ(r.reason, "none: modularity is 0 at every threshold");
    EXPECT_EQ(recommend({{"0.5", 0.3, 0}}, true).reason, "none: nmi_max is 0 at every threshold");
}

// A triangle-free graph: no threshold finds a community, every column is 0, and nothing is
// favoured or recommended (the first threshold was favoured before).
TEST_F(EvalRun, SweepFavoursNothingWhenEveryValueIsZero) {
    write("path_0.txt", "1 2\n2 3\n3 4\n");
    const Outcome o = run("sweep path_0.txt 0.3,0.7");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("\nfavoured\t\t\t\t\t\t\t\t\t\t\nrecommended\t\t\tnone: modularity is 0 "
                         "at every threshold\n"),
              std::string::npos)
        << o.out;
}

// A progress line on a terminal, redrawn at each threshold and cleared; nothing in a pipe
// (every other sweep here writes standard error to a file).
TEST_F(EvalRun, SweepShowsProgressOnATerminalOnly) {
    EXPECT_EQ(telvo::eval::sweepProgress("0.3", 2, 15, 1.44),
              "telvo-eval sweep: threshold 0.3, 2 of 15 (1.4 s)");
    write("g_0.txt", TWO_CLIQUES);
    const Outcome piped = run("sweep g_0.txt 0.3,0.7");
    EXPECT_EQ(piped.err, "");
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
    const std::string command = "cd '" + dir.string() + "' && script -qec '" + TELVO_EVAL_BINARY +
                                " sweep g_0.txt 0.3,0.7 >table.txt' /dev/null >tty.txt 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string tty = slurp(dir / "tty.txt");
    EXPECT_NE(tty.find("\rtelvo-eval sweep: threshold 0.3, 1 of 2 ("), std::string::npos) << tty;
    EXPECT_NE(tty.find("\rtelvo-eval sweep: threshold 0.7, 2 of 2 ("), std::string::npos) << tty;
    EXPECT_NE(tty.find("\r\033[K"), std::string::npos) << tty;
    EXPECT_EQ(slurp(dir / "table.txt"), piped.out);
}

TEST_F(EvalRun, SweepPassesTelvosWarningsOnceNamingTheUsersFile) {
    // The extra pair names node 0, which telvo skips with a warning. Two thresholds are swept, but
    // the user must see the warning once, with the name of the file given on the command line.
    write("z_0.txt", std::string(TWO_CLIQUES) + "0 1\n");
    const Outcome o = run("sweep z_0.txt 0.3,0.7");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err,
              "Warning: z_0.txt: 1 pairs name node 0 and were skipped (node ids start at 1; "
              "`telvo-prep static` renumbers 0-based ids)\n");
}

// A base beyond telvo's default capacities is swept with telvo --grow (without it telvo
// would fail at every threshold), and a note says which capacity; --grow takes it whatever
// the base, and gives the default mode's table on a base within them.
TEST_F(EvalRun, SweepTakesGrowForABaseBeyondTheDefaultCapacities) {
    std::string hub = "2 3\n";  // node 1 with 2501 links, one triangle 1-2-3 among them
    for (int leaf = 2; leaf <= 2502; ++leaf) hub += "1 " + std::to_string(leaf) + "\n";
    std::string crowded = "1 2\n";  // 1 and 2 share 999 neighbours
    // The loop runs from 3 to 1001, which is 999 nodes linked to both 1 and 2, one more than the
    // limit of 998. The hub above is likewise one link over its limit, with leaves 2 to 2502.
    for (int v = 3; v <= 1001; ++v)
        crowded += "1 " + std::to_string(v) + "\n2 " + std::to_string(v) + "\n";
    write("hub_0.txt", hub);
    write("ids_0.txt", "70000 70001\n70001 70002\n70000 70002\n");
    write("crowded_0.txt", crowded);
    // Builds the full expected note, so that standard error can be compared whole and a second
    // note or a stray warning would fail.
    auto noteOn = [&](const std::string& base, const std::string& clause) {
        return "telvo-eval: note: " + base +
               " is beyond telvo's default capacities, so the sweep runs telvo --grow: " + clause +
               "\n";
    };
    // Each base exceeds one capacity and stays within the others, so the note has one reason to
    // give. In crowded_0.txt, for example, node 1 has 1000 links, well below 2500.
    const std::pair<std::string, std::string> cases[] = {
        {"hub_0.txt", noteOn("hub_0.txt",
                             "node 1 has 2501 links, more than telvo's 2500 "
                             "neighbour entries")},
        {"ids_0.txt", noteOn("ids_0.txt", "node id 70002, above telvo's 63732")},
        {"crowded_0.txt", noteOn("crowded_0.txt",
                                 "node 1 and node 2 share 999 neighbours, more than the 998 "
                                 "telvo collects for an edge")},
    };
    for (const auto& [base, err] : cases) {
        const Outcome chosen = run("sweep " + base + " 0.3,0.7");
        ASSERT_EQ(chosen.status, 0) << base << chosen.err;
        EXPECT_EQ(chosen.err, err);
        // Asking for --grow outright gives no note, since nothing was decided for the user, but
        // must give the same table as the automatic choice.
        const Outcome forced = run("sweep " + base + " 0.3,0.7 --grow");
        ASSERT_EQ(forced.status, 0) << base << forced.err;
        EXPECT_EQ(forced.err, "");
        EXPECT_EQ(forced.out, chosen.out);
    }
    // One community at 0.7: the triangle 1-2-3 of the hub's, the three nodes above 63732.
    EXPECT_NE(run("sweep hub_0.txt 0.7").out.find("\n0.7\t1\t"), std::string::npos);
    // The fields after the threshold are one community, a coverage of 1 and a smallest size of 3.
    EXPECT_NE(run("sweep ids_0.txt 0.7").out.find("\n0.7\t1\t1\t3\t"), std::string::npos);
    write("g_0.txt", TWO_CLIQUES);
    write("truth.cover", "1 2 3 4 5\n4 5 6 7 8\n");
    const Outcome within = run("sweep g_0.txt 0.3,0.7:1.5:0.4 --truth truth.cover --grow");
    ASSERT_EQ(within.status, 0) << within.err;
    EXPECT_EQ(within.err, "");
    EXPECT_EQ(within.out, TWO_CLIQUES_SWEEP);
}

TEST_F(EvalRun, SweepTakesTelvoFromTelvoBinDirAndReportsItsFailure) {
    write("g_0.txt", TWO_CLIQUES);
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "tmp");
    write("bin/telvo",
          "#!/bin/sh\necho 'Reading base file: '$1'Error: n_interG >= MAX_DATA_LIST-2 in "
          "findIntersectionLinearG()'\nexit 1\n");
    // A file made through a stream is not executable, and without this the sweep could not start
    // the script at all.
    fs::permissions(dir / "bin" / "telvo", fs::perms::owner_all);
    const Outcome o = run("sweep g_0.txt 0.3", "export TELVO_BIN_DIR=bin TMPDIR=tmp;");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err,
              "telvo-eval sweep: telvo failed at threshold 0.3: Error: n_interG >= "
              "MAX_DATA_LIST-2 in findIntersectionLinearG()\n");
    // The sweep's temporary folder has to go after a failure too, not just after a full table.
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

// ---- drift and recompute ------------------------------------------------------------------

// Two K5 sharing the link 4-5, then a K4 arriving on 9..12, then node 4 leaving. telvo's static
// stage at 0.7 finds 1-5 and 4-8, then also 9-12, then 1 2 3 5, 5-8 and 9-12, and so does its
// dynamic stage: these are the covers of both.
class DriftRun : public EvalRun {
protected:
    void writeCliques(const std::string& lastCover = "1 2 3 5 \n5 6 7 8 \n9 10 11 12 \n") {
        write("g_0.txt", TWO_CLIQUES_TEXT);
        write("g_1.txt", "9 10\n9 11\n9 12\n10 11\n10 12\n11 12\n");
        write("g_2.txt", "-4 0\n");
        write("g_0_CID_TELVO_70.txt", "1 2 3 4 5 \n4 5 6 7 8 \n");
        write("g_1_CID_TELVO_70.txt", "1 2 3 4 5 \n4 5 6 7 8 \n9 10 11 12 \n");
        write("g_2_CID_TELVO_70.txt", lastCover);
    }
    static constexpr const char* TWO_CLIQUES_TEXT =
        "1 2\n1 3\n1 4\n1 5\n2 3\n2 4\n2 5\n3 4\n3 5\n4 5\n4 6\n4 7\n4 8\n5 6\n5 7\n5 8\n6 7\n"
        "6 8\n7 8\n";
    // Runs telvo itself in the case folder.
    int telvo(const std::string& args) {
        const std::string binary = (fs::path(TELVO_EVAL_BINARY).parent_path() / "telvo").string();
        const std::string command =
            "cd '" + dir.string() + "' && '" + binary + "' " + args + " >telvo.log 2>&1";
        const int raw = std::system(command.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
};

const char* const DRIFT_HEADER =
    "snapshot\tnodes\tedges\tnmi_max\tomega\torder_nmi_max_low\torder_nmi_max_high"
    "\torder_omega_low\torder_omega_high\tdynamic_communities\trecompute_communities"
    "\tdynamic_coverage\trecompute_coverage\tdynamic_largest\trecompute_largest"
    "\tdynamic_largest_density\trecompute_largest_density\n";

// 8 nodes and 19 links, 12 and 25 with the K4, 11 and 18 without node 4 and its 7 links; the
// largest community a clique each time (density 1), every node with a link covered.
TEST_F(DriftRun, ACoverEqualToItsRecomputeAgreesFullyAtEverySnapshot) {
    writeCliques();
    const Outcome o = run("drift g 2 0.7 --jobs 2");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(slurp(dir / "g_0_drift_70" / "drift.tsv"),
              std::string(DRIFT_HEADER) +
                  "0\t8\t19\t1\t1\t1\t1\t1\t1\t2\t2\t1\t1\t5\t5\t1\t1\n"
                  "1\t12\t25\t1\t1\t1\t1\t1\t1\t3\t3\t1\t1\t5\t5\t1\t1\n"
                  "2\t11\t18\t1\t1\t1\t1\t1\t1\t3\t3\t1\t1\t4\t4\t1\t1\n");
    // The table, the settings, the times (which vary) and the folder.
    const std::string table =
        "snapshot  nmi_max  omega  order_omega_low  order_omega_high  dynamic_largest  "
        "recompute_largest\n"
        "0         1        1      1                1                 5                5\n"
        "1         1        1      1                1                 5                5\n"
        "2         1        1      1                1                 4                4\n"
        "snapshots measured = 3\nstatic runs = 9\norders = 2\nseed = 1\nrecompute time = ";
    EXPECT_EQ(o.out.substr(0, table.size()), table);
    EXPECT_NE(o.out.find(" s\nshuffled orders time = "), std::string::npos);
    EXPECT_EQ(o.out.substr(o.out.rfind('\n', o.out.size() - 2) + 1), "output = g_0_drift_70\n");
    EXPECT_EQ(o.err,
              "telvo-eval drift: g_0.txt: the dynamic covers agree with a recompute at Omega 1.00 "
              "(NMI max 1.00), not below the 1.00 that edge order alone gives; the largest "
              "communities stay within 1.5 times of each other\n");
    const std::string svg = slurp(dir / "g_0_drift_70" / "series.svg");
    EXPECT_NE(svg.find("Dynamic covers against a recompute"), std::string::npos);
    EXPECT_NE(svg.find("the recompute against 2 shuffled orders, seed 1"), std::string::npos);
    EXPECT_EQ(filesBelow(dir / "g_0_drift_70").size(), 2u);
}

// At snapshot 2 the dynamic cover holds one community of all 11 nodes with a link and 9-12,
// where the recompute has 1 2 3 5, 5-8 and 9-12. Of the 55 pairs, the recompute puts 18 in
// one community, the dynamic cover 49 in one and 9-12's 6 in two: 12 pairs agree, and
// 18 x 49 of the 3025 pairs of pairs are expected to, so Omega = (12/55 - 882/3025) /
// (1 - 882/3025) = -222/2143. NMI max: each of the recompute's three communities has entropy
// H4 = H(4/11); 9-12 is explained by its twin, 1 2 3 5 and 5-8 by nothing (the whole set
// tells nothing, 9-12 fails the complementary test), and the whole set needs no explaining:
// I = (3 H4 - 2 H4 + H4 - 0) / 2 = H4, NMI max = H4 / (3 H4) = 1/3. The giant holds the
// graph's 18 links among 55 pairs.
TEST_F(DriftRun, APlantedGiantIsReportedInTheVerdict) {
    writeCliques("1 2 3 5 6 7 8 9 10 11 12 \n9 10 11 12 \n");
    const Outcome o = run("drift g_0.txt 2 0.7 --out out");
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string table = slurp(dir / "out" / "drift.tsv");
    EXPECT_EQ(table.substr(table.find("\n2\t")),
              "\n2\t11\t18\t0.333333\t-0.103593\t1\t1\t1\t1\t2\t3\t1\t1\t11\t4\t0.327273\t1\n");
    EXPECT_EQ(o.err,
              "telvo-eval drift: g_0.txt: from snapshot 2 on the dynamic covers agree with a "
              "recompute at Omega -0.10 (NMI max 0.33), below the 1.00 that edge order alone "
              "gives; the dynamic largest community is up to 2.8 times the recompute's (11 "
              "against 4 members at snapshot 2)\n");
}

TEST_F(DriftRun, TheTruthColumnsScoreBothCoversAsScoreSeriesDoes) {
    writeCliques();
    write("t_0.cover", "1 2 3 4 5\n4 5 6 7 8\n");
    write("t_1.cover", "1 2 3 4 5\n4 5 6 7 8\n9 10 11 12\n");
    write("t_2.cover", "1 2 3\n5 6 7 8 9 10 11 12\n");
    const Outcome o = run("drift g 2 0.7 --truth t --every 2 --orders 0");
    ASSERT_EQ(o.status, 0) << o.err;
    write("nodes.txt", "1 2 3 5 6 7 8 9 10 11 12\n");  // those with a link at snapshot 2
    const Outcome s = run("score g_2_CID_TELVO_70.txt t_2.cover --nodes nodes.txt");
    ASSERT_EQ(s.status, 0) << s.err;
    const auto value = [&](const std::string& label) {
        const std::size_t at = s.out.find(label + " = ") + label.size() + 3;
        return s.out.substr(at, s.out.find('\n', at) - at);
    };
    const std::string table = slurp(dir / "g_0_drift_70" / "drift.tsv");
    EXPECT_EQ(table.substr(0, table.find('\n') + 1),
              std::string(DRIFT_HEADER).substr(0, std::string(DRIFT_HEADER).size() - 1) +
                  "\tdynamic_truth_nmi_max\tdynamic_truth_omega\trecompute_truth_nmi_max"
                  "\trecompute_truth_omega\n");
    // Snapshots 0 and 2 (--every 2); no band without orders; node 4 has no link at 2, so the
    // node set is the 11 nodes of both covers.
    EXPECT_NE(table.find("\n0\t8\t19\t1\t1\t\t\t\t\t2\t2\t1\t1\t5\t5\t1\t1\t1\t1\t1\t1\n"),
              std::string::npos)
        << table;
    const std::string last = "\t" + value("NMI max") + "\t" + value("Omega") + "\t" +
                             value("NMI max") + "\t" + value("Omega") + "\n";
    EXPECT_EQ(table.substr(table.size() - last.size()), last) << table;
    EXPECT_NE(o.err.find("; no shuffled orders to set it against (--orders 0);"), std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find("; against the truth at snapshot 2, Omega "), std::string::npos);
}

// Snapshot 0's recompute is telvo's own first community file byte for byte, telvo's files are
// never touched, and no file or table depends on the number of jobs.
TEST_F(DriftRun, SnapshotZerosRecomputeIsTelvosOwnFile) {
    for (int t = 0; t <= 4; ++t) {
        const std::string name = "sample_" + std::to_string(t);
        fs::copy_file(fs::path(TELVO_EXAMPLES_DIR) / (name + ".txt"), dir / (name + ".txt"));
    }
    ASSERT_EQ(telvo("sample_0.txt 4 0.7"), 0);
    fs::remove(dir / "telvo.log");
    const auto telvos = filesBelow(dir);
    const Outcome one = run("recompute sample 4 0.7 --jobs 1");
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.err, "");
    const auto all = filesBelow(dir);
    ASSERT_EQ(all.size(), telvos.size() + 5);
    for (const auto& [name, text] : telvos) EXPECT_EQ(all.at(name), text) << name;
    EXPECT_EQ(all.at("sample_0_CID_STATIC_70.txt"), telvos.at("sample_0_CID_TELVO_70.txt"));
    EXPECT_NE(all.at("sample_4_CID_STATIC_70.txt"), telvos.at("sample_4_CID_TELVO_70.txt"));
    EXPECT_EQ(one.out.substr(0, one.out.find('\n', one.out.find('\n') + 1) + 1),
              "snapshot\tnodes\tedges\tcommunities\tlargest\tfile\n"
              "0\t247\t837\t16\t24\tsample_0_CID_STATIC_70.txt\n");
    EXPECT_NE(one.out.find("\nstatic runs = 5\nstatic runs time = "), std::string::npos);
    EXPECT_EQ(one.out.substr(one.out.rfind("next: ")),
              "next: telvo-eval track sample 4 0.7 --covers static\n");
    const Outcome three = run("recompute sample 4 0.7 --jobs 3");
    ASSERT_EQ(three.status, 0) << three.err;
    EXPECT_EQ(filesBelow(dir), all);
    // track takes them as it takes telvo's.
    const Outcome tracked = run("track sample 4 0.7 --covers static");
    ASSERT_EQ(tracked.status, 0) << tracked.err;
    EXPECT_NE(tracked.out.find("\noutput = sample_0_track_static_70\n"), std::string::npos);
    const Outcome dynamic = run("track sample 4 0.7 --out dyn");
    ASSERT_EQ(dynamic.status, 0) << dynamic.err;
    EXPECT_EQ(slurp(dir / "sample_0_track_static_70" / "communities" / "0.txt"),
              slurp(dir / "dyn" / "communities" / "0.txt"));
    EXPECT_NE(slurp(dir / "sample_0_track_static_70" / "series.svg")
                  .find("telvo-eval recompute sample_0.txt 4 0.7: "),
              std::string::npos);

    // drift: the same tables and picture on one job and on three; a seed of its own gives
    // other shuffles and is named.
    const Outcome d1 = run("drift sample 4 0.7 --jobs 1 --out d1");
    const Outcome d3 = run("drift sample 4 0.7 --jobs 3 --out d3");
    ASSERT_EQ(d1.status, 0) << d1.err;
    ASSERT_EQ(d3.status, 0) << d3.err;
    EXPECT_EQ(filesBelow(dir / "d1"), filesBelow(dir / "d3"));
    EXPECT_EQ(d1.err, d3.err);
    const Outcome seeded = run("drift sample 4 0.7 --seed 9 --out d9");
    ASSERT_EQ(seeded.status, 0) << seeded.err;
    EXPECT_NE(seeded.out.find("\nseed = 9\n"), std::string::npos);
    EXPECT_NE(slurp(dir / "d9" / "drift.tsv"), slurp(dir / "d1" / "drift.tsv"));
    EXPECT_NE(slurp(dir / "d9" / "series.svg").find("2 shuffled orders, seed 9"),
              std::string::npos);
    // With orders, recompute keeps the medoid and says which; the same with any jobs.
    const Outcome medoid1 = run("recompute sample 4 0.7 --orders 2 --jobs 1");
    const auto medoidFiles = filesBelow(dir);
    const Outcome medoid3 = run("recompute sample 4 0.7 --orders 2 --jobs 3");
    ASSERT_EQ(medoid1.status, 0) << medoid1.err;
    EXPECT_EQ(filesBelow(dir), medoidFiles);
    EXPECT_EQ(medoid1.out.substr(0, medoid1.out.find('\n') + 1),
              "snapshot\tnodes\tedges\tcommunities\tlargest\tkept\tfile\n");
    EXPECT_NE(medoid1.out.find("\norders = 2 shuffled beside the file's, the medoid by NMI max "
                               "kept\nseed = 1\n"),
              std::string::npos);
}

TEST_F(DriftRun, RecomputeThatCannotWriteOneFileWritesNone) {
    writeCliques();
    write("g_1_CID_STATIC_70.txt", "old\n");
    write("g_2_CID_STATIC_70.txt", "old\n");
    fs::create_directories(dir / "g_0_CID_STATIC_70.txt");
    const Outcome o = run("recompute g 2 0.7");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "telvo-eval recompute: cannot write g_0_CID_STATIC_70.txt: Is a directory\n");
    EXPECT_EQ(slurp(dir / "g_1_CID_STATIC_70.txt"), "old\n");
    EXPECT_EQ(slurp(dir / "g_2_CID_STATIC_70.txt"), "old\n");
    EXPECT_EQ(filesBelow(dir).size(), 8u);  // the run's six files and the two old ones
}

TEST_F(DriftRun, NeitherVerbWritesOverAFileOfTheRun) {
    writeCliques();
    fs::create_symlink("g_1_CID_TELVO_70.txt", dir / "g_1_CID_STATIC_70.txt");
    const Outcome o = run("recompute g 2 0.7");
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err,
              "telvo-eval recompute: g_1_CID_STATIC_70.txt leads to g_1_CID_TELVO_70.txt, a file "
              "of the run, and would be replaced\n");
    EXPECT_EQ(slurp(dir / "g_1_CID_TELVO_70.txt"), "1 2 3 4 5 \n4 5 6 7 8 \n9 10 11 12 \n");
    // drift's table over its --ids map.
    write("t_0.cover", "1 2 3 4 5\n");
    write("t_1.cover", "1 2 3 4 5\n");
    write("t_2.cover", "1 2 3 5\n");
    std::string map;
    for (int v = 1; v <= 12; ++v) map += std::to_string(v) + "\t" + std::to_string(v) + "\n";
    fs::create_directories(dir / "out");
    write("out/drift.tsv", map);
    const Outcome d = run("drift g 2 0.7 --truth t --ids out/drift.tsv --out out");
    EXPECT_EQ(d.status, 2);
    EXPECT_EQ(d.err,
              "telvo-eval drift: out/drift.tsv is a file of the run and would be replaced; choose "
              "another --out\n");
    EXPECT_EQ(slurp(dir / "out" / "drift.tsv"), map);
}

TEST_F(DriftRun, AFailedStaticRunEndsWithTelvosMessageAndLeavesNothing) {
    writeCliques();
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "tmp");
    // Fails on the graph with node 12, the second snapshot's.
    write("bin/telvo",
          "#!/bin/sh\nif grep -q 12 \"$1\"; then echo 'Error: n_interG >= MAX_DATA_LIST-2 in "
          "findIntersectionLinearG()'; exit 1; fi\nexec '" +
              (fs::path(TELVO_EVAL_BINARY).parent_path() / "telvo").string() + "' \"$@\"\n");
    fs::permissions(dir / "bin" / "telvo", fs::perms::owner_all);
    for (const char* jobs : {"1", "3"}) {
        const Outcome o = run(std::string("recompute g 2 0.7 --jobs ") + jobs,
                              "export TELVO_BIN_DIR=bin TMPDIR=tmp;");
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err,
                  "telvo-eval recompute: telvo failed on the graph of snapshot 1: Error: n_interG "
                  ">= MAX_DATA_LIST-2 in findIntersectionLinearG()\n");
        EXPECT_TRUE(fs::is_empty(dir / "tmp"));
        EXPECT_FALSE(fs::exists(dir / "g_0_CID_STATIC_70.txt"));
    }
}

// A recompute killed while its static runs go kills and reaps them and removes its scratch
// folder before it ends by the signal, so that no telvo outlives it.
TEST_F(DriftRun, AKilledRecomputeTakesItsRunsAlong) {
    writeCliques();
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "tmp");
    write("bin/telvo", "#!/bin/sh\necho $$ >>'" + (dir / "pids").string() + "'\nexec sleep 30\n");
    fs::permissions(dir / "bin" / "telvo", fs::perms::owner_all);
    // A run is alive while it is there and no zombie; SIGKILL reaches the runs a moment after
    // their parent has gone.
    const std::string script =
        "alive() { s=$(ps -o stat= -p $1); [ -n \"$s\" ] && [ \"${s#Z}\" = \"$s\" ]; }; "
        "cd '" +
        dir.string() + "' && export TELVO_BIN_DIR=bin TMPDIR=tmp; " + TELVO_EVAL_BINARY +
        " recompute g 2 0.7 --jobs 2 >/dev/null 2>&1 & e=$!; "
        "for i in $(seq 100); do [ \"$(wc -l <pids 2>/dev/null)\" = 2 ] && break; sleep 0.05; "
        "done; kill -TERM $e; wait $e; echo \"status $?\" >status.txt; "
        "for p in $(cat pids); do for i in $(seq 40); do alive $p || break; sleep 0.05; done; "
        "alive $p && echo \"alive $p\"; done >>status.txt; true";
    ASSERT_EQ(std::system(script.c_str()), 0);
    EXPECT_EQ(slurp(dir / "status.txt"), "status 143\n");  // 128 + SIGTERM, nothing alive
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
    EXPECT_FALSE(fs::exists(dir / "g_0_CID_STATIC_70.txt"));
    // Killed outright, it leaves its scratch folder, but no run.
    fs::remove(dir / "pids");
    ASSERT_EQ(
        std::system(std::regex_replace(script, std::regex("kill -TERM"), "kill -KILL").c_str()), 0);
    EXPECT_EQ(slurp(dir / "status.txt"), "status 137\n");
}

// A change file that takes the graph beyond telvo's default capacities: the static runs take
// --grow from that snapshot on, and a note says so.
TEST_F(DriftRun, StaticRunsTakeGrowForAGraphBeyondTheDefaultCapacities) {
    writeCliques();
    write("g_2.txt", "70000 70001\n70000 70002\n70001 70002\n");
    const Outcome o = run("recompute g 2 0.7");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err,
              "telvo-eval: note: the graph of snapshot 2 is beyond telvo's default capacities, so "
              "the static runs from it on use telvo --grow: node id 70002, above telvo's 63732\n");
    EXPECT_EQ(slurp(dir / "g_2_CID_STATIC_70.txt"),
              "1 2 3 4 5 \n4 5 6 7 8 \n9 10 11 12 \n70000 70001 70002 \n");
}

struct BadCall {
    // Passed to the shell as they stand, so an entry must not hold characters that the shell would
    // interpret.
    const char* args;
    int status;
    const char* start;  // how standard error begins
};

const BadCall BAD_CALLS[] = {
    {"", 2, "Usage: telvo-eval <verb>"},
    {"frobnicate", 2, "telvo-eval: unknown verb 'frobnicate'"},
    {"score onlyone", 2, "telvo-eval score: expected 2 arguments, got 1"},
    {"score a b --nodes", 2, "telvo-eval score: option --nodes needs a value"},
    {"score a b --colour=red", 2, "telvo-eval score: unknown option '--colour=red'"},
    {"track p 0 0.7", 2, "telvo-eval track: K must be a number of change files"},
    {"track p 12x 0.7", 2, "telvo-eval track: K must be a number of change files"},
    {"track p 3 100", 2, "telvo-eval track: THRESHOLD must be a number above -1"},
    {"track p 3 1e-400", 2, "telvo-eval track: THRESHOLD must be a number above -1"},
    {"track p 3 0.7 --jaccard 1.5", 2, "telvo-eval track: option --jaccard takes a number"},
    {"track p 3 0.7 --jaccard 0", 2, "telvo-eval track: option --jaccard must be above 0"},
    {"events a", 2, "telvo-eval events: expected 2 arguments, got 1"},
    {"score no-such-file other", 1, "telvo-eval score: cannot open no-such-file: "},
    {"track nothing 2 0.7", 1, "telvo-eval track: cannot open nothing_0.txt: "},
    {"events x.tsv y.tsv", 1, "telvo-eval events: cannot open x.tsv: "},
    {"sweep", 2, "telvo-eval sweep: expected BASE and optionally THRESHOLDS, got 0"},
    {"sweep g 0.3,abc", 2, "telvo-eval sweep: 'abc' is no threshold telvo takes"},
    {"sweep g 0.3,", 2, "telvo-eval sweep: '' is no threshold telvo takes"},
    {"sweep g 100", 2, "telvo-eval sweep: '100' is no threshold telvo takes"},
    {"sweep g 0.5:0.1:0.1", 2, "telvo-eval sweep: the range '0.5:0.1:0.1' holds no threshold"},
    {"sweep g 0:1:0", 2, "telvo-eval sweep: '0:1:0' is no range FROM:TO:STEP"},
    {"sweep g 0:1", 2, "telvo-eval sweep: '0:1' is no range FROM:TO:STEP"},
    {"sweep g 0:99:0.01", 2, "telvo-eval sweep: more than 1000 thresholds"},
    // Written with 12 digits, the range's one value would be 100.
    {"sweep g 99.9999999999999:99.9999999999999:1", 2,
     "telvo-eval sweep: the range '99.9999999999999:99.9999999999999:1' reaches 100"},
    {"sweep g --ids m.ids", 2, "telvo-eval sweep: options --ids and --singletons need --truth"},
    {"sweep nothing", 1, "telvo-eval sweep: cannot open nothing_0.txt: "},
    {"drift p 3", 2, "telvo-eval drift: expected 3 arguments, got 2"},
    {"drift p 3 0.7 --orders 101", 2,
     "telvo-eval drift: option --orders takes a whole number "
     "from 0 to 100, not '101'"},
    {"drift p 3 0.7 --every 0", 2, "telvo-eval drift: option --every takes a whole number"},
    {"drift p 3 0.7 --jobs x", 2, "telvo-eval drift: option --jobs takes a whole number"},
    {"drift p 3 0.7 --ids m.ids", 2,
     "telvo-eval drift: options --ids, --no-ids and --force need --truth"},
    {"recompute p 3 0.7 --jobs 0", 2, "telvo-eval recompute: option --jobs takes a whole number"},
    {"recompute p 3 0.7 --every 2", 2, "telvo-eval recompute: unknown option '--every'"},
    {"track p 3 0.7 --covers other", 2,
     "telvo-eval track: option --covers takes static or dynamic, not 'other'"},
    {"track p 3 0.7 --covers static --log x", 2,
     "telvo-eval track: option --log is telvo's output of the dynamic run"},
    {"drift nothing 2 0.7", 1, "telvo-eval drift: cannot open nothing_0_CID_TELVO_70.txt: "},
    {"recompute nothing 2 0.7", 1, "telvo-eval recompute: cannot open nothing_0.txt: "},
    // A file given by its name is named so, not as nosuch_0.txt_0.txt.
    {"sweep nosuch_0.txt", 1, "telvo-eval sweep: cannot open nosuch_0.txt: "},
    {"track nosuch_0.txt 2 0.7", 1, "telvo-eval track: cannot open nosuch_0.txt: "},
    {"score a b --ids m.ids --no-ids", 2,
     "telvo-eval score: options --ids and --no-ids exclude each other"},
    {"sweep g --force", 2,
     "telvo-eval sweep: options --no-ids, --force and --truth-form need --truth"},
    {"score a b --truth-form dat", 2,
     "telvo-eval score: option --truth-form takes lines, numbered or by-node, not 'dat'"},
    // A value given twice: the first was dropped without a word.
    {"track p 3 0.7 --out a --out=b", 2, "telvo-eval track: option --out is given twice"},
    {"drift p 3 0.7 --truth t --truth t", 2, "telvo-eval drift: option --truth is given twice"},
    {"score a b --nodes x --nodes y", 2, "telvo-eval score: option --nodes is given twice"},
    {"recompute p 3 0.7 --orders 1 --orders=2", 2,
     "telvo-eval recompute: option --orders is given twice"},
};

// GoogleTest finds this by its name and prints a failing case as its arguments. Without it the
// struct would be shown as raw bytes, which hold pointers and say nothing to a reader.
void PrintTo(const BadCall& c, std::ostream* os) { *os << c.args; }

// Joins the folder and run helper of EvalRun with a parameter, so the calls in the table run like
// the other tests, each in a folder of its own.
class RefusedCall : public EvalRun, public ::testing::WithParamInterface<BadCall> {};

TEST_P(RefusedCall, OneLineOnStandardErrorAndTheStatus) {
    const Outcome o = run(GetParam().args);
    EXPECT_EQ(o.status, GetParam().status);
    EXPECT_EQ(o.err.rfind(GetParam().start, 0), 0u) << o.err;
    EXPECT_EQ(o.out, "");
    // Where a file is at fault, the first line break must also be the last character, which allows
    // a single line. Where the call is at fault, the usage has to be there as well.
    if (GetParam().status == 1) {
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line: " << o.err;
    } else {
        EXPECT_NE(o.err.find("Usage: telvo-eval"), std::string::npos) << o.err;
    }
}

// The cases are named by their index because test names may hold letters, digits and underscores
// but not the spaces and dashes of the arguments.
INSTANTIATE_TEST_SUITE_P(BadArguments, RefusedCall, ::testing::ValuesIn(BAD_CALLS),
                         [](const auto& info) { return std::to_string(info.index); });

// A TMPDIR that is no folder (missing, or a file) ended every verb that runs telvo with an
// uncaught library exception: "terminate called", abort, status 134.
TEST_F(EvalRun, ATemporaryDirectoryThatIsNoFolderIsOneLineAndStatusOne) {
    writeRun();
    write("file", "");
    for (const char* tmpdir : {"/nonexistent/telvo", "file"}) {
        for (const char* verb : {"sweep run_0.txt 0.7", "drift run 2 0.7", "recompute run 2 0.7"}) {
            const Outcome o = run(verb, std::string("TMPDIR=") + tmpdir);
            EXPECT_EQ(o.status, 1) << verb << " " << tmpdir << ": " << o.err;
            EXPECT_EQ(o.out, "") << verb;
            const std::string name = verb;
            EXPECT_EQ(
                o.err.rfind("telvo-eval " + name.substr(0, name.find(' ')) +
                                ": cannot make a temporary folder in " + tmpdir + " (TMPDIR): ",
                            0),
                0u)
                << o.err;
            EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line: " << o.err;
        }
    }
    EXPECT_FALSE(fs::exists(dir / "run_0_CID_STATIC_70.txt"));
}

TEST_F(EvalRun, HelpOnEveryVerb) {
    for (const char* verb :
         {"score", "score-series", "track", "sweep", "events", "drift", "recompute"}) {
        const Outcome o = run(std::string(verb) + " --help");
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out.rfind(std::string("Usage: telvo-eval ") + verb + " ", 0), 0u) << o.out;
    }
    const Outcome o = run("--help");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out.rfind("Usage: telvo-eval <verb>", 0), 0u);
}

// Every option a verb's help lists is one the verb takes: score's and score-series' help
// listed --grow, which both refuse as an unknown option.
TEST_F(EvalRun, EveryOptionAVerbsHelpListsIsTaken) {
    for (const char* verb : {"score", "score-series", "track", "sweep", "events"}) {
        const std::string help = run(std::string(verb) + " --help").out;
        std::set<std::string> options;
        for (std::size_t at = 0; (at = help.find("--", at)) != std::string::npos; at += 2) {
            std::size_t end = at + 2;
            while (end < help.size() &&
                   (std::isalnum(static_cast<unsigned char>(help[end])) || help[end] == '-')) {
                ++end;
            }
            if (end > at + 2 && help.compare(at, end - at, "--help") != 0) {
                options.insert(help.substr(at, end - at));
            }
        }
        EXPECT_FALSE(options.empty()) << verb;
        for (const std::string& option : options) {
            const Outcome o = run(std::string(verb) + " " + option + " x");
            EXPECT_EQ(o.err.find("unknown option"), std::string::npos) << verb << " " << o.err;
        }
    }
}

}  // namespace
