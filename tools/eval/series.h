// The verbs that work on a whole run: score-series (every snapshot against the generator's
// covers) and track (lineages, events, summary, stable-id covers and the picture).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "common/cover.h"
#include "common/events.h"
#include "run_files.h"

namespace telvo::eval {

struct RunArguments {
    std::string prefix;  // telvo's first argument, or its prefix
    std::uint32_t changeFiles = 0;
    double threshold = 0;
    std::string thresholdText;  // as given, for titles
};

struct ScoreSeriesOptions {
    RunArguments run;
    std::string truthPrefix;  // covers TRUTH_t.cover
    std::string idsPath;      // telvo-prep's map: the truth is in labels; or empty
    bool noIds = false;       // no map, not even the one of the run's series
    bool singletons = false;
    bool force = false;  // score covers that share few nodes (with a warning) rather than refuse
    tools::CoverReading truthReading;  // --truth-form
};

// Writes the table to out: a header, then one line per snapshot. The node set of each
// snapshot is its nodes with a link, replayed from the run's files, plus every member. Without
// idsPath, the map of the run's telvo-prep series (seriesMapOf) is taken unless noIds, with a
// note on warnings. The first snapshot whose covers hardly meet (nodeMismatch) ends the verb
// unless force; then, or with a lesser mismatch, it gets a warning on warnings.
void scoreSeries(const ScoreSeriesOptions& options, std::ostream& out, std::ostream& warnings);

struct TrackOptions {
    RunArguments run;
    double jaccard = 0.3;
    double resize = tools::DEFAULT_RESIZE;
    std::string idsPath;  // telvo-prep's map, or empty
    std::string logPath;  // telvo's console output, or empty
    std::string outDir;   // empty: the base file's name less ".txt", then "_track_" and percent
    std::string title;    // of the picture; empty: telvo's command line
    Covers covers = Covers::Dynamic;  // telvo's files, or the recompute's (no log then)
    std::string command;              // telvo-eval's command line, for the folder's manifest
};

struct DriftPanel;

// Writes events.tsv, summary.tsv, communities/<t>.txt and series.svg into the folder as one
// unit with its manifest track.series (common/series_commit.h), removes the
// communities/<t>.txt of an earlier, longer run, and prints the summary's main columns as a
// table, then what it wrote as "label = value" lines. Throws ConflictError, before anything
// is written, when a file to write or remove is one the run reads.
void track(const TrackOptions& options, std::ostream& out);

// The default output folder of track: "_track_static_" for the recompute's covers.
std::string defaultTrackFolder(const std::string& baseFile, double threshold,
                               Covers covers = Covers::Dynamic);

// The picture track draws of the run, with drift's panel under its lineages.
std::string trackedRunPicture(const TrackOptions& options, const DriftPanel& drift);

}  // namespace telvo::eval
