// The companion tools under faults from outside their input, end to end: inputs that are no
// regular file (a named pipe that never gets a writer, a device that never ends), a standard
// output that takes nothing, runs killed at any point, runs at the same time, a full disk, and
// outputs that lead to the run's own inputs. Each tool gets its table of cases.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/end_to_end.h"

namespace {

namespace fs = std::filesystem;

using telvo::tools::test::filesBelow;
using telvo::tools::test::Outcome;
using telvo::tools::test::slurp;

// Every entry of folder, by name (relative, folders included as names only).
std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        names.insert(fs::relative(entry.path(), folder).string());
    }
    return names;
}

// Starts binary with args in folder, standard input and output on /dev/null; returns its id.
pid_t start(const fs::path& folder, const std::string& binary,
            const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        std::vector<std::string> all = {binary};
        all.insert(all.end(), args.begin(), args.end());
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (chdir(folder.c_str()) != 0) _exit(126);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

int waitFor(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

bool endedWell(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// Two runs of binary in folder started together, one with args a and one with args b: both
// must end well.
void runBothAtOnce(const fs::path& folder, const std::string& binary,
                   const std::vector<std::string>& a, const std::vector<std::string>& b) {
    const pid_t first = start(folder, binary, a);
    const pid_t second = start(folder, binary, b);
    EXPECT_TRUE(endedWell(waitFor(first)));
    EXPECT_TRUE(endedWell(waitFor(second)));
}

// Watches folder while the process runs and kills it (SIGKILL) at the changes-th change it
// sees: an entry that appears or goes, or one whose size or inode changes. Returns false when
// the process ended first.
bool killAtChange(pid_t pid, const fs::path& folder, int changes) {
    std::map<std::string, std::pair<off_t, ino_t>> seen;
    int count = 0;
    for (;;) {
        std::map<std::string, std::pair<off_t, ino_t>> now;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(folder, ignored)) {
            struct stat info {};
            if (lstat(entry.path().c_str(), &info) == 0) {
                now[entry.path().filename().string()] = {info.st_size, info.st_ino};
            }
        }
        if (now != seen && !seen.empty()) ++count;
        seen = std::move(now);
        if (count >= changes) {
            kill(pid, SIGKILL);
            waitFor(pid);
            return true;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return false;
    }
}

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

    // Three snapshots, run_*, with their communities as telvo leaves them: two triangles; a
    // node joins the second; the second splits off.
    void writeThreeSnapshots() {
        write("run_0.txt", "1 2\n2 3\n1 3\n4 5\n5 6\n4 6\n");
        write("run_1.txt", "7 4\n7 5\n");
        write("run_2.txt", "");
        write("run_0_CID_TELVO_70.txt", "1 2 3 \n4 5 6 \n");
        write("run_1_CID_TELVO_70.txt", "1 2 3 \n4 5 6 7 \n");
        write("run_2_CID_TELVO_70.txt", "1 2 3 \n4 5 7 \n\n");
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
// such a run with status 1 and one line on standard error, with the reason of the first write
// that failed (drift's table fails long before the end, and its line came without one).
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
    {"eval_drift", TELVO_EVAL_BINARY, "drift run 1 0.7 --out d --jobs 1", "telvo-eval drift"},
    {"eval_recompute", TELVO_EVAL_BINARY, "recompute run 1 0.7 --jobs 1", "telvo-eval recompute"},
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
    write("run_0.txt", "1 2\n2 3\n1 3\n");
    write("run_1.txt", "");
    write("run_0_CID_TELVO_70.txt", "1 2 3 \n");
    write("run_1_CID_TELVO_70.txt", "1 2 3 \n");
    Outcome o = shell(timed(c.binary, c.args) + " >/dev/full");
    EXPECT_EQ(o.status, 1);
    // drift's verdict goes to standard error, which takes it.
    const std::string verdict = "telvo-eval drift: run_0.txt: ";
    if (o.err.rfind(verdict, 0) == 0) o.err.erase(0, o.err.find('\n') + 1);
    EXPECT_EQ(o.err,
              std::string(c.err) + ": cannot write the standard output: No space left on device\n");
}

INSTANTIATE_TEST_SUITE_P(Tools, StandardOutputThatTakesNothing, ::testing::ValuesIn(LOST_OUTPUTS),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- telvo-gen: the series is one unit ----------------------------------------------------
//
// telvo-gen wrote each file in place: a kill left cut files (headline_0.txt at 2,097,152 of
// 4,826,524 bytes) or a series of two runs, two runs at once left files matching neither, a
// full disk left the part that fit, and a link planted at a file's name had its target
// overwritten. It now writes like telvo-prep: every file to a temporary name of its own,
// then the manifest, the other files and the base file renamed into place.
class GenSeries : public ToolRun {
protected:
    static constexpr const char* OPTIONS = "--preset small --n 3000 --snapshots 6 --quiet";

    void SetUp() override {
        ToolRun::SetUp();
        for (const char* seed : {"1", "2"}) {
            const fs::path out = dir / (std::string("ref") + seed);
            ASSERT_EQ(shell(timed(TELVO_GEN_BINARY, std::string(OPTIONS) + " --seed " + seed +
                                                        " --out " + out.string()))
                          .status,
                      0);
            std::map<std::string, std::string> files = filesBelow(out);
            files.erase("small.series");  // it names its folder
            references.push_back(std::move(files));
            fs::remove_all(out);
        }
        fs::create_directories(dir / "out");
    }

    std::vector<std::string> gen(const char* seed) const {
        std::vector<std::string> args = {"--preset", "small",  "--n", "3000",  "--snapshots", "6",
                                         "--quiet",  "--seed", seed,  "--out", "out"};
        return args;
    }

    // A killed run's temporary files, and its probe of the folder.
    static bool isTemporary(const std::string& name) {
        return name.find(".telvo-gen-partial-") != std::string::npos ||
               name.rfind(".telvo-gen-probe-", 0) == 0;
    }

    // What any stop may leave in out/: under a real name only files of one of the two
    // series, complete; and a base file only beside the whole of one series and its
    // manifest. Returns whether the base file stands.
    bool checkOut(const std::string& when) {
        const fs::path out = dir / "out";
        std::map<std::string, std::string> real;
        for (const auto& [name, text] : filesBelow(out)) {
            if (!isTemporary(name)) real[name] = text;
        }
        for (const auto& [name, text] : real) {
            if (name == "small.series") continue;
            EXPECT_TRUE(references[0].count(name) != 0) << name << " " << when;
            EXPECT_TRUE((references[0].count(name) && references[0].at(name) == text) ||
                        (references[1].count(name) && references[1].at(name) == text))
                << name << " is no complete file of either series " << when;
        }
        if (real.count("small_0.txt") == 0) return false;
        EXPECT_TRUE(real.count("small.series") != 0) << when;
        real.erase("small.series");
        EXPECT_TRUE(real == references[0] || real == references[1])
            << "a base file beside a mixed series " << when;
        return true;
    }

    std::vector<std::map<std::string, std::string>> references;  // seed 1, seed 2
};

// Runs over the same folder killed at the first, second, ... change a watcher of the folder
// sees, alternating the seed; after each, the folder holds one series whole, or no base file.
TEST_F(GenSeries, AKilledRunLeavesOneSeriesWholeOrNoBaseFile) {
    ASSERT_TRUE(endedWell(waitFor(start(dir, TELVO_GEN_BINARY, gen("1")))));
    ASSERT_TRUE(checkOut("after a whole run"));
    int kills = 0;
    for (int changes = 1; changes <= 24; ++changes) {
        const pid_t pid = start(dir, TELVO_GEN_BINARY, gen(changes % 2 == 0 ? "1" : "2"));
        kills += killAtChange(pid, dir / "out", changes) ? 1 : 0;
        checkOut("after a kill at change " + std::to_string(changes));
    }
    EXPECT_GT(kills, 0);
    // A run after the kills writes its series whole among their leftovers.
    ASSERT_TRUE(endedWell(waitFor(start(dir, TELVO_GEN_BINARY, gen("2")))));
    EXPECT_TRUE(checkOut("after a whole run among leftovers"));
    std::map<std::string, std::string> real;
    for (const auto& [name, text] : filesBelow(dir / "out")) {
        if (!isTemporary(name) && name != "small.series") real[name] = text;
    }
    EXPECT_TRUE(real == references[1]);
}

// Two runs with other seeds at once: both end well, and the folder holds the series of one
// of them, whole, with no temporary file.
TEST_F(GenSeries, TwoRunsAtOnceLeaveOneSeriesWhole) {
    for (int round = 0; round < 8; ++round) {
        runBothAtOnce(dir, TELVO_GEN_BINARY, gen("1"), gen("2"));
        EXPECT_TRUE(checkOut("after round " + std::to_string(round)));
        for (const std::string& name : entries(dir / "out")) {
            EXPECT_FALSE(isTemporary(name)) << name;
        }
    }
}

// A full disk (a file size limit, with SIGXFSZ ignored so that the write fails) at the first
// file and at the last: the run fails naming the file, and the earlier series stands as it
// was, with no temporary file.
TEST_F(GenSeries, AFullDiskLeavesTheEarlierSeriesAsItWas) {
    ASSERT_TRUE(endedWell(waitFor(start(dir, TELVO_GEN_BINARY, gen("1")))));
    const std::map<std::string, std::string> before = filesBelow(dir / "out");
    const std::uint64_t base = references[1].at("small_0.txt").size();
    // ulimit -f counts blocks of 512 bytes in the shell std::system runs.
    const struct {
        std::uint64_t blocks;
        const char* options;
        const char* file;
    } cases[] = {
        {base / 1024, "", "small_0.txt"},
        {base / 512 + 1, " --lfr-files", "network.dat"},
    };
    for (const auto& c : cases) {
        const Outcome o = shell(
            "trap '' XFSZ; ulimit -f " + std::to_string(c.blocks) + "; " +
            timed(TELVO_GEN_BINARY, std::string(OPTIONS) + " --seed 2 --out out" + c.options));
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err,
                  std::string("telvo-gen: cannot write out/") + c.file + ": File too large\n");
        EXPECT_EQ(filesBelow(dir / "out"), before) << c.file;
    }
}

// A shorter series over a longer one: the files the earlier manifest listed and this run does
// not write go (they would pass for its own), and nothing else, not even a file a manifest
// edited by hand names outside the prefix's files.
TEST_F(GenSeries, AShorterSeriesRemovesTheEarlierOnesFilesAndNothingElse) {
    ASSERT_TRUE(endedWell(waitFor(start(dir, TELVO_GEN_BINARY, gen("1")))));
    write("victim.txt", "keep\n");
    write("out/small_notes.txt", "keep\n");
    std::string manifest = slurp(dir / "out" / "small.series");
    const std::string sum(64, 'a');
    manifest.insert(manifest.rfind("end\t"), "file\t../victim.txt\t5\t" + sum + "\n");
    const std::size_t end = manifest.rfind("end\t");
    const int files = std::atoi(manifest.c_str() + end + 4);
    manifest = manifest.substr(0, end) + "end\t" + std::to_string(files + 1) + "\n";
    write("out/small.series", manifest);
    const Outcome o = shell(timed(TELVO_GEN_BINARY,
                                  "--preset small --n 3000 --snapshots 3 "
                                  "--quiet --seed 1 --out out"));
    ASSERT_EQ(o.status, 0) << o.err;
    std::set<std::string> expected = {"small.series", "small_events.tsv", "small_notes.txt"};
    for (int k = 0; k <= 3; ++k) {
        expected.insert("small_" + std::to_string(k) + ".txt");
        expected.insert("small_" + std::to_string(k) + ".cover");
    }
    EXPECT_EQ(entries(dir / "out"), expected);
    EXPECT_EQ(slurp(dir / "victim.txt"), "keep\n");
}

// telvo-eval recompute's static covers of an earlier series stayed beside a new one, and
// track --covers static read them as its covers. A new series removes the static covers of
// its prefix's snapshots (a link among them as a link); telvo's own community files and
// every other name stay.
TEST_F(GenSeries, ANewSeriesRemovesTheStaticCoversOfTheEarlierOneAndNothingElse) {
    ASSERT_TRUE(endedWell(waitFor(start(dir, TELVO_GEN_BINARY, gen("1")))));
    const Outcome recompute = shell(timed(TELVO_EVAL_BINARY, "recompute out/small 6 0.7"));
    ASSERT_EQ(recompute.status, 0) << recompute.err;
    ASSERT_TRUE(fs::exists(dir / "out" / "small_6_CID_STATIC_70.txt"));
    const std::string keep = "1 2 3\n";
    for (const char* name :
         {"out/small_0_CID_TELVO_70.txt", "out/small_02_CID_STATIC_70.txt",
          "out/small2_1_CID_STATIC_70.txt", "out/other_1_CID_STATIC_70.txt",
          "out/small_1_CID_STATIC_70.txt.bak", "out/small_1_CID_STATIC_x.txt",
          "out/small_1_CID_STATIC_70.txt.tmp99", "small_1_CID_STATIC_70.txt", "victim.txt"}) {
        write(name, keep);
    }
    write("out/small_9_CID_STATIC_70.txt", keep);  // beyond the last snapshot
    write("out/small_2_CID_STATIC_-5.txt", keep);  // a negative threshold's
    fs::remove(dir / "out" / "small_3_CID_STATIC_70.txt");
    fs::create_symlink("../victim.txt", dir / "out" / "small_3_CID_STATIC_70.txt");
    fs::create_directories(dir / "out" / "small_4_CID_STATIC_50.txt");
    const auto names = [&] {  // entries() would name the link by its target
        std::set<std::string> found;
        for (const auto& e : fs::directory_iterator(dir / "out")) found.insert(e.path().filename());
        return found;
    };
    const std::set<std::string> before = names();
    ASSERT_TRUE(endedWell(waitFor(start(dir, TELVO_GEN_BINARY, gen("2")))));
    std::set<std::string> expected;
    for (const std::string& name : before) {
        if (name.find("_CID_STATIC_") == std::string::npos) expected.insert(name);
    }
    for (const char* name :
         {"small_02_CID_STATIC_70.txt", "small2_1_CID_STATIC_70.txt", "other_1_CID_STATIC_70.txt",
          "small_1_CID_STATIC_70.txt.bak", "small_1_CID_STATIC_x.txt",
          "small_1_CID_STATIC_70.txt.tmp99", "small_4_CID_STATIC_50.txt"}) {
        expected.insert(name);
    }
    EXPECT_EQ(names(), expected);
    for (const char* name : {"out/small_0_CID_TELVO_70.txt", "small_1_CID_STATIC_70.txt",
                             "victim.txt", "out/small_1_CID_STATIC_70.txt.bak"}) {
        EXPECT_EQ(slurp(dir / name), keep) << name;
    }
    const Outcome track = shell(timed(TELVO_EVAL_BINARY, "track out/small 6 0.7 --covers static"));
    EXPECT_EQ(track.status, 1);
    EXPECT_EQ(track.err,
              "telvo-eval track: cannot open out/small_0_CID_STATIC_70.txt: No such file or "
              "directory\n");
}

// A link planted at a file's name is replaced, and what it led to stays as it was.
TEST_F(GenSeries, APlantedLinkIsReplacedNotFollowed) {
    write("target.txt", "keep\n");
    fs::create_symlink("../target.txt", dir / "out" / "small_2.txt");
    fs::create_symlink("../target.txt", dir / "out" / "small.series");
    ASSERT_TRUE(endedWell(waitFor(start(dir, TELVO_GEN_BINARY, gen("1")))));
    EXPECT_EQ(slurp(dir / "target.txt"), "keep\n");
    EXPECT_FALSE(fs::is_symlink(dir / "out" / "small_2.txt"));
    EXPECT_TRUE(checkOut("after a run over planted links"));
}

// ---- telvo-eval track: the folder is one unit ------------------------------------------------
//
// Killed during its renames, track left files of two runs side by side (11 new, 17 old), and
// the readers of the folder took them. The folder now gets a manifest, track.series, renamed
// in before the other files, and every reader of a track folder checks it.
class TrackFolder : public ToolRun {
protected:
    void SetUp() override {
        ToolRun::SetUp();
        writeThreeSnapshots();
        for (const char* way : {"a", "b"}) {
            ASSERT_EQ(shell(timed(TELVO_EVAL_BINARY, args(way))).status, 0);
            std::map<std::string, std::string> files = filesBelow(dir / "out");
            files.erase("track.series");  // it holds the command line
            references.push_back(std::move(files));
            fs::remove_all(dir / "out");
        }
        ASSERT_NE(references[0], references[1]);
    }

    // Two runs over the same files whose folders differ in every file.
    static std::string args(const std::string& way) {
        return way == "a" ? "track run 2 0.7 --out out --title A --jaccard 0.3"
                          : "track run 2 0.7 --out out --title B --jaccard 0.9";
    }
    static std::vector<std::string> argv(const std::string& way) {
        std::vector<std::string> words;
        std::istringstream in(args(way));
        for (std::string w; in >> w;) words.push_back(w);
        return words;
    }

    // The folder's reader: events, reading the folder on both sides.
    Outcome readFolder() {
        return shell(timed(TELVO_EVAL_BINARY, "events out/events.tsv out/events.tsv"));
    }

    // Under real names only complete files of one of the two runs; and a folder that its
    // reader takes is the whole of one of them.
    void checkOut(const std::string& when) {
        std::map<std::string, std::string> real;
        for (const auto& [name, text] : filesBelow(dir / "out")) {
            if (name.find(".tmp") == std::string::npos && name != "track.series") {
                real[name] = text;
            }
        }
        for (const auto& [name, text] : real) {
            EXPECT_TRUE((references[0].count(name) && references[0].at(name) == text) ||
                        (references[1].count(name) && references[1].at(name) == text))
                << name << " " << when;
        }
        const Outcome o = readFolder();
        if (o.status == 0) {
            EXPECT_TRUE(real == references[0] || real == references[1])
                << "a mixed folder read " << when;
        } else {
            EXPECT_NE(o.err.find("run telvo-eval track again"), std::string::npos)
                << o.err << " " << when;
        }
    }

    std::vector<std::map<std::string, std::string>> references;  // a, b
};

// Runs killed at the first, second, ... change a watcher of the folder sees, alternating
// between the two.
TEST_F(TrackFolder, AKilledRunLeavesAFolderItsReaderTakesWholeOrRefuses) {
    ASSERT_EQ(shell(timed(TELVO_EVAL_BINARY, args("a"))).status, 0);
    for (int changes = 1; changes <= 16; ++changes) {
        const pid_t pid = start(dir, TELVO_EVAL_BINARY, argv(changes % 2 == 0 ? "a" : "b"));
        killAtChange(pid, dir / "out", changes);
        checkOut("after a kill at change " + std::to_string(changes));
    }
}

// Two runs at once over one folder: both end well, one of them whole.
TEST_F(TrackFolder, TwoRunsAtOnceLeaveOneWhole) {
    for (int round = 0; round < 8; ++round) {
        runBothAtOnce(dir, TELVO_EVAL_BINARY, argv("a"), argv("b"));
        checkOut("after round " + std::to_string(round));
        EXPECT_EQ(readFolder().status, 0);
    }
}

// A file of a track folder edited by hand is refused by the folder's readers.
TEST_F(TrackFolder, AFileEditedByHandIsRefused) {
    ASSERT_EQ(shell(timed(TELVO_EVAL_BINARY, args("a"))).status, 0);
    write("out/communities/2.txt", "1\t1 2 3\n");
    const Outcome read = readFolder();
    EXPECT_EQ(read.status, 1);
    EXPECT_EQ(read.err.rfind("telvo-eval events: out/track.series: out/communities/2.txt is not "
                             "the file of this series",
                             0),
              0u)
        << read.err;
}

// ---- every writer of a set: a folder at one of its names ------------------------------------
//
// A folder at a name the set renames onto stopped the commit half-way: telvo-gen ("cannot
// write ./sample_3.txt: Is a directory"), telvo-prep and track had put their new manifest
// beside a mix by then and removed the base file, recompute had renamed its first static
// covers. Every name is now checked before the first removal or rename: the run fails naming
// the folder, and every file stands as it was, with no temporary file.
struct FolderCase {
    const char* label;
    const char* binary;
    const char* earlier;  // the run that wrote the files, in the case folder
    const char* folder;   // the file a folder replaces
    const char* again;    // the run that meets the folder
    const char* err;
};

#define GEN_RUN "--preset small --n 3000 --snapshots 6 --quiet --out out --seed "
const FolderCase FOLDERS_AT_NAMES[] = {
    {"gen_change_file", TELVO_GEN_BINARY, GEN_RUN "1", "out/small_4.txt", GEN_RUN "2",
     "telvo-gen: cannot write out/small_4.txt: Is a directory\n"},
    {"gen_base_file", TELVO_GEN_BINARY, GEN_RUN "1", "out/small_0.txt", GEN_RUN "2",
     "telvo-gen: cannot write out/small_0.txt: Is a directory\n"},
    {"gen_manifest", TELVO_GEN_BINARY, GEN_RUN "1", "out/small.series", GEN_RUN "2",
     "telvo-gen: cannot write out/small.series: Is a directory\n"},
    {"prep_map", TELVO_PREP_BINARY, "static a.txt g", "g.ids", "static b.txt g",
     "telvo-prep: cannot write g.ids: Is a directory\n"},
    {"track_community_file", TELVO_EVAL_BINARY, "track run 2 0.7 --out out --jaccard 0.3",
     "out/communities/1.txt", "track run 2 0.7 --out out --jaccard 0.9",
     "telvo-eval track: cannot write out/communities/1.txt: Is a directory\n"},
    {"recompute_last_cover", TELVO_EVAL_BINARY, "recompute run 2 0.3 --jobs 1",
     "run_2_CID_STATIC_30.txt", "recompute run 2 0.3 --jobs 1",
     "telvo-eval recompute: cannot write run_2_CID_STATIC_30.txt: Is a directory\n"},
};
#undef GEN_RUN

// Every regular file below folder: its content and its inode, which a rename changes even
// when the new file is the same.
std::map<std::string, std::pair<std::string, ino_t>> standing(const fs::path& folder) {
    std::map<std::string, std::pair<std::string, ino_t>> files;
    for (const auto& [name, text] : filesBelow(folder)) {
        struct stat info {};
        lstat((folder / name).c_str(), &info);
        files[name] = {text, info.st_ino};
    }
    return files;
}

class FolderAtAName : public ToolRun, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(FolderAtAName, StopsTheRunBeforeAnyFileIsReplaced) {
    const FolderCase& c = GetParam();
    write("a.txt", "a b\nb c\n");
    write("b.txt", "x y\ny z\n");
    writeThreeSnapshots();
    ASSERT_EQ(shell(timed(c.binary, c.earlier)).status, 0);
    fs::remove(dir / c.folder);
    fs::create_directories(dir / c.folder / "inside");
    const auto before = standing(dir);
    const std::set<std::string> names = entries(dir);
    const Outcome o = shell(timed(c.binary, c.again));
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, c.err);
    EXPECT_TRUE(standing(dir) == before) << "a file was replaced or removed";
    EXPECT_EQ(entries(dir), names);
}

INSTANTIATE_TEST_SUITE_P(Writers, FolderAtAName, ::testing::ValuesIn(FOLDERS_AT_NAMES),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- telvo-eval track: no output is an input ------------------------------------------------
//
// track --log out/summary.tsv --out out overwrote its log with the summary and exited 0, and
// a log at out/communities/12.txt was removed as a file of an earlier, longer run. A file to
// write or remove that is, under any name, a file the run reads is refused before anything is
// written (status 2), and every file stays as it was.
struct TrackConflict {
    const char* label;
    const char* make;  // shell commands, in the case folder
    const char* args;  // after "track run 2 0.7 --out out"
    const char* err;
};

const TrackConflict TRACK_CONFLICTS[] = {
    {"log_is_the_summary", "mkdir -p out && cp log.txt out/summary.tsv", "--log out/summary.tsv",
     "telvo-eval track: out/summary.tsv is an input of this run (--log) and would be replaced; "
     "choose another --out"},
    {"log_is_a_stale_cover", "mkdir -p out/communities && cp log.txt out/communities/12.txt",
     "--log out/communities/12.txt",
     "telvo-eval track: out/communities/12.txt is an input of this run (--log) and would be "
     "removed as a file of an earlier, longer run; choose another --out"},
    {"link_to_the_log", "mkdir -p out && ln -s ../log.txt out/events.tsv", "--log log.txt",
     "telvo-eval track: out/events.tsv leads to log.txt, an input of this run (--log), and would "
     "be "
     "replaced; choose another --out"},
    {"hard_link_to_a_snapshot", "mkdir -p out && ln run_1.txt out/series.svg", "",
     "telvo-eval track: out/series.svg leads to run_1.txt, an input of this run, and would be "
     "replaced; choose another --out"},
    {"link_to_a_community_file",
     "mkdir -p out/communities && ln -s ../../run_2_CID_TELVO_70.txt out/communities/0.txt", "",
     "telvo-eval track: out/communities/0.txt leads to run_2_CID_TELVO_70.txt, an input of this "
     "run, "
     "and would be replaced; choose another --out"},
};

class TrackOutputThatIsAnInput : public TrackFolder,
                                 public ::testing::WithParamInterface<TrackConflict> {};

TEST_P(TrackOutputThatIsAnInput, IsRefusedBeforeAnythingIsWritten) {
    const TrackConflict& c = GetParam();
    write("log.txt", "numCOM = 2\n");
    ASSERT_EQ(shell(c.make).status, 0);
    const std::map<std::string, std::string> before = filesBelow(dir);
    const std::set<std::string> names = entries(dir);
    const Outcome o =
        shell(timed(TELVO_EVAL_BINARY, std::string("track run 2 0.7 --out out ") + c.args));
    EXPECT_EQ(o.err, std::string(c.err) + "\n");
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(filesBelow(dir), before);
    EXPECT_EQ(entries(dir), names);
}

INSTANTIATE_TEST_SUITE_P(Cases, TrackOutputThatIsAnInput, ::testing::ValuesIn(TRACK_CONFLICTS),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- telvo-eval sweep: a signal ends the child too ------------------------------------------
//
// sweep killed by SIGTERM, SIGINT or SIGHUP left its telvo child running (its parent then
// init) into the abandoned scratch folder. The signal is now passed on to the child, which
// is waited for, the scratch folder is removed, and sweep ends by the same signal. A telvo
// that waits stands in for a long static stage: sweep finds it in TELVO_BIN_DIR.
class SweepSignal : public ToolRun, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        ToolRun::SetUp();
        write("g_0.txt", "1 2\n2 3\n1 3\n");
        write("bin/telvo",
              "#!/bin/sh\necho $$ > '" + (dir / "child.pid").string() + "'\nexec sleep 60\n");
        fs::permissions(dir / "bin" / "telvo", fs::perms::owner_all);
        fs::create_directories(dir / "tmp");
    }
    void TearDown() override {
        if (child > 0) kill(child, SIGKILL);  // what an old sweep left behind
        ToolRun::TearDown();
    }
    pid_t child = 0;
};

TEST_P(SweepSignal, EndsTheChildRemovesTheScratchFolderAndEndsBySignal) {
    const int signal = GetParam();
    const pid_t sweep = fork();
    if (sweep == 0) {
        // A test started in the background may inherit these ignored; sweep keeps an ignored
        // signal ignored, as a user's nohup asks.
        for (const int s : {SIGTERM, SIGINT, SIGHUP}) std::signal(s, SIG_DFL);
        setenv("TELVO_BIN_DIR", (dir / "bin").c_str(), 1);
        setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        if (chdir(dir.c_str()) != 0) _exit(126);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        execl(TELVO_EVAL_BINARY, TELVO_EVAL_BINARY, "sweep", "g_0.txt", "0.5", nullptr);
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (slurp(dir / "child.pid").empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    child = static_cast<pid_t>(std::atoi(slurp(dir / "child.pid").c_str()));
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // past the child's exec
    kill(sweep, signal);
    const int status = waitFor(sweep);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    // The child was waited for by sweep, so it is gone (not even a zombie of init).
    EXPECT_NE(kill(child, 0), 0) << "telvo left running";
    if (kill(child, 0) != 0) child = 0;
    EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "scratch folder left";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SweepSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP), [](const auto& info) {
        return std::string(info.param == SIGTERM ? "term" : info.param == SIGINT ? "int" : "hup");
    });

// ---- telvo-prep back: community files of another series, and binary ones ---------------------
class BackRun : public ToolRun {
protected:
    // Series g of a graph with the labels given, and telvo's files of it.
    void seriesWithResults(const std::string& folder, const std::string& labels) {
        std::istringstream in(labels);
        std::vector<std::string> l;
        for (std::string w; in >> w;) l.push_back(w);
        // two triangles sharing the edge 1-2: a, b, c and a, b, d
        write(folder + "/in.txt", l[0] + " " + l[1] + "\n" + l[1] + " " + l[2] + "\n" + l[0] + " " +
                                      l[2] + "\n" + l[0] + " " + l[3] + "\n" + l[1] + " " + l[3] +
                                      "\n");
        ASSERT_EQ(
            shell("cd " + folder + " && " + timed(TELVO_PREP_BINARY, "static in.txt g")).status, 0);
        ASSERT_EQ(shell("cd " + folder + " && " + timed(TELVO_BINARY, "g_0.txt 1 0.7")).status, 0);
    }
};

// Another graph's whole series copied over the folder (map, manifest, snapshot files), the
// earlier community files left: back labelled them with the other graph's labels and exited
// 0. Those files are older than the series that stands, which back now refuses, naming the
// file; telvo run again on the series mends it.
TEST_F(BackRun, CommunityFilesOfAnotherSeriesAreRefused) {
    seriesWithResults("a", "a1 a2 a3 a4");
    seriesWithResults("b", "b1 b2 b3 b4");
    ASSERT_EQ(shell("cd a && " + timed(TELVO_PREP_BINARY, "back g 1 0.7")).status, 0);
    for (const char* copy : {"cp", "cp -p"}) {
        ASSERT_EQ(shell(std::string(copy) + " b/g_0.txt b/g_1.txt b/g.ids b/g.series a/").status,
                  0);
        const Outcome o = shell("cd a && " + timed(TELVO_PREP_BINARY, "back g 1 0.7"));
        EXPECT_EQ(o.status, 1) << copy;
        EXPECT_EQ(o.err.rfind("telvo-prep: g_0_CID_TELVO_70.txt is older than ", 0), 0u) << o.err;
        EXPECT_NE(o.err.find("so telvo did not compute it from this series"), std::string::npos);
        EXPECT_EQ(slurp(dir / "a" / "g_0_CID_TELVO_70.labels.txt").find("b1"), std::string::npos);
    }
    ASSERT_EQ(shell("cd a && " + timed(TELVO_BINARY, "g_0.txt 1 0.7")).status, 0);
    const Outcome o = shell("cd a && " + timed(TELVO_PREP_BINARY, "back g 1 0.7"));
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(slurp(dir / "a" / "g_0_CID_TELVO_70.labels.txt").find("b1"), std::string::npos);
}

// A community file of binary bytes: back's message quoted them as they were, control
// characters included. The file is refused as no text, naming the first such byte, and a
// byte that is no UTF-8 in an id is quoted as \xNN.
TEST_F(BackRun, BinaryBytesNeverReachTheMessage) {
    seriesWithResults(".", "a b c d");
    write("g_0_CID_TELVO_70.txt", "1 2\x1b[2J\x07 3\n");
    Outcome o = shell(timed(TELVO_PREP_BINARY, "back g 1 0.7"));
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "telvo-prep: g_0_CID_TELVO_70.txt:1: not a text file (byte 0x1b)\n");
    write("g_0_CID_TELVO_70.txt", "1 \xff\xfe\xc3\xa9 3\n");
    o = shell(timed(TELVO_PREP_BINARY, "back g 1 0.7"));
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err,
              "telvo-prep: g_0_CID_TELVO_70.txt:1: node id \\xff\\xfe\xc3\xa9 is not in g.ids\n");
}

}  // namespace
