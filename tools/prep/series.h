// The files of a snapshot series, filled snapshot by snapshot: snapshot 0's edges make the
// base file, every later snapshot the change file from the one before it. The temporal and
// snapshots verbs differ only in how they find each snapshot's difference; from there on
// they share this.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "prep/capacities.h"
#include "prep/changes.h"
#include "prep/graph.h"
#include "prep/output.h"
#include "prep/prep.h"

namespace telvo::prep {

struct Series {
    // canonical: node arrivals in ascending order (a series written without --keep-order).
    Series(std::size_t nodes, std::uint32_t last, bool canonical)
        : writer(nodes, canonical), files(last + std::size_t{1}), counts(last + std::size_t{1}) {}

    ChangeWriter writer;
    std::vector<Edge> base;
    std::vector<std::vector<Record>> files;  // files[k]: change file k; files[0] stays empty
    std::vector<ChangeCounts> counts;        // counts[k]: snapshot k's graph and changes
    CapacityWatch capacities;                // what is beyond telvo's default capacities
};

// Snapshot k, given as its difference from snapshot k - 1 (from nothing for k = 0).
void addSnapshot(Series& series, std::uint32_t k, const WindowDiff& diff);

// telvo ids for the nodes that stand in some file of the series.
IdMap seriesIds(const Series& series, const LabelTable& labels);

// PREFIX.snapshots.tsv: per snapshot its number, its file, the verb's own columns and then
// the counts of the graph and the changes.
Table snapshotTable(const std::vector<std::string>& ownColumns);
void addSnapshotRow(Table& table, const Series& series, const std::string& prefix, std::uint32_t k,
                    const std::vector<std::string>& own);

// The target of a verb that writes snapshots 0..last of prefix: its inputs and options.
SeriesTarget seriesTarget(const std::string& prefix, std::uint32_t last, bool table,
                          const std::vector<std::string>& inputs, const SeriesOptions& options);

// PREFIX.ids: "<id><TAB><label>" per id, as common/ids_map.h reads it.
void writeIdsMap(const LabelTable& labels, const IdMap& ids, StreamedText& out);

// The base file, the change files, PREFIX.ids (in telvo ids) and the table, all or none,
// with the manifest. Returns the files of an earlier series that were removed.
std::vector<std::string> writeSeries(const Series& series, const SeriesTarget& target,
                                     const LabelTable& labels, const IdMap& ids,
                                     const Table& table);

// The line that names the files of an earlier series a run removed, when there were any.
void printRemoved(const std::vector<std::string>& removed, std::ostream& out);

// The closing lines of a verb that wrote snapshots 0..last: what it wrote, what to run next
// (with --grow for a series beyond telvo's default capacities).
void printSeriesWritten(const std::string& prefix, std::uint32_t last, bool grow,
                        std::ostream& out);

// "next: telvo [--grow ]PREFIX_0.txt LAST 0.7, then telvo-prep back PREFIX LAST 0.7"
std::string nextCommands(const std::string& prefix, std::uint32_t last, bool grow);

}  // namespace telvo::prep
