// telvo-gen: writes an evolving planted overlapping-community benchmark in telvo's formats.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "common/message_text.h"
#include "common/series_manifest.h"
#include "common/standard_output.h"
#include "gen/history.h"
#include "gen/measure.h"
#include "gen/output.h"
#include "gen/params.h"
#include "gen/planted.h"
#include "gen/rng.h"

namespace {

using namespace telvo::gen;

// The exit statuses main returns. Status 2 covers arguments that do not parse or validate, an
// output folder that cannot be written and a ParamError thrown during generation; status 1 covers
// the other exceptions main catches.
constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_BAD_USAGE = 2;
// telvo collects the common neighbours of two linked nodes in a list of this many.
constexpr std::uint32_t TOOL_COMMON_LIMIT = 998;

// Returns the status as well as printing, so that a caller can end with return badUsage(...).
int badUsage(const std::string& message) {
    std::cerr << "telvo-gen: " << telvo::common::messageLine(message) << "\n\n" << usageText();
    return EXIT_BAD_USAGE;
}

// Creates the folder when needed and proves a file can be made there before any work. The
// probe is made exclusively under a name of this process, so that it never follows a link.
bool prepareFolder(const std::string& dir) {
    std::error_code ec;
    // The error_code overload reports failure without throwing. The code is not examined, because
    // the probe below fails anyway when the folder is missing.
    std::filesystem::create_directories(dir, ec);
    const std::string probe =
        (std::filesystem::path(dir) / (".telvo-gen-probe-" + std::to_string(getpid()))).string();
    const int fd =
        ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // O_EXCL also refuses a name that already exists, so a leftover entry of the same name counts
    // as an unwritable folder.
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

void printSizes(const Report& r) {
    std::cout << "snapshot     nodes     edges  communities\n";
    for (std::size_t i = 0; i < r.sizes.size(); ++i) {
        // The widths 8, 10, 10 and 13 match the header's columns. setw holds for one value only,
        // hence its repetition.
        std::cout << std::setw(8) << i << std::setw(10) << r.sizes[i].nodes << std::setw(10)
                  << r.sizes[i].edges << std::setw(13) << r.sizes[i].communities << "\n";
    }
}

void printChanges(const Report& r) {
    // The order must follow the indexes of Report's groups and records: 2 and 3 are summed as
    // removals below.
    static const char* names[4] = {"node arrivals", "edge arrivals", "edge removals",
                                   "node removals"};
    std::uint64_t groups = 0;
    std::cout << "change groups (records):";
    for (std::size_t k = 0; k < 4; ++k) {
        std::cout << (k == 0 ? " " : ", ") << r.groups[k] << " " << names[k] << " (" << r.records[k]
                  << ")";
        groups += r.groups[k];
    }
    // With groups of 60, 30, 8 and 2, removals are 10 of 100, shown as 10%. A history without any
    // group shows 0 instead of dividing by zero.
    const double removals = static_cast<double>(r.groups[2] + r.groups[3]);
    std::cout << "\nremovals: " << std::setprecision(3)
              << (groups == 0 ? 0.0 : 100.0 * removals / static_cast<double>(groups))
              << "% of change groups; largest node arrival " << r.largestGroup << " links\n";
}

void printEvents(const EventTally& e) {
    std::cout << "events: " << e.births << " births, " << e.merges << " merges, " << e.splits
              << " splits, " << e.departures << " departures, " << e.dissolutions
              << " dissolutions, " << e.leavers << " leavers, " << e.churn << " passing links\n";
}

void printFigures(const Report& r, bool grow) {
    // At least 1, so that a last snapshot without edges does not divide by zero. 250 base lines
    // against 1000 last edges give 25%.
    const auto lastEdges = static_cast<double>(std::max<std::uint64_t>(r.last.edges, 1));
    // Four significant digits, not four decimals: 12.3456 prints as 12.35. The setting stays on
    // std::cout until the next setprecision.
    std::cout << std::setprecision(4) << "base file: " << r.baseLines
              << " edges = " << 100.0 * static_cast<double>(r.baseLines) / lastEdges
              << "% of the last snapshot's edges\n"
              << "last snapshot: mean degree " << r.last.meanDegree << ", max degree "
              << r.last.maxDegree << ", clustering " << r.last.transitivity << " (mean local "
              << r.last.meanClustering << "), degree exponent " << r.degreeExponent
              << " (fit from degree " << r.fitFrom << "), mixing " << r.mixing << "\n"
              << "peak degree " << r.peakDegree << "; most common neighbours of linked nodes: base "
              << r.base.maxCommon << ", last " << r.last.maxCommon << "\n";
    // telvo --grow holds any number of common neighbours.
    if (!grow && std::max(r.base.maxCommon, r.last.maxCommon) > TOOL_COMMON_LIMIT) {
        // Exactly 998 shared neighbours pass without a word. The warning leaves the exit status as
        // it is.
        std::cerr << "telvo-gen: warning: two linked nodes share more than " << TOOL_COMMON_LIMIT
                  << " neighbours, more than telvo can hold\n";
    }
}

int generate(const Params& p) {
    const auto start = std::chrono::steady_clock::now();
    Rng rng(p.seed);
    // Planting and history planning each get a generator of their own instead of drawing in turn
    // from one.
    Rng plantRng = rng.fork(1);
    Rng historyRng = rng.fork(2);
    Planted planted = plantStructure(p, plantRng);
    const History history = planHistory(p, planted, historyRng);
    // Rounded up to the first whole degree not below lowestDegree: 4.2 gives 5.
    const auto fitFrom = static_cast<std::uint32_t>(std::ceil(planted.lowestDegree));
    const Report report = writeHistory(p, history, fitFrom);
    // The files are written by now. Quiet skips the whole summary, including the common-neighbours
    // warning in printFigures.
    if (p.quiet) return EXIT_OK;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "telvo-gen: preset " << p.preset << ", seed " << p.seed << ": "
              << snapshotPath(p, 0, ".txt") << " and " << p.snapshots
              << " change files, covers in .cover files" << (p.grow ? "; for telvo --grow" : "")
              << "\n";
    printSizes(report);
    printChanges(report);
    printEvents(history.events);
    printFigures(report, p.grow);
    std::cout << std::setprecision(3) << "time " << seconds << "s\n";
    return EXIT_OK;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    Params params;
    std::string message;
    switch (parseArguments(args, params, message)) {
        case ParseResult::Help:
            std::cout << usageText();
            return telvo::common::flushedOutput("telvo-gen", EXIT_OK);
        case ParseResult::Error:
            return badUsage(message);
        case ParseResult::Run:
            break;
    }
    // An empty string means the parameters are valid. This comes before prepareFolder, so that
    // refused parameters create no folder.
    if (const std::string why = validate(params); !why.empty()) return badUsage(why);
    params.command = telvo::common::commandLine("telvo-gen", args);
    if (!prepareFolder(params.outDir)) {
        return badUsage("cannot write to the output folder " + params.outDir);
    }
    // ParamError is caught ahead of the standard exceptions, so that it ends in status 2 whichever
    // of them it may derive from. Filesystem errors are runtime errors and arrive in that handler.
    try {
        return telvo::common::flushedOutput("telvo-gen", generate(params));
    } catch (const ParamError& e) {
        return badUsage(e.what());
    } catch (const std::logic_error& e) {
        std::cerr << "telvo-gen: internal error: " << telvo::common::messageLine(e.what()) << "\n";
    } catch (const std::runtime_error& e) {
        std::cerr << "telvo-gen: " << telvo::common::messageLine(e.what()) << "\n";
    } catch (const std::bad_alloc&) {
        std::cerr << "telvo-gen: not enough memory\n";
    }
    // Reached only from the handlers that print without returning.
    return EXIT_FAILED;
}
