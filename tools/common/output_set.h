// The files of one run of a tool, written as a set: each under a temporary name beside its
// own, created exclusively (so that it never follows or replaces an existing path, a planted
// symbolic link included), closed with every error checked, and all renamed onto their names
// only when every one of them is complete. A failed write (a full disk, a file size limit, a
// folder that cannot be written) removes the temporary files and leaves every file of an
// earlier run as it was; a reader of the folder meets complete files only. Missing folders
// of the paths are made.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace telvo::common {

// The temporary name beside path at the given attempt (0, 1, ...: an attempt follows when
// the name is taken). Each tool names its own, so that no reader takes one for a result.
using TemporaryName = std::string (*)(const std::string& path, std::uint32_t attempt);

struct OutputRules {
    TemporaryName temporaryName = nullptr;
    bool keepMode = false;  // a replaced regular file's permission bits carry over
};

class OutputSet {
public:
    explicit OutputSet(OutputRules rules) : rules_(rules) {}

    void add(std::string path, std::string text);
    void addFirst(std::string path, std::string text);  // written and renamed before the rest
    const std::vector<std::pair<std::string, std::string>>& files() const { return files_; }

    // Writes every file, then renames them all; the set is empty afterwards. Throws
    // InputError "cannot write PATH: why" at the first failure.
    void commit();

    // The two halves of commit, for a caller that acts between them (under a lock, say).
    // writeTemporaries returns the temporary names in the order of add, and leaves none
    // behind when it throws. renameAll renames them onto their files in that order and
    // empties the set; when a rename fails it removes the temporary files not yet renamed and
    // throws.
    std::vector<std::string> writeTemporaries() const;
    void renameAll(const std::vector<std::string>& temporary);

private:
    OutputRules rules_;
    std::vector<std::pair<std::string, std::string>> files_;
};

// Removes the given temporary files (what a caller does when it gives up between the halves).
void removeTemporaries(const std::vector<std::string>& temporary);

}  // namespace telvo::common
