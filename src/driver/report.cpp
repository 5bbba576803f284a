// Reports: the statistics lines, the optional store dumps, the community file and Delta.
// Nothing here changes the store.
#include <charconv>
#include <cstdio>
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
}

// One line per community, each member followed by a blank, written through one buffer.
// A write that fails (a full disk) ends the run instead of leaving a short file unnoticed.
void writeCommunityFile(const std::string& name) {
    std::FILE* file = initOpenFile(name.c_str(), "write");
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
    ok = std::fclose(file) == 0 && ok;
    if (!ok) printErrorAndExit("Error: Can not write the community file in printResults()");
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
        const std::uint32_t numerator = 2 * numEdgeList[c];
        const std::uint32_t denominator = (n - 1) * n;
        delta += static_cast<double>(numerator) / static_cast<double>(denominator);
    }
    return delta;
}

}  // namespace telvo
