// The snapshot graphs of bench/telvo-snapshot-graph: the edge lists it writes for hand-made
// series (expectations derived by hand), and its neighbour lists against the lists telvo's
// own stages hold after every change file, entry for entry and in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "snapshot_graph.h"
#include "static/static.h"
#include "store/speed.h"
#include "support/test_store.h"

namespace telvo {
namespace {

using bench::EdgeListNotes;
using bench::Neighbours;
using Lists = std::map<NodeId, Neighbours>;

// A base file with a parallel pair (3 4 twice), a self-loop and a pair with node 0; then an
// edge that stands already, a new edge of two new nodes, a new node, an edge removal that
// takes one of the parallel entries, an edge arrival.
constexpr const char* G0 = "1 2\n2 3\n3 1\n3 4\n4 3\n5 5\n0 6\n";
constexpr const char* G1 = "1 2\n5 6\n7 1\n7 2\n7 3\n-3 4\n1 4\n";
// A node with neighbours arrives with links to a new neighbour, to one it has, to itself and
// to another new one; a node removal; an edge removal; removals of what is not there; node
// id 0 ends the changes.
constexpr const char* G2 = "2 4\n2 1\n2 2\n2 5\n-7 0\n-5 6\n-8 3\n-1 5\n0 0\n9 1\n";
// The removed node arrives anew naming one link twice: both lists take it twice. Text ends
// the changes.
constexpr const char* G3 = "7 1\n7 1\n6 5\nx y\n3 4\n";

constexpr const char* SNAP1 = "1 2\n1 3\n1 4\n1 7\n2 3\n2 7\n3 4\n3 7\n5 6\n";
constexpr const char* SNAP2 = "1 2\n1 3\n1 4\n2 3\n2 4\n2 5\n3 4\n";
constexpr const char* SNAP3 = "1 2\n1 3\n1 4\n1 7\n1 7\n2 3\n2 4\n2 5\n3 4\n5 6\n";

// Entries a base file cannot give back. A self link; a node with neighbours naming a new one
// twice (its list takes it twice, the neighbour's once); then the removal of the node with
// the self entry, which passes over the entry after it (2 keeps 4 in its list).
constexpr const char* H0 = "1 2\n2 3\n3 1\n";
constexpr const char* H1 = "4 4\n3 9\n3 9\n4 2\n";
constexpr const char* H2 = "-4 0\n";

// Ids past the default bound, a node arrival of more links than a default group holds (its
// change file is written by growLinks), an edge removal among the large ids.
constexpr const char* W0 = "70000 70001\n70001 70002\n70002 70000\n";
constexpr const char* W2 = "-70000 70001\n90000 70002\n";
constexpr std::uint32_t GROW_LINKS = DEFAULT_DEG + 500;

std::string growLinks() {
    std::string text;
    for (NodeId x = 1; x <= GROW_LINKS; ++x) text += "100000 " + std::to_string(x) + "\n";
    return text + "100000 70000\n";
}

void writeSeries(const std::string& prefix, const std::vector<const char*>& files) {
    for (std::size_t i = 0; i < files.size(); ++i) {
        test::writeTempFile(prefix + "_" + std::to_string(i) + ".txt", files[i]);
    }
}

Lists nonEmpty(const bench::SnapshotGraph& g) {
    Lists lists;
    for (std::size_t s = 0; s < g.lists.size(); ++s) {
        if (!g.lists[s].empty()) lists[g.nodeOf[s]] = g.lists[s];
    }
    return lists;
}

std::vector<Lists> replayedLists(const std::string& base, std::uint32_t count) {
    bench::SnapshotGraph g;
    bench::readBaseFile(g, base);
    std::vector<Lists> snapshots{nonEmpty(g)};
    const std::string prefix = changeFilePrefix(base);
    for (std::uint32_t t = 1; t <= count; ++t) {
        bench::applyChangeFile(g, changeFileName(prefix, t));
        snapshots.push_back(nonEmpty(g));
    }
    return snapshots;
}

Lists storeLists() {
    Lists lists;
    for (NodeId u = 1; u <= N; ++u) {
        if (degree[u] > 0)
            lists[u] = Neighbours(adjList[u].begin(), adjList[u].begin() + degree[u]);
    }
    return lists;
}

// The lists of telvo's own store: the static stage, then each change file through the tool's
// change-file loop and handlers, with its closing merge.
std::vector<Lists> telvoLists(const std::string& base, std::uint32_t count, bool grow) {
    setGrowMode(grow);
    OVERLAP_THRESHOLD = 0.7;
    std::vector<Lists> snapshots;
    CAPTURE_STDOUT({
        std::uint64_t pairs = 0;
        readFromFile(base.c_str(), pairs);
        ZEMB(base.c_str());
        startTracking();
        snapshots.push_back(storeLists());
        const std::string prefix = changeFilePrefix(base);
        std::uint32_t arrivals = 0;
        for (std::uint32_t t = 1; t <= count; ++t) {
            std::FILE* file = std::fopen(changeFileName(prefix, t).c_str(), "r");
            applyChanges(file, realHandlers, arrivals);
            std::fclose(file);
            combineOverlappingCommunities(true);
            snapshots.push_back(storeLists());
        }
    });
    setGrowMode(false);
    return snapshots;
}

class SnapshotGraphs : public ::testing::Test {
protected:
    void TearDown() override { resetStore(); }
};

TEST_F(SnapshotGraphs, WritesEachSnapshotAsABaseFileWithAnEmptyChangeFile) {
    writeSeries("g", {G0, G1, G2, G3});
    const std::string dir = test::tempDir();
    const auto notes = bench::writeSnapshots(dir + "/g_0.txt", 3, dir + "/out");
    const char* expected[] = {SNAP1, SNAP2, SNAP3};
    ASSERT_EQ(notes.size(), 3u);
    for (std::uint32_t t = 1; t <= 3; ++t) {
        const std::string name = dir + "/out/snap_" + std::to_string(t) + "_";
        EXPECT_EQ(test::readFile(name + "0.txt"), expected[t - 1]) << "snapshot " << t;
        EXPECT_TRUE(std::filesystem::exists(name + "1.txt"));
        EXPECT_EQ(test::readFile(name + "1.txt"), "");
        EXPECT_EQ(notes[t - 1].selfEntries + notes[t - 1].oneSidedEntries, 0u);
    }
    EXPECT_EQ(notes[0].pairs, 9u);
    EXPECT_EQ(notes[1].pairs, 7u);
    EXPECT_EQ(notes[2].pairs, 10u);
}

TEST_F(SnapshotGraphs, CountsTheEntriesABaseFileCannotHold) {
    writeSeries("h", {H0, H1, H2});
    const std::string dir = test::tempDir();
    const auto notes = bench::writeSnapshots(dir + "/h_0.txt", 2, dir + "/out");
    EXPECT_EQ(test::readFile(dir + "/out/snap_1_0.txt"), "1 2\n1 3\n2 3\n2 4\n3 9\n");
    EXPECT_EQ(notes[0].pairs, 5u);
    EXPECT_EQ(notes[0].selfEntries, 1u);      // 4 lists itself
    EXPECT_EQ(notes[0].oneSidedEntries, 1u);  // 3 lists 9 twice, 9 lists 3 once
    EXPECT_EQ(test::readFile(dir + "/out/snap_2_0.txt"), "1 2\n1 3\n2 3\n3 9\n");
    EXPECT_EQ(notes[1].pairs, 4u);
    EXPECT_EQ(notes[1].selfEntries, 0u);
    EXPECT_EQ(notes[1].oneSidedEntries, 2u);  // and 2 still lists 4
}

TEST_F(SnapshotGraphs, ListsAreTelvosOwnAfterEveryFile) {
    writeSeries("g", {G0, G1, G2, G3});
    writeSeries("h", {H0, H1, H2});
    const std::string links = growLinks();
    writeSeries("w", {W0, links.c_str(), W2});
    const std::string dir = test::tempDir();
    const struct {
        std::string base;
        std::uint32_t count;
        bool grow;
    } series[] = {
        {dir + "/g_0.txt", 3, false},
        {dir + "/h_0.txt", 2, false},
        {std::string(TELVO_EXAMPLES_DIR) + "/sample_0.txt", 4, false},
        {dir + "/w_0.txt", 2, true},
    };
    for (const auto& s : series) {
        const std::vector<Lists> replayed = replayedLists(s.base, s.count);
        const std::vector<Lists> telvo = telvoLists(s.base, s.count, s.grow);
        resetStore();
        ASSERT_EQ(replayed.size(), telvo.size());
        for (std::size_t t = 0; t < telvo.size(); ++t) {
            EXPECT_EQ(replayed[t], telvo[t]) << s.base << ", snapshot " << t;
        }
    }
}

// Node ids as large as --grow takes them, in arrivals and removals.
TEST_F(SnapshotGraphs, ReplaysIdsUpToTheGrowBound) {
    writeSeries("x", {"1 2\n", "3000000000 1\n4294967294 2\n", "-3000000000 0\n"});
    const std::string dir = test::tempDir();
    const auto notes = bench::writeSnapshots(dir + "/x_0.txt", 2, dir + "/out");
    EXPECT_EQ(test::readFile(dir + "/out/snap_1_0.txt"), "1 2\n1 3000000000\n2 4294967294\n");
    EXPECT_EQ(test::readFile(dir + "/out/snap_2_0.txt"), "1 2\n2 4294967294\n");
    EXPECT_EQ(notes[1].pairs, 2u);
}

// Read back by telvo's reader, a written snapshot gives every node the neighbours the replay
// holds (as a multiset: the file lists them by id).
TEST_F(SnapshotGraphs, WrittenSnapshotReadsBackAsTheSameLists) {
    const std::string dir = test::tempDir();
    const std::string base = std::string(TELVO_EXAMPLES_DIR) + "/sample_0.txt";
    bench::writeSnapshots(base, 4, dir);
    std::vector<Lists> replayed = replayedLists(base, 4);
    for (std::uint32_t t = 1; t <= 4; ++t) {
        std::uint64_t pairs = 0;
        readFromFile((dir + "/snap_" + std::to_string(t) + "_0.txt").c_str(), pairs);
        Lists read = storeLists();
        resetStore();
        for (auto* lists : {&read, &replayed[t]}) {
            for (auto& [u, list] : *lists) std::sort(list.begin(), list.end());
        }
        EXPECT_EQ(read, replayed[t]) << "snapshot " << t;
    }
}

}  // namespace
}  // namespace telvo
