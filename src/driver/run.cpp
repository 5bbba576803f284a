// Entry and run sequence: the argument checks, the base snapshot, the change files, the
// release of the store and the closing banner. Everything that could only fail later (a
// name or number that does not fit its buffer, a threshold that cannot work) is refused
// here, before any file is read or written.
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <new>
#include <string>
#include <string_view>

#include "driver/driver.h"
#include "static/static.h"
#include "store/fail.h"
#include "store/speed.h"
#include "store/store.h"

namespace telvo {

namespace {

// The count as an integer conversion reads it: leading white space, an optional sign, then
// digits up to the first non-digit; no digits give 0. Saturates instead of wrapping.
std::int64_t parseCount(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = (*text++ == '-');
    std::int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        if (value < (std::int64_t{1} << 40)) value = value * 10 + (*text - '0');
    }
    return negative ? -value : value;
}

// How the base file began when it gave no pair, for the note of a run without community.
BaseFileForm baseFileForm = BaseFileForm::Pairs;

int usage(const char* line) {
    printLine(line);
    return EXIT_USAGE;
}

// Standard error only: the console and the files stay as they are. Two runs in one folder
// whose thresholds share a percentage write the same community file names.
void noteSharedPercent(const char* text, double threshold) {
    const std::int32_t percent = thresholdPercent(threshold);
    std::cerr << "Note: the threshold " << text << " is named " << percent
              << " in the community file names, as " << static_cast<double>(percent) / 100.0
              << " is; a run with either threshold in this folder overwrites the other's files"
              << std::endl;
}

// Standard error only. An overlap score is at most 2 (2 for a community inside another, else
// two shares of the smaller community, each at most 1), so that a threshold above 1 merges
// little and one above 2 nothing: most likely a percentage given for a share (70 for 0.7).
void noteHighThreshold(const char* text, double threshold) {
    if (!(threshold > 1)) return;
    std::cerr << "Note: the threshold " << text
              << (threshold > 2 ? " is above 2, the highest overlap score (one community inside "
                                  "another), so no communities are merged"
                                : " is above 1: only communities that share nearly all of the "
                                  "smaller one's members and links are merged")
              << "; thresholds usually lie between 0 and 1: with 0.7, two communities merge when "
                 "the share of the smaller one's members that they share, plus the share of its "
                 "links among those members, reaches 0.7"
              << std::endl;
}

}  // namespace

int telvoMain(int argc, char** argv) {
    // --grow, before the three arguments: every capacity follows the data
    const bool grow = argc >= 2 && std::string_view(argv[1]) == "--grow";
    if (grow) {
        --argc;
        ++argv;
    }
    setGrowMode(grow);
    // Exactly three arguments: a fourth (or an option after them) would be ignored, and the
    // run would go on without what its caller meant.
    if (argc != 4) {
        printLine(
            "Usage: TELVO <the_first_snapshot> <number_of_snapshots> <overlapping_threshold>");
        printLine("Example: telvo facebook_0.txt 25 0.7");
        printLine(
            "With --grow first (telvo --grow facebook_0.txt 25 0.7), every capacity follows the "
            "data");
        return EXIT_USAGE;
    }
    const std::int64_t count = parseCount(argv[2]);
    if (count < 1) return usage("Usage: <number_of_snapshots> must be a possitive integer");
    if (count > MAX_SNAPSHOTS) return usage("Usage: <number_of_snapshots> must be at most 9999");

    const std::string baseFile = argv[1];
    if (baseFile.size() >= NAME_CAPACITY) {
        return usage("Usage: <the_first_snapshot> must be shorter than 1000 characters");
    }
    if (baseFile.size() < 4) {
        return usage("Usage: <the_first_snapshot> must have at least 4 characters");
    }
    double threshold = 0.0;
    if (!acceptThreshold(argv[3], threshold)) {
        return usage("Usage: <overlapping_threshold> must be a number above -1 and below 100");
    }
    const std::string filePath = changeFilePrefix(baseFile);
    const std::string lastChangeFile = changeFileName(filePath, static_cast<std::uint32_t>(count));
    if (lastChangeFile.size() >= NAME_CAPACITY) {
        return usage("Usage: change file names must be shorter than 1000 characters");
    }
    if (communityFileName(baseFile, threshold).size() >= RESULT_NAME_CAPACITY ||
        communityFileName(lastChangeFile, threshold).size() >= RESULT_NAME_CAPACITY) {
        return usage("Usage: community file names must be shorter than 256 characters");
    }
    if (!percentNamesThreshold(threshold)) noteSharedPercent(argv[3], threshold);
    noteHighThreshold(argv[3], threshold);
    OVERLAP_THRESHOLD = threshold;
    refuseOutputsThatAreInputs(baseFile, filePath, static_cast<std::uint32_t>(count), threshold);
    numWorkers();  // a TELVO_THREADS it cannot use ends the run before anything is read
    try {
        runAllSnapshots(baseFile.c_str(), filePath.c_str(), static_cast<std::uint32_t>(count));
    } catch (const std::bad_alloc&) {
        printErrorAndExit("Error: Not enough memory in runAllSnapshots()");
    }
    // Every line was checked as it was flushed; this catches what the C stream still held.
    flushConsole();
    return EXIT_COMPLETE;
}

void runAllSnapshots(const char* baseFile, const char* filePath, std::uint32_t numSnapshots) {
    processBaseFile(baseFile);
    TELVO(filePath, numSnapshots);
    const std::string note = noCommunityNote(baseFile, baseFileForm);
    if (!note.empty()) std::cerr << note << std::endl;
    cleanData();
    printLine("*********** ALL DONE ***********");
}

void processBaseFile(const char* fileName) {
    std::cout << "Reading base file: " << fileName;
    std::uint64_t pairsRead = 0;
    BaseFileNotes notes;
    const bool endedByText = readFromFile(fileName, pairsRead, notes);
    printLine(". Done.");
    baseFileForm = pairsRead == 0 && endedByText ? sniffBaseFile(fileName) : BaseFileForm::Pairs;
    for (const std::string& line : baseFileWarnings(fileName, notes, M)) {
        std::cerr << line << std::endl;
    }
    if (endedByText) {
        std::cout << "Warning: the edge list of " << fileName
                  << " ends at text that is not a pair of node ids, after " << pairsRead
                  << " pairs; the rest of the file is ignored" << std::endl;
        checkConsole();
    }
    const std::uint64_t start = clockMs();
    printBanner("+++++++++++++++ Starting ZEMB +++++++++++++++");
    ZEMB(fileName);
    const std::uint64_t end = clockMs();
    printLine("----- Printing ZEMB results -----");
    printTime("Time taken = ", start, end);
    printResults(fileName, false, false, false, false, true, false);
    printLine("DONE ZEMB");
}

std::vector<std::string> baseFileWarnings(const std::string& fileName, const BaseFileNotes& notes,
                                          std::uint64_t acceptedPairs) {
    std::vector<std::string> lines;
    if (notes.zeroPairs > 0) {
        lines.push_back("Warning: " + fileName + ": " + std::to_string(notes.zeroPairs) +
                        " pairs name node 0 and were skipped (node ids start at 1; "
                        "`telvo-prep static` renumbers 0-based ids)");
    }
    if (notes.selfLoops > 0) {
        lines.push_back("Warning: " + fileName + ": " + std::to_string(notes.selfLoops) +
                        " self-loops were skipped");
    }
    // Most edges twice: more repeats than half the distinct edges.
    if (notes.repeatedPairs > 0 && 3 * notes.repeatedPairs > acceptedPairs) {
        lines.push_back(
            "Warning: most edges of " + fileName + " appear twice (" +
            std::to_string(notes.repeatedPairs) + " of its " + std::to_string(acceptedPairs) +
            " pairs repeat an earlier pair, in the same or the other orientation): every "
            "edge counts twice; `telvo-prep static` removes the duplicates");
    }
    return lines;
}

void cleanData() {
    printLine("+++++ CLEANING DATA ... +++++");
    resetStore();
}

}  // namespace telvo
