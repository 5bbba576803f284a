// telvo --grow end to end: on inputs that fit the default capacities it must write the same
// community files and the same standard output as the default run, up to the N line (the
// largest node id instead of 63732) and the maxOutliers line (which counts the ids between
// the two in the default run); and a node id that no memory can hold ends the run with one
// line and status 1, never with a signal.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/binary_run.h"
#include "support/console_text.h"

namespace {

using telvo::test::asDefaultReport;
using telvo::test::CLOSING;
using telvo::test::fileHeader;
using telvo::test::fileLines;
using telvo::test::Files;
using telvo::test::K4;
using telvo::test::k4RunStart;
using telvo::test::Outcome;

constexpr const char* ALL_DONE = "*********** ALL DONE ***********\n";

class Grow : public telvo::test::BinaryRun {
protected:
    // telvo --grow under a virtual-memory limit of `kilobytes`.
    Outcome runWithMemoryLimit(const std::string& args, std::uint32_t kilobytes) {
        return runCommand("bash -c 'ulimit -v " + std::to_string(kilobytes) +
                          " && exec \"" TELVO_BINARY "\" --grow " + args + "'");
    }
};

// ---- the report lines that follow N ---------------------------------------------------------

// The K4 run start as --grow prints it: N is the largest id, 4, and no id is an outlier.
std::string k4GrowStart() {
    std::string text = k4RunStart();
    text.replace(text.find("N = 63732\n"), 10, "N = 4\n");
    text.replace(text.find("maxOutliers = 63728\n"), 20, "maxOutliers = 0\n");
    return text;
}

TEST_F(Grow, ReportShowsTheLargestIdAndCountsOutliersUpToIt) {
    write("g_0.txt", K4);
    write("g_1.txt", "");
    const Outcome got = run("--grow g_0.txt 1 0.7");
    EXPECT_EQ(got.out, k4GrowStart() + fileLines(1, "1", 1, "1") + CLOSING);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(communityFiles(), (Files{{"g_0_CID_TELVO_70.txt", "1 2 3 4 \n"},
                                       {"g_1_CID_TELVO_70.txt", "1 2 3 4 \n"}}));
    // and the comparison of the other tests maps it back to the default run's text
    EXPECT_EQ(asDefaultReport(got.out), k4RunStart() + fileLines(1, "1", 1, "1") + CLOSING);
}

// ---- the default run's results on generated series ------------------------------------------

struct Series {
    const char* options;  // telvo-gen's
    const char* args;     // telvo's
};

class GrowSeries : public Grow, public ::testing::WithParamInterface<Series> {};

TEST_P(GrowSeries, SameResultsAsTheDefaultRun) {
    generate(GetParam().options);
    const Outcome standard = runBothModes(GetParam().args);
    EXPECT_EQ(standard.status, 0);
    ASSERT_GE(standard.out.size(), std::string(ALL_DONE).size());
    EXPECT_EQ(standard.out.substr(standard.out.size() - std::string(ALL_DONE).size()), ALL_DONE);
}

constexpr Series SERIES[] = {
    {"--preset sample --seed 1", "w_0.txt 4 0.7"},
    {"--preset sample --seed 2 --stress", "w_0.txt 4 0.3"},
    {"--preset sample --seed 3 --stress", "w_0.txt 4 1.5"},
    {"--preset sample --seed 4 --snapshots 6", "w_0.txt 6 0"},
    {"--preset small --seed 1 --snapshots 4", "w_0.txt 4 0.7"},
    {"--preset small --seed 2 --stress --snapshots 2 --n 2000", "w_0.txt 2 1.0"},
};

INSTANTIATE_TEST_SUITE_P(Presets, GrowSeries, ::testing::ValuesIn(SERIES));

// ---- memory that runs out ----------------------------------------------------------------------

// Id 4000000000 asks for node arrays of some 4 * 10^9 entries each (89 bytes per id in all),
// far beyond a limit of 200 MB: the run ends before anything is allocated, with one line
// naming the id, the bytes and the limit, in the reader or in the growth of the change files
// (an edge arrival at either end, a node arrival, a neighbour of one; 2^31 is a record the
// issue's user met, which took 8 GB before its message). Removals naming the id before it
// ever had a link are warnings that allocate nothing. The community files written before
// stay as they are.
TEST_F(Grow, NodeIdBeyondTheMemoryEndsTheRunWithOneLine) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    constexpr std::uint32_t LIMIT_KB = 200000;
    const auto noRoom = [](const std::string& id, const char* procedure) {
        const std::uint64_t needs = (std::stoull(id) + 1) * 89;
        return "Error: node id " + id + " needs " + std::to_string(needs) +
               " bytes of node arrays, more than the 204800000 bytes this process may have, "
               "in " +
               procedure + "()\n";
    };
    write("g_0.txt", std::string(K4) + "1 4000000000\n");
    write("g_1.txt", "");
    Outcome got = runWithMemoryLimit("g_0.txt 1 0.7", LIMIT_KB);
    EXPECT_EQ(got.out, "Reading base file: g_0.txt" + noRoom("4000000000", "readFromFile"));
    EXPECT_EQ(got.status, 1);
    EXPECT_TRUE(communityFiles().empty());

    const std::string k4Files = "1 2 3 4 \n";
    const std::pair<const char*, const char*> changes[] = {
        {"5 4000000000\n", "4000000000"},
        {"4000000000 5\n", "4000000000"},
        {"2147483648 5\n", "2147483648"},
        {"4000000000 1\n4000000000 2\n", "4000000000"},
        {"1 4000000000\n1 5\n", "4000000000"}};
    write("g_0.txt", K4);
    for (const auto& [records, id] : changes) {
        write("g_1.txt", records);
        got = runWithMemoryLimit("g_0.txt 1 0.7", LIMIT_KB);
        EXPECT_EQ(got.out, k4GrowStart() + fileHeader(1) + noRoom(id, "growNodeIds")) << records;
        EXPECT_EQ(got.status, 1) << records;
        EXPECT_EQ(communityFiles(), (Files{{"g_0_CID_TELVO_70.txt", k4Files}})) << records;
    }

    write("g_1.txt", "-4000000000 1\n-4000000000 0\n");
    got = runWithMemoryLimit("g_0.txt 1 0.7", LIMIT_KB);
    EXPECT_EQ(got.out,
              k4GrowStart() + fileHeader(1) +
                  "Warning_0: edge (4000000000, 1) does not previously exist in "
                  "updateRemoveEdge()\n"
                  "Warning: node 4000000000 is not previously existed prior to its removal in "
                  "removeNode()\n" +
                  fileLines(1, "1", 1, "1").substr(fileHeader(1).size()) + CLOSING);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(communityFiles(),
              (Files{{"g_0_CID_TELVO_70.txt", k4Files}, {"g_1_CID_TELVO_70.txt", k4Files}}));
}

}  // namespace
