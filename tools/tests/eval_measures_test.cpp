// The measures of telvo-eval: pinned on small covers worked out by hand, and checked against
// a direct, slow computation from the definitions on random small covers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "common/cover.h"
#include "measures.h"
#include "score.h"

namespace telvo::eval {
namespace {

double h(double p) { return p > 0 ? -p * std::log2(p) : 0.0; }

// ---- covers worked out by hand ----------------------------------------------------------

struct HandCase {
    const char* name;
    Communities found;
    Communities truth;
    std::uint32_t n;
    double nmiMax;
    double nmiLfk;
    double omega;
    double f1Found;
    double f1Truth;
};

// split: truth {0..5} of 8 nodes, found {0,1,2} and {3,4,5}.
//   H(found_k) = h(3/8) + h(5/8), H(truth) = h(6/8) + h(2/8).
//   found_k against truth: P11 = 3/8, P10 = 0, P01 = 3/8, P00 = 2/8; the test holds, and
//   H(found_k | truth) = 2h(3/8) + h(2/8) - H(truth) = 2h(3/8) - h(6/8).
//   truth against found_k: P11 = 3/8, P10 = 3/8, P01 = 0, P00 = 2/8; the test holds, and
//   H(truth | found) = 2h(3/8) + h(2/8) - H(found_k) = h(3/8) + h(2/8) - h(5/8).
//   Omega: 28 pairs; found shares 6, truth 15; they agree on the 6 and on the 13 pairs that
//   share nothing: Obs = 19/28, Exp = (22 * 13 + 6 * 15) / 28^2 = 47/98, Omega = 13/34.
//   F1: 2 * 3 / (3 + 6) = 2/3 every way.
const double SPLIT_FOUND_GIVEN = 2 * h(3.0 / 8) - h(6.0 / 8);
const double SPLIT_TRUTH_GIVEN = h(3.0 / 8) + h(2.0 / 8) - h(5.0 / 8);
const double SPLIT_H_FOUND_K = h(3.0 / 8) + h(5.0 / 8);
const double SPLIT_H_TRUTH = h(6.0 / 8) + h(2.0 / 8);

// overlap: node 3 in both truth communities {0,1,2,3} and {3,4,5,6} (7 nodes); found has
//   {0,1,2,3} and {4,5,6}. The equal pair explains itself (0 bits). {4,5,6} against
//   {3,4,5,6}: P11 = 3/7, P10 = 0, P01 = 1/7, P00 = 3/7, the test holds, and
//   H = 2h(3/7) + h(1/7) - H(4/7) = h(3/7) + h(1/7) - h(4/7) =: c; the other way round the
//   same c. Against the other community the test fails both ways. With H = h(3/7) + h(4/7),
//   both NMIs are 1 - c / (2H). Omega: 21 pairs; found shares 6 + 3 = 9, truth 6 + 6 = 12,
//   all of found's among them; Obs = (9 + 9) / 21 = 6/7,
//   Exp = (12 * 9 + 9 * 12) / 21^2 = 24/49, Omega = 18/25. F1: (1 + 6/7) / 2 = 13/14.
const double OVERLAP_C = h(3.0 / 7) + h(1.0 / 7) - h(4.0 / 7);
const double OVERLAP_H = h(3.0 / 7) + h(4.0 / 7);

const HandCase HAND_CASES[] = {
    // identical: every similarity 1.
    {"identical", {{0, 1, 2}, {3, 4, 5}}, {{0, 1, 2}, {3, 4, 5}}, 6, 1, 1, 1, 1, 1},
    // disjoint: {0,1,2} against {3,4,5} of 6 nodes. P11 = P00 = 0 fails the test, so each
    //   community keeps its whole entropy: both NMIs 0. Omega: 15 pairs, 3 shared in each,
    //   none in common: Obs = 9/15, Exp = (12 * 12 + 3 * 3) / 15^2 = 17/25, Omega = -1/4.
    {"disjoint", {{0, 1, 2}}, {{3, 4, 5}}, 6, 0, 0, -0.25, 0, 0},
    {"split",
     {{0, 1, 2}, {3, 4, 5}},
     {{0, 1, 2, 3, 4, 5}},
     8,
     0.5 * (2 * SPLIT_H_FOUND_K - 2 * SPLIT_FOUND_GIVEN + SPLIT_H_TRUTH - SPLIT_TRUTH_GIVEN) /
         std::max(2 * SPLIT_H_FOUND_K, SPLIT_H_TRUTH),
     1 - 0.5 * (SPLIT_FOUND_GIVEN / SPLIT_H_FOUND_K + SPLIT_TRUTH_GIVEN / SPLIT_H_TRUTH),
     13.0 / 34,
     2.0 / 3,
     2.0 / 3},
    {"overlap",
     {{0, 1, 2, 3}, {4, 5, 6}},
     {{0, 1, 2, 3}, {3, 4, 5, 6}},
     7,
     1 - OVERLAP_C / (2 * OVERLAP_H),
     1 - OVERLAP_C / (2 * OVERLAP_H),
     18.0 / 25,
     13.0 / 14,
     13.0 / 14},
    // misses: found {0,1,2}, truth {0,1,2} and {3,4,5}. Found's community is explained (0);
    //   truth's second fails the test against it (P11 = P00 = 0) and keeps its 1 bit:
    //   LFK = 1 - (0 + 1/2) / 2 = 3/4; max: I = (1 - 0 + 2 - 1) / 2 = 1, over max(1, 2) = 1/2.
    //   Omega: 15 pairs; found shares 3, truth 6: Obs = 12/15, Exp = (12 * 9 + 3 * 6) / 225
    //   = 14/25, Omega = 6/11. F1: found to truth 1, truth to found (1 + 0) / 2.
    {"misses", {{0, 1, 2}}, {{0, 1, 2}, {3, 4, 5}}, 6, 0.5, 0.75, 6.0 / 11, 1, 0.5},
};

class HandCovers : public ::testing::TestWithParam<HandCase> {};

TEST_P(HandCovers, EveryMeasureAsWorkedOut) {
    const HandCase& c = GetParam();
    const Scores s = scoreCovers(c.found, c.truth, c.n);
    EXPECT_NEAR(s.nmiMax, c.nmiMax, 1e-12);
    EXPECT_NEAR(s.nmiLfk, c.nmiLfk, 1e-12);
    EXPECT_NEAR(s.omega, c.omega, 1e-12);
    EXPECT_NEAR(s.f1Found, c.f1Found, 1e-12);
    EXPECT_NEAR(s.f1Truth, c.f1Truth, 1e-12);
    const double harmonic =
        c.f1Found + c.f1Truth > 0 ? 2 * c.f1Found * c.f1Truth / (c.f1Found + c.f1Truth) : 0.0;
    EXPECT_NEAR(s.f1, harmonic, 1e-12);
    // Every measure is symmetric in the two covers except the two F1 directions.
    const Scores back = scoreCovers(c.truth, c.found, c.n);
    EXPECT_NEAR(back.nmiMax, s.nmiMax, 1e-12);
    EXPECT_NEAR(back.nmiLfk, s.nmiLfk, 1e-12);
    EXPECT_NEAR(back.omega, s.omega, 1e-12);
    EXPECT_NEAR(back.f1Found, s.f1Truth, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Cases, HandCovers, ::testing::ValuesIn(HAND_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HandCovers, EmptyAndWholeNodeSetConventions) {
    // Two empty covers are identical; an empty cover against another scores 0.
    const Scores empty = scoreCovers({}, {}, 5);
    EXPECT_EQ(std::tie(empty.nmiMax, empty.nmiLfk, empty.omega, empty.f1),
              std::make_tuple(1.0, 1.0, 1.0, 1.0));
    const Scores one = scoreCovers({}, {{0, 1}}, 5);
    EXPECT_EQ(std::tie(one.nmiMax, one.nmiLfk, one.f1), std::make_tuple(0.0, 0.0, 0.0));
    // A community of every node carries no information, and explains itself.
    const Scores whole = scoreCovers({{0, 1, 2, 3}}, {{0, 1, 2, 3}}, 4);
    EXPECT_EQ(std::tie(whole.nmiMax, whole.nmiLfk, whole.omega), std::make_tuple(1.0, 1.0, 1.0));
    // Singletons only: no pair shares a community in either cover, which agree on all.
    const Scores singles = scoreCovers({{0}, {1}, {2}}, {{0}, {1}, {2}}, 3);
    EXPECT_EQ(std::tie(singles.nmiMax, singles.nmiLfk, singles.omega, singles.f1),
              std::make_tuple(1.0, 1.0, 1.0, 1.0));
}

// ---- against a direct computation --------------------------------------------------------

using Set = std::set<std::uint32_t>;

double slowEntropy(std::size_t size, std::uint32_t n) {
    return h(static_cast<double>(size) / n) + h(static_cast<double>(n - size) / n);
}

// H(X_k | Y) straight from the definition: every Y_l, the test, the least admissible value.
double slowConditional(const Set& x, const std::vector<Set>& ys, std::uint32_t n) {
    double best = slowEntropy(x.size(), n);
    for (const Set& y : ys) {
        std::size_t both = 0;
        std::size_t onlyX = 0;
        std::size_t onlyY = 0;
        std::size_t neither = 0;
        for (std::uint32_t v = 0; v < n; ++v) {
            const bool inX = x.count(v) > 0;
            const bool inY = y.count(v) > 0;
            both += inX && inY;
            onlyX += inX && !inY;
            onlyY += !inX && inY;
            neither += !inX && !inY;
        }
        const double p11 = h(static_cast<double>(both) / n);
        const double p10 = h(static_cast<double>(onlyX) / n);
        const double p01 = h(static_cast<double>(onlyY) / n);
        const double p00 = h(static_cast<double>(neither) / n);
        if (p11 + p00 > p10 + p01) {
            best = std::min(best, std::max(0.0, p11 + p10 + p01 + p00 - slowEntropy(y.size(), n)));
        }
    }
    return best;
}

double slowLfk(const std::vector<Set>& a, const std::vector<Set>& b, std::uint32_t n) {
    const auto side = [n](const std::vector<Set>& x, const std::vector<Set>& y) {
        double sum = 0;
        for (const Set& c : x) {
            const double whole = slowEntropy(c.size(), n);
            if (whole > 0) sum += slowConditional(c, y, n) / whole;
        }
        return sum / static_cast<double>(x.size());
    };
    return 1 - 0.5 * (side(a, b) + side(b, a));
}

double slowMax(const std::vector<Set>& a, const std::vector<Set>& b, std::uint32_t n) {
    double ha = 0;
    double hb = 0;
    double haGivenB = 0;
    double hbGivenA = 0;
    for (const Set& c : a) ha += slowEntropy(c.size(), n), haGivenB += slowConditional(c, b, n);
    for (const Set& c : b) hb += slowEntropy(c.size(), n), hbGivenA += slowConditional(c, a, n);
    if (std::max(ha, hb) == 0) return 1.0;  // no information in either cover
    return 0.5 * (ha - haGivenB + hb - hbGivenA) / std::max(ha, hb);
}

// Omega over every node pair.
double slowOmega(const std::vector<Set>& a, const std::vector<Set>& b, std::uint32_t n) {
    const auto shared = [](const std::vector<Set>& cover, std::uint32_t i, std::uint32_t j) {
        std::size_t t = 0;
        for (const Set& c : cover) t += c.count(i) > 0 && c.count(j) > 0;
        return t;
    };
    std::vector<double> countA(8, 0);
    std::vector<double> countB(8, 0);
    double agree = 0;
    double pairs = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        for (std::uint32_t j = i + 1; j < n; ++j) {
            const std::size_t ta = shared(a, i, j);
            const std::size_t tb = shared(b, i, j);
            ++countA[ta];
            ++countB[tb];
            agree += ta == tb;
            ++pairs;
        }
    }
    double expected = 0;
    for (std::size_t j = 0; j < countA.size(); ++j) expected += countA[j] * countB[j];
    expected /= pairs * pairs;
    const double observed = agree / pairs;
    if (expected == 1) return observed == 1 ? 1.0 : 0.0;
    return (observed - expected) / (1 - expected);
}

double slowF1(const std::vector<Set>& a, const std::vector<Set>& b) {
    double sum = 0;
    for (const Set& x : a) {
        double best = 0;
        for (const Set& y : b) {
            std::size_t both = 0;
            for (const std::uint32_t v : x) both += y.count(v);
            best = std::max(
                best, 2.0 * static_cast<double>(both) / static_cast<double>(x.size() + y.size()));
        }
        sum += best;
    }
    return sum / static_cast<double>(a.size());
}

// Random covers. On 40 nodes they mix single nodes with communities of about 80% of the
// nodes: a single node and a disjoint community of 27 to 36 of 40 nodes pass the test for the
// complementary terms although they share nothing, which needs 29 nodes or more.
std::vector<Set> randomCover(std::mt19937& rng, std::uint32_t n) {
    std::uniform_int_distribution<int> count(1, 5);
    std::uniform_int_distribution<int> kind(0, 3);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<Set> cover;
    const int k = count(rng);
    for (int c = 0; c < k; ++c) {
        const int which = kind(rng);
        Set s;
        if (n >= 29 && which == 0) {
            s.insert(static_cast<std::uint32_t>(rng() % n));
        } else {
            const double density = which <= 1 ? 0.8 : 0.3;
            for (std::uint32_t v = 0; v < n; ++v) {
                if (unit(rng) < density) s.insert(v);
            }
        }
        if (s.empty()) s.insert(static_cast<std::uint32_t>(rng() % n));
        cover.push_back(s);
    }
    return cover;
}

Communities asCommunities(const std::vector<Set>& cover) {
    Communities out;
    for (const Set& s : cover) out.emplace_back(s.begin(), s.end());
    return out;
}

TEST(SlowComputation, OmegaAndBothNmisAgreeOnRandomSmallCovers) {
    std::mt19937 rng(20261222);
    int disjointPassing = 0;
    for (int round = 0; round < 600; ++round) {
        const std::uint32_t n = round % 2 == 0 ? 2 + static_cast<std::uint32_t>(rng() % 11) : 40;
        const std::vector<Set> a = randomCover(rng, n);
        const std::vector<Set> b = randomCover(rng, n);
        const Communities ca = asCommunities(a);
        const Communities cb = asCommunities(b);
        SCOPED_TRACE("round " + std::to_string(round) + ", n = " + std::to_string(n));
        EXPECT_NEAR(nmiLfk(ca, cb, n), slowLfk(a, b, n), 1e-9);
        EXPECT_NEAR(nmiMax(ca, cb, n), std::clamp(slowMax(a, b, n), 0.0, 1.0), 1e-9);
        EXPECT_NEAR(omegaIndex(ca, cb, n), slowOmega(a, b, n), 1e-9);
        EXPECT_NEAR(bestMatchF1(ca, cb, n), slowF1(a, b), 1e-12);
        // scoreCovers works every measure out of the same rows: the same values, exactly.
        const Scores both = scoreCovers(ca, cb, n);
        EXPECT_EQ(std::make_tuple(both.nmiLfk, both.nmiMax, both.omega, both.f1Found, both.f1Truth),
                  std::make_tuple(nmiLfk(ca, cb, n), nmiMax(ca, cb, n), omegaIndex(ca, cb, n),
                                  bestMatchF1(ca, cb, n), bestMatchF1(cb, ca, n)));
        // How often the rare case of a passing pair without common members came up.
        for (const Set& x : a) {
            for (const Set& y : b) {
                std::size_t both = 0;
                for (const std::uint32_t v : x) both += y.count(v);
                if (both == 0 && conditionalEntropy(x.size(), y.size(), 0, n) >= 0) {
                    ++disjointPassing;
                }
            }
        }
    }
    EXPECT_GT(disjointPassing, 10) << "the random covers must exercise pairs without overlap";
}

// The fault: Omega visited every pair of co-members, so one community of 100,000 members
// took 5 * 10^9 steps (score took 30 s, and did not end in a minute on 1.4 million members).
// Pairs are now counted by groups of nodes that stand in the same communities of both
// covers: here six groups (x's large community alone or with the small one, y's halves alone
// or with its small one), against 179,700 pairs of co-members, counted as steps instead of
// timed. The value is the direct computation's over every pair.
TEST(Omega, ALargeCommunityCostsItsGroupsNotItsPairs) {
    constexpr std::uint32_t n = 600;
    std::vector<Set> x(2);
    std::vector<Set> y(3);
    for (std::uint32_t v = 0; v < n; ++v) {
        x[0].insert(v);
        y[v < n / 2 ? 0 : 1].insert(v);
    }
    for (std::uint32_t v = 0; v < 10; ++v) x[1].insert(v);
    for (std::uint32_t v = 290; v < 310; ++v) y[2].insert(v);
    std::uint64_t work = 0;
    const double omega = omegaIndex(asCommunities(x), asCommunities(y), n, &work);
    EXPECT_NEAR(omega, slowOmega(x, y, n), 1e-12);
    EXPECT_EQ(omegaIndex(asCommunities(x), asCommunities(y), n), omega);
    EXPECT_LE(work, 36u);
}

// A pair without common members counts only where a community of that size shares nothing:
// on 40 nodes, the single node 0 and a community of 30 that leaves it out pass the test for
// the complementary terms; when the only community of 30 holds node 0, they do not meet.
TEST(SlowComputation, PairsWithoutCommonMembersNeedACommunityOfThatSizeApart) {
    const Set single = {0};
    std::vector<Set> apart = {{}, {}};
    std::vector<Set> sharing = {{}};
    for (std::uint32_t v = 0; v < 30; ++v) apart[0].insert(v), sharing[0].insert(v);
    for (std::uint32_t v = 10; v < 40; ++v) apart[1].insert(v);
    ASSERT_GE(conditionalEntropy(1, 30, 0, 40), 0.0) << "the disjoint pair must pass";
    ASSERT_NE(slowConditional(single, apart, 40), slowConditional(single, sharing, 40));
    for (const std::vector<Set>* y : {&apart, &sharing}) {
        EXPECT_NEAR(conditionalEntropies({{0}}, asCommunities(*y), 40)[0],
                    slowConditional(single, *y, 40), 1e-12)
            << y->size() << " communities of 30";
    }
}

// ---- the labelled report ----------------------------------------------------------------

TEST(ScoreReport, CountsTheFilesAsReadAndAddsSingletonsOnlyForTheMeasures) {
    // found: "a b c" twice (a duplicate), "d" (one member), an empty line, "e e" (a repeated
    // member); truth: "a b c", "d e f". The node set adds "g".
    const tools::Cover found = tools::parseCover("a b c\nc b a\n\nd\ne e\n");
    const tools::Cover truth = tools::parseCover("a b c\nd e f\n");
    const ScoreReport r = scoreLabelled(found, truth, {"g", "a"}, false);
    EXPECT_EQ(r.nodes, 7u);
    EXPECT_EQ(r.found.communities, 4u);
    EXPECT_EQ(r.found.emptyLines, 1u);
    EXPECT_EQ(r.found.duplicates, 1u);
    EXPECT_EQ(r.found.singletons, 2u);  // "d" and "e e"
    EXPECT_EQ(r.found.repeatedMembers, 1u);
    EXPECT_EQ(r.found.nodes, 5u);
    EXPECT_EQ(r.truthNodesUncovered, 1u);  // f
    EXPECT_EQ(r.nodesUncovered, 2u);       // f, g
    EXPECT_EQ(r.addedFound, 0u);
    const ScoreReport with = scoreLabelled(found, truth, {"g"}, true);
    EXPECT_EQ(with.addedFound, 2u);  // f, g
    EXPECT_EQ(with.addedTruth, 1u);  // g
    EXPECT_EQ(with.found.singletons, 2u) << "the counts describe the file";
    // The measures see the singletons: the same covers written out with them score alike.
    const ScoreReport written = scoreLabelled(tools::parseCover("a b c\nc b a\nd\ne\nf\ng\n"),
                                              tools::parseCover("a b c\nd e f\ng\n"), {}, false);
    EXPECT_NEAR(with.scores.nmiLfk, written.scores.nmiLfk, 1e-12);
    EXPECT_NEAR(with.scores.omega, written.scores.omega, 1e-12);
    // Identical labelled covers score 1 whatever the order of lines and members.
    const ScoreReport same = scoreLabelled(tools::parseCover("x y\nz w v\n"),
                                           tools::parseCover("v w z\ny x\n"), {}, false);
    EXPECT_EQ(std::tie(same.scores.nmiMax, same.scores.nmiLfk, same.scores.omega, same.scores.f1),
              std::make_tuple(1.0, 1.0, 1.0, 1.0));
}

}  // namespace
}  // namespace telvo::eval
