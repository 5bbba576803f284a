// telvo-eval drift: how far the dynamic stage's covers have moved from what the static stage
// finds on the same graph. For each measured snapshot (every J-th and the last) the static
// stage runs on the snapshot's graph in the file's order (the recompute) and on R shuffled
// orders of the same lines (recompute.h); then, per snapshot:
//   - NMI max and Omega between the dynamic cover and the recompute;
//   - the same between the recompute and each shuffle: the band that edge order alone gives
//     (its lowest and highest value);
//   - for both covers: the communities, the coverage (nodes with a link in some community /
//     nodes with a link), the largest community (the first of the largest in file order)
//     and its density 2 e(C) / (|C| (|C| - 1));
//   - with a truth, NMI max and Omega of each cover against it, as score-series scores.
// Written to DIR/drift.tsv and, as a drift panel under the run's series picture (track's),
// to DIR/series.svg, both or neither; one verdict line goes to standard error.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "recompute.h"
#include "series.h"
#include "snapshot_edges.h"
#include "svg.h"

namespace telvo::eval {

// A largest community this many times the other cover's is named in the verdict.
constexpr double GIANT_RATIO = 1.5;

struct CoverFigures {
    std::uint64_t communities = 0;
    double coverage = 0;
    std::uint64_t largest = 0;
    double largestDensity = 0;  // 0 for a largest community under two members
};

struct DriftRow {
    std::uint32_t snapshot = 0;
    std::uint32_t nodes = 0;
    std::uint64_t edges = 0;
    Agreement dynamic;             // dynamic cover against the recompute
    std::vector<Agreement> order;  // the recompute against each shuffle
    CoverFigures dynamicCover;
    CoverFigures recomputeCover;
    bool truth = false;
    Agreement dynamicTruth;  // against the truth, with truth
    Agreement recomputeTruth;
};

// The figures of one cover on the graph of its snapshot.
CoverFigures coverFigures(const SnapshotCover& cover, const SnapshotEdges& graph);

// drift.tsv: a header, then one line per row.
std::string driftTable(const std::vector<DriftRow>& rows);

// One line (no prefix, no line break) saying whether the dynamic covers agree with the
// recomputes less than edge order alone explains, from which snapshot on, and how the largest
// communities compare (named from GIANT_RATIO times on), and with a truth the last snapshot's
// Omega of both.
std::string driftVerdict(const std::vector<DriftRow>& rows);

// The drift panel of the series picture from the rows.
DriftPanel driftPanel(const std::vector<DriftRow>& rows, std::uint32_t orders, std::uint64_t seed);

struct DriftOptions {
    RunArguments run;
    StaticSeriesOptions series;  // orders default 2
    std::string truthPrefix;     // covers TRUTH_t.cover, or empty
    std::string idsPath;         // telvo-prep's map: the truth is in labels; or empty
    bool noIds = false;          // no map, not even the one of the run's series
    bool force = false;          // score covers that share few nodes rather than refuse
    std::string outDir;          // empty: the base file's name less ".txt", "_drift_", percent
    std::string title;           // of the picture; empty: telvo's command line
};

std::string defaultDriftFolder(const std::string& baseFile, double threshold);

// Writes DIR/drift.tsv and DIR/series.svg, prints the main columns as a table and the
// settings as "label = value" lines to out, and the verdict to err.
void drift(const DriftOptions& options, std::ostream& out, std::ostream& err);

}  // namespace telvo::eval
