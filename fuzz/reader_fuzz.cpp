// Fuzzes the base-file reader on its own. Each input is a base file. The pair scanner is run
// against fscanf("%u %u") on the same bytes: every pair it yields must be fscanf's pair, at
// the same file position, and it must end where fscanf ends (at the end of the file, or at
// text). readFromFile is then checked against a model built from those pairs: the fatal
// errors it must raise, or else M, every degree, every adjacency list in file order and
// maxDegree. The same bytes read as change records go through the record scanner against
// fscanf("%d %u") in the same way. Every input is read twice: as the default run reads it,
// and as --grow does (ids up to a bound of the harness's, no degree limit, N the largest id
// of an accepted pair, change-record ids in 64 bits checked against fscanf("%ld %u")).
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "store/fail.h"
#include "store/reader.h"
#include "store/store.h"
#include "support.h"

namespace telvo::fuzz {
namespace {

constexpr const char* BASE = "base_0.txt";
// The node-id bound of the --grow reading: beyond the default one, and small enough that the
// node arrays stay a few megabytes.
constexpr std::uint32_t GROW_FUZZ_MAX_N = 2 * MAX_N;

struct Model {
    std::vector<std::pair<NodeId, NodeId>> pairs;  // every pair read, skipped ones included
    PairScan end = PairScan::End;
};

// Bytes of the file the scanner has taken so far.
long scannedBytes(const ScanFile& scan) {
    return std::ftell(scan.file) - static_cast<long>(scan.len - scan.pos);
}

Model scanAgainstFscanf() {
    std::FILE* ours = std::fopen(BASE, "r");
    std::FILE* reference = std::fopen(BASE, "r");
    if (ours == nullptr || reference == nullptr) expectationFailed("cannot open the input");
    ScanFile scan;
    openScan(scan, ours);
    Model model;
    for (;;) {
        NodeId u = 0;
        NodeId v = 0;
        unsigned fu = 0;
        unsigned fv = 0;
        model.end = scanPair(scan, u, v);
        const int got = std::fscanf(reference, "%u %u", &fu, &fv);
        const std::string at = " after " + std::to_string(model.pairs.size()) + " pairs";
        if (model.end == PairScan::Pair) {
            if (got != 2 || fu != u || fv != v) expectationFailed("a pair fscanf differs on" + at);
            if (scannedBytes(scan) != std::ftell(reference)) {
                expectationFailed("scanner and fscanf stop at different bytes" + at);
            }
            model.pairs.emplace_back(u, v);
            continue;
        }
        if (model.end == PairScan::End && got != EOF) expectationFailed("end fscanf reads on" + at);
        if (model.end == PairScan::Text && got == 2) expectationFailed("text fscanf reads" + at);
        // An id out of range: fscanf read at least the number (it wraps what we refuse).
        if (model.end == PairScan::BadId && got < 1) expectationFailed("bad id unread" + at);
        break;
    }
    std::fclose(ours);
    std::fclose(reference);
    return model;
}

// The change-record scanner against fscanf("%d %u"). Numbers that do not fit their field
// are refused where fscanf would wrap them, so the comparison stops there.
void scanRecordsAgainstFscanf() {
    std::FILE* ours = std::fopen(BASE, "r");
    std::FILE* reference = std::fopen(BASE, "r");
    if (ours == nullptr || reference == nullptr) expectationFailed("cannot open the input");
    ScanFile scan;
    openScan(scan, ours);
    for (std::uint64_t records = 0;; ++records) {
        std::int64_t u = 0;
        std::uint32_t v = 0;
        long fu = 0;
        unsigned fv = 0;
        RecordScan end = RecordScan::End;
        int got = 0;
        if (growMode) {
            end = scanRecord(scan, u, v, true);
            got = std::fscanf(reference, "%ld %u", &fu, &fv);
        } else {
            std::int32_t narrow = 0;
            int fNarrow = 0;
            end = scanRecord(scan, narrow, v);
            got = std::fscanf(reference, "%d %u", &fNarrow, &fv);
            u = narrow;
            fu = fNarrow;
        }
        const std::string at = " after " + std::to_string(records) + " records";
        if (end == RecordScan::Record) {
            if (got != 2 || fu != u || fv != v) expectationFailed("a record fscanf differs" + at);
            if (scannedBytes(scan) != std::ftell(reference)) {
                expectationFailed("record scanner and fscanf stop at different bytes" + at);
            }
            continue;
        }
        if (end == RecordScan::End && got != EOF) expectationFailed("record end differs" + at);
        if (end == RecordScan::ZeroId && (got < 1 || fu != 0)) expectationFailed("zero id" + at);
        if (end == RecordScan::Text && got == 2) expectationFailed("record text differs" + at);
        break;
    }
    std::fclose(ours);
    std::fclose(reference);
}

bool accepted(NodeId u, NodeId v) { return u != v && u != 0 && v != 0; }

// The neighbours of every node that has some, in file order.
using Lists = std::map<NodeId, std::vector<NodeId>>;

Lists expectedLists(const Model& model) {
    Lists lists;
    for (const auto& [u, v] : model.pairs) {
        if (!accepted(u, v)) continue;
        lists[u].push_back(v);
        lists[v].push_back(u);
    }
    return lists;
}

// The fatal message readFromFile must end with, or "" when it must load the file.
std::string expectedFatal(const Model& model, const Lists& lists) {
    if (model.end == PairScan::BadId) return "Error: id > MAX_N || id < 0 in readFromFile()";
    for (const auto& [u, list] : lists) {
        if (list.size() > degreeLimit) return "Error: degree[a] > DEFAULT_DEG in initAdjList()";
    }
    return "";
}

void checkLoaded(const Model& model, const Lists& lists, std::uint64_t pairsRead,
                 bool endedByText) {
    std::uint32_t acceptedPairs = 0;
    for (const auto& [u, v] : model.pairs) acceptedPairs += accepted(u, v) ? 1 : 0;
    // --grow: the node arrays end at the largest id of an accepted pair
    const NodeId bound = growMode ? (lists.empty() ? 0 : lists.rbegin()->first) : MAX_N;
    if (N != bound || M != acceptedPairs) expectationFailed("N or M");
    if (pairsRead != model.pairs.size()) expectationFailed("pairsRead");
    if (endedByText != (model.end == PairScan::Text)) expectationFailed("endedByText");
    std::uint32_t largest = 0;
    for (const auto& [u, list] : lists) {
        if (degree[u] != list.size()) expectationFailed("degree of " + std::to_string(u));
        for (std::uint32_t i = 0; i < degree[u]; ++i) {
            if (adjList[u][i] != list[i]) expectationFailed("neighbours of " + std::to_string(u));
        }
        largest = std::max(largest, degree[u]);
    }
    if (maxDegree != largest) expectationFailed("maxDegree");
    // The nodes the model lists are right; all others must have no neighbour at all.
    std::uint64_t ends = 0;
    for (NodeId u = 0; u <= N; ++u) ends += degree[u];
    if (ends != 2 * std::uint64_t{M})
        expectationFailed("a node the file does not name has neighbours");
}

void checkReading() {
    scanRecordsAgainstFscanf();
    const Model model = scanAgainstFscanf();
    const Lists lists = expectedLists(model);
    const std::string fatal = expectedFatal(model, lists);
    std::uint64_t pairsRead = 0;
    try {
        const bool endedByText = readFromFile(BASE, pairsRead);
        if (!fatal.empty()) expectationFailed("loaded, but expected: " + fatal);
        checkLoaded(model, lists, pairsRead, endedByText);
    } catch (const FatalError& error) {
        if (error.what() != fatal) expectationFailed(std::string("unexpected: ") + error.what());
    }
    resetStore();
    closeStreamsLeftOpen();
}

}  // namespace
}  // namespace telvo::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    telvo::fuzz::enterScratchFolder("reader");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace telvo;
    using namespace telvo::fuzz;
    writeFile(BASE, std::string_view(reinterpret_cast<const char*>(data), size));
    for (const bool grow : {false, true}) {
        setGrowMode(grow);
        if (grow) nodeIdLimit = GROW_FUZZ_MAX_N;
        checkReading();
    }
    setGrowMode(false);
    return 0;
}
