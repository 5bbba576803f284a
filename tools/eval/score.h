// Scoring a found cover against a truth cover given with labels: the node set (the union of
// both covers' members, and of a named node set), the optional singletons for uncovered
// nodes, the measures, and the counts that tell how the two files cover the nodes.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "common/cover.h"
#include "common/ids_map.h"
#include "measures.h"

namespace telvo::eval {

struct CoverCounts {
    std::uint64_t communities = 0;  // non-empty lines
    std::uint64_t emptyLines = 0;
    std::uint64_t duplicates = 0;       // communities with the members of an earlier one
    std::uint64_t singletons = 0;       // one-member communities
    std::uint64_t repeatedMembers = 0;  // a label twice on one line (counted once)
    std::uint64_t nodes = 0;            // distinct members
};

struct ScoreReport {
    Scores scores;
    std::uint32_t nodes = 0;  // the node set the measures use
    CoverCounts found;
    CoverCounts truth;
    std::uint64_t truthNodesUncovered = 0;  // truth members in no found community
    std::uint64_t nodesUncovered = 0;       // nodes of the node set in no found community
    std::uint64_t addedFound = 0;           // singletons added with --singletons
    std::uint64_t addedTruth = 0;
};

// The cover with each member, a telvo node id, replaced by its label in telvo-prep's map.
// Throws InputError naming the cover's file and line (its line number, or its community's
// number) for a member that is no id of the map.
tools::Cover labelledCover(const tools::Cover& cover, const tools::IdsMap& ids,
                           const std::string& path, const std::string& mapPath);

// The labels of a node-set file. An edge list (two lines or more, each with the same number
// of fields, two or more, after comment lines and a header) gives the two labels of each
// line, further columns such as weights left out; any other file gives every word separated
// by white space of every line that is no comment (a list of labels, or a cover). Throws
// InputError when the file cannot be read or is no text.
std::vector<std::string> readNodeSet(const std::string& path);

// How two covers' members meet. text is empty, or one line (no prefix) with the likely
// cause: numbers against labels (telvo's ids against the truth's labels), one of two numbered
// covers counting from 0 and matching the other better shifted by one (checked whatever the
// share), or covers of different graphs. few: they share under half the nodes of the smaller
// one, so that a score would describe the numbering rather than the communities.
struct NodeMismatch {
    std::string text;
    bool few = false;
};

// mapped: a's members are labels that a telvo-prep map gave telvo's ids, so that the hint
// for numbers against labels names --no-ids rather than --ids.
NodeMismatch nodeMismatch(const tools::Cover& a, const std::string& aName, const tools::Cover& b,
                          const std::string& bName, bool mapped = false);

// Throws InputError with the mismatch's text when the covers share few nodes and force is
// false; otherwise the text, empty or a warning to print.
std::string refuseFewShared(const NodeMismatch& mismatch, bool force);

// nodeSet: labels that belong to the node set besides the covers' members (may repeat).
// Nodes a cover lists without a community (by-node covers) belong to the node set too.
// singletons: every node of the node set that a cover leaves out becomes a community of
// its own in that cover before scoring. The counts describe the files as read.
ScoreReport scoreLabelled(const tools::Cover& found, const tools::Cover& truth,
                          const std::vector<std::string>& nodeSet, bool singletons);

// The one note that says which files of telvo's ids were read in labels because their
// series' map stands beside them (seriesMapOf), each with its map: no prefix, no line break.
std::string defaultMapNote(const std::vector<std::pair<std::string, std::string>>& fileAndMap);

// "label = value" lines.
void printScoreReport(std::ostream& out, const ScoreReport& report);

}  // namespace telvo::eval
