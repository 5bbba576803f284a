// The store's limits end to end: the real binary on inputs that reach each limit exactly and
// then go one step beyond it. Every input is generated here. Each case compares the whole
// standard output (timing values masked), the exit status and every community file: a fatal
// error must leave the files written before it intact.
//
// Threshold 50 is used where merging would blur a count: overlap scores never exceed 2, so
// nothing merges, yet every merging pass still runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/binary_run.h"
#include "support/console_text.h"

namespace {

namespace fs = std::filesystem;
using telvo::test::CLOSING;
using telvo::test::fileHeader;
using telvo::test::fileLines;
using telvo::test::Files;
using telvo::test::K4;
using telvo::test::Outcome;
using telvo::test::TELVO_BANNER;
using Edge = std::pair<std::uint32_t, std::uint32_t>;

constexpr std::uint32_t MAX_N = 63732;

// ---- generated graphs ----------------------------------------------------------------------

struct Graph {
    std::vector<Edge> edges;
    // Expected communities after the static stage, each as its member list in file order.
    std::vector<std::vector<std::uint32_t>> communities;

    void add(std::uint32_t u, std::uint32_t v) { edges.emplace_back(u, v); }

    std::string text() const {
        std::string out;
        for (const auto& [u, v] : edges) out += std::to_string(u) + " " + std::to_string(v) + "\n";
        return out;
    }
    std::uint32_t maxDegree() const {
        std::map<std::uint32_t, std::uint32_t> degree;
        std::uint32_t most = 0;
        for (const auto& [u, v] : edges) most = std::max({most, ++degree[u], ++degree[v]});
        return most;
    }
    std::uint32_t maxId() const {
        std::uint32_t most = 0;
        for (const auto& [u, v] : edges) most = std::max({most, u, v});
        return most;
    }
    std::uint32_t nodes() const {
        std::set<std::uint32_t> named;
        for (const auto& [u, v] : edges) named.insert({u, v});
        return static_cast<std::uint32_t>(named.size());
    }
};

std::string line(const std::vector<std::uint32_t>& members) {
    std::string out;
    for (const std::uint32_t x : members) out += std::to_string(x) + " ";
    return out + "\n";
}

// The community file of the static stage: member lists are ascending after refinement.
std::string communityText(const Graph& graph) {
    std::string out;
    for (auto members : graph.communities) {
        std::sort(members.begin(), members.end());
        out += line(members);
    }
    return out;
}

// The 4 nodes u, v, a, b: the edges (a, b), then u and v linked to each other and to every a
// and b. The only common neighbours of a and b are u and v, so each edge (a, b) seeds the
// community {u, v, a, b} with 6 edges, while the edges at u and v seed nothing. Units of a
// complete bipartite graph (p a's, q b's) are laid side by side until k edges (a, b) exist,
// so u and v of a unit share p * q communities.
Graph bipartiteUnits(std::uint32_t k, std::uint32_t p, std::uint32_t q) {
    Graph graph;
    std::uint32_t first = 1;
    while (graph.communities.size() < k) {
        const std::uint32_t u = first;
        const std::uint32_t v = first + 1;
        std::set<std::uint32_t> used;
        for (std::uint32_t i = 0; i < p && graph.communities.size() < k; ++i) {
            for (std::uint32_t j = 0; j < q && graph.communities.size() < k; ++j) {
                const std::uint32_t a = first + 2 + i;
                const std::uint32_t b = first + 2 + p + j;
                graph.add(a, b);
                used.insert({a, b});
                graph.communities.push_back({u, v, a, b});
            }
        }
        graph.add(u, v);
        for (const std::uint32_t x : used) graph.add(u, x);
        for (const std::uint32_t x : used) graph.add(v, x);
        first += 2 + p + q;
    }
    return graph;
}

// A hub h = 1 in k communities {h, w, x, y} of 5 edges: the edges (x, y) of a bipartite
// graph on x = 2..51 and y = 52..132, taken x by x; h is linked to every x and y used; each
// edge (x, y) has a private node w linked to x and y. The common neighbours of x and y are h
// and w, so each edge (x, y) seeds one community; h's degree stays 131.
constexpr std::uint32_t HUB_X = 2;
constexpr std::uint32_t HUB_Y = 52;
constexpr std::uint32_t HUB_YS = 81;
constexpr std::uint32_t HUB_W = 133;

Edge hubEdge(std::uint32_t t) { return {HUB_X + t / HUB_YS, HUB_Y + t % HUB_YS}; }

Graph hubGraph(std::uint32_t k) {
    Graph graph;
    std::set<std::uint32_t> used;
    for (std::uint32_t t = 0; t < k; ++t) {
        const auto [x, y] = hubEdge(t);
        graph.add(x, y);
        used.insert({x, y});
        graph.communities.push_back({1, HUB_W + t, x, y});
    }
    for (const std::uint32_t z : used) graph.add(1, z);
    for (std::uint32_t t = 0; t < k; ++t) {
        graph.add(hubEdge(t).first, HUB_W + t);
        graph.add(hubEdge(t).second, HUB_W + t);
    }
    return graph;
}

// The change records by which edge t of the hub graph arrives with its node w: w arrives
// linked to x and y (nothing to join: 1 + 5 edges stay below the 9 five members need), then
// x-y founds {h, w, x, y}.
std::string hubArrival(std::uint32_t t) {
    const auto [x, y] = hubEdge(t);
    const std::string w = std::to_string(HUB_W + t);
    return w + " " + std::to_string(x) + "\n" + w + " " + std::to_string(y) + "\n" +
           std::to_string(x) + " " + std::to_string(y) + "\n";
}

// ---- expected console text -----------------------------------------------------------------

std::string zembStart(const std::string& base) {
    return "Reading base file: " + base +
           ". Done.\n"
           "+++++++++++++++++++++++++++++++++++++++++++++\n"
           "+++++++++++++++ Starting ZEMB +++++++++++++++\n"
           "+++++++++++++++++++++++++++++++++++++++++++++\n";
}

// A static stage without merges: seeding, one merging round, the tiny communities and the
// step lines up to refinement.
std::string zembSteps(const std::string& threshold, std::uint32_t seeded, std::uint32_t tiny) {
    const std::string all = std::to_string(seeded + tiny);
    return ">>> Finding dense communities. numCOM = " + std::to_string(seeded) +
           "\n"
           ">>> Merging overlapped communities. Overlapping threshold = " +
           threshold + "\nRound #1, numCOM = " + std::to_string(seeded) +
           "\n"
           ">>> Finding tiny communities\n"
           "numTinyCom = " +
           std::to_string(tiny) + "\nCurrent numCOM = " + all +
           "\n"
           ">>> Visiting unasigned vertices\n"
           "\t*** Finding relevant info ***\n"
           "\t*** Refining Final Community Assignment ***\n";
}

struct Report {
    std::uint32_t numCOM, M, tiny, maxDegree, maxnComID, maxnumCid, maxOutliers;
};

std::string zembReport(const std::string& base, const std::string& percent, const Report& r) {
    return "----- Printing ZEMB results -----\n"
           "Time taken = <t>s\n"
           "numCOM = " +
           std::to_string(r.numCOM) + "\nN = 63732\nM = " + std::to_string(r.M) +
           "\nnumTinyCom = " + std::to_string(r.tiny) +
           "\nmaxDegree = " + std::to_string(r.maxDegree) +
           "\nmaxn_ComID = " + std::to_string(r.maxnComID) +
           "\nmaxnumCid = " + std::to_string(r.maxnumCid) +
           "\nmaxOutliers = " + std::to_string(r.maxOutliers) +
           "\nResults = " + base.substr(0, base.size() - 4) + "_CID_TELVO_" + percent +
           ".txt\nDONE ZEMB\n" + TELVO_BANNER;
}

// The same report as --grow prints it: the bound is the largest node id n (r.maxOutliers
// counts the ids up to n).
std::string withBound(std::string text, std::uint32_t n) {
    const std::string line = "\nN = 63732\n";
    text.replace(text.find(line), line.size(), "\nN = " + std::to_string(n) + "\n");
    return text;
}

// A whole static stage without merges, up to the TELVO banner.
std::string zemb(const std::string& base, const std::string& threshold, const std::string& percent,
                 const Report& r) {
    return zembStart(base) + zembSteps(threshold, r.numCOM - r.tiny, r.tiny) +
           zembReport(base, percent, r);
}

// The K4 on 1..4 under threshold 0.7, alone in the base file g_0.txt.
const Report K4_REPORT = {1, 6, 0, 3, 4, 1, MAX_N - 4};
std::string k4Static() { return zemb("g_0.txt", "0.7", "70", K4_REPORT); }
std::string k4File(std::uint32_t i) { return fileLines(i, "1", 1, "1"); }

// A star of 2500 leaves on node 1, and a K4 on 63000..63003 that gives the files a line.
Graph starAndK4() {
    Graph graph;
    for (std::uint32_t v = 2; v <= 2501; ++v) graph.add(1, v);
    for (const auto& [u, v] : std::vector<Edge>{{63000, 63001},
                                                {63000, 63002},
                                                {63000, 63003},
                                                {63001, 63002},
                                                {63001, 63003},
                                                {63002, 63003}}) {
        graph.add(u, v);
    }
    return graph;
}

class Limits : public telvo::test::BinaryRun {
protected:
    // The id-churn case, telvo run with the options before its arguments.
    void expectChurnCompactsTheEmptyIds(const std::string& options);
    // HIGHEST_ID communities in the base; then 63729..63732 arrive as a K4, whose last edge
    // seeds the next.
    Graph writeTheNextIdSeries();
};

// ---- degree: DEFAULT_DEG neighbour entries per node ------------------------------------------

// A star of 2500 leaves on node 1 loads; a K4 on 63000..63003 gives the files a line. The
// star seeds nothing, so all its nodes are outliers. An arrival on the full list is refused.
TEST_F(Limits, BaseNodeOfDegree2500LoadsAndRefusesOneMoreArrival) {
    const Graph base = starAndK4();
    const std::string k4Line = "63000 63001 63002 63003 \n";
    const std::string prefix = zemb("g_0.txt", "0.7", "70", {1, 2506, 0, 2500, 4, 1, MAX_N - 4}) +
                               fileLines(1, "1", 1, "1", "g_1_CID_TELVO_70.txt") + fileHeader(2);
    struct Case {
        std::string records;
        std::string message;
    };
    const Case cases[] = {
        {"1 2502\n", "Error : degree[nodeU] > DEFAULT_DEG in updateNewEdge()"},
        {"2502 1\n", "Error : degree[nodeV] > DEFAULT_DEG in updateNewEdge()"},
        {"1 2502\n1 2503\n", "Error : degree[nodeU] > DEFAULT_DEG in updateNewNode()"},
        {"2502 1\n2502 2\n", "Error : degree[x] > DEFAULT_DEG in updateNewNode()"},
    };
    write("g_0.txt", base.text());
    write("g_1.txt", "");
    for (const Case& c : cases) {
        write("g_2.txt", c.records);
        const Outcome got = run("g_0.txt 2 0.7");
        EXPECT_EQ(got.out, prefix + c.message + "\n") << c.records;
        EXPECT_EQ(got.status, 1) << c.records;
        EXPECT_EQ(communityFiles(),
                  (Files{{"g_0_CID_TELVO_70.txt", k4Line}, {"g_1_CID_TELVO_70.txt", k4Line}}));
    }
}

// The nodes are checked in increasing order before any list is made; the message names no
// node, so with several above the limit there is still exactly one line.
TEST_F(Limits, BaseNodeOfDegree2501EndsTheRunBeforeAnyStage) {
    const std::vector<std::vector<std::uint32_t>> hubSets = {{1}, {7, 3}};
    for (const auto& hubs : hubSets) {
        Graph base;
        for (const std::uint32_t hub : hubs) {
            for (std::uint32_t v = 10; v <= 2510; ++v) base.add(hub, v);
        }
        write("g_0.txt", base.text());
        write("g_1.txt", "");
        const Outcome got = run("g_0.txt 1 0.7");
        EXPECT_EQ(got.out,
                  "Reading base file: g_0.txtError: degree[a] > DEFAULT_DEG in initAdjList()\n");
        EXPECT_EQ(got.status, 1);
        EXPECT_TRUE(communityFiles().empty());
    }
}

// ---- change groups: DEFAULT_DEG records of one node ------------------------------------------

// Node 9 arrives with 2497 new neighbours and then 1, 2, 3 of the K4: as one group it joins
// the K4 (3 new links + 6 edges reach the 9 five members need). Cut into two groups, the
// last link would come too late for the join.
TEST_F(Limits, ChangeGroupOf2500RecordsIsOneArrivalAnd2501EndTheRun) {
    std::string group;
    for (std::uint32_t v = 10; v <= 2506; ++v) group += "9 " + std::to_string(v) + "\n";
    group += "9 1\n9 2\n9 3\n";
    const std::string staticPart = zemb("g_0.txt", "50", "5000", K4_REPORT);
    write("g_0.txt", K4);

    write("g_1.txt", group);
    Outcome got = run("g_0.txt 1 50");
    EXPECT_EQ(got.out,
              staticPart + fileLines(1, "0.9", 1, "0.9", "g_1_CID_TELVO_5000.txt") + CLOSING);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(communityFiles(), (Files{{"g_0_CID_TELVO_5000.txt", "1 2 3 4 \n"},
                                       {"g_1_CID_TELVO_5000.txt", "1 2 3 4 9 \n"}}));

    fs::remove(dir / "g_1_CID_TELVO_5000.txt");
    write("g_1.txt", group + "9 4\n");
    got = run("g_0.txt 1 50");
    EXPECT_EQ(got.out, staticPart + fileHeader(1) + "Error: n_link >= DEFAULT_DEG in TELVO()\n");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(communityFiles(), (Files{{"g_0_CID_TELVO_5000.txt", "1 2 3 4 \n"}}));
}

// ---- candidate sets: MAX_DATA_LIST - 2 common neighbours -------------------------------------

// The edge 1-2 and `common` nodes linked to both. Seeding finds no dense set (1997 edges
// among 1000 nodes); the tiny pass turns 1-3 (whose one common neighbour is 2) into {1,2,3}.
std::string commonNeighbours(std::uint32_t common) {
    std::string text = "1 2\n";
    for (std::uint32_t k = 3; k < 3 + common; ++k) {
        text += "1 " + std::to_string(k) + "\n2 " + std::to_string(k) + "\n";
    }
    return text;
}

const std::string NOT_A_LIST = "Error: n_interG >= MAX_DATA_LIST-2 in findIntersectionLinearG()";

TEST_F(Limits, EdgeWith998CommonNeighboursSeedsAnd999EndTheRun) {
    write("g_0.txt", commonNeighbours(998));
    write("g_1.txt", "");
    Outcome got = run("g_0.txt 1 0.7");
    EXPECT_EQ(got.out, zemb("g_0.txt", "0.7", "70", {1, 1997, 1, 999, 3, 1, MAX_N - 1000}) +
                           fileLines(1, "1", 1, "1", "g_1_CID_TELVO_70.txt") + CLOSING);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(communityFiles(),
              (Files{{"g_0_CID_TELVO_70.txt", "1 2 3 \n"}, {"g_1_CID_TELVO_70.txt", "1 2 3 \n"}}));

    emptyFolder();
    write("g_0.txt", commonNeighbours(999));
    got = run("g_0.txt 1 0.7");
    EXPECT_EQ(got.out, zembStart("g_0.txt") + ">>> Finding dense communities" + NOT_A_LIST + "\n");
    EXPECT_EQ(got.status, 1);
    EXPECT_TRUE(communityFiles().empty());
}

// In the dynamic stage: node 1001 arrives linked to 1 and 2 (999 common neighbours); removing
// 1-3 dissolves {1,2,3}, whose re-seeding from 2 meets 1 with 998. In file 2, node 1002
// brings 1 and 2 to 999 again, and the edge 1-2, now in no community, tries to seed.
TEST_F(Limits, CommonNeighboursReach999InTheDynamicStage) {
    write("g_0.txt", commonNeighbours(998));
    write("g_1.txt", "1001 1\n1001 2\n-1 3\n");
    write("g_2.txt", "1002 1\n1002 2\n1 2\n");
    const Outcome got = run("g_0.txt 2 0.7");
    EXPECT_EQ(got.out, zemb("g_0.txt", "0.7", "70", {1, 1997, 1, 999, 3, 1, MAX_N - 1000}) +
                           fileLines(1, "0", 1, "0", "g_1_CID_TELVO_70.txt") + fileHeader(2) +
                           NOT_A_LIST + "\n");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(communityFiles(),
              (Files{{"g_0_CID_TELVO_70.txt", "1 2 3 \n"}, {"g_1_CID_TELVO_70.txt", "\n"}}));
}

// ---- community lists: MAX_NODE_CID communities per node ---------------------------------------

Report hubReport(const Graph& graph, std::uint32_t k) {
    return {k,
            static_cast<std::uint32_t>(graph.edges.size()),
            0,
            graph.maxDegree(),
            4,
            k,
            MAX_N - graph.nodes()};
}

// Refinement refuses a node that lists 4000 communities; seeding refuses the 4001st.
TEST_F(Limits, HubIn4000CommunitiesAfterSeedingEndsTheStaticStage) {
    write("g_0.txt", hubGraph(4000).text());
    write("g_1.txt", "");
    Outcome got = run("g_0.txt 1 50");
    EXPECT_EQ(got.out, zembStart("g_0.txt") + zembSteps("50", 4000, 0) +
                           "Error: numCid[i] >= MAX_NODE_CID in finalRefinement()\n");
    EXPECT_EQ(got.status, 1);
    EXPECT_TRUE(communityFiles().empty());

    write("g_0.txt", hubGraph(4001).text());
    got = run("g_0.txt 1 50");
    EXPECT_EQ(got.out, zembStart("g_0.txt") +
                           ">>> Finding dense communities"
                           "Error: numCid[interG[i]] >= MAX_NODE_CID in markNodes()\n");
    EXPECT_EQ(got.status, 1);
    EXPECT_TRUE(communityFiles().empty());
}

// The static stage leaves the hub in 3999 communities; file 1 founds the 4000th, which the
// dynamic stage keeps; file 2's founding would be the 4001st.
TEST_F(Limits, HubReaches4000CommunitiesInTheDynamicStage) {
    const Graph base = hubGraph(3999);
    write("g_0.txt", base.text());
    write("g_1.txt", hubArrival(3999));
    write("g_2.txt", hubArrival(4000));
    const Outcome got = run("g_0.txt 2 50");
    // every community holds 5 of its 6 pairs
    EXPECT_EQ(got.out, zemb("g_0.txt", "50", "5000", hubReport(base, 3999)) +
                           fileLines(1, "3333.33", 4000, "0.833333", "g_1_CID_TELVO_5000.txt") +
                           fileHeader(2) +
                           "Error: numCid[interG[i]] >= MAX_NODE_CID in markNodes()\n");
    EXPECT_EQ(got.status, 1);
    const auto [x, y] = hubEdge(3999);
    // the new community keeps its candidate order: h, w (common neighbours as y lists them),
    // then x and y
    const std::string founded = line({1, HUB_W + 3999, x, y});
    EXPECT_EQ(communityFiles(), (Files{{"g_0_CID_TELVO_5000.txt", communityText(base)},
                                       {"g_1_CID_TELVO_5000.txt", communityText(base) + founded}}));
}

// ---- shared communities of an edge's ends: DEFAULT_DEG / 2 -----------------------------------

// Nodes 1 and 2 share every community; removing their edge lowers all of them at once.
TEST_F(Limits, EdgeRemovalWith1250SharedCommunitiesAnd1251) {
    for (const std::uint32_t k : {1250u, 1251u}) {
        const Graph base = bipartiteUnits(k, 36, 36);
        write("g_0.txt", base.text());
        write("g_1.txt", "-1 2\n");
        const Report report = {k,
                               static_cast<std::uint32_t>(base.edges.size()),
                               0,
                               base.maxDegree(),
                               4,
                               k,
                               MAX_N - base.nodes()};
        const std::string staticPart = zemb("g_0.txt", "50", "5000", report);
        const Outcome got = run("g_0.txt 1 50");
        if (k == 1250) {
            // each community keeps 5 edges, its threshold: 1250 * 10/12
            EXPECT_EQ(got.out,
                      staticPart +
                          fileLines(1, "1041.67", k, "0.833333", "g_1_CID_TELVO_5000.txt") +
                          CLOSING);
            EXPECT_EQ(got.status, 0);
            EXPECT_EQ(communityFiles(), (Files{{"g_0_CID_TELVO_5000.txt", communityText(base)},
                                               {"g_1_CID_TELVO_5000.txt", communityText(base)}}));
        } else {
            EXPECT_EQ(got.out, staticPart + fileHeader(1) +
                                   "Error: n_sharedCid >= DEFAULT_DEG/2 in updateRemoveNode()\n");
            EXPECT_EQ(got.status, 1);
            EXPECT_EQ(communityFiles(), (Files{{"g_0_CID_TELVO_5000.txt", communityText(base)}}));
        }
        emptyFolder();
    }
}

// ---- community ids: below MULTI_N -----------------------------------------------------------

// 5099 units of K(5,5) seed ids 1..127463 from 61186 nodes; merging scores each unit's 25
// communities against each other and merges nothing. The id after the highest is refused by
// markNodes (its id check comes before founding could see numCOM at MULTI_N, so the
// tryFormingNewCom and findTinyCommunities checks cannot be reached).
constexpr std::uint32_t HIGHEST_ID = 127463;
const std::string NO_ID = "Error: comID >= MULTI_N in markNodes()";

// A base of `units` bipartite units, each founding one community, and its report with the
// given outliers.
Report unitsReport(const Graph& base, std::uint32_t units, std::uint32_t outliers) {
    return {units,   static_cast<std::uint32_t>(base.edges.size()), 0, base.maxDegree(), 4, 25,
            outliers};
}

Graph Limits::writeTheNextIdSeries() {
    const Graph base = bipartiteUnits(HIGHEST_ID, 5, 5);
    write("g_0.txt", base.text());
    write("g_1.txt",
          "63729 63730\n63729 63731\n63729 63732\n63730 63731\n63730 63732\n63731 63732\n");
    return base;
}

TEST_F(Limits, CommunityIdsReach127463AndTheNextIsRefused) {
    const Graph base = writeTheNextIdSeries();
    const Report report = unitsReport(base, HIGHEST_ID, MAX_N - base.nodes());
    const Outcome got = run("g_0.txt 1 50");
    EXPECT_EQ(got.out, zemb("g_0.txt", "50", "5000", report) + fileHeader(1) + NO_ID + "\n");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(communityFiles(), (Files{{"g_0_CID_TELVO_5000.txt", communityText(base)}}));
}

TEST_F(Limits, SeedingBeyondTheHighestIdEndsTheStaticStage) {
    write("g_0.txt", bipartiteUnits(HIGHEST_ID + 1, 5, 5).text());
    write("g_1.txt", "");
    const Outcome got = run("g_0.txt 1 50");
    EXPECT_EQ(got.out, zembStart("g_0.txt") + ">>> Finding dense communities" + NO_ID + "\n");
    EXPECT_EQ(got.status, 1);
    EXPECT_TRUE(communityFiles().empty());
}

// ---- community ids under churn: empty ids make room -----------------------------------------

// 12,000 disjoint K4s {a, b, c, d}; every change file removes a-b and c-d of every clique and
// then adds them back. Losing a-b leaves 5 edges, enough for 4 members; losing c-d too
// dissolves the clique's community. Adding a-b back founds it again under a new id (5
// edges), listed as the founding edge lists its candidates: the common neighbours c and d,
// then a and b; c-d then only raises its count. Nothing merges, so every file adds 12,000
// ids and keeps the old ones as empty lines. File 10 would need ids up to 132,000: when the
// next id would reach MULTI_N, the empty ids are dropped (the live communities keep their
// order) and the run goes on. The files before that point are what they always were.
constexpr std::uint32_t CHURN_CLIQUES = 12000;
constexpr std::uint32_t CHURN_FILES = 12;

void Limits::expectChurnCompactsTheEmptyIds(const std::string& options) {
    std::string base;
    std::string change;
    std::string removals;
    std::string arrivals;
    std::string founded;  // the cliques as the dynamic stage lists them
    std::string sorted;   // the cliques as the static stage lists them
    for (std::uint32_t i = 0; i < CHURN_CLIQUES; ++i) {
        const std::uint32_t a = 4 * i + 1, b = a + 1, c = a + 2, d = a + 3;
        for (const auto& [u, v] : std::vector<Edge>{{a, b}, {a, c}, {a, d}, {b, c}, {b, d}, {c, d}})
            base += std::to_string(u) + " " + std::to_string(v) + "\n";
        removals += "-" + std::to_string(a) + " " + std::to_string(b) + "\n-" + std::to_string(c) +
                    " " + std::to_string(d) + "\n";
        arrivals += std::to_string(a) + " " + std::to_string(b) + "\n" + std::to_string(c) + " " +
                    std::to_string(d) + "\n";
        founded += line({c, d, a, b});
        sorted += line({a, b, c, d});
    }
    write("g_0.txt", base);
    for (std::uint32_t t = 1; t <= CHURN_FILES; ++t)
        write("g_" + std::to_string(t) + ".txt", removals + arrivals);

    const Outcome got = run(options + "g_0.txt 12 0.7");

    // ids in use after each file: 12,000 more each time, restarting from the live ones at 10
    const std::vector<std::uint32_t> numCOM = {0,     24000,  36000,  48000, 60000, 72000, 84000,
                                               96000, 108000, 120000, 12000, 24000, 36000};
    const std::vector<std::string> avg = {"",         "0.5",      "0.333333", "0.25",     "0.2",
                                          "0.166667", "0.142857", "0.125",    "0.111111", "0.1",
                                          "1",        "0.5",      "0.333333"};
    // under --grow the bound is the largest id, 4 * CHURN_CLIQUES, and no id is an outlier
    const bool grow = !options.empty();
    std::string expected =
        zemb("g_0.txt", "0.7", "70",
             {CHURN_CLIQUES, 6 * CHURN_CLIQUES, 0, 3, 4, 1, grow ? 0 : MAX_N - 4 * CHURN_CLIQUES});
    if (grow) expected = withBound(expected, 4 * CHURN_CLIQUES);
    Files files = {{"g_0_CID_TELVO_70.txt", sorted}};
    for (std::uint32_t t = 1; t <= CHURN_FILES; ++t) {
        const std::string name = "g_" + std::to_string(t) + "_CID_TELVO_70.txt";
        expected += fileLines(t, "12000", numCOM[t], avg[t], name);
        files[name] = std::string(numCOM[t] - CHURN_CLIQUES, '\n') + founded;
    }
    EXPECT_EQ(got.out, expected + CLOSING);
    EXPECT_EQ(got.status, 0);
    // compared whole: a listing of the differences of files this long would take gigabytes
    const Files written = communityFiles();
    for (const auto& [name, text] : files) {
        EXPECT_TRUE(written.count(name) == 1 && written.at(name) == text) << name;
    }
    EXPECT_EQ(written.size(), files.size());
}

TEST_F(Limits, ChurnThatWouldExhaustIdsCompactsTheEmptyOnesAndGoesOn) {
    expectChurnCompactsTheEmptyIds("");
}

// --grow has no bound on community ids, yet its files must be the default run's: it drops
// the empty ids at the same point. Its report's N line is the largest id, 48000, which all
// the cliques' nodes fill.
TEST_F(Limits, ChurnThatWouldExhaustIdsCompactsThemUnderGrowToo) {
    expectChurnCompactsTheEmptyIds("--grow ");
}

// ---- node ids: 1..MAX_N in every reader and handler -----------------------------------------

// The K4 on 1, 2, 3 and 63732.
const char* const TOP_K4 = "1 2\n1 3\n1 63732\n2 3\n2 63732\n3 63732\n";

TEST_F(Limits, NodeId63733InTheBaseFile) {
    for (const char* pair : {"63733 1\n", "1 63733\n"}) {
        write("g_0.txt", std::string(TOP_K4) + pair);
        const Outcome got = run("g_0.txt 1 0.7");
        EXPECT_EQ(got.out,
                  "Reading base file: g_0.txtError: id > MAX_N || id < 0 in readFromFile()\n");
        EXPECT_EQ(got.status, 1);
        EXPECT_TRUE(communityFiles().empty());
    }
}

// File 1 is empty; file 2 holds the case. Id 63732 goes through each handler like any other;
// 63733 ends the run with the handler's message, after the files of the base and of file 1.
TEST_F(Limits, NodeIds63732And63733InEveryHandler) {
    const std::string k4Line = "1 2 3 63732 \n";
    const std::string prefix =
        zemb("g_0.txt", "0.7", "70", K4_REPORT) + fileLines(1, "1", 1, "1", "g_1_CID_TELVO_70.txt");
    const char* const edgeArrival = "Error: nodeU>=MAX_N || nodeV>=MAX_N in updateNewEdge()";
    const char* const edgeRemoval =
        "Error: nodeU>N || nodeU<=0 || nodeV>N || nodeV<=0 in updateRemoveEdge()";
    struct Case {
        std::string records;
        std::string message;  // empty: the run completes
        std::string delta;
        std::string communities;
    };
    const Case cases[] = {
        // edge arrival, either end: the pendant edge changes no community
        {"63732 5\n", "", "1", k4Line},
        {"5 63732\n", "", "1", k4Line},
        {"63733 5\n", edgeArrival, "", ""},
        {"5 63733\n", edgeArrival, "", ""},
        // node arrival: 63732 returns with two pendant links; 9 arrives with 63732, 1, 2 and
        // joins (3 + 6 edges reach the 9 five members need)
        {"63732 5\n63732 6\n", "", "1", k4Line},
        {"9 63732\n9 1\n9 2\n", "", "0.9", "1 2 3 63732 9 \n"},
        {"63733 5\n63733 6\n", "Error: nodeU > MAX_N in updateNewNode()", "", ""},
        {"9 1\n9 63733\n", "Error: list[i] == 0 || list[i] > MAX_N in updateNewNode()", "", ""},
        // edge removal, either end: 5 edges still meet the threshold of 4 members
        {"-63732 1\n", "", "0.833333", k4Line},
        {"-1 63732\n", "", "0.833333", k4Line},
        {"-63733 1\n", edgeRemoval, "", ""},
        {"-1 63733\n", edgeRemoval, "", ""},
        // node removal: {1, 2, 3} keeps its 3 edges
        {"-63732 0\n", "", "1", "1 2 3 \n"},
        {"-63733 0\n", "Error: nodeU>MAX_N in removeNode()", "", ""},
    };
    write("g_0.txt", TOP_K4);
    write("g_1.txt", "");
    for (const Case& c : cases) {
        fs::remove(dir / "g_2_CID_TELVO_70.txt");
        write("g_2.txt", c.records);
        const Outcome got = run("g_0.txt 2 0.7");
        Files files = {{"g_0_CID_TELVO_70.txt", k4Line}, {"g_1_CID_TELVO_70.txt", k4Line}};
        if (c.message.empty()) {
            EXPECT_EQ(got.out,
                      prefix + fileLines(2, c.delta, 1, c.delta, "g_2_CID_TELVO_70.txt") + CLOSING)
                << c.records;
            EXPECT_EQ(got.status, 0) << c.records;
            files["g_2_CID_TELVO_70.txt"] = c.communities;
        } else {
            EXPECT_EQ(got.out, prefix + fileHeader(2) + c.message + "\n") << c.records;
            EXPECT_EQ(got.status, 1) << c.records;
        }
        EXPECT_EQ(communityFiles(), files) << c.records;
    }
}

// ---- files that cannot be read or written -----------------------------------------------------

const std::string CANNOT_OPEN = "Error: Can not open input file in initOpenFile()\n";

// A directory where a snapshot should be: open for reading works on Linux, but the reads
// fail. It must be refused like a missing file, not read as an empty graph or empty changes.
TEST_F(Limits, DirectoryAsSnapshotIsRefusedNotReadAsEmpty) {
    fs::create_directory(dir / "g_0.txt");
    Outcome got = run("g_0.txt 1 0.7");
    EXPECT_EQ(got.out, "Reading base file: g_0.txt" + CANNOT_OPEN);
    EXPECT_EQ(got.status, 1);
    EXPECT_TRUE(communityFiles().empty());

    fs::remove(dir / "g_0.txt");
    write("g_0.txt", K4);
    write("g_1.txt", "");
    fs::create_directory(dir / "g_2.txt");
    got = run("g_0.txt 2 0.7");
    EXPECT_EQ(got.out, k4Static() + k4File(1) + fileHeader(2) + CANNOT_OPEN);
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(communityFiles(), (Files{{"g_0_CID_TELVO_70.txt", "1 2 3 4 \n"},
                                       {"g_1_CID_TELVO_70.txt", "1 2 3 4 \n"}}));
}

TEST_F(Limits, BaseFileOnAPathThroughAPlainFile) {
    write("plain_0.txt", K4);
    const Outcome got = run("plain_0.txt/g_0.txt 1 0.7");
    EXPECT_EQ(got.out, "Reading base file: plain_0.txt/g_0.txt" + CANNOT_OPEN);
    EXPECT_EQ(got.status, 1);
    EXPECT_TRUE(communityFiles().empty());
}

// A directory in place of a community file cannot be opened for writing; /dev/full takes the
// open but not the writes.
TEST_F(Limits, CommunityFileThatCannotBeWritten) {
    write("g_0.txt", K4);
    write("g_1.txt", "");
    fs::create_directory(dir / "g_0_CID_TELVO_70.txt");
    Outcome got = run("g_0.txt 1 0.7");
    const std::string staticPart = k4Static();
    const std::string beforeResults = staticPart.substr(0, staticPart.find("Results = "));
    EXPECT_EQ(got.out, beforeResults + "Results = g_0_CID_TELVO_70.txt\n" + CANNOT_OPEN);
    EXPECT_EQ(got.status, 1);
    EXPECT_TRUE(communityFiles().empty());

    fs::remove(dir / "g_0_CID_TELVO_70.txt");
    fs::create_directory(dir / "g_1_CID_TELVO_70.txt");
    got = run("g_0.txt 1 0.7");
    EXPECT_EQ(got.out, staticPart + k4File(1) + CANNOT_OPEN);
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(communityFiles(), (Files{{"g_0_CID_TELVO_70.txt", "1 2 3 4 \n"}}));

    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to make the writes fail";
    fs::remove(dir / "g_1_CID_TELVO_70.txt");
    fs::create_symlink("/dev/full", dir / "g_1_CID_TELVO_70.txt");
    got = run("g_0.txt 1 0.7");
    EXPECT_EQ(got.out, staticPart + k4File(1) +
                           "Error: Can not write the community file in printResults()\n");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(communityFiles(), (Files{{"g_0_CID_TELVO_70.txt", "1 2 3 4 \n"}}));
}

// Permissions bind only a user who is not root: the base file, a change file and the folder
// the community files go to, each taken away in turn.
TEST_F(Limits, FilesWithoutPermission) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "running as root, which ignores file permissions; the directory and "
                        "/dev/full cases cover these paths";
    }
    write("g_0.txt", K4);
    write("g_1.txt", "");
    write("g_2.txt", "");
    fs::permissions(dir / "g_0.txt", fs::perms::none);
    Outcome got = run("g_0.txt 2 0.7");
    EXPECT_EQ(got.out, "Reading base file: g_0.txt" + CANNOT_OPEN);
    EXPECT_EQ(got.status, 1);
    EXPECT_TRUE(communityFiles().empty());

    fs::permissions(dir / "g_0.txt", fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(dir / "g_2.txt", fs::perms::none);
    got = run("g_0.txt 2 0.7");
    EXPECT_EQ(got.out, k4Static() + k4File(1) + fileHeader(2) + CANNOT_OPEN);
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(communityFiles(), (Files{{"g_0_CID_TELVO_70.txt", "1 2 3 4 \n"},
                                       {"g_1_CID_TELVO_70.txt", "1 2 3 4 \n"}}));

    for (const char* name : {"g_0_CID_TELVO_70.txt", "g_1_CID_TELVO_70.txt"})
        fs::remove(dir / name);
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    got = run("g_0.txt 2 0.7");
    const std::string staticPart = k4Static();
    EXPECT_EQ(got.out, staticPart.substr(0, staticPart.find("Results = ")) +
                           "Results = g_0_CID_TELVO_70.txt\n" + CANNOT_OPEN);
    EXPECT_EQ(got.status, 1);
    EXPECT_TRUE(communityFiles().empty());
}

// ---- --grow: one step beyond every limit goes through ---------------------------------------
// The inputs of the cases above that end the run, now under --grow: each completes, the
// report's N line shows the largest node id and maxOutliers counts the outliers up to it.

// The hub 1 with 2501 neighbours: the K4 on 1..4 and leaves 10..2507. The K4 is its
// community, and, as in the default run with 2500 neighbours, the first leaf visited (10)
// joins it, with 7 of the 10 pairs of five members; 5..9 are the only outliers.
TEST_F(Limits, GrowLoadsABaseNodeOfDegree2501IntoItsCommunity) {
    Graph base;
    for (const auto& [u, v] : std::vector<Edge>{{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}})
        base.add(u, v);
    for (std::uint32_t v = 10; v <= 2507; ++v) base.add(1, v);
    write("g_0.txt", base.text());
    write("g_1.txt", "");
    const Outcome got = run("--grow g_0.txt 1 0.7");
    EXPECT_EQ(got.out, withBound(zemb("g_0.txt", "0.7", "70", {1, 2504, 0, 2501, 5, 1, 5}), 2507) +
                           fileLines(1, "0.7", 1, "0.7") + CLOSING);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(communityFiles(), (Files{{"g_0_CID_TELVO_70.txt", "1 2 3 4 10 \n"},
                                       {"g_1_CID_TELVO_70.txt", "1 2 3 4 10 \n"}}));
}

// The base of BaseNodeOfDegree2500LoadsAndRefusesOneMoreArrival: node 1 holds 2500 entries,
// and each arrival of the refused cases gives it (or 2502) one more; the pendant links change
// no community. The bound is 63003, the K4's top, so 62999 ids are outliers.
TEST_F(Limits, GrowTakesArrivalsBeyond2500Neighbours) {
    const Graph base = starAndK4();
    const std::string k4Line = "63000 63001 63002 63003 \n";
    const std::string expected =
        withBound(zemb("g_0.txt", "0.7", "70", {1, 2506, 0, 2500, 4, 1, 62999}), 63003) +
        k4File(1) + k4File(2) + CLOSING;
    write("g_0.txt", base.text());
    write("g_1.txt", "");
    for (const char* records : {"1 2502\n", "2502 1\n", "1 2502\n1 2503\n", "2502 1\n2502 2\n"}) {
        write("g_2.txt", records);
        const Outcome got = run("--grow g_0.txt 2 0.7");
        EXPECT_EQ(got.out, expected) << records;
        EXPECT_EQ(got.status, 0) << records;
        EXPECT_EQ(communityFiles(), (Files{{"g_0_CID_TELVO_70.txt", k4Line},
                                           {"g_1_CID_TELVO_70.txt", k4Line},
                                           {"g_2_CID_TELVO_70.txt", k4Line}}))
            << records;
    }
}

// Node 9 arrives with 2501 records, the last four into the K4: it joins with 4 links, and
// the five members hold all 10 of their pairs.
TEST_F(Limits, GrowTakesAChangeGroupOf2501Records) {
    std::string group;
    for (std::uint32_t v = 10; v <= 2506; ++v) group += "9 " + std::to_string(v) + "\n";
    write("g_0.txt", K4);
    write("g_1.txt", group + "9 1\n9 2\n9 3\n9 4\n");
    const Outcome got = run("--grow g_0.txt 1 50");
    EXPECT_EQ(got.out, withBound(zemb("g_0.txt", "50", "5000", {1, 6, 0, 3, 4, 1, 0}), 4) +
                           fileLines(1, "1", 1, "1", "g_1_CID_TELVO_5000.txt") + CLOSING);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(communityFiles(), (Files{{"g_0_CID_TELVO_5000.txt", "1 2 3 4 \n"},
                                       {"g_1_CID_TELVO_5000.txt", "1 2 3 4 9 \n"}}));
}

// 999 common neighbours of 1 and 2 in the static stage: still no dense set (1999 edges
// among 1001 nodes), so the tiny pass makes {1,2,3} as with 998. In the dynamic stage, as in
// CommonNeighboursReach999InTheDynamicStage, file 2's edge 1-2 meets 1000 and seeds nothing
// either: the dissolved community stays an empty line.
TEST_F(Limits, GrowTakes999And1000CommonNeighbours) {
    write("g_0.txt", commonNeighbours(999));
    write("g_1.txt", "");
    Outcome got = run("--grow g_0.txt 1 0.7");
    EXPECT_EQ(got.out, withBound(zemb("g_0.txt", "0.7", "70", {1, 1999, 1, 1000, 3, 1, 0}), 1001) +
                           fileLines(1, "1", 1, "1", "g_1_CID_TELVO_70.txt") + CLOSING);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(communityFiles(),
              (Files{{"g_0_CID_TELVO_70.txt", "1 2 3 \n"}, {"g_1_CID_TELVO_70.txt", "1 2 3 \n"}}));

    emptyFolder();
    write("g_0.txt", commonNeighbours(998));
    write("g_1.txt", "1001 1\n1001 2\n-1 3\n");
    write("g_2.txt", "1002 1\n1002 2\n1 2\n");
    got = run("--grow g_0.txt 2 0.7");
    EXPECT_EQ(got.out, withBound(zemb("g_0.txt", "0.7", "70", {1, 1997, 1, 999, 3, 1, 0}), 1000) +
                           fileLines(1, "0", 1, "0", "g_1_CID_TELVO_70.txt") +
                           fileLines(2, "0", 1, "0", "g_2_CID_TELVO_70.txt") + CLOSING);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(communityFiles(), (Files{{"g_0_CID_TELVO_70.txt", "1 2 3 \n"},
                                       {"g_1_CID_TELVO_70.txt", "\n"},
                                       {"g_2_CID_TELVO_70.txt", "\n"}}));
}

// The hub in 4000 and in 4001 communities after seeding, and reaching 4001 in the dynamic
// stage; the hub graph's ids run without a gap, so no id is an outlier.
TEST_F(Limits, GrowTakesAHubIn4001Communities) {
    for (const std::uint32_t k : {4000u, 4001u}) {
        const Graph base = hubGraph(k);
        write("g_0.txt", base.text());
        write("g_1.txt", "");
        Report report = hubReport(base, k);
        report.maxOutliers = base.maxId() - base.nodes();
        const Outcome got = run("--grow g_0.txt 1 50");
        EXPECT_EQ(got.out, withBound(zemb("g_0.txt", "50", "5000", report), base.maxId()) +
                               fileLines(1, k == 4000 ? "3333.33" : "3334.17", k, "0.833333",
                                         "g_1_CID_TELVO_5000.txt") +
                               CLOSING)
            << k;
        EXPECT_EQ(got.status, 0) << k;
        EXPECT_EQ(communityFiles(), (Files{{"g_0_CID_TELVO_5000.txt", communityText(base)},
                                           {"g_1_CID_TELVO_5000.txt", communityText(base)}}))
            << k;
    }

    emptyFolder();
    const Graph base = hubGraph(3999);
    write("g_0.txt", base.text());
    write("g_1.txt", hubArrival(3999));
    write("g_2.txt", hubArrival(4000));
    const Outcome got = run("--grow g_0.txt 2 50");
    Report report = hubReport(base, 3999);
    report.maxOutliers = 0;
    EXPECT_EQ(got.out, withBound(zemb("g_0.txt", "50", "5000", report), base.maxId()) +
                           fileLines(1, "3333.33", 4000, "0.833333", "g_1_CID_TELVO_5000.txt") +
                           fileLines(2, "3334.17", 4001, "0.833333", "g_2_CID_TELVO_5000.txt") +
                           CLOSING);
    EXPECT_EQ(got.status, 0);
    const auto founded = [](std::uint32_t t) {
        const auto [x, y] = hubEdge(t);
        return line({1, HUB_W + t, x, y});
    };
    EXPECT_EQ(
        communityFiles(),
        (Files{{"g_0_CID_TELVO_5000.txt", communityText(base)},
               {"g_1_CID_TELVO_5000.txt", communityText(base) + founded(3999)},
               {"g_2_CID_TELVO_5000.txt", communityText(base) + founded(3999) + founded(4000)}}));
}

// Nodes 1 and 2 share 1251 communities; removing their edge leaves each 5 of its 6 pairs.
TEST_F(Limits, GrowTakesAnEdgeRemovalWith1251SharedCommunities) {
    const Graph base = bipartiteUnits(1251, 36, 36);
    write("g_0.txt", base.text());
    write("g_1.txt", "-1 2\n");
    const Report report = {1251,
                           static_cast<std::uint32_t>(base.edges.size()),
                           0,
                           base.maxDegree(),
                           4,
                           1251,
                           base.maxId() - base.nodes()};
    const Outcome got = run("--grow g_0.txt 1 50");
    EXPECT_EQ(got.out, withBound(zemb("g_0.txt", "50", "5000", report), base.maxId()) +
                           fileLines(1, "1042.5", 1251, "0.833333", "g_1_CID_TELVO_5000.txt") +
                           CLOSING);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(communityFiles(), (Files{{"g_0_CID_TELVO_5000.txt", communityText(base)},
                                       {"g_1_CID_TELVO_5000.txt", communityText(base)}}));
}

// Community id 127464, in the dynamic stage (the K4 arriving on 63729..63732: its last edge
// lists the common neighbours 63729 and 63730 first) and in seeding. The files are compared
// whole, without a listing of their differences, which would take gigabytes.
TEST_F(Limits, GrowTakesCommunityId127464) {
    const Graph base = writeTheNextIdSeries();
    const Report report = unitsReport(base, HIGHEST_ID, base.maxId() - base.nodes());
    Outcome got = run("--grow g_0.txt 1 50");
    EXPECT_EQ(got.out, withBound(zemb("g_0.txt", "50", "5000", report), base.maxId()) +
                           fileLines(1, "127464", HIGHEST_ID + 1, "1", "g_1_CID_TELVO_5000.txt") +
                           CLOSING);
    EXPECT_EQ(got.status, 0);
    EXPECT_TRUE(communityFiles() == (Files{{"g_0_CID_TELVO_5000.txt", communityText(base)},
                                           {"g_1_CID_TELVO_5000.txt",
                                            communityText(base) + "63729 63730 63731 63732 \n"}}));

    emptyFolder();
    const Graph more = bipartiteUnits(HIGHEST_ID + 1, 5, 5);
    write("g_0.txt", more.text());
    write("g_1.txt", "");
    got = run("--grow g_0.txt 1 50");
    const Report moreReport = unitsReport(more, HIGHEST_ID + 1, more.maxId() - more.nodes());
    EXPECT_EQ(got.out, withBound(zemb("g_0.txt", "50", "5000", moreReport), more.maxId()) +
                           fileLines(1, "127464", HIGHEST_ID + 1, "1", "g_1_CID_TELVO_5000.txt") +
                           CLOSING);
    EXPECT_EQ(got.status, 0);
    EXPECT_TRUE(communityFiles() == (Files{{"g_0_CID_TELVO_5000.txt", communityText(more)},
                                           {"g_1_CID_TELVO_5000.txt", communityText(more)}}));
}

// Node id 63733 in the base file (where it is the bound) and in every handler (where it
// grows the bound from 63732): it is a node like any other.
TEST_F(Limits, GrowTakesNodeId63733) {
    const std::string k4Line = "1 2 3 63732 \n";
    write("g_0.txt", std::string(TOP_K4) + "63733 1\n");
    write("g_1.txt", "");
    Outcome got = run("--grow g_0.txt 1 0.7");
    // 4..63731 are the outliers; 63733 has a neighbour in the K4
    EXPECT_EQ(got.out, withBound(zemb("g_0.txt", "0.7", "70", {1, 7, 0, 4, 4, 1, 63728}), 63733) +
                           k4File(1) + CLOSING);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(communityFiles(),
              (Files{{"g_0_CID_TELVO_70.txt", k4Line}, {"g_1_CID_TELVO_70.txt", k4Line}}));

    struct Case {
        std::string records;
        std::string warning;  // printed before the file's report
        std::string delta;
        std::string communities;
    };
    const std::string absent = " does not previously exist in updateRemoveEdge()\n";
    const Case cases[] = {
        {"63733 5\n", "", "1", k4Line},
        {"5 63733\n", "", "1", k4Line},
        {"63733 5\n63733 6\n", "", "1", k4Line},
        // 9 has one link into the K4: it stays out
        {"9 1\n9 63733\n", "", "1", k4Line},
        {"-63733 1\n", "Warning_0: edge (63733, 1)" + absent, "1", k4Line},
        {"-1 63733\n", "Warning_0: edge (1, 63733)" + absent, "1", k4Line},
        {"-63733 0\n",
         "Warning: node 63733 is not previously existed prior to its removal in removeNode()\n",
         "1", k4Line},
    };
    write("g_0.txt", TOP_K4);
    const std::string prefix = k4Static() + k4File(1);
    for (const Case& c : cases) {
        emptyFolder();
        write("g_0.txt", TOP_K4);
        write("g_1.txt", "");
        write("g_2.txt", c.records);
        got = run("--grow g_0.txt 2 0.7");
        const std::string file2 = fileLines(2, c.delta, 1, c.delta);
        EXPECT_EQ(got.out,
                  prefix + fileHeader(2) + c.warning + file2.substr(fileHeader(2).size()) + CLOSING)
            << c.records;
        EXPECT_EQ(got.status, 0) << c.records;
        EXPECT_EQ(communityFiles(), (Files{{"g_0_CID_TELVO_70.txt", k4Line},
                                           {"g_1_CID_TELVO_70.txt", k4Line},
                                           {"g_2_CID_TELVO_70.txt", c.communities}}))
            << c.records;
    }
}

}  // namespace
