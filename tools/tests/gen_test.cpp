// telvo-gen's files are read back here by a reader written from the file formats alone, and
// replayed with telvo's grouping rule, so that a file the tool would refuse or misread fails.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "common/cover.h"
#include "common/events.h"
#include "common/series_manifest.h"
#include "common/sha256.h"
#include "gen/history.h"
#include "gen/measure.h"
#include "gen/output.h"
#include "gen/params.h"
#include "gen/planted.h"
#include "gen/rng.h"
#include "tests/scratch.h"

namespace telvo::gen {
namespace {

namespace fs = std::filesystem;
using tools::test::freshFolder;

constexpr std::uint32_t DEGREE_LIMIT = 2500;  // what telvo accepts, restated on purpose
// GrowLiftsTheNodeAndDegreeCapsOfTheDefaultMode steps one past this value, and the beyond-caps run
// counts the present ids above it.
constexpr std::uint32_t NODE_LIMIT = 63732;

// ---- generating -----------------------------------------------------------------------

struct Generated {
    // generate stores its own copy of the parameters here, with outDir filled in, so a replay must
    // be given these and not the caller's Params.
    Params params;
    Planted planted;
    History history;
    Report report;
};

// Gives the named preset with progress output off. An unknown name fails the running test but
// still returns a Params, since EXPECT does not stop a function.
Params preset(const std::string& name) {
    Params p;
    EXPECT_TRUE(applyPreset(name, p));
    p.quiet = true;
    return p;
}

// Takes the parameters by value and sets the output folder in that copy alone, so one Params can
// be generated several times into different folders, as the determinism tests do. Planting comes
// first because the history is planned from the planted graph, and the files are written from the
// history.
Generated generate(Params p, const std::string& folder) {
    p.outDir = freshFolder(folder).string();
    EXPECT_EQ(validate(p), "");
    Generated g;
    g.params = p;
    Rng rng(p.seed);
    // Planting and history each draw from a generator of their own. Both are forked from the
    // seeded one before either is used, so the number of draws made while planting does not shift
    // what the history draws.
    Rng plantRng = rng.fork(1);
    Rng historyRng = rng.fork(2);
    g.planted = plantStructure(p, plantRng);
    g.history = planHistory(p, g.planted, historyRng);
    g.report = writeHistory(p, g.history, 1);
    return g;
}

// Reads in binary mode so that line breaks arrive as they are on disk, which the byte comparisons
// and digests rely on. A file that cannot be opened gives an empty string, the same as an empty
// file.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---- reading, strictly by the formats ---------------------------------------------------

bool isDigits(const std::string& s) {
    // all_of is true for an empty string, hence the separate test. The characters are compared
    // directly, so the locale has no say and a sign, a blank or a carriage return is refused.
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Splits text into lines; false when the last line has no line break or a line is empty.
bool splitLines(const std::string& text, std::vector<std::string>& lines) {
    // Empty text is accepted and gives no lines. For "1 2\n3 4" the first line is stored, then no
    // further line break is found and the result is false, so lines may be partly filled after a
    // failure.
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos || end == start) return false;
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

// u is signed because a change file marks a removal by a minus sign on the first number. v has no
// sign, and 0 there stands for no partner: "-12 0" removes node 12, while "-12 5" removes the link
// 12-5.
struct Record {
    std::int64_t u = 0;
    std::uint64_t v = 0;
};

// "u v" (base) or "u v" / "-u v" (changes): decimal numbers, one blank, no leading zeros.
bool parseRecord(const std::string& line, bool signedFirst, Record& r) {
    // Exactly one blank may stand in the line: none, or a second one anywhere later, refuses it. A
    // leading or trailing blank leaves an empty number, which isDigits turns down.
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos || line.find(' ', blank + 1) != std::string::npos) return false;
    std::string first = line.substr(0, blank);
    const std::string second = line.substr(blank + 1);
    // In a base file the minus sign stays in the text and isDigits refuses it there, so a signed
    // number can come only from a change file.
    const bool negative = signedFirst && !first.empty() && first[0] == '-';
    if (negative) first = first.substr(1);
    // The length is checked before conversion, so stoll and stoull see at most six digits and
    // cannot throw for range. "0" by itself passes, as a node removal needs it; "07" is refused
    // just below.
    if (!isDigits(first) || !isDigits(second) || first.size() > 6 || second.size() > 6)
        return false;
    if ((first.size() > 1 && first[0] == '0') || (second.size() > 1 && second[0] == '0'))
        return false;
    // "-12 0" becomes u = -12 and v = 0. "-0 5" becomes u = 0, since zero has no sign here, and
    // applyChanges then refuses it as node id 0.
    r.u = std::stoll(first) * (negative ? -1 : 1);
    r.v = std::stoull(second);
    return true;
}

// Since it returns a value it cannot use ASSERT, so it records a failure and goes on. At a bad
// line it stops and returns the records read before it, which are still replayed.
std::vector<Record> readRecords(const fs::path& path, bool signedFirst) {
    std::vector<std::string> lines;
    EXPECT_TRUE(splitLines(slurp(path), lines)) << path << ": every line must end in a line break";
    std::vector<Record> records;
    for (const std::string& line : lines) {
        Record r;
        if (!parseRecord(line, signedFirst, r)) {
            ADD_FAILURE() << path << ": bad line '" << line << "'";
            break;
        }
        records.push_back(r);
    }
    return records;
}

// One line is one community, and its place in the result is the line number less one. The events
// file names communities by that line number, so the order must be kept.
std::vector<std::vector<std::uint32_t>> readCover(const fs::path& path) {
    std::vector<std::string> lines;
    EXPECT_TRUE(splitLines(slurp(path), lines)) << path;
    std::vector<std::vector<std::uint32_t>> cover;
    for (const std::string& line : lines) {
        std::vector<std::uint32_t> members;
        std::size_t start = 0;
        // The loop runs while start equals the size as well, so that a trailing blank is seen as
        // an empty member and refused. For "3 7" the ids are cut at 0 and 2, then start becomes 4,
        // past the size of 3, and the loop ends.
        while (start <= line.size()) {
            const std::size_t end = std::min(line.find(' ', start), line.size());
            const std::string id = line.substr(start, end - start);
            if (!isDigits(id) || id.size() > 6) {
                ADD_FAILURE() << path << ": bad member '" << id << "' in '" << line << "'";
                return cover;
            }
            members.push_back(static_cast<std::uint32_t>(std::stoul(id)));
            start = end + 1;
        }
        // is_sorted alone lets equal neighbours through, so adjacent_find looks for repeats. The
        // subset and intersection tests further down need this order to give right answers.
        EXPECT_TRUE(std::is_sorted(members.begin(), members.end()) &&
                    std::adjacent_find(members.begin(), members.end()) == members.end())
            << path << ": members must be ascending and distinct: " << line;
        cover.push_back(members);
    }
    return cover;
}

// ---- replaying with the tool's rules ----------------------------------------------------

class Graph {
public:
    // limit: the most links a node may have, and the most a node arrival may bring.
    Graph(std::uint32_t n, std::uint32_t limit) : adj_(n + 1), limit_(limit) {}

    // A node exists only through its links. Losing the last one, by whatever kind of removal,
    // makes it absent, and it must then come back as a node arrival before an edge arrival may
    // name it. The id is used as an index, so it must lie within 0..N.
    bool present(std::uint32_t u) const { return !adj_[u].empty(); }
    bool linked(std::uint32_t u, std::uint32_t v) const { return adj_[u].count(v) > 0; }
    std::size_t degree(std::uint32_t u) const { return adj_[u].size(); }
    std::uint32_t n() const { return static_cast<std::uint32_t>(adj_.size() - 1); }
    std::uint32_t limit() const { return limit_; }
    const std::unordered_set<std::uint32_t>& neighbours(std::uint32_t u) const { return adj_[u]; }

    // Adds u-v; returns what is wrong with it, if anything.
    std::string link(std::uint32_t u, std::uint32_t v) {
        // The range is tested first because linked uses the ids as indexes. The degree is tested
        // only after both inserts, so a link that breaks the limit stays in the graph; callers
        // give up the replay on any non-empty answer.
        if (u < 1 || v < 1 || u > n() || v > n()) return "id outside 1..N";
        if (u == v) return "self-loop";
        if (linked(u, v)) return "repeated pair";
        adj_[u].insert(v);
        adj_[v].insert(u);
        if (degree(u) > limit_ || degree(v) > limit_) return "degree above the limit";
        return "";
    }

    // Both directions go together, as linked and degree look at one side only. Either end may
    // become absent by this.
    void unlink(std::uint32_t u, std::uint32_t v) {
        adj_[u].erase(v);
        adj_[v].erase(u);
    }

    // Erasing from the neighbours' sets while walking u's own is sound because link refuses
    // self-loops, so w is never u. A neighbour whose only link was to u disappears with it.
    void removeNode(std::uint32_t u) {
        for (const std::uint32_t w : adj_[u]) adj_[w].erase(u);
        adj_[u].clear();
    }

    // Each link is stored at both ends but listed once, smaller id first. The ordered set makes
    // two graphs comparable whatever order their links came in.
    std::set<std::pair<std::uint32_t, std::uint32_t>> edges() const {
        std::set<std::pair<std::uint32_t, std::uint32_t>> all;
        for (std::uint32_t u = 1; u <= n(); ++u) {
            for (const std::uint32_t v : adj_[u]) {
                if (u < v) all.emplace(u, v);
            }
        }
        return all;
    }

private:
    // Indexed by node id; slot 0 exists only so that ids can start at 1, which is why n() is the
    // size less one.
    std::vector<std::unordered_set<std::uint32_t>> adj_;
    std::uint32_t limit_;
};

// Counts groups, not lines: a node arriving with five links adds one to nodeArrivals and nothing
// to edgeArrivals. The base file's links are counted apart and are no part of groups().
struct Tally {
    std::uint64_t nodeArrivals = 0;
    std::uint64_t edgeArrivals = 0;
    std::uint64_t edgeRemovals = 0;
    std::uint64_t nodeRemovals = 0;
    std::uint64_t baseEdges = 0;
    std::uint64_t groups() const {
        return nodeArrivals + edgeArrivals + edgeRemovals + nodeRemovals;
    }
    // Needs at least one group, as the division has no guard for zero. With 6 removals among 40
    // groups it gives 0.15.
    double removalShare() const {
        return static_cast<double>(edgeRemovals + nodeRemovals) / static_cast<double>(groups());
    }
};

// Applies one change file as telvo cuts it into groups; the first broken rule is returned.
std::string applyChanges(const std::vector<Record>& records, Graph& g, Tally& tally) {
    // Kept signed so that a removal's negative id can be compared with -n; an unsigned n would
    // turn that comparison around.
    const std::int64_t n = g.n();
    for (std::size_t i = 0; i < records.size();) {
        const Record& r = records[i];
        if (r.u == 0) return "record with node id 0";
        if (r.u < -n || r.u > n || r.v > static_cast<std::uint64_t>(n)) return "id outside 1..N";
        // A removal is a group by itself and is applied at once, so it also ends a run of
        // arrivals: records of the same node before and after it are cut into separate groups.
        if (r.u < 0) {
            const auto u = static_cast<std::uint32_t>(-r.u);
            const auto v = static_cast<std::uint32_t>(r.v);
            if (v == 0) {
                if (!g.present(u)) return "removal of a node that is not there";
                g.removeNode(u);
                ++tally.nodeRemovals;
            } else {
                if (!g.linked(u, v)) return "removal of an edge that is not there";
                g.unlink(u, v);
                ++tally.edgeRemovals;
            }
            ++i;
            continue;
        }
        // Consecutive records with the same positive first id form one group, and its length
        // decides the meaning. "5 1", "5 2", "7 3" is node 5 arriving with two links, then the
        // single link 7-3 between nodes that must already be there.
        std::size_t end = i;
        while (end < records.size() && records[end].u == r.u) ++end;
        const auto u = static_cast<std::uint32_t>(r.u);
        // A lone record can only be a new link between two present nodes. So a node can never
        // arrive with just one link: that would be read as an edge arrival at an absent node and
        // refused here.
        if (end - i == 1) {
            const auto v = static_cast<std::uint32_t>(r.v);
            if (v == 0 || !g.present(u) || !g.present(v))
                return "edge arrival at a node that is not there";
            if (const std::string bad = g.link(u, v); !bad.empty()) return bad;
            ++tally.edgeArrivals;
        } else {
            if (end - i > g.limit()) return "node arrival with too many links";
            if (g.present(u)) return "node arrival of a node that is there";
            // Every neighbour is looked up before the first link is made. Otherwise the arriving
            // node would count as present after its first link, and a record linking it to itself
            // would pass this lookup. A neighbour named twice is caught by link as a repeated
            // pair.
            std::vector<std::uint32_t> links;
            for (std::size_t j = i; j < end; ++j) {
                const auto v = static_cast<std::uint32_t>(records[j].v);
                if (v == 0 || !g.present(v)) return "node arrival linking a node that is not there";
                links.push_back(v);
            }
            for (const std::uint32_t v : links) {
                if (const std::string bad = g.link(u, v); !bad.empty()) return bad;
            }
            ++tally.nodeArrivals;
        }
        i = end;
    }
    return "";
}

// Every snapshot read back and replayed; the graph at each snapshot and the tallies.
struct Replayed {
    // Stays empty when the replay stops at a broken rule, so tests assert a size of 1 before they
    // call back().
    std::vector<Graph> snapshots;  // only the last one is kept in full; see replayAll
    Tally tally;
    // Indexed by snapshot number, 0 being the base, then by line, then by member.
    std::vector<std::vector<std::vector<std::uint32_t>>> covers;
};

void checkCover(const std::vector<std::vector<std::uint32_t>>& cover, const Graph& g,
                std::uint32_t i) {
    // Being listed requires being present, so a node that lost its last link must also have left
    // the cover of that snapshot. ASSERT leaves only this function, and replayAll goes on to the
    // next file.
    for (const auto& members : cover) {
        EXPECT_GE(members.size(), 2u) << "snapshot " << i;
        for (const std::uint32_t v : members) {
            // The range test stands before present, which would otherwise index outside the
            // adjacency lists.
            ASSERT_TRUE(v >= 1 && v <= g.n() && g.present(v))
                << "cover of snapshot " << i << " lists node " << v << ", which is not there";
        }
    }
}

// Runs one graph through the whole series: the base file's links, then each change file in turn,
// with every cover checked against the graph as it stands at that snapshot. A broken rule returns
// early with no snapshot stored, because later files make sense only on a correct graph.
Replayed replayAll(const Params& p) {
    Replayed out;
    // Files for telvo --grow have no limit of telvo's; the generator keeps degrees to --maxk.
    Graph g(p.n, p.grow ? p.maxk : DEGREE_LIMIT);
    // Gives names such as sample_0.txt and sample_0.cover. The prefix and the folder come from the
    // parameters, so these must be the ones the files were written with.
    const auto path = [&](std::uint32_t i, const char* ext) {
        return fs::path(p.outDir) / (p.filePrefix() + "_" + std::to_string(i) + ext);
    };
    for (const Record& r : readRecords(path(0, ".txt"), false)) {
        const std::string bad =
            g.link(static_cast<std::uint32_t>(r.u), static_cast<std::uint32_t>(r.v));
        EXPECT_EQ(bad, "") << "base edge " << r.u << " " << r.v;
        if (!bad.empty()) return out;
        ++out.tally.baseEdges;
    }
    out.covers.push_back(readCover(path(0, ".cover")));
    checkCover(out.covers.back(), g, 0);
    for (std::uint32_t i = 1; i <= p.snapshots; ++i) {
        // The changes are applied before the cover of the same number is read, because cover i
        // describes the graph after change file i.
        const std::string bad = applyChanges(readRecords(path(i, ".txt"), true), g, out.tally);
        EXPECT_EQ(bad, "") << "change file " << i;
        if (!bad.empty()) return out;
        out.covers.push_back(readCover(path(i, ".cover")));
        checkCover(out.covers.back(), g, i);
    }
    // A left-over file with the next number would be taken for part of the series by anyone who
    // reads until no file is found.
    EXPECT_FALSE(fs::exists(path(p.snapshots + 1, ".txt"))) << "one change file too many";
    out.snapshots.push_back(std::move(g));
    return out;
}

// Share of link ends whose nodes have no listed community in common.
double mixing(const Graph& g, const std::vector<std::vector<std::uint32_t>>& cover) {
    // Communities are appended by rising index. A node in no community has an empty list, shares
    // nothing, and so counts as outside at each of its links.
    std::vector<std::vector<std::uint32_t>> of(g.n() + 1);
    for (std::uint32_t c = 0; c < cover.size(); ++c) {
        for (const std::uint32_t v : cover[c]) of[v].push_back(c);
    }
    double ends = 0;
    double outside = 0;
    for (std::uint32_t u = 1; u <= g.n(); ++u) {
        // Each link is met from both ends, which doubles both counts and leaves the share
        // unchanged. For the links 1-2, 2-3, 1-3, 3-4 and the one community 1, 2, 3 there are 8
        // ends, 2 of them outside: 0.25. The graph must have a link.
        for (const std::uint32_t v : g.neighbours(u)) {
            ends += 1;
            const bool shared = std::find_first_of(of[u].begin(), of[u].end(), of[v].begin(),
                                                   of[v].end()) != of[u].end();
            outside += shared ? 0 : 1;
        }
    }
    return outside / ends;
}

// ---- files are accepted, whatever the configuration --------------------------------------

void commandLine(const std::vector<std::string>& args, Params& p) {
    // The ASSERT ends this helper only, so after a refused command line the calling test goes on
    // with whatever p holds, its failure already recorded.
    std::string message;
    ASSERT_EQ(parseArguments(args, p, message), ParseResult::Run) << message;
    p.quiet = true;
}

// The name serves both as the folder and as the suffix of the test's name, so it must be unique
// and made of letters, digits and underscores, as GoogleTest demands.
struct Config {
    const char* name;
    std::function<void(Params&)> tweak;
};

// The same share of removals that --stress sets, which StressHalvesTheChangesUnlessTheShareIsGiven
// pins at 0.5.
void stress(Params& p) { p.removalShare = 0.5; }

const Config CONFIGS[] = {
    {"sample", [](Params&) {}},
    {"stress", stress},
    {"one_change_file", [](Params& p) { p.snapshots = 1; }},
    {"many_change_files", [](Params& p) { p.snapshots = 30; }},
    {"no_removals", [](Params& p) { p.removalShare = 0; }},
    {"no_events", [](Params& p) { p.eventShare = 0; }},
    {"all_events", [](Params& p) { p.eventShare = 1; }},
    {"many_memberships",
     [](Params& p) {
         // Half of the nodes belong to four communities each, so the planner has to keep many
         // overlapping memberships in step.
         p.n = 600;
         p.on = 300;
         p.om = 4;
         p.k = 14;
         p.maxk = 60;
         p.minc = 12;
         p.maxc = 90;
     }},
    // Hubs at the tool's degree limit, with most changes removals: passing links must
    // never push a hub over the limit.
    {"degree_at_limit",
     [](Params& p) {
         p.n = 6000;
         p.k = 8;
         // Equal to DEGREE_LIMIT. The sample preset leaves grow off, so the replay uses that limit
         // and a single extra link on a hub fails it.
         p.maxk = 2500;
         p.t1 = 2.8;
         p.t2 = 1;
         p.mu = 0.7;
         p.minc = 20;
         p.maxc = 1200;
         p.on = 0;
         p.om = 1;
         p.snapshots = 3;
         stress(p);
     }},
    {"everyone_newcomer",
     [](Params& p) {
         p.newcomers = 0.9;
         p.baseShare = 0.1;
     }},
    // The large preset's shape at a fiftieth of its size.
    {"large_scaled",
     [](Params& p) {
         // The large preset turns grow on, so the replay holds degrees to maxk, 1,474 at this node
         // count, instead of DEGREE_LIMIT.
         commandLine({"--preset", "large", "--n", "20000"}, p);
     }},
};

// GoogleTest finds this overload by the argument's type and uses it in its messages; without it a
// parameter would be printed as raw bytes.
void PrintTo(const Config& c, std::ostream* os) { *os << c.name; }

class EveryConfig : public ::testing::TestWithParam<Config> {};

TEST_P(EveryConfig, FilesFollowTheFormatsAndTheToolsRules) {
    Params p = preset("sample");
    GetParam().tweak(p);
    const Generated g = generate(p, GetParam().name);
    const Replayed r = replayAll(g.params);
    // Must be an ASSERT, as back() on an empty vector is undefined.
    ASSERT_EQ(r.snapshots.size(), 1u) << "replay stopped early";
    const Graph& last = r.snapshots.back();

    // The last snapshot is the planted graph, link for link.
    std::set<std::pair<std::uint32_t, std::uint32_t>> planted;
    // The pairs are taken as they stand, while edges() lists the smaller id first, so planted
    // links must have u < v for the sets to agree.
    for (const Link& l : g.planted.links) planted.emplace(l.u, l.v);
    EXPECT_TRUE(last.edges() == planted) << "last snapshot differs from the planted graph";

    // Its cover is the planted one: mixing near mu, and nearly every member linked inside.
    EXPECT_NEAR(mixing(last, r.covers.back()), p.mu, 0.1);
    // Counts memberships, not nodes: one in two communities counts twice and needs a neighbour
    // inside each. Of 1,000 memberships at least 950 must have one.
    std::uint64_t members = 0;
    std::uint64_t linkedInside = 0;
    for (const auto& community : r.covers.back()) {
        const std::set<std::uint32_t> in(community.begin(), community.end());
        for (const std::uint32_t v : community) {
            ++members;
            const auto& nb = last.neighbours(v);
            linkedInside +=
                std::any_of(nb.begin(), nb.end(), [&](std::uint32_t w) { return in.count(w) > 0; });
        }
    }
    EXPECT_GE(static_cast<double>(linkedInside), 0.95 * static_cast<double>(members));
}

INSTANTIATE_TEST_SUITE_P(Configs, EveryConfig, ::testing::ValuesIn(CONFIGS),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the mix of changes ---------------------------------------------------------------

struct ShareCase {
    // Used for the test's name and, after "mix-", for the folder, so the same rules hold as for a
    // Config's name.
    const char* name;
    std::function<void(Params&)> tweak;
    double removalShare;  // expected share of removal groups
};

const ShareCase SHARES[] = {
    {"sample", [](Params&) {}, 0.15},
    {"friendship",
     [](Params& p) {
         p.removalShare = 0.04;
         p.n = 2000;
         p.maxk = 80;
     },
     0.04},
    {"stress", stress, 0.5},
};

void PrintTo(const ShareCase& c, std::ostream* os) { *os << c.name; }

class ChangeMix : public ::testing::TestWithParam<ShareCase> {};

TEST_P(ChangeMix, RemovalShareAndBaseHalfAsAsked) {
    Params p = preset("sample");
    GetParam().tweak(p);
    const Generated g = generate(p, std::string("mix-") + GetParam().name);
    const Replayed r = replayAll(g.params);
    ASSERT_EQ(r.snapshots.size(), 1u);
    const Tally& t = r.tally;
    // All four kinds must occur; a share of removals alone could be right with one kind missing
    // altogether.
    EXPECT_GT(t.nodeArrivals, 0u);
    EXPECT_GT(t.edgeArrivals, 0u);
    EXPECT_GT(t.edgeRemovals, 0u);
    EXPECT_GT(t.nodeRemovals, 0u);
    // The share is over groups, as in Tally. An asked 0.15 passes between 0.12 and 0.18, and 0.04
    // between 0.01 and 0.07.
    EXPECT_NEAR(t.removalShare(), GetParam().removalShare, 0.03);
    // Holds for the sample and friendship cases; the stress case, at 0.5, is checked for its mix
    // only. The base is measured against the links of the last snapshot, not against all links
    // ever added.
    if (GetParam().removalShare < 0.2) {
        const double lastEdges = static_cast<double>(r.snapshots.back().edges().size());
        EXPECT_NEAR(static_cast<double>(t.baseEdges) / lastEdges, p.baseShare, 0.08);
    }
}

INSTANTIATE_TEST_SUITE_P(Shares, ChangeMix, ::testing::ValuesIn(SHARES),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- structure of the last snapshot ---------------------------------------------------

TEST(PlantedStructure, DegreesFollowTheParameters) {
    // Looks at the planted graph directly, without a history or files, so a failure here lies in
    // the planting alone.
    Params p = preset("small");
    Rng rng(p.seed);
    const Planted g = plantStructure(p, rng);
    std::uint64_t sum = 0;
    std::uint32_t top = 0;
    for (std::uint32_t v = 1; v <= p.n; ++v) {
        sum += g.degree[v];
        top = std::max(top, g.degree[v]);
    }
    // The mean is allowed 2 % either way, but the highest degree must equal maxk exactly.
    EXPECT_NEAR(static_cast<double>(sum) / p.n, p.k, 0.02 * p.k);
    EXPECT_EQ(top, p.maxk);
    // Every node with links belongs somewhere, overlapping ones to om communities.
    std::uint32_t overlapping = 0;
    for (std::uint32_t v = 1; v <= p.n; ++v) {
        EXPECT_FALSE(g.communities[v].empty()) << v;
        // Only nodes in exactly om communities count. The small preset asks for 500 of them, so
        // the tolerance of 2 % below is 10 nodes.
        overlapping += g.communities[v].size() == p.om ? 1 : 0;
    }
    EXPECT_NEAR(overlapping, p.on, 0.02 * p.on);
    for (const auto& members : g.members) {
        EXPECT_GE(members.size(), p.minc);
        EXPECT_LE(members.size(), p.maxc);
    }
}

TEST(PlantedStructure, LowerEndGivesTheMeanDegree) {
    // A round trip: the lower end found for a mean is put back into the law, whose own mean must
    // come out the same.
    for (const double k : {4.0, 10.0, 25.64}) {
        const double lo = lowerEndForMean(k, 1100, 2.9);
        EXPECT_NEAR(DiscreteLaw(lo, 1100, 2.9).mean(), k, 1e-6);
    }
    // A mean that no lower end can give under these arguments must be reported by an exception,
    // not answered with the nearest one possible.
    EXPECT_THROW(lowerEndForMean(2.0, 2500, 1.0), ParamError);
}

// ---- the large preset and files for telvo --grow --------------------------------------

struct LargeCase {
    std::vector<std::string> args;
    std::uint32_t n, maxk, on, maxc;
};

TEST(LargePreset, ShapeKeptAtAnyNodeCountAndExplicitValuesWin) {
    // maxk = 20,000 (n / 1,000,000)^(2/3): 1473.6 at 20,000 nodes, 928.3 at 10,000; a tenth
    // of the nodes overlap; communities of at most 1,000 members and a twentieth of n.
    const LargeCase cases[] = {
        {{"--preset", "large"}, 1000000, 20000, 100000, 1000},
        {{"--preset", "large", "--n", "20000"}, 20000, 1474, 2000, 1000},
        {{"--n=10000", "--preset=large"}, 10000, 928, 1000, 500},
        {{"--preset", "large", "-N", "10000", "--maxk", "300", "-on", "7", "--maxc", "600"},
         10000,
         300,
         7,
         600},
    };
    // The third case names --n before --preset, so the scaling must follow the final node count
    // and not the order of options. In the fourth, 300, 7 and 600 must stand in place of the 928,
    // 1,000 and 500 that the same node count gives by itself.
    for (const LargeCase& c : cases) {
        // Fresh for each case, so that nothing set by one command line carries over into the next.
        Params p;
        std::string message;
        ASSERT_EQ(parseArguments(c.args, p, message), ParseResult::Run) << message;
        EXPECT_EQ(std::make_tuple(p.n, p.maxk, p.on, p.maxc),
                  std::make_tuple(c.n, c.maxk, c.on, c.maxc))
            << c.args[c.args.size() - 1];
        EXPECT_TRUE(p.grow);
        EXPECT_EQ(validate(p), "");
    }
    // The full preset's other figures: 22 links per node on average, communities from 10
    // members, 10 change files, nine tenths of the last snapshot's links in the base.
    const Params p = preset("large");
    EXPECT_EQ(std::make_tuple(p.k, p.t1, p.t2, p.minc, p.om, p.snapshots, p.baseShare),
              std::make_tuple(22.0, 2.5, 2.0, 10u, 2u, 10u, 0.9));
    // Other presets keep their values at another --n.
    Params small;
    commandLine({"--preset", "small", "--n", "20000"}, small);
    EXPECT_EQ(std::make_tuple(small.maxk, small.on, small.maxc, small.grow),
              std::make_tuple(250u, 500u, 300u, false));
}

TEST(LargePreset, GrowLiftsTheNodeAndDegreeCapsOfTheDefaultMode) {
    Params p = preset("sample");
    p.n = NODE_LIMIT + 1;
    EXPECT_NE(validate(p).find("--n must be between 10 and 63732"), std::string::npos);
    // The message must also point to the option that removes the limit, not just state the range.
    EXPECT_NE(validate(p).find("--grow lifts it"), std::string::npos);
    p.grow = true;
    EXPECT_EQ(validate(p), "");
    // Starts again from the preset because grow was switched on above and would hide the degree
    // cap.
    p = preset("sample");
    // With 5,000 nodes a degree of 2,501 is possible in a graph without repeated links, so the cap
    // alone stands in the way.
    p.n = 5000;
    p.maxk = DEGREE_LIMIT + 1;
    p.k = 20;
    EXPECT_NE(validate(p).find("--maxk must be between 2 and 2500"), std::string::npos);
    p.grow = true;
    EXPECT_EQ(validate(p), "");
    Params flag;
    commandLine({"--grow", "--n", "70000"}, flag);
    EXPECT_TRUE(flag.grow);
    EXPECT_EQ(validate(flag), "");
}

// Beyond both caps of telvo's default mode; replayAll checks every file against the formats.
TEST(LargePreset, FilesBeyondTheCapsHoldIdsAndDegreesAboveThem) {
    Params p;
    // A mean of 4 keeps the run small: 70,000 nodes then have about 140,000 links, where the
    // preset's 22 would give about 770,000.
    commandLine({"--preset", "large", "--n", "70000", "--k", "4"}, p);
    const Generated g = generate(p, "beyond-caps");
    const Replayed r = replayAll(g.params);
    ASSERT_EQ(r.snapshots.size(), 1u);
    const Graph& last = r.snapshots.back();
    std::size_t top = 0;
    std::uint32_t above = 0;  // present ids beyond the default mode's 63,732
    for (std::uint32_t v = 1; v <= last.n(); ++v) {
        top = std::max(top, last.degree(v));
        // Ids run from 1 to 70,000, so 70,000 - 63,732 = 6,268 lie beyond the cap. Nodes without
        // links are not present and do not count.
        above += v > NODE_LIMIT && last.present(v) ? 1 : 0;
    }
    EXPECT_GT(above, 6000u) << "of the 6,268 ids above 63,732";
    // The largest degree is pinned to --maxk, 3,397 (20,000 times 0.07^(2/3)).
    EXPECT_EQ(top, 3397u);
    // Taken over the whole series by the generator itself, whereas top is the degree in the last
    // snapshot only.
    EXPECT_EQ(g.report.peakDegree, 3397u) << "no passing link lifts a hub above --maxk";
}

// Random parameter sets under --grow (most often with --maxk near --k) made telvo-gen
// stop with "internal error: planned change breaks the tool's rules: degree limit": the
// planner linked a node that already had --maxk links. Each set here is the smallest found
// for one of the three ways in: a member of a departing community, which the later members
// link to as well; a newcomer with all its links still to come that was given one more to
// arrive with; and --k equal to --maxk with an odd sum of degrees, where the planted graph
// gives one node a link more.
TEST(GrowDegreeLimit, NoPlannedChangeLinksANodeThatHasMaxkLinks) {
    // In the third set 23 nodes with 5 links each would need 115 link ends. Ends come in pairs, so
    // no graph gives every node exactly five, and the odd one has to be settled without passing
    // maxk.
    const char* const calls[] = {
        "--seed 6654 --n 37 --k 2 --maxk 3 --mu 0.4 --removal-share 0.4 "
        "--node-removal-share 1.0 --on 3 --om 2 --snapshots 5 --events 0.3 --minc 4 --maxc 8",
        "--seed 8855 --n 21 --k 2 --maxk 3 --mu 0.6 --removal-share 0.3 "
        "--node-removal-share 0.9 --on 2 --om 2 --snapshots 3 --events 0.3 --minc 10 --maxc 21",
        "--seed 359 --n 23 --k 5 --maxk 5 --mu 0.2 --removal-share 0.1 "
        "--node-removal-share 0.2 --on 1 --om 2 --snapshots 4 --events 0 --minc 9 --maxc 23",
    };
    // Gives each call a folder of its own.
    int index = 0;
    for (const char* call : calls) {
        // Adds the parameter set to every failure reported inside the loop, which the shared
        // checks would not name.
        SCOPED_TRACE(call);
        std::vector<std::string> args = {"--grow"};
        std::istringstream words(call);
        for (std::string word; words >> word;) args.push_back(word);
        Params p;
        commandLine(args, p);
        // Declared outside the macro because names made inside its block end with it, and the
        // replay needs the result.
        Generated g;
        bool written = false;
        EXPECT_NO_THROW({
            g = generate(p, "grow-degree-limit-" + std::to_string(index++));
            written = true;
        });
        // After an exception g is still empty and has no folder to read, so the loop moves on and
        // the other sets are still tried.
        if (!written) continue;
        const Replayed r = replayAll(g.params);  // at most --maxk links at any time
        ASSERT_EQ(r.snapshots.size(), 1u) << "replay stopped early";
        EXPECT_LE(g.report.peakDegree, p.maxk);
        std::set<std::pair<std::uint32_t, std::uint32_t>> planted;
        for (const Link& l : g.planted.links) planted.emplace(l.u, l.v);
        EXPECT_TRUE(r.snapshots.back().edges() == planted)
            << "last snapshot differs from the planted graph";
    }
}

// ---- figures of a snapshot -------------------------------------------------------------

struct FigureCase {
    const char* name;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> links;
    std::uint32_t maxDegree;
    // The most neighbours shared by two linked nodes. In the star, 2 and 3 share node 1 but have
    // no link between them, so the figure is 0.
    std::uint32_t maxCommon;
    // Closed triples over all triples of the graph. For the hub of degree 5 there are 10 + 1 + 3 +
    // 1 = 15 triples, 6 of them closed: 0.4.
    double transitivity;
    // The mean of the local values over nodes with at least two links. In the hub cases two nodes
    // have one link only, so the sum is divided by 4 and not by 6.
    double meanClustering;
};

TEST(Figures, TrianglesAndCommonNeighboursWhateverTheIdsAndDegrees) {
    const FigureCase cases[] = {
        // 1-2-3 closed.
        {"triangle", {{1, 2}, {2, 3}, {1, 3}}, 2, 1, 1.0, 1.0},
        // 3 - 1 - 4 and 3 - 2 - 4 with 1-2: two triangles on the link 1-2; 6 of 8 triples
        // closed; local 2/3, 2/3, 1, 1.
        {"two triangles on one link",
         {{1, 2}, {1, 3}, {2, 3}, {1, 4}, {2, 4}},
         3,
         2,
         0.75,
         10.0 / 12},
        // 1 in the middle of 2, 3, 4.
        {"star", {{1, 2}, {1, 3}, {1, 4}}, 3, 0, 0.0, 0.0},
        {"K4", {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}}, 3, 2, 1.0, 1.0},
        // A hub with the smallest id, 1, linked to 2..6, and 2-3, 3-4: the triangles 1-2-3
        // and 1-3-4, both on the link 1-3. Triples: 10 at 1, 1 at 2, 3 at 3, 1 at 4; closed
        // 2, 1, 2, 1; local 0.2, 1, 2/3, 1.
        {"hub of the smallest id",
         {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {2, 3}, {3, 4}},
         5,
         2,
         0.4,
         (0.2 + 1 + 2.0 / 3 + 1) / 4},
        // The same with the hub as 6, the largest id.
        {"hub of the largest id",
         {{6, 2}, {6, 3}, {6, 4}, {6, 5}, {6, 1}, {2, 3}, {3, 4}},
         5,
         2,
         0.4,
         (0.2 + 1 + 2.0 / 3 + 1) / 4},
    };
    for (const FigureCase& c : cases) {
        // Slot 0 is unused and ids reach 6. The smaller cases leave some nodes without links,
        // which must not change any figure.
        Adjacency adj(7);
        for (const auto& [u, v] : c.links) {
            // measureGraph is given each link at both ends, yet must count it once in edges.
            adj[u].push_back(v);
            adj[v].push_back(u);
        }
        const GraphFigures f = measureGraph(adj);
        EXPECT_EQ(f.edges, c.links.size()) << c.name;
        EXPECT_EQ(f.maxDegree, c.maxDegree) << c.name;
        EXPECT_EQ(f.maxCommon, c.maxCommon) << c.name;
        EXPECT_DOUBLE_EQ(f.transitivity, c.transitivity) << c.name;
        EXPECT_DOUBLE_EQ(f.meanClustering, c.meanClustering) << c.name;
    }
}

// ---- the cover follows the events ------------------------------------------------------

bool subset(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    // Both lists must be ascending, which readCover checks. Equal lists count as subsets of each
    // other.
    return std::includes(b.begin(), b.end(), a.begin(), a.end());
}

bool listed(const std::vector<std::vector<std::uint32_t>>& cover,
            const std::vector<std::uint32_t>& c) {
    // Compares whole member lists, so a community that gained or lost a single member is no longer
    // listed.
    return std::find(cover.begin(), cover.end(), c) != cover.end();
}

TEST(SampleCover, ShowsMergeSplitBirthAndDeath) {
    const Generated g = generate(preset("sample"), "cover-events");
    const Replayed r = replayAll(g.params);
    ASSERT_EQ(r.covers.size(), g.params.snapshots + 1);
    // Each flag stays set once any step between two snapshots has shown its event; the preset need
    // not show all four in one step. The events are recognised from the covers alone, without the
    // events file.
    bool merge = false;
    bool split = false;
    bool birth = false;
    bool death = false;
    for (std::size_t i = 1; i < r.covers.size(); ++i) {
        const auto& before = r.covers[i - 1];
        const auto& after = r.covers[i];
        std::set<std::uint32_t> there;
        for (const auto& c : before) there.insert(c.begin(), c.end());
        for (const auto& c : after) {
            std::size_t inside = 0;
            // Counts earlier communities that are gone from the list and lie wholly inside c. One
            // alone is just growth; two or more make a merge.
            for (const auto& a : before) inside += !listed(after, a) && subset(a, c) ? 1 : 0;
            merge = merge || inside >= 2;
            // Born: mostly newcomers, and no earlier community holds a third of it.
            const auto fresh = std::count_if(c.begin(), c.end(),
                                             [&](std::uint32_t v) { return there.count(v) == 0; });
            // The largest overlap of c with a single earlier community. For a c of 10 members a
            // birth needs at least 5 newcomers and an overlap of at most 3, since 3 * 3 = 9 is
            // below 10 and 3 * 4 is not.
            std::size_t most = 0;
            for (const auto& a : before) {
                std::vector<std::uint32_t> common;
                std::set_intersection(a.begin(), a.end(), c.begin(), c.end(),
                                      std::back_inserter(common));
                most = std::max(most, common.size());
            }
            birth =
                birth || (2 * static_cast<std::size_t>(fresh) >= c.size() && 3 * most < c.size());
        }
        for (const auto& c : before) {
            // A community carried over unchanged cannot have split.
            if (listed(after, c)) continue;
            std::size_t pieces = 0;
            std::vector<std::uint32_t> joined;
            for (const auto& a : after) {
                std::vector<std::uint32_t> common;
                std::set_intersection(a.begin(), a.end(), c.begin(), c.end(),
                                      std::back_inserter(common));
                // A piece needs three members or more and must be less than the whole, so that a
                // stray shared node or a community that swallowed c does not count.
                if (common.size() >= 3 && common.size() < c.size()) {
                    ++pieces;
                    joined.insert(joined.end(), common.begin(), common.end());
                }
            }
            // Pieces may overlap, so repeats are removed before the comparison. A community of 8
            // that ends as pieces of 5 and 3 passes; if one member is in no piece, joined differs
            // from c and it does not.
            std::sort(joined.begin(), joined.end());
            joined.erase(std::unique(joined.begin(), joined.end()), joined.end());
            split = split || (pieces >= 2 && joined == c);
        }
        std::set<std::uint32_t> still;
        for (const auto& c : after) still.insert(c.begin(), c.end());
        for (const auto& c : before) {
            // Dead means that no member is in any listed community afterwards, which is stricter
            // than the community itself being gone.
            death = death || std::none_of(c.begin(), c.end(),
                                          [&](std::uint32_t v) { return still.count(v) > 0; });
        }
    }
    EXPECT_TRUE(merge);
    EXPECT_TRUE(split);
    EXPECT_TRUE(birth);
    EXPECT_TRUE(death);
}

// ---- determinism and the committed sample ----------------------------------------------

std::vector<std::string> allFiles(const Params& p) {
    // The order is fixed: text and cover of each snapshot from 0 on, the events table last. So
    // element 0 is the base file, which the test with another seed compares.
    std::vector<std::string> texts;
    for (std::uint32_t i = 0; i <= p.snapshots; ++i) {
        for (const char* ext : {".txt", ".cover"}) {
            texts.push_back(
                slurp(fs::path(p.outDir) / (p.filePrefix() + "_" + std::to_string(i) + ext)));
        }
    }
    texts.push_back(slurp(fs::path(p.outDir) / (p.filePrefix() + "_events.tsv")));
    return texts;
}

TEST(Determinism, SameSeedSameFilesOtherSeedOtherFiles) {
    Params p = preset("sample");
    const Generated first = generate(p, "seed-a");
    const Generated again = generate(p, "seed-b");
    // Each result's own parameters are used because the two runs wrote to different folders.
    EXPECT_TRUE(allFiles(first.params) == allFiles(again.params));
    p.seed = 2;
    const Generated other = generate(p, "seed-c");
    EXPECT_NE(allFiles(first.params)[0], allFiles(other.params)[0]);
}

TEST(Determinism, CommittedSampleIsWhatThePresetWrites) {
    const Generated g = generate(preset("sample"), "committed");
    const std::vector<std::string> fresh = allFiles(g.params);
    // A copy in which only the folder changes, so the same prefix and snapshot count name the same
    // files in both places.
    Params committed = g.params;
    committed.outDir = TELVO_EXAMPLES_DIR;
    // Stops with a clear reason when the folder is wrong; slurp would otherwise give empty texts
    // and a misleading difference.
    ASSERT_TRUE(fs::exists(fs::path(committed.outDir) / "sample_0.txt"));
    EXPECT_TRUE(allFiles(committed) == fresh)
        << "regenerate examples/ with telvo-gen --out examples";
}

// ---- command line ---------------------------------------------------------------------

struct Outcome {
    // Remains -1 when no exit status is to be had, which no test takes for an expected value.
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the built program through the shell, which splits args at blanks, so a test writes its
// options as one string. Each call uses the same output folder; both streams are read into strings
// before returning, so a later call cannot disturb an earlier Outcome.
Outcome runTool(const std::string& args) {
    const fs::path dir = freshFolder("cli-output");
    const fs::path out = dir / "stdout";
    const fs::path err = dir / "stderr";
    const std::string command = std::string(TELVO_GEN_BINARY) + " " + args + " >" + out.string() +
                                " 2>" + err.string() + " </dev/null";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
}

// The existing presets' files are fixed: runs of telvo were measured and compared on them, so
// a change to the generator must leave them as they are, byte for byte. Each digest is that of
// the listing `LC_ALL=C sha256sum $(ls | LC_ALL=C sort)` prints in the output folder, the
// series' manifest left out (it came later, and holds the command line with its folder).
std::string folderDigest(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".series") names.push_back(entry.path().filename());
    }
    // A folder is walked in no fixed order. std::string compares bytes, which gives the order of
    // sort under LC_ALL=C.
    std::sort(names.begin(), names.end());
    std::string listing;
    for (const std::string& name : names) {
        // Digest, two blanks, name and line break: the line sha256sum prints for a file.
        listing += common::sha256Hex(slurp(dir / name)) + "  " + name + "\n";
    }
    return common::sha256Hex(listing);
}

struct FixedPreset {
    const char* args;
    const char* digest;
};

class PresetFiles : public ::testing::TestWithParam<FixedPreset> {};

TEST_P(PresetFiles, AreTheBytesTheyWereBefore) {
    // --lfr-files adds network.dat and community.dat to the folder, so the digest fixes their
    // bytes along with the series.
    const fs::path dir = freshFolder("fixed");
    const Outcome run =
        runTool(std::string(GetParam().args) + " --lfr-files --quiet --out " + dir.string());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(folderDigest(dir), GetParam().digest);
    // The manifest lists every other file, each as it stands.
    const common::Manifest manifest = common::checkManifest((dir / "small.series").string(), {});
    EXPECT_EQ(manifest.header, common::GEN_MANIFEST);
    std::set<std::string> listed;
    for (const common::ManifestFile& f : manifest.files) listed.insert(f.name);
    std::set<std::string> present;
    for (const auto& entry : fs::directory_iterator(dir)) present.insert(entry.path().filename());
    // The manifest cannot list itself. Comparing the two sets then finds a file left out of it as
    // well as an entry with no file.
    present.erase("small.series");
    EXPECT_EQ(listed, present);
}

INSTANTIATE_TEST_SUITE_P(
    Fixed, PresetFiles,
    ::testing::Values(
        FixedPreset{"--preset small",
                    "c7e1ccbc4b8646a56b2f18e8925e4bb3ad51a2ada78a8f1af33cc104b435b9ba"},
        FixedPreset{"--preset small --stress",
                    "c39c7dd64b57bac0e6efc6eecf37f2e439d77c43f4077ef0d1f3b22e0622bf6a"}),
    [](const auto& info) { return info.index == 0 ? "small" : "small_stress"; });

TEST(CommandLine, HelpAndAQuietRun) {
    const Outcome help = runTool("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: telvo-gen", 0), 0u);
    // Neither of the two inner folders is made here, so the tool has to create the whole path.
    const fs::path dir = freshFolder("cli-run") / "made" / "here";
    const Outcome run = runTool("--preset sample --quiet --snapshots 2 --out " + dir.string());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(dir / "sample_2.txt") && fs::exists(dir / "sample_2.cover"));
}

struct BadCall {
    const char* args;
    const char* mentions;  // the option the one-line message must name
};

// Several rows lie one step past a limit, such as 63733 nodes, a degree of 2501, or 501 members
// among 500 nodes. /dev/null is no folder, so nothing can be created below it, whatever rights the
// test runs with.
const BadCall BAD_CALLS[] = {
    {"--n 63733", "--n"},
    {"--maxk 2501", "--maxk"},
    {"--n 500 --maxc 501", "--maxc"},
    {"--minc 50 --maxc 40", "--minc"},
    {"--k 31 --maxk 30", "--k"},
    {"--mu 1.5", "--mu"},
    {"--mu -0.1", "--mu"},
    {"--om 0", "--om"},
    {"--on 301", "--on"},
    {"--snapshots 0", "--snapshots"},
    {"--n 12x", "--n"},
    {"--seed", "--seed"},
    {"--colour blue", "--colour"},
    {"--preset huge", "huge"},
    {"--grow --maxk 1", "--maxk"},
    {"--preset large --n 100000000", "--n times --k"},
    {"--out /dev/null/below", "/dev/null/below"},
    // A value given twice: the first was dropped without a word.
    {"--seed 1 --seed 2", "option --seed is given twice"},
    {"-N 100 --n=200", "option --n is given twice"},
    {"--preset small --preset=sample", "option --preset is given twice"},
};

void PrintTo(const BadCall& c, std::ostream* os) { *os << c.args; }

class RefusedCall : public ::testing::TestWithParam<BadCall> {};

TEST_P(RefusedCall, OneLineReasonThenUsageAndStatusTwo) {
    const Outcome o = runTool(std::string("--quiet ") + GetParam().args);
    EXPECT_EQ(o.status, 2);
    const std::string first = o.err.substr(0, o.err.find('\n'));
    // rfind from position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(first.rfind("telvo-gen: ", 0), 0u) << o.err;
    EXPECT_NE(first.find(GetParam().mentions), std::string::npos) << first;
    EXPECT_NE(o.err.find("Usage: telvo-gen"), std::string::npos);
    // Nothing may reach standard output, so that a script reading it does not take an error or the
    // usage text for a result.
    EXPECT_EQ(o.out, "");
}

INSTANTIATE_TEST_SUITE_P(BadArguments, RefusedCall, ::testing::ValuesIn(BAD_CALLS),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so "--n
                             // 12x" becomes "__n_12x". The index in front keeps names apart that
                             // differ only in replaced characters.
                             std::string name = info.param.args;
                             // isalnum is undefined for negative values, which a plain char can
                             // have, hence the cast.
                             for (char& c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return std::to_string(info.index) + "_" + name;
                         });

TEST(CommandLine, StressHalvesTheChangesUnlessTheShareIsGiven) {
    Params p;
    std::string message;
    ASSERT_EQ(parseArguments({"--stress"}, p, message), ParseResult::Run);
    EXPECT_EQ(p.removalShare, 0.5);
    // The explicit share stands before --stress and must still win, so the outcome does not hang
    // on the order of options.
    ASSERT_EQ(parseArguments({"--removal-share=0.3", "--stress", "--n=500"}, p, message),
              ParseResult::Run);
    EXPECT_EQ(p.removalShare, 0.3);
    EXPECT_EQ(p.n, 500u);
}

// ---- planted events -------------------------------------------------------------------

std::vector<tools::Event> readPlanted(const Params& p) {
    return tools::readEventsFile((fs::path(p.outDir) / (p.filePrefix() + "_events.tsv")).string());
}

std::vector<std::uint32_t> unionOf(const std::vector<std::vector<std::uint32_t>>& cover,
                                   const std::vector<std::uint32_t>& lines) {
    // Communities may share members, so the set removes repeats; it also gives them in ascending
    // order. The line numbers start at 1, as in the events file, while the cover is indexed from
    // 0.
    std::set<std::uint32_t> all;
    for (const std::uint32_t line : lines)
        all.insert(cover[line - 1].begin(), cover[line - 1].end());
    return {all.begin(), all.end()};
}

// Every listed community of snapshot t - 1 ends, continues, merges or splits in exactly one
// event of snapshot t, and every listed community of t comes from exactly one; sizes and
// similarities are those of the cover files.
class PlantedEvents : public ::testing::TestWithParam<const char*> {};

TEST_P(PlantedEvents, EveryListedCommunityOnceOnEachSideWithTheCoversSizes) {
    Params p = preset("sample");
    if (std::string(GetParam()) == "stress") {
        p.n = 800;
        p.snapshots = 6;
        p.removalShare = 0.5;
        p.seed = 7;
    }
    const Generated g = generate(p, std::string("planted-") + GetParam());
    const Replayed r = replayAll(g.params);
    ASSERT_EQ(r.covers.size(), p.snapshots + 1);
    const std::vector<tools::Event> events = readPlanted(g.params);
    std::uint32_t overlapping = 0;  // births and deaths with a best Jaccard above 0
    // One counter for each line of each cover: how often an event names it as the earlier side,
    // and how often as the later side. Events are tallied first and the counters judged at the
    // end, so both a missing and a doubled community show.
    std::vector<std::vector<int>> asBefore(r.covers.size());
    std::vector<std::vector<int>> asAfter(r.covers.size());
    for (std::size_t t = 0; t < r.covers.size(); ++t) {
        asBefore[t].assign(r.covers[t].size(), 0);
        asAfter[t].assign(r.covers[t].size(), 0);
    }
    for (const tools::Event& e : events) {
        ASSERT_GE(e.snapshot, 1u);
        ASSERT_LE(e.snapshot, p.snapshots);
        const auto& before = r.covers[e.snapshot - 1];
        const auto& after = r.covers[e.snapshot];
        for (std::size_t i = 0; i < e.before.size(); ++i) {
            // The range must be certain before the number is used as an index just below, so this
            // is an ASSERT.
            ASSERT_TRUE(e.before[i] >= 1 && e.before[i] <= before.size());
            EXPECT_EQ(e.sizesBefore[i], before[e.before[i] - 1].size());
            ++asBefore[e.snapshot - 1][e.before[i] - 1];
        }
        for (std::size_t i = 0; i < e.after.size(); ++i) {
            ASSERT_TRUE(e.after[i] >= 1 && e.after[i] <= after.size());
            EXPECT_EQ(e.sizesAfter[i], after[e.after[i] - 1].size());
            ++asAfter[e.snapshot][e.after[i] - 1];
        }
        // With several communities on a side, as in a merge or split, the similarity is taken
        // between the unions of the two sides.
        if (!e.before.empty() && !e.after.empty()) {
            // The table holds six significant digits.
            EXPECT_NEAR(e.similarity,
                        tools::jaccard(unionOf(before, e.before), unionOf(after, e.after)), 1e-6);
        }
        // These kinds have one community on each side, so the two first sizes decide between them,
        // using the default threshold.
        if (e.kind == tools::EventKind::Continuation || e.kind == tools::EventKind::Growth ||
            e.kind == tools::EventKind::Contraction) {
            EXPECT_EQ(e.kind,
                      tools::resizeKind(e.sizesBefore[0], e.sizesAfter[0], tools::DEFAULT_RESIZE));
        }
        // A birth or a death rests on the best Jaccard against the other side's communities.
        if (e.before.empty() != e.after.empty()) {
            // Only one side is filled here. The lone community is compared with every community of
            // the other snapshot: a birth with the one before, a death with the one after.
            const bool birth = e.before.empty();
            const auto& one = birth ? after[e.after[0] - 1] : before[e.before[0] - 1];
            double best = 0;
            for (const auto& c : birth ? before : after)
                best = std::max(best, tools::jaccard(one, c));
            EXPECT_NEAR(e.similarity, best, 1e-6) << "snapshot " << e.snapshot;
            // Counts the cases with a similarity above 0. If all were 0, the comparison above
            // would pass even for a table that always wrote 0.
            overlapping += best > 0 ? 1 : 0;
        }
    }
    EXPECT_GT(overlapping, 0u) << "no birth or death shares a member with the other side";
    for (std::size_t t = 0; t < r.covers.size(); ++t) {
        for (std::size_t line = 0; line < r.covers[t].size(); ++line) {
            // The last snapshot has no later one, so no event can name its communities as the
            // earlier side; likewise snapshot 0 has no earlier one and is left out of the second
            // check.
            if (t + 1 < r.covers.size()) {
                EXPECT_EQ(asBefore[t][line], 1) << "snapshot " << t << " line " << line + 1;
            }
            if (t > 0) {
                EXPECT_EQ(asAfter[t][line], 1) << "snapshot " << t << " line " << line + 1;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Configs, PlantedEvents, ::testing::Values("sample", "stress"));

TEST(PlantedEvents, SampleHoldsEveryKind) {
    const Generated g = generate(preset("sample"), "planted-kinds");
    std::set<tools::EventKind> kinds;
    for (const tools::Event& e : readPlanted(g.params)) kinds.insert(e.kind);
    // The set holds each kind once, so its size reaches the number of kinds only when none is
    // missing from the table.
    EXPECT_EQ(kinds.size(), tools::EVENT_KINDS);
}

// ---- the classic benchmark's spellings and files ----------------------------------------

TEST(CommandLine, ClassicSpellingsSetTheSameFields) {
    // One option uses the form with an equals sign, so both ways of giving a value are tried with
    // a single dash.
    const std::vector<std::string> classic = {
        "-N",  "900", "-k",      "12",    "-maxk", "40",  "-mu", "0.3", "-t1", "2.2",
        "-t2", "1.4", "-minc=9", "-maxc", "60",    "-on", "50",  "-om", "3"};
    const std::vector<std::string> own = {
        "--n",  "900", "--k",      "12",     "--maxk", "40",   "--mu", "0.3",  "--t1", "2.2",
        "--t2", "1.4", "--minc=9", "--maxc", "60",     "--on", "50",   "--om", "3"};
    Params a;
    Params b;
    std::string message;
    ASSERT_EQ(parseArguments(classic, a, message), ParseResult::Run) << message;
    ASSERT_EQ(parseArguments(own, b, message), ParseResult::Run) << message;
    EXPECT_EQ(std::tie(a.n, a.maxk, a.minc, a.maxc, a.on, a.om),
              std::tie(b.n, b.maxk, b.minc, b.maxc, b.on, b.om));
    EXPECT_EQ(std::tie(a.k, a.mu, a.t1, a.t2), std::tie(b.k, b.mu, b.t1, b.t2));
    // The comparison above would also hold if both spellings were ignored and the defaults kept,
    // so some values are checked by themselves.
    EXPECT_EQ(a.n, 900u);
    EXPECT_EQ(a.om, 3u);
    EXPECT_EQ(a.t2, 1.4);
    ASSERT_EQ(parseArguments({"-N", "12x"}, a, message), ParseResult::Error);
    // The message must name the option as it was typed, not by its longer spelling.
    EXPECT_NE(message.find("-N"), std::string::npos) << message;
}

TEST(CommandLine, LfrFilesHoldTheLastSnapshotAndItsCover) {
    const fs::path dir = freshFolder("lfr");
    const Outcome run =
        runTool("--preset sample --quiet --snapshots 2 --lfr-files --out " + dir.string());
    ASSERT_EQ(run.status, 0) << run.err;
    // Rebuilds the parameters the command line stood for, as the files came from the program and
    // not from generate. Preset, snapshot count and folder must match, or the replay looks for
    // other files.
    Params p = preset("sample");
    p.snapshots = 2;
    p.outDir = dir.string();
    const Replayed r = replayAll(p);
    ASSERT_EQ(r.snapshots.size(), 1u);
    const Graph& last = r.snapshots[0];
    std::set<std::pair<std::uint32_t, std::uint32_t>> directed;
    std::istringstream network(slurp(dir / "network.dat"));
    std::string line;
    while (std::getline(network, line)) {
        const std::size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        directed.emplace(std::stoul(line.substr(0, tab)), std::stoul(line.substr(tab + 1)));
    }
    std::set<std::pair<std::uint32_t, std::uint32_t>> expected;
    // The file must hold both u-v and v-u, while edges() gives each link once, so the expected set
    // is doubled here.
    for (const auto& [u, v] : last.edges()) {
        expected.emplace(u, v);
        expected.emplace(v, u);
    }
    EXPECT_TRUE(directed == expected) << "network.dat must hold every link both ways";
    const auto& cover = r.covers.back();
    // Communities are numbered by their line in the cover, from 1, and each node's list comes out
    // ascending, the order community.dat must follow.
    std::map<std::uint32_t, std::vector<std::uint32_t>> of;
    for (std::uint32_t c = 0; c < cover.size(); ++c) {
        for (const std::uint32_t v : cover[c]) of[v].push_back(c + 1);
    }
    std::istringstream communities(slurp(dir / "community.dat"));
    std::uint32_t nodes = 0;
    while (std::getline(communities, line)) {
        const std::size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        const auto v = static_cast<std::uint32_t>(std::stoul(line.substr(0, tab)));
        EXPECT_TRUE(last.present(v)) << v;
        std::vector<std::uint32_t> listed;
        for (const std::string& word : tools::splitWords(line.substr(tab + 1))) {
            listed.push_back(static_cast<std::uint32_t>(std::stoul(word)));
        }
        // For a node in no community the map yields an empty list, so its line must then hold
        // nothing after the tab.
        EXPECT_EQ(listed, of[v]) << "node " << v;
        ++nodes;
    }
    std::uint32_t present = 0;
    for (std::uint32_t v = 1; v <= last.n(); ++v) present += last.present(v) ? 1 : 0;
    // The loop shows that the listed nodes are present; the equal count shows that present nodes
    // are not left out.
    EXPECT_EQ(nodes, present);
}

}  // namespace
}  // namespace telvo::gen
