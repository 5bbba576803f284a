// The dynamic stage: reads change files 1..count in order, cuts each into change groups
// with one record of look-ahead, dispatches every group to its handler, merges after every
// removal, after every hundredth arrival (counted across files) and at the end of each
// file, then prints the snapshot's lines and writes its community file.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

#include "driver/driver.h"
#include "dynamic/dynamic.h"
#include "static/static.h"
#include "store/fail.h"
#include "store/reader.h"
#include "store/speed.h"
#include "store/store.h"

namespace telvo {

namespace {

constexpr std::uint32_t ARRIVALS_PER_MERGE = 100;

// The look-ahead record and what ended the file's changes.
struct ChangeStream {
    ScanFile scan;
    std::int64_t u = 0;
    std::uint32_t v = 0;
    std::uint64_t records = 0;
    RecordScan end = RecordScan::End;
};

// Reads the next record into the look-ahead; node id 0 means the changes have ended. A
// record is taken whole or not at all, and a number that does not fit its field ends the
// run before anything else is dispatched.
void readRecord(ChangeStream& in) {
    const RecordScan got = scanRecord(in.scan, in.u, in.v, growMode);
    if (got == RecordScan::BadNodeId) {
        printErrorAndExit(growMode ? "Error: node id above 4294967294 in TELVO()"
                                   : "Error: node id outside the signed 32-bit range in TELVO()");
    }
    if (got == RecordScan::BadNeighbour) {
        printErrorAndExit("Error: neighbour id outside the unsigned 32-bit range in TELVO()");
    }
    // A failed read is no end of the changes: the snapshot would silently repeat the last.
    if (got == RecordScan::Failed) printErrorAndExit("Error: Can not read input file in TELVO()");
    if (got == RecordScan::Record) {
        ++in.records;
        return;
    }
    in.u = 0;
    in.end = got;
}

NodeId negated(std::int64_t u) { return static_cast<NodeId>(-u); }

void reportSnapshot(std::uint32_t index, const std::string& fName) {
    // The report reads ids as the files show them.
    materializeIds();
    const double delta = sumDensity();
    std::cout << "Delta[" << index << "] = " << delta << std::endl;
    checkConsole();
    printLabel("numCOM = ", numCOM);
    // With no community at all the average is 0, not 0/0.
    printLabel("Avg density = ", numCOM == 0 ? 0.0 : delta / static_cast<double>(numCOM));
    printResults(fName.c_str(), false, false, false, false, true, true);
}

constexpr std::uint64_t PROGRESS_AFTER_MS = 1000;
constexpr std::uint64_t PROGRESS_EVERY_MS = 1000;

// Redraws the progress line when it is due. Cheap when it is not: one clock reading.
void showProgress(ChangeProgress& p, const ChangeStream& in) {
    const std::uint64_t now = clockMs();
    if (now - p.startMs < PROGRESS_AFTER_MS || (p.shown && now - p.lastMs < PROGRESS_EVERY_MS)) {
        return;
    }
    p.lastMs = now;
    p.shown = true;
    const std::string line =
        progressLine(p.index, p.fileName, in.records, scanPosition(in.scan), p.fileSize);
    // Back to the start of the line, the text, the rest of the line cleared; the cursor goes
    // back to the start so that a warning printed meanwhile overwrites it.
    std::fprintf(stderr, "\r%s\033[K\r", line.c_str());
    std::fflush(stderr);
}

void clearProgress(ChangeProgress& p) {
    if (!p.shown) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    p.shown = false;
}

std::uint64_t fileSizeOf(std::FILE* file) {
    struct stat info {};
    return fstat(fileno(file), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

// The change file being read, for the note on a large dissolution: given once per file.
struct WatchedFile {
    std::uint32_t index = 0;
    std::string name;
    bool noted = false;
    ChangeProgress* progress = nullptr;  // the terminal's progress line, if any
};
WatchedFile watched;

void onDissolution(std::uint32_t members, std::uint64_t edges, std::uint64_t threshold) {
    if (members <= LARGE_DISSOLUTION || watched.noted) return;
    watched.noted = true;
    // the note takes the progress line's place; the line comes back at its next redraw
    if (watched.progress != nullptr) clearProgress(*watched.progress);
    std::cerr << dissolutionNote(watched.index, watched.name, members, edges, threshold)
              << std::endl;
}

}  // namespace

std::string dissolutionNote(std::uint32_t index, const std::string& fileName, std::uint32_t members,
                            std::uint64_t edges, std::uint64_t threshold) {
    // Under --grow a threshold past the 32-bit counts is held as NO_BOUND, which no count
    // reaches; the note gives the rule's own figure, floor(m^((m-1)/m)) for m pairs.
    if (threshold == NO_BOUND) {
        const double m = static_cast<double>(std::uint64_t{members} * (members - 1) / 2);
        threshold = static_cast<std::uint64_t>(std::pow(m, (m - 1) / m));
    }
    return "Note: file #" + std::to_string(index) + " " + fileName +
           ": a removal dissolved a community of " + std::to_string(members) + " members (" +
           std::to_string(edges) + " edges inside, below the " + std::to_string(threshold) +
           " its size needs) and re-seeds it, which costs about a static run on its members; "
           "docs/telvo.md, \"Large dissolutions\", says why, and `telvo-eval recompute` is the "
           "cheaper path for such graphs";
}

std::string progressLine(std::uint32_t index, const std::string& fileName, std::uint64_t records,
                         std::uint64_t bytesDone, std::uint64_t fileSize) {
    char size[32];
    const double mb = static_cast<double>(fileSize) / 1e6;
    if (mb < 10) {
        std::snprintf(size, sizeof size, "%.1f MB", mb);
    } else {
        std::snprintf(size, sizeof size, "%.0f MB", mb);
    }
    const std::uint64_t percent =
        fileSize == 0 ? 100 : std::min<std::uint64_t>(100, bytesDone * 100 / fileSize);
    return "file #" + std::to_string(index) + " " + fileName + ": " + std::to_string(records) +
           " records, " + std::to_string(percent) + "% of " + size;
}

const ChangeHandlers realHandlers = {newEdge, newNode, removeEdge, removeNode,
                                     combineOverlappingCommunities};

ChangesEnd applyChanges(std::FILE* file, const ChangeHandlers& handlers, std::uint32_t& arrivals,
                        ChangeProgress* progress) {
    // a group's neighbours: DEFAULT_DEG of them at most, any number with --grow
    static List link(DEFAULT_DEG);
    const std::uint32_t groupLimit = growMode ? NO_BOUND : DEFAULT_DEG;
    ChangeStream in;
    openScan(in.scan, file);
    readRecord(in);
    while (in.u != 0) {
        if (progress != nullptr) showProgress(*progress, in);
        const std::int64_t node = in.u;
        link[0] = in.v;
        std::uint32_t n_link = 1;
        if (node < 0) {
            readRecord(in);
        } else {
            for (;;) {
                readRecord(in);
                if (in.u != node) break;
                if (n_link == groupLimit)
                    printErrorAndExit("Error: n_link >= DEFAULT_DEG in TELVO()");
                if (n_link == link.size()) link.resize(2 * link.size());
                link[n_link++] = in.v;
            }
        }
        if (node < 0) {
            if (link[0] != 0) {
                handlers.removeEdge(negated(node), link[0]);
            } else {
                handlers.removeNode(negated(node));
            }
            handlers.merge(true);
            continue;
        }
        if (n_link == 1) {
            handlers.newEdge(static_cast<NodeId>(node), link[0]);
        } else {
            handlers.newNode(static_cast<NodeId>(node), link.data(), n_link);
        }
        if (++arrivals == ARRIVALS_PER_MERGE) {
            handlers.merge(true);
            arrivals = 0;
        }
    }
    if (progress != nullptr) clearProgress(*progress);
    return {in.end == RecordScan::Text, in.records};
}

void TELVO(const char* filePath, std::uint32_t numSnapshots) {
    printBanner("+++++++++++++++ Starting TELVO +++++++++++++++");
    const std::uint64_t stageStart = clockMs();
    startTracking();
    std::uint32_t arrivals = 0;
    // Progress only where someone watches: never in a log or a pipe.
    const bool terminal = isatty(STDERR_FILENO) == 1;
    watchDissolutions(onDissolution);
    for (std::uint32_t i = 1; i <= numSnapshots; ++i) {
        std::cout << "------------- file #" << i << " -------------" << std::endl;
        checkConsole();
        const std::string fName = changeFileName(filePath, i);
        std::FILE* file = initOpenFile(fName.c_str(), "read");
        const std::uint64_t fileStart = clockMs();
        ChangeProgress progress{i, fName, terminal ? fileSizeOf(file) : 0, fileStart, 0, false};
        watched = WatchedFile{i, fName, false, terminal ? &progress : nullptr};
        const ChangesEnd end =
            applyChanges(file, realHandlers, arrivals, terminal ? &progress : nullptr);
        watched.progress = nullptr;  // cleared at the end of the changes
        combineOverlappingCommunities(true);
        const std::uint64_t fileEnd = clockMs();
        if (end.endedByText) {
            std::cout << "Warning: the changes of " << fName
                      << " end at text that is not a change record, after " << end.records
                      << " records; the rest of the file is ignored" << std::endl;
            checkConsole();
        }
        printTime("Time = ", fileStart, fileEnd);
        reportSnapshot(i, fName);
        std::fclose(file);
    }
    watchDissolutions(nullptr);
    printTime("Total time = ", stageStart, clockMs());
}

}  // namespace telvo
