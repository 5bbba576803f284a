// The files of one telvo run, named exactly as telvo names them, and the graph of every
// snapshot replayed from the base file and the change files.
//
// telvo takes the base file's name B; change file i is B up to and including its last
// underscore, then i, then ".txt" (no underscore: "i.txt" in the working folder); the
// community file of a snapshot S is S less its last four characters, "_CID_TELVO_", the
// threshold times 100 truncated toward zero, ".txt".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/driver.h"

namespace telvo::eval {

// telvo's limits on its arguments, and the largest node id it takes (with --grow; without it
// 63,732). Nothing here is sized by them: node-indexed arrays follow the largest id read.
constexpr std::uint32_t MAX_CHANGE_FILES = 9999;
constexpr std::uint32_t MAX_NODE_ID = 4294967294u;

// The names come from telvo itself (driver/driver.h): changeFilePrefix, changeFileName,
// thresholdPercent, communityFileName; and the threshold is read as telvo reads its third
// argument (acceptThreshold).

struct RunFiles {
    std::vector<std::string> snapshots;       // base file, then change files 1..K
    std::vector<std::string> communityFiles;  // one per snapshot
};

// Whose covers a run's community files hold: telvo's own, or the static stage's on every
// snapshot's graph that telvo-eval recompute writes beside them.
enum class Covers : std::uint8_t { Dynamic, Static };

// The snapshot's name less its last four characters, "_CID_STATIC_", the percentage, ".txt":
// telvo's name with STATIC for TELVO, so that the two never meet.
std::string staticCommunityFileName(const std::string& snapshot, double threshold);

// prefix when a regular file of that name exists, else prefix + "_0.txt": "headline" names the
// base file of "telvo headline_0.txt ...". A missing prefix ending in ".txt" is itself, so
// that the message names the file the user gave.
std::string baseFileOf(const std::string& prefix);

// prefix is telvo's first argument when a file of that name exists, else prefix + "_0.txt"
// (so "headline" names the run of "telvo headline_0.txt ..."). Throws InputError when two
// snapshots share a community file, since telvo then overwrote the earlier one. The community
// files are telvo's, or with Covers::Static the recompute's.
RunFiles runFiles(const std::string& prefix, std::uint32_t changeFiles, double threshold,
                  Covers covers = Covers::Dynamic);

// The label map of the telvo-prep series a file of a run belongs to: for snapshot file P_t.txt
// or its community file P_t_CID_TELVO_<percent>.txt, P.ids, when the manifest P.series beside
// it lists both P.ids and P_t.txt; empty otherwise (a run of telvo-gen's, a hand-made file).
// Throws InputError for a manifest that is no manifest telvo-prep writes.
std::string seriesMapOf(const std::string& file);

struct GraphSize {
    std::uint32_t nodes = 0;  // nodes with at least one link
    std::uint64_t edges = 0;  // links, a repeated pair once per time it was added
};

// The graph as the files describe it: base pairs with a 0 or a self-loop are skipped, and a
// repeated pair is a parallel link; an arrival record adds one link; "-u v" removes one link
// u-v if there is one; "-u 0" removes every link of u. Text that is no number ends a file's
// list, as it ends telvo's reading; a number telvo would refuse is an InputError.
class GraphReplay {
public:
    void readBase(const std::string& path);
    void applyChanges(const std::string& path);
    GraphSize size() const { return {nodes_, edges_}; }
    bool present(std::uint32_t v) const { return v < adj_.size() && !adj_[v].empty(); }
    // The links of v, a parallel link once per copy; none for an id never linked.
    const std::vector<std::uint32_t>& neighbours(std::uint32_t v) const {
        return v < adj_.size() ? adj_[v] : none_;
    }
    // Present nodes, ascending.
    std::vector<std::uint32_t> presentNodes() const;
    // The lists of neighbours by node id, up to the largest linked.
    const std::vector<std::vector<std::uint32_t>>& adjacency() const { return adj_; }

private:
    void link(std::uint32_t u, std::uint32_t v);
    void unlink(std::uint32_t u, std::uint32_t v);
    void removeNode(std::uint32_t u);

    // By node id up to the largest linked so far, a parallel link repeated.
    std::vector<std::vector<std::uint32_t>> adj_;
    const std::vector<std::uint32_t> none_;
    std::uint32_t nodes_ = 0;
    std::uint64_t edges_ = 0;
};

}  // namespace telvo::eval
