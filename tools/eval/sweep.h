// telvo-eval sweep: telvo's static stage on one base file at a range of thresholds, and a
// table of what each threshold gives: the cover's measures on the graph (quality.h) and,
// with a truth, the scores against it, with the threshold each column favours.
//
// telvo runs as its own binary, found as telvo_process.h says, in a temporary folder of the
// sweep's own that is removed at the end: there the base file is a link to the user's file
// and the one change file telvo needs (it takes 1 to 9999) is empty; the community file of
// snapshot 0 is the static stage's result. The user's folder is never written.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "common/cover.h"
#include "run_files.h"

namespace telvo::eval {

struct Threshold {
    std::string text;  // as telvo is given it
    double value = 0;
};

// The default range, 0.1 to 1.5 in steps of 0.1.
constexpr const char* DEFAULT_THRESHOLDS = "0.1:1.5:0.1";
constexpr std::size_t MAX_THRESHOLDS = 1000;

// THRESHOLDS: items separated by commas, each a threshold as telvo takes it or a range
// FROM:TO:STEP (FROM, FROM + STEP, ... up to TO, which is included when a step lands on it
// to within a millionth of a step; STEP above 0, FROM not above TO), the values written with
// up to 12 significant digits. False with a reason for anything else, or for more than
// MAX_THRESHOLDS values.
bool parseThresholds(const std::string& text, std::vector<Threshold>& out, std::string& why);

// The threshold the sweep recommends, from each row's threshold, modularity and NMI max: with
// a truth the best NMI max, without it the best modularity and, when the next best lies
// within RUNNER_UP_WITHIN of it, that one as the runner-up; the first of equals. None (empty
// threshold) when the column is 0 at every threshold. reason says it in words.
constexpr double RUNNER_UP_WITHIN = 0.01;

struct RowValues {
    std::string threshold;
    double modularity = 0;
    double nmiMax = 0;
};

struct Recommendation {
    std::string threshold;
    std::string runnerUp;
    std::string reason;
};

Recommendation recommend(const std::vector<RowValues>& rows, bool truth);

struct SweepOptions {
    std::string base;  // telvo's base file, or its prefix
    std::vector<Threshold> thresholds;
    std::string truthPath;  // a cover to score against, or empty
    std::string idsPath;    // telvo-prep's map: the truth is in labels; or empty
    bool noIds = false;     // no map, not even the one of the base file's series
    bool singletons = false;
    bool force = false;  // score covers that share few nodes (with a warning) rather than refuse
    tools::CoverReading truthReading;  // --truth-form
    bool progress = false;             // a progress line on err (a terminal), cleared at the end
    bool grow = false;  // telvo --grow whatever the base; without, chosen by the base
};

// What of the base graph is beyond telvo's default capacities (node ids above 63732, more
// than 2500 neighbour entries, an edge whose ends share more than 998 neighbours), one clause
// each; none when telvo's default mode takes it.
std::vector<std::string> beyondDefaultCapacities(const GraphReplay& graph);

// The progress line shown as threshold index (from 1) of total starts, seconds after the
// sweep began: "telvo-eval sweep: threshold 0.3, 2 of 15 (1.4 s)".
std::string sweepProgress(const std::string& threshold, std::size_t index, std::size_t total,
                          double seconds);

// Prints the table to out; telvo's warnings about the base file and the notes of the sweep
// go to err, each once. A base beyond the default capacities is swept with telvo --grow,
// which a note says. With a truth and no idsPath, the map of the base file's telvo-prep
// series (seriesMapOf) is taken unless noIds, with a note; a threshold whose communities
// hardly meet the truth (nodeMismatch) ends the sweep unless force.
void sweep(const SweepOptions& options, std::ostream& out, std::ostream& err);

}  // namespace telvo::eval
