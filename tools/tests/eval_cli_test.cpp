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
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

class EvalRun : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() /
              ("telvo-eval-cli-" + std::to_string(getpid()) + "-" + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    void write(const std::string& name, const std::string& text) {
        std::ofstream out(dir / name, std::ios::binary);
        out << text;
    }

    // Runs telvo-eval in the case folder, after the shell commands in before.
    Outcome run(const std::string& args, const std::string& before = "") {
        const std::string command = "cd '" + dir.string() + "' && (" + before + " exec " +
                                    TELVO_EVAL_BINARY + " " + args +
                                    ") >stdout.txt 2>stderr.txt </dev/null";
        const int raw = std::system(command.c_str());
        Outcome o{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(dir / "stdout.txt"),
                  slurp(dir / "stderr.txt")};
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
        write("run_1.txt", "9 7\n9 8\n-4 0\n");
        write("run_2.txt", "3 5\n");
        write("run_0_CID_TELVO_70.txt", "1 2 3 \n4 5 6 \n");
        write("run_1_CID_TELVO_70.txt", "\n1 2 3 \n7 8 9 \n");
        write("run_2_CID_TELVO_70.txt", "1 2 3 5 6 \n\n7 8 9 \n");
    }

    // Every file below folder (relative name -> content).
    std::map<std::string, std::string> filesBelow(const fs::path& folder) {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                files[fs::relative(entry.path(), folder).string()] = slurp(entry.path());
            }
        }
        return files;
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

TEST_F(EvalRun, ScorePrintsEveryMeasureAndTheCoverage) {
    // Worked out in the measures' tests ("misses"): found a b c; truth a b c and d e f.
    write("found.txt", "a b c\n");
    write("truth.txt", "a b c\n\nd e f\n");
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
    write("edges.txt", "a g\ng h\n");
    write("found-full.txt", "a b c\nd\ne\nf\ng\nh\n");
    write("truth-full.txt", "a b c\nd e f\ng\nh\n");
    const Outcome given = run("score found.txt truth.txt --nodes edges.txt --singletons");
    const Outcome written = run("score found-full.txt truth-full.txt");
    ASSERT_EQ(given.status, 0) << given.err;
    const auto measures = [](const std::string& out) {
        return out.substr(0, out.find("nodes = "));
    };
    EXPECT_EQ(measures(given.out), measures(written.out));
    EXPECT_NE(given.out.find("nodes = 8\n"), std::string::npos) << given.out;
    EXPECT_NE(given.out.find("found singletons added = 5\n"), std::string::npos) << given.out;
    EXPECT_NE(given.out.find("truth singletons added = 2\n"), std::string::npos) << given.out;
}

TEST_F(EvalRun, TrackWritesEventsSummaryStableIdCoversAndPicture) {
    writeRun();
    write("run.ids", "1\tann\n2\tbo\n3\tcy\n4\tdi\n5\ted\n6\tfay\n7\tgus\n8\thal\n9\tivy\n");
    write("log.txt",
          "numCOM = 2\nResults = run_0_CID_TELVO_70.txt\nDelta[1] = 2\nnumCOM = 3\n"
          "Avg density = 0.666667\nDelta[2] = 1.8\nnumCOM = 3\nAvg density = 0.6\n");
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
    EXPECT_EQ(slurp(dir / "out" / "events.tsv"),
              "snapshot\tevent\tbefore\tafter\tsize_before\tsize_after\tjaccard\n"
              "1\tbirth\t\t3\t\t3\t0\n"
              "1\tdeath\t2\t\t3\t\t0\n"
              "1\tcontinuation\t1\t1\t3\t3\t1\n"
              "2\tcontinuation\t3\t3\t3\t3\t1\n"
              "2\tgrowth\t1\t1\t3\t5\t0.6\n");
    EXPECT_EQ(slurp(dir / "out" / "summary.tsv"),
              "snapshot\tnodes\tedges\tnonempty_communities\tempty_ids\tcoverage\tmean_size"
              "\tlargest\tmean_memberships\tmean_density\tbirths\tdeaths\tcontinuations"
              "\tgrowths\tcontractions\tmerges\tsplits\tdelta\ttelvo_num_com\ttelvo_avg_density\n"
              "0\t8\t7\t2\t0\t0.75\t3\t3\t1\t1\t0\t0\t0\t0\t0\t0\t0\t\t2\t\n"
              "1\t8\t7\t2\t1\t0.75\t3\t3\t1\t1\t1\t1\t1\t0\t0\t0\t0\t2\t3\t0.666667\n"
              "2\t8\t8\t2\t1\t1\t4\t5\t1\t0.75\t0\t0\t1\t1\t0\t0\t0\t1.8\t3\t0.6\n");
    EXPECT_EQ(slurp(dir / "out" / "communities" / "0.txt"), "1\tann bo cy\n2\tdi ed fay\n");
    EXPECT_EQ(slurp(dir / "out" / "communities" / "1.txt"), "1\tann bo cy\n3\tgus hal ivy\n");
    EXPECT_EQ(slurp(dir / "out" / "communities" / "2.txt"),
              "1\tann bo cy ed fay\n3\tgus hal ivy\n");
    const std::string svg = slurp(dir / "out" / "series.svg");
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
    for (const char* external : {"<script", "<image", "href", "@import", "url("}) {
        EXPECT_EQ(svg.find(external), std::string::npos) << external;
    }
}

TEST_F(EvalRun, TrackByPrefixWithTheDefaultFolderAndAWarningForAnotherRunsLog) {
    writeRun();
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

TEST_F(EvalRun, ScoreSeriesAgainstIdenticalTruthScoresOneOnEverySnapshot) {
    writeRun();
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
    const auto smallFiles = filesBelow(dir / "out");
    fs::remove_all(dir / "out");
    for (const char* name : {"run_0.txt", "run_1.txt", "run_2.txt", "run_0_CID_TELVO_70.txt",
                             "run_1_CID_TELVO_70.txt", "run_2_CID_TELVO_70.txt"}) {
        write(name, raisedIds(slurp(dir / name)));
    }
    const Outcome grown = run("track run_0.txt 2 0.7 --out out");
    ASSERT_EQ(grown.status, 0) << grown.err;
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
    write("lfr/community.dat", "1\t1\n2\t1 2\n3\t2\n4\t\n");
    const Outcome o = run("score lfr/community.dat lfr/community.dat");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("\nnodes = 4\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("found communities = 2\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("found nodes = 3\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("nodes in no found community = 1\n"), std::string::npos) << o.out;
}

TEST_F(EvalRun, IdsMapTurnsTelvoIdsIntoTheTruthsLabels) {
    write("run_0_CID_TELVO_70.txt", "1 2 3 \n\n4 5 6 \n");
    write("run.ids", "1\tann\n2\tbo\n3\tcy\n4\tdi\n5\ted\n6\tfay\n");
    write("truth.txt", "ann bo cy\ndi ed fay\n");
    const Outcome o = run("score run_0_CID_TELVO_70.txt truth.txt --ids run.ids");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out.rfind("NMI max = 1\nNMI LFK = 1\nOmega = 1\n", 0), 0u) << o.out;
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
    // A list of labels serves as well, a single line of them included.
    write("nodes.txt", "1\n9\n# a comment\n10\n");
    write("line.txt", "1 9 10\n");
    for (const char* list : {"nodes.txt", "line.txt"}) {
        const Outcome l = run(std::string("score found.txt truth.txt --nodes ") + list);
        EXPECT_NE(l.out.find("\nnodes = 5\n"), std::string::npos) << list << l.out;
    }
}

TEST_F(EvalRun, ACoverThatIsNoTextIsRefused) {
    write("truth.txt", "1 2 3\n");
    write("garbage.bin", std::string("1 2 3\n4 5\x01\x9c\xff 6\n", 14));
    write("nul.txt", std::string("1 2\0 3\n", 7));
    const Outcome o = run("score garbage.bin truth.txt");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "telvo-eval score: garbage.bin:2: not a text file (byte 0x01)\n");
    const Outcome nul = run("score truth.txt nul.txt");
    EXPECT_EQ(nul.status, 1);
    EXPECT_EQ(nul.err, "telvo-eval score: nul.txt:1: not a text file (byte 0x00)\n");
    const Outcome nodes = run("score truth.txt truth.txt --nodes nul.txt");
    EXPECT_EQ(nodes.status, 1);
    EXPECT_EQ(nodes.err, "telvo-eval score: nul.txt:1: not a text file (byte 0x00)\n");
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
    "favoured\t\t0.3\t\t\t\t\t\t\t0.7\t0.7\t0.7\t0.7\t0.7\t0.7\n";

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
                                               "1.4", "1.5", "favoured"}));
    // 0.5 reaches the pair's score, 0.6 does not.
    EXPECT_NE(o.out.find("\n0.5\t1\t"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\n0.6\t2\t"), std::string::npos) << o.out;
}

TEST_F(EvalRun, SweepPassesTelvosWarningsOnceNamingTheUsersFile) {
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
    for (int v = 3; v <= 1001; ++v)
        crowded += "1 " + std::to_string(v) + "\n2 " + std::to_string(v) + "\n";
    write("hub_0.txt", hub);
    write("ids_0.txt", "70000 70001\n70001 70002\n70000 70002\n");
    write("crowded_0.txt", crowded);
    auto noteOn = [&](const std::string& base, const std::string& clause) {
        return "telvo-eval: note: " + base +
               " is beyond telvo's default capacities, so the sweep runs telvo --grow: " + clause +
               "\n";
    };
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
        const Outcome forced = run("sweep " + base + " 0.3,0.7 --grow");
        ASSERT_EQ(forced.status, 0) << base << forced.err;
        EXPECT_EQ(forced.err, "");
        EXPECT_EQ(forced.out, chosen.out);
    }
    // One community at 0.7: the triangle 1-2-3 of the hub's, the three nodes above 63732.
    EXPECT_NE(run("sweep hub_0.txt 0.7").out.find("\n0.7\t1\t"), std::string::npos);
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
    fs::permissions(dir / "bin" / "telvo", fs::perms::owner_all);
    const Outcome o = run("sweep g_0.txt 0.3", "export TELVO_BIN_DIR=bin TMPDIR=tmp;");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err,
              "telvo-eval sweep: telvo failed at threshold 0.3: Error: n_interG >= "
              "MAX_DATA_LIST-2 in findIntersectionLinearG()\n");
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

struct BadCall {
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
    // A file given by its name is named so, not as nosuch_0.txt_0.txt.
    {"sweep nosuch_0.txt", 1, "telvo-eval sweep: cannot open nosuch_0.txt: "},
    {"track nosuch_0.txt 2 0.7", 1, "telvo-eval track: cannot open nosuch_0.txt: "},
    {"score a b --ids m.ids --no-ids", 2,
     "telvo-eval score: options --ids and --no-ids exclude each other"},
    {"sweep g --force", 2, "telvo-eval sweep: options --no-ids and --force need --truth"},
};

void PrintTo(const BadCall& c, std::ostream* os) { *os << c.args; }

class RefusedCall : public EvalRun, public ::testing::WithParamInterface<BadCall> {};

TEST_P(RefusedCall, OneLineOnStandardErrorAndTheStatus) {
    const Outcome o = run(GetParam().args);
    EXPECT_EQ(o.status, GetParam().status);
    EXPECT_EQ(o.err.rfind(GetParam().start, 0), 0u) << o.err;
    EXPECT_EQ(o.out, "");
    if (GetParam().status == 1) {
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line: " << o.err;
    } else {
        EXPECT_NE(o.err.find("Usage: telvo-eval"), std::string::npos) << o.err;
    }
}

INSTANTIATE_TEST_SUITE_P(BadArguments, RefusedCall, ::testing::ValuesIn(BAD_CALLS),
                         [](const auto& info) { return std::to_string(info.index); });

TEST_F(EvalRun, HelpOnEveryVerb) {
    for (const char* verb : {"score", "score-series", "track", "sweep", "events"}) {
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
