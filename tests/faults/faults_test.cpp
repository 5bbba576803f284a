// Faults from outside the input, end to end: a full disk, a run killed at any point, reads
// that fail, and a base file that cannot be read twice. Whatever happens, a community file
// under its real name is complete, and one written before stays intact.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/binary_run.h"
#include "support/console_text.h"

namespace {

namespace fs = std::filesystem;
using telvo::test::CLOSING;
using telvo::test::fileLines;
using telvo::test::Files;
using telvo::test::K4;
using telvo::test::k4RunStart;
using telvo::test::Outcome;
using telvo::test::readAll;

// A K4 on 4k+1..4k+4 arriving as change records, node by node; it founds one community.
std::string k4Arrives(std::uint32_t k) {
    const std::uint32_t a = 4 * k + 1;
    std::string out;
    for (std::uint32_t i = 0; i < 4; ++i) {
        for (std::uint32_t j = i + 1; j < 4; ++j) {
            out += std::to_string(a + i) + " " + std::to_string(a + j) + "\n";
        }
    }
    return out;
}

// A community file under its real name: "_CID_TELVO_" and ending in ".txt".
bool isCommunityName(const std::string& name) {
    return name.find("_CID_TELVO_") != std::string::npos && name.size() > 4 &&
           name.compare(name.size() - 4, 4, ".txt") == 0;
}

// A temporary file of one: a community name, ".tmp" and digits (a process id, and an
// attempt number after a dash).
bool isTemporaryName(const std::string& name) {
    const std::size_t at = name.rfind(".tmp");
    if (at == std::string::npos || !isCommunityName(name.substr(0, at))) return false;
    const std::string tail = name.substr(at + 4);
    return !tail.empty() && tail.find_first_not_of("0123456789-") == std::string::npos;
}

std::set<std::string> entries(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class Faults : public telvo::test::BinaryRun {
protected:
    // Runs a shell command in the case folder.
    Outcome runShell(const std::string& command) {
        FILE* pipe = popen(("cd '" + dir.string() + "' && " + command).c_str(), "r");
        std::string out;
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        const int status = pclose(pipe);
        return {telvo::test::maskTimings(out), WEXITSTATUS(status)};
    }
};

// ---- a full disk --------------------------------------------------------------------------
//
// Files of at most 20 bytes: the base's community file (9 bytes) and file 1's (18) fit,
// file 2's (27) does not. The run ends at file 2 with the write message, no part of file 2's
// community file appears under its name, and none is left under another; a complete file of
// an earlier run stays as it was.
TEST_F(Faults, FullDiskLeavesNoPartOfACommunityFile) {
    write("g_0.txt", K4);
    write("g_1.txt", k4Arrives(1));
    write("g_2.txt", k4Arrives(2));
    const std::vector<std::string> args = {"g_0.txt", "2", "0.7"};
    const std::string one = "1 2 3 4 \n";
    const std::string two = one + "5 6 7 8 \n";
    const std::string three = two + "9 10 11 12 \n";
    const std::string upToFile2 =
        k4RunStart() + fileLines(1, "2", 2, "1") + fileLines(2, "3", 3, "1");
    const std::set<std::string> inputs = {"g_0.txt", "g_1.txt", "g_2.txt"};

    Outcome got = runLimited(args, 20);
    EXPECT_EQ(got.out, upToFile2 + "Error: Can not write the community file in printResults()\n");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(communityFiles(),
              (Files{{"g_0_CID_TELVO_70.txt", one}, {"g_1_CID_TELVO_70.txt", two}}));
    std::set<std::string> expected = inputs;
    expected.insert({"g_0_CID_TELVO_70.txt", "g_1_CID_TELVO_70.txt"});
    EXPECT_EQ(entries(dir), expected);

    // a complete run, then the same run on a full disk over its files
    got = runLimited(args, 1 << 20);
    EXPECT_EQ(got.out, upToFile2 + CLOSING);
    EXPECT_EQ(got.status, 0);
    const Files complete = {{"g_0_CID_TELVO_70.txt", one},
                            {"g_1_CID_TELVO_70.txt", two},
                            {"g_2_CID_TELVO_70.txt", three}};
    EXPECT_EQ(communityFiles(), complete);
    got = runLimited(args, 20);
    EXPECT_EQ(got.out, upToFile2 + "Error: Can not write the community file in printResults()\n");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(communityFiles(), complete);
    expected.insert("g_2_CID_TELVO_70.txt");
    EXPECT_EQ(entries(dir), expected);
}

// ---- standard output that cannot be written ------------------------------------------------
//
// The report on standard output is half of a run's result: a run that lost it used to exit 0.
// A failed write of standard output now ends the run with status 1 and one line on standard
// error, before the next community file; the files written before stay as they are.

std::string consoleLost(const char* reason) {
    return std::string("Error: can not write standard output (") + reason +
           "); the run stops here, and the community files written so far are complete\n";
}

// /dev/full takes no byte and a closed standard output none either: the first flushed line
// fails, before any community file.
TEST_F(Faults, StandardOutputThatTakesNothingEndsTheRunAtOnce) {
    write("g_0.txt", K4);
    write("g_1.txt", k4Arrives(1));
    const std::string telvo = "'" TELVO_BINARY "' g_0.txt 1 0.7";
    if (fs::exists("/dev/full")) {
        const Outcome got = runShell(telvo + " >/dev/full 2>err.txt");
        EXPECT_EQ(got.status, 1);
        EXPECT_EQ(readAll(dir / "err.txt"), consoleLost("No space left on device"));
    }
    Outcome got = runShell(telvo + " >&- 2>err.txt");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(readAll(dir / "err.txt"), consoleLost("Bad file descriptor"));
    // A usage line that cannot be written is lost like any other: status 1, not 2.
    got = runShell("'" TELVO_BINARY "' g_0.txt 1 0.7abc >&- 2>err.txt");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(readAll(dir / "err.txt"), consoleLost("Bad file descriptor"));
    EXPECT_EQ(entries(dir), (std::set<std::string>{"g_0.txt", "g_1.txt", "err.txt"}));
}

// Standard output on a disk that fills up in the middle of file 2's first line: the report
// holds every byte that fit, the community files of the snapshots reported before are
// complete, and those of snapshots 2 and 3 from an earlier run are left as they were.
TEST_F(Faults, StandardOutputThatFillsUpEndsTheRunBeforeTheNextCommunityFile) {
    write("g_0.txt", K4);
    for (std::uint32_t i = 1; i <= 3; ++i) write("g_" + std::to_string(i) + ".txt", k4Arrives(i));
    write("g_2_CID_TELVO_70.txt", "old\n");
    write("g_3_CID_TELVO_70.txt", "old\n");
    const std::string report = k4RunStart() + fileLines(1, "2", 2, "1") +
                               fileLines(2, "3", 3, "1") + fileLines(3, "4", 4, "1") + CLOSING;
    // Timings are at least "0", one character; longer ones move the cut back by a few
    // characters, still inside file 2's first line of 36.
    std::string shortest = report;
    for (std::size_t at = 0; (at = shortest.find("<t>", at)) != std::string::npos;) {
        shortest.replace(at, 3, "0");
    }
    const std::uint64_t limit = shortest.find("------------- file #2") + 18;
    const std::size_t header = report.find("------------- file #2");

    const int status = runToFiles({"g_0.txt", "3", "0.7"}, "out.txt", "err.txt", limit);
    EXPECT_EQ(status, 1);
    const std::string out = readAll(dir / "out.txt");
    EXPECT_EQ(out.size(), limit);
    const std::string masked = telvo::test::maskTimings(out);
    EXPECT_GT(masked.size(), header + 8);
    EXPECT_EQ(masked, report.substr(0, masked.size()));
    EXPECT_EQ(readAll(dir / "err.txt"), consoleLost("File too large"));
    EXPECT_EQ(communityFiles(), (Files{{"g_0_CID_TELVO_70.txt", "1 2 3 4 \n"},
                                       {"g_1_CID_TELVO_70.txt", "1 2 3 4 \n5 6 7 8 \n"},
                                       {"g_2_CID_TELVO_70.txt", "old\n"},
                                       {"g_3_CID_TELVO_70.txt", "old\n"}}));
    // no temporary file either
    EXPECT_EQ(entries(dir), (std::set<std::string>{"g_0.txt", "g_1.txt", "g_2.txt", "g_3.txt",
                                                   "g_0_CID_TELVO_70.txt", "g_1_CID_TELVO_70.txt",
                                                   "g_2_CID_TELVO_70.txt", "g_3_CID_TELVO_70.txt",
                                                   "out.txt", "err.txt"}));
}

// A replaced community file keeps the permission bits of the file it replaces.
TEST_F(Faults, ReplacedCommunityFileKeepsItsPermissions) {
    write("g_0.txt", K4);
    write("g_1.txt", "");
    write("g_0_CID_TELVO_70.txt", "old\n");
    fs::permissions(dir / "g_0_CID_TELVO_70.txt",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const Outcome got = run("g_0.txt 1 0.7");
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(readAll(dir / "g_0_CID_TELVO_70.txt"), "1 2 3 4 \n");
    EXPECT_EQ(fs::status(dir / "g_0_CID_TELVO_70.txt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A community file name of 255 characters, the most a name may have: the temporary name
// beside it is cut to fit, and the file still appears under its own name.
TEST_F(Faults, CommunityFileOfTheLongestNameIsReplacedToo) {
    const std::string stem(236, 'r');
    write(stem + "_0.txt", K4);
    write(stem + "_1.txt", "");
    const std::string result = stem + "_1_CID_TELVO_70.txt";
    ASSERT_EQ(result.size(), 255u);
    write(result, "old\n");
    const Outcome got = run(stem + "_0.txt 1 0.7");
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(communityFiles(),
              (Files{{stem + "_0_CID_TELVO_70.txt", "1 2 3 4 \n"}, {result, "1 2 3 4 \n"}}));
}

// ---- a run killed at any point -------------------------------------------------------------
//
// 12,000 disjoint K5 and 20 empty change files: 21 community files of 360,894 bytes each,
// whose writing takes a good share of the run. Runs over the same folder are killed after
// delays spread over an uninterrupted run's time, and at the first, second, ... change that
// a watcher of the folder sees; the watcher also reads every community file that appears or
// changes. Under a real name, every file it reads and every file left after a kill must be
// byte-identical to the uninterrupted run's; anything else in the folder must be a
// temporary file of a killed run.
std::string disjointK5s(std::uint32_t count) {
    std::string out;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t a = 5 * k + 1;
        for (std::uint32_t i = 0; i < 5; ++i) {
            for (std::uint32_t j = i + 1; j < 5; ++j) {
                out += std::to_string(a + i) + " " + std::to_string(a + j) + "\n";
            }
        }
    }
    return out;
}

class KilledRuns : public telvo::test::BinaryRun {
protected:
    static constexpr int CHANGE_FILES = 20;

    void SetUp() override {
        BinaryRun::SetUp();
        write("k_0.txt", disjointK5s(12000));
        for (int i = 1; i <= CHANGE_FILES; ++i) write("k_" + std::to_string(i) + ".txt", "");
        inputs = entries(dir);
    }

    pid_t startRun() { return start({"k_0.txt", std::to_string(CHANGE_FILES), "0.7"}); }

    // Every entry of the folder is an input, a complete community file or a temporary one.
    void checkFolder(const std::string& when) {
        for (const std::string& name : entries(dir)) {
            if (inputs.count(name) != 0 || isTemporaryName(name)) continue;
            ASSERT_TRUE(reference.count(name) != 0) << name << " " << when;
            EXPECT_TRUE(readAll(dir / name) == reference.at(name)) << name << " " << when;
        }
    }

    // Watches the folder until the run ends (true) or `changes` changes were seen (0: no
    // limit). A change is an entry that appears, or that grows, shrinks or is replaced; each
    // community file that changes under its real name is read at once and must be complete.
    bool watch(pid_t pid, int changes, int& status) {
        std::map<std::string, std::pair<off_t, ino_t>> seen;
        int count = 0;
        for (;;) {
            std::map<std::string, std::pair<off_t, ino_t>> now;
            std::error_code ignored;
            for (const auto& entry : fs::directory_iterator(dir, ignored)) {
                struct stat info {};
                if (stat(entry.path().c_str(), &info) == 0) {
                    now[entry.path().filename().string()] = {info.st_size, info.st_ino};
                }
            }
            for (const auto& [name, state] : now) {
                const auto before = seen.find(name);
                if (before != seen.end() && before->second == state) continue;
                ++count;
                if (reference.count(name) == 0) continue;
                if (readAll(dir / name) != reference.at(name)) {
                    ADD_FAILURE() << name << " seen incomplete under its real name";
                    return false;
                }
            }
            seen = std::move(now);
            if (changes > 0 && count >= changes) return false;
            if (waitpid(pid, &status, WNOHANG) == pid) return true;
        }
    }

    std::set<std::string> inputs;
    Files reference;
};

TEST_F(KilledRuns, OnlyCompleteCommunityFilesUnderRealNames) {
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    pid_t pid = startRun();
    int status = 0;
    waitpid(pid, &status, 0);
    const auto runTime = Clock::now() - started;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    reference = communityFiles();
    ASSERT_EQ(reference.size(), CHANGE_FILES + 1u);
    EXPECT_EQ(reference.at("k_0_CID_TELVO_70.txt").size(), 360894u);
    // an uninterrupted run leaves nothing else behind
    std::set<std::string> expected = inputs;
    for (const auto& [name, text] : reference) expected.insert(name);
    EXPECT_EQ(entries(dir), expected);

    const int delays = 30;
    for (int i = 0; i < delays; ++i) {
        pid = startRun();
        std::this_thread::sleep_for(runTime * i / delays);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        checkFolder("after a kill at " + std::to_string(i) + "/" + std::to_string(delays));
    }
    for (int changes = 1; changes <= 24; ++changes) {
        pid = startRun();
        if (!watch(pid, changes, status)) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        checkFolder("after a kill at change " + std::to_string(changes));
    }
    // a whole run among the leftovers of killed ones, watched from start to end
    pid = startRun();
    ASSERT_TRUE(watch(pid, 0, status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    checkFolder("after a complete run");
    for (const auto& [name, text] : reference) {
        EXPECT_TRUE(readAll(dir / name) == text) << name;
    }
}

// ---- reads that fail ------------------------------------------------------------------------
//
// /proc/self/mem opens for reading, and every read at its start fails (nothing is mapped at
// address 0): a file on a failing disk. It used to read as an empty file.
bool procMemFailsReads() {
    std::FILE* mem = std::fopen("/proc/self/mem", "r");
    if (mem == nullptr) return false;
    char byte = 0;
    const bool fails = std::fread(&byte, 1, 1, mem) == 0 && std::ferror(mem) != 0;
    std::fclose(mem);
    return fails;
}

TEST_F(Faults, FailingReadsEndTheRunNamingTheReader) {
    if (!procMemFailsReads()) GTEST_SKIP() << "/proc/self/mem does not fail reads here";
    fs::create_symlink("/proc/self/mem", dir / "g_0.txt");
    write("g_1.txt", "");
    Outcome got = run("g_0.txt 1 0.7");
    EXPECT_EQ(got.out,
              "Reading base file: g_0.txtError: Can not read input file in readFromFile()\n");
    EXPECT_EQ(got.status, 1);
    EXPECT_TRUE(communityFiles().empty());

    fs::remove(dir / "g_0.txt");
    write("g_0.txt", K4);
    fs::create_symlink("/proc/self/mem", dir / "g_2.txt");
    got = run("g_0.txt 2 0.7");
    EXPECT_EQ(got.out, k4RunStart() + fileLines(1, "1", 1, "1") +
                           "------------- file #2 -------------\n"
                           "Error: Can not read input file in TELVO()\n");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(communityFiles(), (Files{{"g_0_CID_TELVO_70.txt", "1 2 3 4 \n"},
                                       {"g_1_CID_TELVO_70.txt", "1 2 3 4 \n"}}));
}

// ---- a base file that cannot be read twice ----------------------------------------------------

const std::string NOT_REGULAR =
    "Error: the base file is not a regular file and can not be read again in readFromFile()\n";

// A named pipe is refused before it is opened, which would wait for a writer; a pipe on
// standard input and a device are refused the same way. Standard input redirected from a
// regular file is that file, and reads as usual.
TEST_F(Faults, BaseFileThatIsNoRegularFileIsRefusedAtOpen) {
    ASSERT_EQ(mkfifo((dir / "p_0.txt").c_str(), 0600), 0);
    write("p_1.txt", "");
    Outcome got = run("p_0.txt 1 0.7");
    EXPECT_EQ(got.out, "Reading base file: p_0.txt" + NOT_REGULAR);
    EXPECT_EQ(got.status, 1);

    fs::create_symlink("/dev/null", dir / "n_0.txt");
    got = run("n_0.txt 1 0.7");
    EXPECT_EQ(got.out, "Reading base file: n_0.txt" + NOT_REGULAR);
    EXPECT_EQ(got.status, 1);

    // i_0.txt stands for standard input: a pipe, then a regular file
    write("g_0.txt", K4);
    write("i_1.txt", "");
    fs::create_symlink("/dev/stdin", dir / "i_0.txt");
    const std::string binary = " '" TELVO_BINARY "' i_0.txt 1 0.7";
    got = runShell("cat g_0.txt |" + binary);
    EXPECT_EQ(got.out, "Reading base file: i_0.txt" + NOT_REGULAR);
    EXPECT_EQ(got.status, 1);
    EXPECT_TRUE(communityFiles().empty());
    got = runShell(binary + " < g_0.txt");
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out.rfind("Reading base file: i_0.txt. Done.\n", 0), 0u) << got.out;
    EXPECT_EQ(communityFiles(), (Files{{"i_0_CID_TELVO_70.txt", "1 2 3 4 \n"},
                                       {"i_1_CID_TELVO_70.txt", "1 2 3 4 \n"}}));
}

// ---- an output that is an input ---------------------------------------------------------------
//
// A name where a community file goes that leads to one of the run's inputs (a symbolic link,
// a hard link) had the run write over that input: the base file replaced by a community file,
// or a change file overwritten before it was read and then read as changes. Such a run is
// refused before anything is read or written: one line on standard output, status 1, and
// every file in the folder as it was.
struct PlantedName {
    const char* name;     // made where a community file goes
    const char* target;   // the input it leads to
    bool hard;            // a hard link, else a symbolic one
    const char* message;  // the whole of standard output
};

const PlantedName PLANTED_NAMES[] = {
    {"g_0_CID_TELVO_70.txt", "g_0.txt", false,
     "Error: the community file g_0_CID_TELVO_70.txt is the input file g_0.txt and would "
     "replace it in telvoMain()\n"},
    {"g_1_CID_TELVO_70.txt", "g_2.txt", false,
     "Error: the community file g_1_CID_TELVO_70.txt is the input file g_2.txt and would "
     "replace it in telvoMain()\n"},
    {"g_0_CID_TELVO_70.txt", "g_1.txt", true,
     "Error: the community file g_0_CID_TELVO_70.txt is the input file g_1.txt and would "
     "replace it in telvoMain()\n"},
    {"g_2_CID_TELVO_70.txt", "./g_2.txt", false,
     "Error: the community file g_2_CID_TELVO_70.txt is the input file g_2.txt and would "
     "replace it in telvoMain()\n"},
};

class OutputThatIsAnInput : public telvo::test::BinaryRun,
                            public ::testing::WithParamInterface<PlantedName> {};

TEST_P(OutputThatIsAnInput, IsRefusedBeforeAnythingIsWritten) {
    const PlantedName& c = GetParam();
    write("g_0.txt", K4);
    write("g_1.txt", k4Arrives(1));
    write("g_2.txt", k4Arrives(2));
    if (c.hard) {
        fs::create_hard_link(dir / c.target, dir / c.name);
    } else {
        fs::create_symlink(c.target, dir / c.name);
    }
    std::map<std::string, std::string> before;
    for (const std::string& name : entries(dir)) before[name] = readAll(dir / name);
    const Outcome got = run("g_0.txt 2 0.7");
    EXPECT_EQ(got.out, c.message);
    EXPECT_EQ(got.status, 1);
    std::map<std::string, std::string> after;
    for (const std::string& name : entries(dir)) after[name] = readAll(dir / name);
    EXPECT_EQ(after, before);
    EXPECT_EQ(fs::is_symlink(dir / c.name), !c.hard);
}

INSTANTIATE_TEST_SUITE_P(Links, OutputThatIsAnInput, ::testing::ValuesIn(PLANTED_NAMES));

// The same names leading to files that are not inputs of the run are written through or
// replaced as before: the check compares files, not names.
TEST_F(Faults, LinkedCommunityFileThatIsNoInputIsWrittenThrough) {
    write("g_0.txt", K4);
    write("g_1.txt", "");
    write("elsewhere.txt", "old\n");
    fs::create_symlink("elsewhere.txt", dir / "g_0_CID_TELVO_70.txt");
    const Outcome got = run("g_0.txt 1 0.7");
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(readAll(dir / "elsewhere.txt"), "1 2 3 4 \n");
}

// ---- a change file that is not a regular file ------------------------------------------------
//
// A named pipe without a writer held the run for ever at its open, and a device such as
// /dev/zero may never end. A change file must be a regular file: anything else ends the run
// at its open, without waiting, with the opener's line (standard error names the file), and
// the community files of the snapshots before it stay complete.
struct OddChangeFile {
    const char* label;
    const char* make;  // shell command that makes g_2.txt
};

const OddChangeFile ODD_CHANGE_FILES[] = {
    {"fifo", "mkfifo g_2.txt"},
    {"null", "ln -s /dev/null g_2.txt"},
    {"zero", "ln -s /dev/zero g_2.txt"},
    {"stdin_pipe", "ln -s /dev/stdin g_2.txt"},
};

class ChangeFileThatIsNoRegularFile : public Faults,
                                      public ::testing::WithParamInterface<OddChangeFile> {};

TEST_P(ChangeFileThatIsNoRegularFile, EndsTheRunAtItsOpen) {
    write("g_0.txt", K4);
    write("g_1.txt", k4Arrives(1));
    ASSERT_EQ(runShell(GetParam().make).status, 0);
    // A run that waits is ended after a while: the test fails instead of hanging.
    const Outcome got = runShell("true | timeout 20 '" TELVO_BINARY "' g_0.txt 2 0.7 2>err.txt");
    EXPECT_EQ(got.out, k4RunStart() + fileLines(1, "2", 2, "1") +
                           "------------- file #2 -------------\n"
                           "Error: Can not open input file in initOpenFile()\n");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(readAll(dir / "err.txt"),
              "Error: can not open g_2.txt (it is not a regular file: a named pipe, a device or "
              "a socket)\n");
    EXPECT_EQ(communityFiles(), (Files{{"g_0_CID_TELVO_70.txt", "1 2 3 4 \n"},
                                       {"g_1_CID_TELVO_70.txt", "1 2 3 4 \n5 6 7 8 \n"}}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ChangeFileThatIsNoRegularFile,
                         ::testing::ValuesIn(ODD_CHANGE_FILES),
                         [](const auto& info) { return std::string(info.param.label); });

// Standard input redirected from a regular file stands for that file, as for the base file.
TEST_F(Faults, ChangeFileThatLeadsToARedirectedRegularFileIsRead) {
    write("g_0.txt", K4);
    write("changes.txt", k4Arrives(1));
    fs::create_symlink("/dev/stdin", dir / "g_1.txt");
    const Outcome got = runShell("'" TELVO_BINARY "' g_0.txt 1 0.7 < changes.txt");
    EXPECT_EQ(got.status, 0) << got.out;
    EXPECT_EQ(readAll(dir / "g_1_CID_TELVO_70.txt"), "1 2 3 4 \n5 6 7 8 \n");
}

}  // namespace
