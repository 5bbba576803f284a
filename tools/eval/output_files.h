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

// Removes the files "<N>.txt" of folder, N written as telvo-eval writes numbers (no leading
// zero), for every N above last: what an earlier, longer run left there. Other names stay.
// Returns the paths removed, in ascending N.
std::vector<std::string> removeNumberedAbove(const std::string& folder, std::uint64_t last);

}  // namespace telvo::eval
