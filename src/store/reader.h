// Buffered number scanning with the semantics of scanf's "%u" and "%d": white space (line
// breaks included) before each number is passed over, an optional sign is taken, then the
// longest run of decimal digits. Hand-written because the base file is read four times and
// fscanf is several times slower than a buffered loop.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

namespace telvo {

struct ScanFile {
    std::FILE* file = nullptr;
    std::unique_ptr<char[]> buffer;
    std::size_t pos = 0;
    std::size_t len = 0;
    // A read or seek failed (a failing disk, a file that cannot be read): the text stops
    // there, but not because the file ended, and the last number may be cut.
    bool failed = false;
};

enum class NumberScan : std::uint8_t {
    Number,  // a number was read
    End,     // only white space was left before the end of the file
    Text,    // something that is not a number stands here (a sign alone counts as text)
    Failed,  // a read failed before the number or inside it
};

// Magnitudes above this are all "too long"; keeps the accumulator from wrapping.
constexpr std::uint64_t SCAN_SATURATION = std::uint64_t{1} << 40;

// Takes ownership of the stream's reading; the caller still closes the stream.
void openScan(ScanFile& scan, std::FILE* file);
// Seeks back to the start of the file; a failed seek counts as a failed read.
void rewindScan(ScanFile& scan);
// Bytes of the file taken so far (read and scanned, not merely buffered).
std::uint64_t scanPosition(const ScanFile& scan);
// Scans one number: its magnitude (saturated at SCAN_SATURATION) and whether a minus sign
// stood before it.
NumberScan scanNumber(ScanFile& scan, std::uint64_t& magnitude, bool& negative);

// ---- base file pairs --------------------------------------------------------------------

enum class PairScan : std::uint8_t {
    Pair,    // both numbers of a pair were read, each a node id 0..nodeIdLimit
    End,     // the file ended cleanly before the pair's first number
    Text,    // text, or a lone last number, ended the list
    BadId,   // a number that is no node id: above nodeIdLimit, or negative (but "-0")
    Failed,  // a read failed before the pair was whole
};

PairScan scanPair(ScanFile& scan, std::uint32_t& u, std::uint32_t& v);

// Reads the next base-file pair; a bad id ends the run with the given message, and a failed
// read with "Error: Can not read input file in <procedure>()", the procedure being the one
// that ends the bad-id message. Returns the scan's outcome (never BadId or Failed).
PairScan readBasePair(ScanFile& scan, std::uint32_t& u, std::uint32_t& v, const char* badIdMessage);
// The end of readBasePair for an outcome scanPair gave: BadId and Failed end the run as
// there; any other outcome is returned.
PairScan failOnBadPair(PairScan got, const char* badIdMessage);

// ---- change records ---------------------------------------------------------------------

enum class RecordScan : std::uint8_t {
    Record,        // node id (non-zero) and neighbour id were both read
    End,           // the file ended cleanly before a record
    ZeroId,        // a record with node id 0: the changes end here, silently
    Text,          // text, a lone last number or a sign without digits ended the changes
    BadNodeId,     // a node id outside the signed 32-bit range
    BadNeighbour,  // a neighbour id above the unsigned 32-bit range, or negative
    Failed,        // a read failed before the record was whole
};

RecordScan scanRecord(ScanFile& scan, std::int32_t& u, std::uint32_t& v);
// The same, where wide lets the node id's magnitude run to GROW_MAX_N (--grow), with the
// sign still telling a removal.
RecordScan scanRecord(ScanFile& scan, std::int64_t& u, std::uint32_t& v, bool wide);

}  // namespace telvo
