// File names in telvo's scheme, what a series may replace or remove, and the all-or-nothing
// writing of a run's files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/output_set.h"

namespace telvo::prep {

std::string snapshotFile(const std::string& prefix, std::uint32_t index);  // PREFIX_i.txt
std::string idsFile(const std::string& prefix);                            // PREFIX.ids
std::string tableFile(const std::string& prefix);                          // PREFIX.snapshots.tsv

// Refuses a prefix whose files telvo could not take: an empty last part, a tab or a line
// break (the manifest could not name the files), or names longer than telvo's buffers allow
// for change file lastIndex and its community file.
void checkPrefix(const std::string& prefix, std::uint32_t lastIndex);

// Refuses (Misuse) a run whose outputs would replace or remove one of its inputs, compared by
// device and inode so that another name of the same file counts too. outputs holds each
// path with what the run would do to it ("replaced by the base file of series g").
void refuseInputsAmong(const std::vector<std::string>& inputs,
                       const std::vector<std::pair<std::string, std::string>>& outputs);

// The files a verb writes as a series, and the files of an earlier series of the same
// prefix that must go so that nothing stale stands beside it.
struct SeriesTarget {
    std::string prefix;
    std::uint32_t last = 0;  // PREFIX_0.txt .. PREFIX_last.txt
    bool table = false;      // PREFIX.snapshots.tsv too
    std::vector<std::string> inputs;
    bool force = false;   // replace or remove files named like snapshots that no manifest lists
    std::string command;  // the command line, for the manifest
};

// The files of the prefix that the run does not write and that belong to an earlier series:
// change files beyond last, telvo's community files of any snapshot (and back's labelled
// copies), a snapshot table the run does not write. Before anything is read it refuses
// (Misuse) a target whose files are inputs, and (Failure) one that would replace or remove a
// file named like one of its snapshots that no manifest of the prefix lists, unless force.
std::vector<std::string> staleFiles(const SeriesTarget& target);

// Refuses (Failure) a community file of telvo among results that is older (by its change
// time) than the manifest of the prefix or any file it lists: telvo did not compute it from
// the series that stands (prep/results.cpp says why the change time binds them).
void refuseResultsOfAnotherSeries(const std::string& prefix,
                                  const std::vector<std::string>& results);

// Files of one run, written as a set (common/output_set.h) under the temporary names
// "<file>.telvo-prep-partial-<process id>-<n>".
class OutputSet : public common::OutputSet {
public:
    OutputSet();
    // A series: with the folder locked against other runs of telvo-prep, the stale files go,
    // then the manifest PREFIX.series listing every file added, then the files themselves.
    // Returns the stale files removed.
    std::vector<std::string> commitSeries(const SeriesTarget& target);
};

// One file of a run written straight into its temporary file (named as the set's are) as it
// is made, its size and SHA-256 kept on the way, and handed to the set when complete: a base
// file or a map of millions of lines is never held whole. A file given up before addTo (a
// failure) takes its temporary file with it.
class StreamedText {
public:
    explicit StreamedText(const std::string& path);
    StreamedText(const StreamedText&) = delete;
    StreamedText& operator=(const StreamedText&) = delete;

    void number(std::uint64_t n);
    void put(char c) {
        buffer_.push_back(c);
        if (buffer_.size() >= BUFFER) flush();
    }
    void text(std::string_view s);
    // Closes the file and adds it to set, in the place a text added now would take.
    void addTo(OutputSet& set);

private:
    static constexpr std::size_t BUFFER = std::size_t{1} << 16;
    void flush();

    common::StreamedFile file_;
    std::string buffer_;
};

}  // namespace telvo::prep

namespace telvo::prep {

// A table with a header line: written as tab-separated text, shown with aligned columns.
struct Table {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;

    std::string tsv() const;
    std::string aligned() const;
};

}  // namespace telvo::prep
