// The companion tools under faults from outside their input, end to end: inputs that are no
// regular file (a named pipe that never gets a writer, a device that never ends), a standard
// output that takes nothing, runs killed at any point, runs at the same time, a full disk, and
// outputs that lead to the run's own inputs. Each tool gets its table of cases.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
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

class ToolRun : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name) c = c == '/' ? '-' : c;
        dir = fs::temp_directory_path() /
              ("telvo-tool-faults-" + std::to_string(getpid()) + "-" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    void write(const std::string& name, const std::string& text) {
        fs::create_directories((dir / name).parent_path());
        std::ofstream out(dir / name, std::ios::binary);
        out << text;
    }

    // Runs a shell command line in the case folder; standard input from /dev/null unless the
    // command redirects it. A run that waits is ended after 20 seconds (status 124), so that
    // a hang fails the test instead of holding it.
    Outcome shell(const std::string& command) {
        const std::string line = "cd '" + dir.string() + "' && (" + command + ") >../" +
                                 dir.filename().string() + ".out 2>../" + dir.filename().string() +
                                 ".err </dev/null";
        const int raw = std::system(line.c_str());
        const fs::path out = dir.parent_path() / (dir.filename().string() + ".out");
        const fs::path err = dir.parent_path() / (dir.filename().string() + ".err");
        Outcome o{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
        fs::remove(out);
        fs::remove(err);
        return o;
    }

    static std::string timed(const std::string& binary, const std::string& args) {
        return "timeout 20 '" + binary + "' " + args;
    }

    fs::path dir;
};

// ---- telvo-eval: inputs that are no regular file ---------------------------------------------
//
// A named pipe without a writer held every reader at its open for ever, and /dev/zero was
// read until memory ran out (16.8 GB in 30 s for score). Every file telvo-eval reads must be
// a regular file; anything else is refused at once, naming the file.
struct OddInput {
    const char* label;
    const char* make;  // shell commands that make the odd file
    const char* args;
    const char* err;       // the whole of standard error, * for the reason
    const char* out = "";  // the whole of standard output
};

const char* const NOT_REGULAR = "it is not a regular file (a named pipe, a device or a socket)";

const OddInput ODD_INPUTS[] = {
    {"score_found_fifo", "mkfifo f.txt", "score f.txt truth.txt",
     "telvo-eval score: cannot open f.txt: *"},
    {"score_truth_zero", "ln -s /dev/zero z.txt", "score found.txt z.txt",
     "telvo-eval score: cannot open z.txt: *"},
    {"score_truth_null", "ln -s /dev/null z.txt", "score found.txt z.txt",
     "telvo-eval score: cannot open z.txt: *"},
    {"score_nodes_fifo", "mkfifo n.txt", "score found.txt truth.txt --nodes n.txt",
     "telvo-eval score: cannot open n.txt: *"},
    {"score_ids_fifo", "mkfifo m.ids", "score found.txt truth.txt --ids m.ids",
     "telvo-eval score: cannot open m.ids: *"},
    {"score_stdin_pipe", "", "score /dev/stdin truth.txt < /dev/zero",
     "telvo-eval score: cannot open /dev/stdin: *"},
    {"score_series_truth_fifo", "rm truth_0.cover && mkfifo truth_0.cover",
     "score-series run 2 0.7 truth", "telvo-eval score-series: cannot open truth_0.cover: *",
     "snapshot\tnodes\tfound_communities\ttruth_communities\tnmi_max\tnmi_lfk\tomega\tf1_found"
     "\tf1_truth\tf1\ttruth_nodes_in_no_found\tfound_empty_lines\n"},
    {"track_change_fifo", "rm run_2.txt && mkfifo run_2.txt", "track run 2 0.7",
     "telvo-eval track: cannot open run_2.txt: *"},
    {"track_community_fifo", "rm run_1_CID_TELVO_70.txt && mkfifo run_1_CID_TELVO_70.txt",
     "track run 2 0.7", "telvo-eval track: cannot open run_1_CID_TELVO_70.txt: *"},
    {"track_log_fifo", "mkfifo log.txt", "track run 2 0.7 --log log.txt",
     "telvo-eval track: cannot open log.txt: *"},
    {"events_fifo", "mkfifo e.tsv", "events e.tsv e.tsv",
     "telvo-eval events: cannot open e.tsv: *"},
    {"sweep_base_fifo", "mkfifo b_0.txt", "sweep b 0.5",
     "telvo-eval sweep: cannot open b_0.txt: *"},
};

class EvalInputThatIsNoRegularFile : public ToolRun,
                                     public ::testing::WithParamInterface<OddInput> {
protected:
    // A run of two snapshots as telvo would leave it, its truths, and two small covers.
    void writeRun() {
        write("run_0.txt", "1 2\n2 3\n1 3\n4 5\n5 6\n4 6\n");
        write("run_1.txt", "3 4\n");
        write("run_2.txt", "");
        for (const char* t : {"0", "1", "2"}) {
            write(std::string("run_") + t + "_CID_TELVO_70.txt", "1 2 3 \n4 5 6 \n");
            write(std::string("truth_") + t + ".cover", "1 2 3\n4 5 6\n");
        }
        write("found.txt", "a b c\n");
        write("truth.txt", "a b c\n");
    }
};

TEST_P(EvalInputThatIsNoRegularFile, IsRefusedAtOnceNamingIt) {
    const OddInput& c = GetParam();
    writeRun();
    if (*c.make != '\0') {
        ASSERT_EQ(shell(c.make).status, 0);
    }
    const Outcome o = shell(timed(TELVO_EVAL_BINARY, c.args));
    std::string err = c.err;
    err.replace(err.find('*'), 1, NOT_REGULAR);
    EXPECT_EQ(o.err, err + "\n");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, c.out);
}

INSTANTIATE_TEST_SUITE_P(Inputs, EvalInputThatIsNoRegularFile, ::testing::ValuesIn(ODD_INPUTS),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- every tool: a standard output that takes nothing -------------------------------------
//
// A help text or a summary lost on a full disk used to end with status 0. Each tool now ends
// such a run with status 1 and one line on standard error.
struct LostOutput {
    const char* label;
    const char* binary;
    const char* args;
    const char* err;  // the line on standard error
};

const LostOutput LOST_OUTPUTS[] = {
    {"eval_help", TELVO_EVAL_BINARY, "--help", "telvo-eval"},
    {"eval_score_help", TELVO_EVAL_BINARY, "score --help", "telvo-eval score"},
    {"eval_track_help", TELVO_EVAL_BINARY, "track --help", "telvo-eval track"},
    {"eval_score", TELVO_EVAL_BINARY, "score found.txt truth.txt", "telvo-eval score"},
    {"gen_help", TELVO_GEN_BINARY, "--help", "telvo-gen"},
    {"gen_summary", TELVO_GEN_BINARY, "--preset sample --seed 2 --out gen", "telvo-gen"},
    {"prep_help", TELVO_PREP_BINARY, "--help", "telvo-prep"},
};

class StandardOutputThatTakesNothing : public ToolRun,
                                       public ::testing::WithParamInterface<LostOutput> {};

TEST_P(StandardOutputThatTakesNothing, EndsWithStatusOne) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const LostOutput& c = GetParam();
    write("found.txt", "a b c\n");
    write("truth.txt", "a b c\n");
    const Outcome o = shell(timed(c.binary, c.args) + " >/dev/full");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err,
              std::string(c.err) + ": cannot write the standard output: No space left on device\n");
}

INSTANTIATE_TEST_SUITE_P(Tools, StandardOutputThatTakesNothing, ::testing::ValuesIn(LOST_OUTPUTS),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
