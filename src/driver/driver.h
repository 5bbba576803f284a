// Entry, run sequence, the change-file loop and the reports.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "store/store.h"

namespace telvo {

// ---- entry and run sequence ---------------------------------------------------------------

// The whole program: checks the arguments and runs every stage; returns the exit status.
int telvoMain(int argc, char** argv);
void runAllSnapshots(const char* baseFile, const char* filePath, std::uint32_t numSnapshots);
void processBaseFile(const char* fileName);
void cleanData();
// Ends the run (before anything is read or written) when the community file of the base file
// or of change file 1..numSnapshots is, under any name, one of those input files.
void refuseOutputsThatAreInputs(const std::string& baseFile, const std::string& filePath,
                                std::uint32_t numSnapshots, double threshold);

// ---- names --------------------------------------------------------------------------------

constexpr std::size_t NAME_CAPACITY = 1000;  // base and change file names, terminator included
constexpr std::size_t RESULT_NAME_CAPACITY = 256;  // community file names, terminator included
// The change-file index and the threshold percentage are written in at most four characters.
constexpr std::int64_t MAX_SNAPSHOTS = 9999;
constexpr double MAX_PERCENT = 9999.0;

// The first argument up to and including its last underscore; empty without one.
std::string changeFilePrefix(const std::string& baseFile);
std::string changeFileName(const std::string& prefix, std::uint32_t index);
// The percentage in community file names: the threshold times 100, truncated toward zero.
std::int32_t thresholdPercent(double threshold);
// Reads the threshold argument: true when the whole text is one decimal number (an optional
// sign, digits with an optional point, an optional exponent; no white space, no hexadecimal),
// which is then converted exactly as strtod converts it.
bool readThreshold(const char* text, double& threshold);
// The threshold argument as telvo takes it: readThreshold's number, finite, not too small for
// a double (1e-400 would be 0), above -1, and below 100 so that its percentage fits the file
// names. False for anything telvo refuses.
bool acceptThreshold(const char* text, double& threshold);
// Whether the percentage in the file names stands for this threshold and no other: false for
// 0.709 (named 70, like 0.7) and for 0.29 (named 28, like 0.28).
bool percentNamesThreshold(double threshold);
// The snapshot's name less its last four characters, "_CID_TELVO_", percentage, ".txt".
std::string communityFileName(const std::string& snapshot, double threshold);

// ---- dynamic stage ------------------------------------------------------------------------

void TELVO(const char* filePath, std::uint32_t numSnapshots);

// Where the change-file loop sends each change group; the tool passes the real handlers.
struct ChangeHandlers {
    void (*newEdge)(std::uint32_t nodeU, std::uint32_t nodeV);
    void (*newNode)(std::uint32_t nodeU, const std::uint32_t* list, std::uint32_t count);
    void (*removeEdge)(std::uint32_t nodeU, std::uint32_t nodeV);
    void (*removeNode)(std::uint32_t nodeU);
    void (*merge)(bool dynamicMode);
};
extern const ChangeHandlers realHandlers;

// How the changes of one file ended.
struct ChangesEnd {
    bool endedByText;       // text (not the end of the file, not node id 0) ended them
    std::uint64_t records;  // whole records read
};

// The progress of one change file on a terminal (standard error only): shown from a second
// into the file, redrawn about every second between change groups, cleared at the file's end.
struct ChangeProgress {
    std::uint32_t index = 0;
    std::string fileName;
    std::uint64_t fileSize = 0;
    std::uint64_t startMs = 0;
    std::uint64_t lastMs = 0;
    bool shown = false;
};

// Reads the change records of one open file, cuts them into groups and dispatches each;
// arrivals counts arrivals since the last periodic merge and carries across files. With
// progress, the progress line is kept up on standard error.
ChangesEnd applyChanges(std::FILE* file, const ChangeHandlers& handlers, std::uint32_t& arrivals,
                        ChangeProgress* progress = nullptr);

// "file #3 x_3.txt: 120000 records, 41% of 2.3 MB"
std::string progressLine(std::uint32_t index, const std::string& fileName, std::uint64_t records,
                         std::uint64_t bytesDone, std::uint64_t fileSize);

// A dissolution re-seeds a community of more than this many members: a note on standard error,
// once per change file, since such a file can take as long as many static runs.
constexpr std::uint32_t LARGE_DISSOLUTION = 10000;
// The note: the file, the community's size, its edges and its threshold, where the docs say
// why, and the cheaper path.
std::string dissolutionNote(std::uint32_t index, const std::string& fileName, std::uint32_t members,
                            std::uint64_t edges, std::uint64_t threshold);

// ---- reports ------------------------------------------------------------------------------

void printResults(const char* fileName, bool dumpComID, bool dumpCid, bool dumpDegree,
                  bool dumpAdjList, bool writeCommunityFile, bool leaveOutStatistics);
double sumDensity();

// The lines for standard error about a suspicious base file: pairs skipped for a node 0,
// self-loops skipped, and most edges standing twice. Standard output does not change.
std::vector<std::string> baseFileWarnings(const std::string& fileName, const BaseFileNotes& notes,
                                          std::uint64_t acceptedPairs);

// ---- a run without community -------------------------------------------------------------

// How a base file that gave no pair begins: the forms telvo-prep converts, told apart so that
// the note can say which.
enum class BaseFileForm : std::uint8_t {
    Pairs,            // it gave pairs, or nothing at all: no form to name
    HashComments,     // "#" lines, as SNAP edge lists start
    PercentComments,  // "%" lines: Matrix Market, KONECT
    Commas,           // CSV
    Words,            // a header or word labels
    ByteOrderMark,
    Unknown,  // none of these (no text, a lone number, ...)
};
// Reads the first few kilobytes of a base file that gave no pair and tells its form.
BaseFileForm sniffBaseFile(const char* fileName);
// Whether the graph in the store holds a triangle (parallel edges count once).
bool hasTriangle();
// The line for standard error when the store holds no community at the end of a run: the
// base file's form and the telvo-prep command that converts it, or a graph with no edge or
// no triangle. Empty when there is a community, or no reason is known.
std::string noCommunityNote(const std::string& baseFile, BaseFileForm form);

}  // namespace telvo
