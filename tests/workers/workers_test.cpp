// telvo with workers (TELVO_THREADS): the founding decisions of the seeding, and the walk and
// the decisions of a large re-seeding, may be taken ahead on several threads, and nothing it
// writes may depend on how many: the same standard output and the same community files as
// one thread, errors included. A value that names no number
// of threads ends the run before anything is read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/binary_run.h"
#include "support/console_text.h"
#include "support/random.h"

namespace {

using telvo::test::Files;
using telvo::test::K4;
using telvo::test::Outcome;
using telvo::test::Random;

class Workers : public telvo::test::BinaryRun {
protected:
    Outcome runWith(const std::string& threads, const std::string& args) {
        return runCommand("TELVO_THREADS='" + threads + "' '" TELVO_BINARY "' " + args);
    }
    // Runs with one thread, then with each count in `counts`, and expects every run to
    // write what the first did. Returns the first run's outcome.
    Outcome expectSameForAnyCount(const std::string& args) {
        const Outcome one = runWith("1", args);
        const Files files = communityFiles();
        for (const char* count : {"2", "3", "16"}) {
            for (const auto& [name, text] : communityFiles()) std::filesystem::remove(dir / name);
            const Outcome got = runWith(count, args);
            EXPECT_EQ(got.status, one.status) << "TELVO_THREADS=" << count << " " << args;
            EXPECT_EQ(got.out, one.out) << "TELVO_THREADS=" << count << " " << args;
            EXPECT_EQ(communityFiles(), files) << "TELVO_THREADS=" << count << " " << args;
        }
        return one;
    }
};

struct Series {
    const char* options;  // telvo-gen's
    const char* args;     // telvo's
    bool changes;         // false: file 1 is emptied, the run is the static stage's
};

class WorkersSeries : public Workers, public ::testing::WithParamInterface<Series> {};

// The small presets' bases are decided in blocks, some ahead and some in their turn, and the
// larger one spans two batches, the workers' marks carried from one to the next; the stress
// series and the thresholds above 1 found and refuse in other proportions. Only the seeding
// decides ahead, so the dynamic stage, whose checks make the checked build slow, runs on one
// series.
TEST_P(WorkersSeries, SameResultsForAnyNumberOfThreads) {
    generate(GetParam().options);
    if (!GetParam().changes) write("w_1.txt", "");
    const Outcome one = expectSameForAnyCount(GetParam().args);
    EXPECT_EQ(one.status, 0);
    EXPECT_NE(one.out.find("*********** ALL DONE ***********"), std::string::npos);
}

constexpr Series SERIES[] = {
    {"--preset sample --seed 5 --stress --snapshots 2", "w_0.txt 2 0.3", true},
    {"--preset small --seed 1 --snapshots 1", "w_0.txt 1 0.7", false},
    {"--preset small --seed 3 --snapshots 1", "w_0.txt 1 1.5", false},
    {"--preset small --seed 2 --stress --snapshots 1 --n 2000", "--grow w_0.txt 1 1.0", false},
    {"--preset small --seed 4 --snapshots 1 --n 16000", "w_0.txt 1 0.7", false},
};

INSTANTIATE_TEST_SUITE_P(Presets, WorkersSeries, ::testing::ValuesIn(SERIES));

// The edge 1-2 and `common` nodes linked to both: 999 common neighbours end the seeding with
// the candidate-set error, decided ahead or not; the nodes past them give the batch its size.
TEST_F(Workers, CandidateSetErrorAtTheSamePairForAnyNumberOfThreads) {
    for (const std::uint32_t common : {998u, 999u}) {
        std::string text;
        for (std::uint32_t k = 2000; k < 2100; ++k) {
            text += std::to_string(k) + " " + std::to_string(k + 1) + "\n";
        }
        text += "1 2\n";
        for (std::uint32_t k = 3; k < 3 + common; ++k) {
            text += "1 " + std::to_string(k) + "\n2 " + std::to_string(k) + "\n";
        }
        write("g_0.txt", text);
        write("g_1.txt", "");
        const Outcome one = expectSameForAnyCount("g_0.txt 1 0.7");
        EXPECT_EQ(one.status, common == 999u ? 1 : 0) << common;
        emptyFolder();
    }
}

// A band of 1,100 nodes, each linked to the next four, with chords: the static stage makes it
// one community far below the threshold of its size, so that each removal inside it
// dissolves it and re-seeds from all its members, enough for the workers to walk and decide
// ahead. An edge and a node removed, then the node back with its links and another edge
// removed.
TEST_F(Workers, LargeReseedingsGiveTheSameResultsForAnyNumberOfThreads) {
    constexpr std::uint32_t NODES = 1100;
    constexpr std::uint32_t WIDTH = 4;
    Random random{1};
    std::string base;
    for (std::uint32_t i = 1; i <= NODES; ++i) {
        for (std::uint32_t d = 1; d <= WIDTH && i + d <= NODES; ++d) {
            base += std::to_string(i) + " " + std::to_string(i + d) + "\n";
        }
        const std::uint32_t j = 1 + random.below(NODES);
        if (random.chance(30) && (j > i + WIDTH || j + WIDTH < i)) {
            base += std::to_string(i) + " " + std::to_string(j) + "\n";
        }
    }
    write("g_0.txt", base);
    write("g_1.txt", "-500 501\n-300 0\n");
    write("g_2.txt", "300 298\n300 299\n300 301\n300 302\n-800 802\n");
    const Outcome one = expectSameForAnyCount("g_0.txt 2 0.7");
    EXPECT_EQ(one.status, 0);
    EXPECT_NE(one.out.find("*********** ALL DONE ***********"), std::string::npos);
}

// The band again, with a chord 500-900 whose ends share 998 more neighbours: a candidate set
// of 1,000, which the static stage refuses as too sparse. A node arriving with links to both
// makes it 999 common neighbours, and the removal that follows dissolves the band: its
// re-seeding meets the chord and ends the run with the candidate-set error, decided ahead or
// not, while the workers are still in their blocks.
TEST_F(Workers, CandidateSetErrorInALargeReseedingForAnyNumberOfThreads) {
    constexpr std::uint32_t NODES = 1100;
    std::string base;
    for (std::uint32_t i = 1; i <= NODES; ++i) {
        for (std::uint32_t d = 1; d <= 4 && i + d <= NODES; ++d) {
            base += std::to_string(i) + " " + std::to_string(i + d) + "\n";
        }
    }
    base += "500 900\n";
    for (std::uint32_t k = 2001; k < 2001 + 998; ++k) {
        base += "500 " + std::to_string(k) + "\n900 " + std::to_string(k) + "\n";
    }
    write("g_0.txt", base);
    write("g_1.txt", "3000 500\n3000 900\n-300 301\n");
    const Outcome one = expectSameForAnyCount("g_0.txt 1 0.7");
    EXPECT_EQ(one.status, 1);
    const std::string error = "Error: n_interG >= MAX_DATA_LIST-2 in findIntersectionLinearG()\n";
    ASSERT_GE(one.out.size(), error.size());
    EXPECT_EQ(one.out.substr(one.out.size() - error.size()), error);
}

TEST_F(Workers, ValueThatNamesNoThreadCountEndsTheRunBeforeReading) {
    write("g_0.txt", K4);
    write("g_1.txt", "");
    for (const char* value : {"0", "-1", "two", "4x", "1.5", " 2"}) {
        const Outcome got = runWith(value, "g_0.txt 1 0.7");
        EXPECT_EQ(got.out, "Error: TELVO_THREADS must be a whole number of at least 1\n") << value;
        EXPECT_EQ(got.status, 1) << value;
        EXPECT_TRUE(communityFiles().empty()) << value;
    }
    // unset, empty and more threads than are useful all run
    for (const char* value : {"", "1", "1000", "99999999999"}) {
        const Outcome got = runWith(value, "g_0.txt 1 0.7");
        EXPECT_EQ(got.status, 0) << value;
        EXPECT_EQ(communityFiles(), (Files{{"g_0_CID_TELVO_70.txt", "1 2 3 4 \n"},
                                           {"g_1_CID_TELVO_70.txt", "1 2 3 4 \n"}}))
            << value;
    }
}

}  // namespace
