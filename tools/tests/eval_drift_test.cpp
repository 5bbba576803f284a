// The recompute's graphs, the drift's measures and its verdict, on hand-made series.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/input_error.h"
#include "drift.h"
#include "recompute.h"
#include "snapshot_edges.h"
#include "tests/scratch.h"

namespace telvo::eval {
namespace {

namespace fs = std::filesystem;

using tools::test::freshFolder;

// The graph of the base text, then of each change text, as SnapshotEdges gives it.
std::vector<std::string> replay(const std::string& base, const std::vector<std::string>& changes,
                                const std::string& name) {
    const fs::path dir = freshFolder(name);
    const auto file = [&](std::size_t t, const std::string& text) {
        const std::string path = (dir / ("g_" + std::to_string(t) + ".txt")).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    };
    SnapshotEdges graph;
    graph.readBase(file(0, base));
    std::vector<std::string> texts = {graph.text()};
    for (std::size_t t = 0; t < changes.size(); ++t) {
        graph.applyChanges(file(t + 1, changes[t]));
        texts.push_back(graph.text());
    }
    return texts;
}

struct ReplayCase {
    const char* name;
    const char* base;
    std::vector<std::string> changes;
    std::vector<std::string> graphs;  // the text of each snapshot, worked out by hand
};

const ReplayCase REPLAY_CASES[] = {
    // The base file's pairs as telvo reads them: a pair with 0 and a self-loop skipped, "-0"
    // read as 0, a repeated pair kept twice, two pairs on one line, text ending the list.
    {"base",
     "3 1\n0 4\n2 2\n1 3\n1 2 2 3\n-0 5\n4 1\nend 5 6\n",
     {},
     {"3 1\n1 3\n1 2\n2 3\n4 1\n"}},
    // An edge arrival adds a link the two ends do not have, in file order at the end.
    {"edge arrival", "1 2\n", {"2 3\n1 2\n3 3\n"}, {"1 2\n", "1 2\n2 3\n"}},
    // A node arrival: a node with links skips a node it had when the group began and takes
    // a new one as often as the group names it; a node without links takes every link.
    {"node arrival",
     "1 2\n",
     {"1 2\n1 3\n1 3\n4 1\n4 2\n4 1\n"},
     {"1 2\n", "1 2\n1 3\n1 3\n4 1\n4 2\n4 1\n"}},
    // A removal takes the earliest copy out where it stands; "-u 0" every link of u; a
    // removal of a link that is not there changes nothing.
    {"removals",
     "1 2\n2 3\n2 1\n3 4\n",
     {"-1 2\n-5 6\n", "-3 0\n1 2\n"},
     {"1 2\n2 3\n2 1\n3 4\n", "2 3\n2 1\n3 4\n", "2 1\n"}},
    // Node id 0 ends a change file, like text.
    {"end of the changes", "1 2\n", {"2 3\n0 5\n3 4\n"}, {"1 2\n", "1 2\n2 3\n"}},
};

class Replay : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(Replay, KeepsTheFileOrderAndTelvosLinks) {
    const ReplayCase& c = GetParam();
    EXPECT_EQ(replay(c.base, c.changes, "replay"), c.graphs);
}

INSTANTIATE_TEST_SUITE_P(Cases, Replay, ::testing::ValuesIn(REPLAY_CASES), [](const auto& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
});

TEST(Replay, RefusesWhatTelvoRefusesNamingTheFileAndLine) {
    const fs::path dir = freshFolder("refused");
    std::ofstream(dir / "g_0.txt") << "1 2\n";
    std::ofstream(dir / "g_1.txt") << "1 3\n\n4 0\n";
    SnapshotEdges graph;
    graph.readBase((dir / "g_0.txt").string());
    try {
        graph.applyChanges((dir / "g_1.txt").string());
        FAIL() << "no error";
    } catch (const tools::InputError& e) {
        EXPECT_EQ(
            std::string(e.what()),
            (dir / "g_1.txt").string() + ":3: an arrival with neighbour 0, which telvo refuses");
    }
}

TEST(Replay, ShuffledOrdersHoldTheSameLinesAndFollowTheSeed) {
    std::string base;
    for (std::uint32_t v = 2; v <= 40; ++v) base += "1 " + std::to_string(v) + "\n";
    const fs::path dir = freshFolder("shuffled");
    std::ofstream(dir / "g_0.txt") << base;
    SnapshotEdges graph;
    graph.readBase((dir / "g_0.txt").string());
    const auto lines = [](const std::string& text) {
        std::multiset<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) out.insert(line);
        return out;
    };
    const std::string a = graph.shuffledText(shuffleSeed(1, 3, 1));
    EXPECT_EQ(lines(a), lines(base));
    EXPECT_NE(a, base);
    EXPECT_EQ(graph.shuffledText(shuffleSeed(1, 3, 1)), a);
    EXPECT_NE(graph.shuffledText(shuffleSeed(1, 3, 2)), a);
    EXPECT_NE(graph.shuffledText(shuffleSeed(2, 3, 1)), a);
    EXPECT_NE(graph.shuffledText(shuffleSeed(1, 4, 1)), a);
}

TEST(Measured, EveryJthSnapshotAndTheLast) {
    EXPECT_EQ(measuredSnapshots(10, 3), (std::vector<std::uint32_t>{0, 3, 6, 9, 10}));
    EXPECT_EQ(measuredSnapshots(9, 3), (std::vector<std::uint32_t>{0, 3, 6, 9}));
    EXPECT_EQ(measuredSnapshots(4, 1), (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(measuredSnapshots(4, 20), (std::vector<std::uint32_t>{0, 4}));
}

// ---- the measures ----------------------------------------------------------------------

SnapshotCover coverOf(std::vector<NodeList> communities) {
    SnapshotCover c;
    for (std::size_t k = 0; k < communities.size(); ++k) c.lines.push_back(k + 1);
    c.communities = std::move(communities);
    return c;
}

TEST(Agreement, IdenticalCoversAgreeFullyAndTheWorkedCasesScoreAsWorkedOut) {
    const SnapshotCover a = coverOf({{1, 2, 3}, {3, 4, 5}});
    const std::vector<std::uint32_t> present = {1, 2, 3, 4, 5, 6};
    const Agreement same = agreement(a, a, present);
    EXPECT_DOUBLE_EQ(same.nmiMax, 1);
    EXPECT_DOUBLE_EQ(same.omega, 1);
    // found {1 2 3} against {1 2 3}, {4 5 6} on six nodes ("misses" in the measures' tests):
    // NMI max 1/2; Omega: 12 of the 15 pairs agree (1 2 3's and the 9 that share nothing),
    // and 12 x 9 + 3 x 6 of the 225 pairs of pairs are expected to: (12/15 - 126/225) / (1 -
    // 126/225).
    const Agreement misses =
        agreement(coverOf({{1, 2, 3}}), coverOf({{1, 2, 3}, {4, 5, 6}}), present);
    EXPECT_NEAR(misses.nmiMax, 0.5, 1e-12);
    EXPECT_NEAR(misses.omega, (12.0 / 15 - 126.0 / 225) / (1 - 126.0 / 225), 1e-12);
    // A node with a link that neither cover holds counts in the pairs: node 6 is the sixth.
    EXPECT_NEAR(agreement(coverOf({{1, 2, 3}}), coverOf({{1, 2, 3}, {4, 5, 6}}), {1, 2}).omega,
                misses.omega, 1e-12);
}

// Two K4 sharing node 4 (1-2-3-4 and 4-5-6-7) and a link 7-8.
SnapshotEdges twoCliques() {
    const fs::path dir = freshFolder("figures");
    std::ofstream(dir / "g_0.txt")
        << "1 2\n1 3\n1 4\n2 3\n2 4\n3 4\n4 5\n4 6\n4 7\n5 6\n5 7\n6 7\n7 8\n";
    SnapshotEdges graph;
    graph.readBase((dir / "g_0.txt").string());
    return graph;
}

TEST(CoverFigures, LargestCommunityDensityAndCoverageAsWorkedOut) {
    const SnapshotEdges graph = twoCliques();
    // Largest: 4 5 6 7 8 (the first of five members), links 4-5 4-6 4-7 5-6 5-7 6-7 7-8: 7 of
    // 10 pairs; covered with a link: all 8 (9 has none).
    const CoverFigures f = coverFigures(coverOf({{1, 2}, {4, 5, 6, 7, 8}, {1, 2, 3, 4, 9}}), graph);
    EXPECT_EQ(f.communities, 3u);
    EXPECT_EQ(f.largest, 5u);
    EXPECT_DOUBLE_EQ(f.largestDensity, 0.7);
    EXPECT_DOUBLE_EQ(f.coverage, 1.0);
    const CoverFigures g = coverFigures(coverOf({{1, 2, 9}, {7}}), graph);
    EXPECT_EQ(g.largest, 3u);
    EXPECT_DOUBLE_EQ(g.largestDensity, 2.0 / 6);
    EXPECT_DOUBLE_EQ(g.coverage, 3.0 / 8);
    const CoverFigures none = coverFigures(coverOf({}), graph);
    EXPECT_EQ(none.largest, 0u);
    EXPECT_DOUBLE_EQ(none.coverage, 0);
}

TEST(Medoid, KeepsTheCoverThatAgreesBestWithTheOthers) {
    const std::vector<std::uint32_t> present = {1, 2, 3, 4, 5, 6};
    const SnapshotCover odd = coverOf({{1, 2, 3, 4, 5, 6}});
    const SnapshotCover usual = coverOf({{1, 2, 3}, {4, 5, 6}});
    const SnapshotCover near = coverOf({{1, 2, 3}, {4, 5}});
    EXPECT_EQ(medoidCover({odd, usual, near, usual}, present), 1u);
    EXPECT_EQ(medoidCover({usual}, present), 0u);
    // Equal ones: the first.
    EXPECT_EQ(medoidCover({usual, usual}, present), 0u);
}

TEST(ParallelFor, EveryIndexOnceAndTheFirstFailureByIndex) {
    std::vector<int> hits(100, 0);
    parallelFor(hits.size(), 7, [&](std::size_t i) { hits[i] += 1; });
    EXPECT_EQ(std::count(hits.begin(), hits.end(), 1), 100);
    for (const std::uint32_t threads : {1u, 3u, 16u}) {
        try {
            parallelFor(50, threads, [](std::size_t i) {
                if (i == 17 || i == 31) throw tools::InputError("at " + std::to_string(i));
            });
            FAIL() << "no error";
        } catch (const tools::InputError& e) {
            EXPECT_EQ(std::string(e.what()), "at 17");
        }
    }
}

// ---- the verdict -------------------------------------------------------------------------

// A row: the dynamic cover's Omega (NMI max 0.1 above it) against the recompute, the shuffles'
// Omegas, and the largest communities.
DriftRow row(std::uint32_t t, double omega, std::vector<double> order, std::uint64_t dynLargest,
             std::uint64_t recLargest) {
    DriftRow r;
    r.snapshot = t;
    r.dynamic = {omega + 0.1, omega};
    for (const double o : order) r.order.push_back({0.99, o});
    r.dynamicCover.largest = dynLargest;
    r.recomputeCover.largest = recLargest;
    return r;
}

struct VerdictCase {
    const char* name;
    std::vector<DriftRow> rows;
    const char* verdict;
};

const VerdictCase VERDICT_CASES[] = {
    {"equal covers",
     {row(0, 1, {1, 1}, 5, 5), row(1, 1, {1, 1}, 5, 5), row(2, 1, {1, 1}, 4, 4)},
     "the dynamic covers agree with a recompute at Omega 1.00 (NMI max 1.10), not below the 1.00 "
     "that edge order alone gives; the largest communities stay within 1.5 times of each other"},
    {"planted giant",
     {row(0, 1, {0.9, 0.95}, 100, 100), row(1, 0.92, {0.9, 0.94}, 120, 100),
      row(2, 0.5, {0.91, 0.93}, 400, 100), row(3, 0.36, {0.89, 0.9}, 440, 110)},
     "from snapshot 2 on the dynamic covers agree with a recompute at Omega 0.36-0.50 (NMI max "
     "0.46-0.60), below the 0.89-0.93 that edge order alone gives; the dynamic largest community "
     "is up to 4.0 times the recompute's (400 against 100 members at snapshot 2)"},
    {"now and then",
     {row(0, 1, {0.9}, 10, 10), row(1, 0.5, {0.9}, 10, 10), row(2, 0.95, {0.9}, 10, 10),
      row(3, 0.92, {0.9}, 10, 30)},
     "at 1 of 3 snapshots (the first 1) the dynamic covers agree with a recompute at Omega 0.50 "
     "(NMI max 0.60), below the 0.90 that edge order alone gives; the recompute's largest "
     "community is up to 3.0 times the dynamic one's (30 against 10 members at snapshot 3)"},
    {"no orders",
     {row(0, 1, {}, 10, 10), row(4, 0.7, {}, 14, 10)},
     "the dynamic covers agree with a recompute at Omega 0.70 (NMI max 0.80); no shuffled orders "
     "to set it against (--orders 0); the largest communities stay within 1.5 times of each "
     "other"},
};

class Verdict : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(Verdict, SaysWhereTheCoversDriftAndHowTheLargestCompare) {
    EXPECT_EQ(driftVerdict(GetParam().rows), GetParam().verdict);
}

INSTANTIATE_TEST_SUITE_P(Cases, Verdict, ::testing::ValuesIn(VERDICT_CASES), [](const auto& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
});

TEST(Verdict, NamesTheTruthAtTheLastSnapshot) {
    std::vector<DriftRow> rows = {row(0, 1, {1}, 5, 5), row(1, 1, {1}, 5, 5)};
    for (DriftRow& r : rows) {
        r.truth = true;
        r.dynamicTruth = {0.5, 0.29};
        r.recomputeTruth = {0.8, 0.804};
    }
    const std::string verdict = driftVerdict(rows);
    EXPECT_EQ(verdict.substr(verdict.rfind("; ")),
              "; against the truth at snapshot 1, Omega 0.29 (dynamic) and 0.80 (recompute)");
}

TEST(DriftTable, OneLinePerSnapshotWithTheBandAndTheTruthColumns) {
    DriftRow r = row(3, 0.5, {0.9, 0.8}, 40, 10);
    r.nodes = 12;
    r.edges = 30;
    r.dynamicCover.communities = 2;
    r.dynamicCover.coverage = 0.75;
    r.dynamicCover.largestDensity = 0.25;
    r.recomputeCover.communities = 3;
    r.recomputeCover.coverage = 1;
    r.recomputeCover.largestDensity = 1;
    DriftRow bare = row(4, 0.5, {}, 1, 1);
    EXPECT_EQ(driftTable({r, bare}),
              "snapshot\tnodes\tedges\tnmi_max\tomega\torder_nmi_max_low\torder_nmi_max_high"
              "\torder_omega_low\torder_omega_high\tdynamic_communities\trecompute_communities"
              "\tdynamic_coverage\trecompute_coverage\tdynamic_largest\trecompute_largest"
              "\tdynamic_largest_density\trecompute_largest_density\n"
              "3\t12\t30\t0.6\t0.5\t0.99\t0.99\t0.8\t0.9\t2\t3\t0.75\t1\t40\t10\t0.25\t1\n"
              "4\t0\t0\t0.6\t0.5\t\t\t\t\t0\t0\t0\t0\t1\t1\t0\t0\n");
    r.truth = true;
    r.dynamicTruth = {0.5, 0.25};
    r.recomputeTruth = {0.75, 0.125};
    const std::string truth = driftTable({r});
    EXPECT_NE(truth.find("\trecompute_largest_density\tdynamic_truth_nmi_max\tdynamic_truth_omega"
                         "\trecompute_truth_nmi_max\trecompute_truth_omega\n"),
              std::string::npos);
    EXPECT_NE(truth.find("\t0.25\t1\t0.5\t0.25\t0.75\t0.125\n"), std::string::npos) << truth;
}

}  // namespace
}  // namespace telvo::eval
