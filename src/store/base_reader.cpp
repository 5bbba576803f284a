// Loads the base file into the store in two passes: the first only counts, so that every
// degree is checked against DEFAULT_DEG and every adjacency array is sized before the first
// neighbour is stored; the second stores the neighbours in file order.
#include <sys/stat.h>

#include <algorithm>

#include "store/fail.h"
#include "store/reader.h"
#include "store/store.h"

namespace telvo {

namespace {

constexpr const char* BAD_ID = "Error: id > MAX_N || id < 0 in readFromFile()";

bool acceptedPair(NodeId u, NodeId v) { return u != v && u != 0 && v != 0; }

// The first pass of --grow: degree gets entries up to u. Its room doubles when it runs out,
// so that a file whose ids rise through it (edges in arrival order) is read in linear time:
// asking for half again of the size at every new largest id outgrew the room each time, and
// copied the whole array once per id.
void growDegrees(NodeId u) {
    if (u <= N) return;
    checkRoomForNodeId(u, "readFromFile");
    N = u;
    const std::size_t size = std::size_t{N} + 1;
    if (degree.size() >= size) return;
    if (degree.capacity() < size) degree.reserve(std::max(size, 2 * degree.capacity()));
    degree.resize(size, 0u);
}

// The base file is read four times (two passes here, one each for seeding and the triangle
// pass), so it must be a file that reads the same every time: a pipe or a terminal would
// give its text to the first pass only. Checked before the open, which would wait for a
// writer on a named pipe. A directory, and a name that does not stand for anything, are left
// to the opener and its message.
void refuseBaseThatIsNoRegularFile(const char* fileName) {
    struct stat info {};
    if (stat(fileName, &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
        printErrorAndExit(
            "Error: the base file is not a regular file and can not be read again in "
            "readFromFile()");
    }
}

// A pair that repeats an earlier one, in either orientation, puts each end twice in the
// other's list. One pass over the lists with a node-indexed mark finds every such entry;
// each repeated pair is met from both ends.
std::uint64_t countRepeatedPairs() {
    List seenFrom(std::size_t{N} + 1, 0);  // seenFrom[v] = u: v was met in u's list
    std::uint64_t twice = 0;
    for (NodeId u = 1; u <= N; ++u) {
        const List& list = adjList[u];
        for (std::uint32_t i = 0; i < degree[u]; ++i) {
            const NodeId v = list[i];
            if (seenFrom[v] == u) {
                ++twice;
            } else {
                seenFrom[v] = u;
            }
        }
    }
    return twice / 2;
}

}  // namespace

bool readFromFile(const char* fileName, std::uint64_t& pairsRead) {
    BaseFileNotes ignored;
    return readFromFile(fileName, pairsRead, ignored);
}

bool readFromFile(const char* fileName, std::uint64_t& pairsRead, BaseFileNotes& notes) {
    refuseBaseThatIsNoRegularFile(fileName);
    std::FILE* file = initOpenFile(fileName, "read");
    ScanFile scan;
    openScan(scan, file);
    // With --grow the node arrays end at the largest id of an accepted pair.
    N = growMode ? 0 : MAX_N;
    initDegree();

    NodeId u = 0;
    NodeId v = 0;
    pairsRead = 0;
    PairScan end = PairScan::End;
    notes = BaseFileNotes{};
    std::uint64_t descending = 0;  // accepted pairs written larger id first
    while ((end = readBasePair(scan, u, v, BAD_ID)) == PairScan::Pair) {
        ++pairsRead;
        if (!acceptedPair(u, v)) {
            ++(u == 0 || v == 0 ? notes.zeroPairs : notes.selfLoops);
            continue;
        }
        ++M;
        if (growMode) growDegrees(std::max(u, v));
        ++degree[u];
        ++degree[v];
        descending += u > v ? 1 : 0;
    }
    initAdjList();
    std::fill(degree.begin(), degree.end(), 0u);

    // The second pass must meet exactly the pairs the first one counted. A file that changed
    // in between is refused rather than loaded half-checked.
    constexpr const char* CHANGED =
        "Error: the base file changed while it was read in readFromFile()";
    rewindScan(scan);
    std::uint64_t secondPass = 0;
    std::uint32_t accepted = 0;
    while (secondPass < pairsRead && readBasePair(scan, u, v, BAD_ID) == PairScan::Pair) {
        ++secondPass;
        if (!acceptedPair(u, v)) continue;
        if (++accepted > M || degree[u] >= degreeLimit || degree[v] >= degreeLimit) {
            printErrorAndExit(CHANGED);
        }
        adjList[u].push_back(v);
        ++degree[u];
        adjList[v].push_back(u);
        ++degree[v];
    }
    if (secondPass != pairsRead || accepted != M) printErrorAndExit(CHANGED);
    std::fclose(file);
    // Only a file with many pairs in each orientation can hold most edges both ways; the
    // count (one pass over the lists) is left out for the others, which are most files.
    const std::uint64_t ascending = M - descending;
    if (3 * std::min(ascending, descending) > M) notes.repeatedPairs = countRepeatedPairs();
    return end == PairScan::Text;
}

}  // namespace telvo
