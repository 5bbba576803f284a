// Writes a planned history in telvo's formats and replays it while writing, so that a file
// that would break one of the tool's rules is never finished.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gen/history.h"
#include "gen/measure.h"
#include "gen/params.h"

namespace telvo::gen {

struct SnapshotSize {
    std::uint32_t nodes = 0;
    std::uint64_t edges = 0;
    std::uint32_t communities = 0;
};

struct Report {
    std::vector<SnapshotSize> sizes;          // base snapshot first
    std::uint64_t groups[4] = {0, 0, 0, 0};   // by ChangeKind
    std::uint64_t records[4] = {0, 0, 0, 0};  // lines, by ChangeKind
    std::uint64_t baseLines = 0;
    std::uint32_t peakDegree = 0;    // over all snapshots
    std::uint32_t largestGroup = 0;  // links of the largest node arrival
    GraphFigures base;
    GraphFigures last;
    double mixing = 0;          // of the last snapshot against its cover
    double degreeExponent = 0;  // fitted to the last snapshot's degrees from fitFrom up
    std::uint32_t fitFrom = 1;
};

std::string snapshotPath(const Params& params, std::uint32_t i, const char* extension);
// P_events.tsv: the planted events, in the table telvo-eval track writes.
std::string eventsPath(const Params& params);
// A file of the output folder.
std::string outputPath(const Params& params, const std::string& name);
// P.series: the manifest of the series (common/series_manifest.h).
std::string manifestPath(const Params& params);

// Writes the series as one unit (common/series_commit.h): every file streamed to a
// temporary name of its own, "<file>.telvo-gen-partial-<process id>-<n>", then the manifest,
// the other files and the base file renamed into place; files of an earlier telvo-gen series
// of the prefix that this one does not write are removed, and so are telvo-eval recompute's
// static covers of the prefix's snapshots (P_k_CID_STATIC_p.txt). Throws common::InputError when a
// file cannot be written (nothing of the earlier series changed then, and no temporary file
// is left) and std::logic_error when the plan breaks one of the tool's rules.
Report writeHistory(const Params& params, const History& history, std::uint32_t fitFrom);

}  // namespace telvo::gen
