// Reports: the statistics lines, the optional store dumps, the community file and Delta.
// Nothing here changes the store.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "driver/driver.h"
#include "store/fail.h"
#include "store/store.h"

namespace telvo {

std::string changeFilePrefix(const std::string& baseFile) {
    const std::size_t last = baseFile.rfind('_');
    return last == std::string::npos ? std::string() : baseFile.substr(0, last + 1);
}

std::string changeFileName(const std::string& prefix, std::uint32_t index) {
    return prefix + std::to_string(index) + ".txt";
}

std::int32_t thresholdPercent(double threshold) {
    return static_cast<std::int32_t>(threshold * 100.0);
}

bool readThreshold(const char* text, double& threshold) {
    const auto digits = [](const char*& p) {
        const char* start = p;
        while (*p >= '0' && *p <= '9') ++p;
        return p != start;
    };
    const char* p = text;
    if (*p == '+' || *p == '-') ++p;
    const bool whole = digits(p);
    bool fraction = false;
    if (*p == '.') {
        ++p;
        fraction = digits(p);
    }
    if (!whole && !fraction) return false;
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-') ++p;
        if (!digits(p)) return false;
    }
    if (*p != '\0') return false;
    threshold = std::strtod(text, nullptr);
    return true;
}

namespace {

// A number too small for a double comes out of strtod as 0 (1e-400, which would merge every
// community into one) or as a subnormal that has lost digits (1e-310). A zero written with
// any exponent (0e-400) is what it says.
bool underflows(const char* text, double value) {
    if (std::fpclassify(value) == FP_SUBNORMAL) return true;
    if (value != 0.0) return false;
    for (; *text != '\0' && *text != 'e' && *text != 'E'; ++text) {
        if (*text >= '1' && *text <= '9') return true;
    }
    return false;
}

}  // namespace

bool acceptThreshold(const char* text, double& threshold) {
    return readThreshold(text, threshold) && std::isfinite(threshold) &&
           !underflows(text, threshold) && threshold > -1.0 &&
           threshold * 100.0 < MAX_PERCENT + 1.0;
}

bool percentNamesThreshold(double threshold) {
    // p / 100.0 is p/100 correctly rounded, the same double as the decimal text of p/100.
    return static_cast<double>(thresholdPercent(threshold)) / 100.0 == threshold;
}

std::string communityFileName(const std::string& snapshot, double threshold) {
    const std::size_t stem = snapshot.size() >= 4 ? snapshot.size() - 4 : 0;
    return snapshot.substr(0, stem) + "_CID_TELVO_" + std::to_string(thresholdPercent(threshold)) +
           ".txt";
}

namespace {

void printStatistics() {
    printLabel("numCOM = ", numCOM);
    printLabel("N = ", N);
    printLabel("M = ", M);
    printLabel("numTinyCom = ", numCOM - newNumCOM);
    printLabel("maxDegree = ", maxDegree);
    printLabel("maxn_ComID = ", maxn_ComID);
    printLabel("maxnumCid = ", maxnumCid);
    printLabel("maxOutliers = ", maxOutliers);
}

// "label[i] = {a, b, }" for one list.
void dumpList(const char* label, std::uint32_t index, const List& list, std::uint32_t count) {
    std::cout << label << "[" << index << "] = {";
    for (std::uint32_t i = 0; i < count; ++i) std::cout << list[i] << ", ";
    std::cout << "}" << std::endl;
    checkConsole();
}

constexpr const char* CANNOT_WRITE = "Error: Can not write the community file in printResults()";

// One line per community, each member followed by a blank, written through one buffer, then
// the stream closed. False when any write, the flush or the close failed (a full disk).
bool writeCommunities(std::FILE* file) {
    std::string out;
    out.reserve(std::size_t{1} << 16);
    bool ok = true;
    auto flush = [&] {
        ok = std::fwrite(out.data(), 1, out.size(), file) == out.size() && ok;
        out.clear();
    };
    char digits[16];
    for (ComId c = 1; c <= numCOM; ++c) {
        for (std::uint32_t i = 0; i < n_ComID[c]; ++i) {
            const auto end = std::to_chars(digits, digits + sizeof digits, ComID[c][i]).ptr;
            out.append(digits, end);
            out.push_back(' ');
        }
        out.push_back('\n');
        if (out.size() >= (std::size_t{1} << 16) - 64) flush();
    }
    flush();
    return std::fclose(file) == 0 && ok;
}

// The name the file is written under until it is complete: beside the final name, since a
// rename replaces a file in one step only within one file system; ending in ".tmp" and the
// process id, which no community file name does and no other running process uses; its last
// component cut to the 255 characters a file name may have. A stale file of a process that
// once had the same id is passed over by the attempt number.
std::string temporaryName(const std::string& name, std::uint32_t attempt) {
    constexpr std::size_t NAME_MAX_CHARS = 255;
    const std::size_t slash = name.rfind('/');
    const std::size_t leafStart = slash == std::string::npos ? 0 : slash + 1;
    std::string suffix = ".tmp" + std::to_string(getpid());
    if (attempt > 0) suffix += "-" + std::to_string(attempt);
    std::string leaf = name.substr(leafStart);
    if (leaf.size() + suffix.size() > NAME_MAX_CHARS) leaf.resize(NAME_MAX_CHARS - suffix.size());
    return name.substr(0, leafStart) + leaf + suffix;
}

// The community file appears under its name only once it is complete: it is written to a
// temporary file beside it and renamed onto the name after a checked close, so that a reader
// of the folder, a full disk or a killed run finds the previous complete file or the new
// one, never a part. On any failure the temporary file is removed and the run ends.
//
// Only a new name or a regular file is replaced this way. Anything else standing under the
// name (a symbolic link, a named pipe, a device, a directory) is opened and written through
// as it always was, since replacing it would undo what the user put there.
void writeCommunityFile(const std::string& name) {
    struct stat existing {};
    const bool exists = lstat(name.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        if (!writeCommunities(initOpenFile(name.c_str(), "write"))) printErrorAndExit(CANNOT_WRITE);
        return;
    }
    // A file that could not be opened for writing is refused as the open would refuse it.
    if (exists && access(name.c_str(), W_OK) != 0) refuseToOpen(name.c_str(), std::strerror(errno));

    std::string temporary;
    int descriptor = -1;
    for (std::uint32_t attempt = 0; descriptor < 0; ++attempt) {
        temporary = temporaryName(name, attempt);
        // 0666 before the umask, as a file created by an open for writing gets.
        descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && (errno != EEXIST || attempt == 100)) {
            refuseToOpen(name.c_str(), std::strerror(errno));
        }
    }
    // The replacement keeps the permissions of the file it replaces; where that fails the
    // file keeps those of a new file, which is no reason to lose the results.
    if (exists) static_cast<void>(fchmod(descriptor, existing.st_mode & 07777));
    std::FILE* file = fdopen(descriptor, "w");
    bool ok = file != nullptr;
    if (file == nullptr) close(descriptor);
    ok = ok && writeCommunities(file);
    ok = ok && std::rename(temporary.c_str(), name.c_str()) == 0;
    if (!ok) {
        std::remove(temporary.c_str());
        printErrorAndExit(CANNOT_WRITE);
    }
}

}  // namespace

void printResults(const char* fileName, bool dumpComID, bool dumpCid, bool dumpDegree,
                  bool dumpAdjList, bool writeCommunityFileFlag, bool leaveOutStatistics) {
    if (!leaveOutStatistics) printStatistics();
    if (dumpCid) {
        for (NodeId i = 1; i <= N; ++i) {
            if (numCid[i] > 0) dumpList("Cid", i, Cid[i], numCid[i]);
        }
    }
    if (dumpComID) {
        for (ComId c = 1; c <= numCOM; ++c) dumpList("ComID", c, ComID[c], n_ComID[c]);
    }
    if (writeCommunityFileFlag) {
        const std::string name = communityFileName(fileName, OVERLAP_THRESHOLD);
        if (name.size() >= RESULT_NAME_CAPACITY) {
            printErrorAndExit("Error: the community file name is too long in printResults()");
        }
        printLabel("Results = ", name);
        writeCommunityFile(name);
    }
    if (dumpDegree) {
        for (NodeId i = 1; i <= N; ++i)
            printLabel("degree[" + std::to_string(i) + "] = ", degree[i]);
    }
    if (dumpAdjList) {
        for (NodeId i = 1; i <= N; ++i) {
            std::cout << "adjList[" << i << "] = ";
            for (std::uint32_t j = 0; j < degree[i]; ++j) std::cout << adjList[i][j] << " ";
            std::cout << std::endl;
            checkConsole();
        }
    }
}

double sumDensity() {
    double delta = 0.0;
    for (ComId c = 1; c <= numCOM; ++c) {
        const std::uint32_t n = n_ComID[c];
        if (n == 0) continue;
        // A single member has no pair to be dense over: it adds 0, not 0/0.
        if (n == 1) continue;
        // The products are the rule's 32-bit ones, which the store's limits keep from
        // wrapping; communities beyond them (--grow) take them in 64 bits instead.
        const std::uint64_t numerator = std::uint64_t{2} * numEdgeList[c];
        const std::uint64_t denominator = (std::uint64_t{n} - 1) * n;
        delta += growMode ? static_cast<double>(numerator) / static_cast<double>(denominator)
                          : static_cast<double>(static_cast<std::uint32_t>(numerator)) /
                                static_cast<double>(static_cast<std::uint32_t>(denominator));
    }
    return delta;
}

}  // namespace telvo
