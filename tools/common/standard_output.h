// The end of a companion tool's run: its standard output (a summary, a table, a help text)
// is its result, so a write that failed there (a full disk, /dev/full, a closed pipe) turns
// the exit status into a failure instead of a success.
#pragma once

namespace telvo::common {

// Flushes standard output. Returns status when everything reached it; else writes
// "<tool>: cannot write the standard output: <reason>" on standard error and returns 1.
int flushedOutput(const char* tool, int status);

}  // namespace telvo::common
