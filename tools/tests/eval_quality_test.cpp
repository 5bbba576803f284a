// The measures of a cover on its graph (quality.h), against values worked out by hand on
// small graphs and against the formulas written out pair by pair.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "quality.h"
#include "sweep.h"
#include "tests/scratch.h"

namespace telvo::eval {
namespace {

GraphReplay graphOf(const std::string& name, const std::string& edges) {
    const auto path = tools::test::freshFolder("quality") / (name + "_0.txt");
    std::ofstream(path) << edges;
    GraphReplay graph;
    graph.readBase(path.string());
    return graph;
}

//   1       5
//   | \   / |
//   |  3-4  |      two triangles, 1 2 3 and 4 5 6, and the link 3-4: m = 7
//   | /   \ |
//   2       6
const char* const TWO_TRIANGLES = "1 2\n2 3\n1 3\n4 5\n5 6\n4 6\n3 4\n";

struct QualityCase {
    const char* name;
    std::vector<NodeList> cover;
    double modularity;
    double conductance;
    double density;
    double coverage;
    double overlap;
};

const QualityCase QUALITY_CASES[] = {
    // Each triangle: 6 ordered inner pairs, degrees 2 + 2 + 3 = 7: 6 - 49/14 = 2.5; Q = 5/14.
    // Conductance: one link of 7 link ends leaves; the other side has 7 too.
    {"the_triangles", {{1, 2, 3}, {4, 5, 6}}, 5.0 / 14, 1.0 / 7, 1, 1, 1},
    // 3 and 4 in both (O = 2): inner pairs 1-2 (1), 1-3 and 2-3 (1/2 each), 3-4 (1/4),
    // ordered 4.5; degrees over O: 2 + 2 + 3/2 + 3/2 = 7; 4.5 - 3.5 = 1 per community: 2/14.
    // Conductance: 2 links leave (4-5, 4-6) against 4 link ends on the other side (5, 6).
    // Density: 4 links among 4 nodes: 8/12.
    {"overlapping", {{1, 2, 3, 4}, {3, 4, 5, 6}}, 2.0 / 14, 0.5, 8.0 / 12, 1, 8.0 / 6},
    // The whole graph: 14 - 196/14 = 0; nothing on the other side: conductance 1 (the worst).
    {"everything", {{1, 2, 3, 4, 5, 6}}, 0, 1, 14.0 / 30, 1, 1},
    // {1 2}: 2 - 16/14; {5}: 0 - 4/14; (2 - 20/14) / 14 = 2/49. Conductance: {1 2} 2 of 4
    // link ends leave, {5} all of its 2: mean 3/4. The one-member community has no density.
    {"a_pair_and_a_single", {{1, 2}, {5}}, 2.0 / 49, 0.75, 1, 0.5, 1},
    {"no_communities", {}, 0, 0, 0, 0, 0},
};

class Quality : public ::testing::TestWithParam<QualityCase> {};

TEST_P(Quality, OnTwoTrianglesMatchesTheHandWorkedValues) {
    const QualityCase& c = GetParam();
    const GraphReplay graph = graphOf(c.name, TWO_TRIANGLES);
    const CoverQuality q = coverQuality(c.cover, graph);
    EXPECT_EQ(q.communities, c.cover.size());
    EXPECT_NEAR(q.modularity, c.modularity, 1e-12);
    EXPECT_NEAR(q.conductance, c.conductance, 1e-12);
    EXPECT_NEAR(q.meanDensity, c.density, 1e-12);
    EXPECT_NEAR(q.coverage, c.coverage, 1e-12);
    EXPECT_NEAR(q.overlap, c.overlap, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Covers, Quality, ::testing::ValuesIn(QUALITY_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QualityMeasures, ParallelLinksCountOncePerCopyAsTelvoCountsThem) {
    // 1-2 twice, 2-3, 1-3, 3-4: m = 5. {1 2 3}: 4 inner links (8 ordered), density 8/6;
    // degrees 3 + 3 + 3 = 9: 8 - 81/10 = -0.1, EQ -0.01; one link leaves, and the other side
    // has 1 link end: conductance 1.
    const GraphReplay graph = graphOf("parallel", "1 2\n1 2\n2 3\n1 3\n3 4\n");
    const std::vector<NodeList> cover = {{1, 2, 3}};
    EXPECT_NEAR(meanDensity(cover, graph), 8.0 / 6, 1e-12);
    EXPECT_NEAR(overlappingModularity(cover, graph), -0.01, 1e-12);
    EXPECT_NEAR(meanConductance(cover, graph), 1, 1e-12);
    // A member without a link (4 left out, 9 never linked) counts in no degree.
    EXPECT_NEAR(coverQuality({{1, 2, 3, 9}}, graph).coverage, 0.75, 1e-12);
}

TEST(QualityMeasures, SizeQuantilesByNearestRank) {
    const std::vector<std::uint32_t> eight = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(sizeQuantile(eight, 0.25), 2u);
    EXPECT_EQ(sizeQuantile(eight, 0.5), 4u);
    EXPECT_EQ(sizeQuantile(eight, 0.75), 6u);
    EXPECT_EQ(sizeQuantile(eight, 1), 8u);
    EXPECT_EQ(sizeQuantile({1, 10}, 0.25), 1u);
    EXPECT_EQ(sizeQuantile({1, 10}, 0.5), 1u);
    EXPECT_EQ(sizeQuantile({1, 10}, 0.75), 10u);
    EXPECT_EQ(sizeQuantile({5}, 0.25), 5u);
    const GraphReplay graph = graphOf("sizes", TWO_TRIANGLES);
    const CoverQuality q = coverQuality({{1, 2, 3, 4, 5}, {1}, {2, 3}, {4, 5, 6}}, graph);
    EXPECT_EQ((std::vector<std::uint32_t>{q.sizeMin, q.sizeQ1, q.sizeMedian, q.sizeQ3, q.sizeMax}),
              (std::vector<std::uint32_t>{1, 1, 2, 3, 5}));
}

// EQ and conductance written out over every pair of members, on random graphs with parallel
// links and random overlapping covers.
TEST(QualityMeasures, AgreeWithTheFormulasPairByPair) {
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        const std::uint32_t n = 12;
        std::string edges;
        std::map<std::pair<std::uint32_t, std::uint32_t>, double> a;  // A_ij, both orders
        std::vector<double> k(n + 1, 0);
        double m = 0;
        for (int e = 0; e < 30; ++e) {
            const auto u = static_cast<std::uint32_t>(1 + random() % n);
            const auto v = static_cast<std::uint32_t>(1 + random() % n);
            edges += std::to_string(u) + " " + std::to_string(v) + "\n";
            if (u == v) continue;  // telvo skips self-loops
            a[{u, v}] += 1;
            a[{v, u}] += 1;
            k[u] += 1;
            k[v] += 1;
            m += 1;
        }
        std::vector<NodeList> cover;
        for (int c = 0; c < 4; ++c) {
            NodeList members;
            for (std::uint32_t v = 1; v <= n; ++v) {
                if (random() % 3 == 0) members.push_back(v);
            }
            if (!members.empty()) cover.push_back(members);
        }
        std::vector<double> o(n + 1, 0);
        for (const NodeList& c : cover) {
            for (const std::uint32_t v : c) o[v] += 1;
        }
        double eq = 0;
        double conductance = 0;
        for (const NodeList& c : cover) {
            double vol = 0;
            double inside = 0;
            for (const std::uint32_t i : c) {
                vol += k[i];
                for (const std::uint32_t j : c) {
                    const double aij = a.count({i, j}) ? a[{i, j}] : 0.0;
                    inside += aij;
                    eq += (aij - k[i] * k[j] / (2 * m)) / (o[i] * o[j]);
                }
            }
            const double smaller = std::min(vol, 2 * m - vol);
            conductance += smaller == 0 ? 1 : (vol - inside) / smaller;
        }
        const GraphReplay graph = graphOf("random" + std::to_string(round), edges);
        ASSERT_EQ(graph.size().edges, static_cast<std::uint64_t>(m));
        EXPECT_NEAR(overlappingModularity(cover, graph), eq / (2 * m), 1e-12) << round;
        EXPECT_NEAR(meanConductance(cover, graph),
                    cover.empty() ? 0 : conductance / static_cast<double>(cover.size()), 1e-12)
            << round;
    }
}

// ---- the sweep's thresholds ---------------------------------------------------------------

TEST(SweepThresholds, ListsAndRangesAsTelvoWillBeGivenThem) {
    struct Case {
        const char* text;
        std::vector<std::string> thresholds;
    };
    const Case cases[] = {
        {DEFAULT_THRESHOLDS,
         {"0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1", "1.1", "1.2", "1.3",
          "1.4", "1.5"}},
        {"+.7", {"+.7"}},  // a single threshold keeps its text
        {"0:1:0.25", {"0", "0.25", "0.5", "0.75", "1"}},
        {"1e-1:3e-1:1e-1", {"0.1", "0.2", "0.3"}},
        {"0.2:0.5:0.2", {"0.2", "0.4"}},  // TO is not on a step
        {"0.3,0.3,-0.5:-0.4:0.05", {"0.3", "0.3", "-0.5", "-0.45", "-0.4"}},
    };
    for (const Case& c : cases) {
        std::vector<Threshold> out;
        std::string why;
        ASSERT_TRUE(parseThresholds(c.text, out, why)) << c.text << ": " << why;
        std::vector<std::string> texts;
        for (const Threshold& t : out) {
            texts.push_back(t.text);
            EXPECT_EQ(t.value, std::stod(t.text)) << t.text;
        }
        EXPECT_EQ(texts, c.thresholds) << c.text;
    }
    std::vector<Threshold> out;
    std::string why;
    EXPECT_TRUE(parseThresholds("0:9.99:0.01", out, why));
    EXPECT_EQ(out.size(), MAX_THRESHOLDS);
    EXPECT_FALSE(parseThresholds("0:10:0.01", out, why));
    EXPECT_EQ(why, "more than 1000 thresholds");
}

}  // namespace
}  // namespace telvo::eval
