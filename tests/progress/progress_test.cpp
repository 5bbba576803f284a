// What telvo tells a user who watches a long change file, on standard error only: a progress
// line on a terminal (a pseudo-terminal here), nothing in a pipe, and a note, once per file,
// when a removal dissolves and re-seeds a community of more than 10,000 members. Standard
// output and the community files stay what they are without either.
//
// The progress line is drawn from a second into a file, between change groups. To make a file
// last that long without work, the test does not read standard output for a while: telvo
// waits in a write once the pipe is full.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/binary_run.h"
#include "support/console_text.h"

namespace {

using telvo::test::CLOSING;
using telvo::test::fileHeader;
using telvo::test::fileLines;
using telvo::test::K4;
using telvo::test::k4RunStart;

struct Watched {
    int status;
    std::string out;  // timings masked
    std::string err;
};

// Longer than the second after which the progress line is first drawn.
constexpr auto PAUSE = std::chrono::milliseconds(1300);

void readInto(int fd, std::string& text, bool& open) {
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
        open = false;  // the end, or EIO once the terminal's last writer has gone
    }
}

class Watch : public telvo::test::BinaryRun {
protected:
    // Runs telvo in the case folder, its standard output on a pipe and its standard error on
    // a pseudo-terminal in raw mode (its bytes arrive as written) or, without terminal, on a
    // pipe. feed runs once telvo has started; standard output is read only after it returns.
    Watched runWatched(const std::vector<std::string>& args, bool terminal,
                       const std::function<void()>& feed) {
        int out[2];
        int err[2];
        EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
        // the least a pipe holds (a page), so that a few dozen lines fill it
        EXPECT_GE(fcntl(out[1], F_SETPIPE_SZ, 4096), 0);
        if (terminal) {
            err[0] = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            EXPECT_GE(err[0], 0);
            EXPECT_EQ(grantpt(err[0]), 0);
            EXPECT_EQ(unlockpt(err[0]), 0);
            err[1] = open(ptsname(err[0]), O_RDWR | O_NOCTTY | O_CLOEXEC);
            termios mode{};
            EXPECT_EQ(tcgetattr(err[1], &mode), 0);
            cfmakeraw(&mode);
            EXPECT_EQ(tcsetattr(err[1], TCSANOW, &mode), 0);
        } else {
            EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
        }
        std::vector<std::string> words = {TELVO_BINARY};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        const std::string folder = dir.string();
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(folder.c_str()) != 0 || dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0) {
                _exit(127);
            }
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        feed();
        Watched got{-1, "", ""};
        bool outOpen = true;
        bool errOpen = true;
        while (outOpen || errOpen) {
            pollfd fds[2] = {{outOpen ? out[0] : -1, POLLIN, 0},
                             {errOpen ? err[0] : -1, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) continue;
            if (fds[0].revents != 0) readInto(out[0], got.out, outOpen);
            if (fds[1].revents != 0) readInto(err[0], got.err, errOpen);
        }
        close(out[0]);
        close(err[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        got.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        got.out = telvo::test::maskTimings(got.out);
        return got;
    }
};

// ---- the progress line ---------------------------------------------------------------------

// 300 removals of edges that never existed, each a warning line on standard output (some
// 24 KB, far more than the pipe holds), in a file of 3,900 bytes.
constexpr int REMOVALS = 300;
std::string missingEdgeRemovals() {
    std::string text;
    for (int i = 0; i < REMOVALS; ++i) text += "-10000 20000\n";
    return text;
}

TEST_F(Watch, ProgressOfARegularFileOnATerminalAndNothingInAPipe) {
    write("g_0.txt", K4);
    write("g_1.txt", missingEdgeRemovals());
    const auto pause = [] { std::this_thread::sleep_for(PAUSE); };
    const Watched onTerminal = runWatched({"g_0.txt", "1", "0.7"}, true, pause);
    const Watched inPipe = runWatched({"g_0.txt", "1", "0.7"}, false, pause);

    std::string warnings;
    for (int i = 0; i < REMOVALS; ++i) {
        warnings +=
            "Warning_0: edge (10000, 20000) does not previously exist in updateRemoveEdge()\n";
    }
    const std::string results = fileLines(1, "1", 1, "1");
    EXPECT_EQ(onTerminal.out, k4RunStart() + fileHeader(1) + warnings +
                                  results.substr(fileHeader(1).size()) + CLOSING);
    EXPECT_EQ(onTerminal.status, 0);
    EXPECT_EQ(inPipe.out, onTerminal.out);
    EXPECT_EQ(inPipe.status, 0);
    EXPECT_EQ(inPipe.err, "");

    // Drawn while telvo waited in a write, somewhere in the file: back to the start of the
    // line, the text, the rest of the line cleared, back again; cleared at the file's end.
    const std::regex drawn(
        "\rfile #1 g_1\\.txt: ([0-9]+) records, ([0-9]+)% of 0\\.0 MB\033\\[K\r");
    std::smatch line;
    ASSERT_TRUE(std::regex_search(onTerminal.err, line, drawn)) << onTerminal.err;
    const int records = std::stoi(line[1]);
    const int percent = std::stoi(line[2]);
    EXPECT_GT(records, 0);
    EXPECT_LT(records, REMOVALS);
    // the bytes scanned: every record so far but perhaps the last one's line break
    EXPECT_GE(percent, (13 * records - 1) * 100 / (13 * REMOVALS));
    EXPECT_LE(percent, 13 * records * 100 / (13 * REMOVALS));
    EXPECT_TRUE(onTerminal.err.ends_with("\r\033[K")) << onTerminal.err;
}

// ---- the note on a large dissolution ---------------------------------------------------------

// A chain of 250 cliques of 42 nodes, each sharing its last two nodes with the next: 10,002
// nodes, 861 + 249 * 860 = 215,001 edges. Each clique seeds a community, and at threshold 0
// two communities that share two members are merged: one community of every node, with every
// edge inside, far below the threshold of its size (nearly every pair). Any removal inside
// it dissolves it, its re-seeding founds the cliques again, and the merge after the removal
// puts them back together.
constexpr std::uint32_t CLIQUE = 42;
constexpr std::uint32_t CLIQUES = 250;
constexpr std::uint32_t CHAIN_NODES = CLIQUE + (CLIQUE - 2) * (CLIQUES - 1);
constexpr std::uint64_t CHAIN_EDGES = 215001;

std::string cliqueChain() {
    std::string text;
    for (std::uint32_t k = 0; k < CLIQUES; ++k) {
        const std::uint32_t low = 1 + (CLIQUE - 2) * k;
        for (std::uint32_t a = low; a < low + CLIQUE; ++a) {
            // the pair shared with the clique before is there already
            for (std::uint32_t b = std::max(a + 1, k == 0 ? 0 : low + 2); b < low + CLIQUE; ++b) {
                text += std::to_string(a) + " " + std::to_string(b) + "\n";
            }
        }
    }
    return text;
}

// The threshold of n members above 1000: floor(m^((m-1)/m)) for its m pairs.
std::uint64_t thresholdOf(std::uint64_t n) {
    const double m = static_cast<double>(n * (n - 1) / 2);
    return static_cast<std::uint64_t>(std::pow(m, (m - 1) / m));
}

std::string noteOf(int file, std::uint64_t members, std::uint64_t edges) {
    return "Note: file #" + std::to_string(file) + " c_" + std::to_string(file) +
           ".txt: a removal dissolved a community of " + std::to_string(members) + " members (" +
           std::to_string(edges) + " edges inside, below the " +
           std::to_string(thresholdOf(members)) +
           " its size needs) and re-seeds it, which costs about a static run on its members; "
           "docs/telvo.md, \"Large dissolutions\", says why, and `telvo-eval recompute` is the "
           "cheaper path for such graphs\n";
}

// The members of the largest community of a community file.
std::set<std::string> largestCommunity(const std::string& text) {
    std::set<std::string> largest;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::set<std::string> members;
        std::istringstream words(line);
        std::string word;
        while (words >> word) members.insert(word);
        if (members.size() > largest.size()) largest = members;
    }
    return largest;
}

// File 1 removes two edges inside the giant: the first dissolves it (10,002 members), the
// second dissolves the one the merge put back, and the note is not repeated. File 2 removes
// node 35 (41 links, all inside): 10,001 members are left, still above the bound, with every
// edge but the three removed ones. File 3 removes node 45, which leaves 10,000: no note.
TEST_F(Watch, DissolutionNoteOncePerFileAboveTenThousandMembers) {
    write("c_0.txt", cliqueChain());
    write("c_1.txt", "-13 14\n-23 24\n");
    write("c_2.txt", "-35 0\n");
    write("c_3.txt", "-45 0\n");
    const Watched got = runWatched({"c_0.txt", "3", "0"}, false, [] {});
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.err, noteOf(1, CHAIN_NODES, CHAIN_EDGES - 1) +
                           noteOf(2, CHAIN_NODES - 1, CHAIN_EDGES - 2 - (CLIQUE - 1)));
    // the giant before and after each file: one community of every node left
    std::set<std::string> all;
    for (std::uint32_t x = 1; x <= CHAIN_NODES; ++x) all.insert(std::to_string(x));
    EXPECT_EQ(largestCommunity(telvo::test::readAll(dir / "c_0_CID_TELVO_0.txt")), all);
    EXPECT_EQ(largestCommunity(telvo::test::readAll(dir / "c_1_CID_TELVO_0.txt")), all);
    all.erase("35");
    EXPECT_EQ(largestCommunity(telvo::test::readAll(dir / "c_2_CID_TELVO_0.txt")), all);
    all.erase("45");
    EXPECT_EQ(largestCommunity(telvo::test::readAll(dir / "c_3_CID_TELVO_0.txt")), all);
}

}  // namespace
