// telvo-prep's verbs. Each reads its inputs whole, checks them against telvo's limits, writes
// its files all at once (nothing when it fails) and prints a short summary on out and notes
// about the input on err. Failures throw prep::Failure or common::InputError, whose what()
// is the one line to show.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "common/cover_formats.h"
#include "common/edge_list.h"

namespace telvo::prep {

// Caps that keep a graph within telvo's limits instead of refusing it; 0 = no cap.
struct Caps {
    std::uint32_t maxDegree = 0;  // links that would take a node above it are dropped
    std::uint32_t maxNodes = 0;   // only the nodes with the most links are kept
};

// What the verbs that write a series share.
struct SeriesOptions {
    common::ReadOptions read;  // --delimiter, --header (the time column is the verb's)
    bool keepOrder = false;    // labels numbered and changes written in the input's order
    bool force = false;        // replace or remove files named like snapshots no manifest lists
    std::string command;       // the command line, kept in the manifest
};

struct StaticOptions {
    std::string input;
    std::string prefix;
    Caps caps;
    SeriesOptions series;
};

struct TemporalOptions {
    std::string input;
    std::string prefix;
    std::uint32_t snapshots = 0;
    std::optional<std::string> baseUntil;  // a time, inclusive
    std::optional<std::string> baseShare;  // share of the time span (or of the contacts),
                                           // a decimal from 0 up to 1, taken exactly
    bool byCount = false;                  // windows of equal contact counts, not equal time
    std::optional<std::string> ttl;        // a duration
    bool removeIsolated = false;
    std::optional<std::string> until;  // contacts after it are left out
    std::uint32_t timeColumn = 3;
    std::optional<std::string> timeUnit;  // of number times: s, ms, us or ns
    Caps caps;
    SeriesOptions series;
};

struct SnapshotsOptions {
    std::vector<std::string> inputs;
    std::string prefix;
    Caps caps;
    SeriesOptions series;
};

struct BackOptions {
    std::string prefix;
    std::uint32_t count = 0;
    std::string threshold;  // as given to telvo
    std::optional<std::string> outDir;
    common::CoverFormat format = common::CoverFormat::Numbered;  // --format
};

void runStatic(const StaticOptions& options, std::ostream& out, std::ostream& err);
void runTemporal(const TemporalOptions& options, std::ostream& out, std::ostream& err);
void runSnapshots(const SnapshotsOptions& options, std::ostream& out, std::ostream& err);
void runBack(const BackOptions& options, std::ostream& out, std::ostream& err);

}  // namespace telvo::prep
