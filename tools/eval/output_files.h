// telvo-eval's output files: a set written whole or not at all (common/output_set.h), each
// under the temporary name "<name>.tmp<process id>" (".1", ".2", ... appended when taken); a
// replaced file's permission bits carry over to the new one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/output_set.h"

namespace telvo::eval {

common::OutputSet outputFiles();

// The files "<N>.txt" of folder, N written as telvo-eval writes numbers (no leading zero),
// for every N above last: what an earlier, longer run left there. Other names are never
// among them. In ascending N.
std::vector<std::string> numberedAbove(const std::string& folder, std::uint64_t last);

// The manifest of a folder track wrote, DIR/track.series (common/series_manifest.h, first
// line "telvo-eval track 1"): every file of the folder with its size and SHA-256.
std::string trackManifestPath(const std::string& folder);

}  // namespace telvo::eval
