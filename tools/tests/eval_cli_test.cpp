// telvo-eval end to end: the real binary on small files in a temporary folder, whole outputs
// compared with expectations worked out by hand.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

    // Runs telvo-eval in the case folder.
    Outcome run(const std::string& args) {
        const std::string command = "cd '" + dir.string() + "' && " + TELVO_EVAL_BINARY + " " +
                                    args + " >stdout.txt 2>stderr.txt </dev/null";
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

    fs::path dir;
};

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
    EXPECT_EQ(o.out,
              "snapshots = 3\nlineages = 3\nbirth events = 1\ndeath events = 1\n"
              "continuation events = 2\ngrowth events = 1\ncontraction events = 0\n"
              "merge events = 0\nsplit events = 0\noutput = out\n");
    EXPECT_EQ(slurp(dir / "out" / "events.tsv"),
              "snapshot\tevent\tbefore\tafter\tsize_before\tsize_after\tjaccard\n"
              "1\tbirth\t\t3\t\t3\t0\n"
              "1\tdeath\t2\t\t3\t\t0\n"
              "1\tcontinuation\t1\t1\t3\t3\t1\n"
              "2\tcontinuation\t3\t3\t3\t3\t1\n"
              "2\tgrowth\t1\t1\t3\t5\t0.6\n");
    EXPECT_EQ(slurp(dir / "out" / "summary.tsv"),
              "snapshot\tnodes\tedges\tcommunities\tempty_ids\tcoverage\tmean_size\tlargest"
              "\tmean_memberships\tbirths\tdeaths\tcontinuations\tgrowths\tcontractions\tmerges"
              "\tsplits\tdelta\tavg_density\n"
              "0\t8\t7\t2\t0\t0.75\t3\t3\t1\t0\t0\t0\t0\t0\t0\t0\t\t\n"
              "1\t8\t7\t2\t1\t0.75\t3\t3\t1\t1\t1\t1\t0\t0\t0\t0\t2\t0.666667\n"
              "2\t8\t8\t2\t1\t1\t4\t5\t1\t0\t0\t1\t1\t0\t0\t0\t1.8\t0.6\n");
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

TEST_F(EvalRun, ScoreSeriesAgainstIdenticalTruthScoresOneOnEverySnapshot) {
    writeRun();
    write("T_0.cover", "1 2 3\n4 5 6\n");
    write("T_1.cover", "1 2 3\n7 8 9\n");
    write("T_2.cover", "1 2 3 5 6\n7 8 9\n");
    const Outcome o = run("score-series run_0.txt 2 0.7 T");
    ASSERT_EQ(o.status, 0) << o.err;
    // The node set is every node with a link: 8 in each snapshot.
    EXPECT_EQ(o.out,
              "snapshot\tnodes\tfound_communities\ttruth_communities\tnmi_max\tnmi_lfk\tomega"
              "\tf1_found\tf1_truth\tf1\ttruth_nodes_in_no_found\tfound_empty_lines\n"
              "0\t8\t2\t2\t1\t1\t1\t1\t1\t1\t0\t0\n"
              "1\t8\t2\t2\t1\t1\t1\t1\t1\t1\t0\t1\n"
              "2\t8\t2\t2\t1\t1\t1\t1\t1\t1\t0\t1\n");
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
    for (const char* verb : {"score", "score-series", "track", "events"}) {
        const Outcome o = run(std::string(verb) + " --help");
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out.rfind(std::string("Usage: telvo-eval ") + verb + " ", 0), 0u) << o.out;
    }
    const Outcome o = run("--help");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out.rfind("Usage: telvo-eval <verb>", 0), 0u);
}

}  // namespace
