#include "store/reader.h"

#include <string>
#include <string_view>

#include "store/fail.h"
#include "store/store.h"

namespace telvo {

namespace {

constexpr std::size_t SCAN_BUFFER = std::size_t{1} << 16;

// Refills the buffer; false at the end of the file or after a failed read. A short read is
// either the end or an error, and the error indicator tells which; bytes that came before
// the error are still taken. Once a read has failed, no later one is tried: what follows the
// failure is not known to continue what came before it.
bool refill(ScanFile& scan) {
    scan.pos = 0;
    scan.len = 0;
    if (scan.failed) return false;
    scan.len = std::fread(scan.buffer.get(), 1, SCAN_BUFFER, scan.file);
    if (scan.len < SCAN_BUFFER && std::ferror(scan.file) != 0) scan.failed = true;
    return scan.len > 0;
}

// The next character without taking it, or -1 at the end of the file or of what could be
// read.
int peekChar(ScanFile& scan) {
    if (scan.pos == scan.len && !refill(scan)) return -1;
    return static_cast<unsigned char>(scan.buffer[scan.pos]);
}

bool isScanSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

void openScan(ScanFile& scan, std::FILE* file) {
    scan.file = file;
    if (!scan.buffer) scan.buffer = std::make_unique_for_overwrite<char[]>(SCAN_BUFFER);
    scan.pos = 0;
    scan.len = 0;
}

void rewindScan(ScanFile& scan) {
    if (std::fseek(scan.file, 0, SEEK_SET) != 0) scan.failed = true;
    scan.pos = 0;
    scan.len = 0;
}

std::uint64_t scanPosition(const ScanFile& scan) {
    const long end = std::ftell(scan.file);
    if (end < 0) return 0;
    return static_cast<std::uint64_t>(end) - (scan.len - scan.pos);
}

NumberScan scanNumber(ScanFile& scan, std::uint64_t& magnitude, bool& negative) {
    // Wherever the scan stops for want of a character, a failed read, not the text, decides.
    int c = peekChar(scan);
    while (isScanSpace(c)) {
        ++scan.pos;
        c = peekChar(scan);
    }
    if (c < 0) return scan.failed ? NumberScan::Failed : NumberScan::End;
    negative = false;
    if (c == '+' || c == '-') {
        negative = (c == '-');
        ++scan.pos;
        c = peekChar(scan);
    }
    if (c < 0 && scan.failed) return NumberScan::Failed;
    if (c < '0' || c > '9') return NumberScan::Text;
    magnitude = 0;
    while (c >= '0' && c <= '9') {
        if (magnitude < SCAN_SATURATION) {
            magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
        }
        ++scan.pos;
        c = peekChar(scan);
    }
    // The digits may go on beyond the failed read.
    if (c < 0 && scan.failed) return NumberScan::Failed;
    return NumberScan::Number;
}

namespace {

// A base-file number is a node id only when it lies in 0..nodeIdLimit; "-0" is plain 0.
PairScan scanNodeId(ScanFile& scan, std::uint32_t& id) {
    std::uint64_t magnitude = 0;
    bool negative = false;
    NumberScan got = scanNumber(scan, magnitude, negative);
    if (got == NumberScan::End) return PairScan::End;
    if (got == NumberScan::Text) return PairScan::Text;
    if (got == NumberScan::Failed) return PairScan::Failed;
    if (magnitude > nodeIdLimit || (negative && magnitude != 0)) return PairScan::BadId;
    id = static_cast<std::uint32_t>(magnitude);
    return PairScan::Pair;
}

}  // namespace

PairScan scanPair(ScanFile& scan, std::uint32_t& u, std::uint32_t& v) {
    PairScan first = scanNodeId(scan, u);
    if (first != PairScan::Pair) return first;
    PairScan second = scanNodeId(scan, v);
    // A lone last number ends the list like text does.
    return second == PairScan::End ? PairScan::Text : second;
}

PairScan readBasePair(ScanFile& scan, std::uint32_t& u, std::uint32_t& v,
                      const char* badIdMessage) {
    return failOnBadPair(scanPair(scan, u, v), badIdMessage);
}

PairScan failOnBadPair(PairScan got, const char* badIdMessage) {
    if (got == PairScan::BadId) printErrorAndExit(badIdMessage);
    if (got == PairScan::Failed) {
        // Every caller's bad-id message ends " in <procedure>()"; the read error names the
        // same procedure.
        const std::string_view message = badIdMessage;
        const std::size_t in = message.rfind(" in ");
        const std::string_view procedure = in == std::string_view::npos
                                               ? std::string_view("readBasePair()")
                                               : message.substr(in + 4);
        printErrorAndExit("Error: Can not read input file in " + std::string(procedure));
    }
    return got;
}

RecordScan scanRecord(ScanFile& scan, std::int32_t& u, std::uint32_t& v) {
    std::int64_t wide = 0;
    const RecordScan got = scanRecord(scan, wide, v, false);
    if (got == RecordScan::Record) u = static_cast<std::int32_t>(wide);
    return got;
}

RecordScan scanRecord(ScanFile& scan, std::int64_t& u, std::uint32_t& v, bool wide) {
    constexpr std::uint64_t INT32_TOP = std::uint64_t{1} << 31;
    constexpr std::uint64_t UINT32_TOP = std::uint64_t{1} << 32;
    std::uint64_t magnitude = 0;
    bool negative = false;
    NumberScan got = scanNumber(scan, magnitude, negative);
    if (got == NumberScan::End) return RecordScan::End;
    if (got == NumberScan::Text) return RecordScan::Text;
    if (got == NumberScan::Failed) return RecordScan::Failed;
    const bool outside =
        wide ? magnitude > GROW_MAX_N : (negative ? magnitude > INT32_TOP : magnitude >= INT32_TOP);
    if (outside) return RecordScan::BadNodeId;
    if (magnitude == 0) return RecordScan::ZeroId;
    u = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    got = scanNumber(scan, magnitude, negative);
    if (got == NumberScan::Failed) return RecordScan::Failed;
    if (got != NumberScan::Number) return RecordScan::Text;
    if (magnitude >= UINT32_TOP || (negative && magnitude != 0)) return RecordScan::BadNeighbour;
    v = static_cast<std::uint32_t>(magnitude);
    return RecordScan::Record;
}

}  // namespace telvo
