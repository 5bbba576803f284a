// Fuzzes a whole run: a base file and one or two change files cut from the input go through
// the static stage, the change-file loop and the release of the store, under AddressSanitizer
// and UndefinedBehaviorSanitizer.
//
// Input: the first byte picks the overlapping threshold (its low seven bits) and the mode
// (its high bit: --grow); the rest is the base file, then each change file, separated by NUL
// bytes (at most two change files; later NULs stay in the
// second). A fatal error throws in this build and ends the input, not the process; the store
// is reset after every input. Besides the sanitizers, the naive store checker of the tests
// looks at the store after the static stage (edge counts exact when the base graph has no
// repeated pair) and after the last change file (member lists and community lists agreeing,
// unless a repeated or self link may have put a node twice into a list).
#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "driver/driver.h"
#include "store/fail.h"
#include "store/reader.h"
#include "store/store.h"
#include "support.h"
#include "support/store_checker.h"

namespace telvo::fuzz {
namespace {

// Thresholds worth reaching: merging of nearly everything (0), the usual ones, containment
// only (2) and none at all (50: scores never exceed 2).
constexpr double THRESHOLDS[] = {0.0, 0.3, 0.5, 0.7, 0.75, 0.9, 1.0, 1.5, 2.0, 50.0, -0.5};
constexpr std::size_t NUM_THRESHOLDS = sizeof THRESHOLDS / sizeof THRESHOLDS[0];
constexpr std::uint32_t MAX_CHANGE_FILES = 2;
// Node ids of a --grow input stop here (a larger one is refused like an id past the limit):
// twice the default bound, so that ids beyond it are reached, while the node arrays of an
// input stay a few megabytes, far below libFuzzer's memory limits.
constexpr std::uint32_t GROW_FUZZ_MAX_N = 2 * MAX_N;

// Writes f_0.txt and the change files; returns how many change files the run reads.
std::uint32_t writeSnapshots(std::string_view rest) {
    std::uint32_t files = 0;
    std::size_t cut = rest.find('\0');
    writeFile("f_0.txt", rest.substr(0, cut));
    while (cut != std::string_view::npos) {
        rest.remove_prefix(cut + 1);
        ++files;
        cut = files < MAX_CHANGE_FILES ? rest.find('\0') : std::string_view::npos;
        writeFile("f_" + std::to_string(files) + ".txt", rest.substr(0, cut));
    }
    if (files == 0) writeFile("f_1.txt", "");
    return std::max<std::uint32_t>(files, 1);
}

// A repeated pair (or a node in its own list) makes counts inexact by design.
bool simpleBaseGraph() {
    for (NodeId u = 1; u <= N; ++u) {
        List seen(adjList[u].begin(), adjList[u].begin() + degree[u]);
        std::sort(seen.begin(), seen.end());
        if (std::adjacent_find(seen.begin(), seen.end()) != seen.end()) return false;
    }
    return true;
}

// False when a change file may put a node twice into a list: a positive record linking a node
// to itself, or a change group naming a neighbour twice.
bool simpleChanges(std::uint32_t changeFiles) {
    for (std::uint32_t i = 1; i <= changeFiles; ++i) {
        std::FILE* file = std::fopen(("f_" + std::to_string(i) + ".txt").c_str(), "r");
        ScanFile scan;
        openScan(scan, file);
        std::int64_t u = 0;
        std::int64_t group = 0;
        std::uint32_t v = 0;
        List links;
        bool simple = true;
        while (simple && scanRecord(scan, u, v, growMode) == RecordScan::Record) {
            if (u != group) links.clear();
            group = u;
            if (u < 0) continue;
            simple = v != static_cast<std::uint64_t>(u) &&
                     std::find(links.begin(), links.end(), v) == links.end();
            links.push_back(v);
        }
        std::fclose(file);
        if (!simple) return false;
    }
    return true;
}

// What the static stage leaves: communities 1..numCOM all non-empty, members ascending.
void checkStaticStage() {
    for (ComId c = 1; c <= numCOM; ++c) {
        if (n_ComID[c] == 0) expectationFailed("empty community after ZEMB: " + std::to_string(c));
        if (!std::is_sorted(ComID[c].begin(), ComID[c].begin() + n_ComID[c]) ||
            std::adjacent_find(ComID[c].begin(), ComID[c].begin() + n_ComID[c]) !=
                ComID[c].begin() + n_ComID[c]) {
            expectationFailed("members not ascending after ZEMB: " + std::to_string(c));
        }
    }
    test::CheckOptions options;
    options.exactEdgeCounts = options.simpleGraph = simpleBaseGraph();
    const std::string fault = test::checkStore(options);
    if (!fault.empty()) expectationFailed("after ZEMB: " + fault);
}

void runSnapshots(std::uint32_t changeFiles) {
    processBaseFile("f_0.txt");
    const bool simple = simpleBaseGraph() && simpleChanges(changeFiles);
    checkStaticStage();
    TELVO("f_", changeFiles);
    const std::string fault = test::checkStore({false, simple, simple});
    if (!fault.empty()) expectationFailed("after the change files: " + fault);
    cleanData();
}

}  // namespace
}  // namespace telvo::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    telvo::fuzz::enterScratchFolder("run");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace telvo;
    using namespace telvo::fuzz;
    if (size == 0) return 0;
    OVERLAP_THRESHOLD = THRESHOLDS[(data[0] & 0x7f) % NUM_THRESHOLDS];
    setGrowMode((data[0] & 0x80) != 0);
    if (growMode) nodeIdLimit = GROW_FUZZ_MAX_N;
    const std::uint32_t changeFiles =
        writeSnapshots(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    try {
        runSnapshots(changeFiles);
    } catch (const FatalError&) {
        // A fatal error is an outcome like any other; the sanitizers and checks have spoken.
    }
    resetStore();
    setGrowMode(false);
    closeStreamsLeftOpen();
    return 0;
}
