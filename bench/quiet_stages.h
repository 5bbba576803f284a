// What the change-level benchmarks share: the stages print their progress, which these
// programs keep out of their own tables, and they start where the change-file loop starts.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "static/static.h"
#include "store/speed.h"
#include "store/store.h"

namespace telvo::bench {

// Sends standard output to /dev/null; returns the descriptor that restoreConsole takes back.
inline int silenceConsole() {
    std::fflush(stdout);
    const int console = dup(1);
    std::FILE* devNull = std::freopen("/dev/null", "w", stdout);
    (void)devNull;
    return console;
}

inline void restoreConsole(int console) {
    std::fflush(stdout);
    dup2(console, 1);
}

// Reads the base file, runs the static stage and starts the change tracking, as the tool
// does before its first change file.
inline void runStaticStage(const std::string& base) {
    std::uint64_t pairs = 0;
    readFromFile(base.c_str(), pairs);
    ZEMB(base.c_str());
    startTracking();
}

}  // namespace telvo::bench
