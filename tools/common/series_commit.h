// The commit of a series (or a folder) written as one unit with its manifest: telvo-prep's
// and telvo-gen's series, telvo-eval track's folder. Every file is complete under its
// temporary name first (common/output_set.h); then, with the folder locked against other
// runs, the earlier base file and the stale files go, the manifest is renamed into place,
// then every other file, and the base file last.
//
// The order is what makes a stop at any moment visible: before the removals the earlier
// series stands whole; from the manifest's rename on, any mix of new and old files differs
// from the manifest that stands, so a reader that checks refuses it; and a reader that does
// not check (telvo itself) finds no base file until every other file is in place.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/output_set.h"

namespace telvo::common {

struct SeriesCommit {
    std::string manifest;  // the manifest's path; its names are relative to its folder
    std::string header;    // its first line: PREP_MANIFEST, GEN_MANIFEST, TRACK_MANIFEST
    std::string command;   // the command line that made the series
    std::string baseFile;  // renamed last, an earlier one removed first; empty: none
    // Under the lock, before anything is removed: the files of an earlier series to remove.
    // It may throw to refuse the commit, which then leaves everything as it was.
    std::function<std::vector<std::string>()> staleFiles;
};

// k in "STEM_k<rest>", k written as telvo writes a snapshot's number (digits, no leading
// zero, at most nine); -1 when the name is no such.
std::int64_t snapshotIndex(const std::string& name, const std::string& stem,
                           const std::string& rest);

// Whether name is a file a tool computes from snapshot k of the series whose file names start
// with stem: "STEM_k<mark>p<suffix>", p a threshold's percentage as telvo writes it (digits,
// after a minus when negative). telvo's community files are ("_CID_TELVO_", ".txt"),
// telvo-eval recompute's static covers ("_CID_STATIC_", ".txt"). A new series of the stem
// removes them (telvo-prep's every such file, telvo-gen's the static covers), since they
// would stand beside it as if computed from it.
bool isSnapshotResult(const std::string& name, const std::string& stem, const std::string& mark,
                      const std::string& suffix);

// Commits files as described above and returns the stale files removed. Throws InputError
// "cannot write FILE: why" or "cannot remove FILE, a file of an earlier series: why"; a
// failure before the first removal leaves the folder as it was, with no temporary file.
std::vector<std::string> commitSeries(OutputSet& files, const SeriesCommit& commit);

}  // namespace telvo::common
