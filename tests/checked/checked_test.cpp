// Generated workloads through the checked build, in which every shortcut of the dynamic
// stage also runs the straightforward computation and aborts at the first difference. A run
// passes when it completes: a difference ends it with a message on standard error and a
// non-zero status.
//
// Two kinds of workload: telvo-gen's planted series (sample and small presets, several
// seeds, with and without --stress), and small hostile series written here that lean on the
// paths the shortcuts handle apart: repeated and reversed base pairs, self links, groups
// naming a neighbour twice, arrivals of links already present, removals of absent edges and
// nodes, and nodes that return after their removal.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>

#include "support/binary_run.h"
#include "support/random.h"

namespace {

using telvo::test::Outcome;
using telvo::test::Random;

constexpr const char* ALL_DONE = "*********** ALL DONE ***********\n";

class CheckedRun : public telvo::test::BinaryRun {
protected:
    void expectComplete(const std::string& args) {
        const Outcome outcome = runBothModes(args);
        EXPECT_EQ(outcome.status, 0) << "telvo " << args;
        ASSERT_GE(outcome.out.size(), std::string(ALL_DONE).size());
        EXPECT_EQ(outcome.out.substr(outcome.out.size() - std::string(ALL_DONE).size()), ALL_DONE);
    }
};

// ---- telvo-gen's series ----------------------------------------------------------------------

struct Series {
    const char* preset;
    std::uint32_t seed;
    bool stress;
    const char* extra;  // further telvo-gen options
    std::uint32_t snapshots;
    const char* threshold;
};

class PlantedSeries : public CheckedRun, public ::testing::WithParamInterface<Series> {};

TEST_P(PlantedSeries, ShortcutsAgreeWithTheFullComputation) {
    const Series& s = GetParam();
    const std::string command =
        std::string("'" TELVO_GEN_BINARY "' --quiet --preset ") + s.preset + " --seed " +
        std::to_string(s.seed) + (s.stress ? " --stress" : "") + " --snapshots " +
        std::to_string(s.snapshots) + " " + s.extra + " --out '" + dir.string() + "' --prefix w";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    expectComplete("w_0.txt " + std::to_string(s.snapshots) + " " + s.threshold);
}

constexpr Series SERIES[] = {
    {"sample", 1, false, "", 4, "0.3"},       {"sample", 1, false, "", 4, "0.7"},
    {"sample", 1, false, "", 4, "1.0"},       {"sample", 1, false, "", 4, "1.5"},
    {"sample", 2, true, "", 4, "0.3"},        {"sample", 2, true, "", 4, "0.7"},
    {"sample", 2, true, "", 4, "1.0"},        {"sample", 2, true, "", 4, "1.5"},
    {"sample", 3, false, "", 6, "0.5"},       {"sample", 4, true, "", 6, "0.9"},
    {"sample", 5, true, "", 4, "1.2"},        {"sample", 6, false, "", 4, "0.75"},
    {"small", 1, false, "", 10, "0.7"},       {"small", 2, false, "", 4, "0.3"},
    {"small", 3, true, "", 3, "0.7"},         {"small", 4, true, "", 2, "1.0"},
    {"small", 5, true, "--n 2000", 4, "0.5"},
};

std::string seriesName(const ::testing::TestParamInfo<Series>& info) {
    std::string name = std::string(info.param.preset) + "_seed" + std::to_string(info.param.seed) +
                       (info.param.stress ? "_stress" : "") + "_" + info.param.threshold;
    for (char& c : name) {
        if (c == '.') c = 'p';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Presets, PlantedSeries, ::testing::ValuesIn(SERIES), seriesName);

// ---- hostile series --------------------------------------------------------------------------

constexpr std::uint32_t NODES = 160;
constexpr std::uint32_t GROUP = 16;

std::string pair(std::int64_t u, std::uint32_t v) {
    return std::to_string(u) + " " + std::to_string(v) + "\n";
}

// Dense groups with sparse links between them; some pairs repeated, reversed, or naming
// the node itself (which the reader skips).
std::string hostileBase(Random& random) {
    std::string text;
    for (std::uint32_t u = 1; u <= NODES; ++u) {
        for (std::uint32_t v = u + 1; v <= NODES; ++v) {
            const bool sameGroup = (u - 1) / GROUP == (v - 1) / GROUP;
            if (!random.chance(sameGroup ? 55 : 2)) continue;
            text += pair(u, v);
            if (random.chance(3)) text += pair(v, u);
            if (random.chance(2)) text += pair(u, v);
        }
        if (random.chance(2)) text += pair(u, u);
    }
    return text;
}

std::uint32_t node(Random& random) { return 1 + random.below(NODES + 20); }

// One change file: groups of several links (new or returning nodes, some naming a neighbour
// twice or the node itself), single links (some present already, some to itself), removals
// of edges and nodes that may be absent. Consecutive records never share a positive id
// unless they are meant as one group.
std::string hostileChanges(Random& random) {
    std::string text;
    std::int64_t last = 0;
    for (std::uint32_t record = 0; record < 220; ++record) {
        const std::uint32_t kind = random.below(100);
        if (kind < 25) {
            const std::uint32_t u = node(random);
            if (u == last) continue;
            const std::uint32_t links = 2 + random.below(12);
            const std::uint32_t group = random.below(NODES / GROUP);
            for (std::uint32_t i = 0; i < links; ++i) {
                std::uint32_t v = 1 + group * GROUP + random.below(GROUP);
                if (random.chance(4)) v = u;
                text += pair(u, v);
                if (random.chance(5)) text += pair(u, v);
            }
            last = u;
        } else if (kind < 60) {
            const std::uint32_t u = node(random);
            if (u == last) continue;
            const std::uint32_t v = random.chance(3) ? u : node(random);
            text += pair(u, v);
            last = u;
        } else if (kind < 92) {
            const std::uint32_t u = node(random);
            text += pair(-static_cast<std::int64_t>(u), random.chance(60) ? u + 1 : node(random));
            last = -1;
        } else {
            text += pair(-static_cast<std::int64_t>(node(random)), 0);
            last = -1;
        }
    }
    return text;
}

class HostileSeries : public CheckedRun, public ::testing::WithParamInterface<std::uint64_t> {};

TEST_P(HostileSeries, ShortcutsAgreeWithTheFullComputation) {
    Random random{GetParam()};
    write("h_0.txt", hostileBase(random));
    for (int i = 1; i <= 4; ++i) write("h_" + std::to_string(i) + ".txt", hostileChanges(random));
    static const char* const THRESHOLDS[] = {"0.3", "0.5", "0.7", "1.0", "1.5", "0", "2"};
    const std::string threshold = THRESHOLDS[GetParam() % 7];
    expectComplete("h_0.txt 4 " + threshold);
}

INSTANTIATE_TEST_SUITE_P(Seeds, HostileSeries, ::testing::Range<std::uint64_t>(1, 29));

}  // namespace
