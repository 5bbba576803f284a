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
#include <string_view>
#include <utility>
#include <vector>

#include "common/series_manifest.h"
#include "common/sha256.h"

namespace telvo::common {

// The temporary name beside path at the given attempt (0, 1, ...: an attempt follows when
// the name is taken). Each tool names its own, so that no reader takes one for a result.
using TemporaryName = std::string (*)(const std::string& path, std::uint32_t attempt);

struct OutputRules {
    TemporaryName temporaryName = nullptr;
    bool keepMode = false;  // a replaced regular file's permission bits carry over
};

// A file too large to be held whole, written piece by piece straight into its temporary
// file beside path, which is made (exclusively, as the set's are) when the file is begun;
// its size and SHA-256 are kept as it goes. Handed to an OutputSet when complete (adopt);
// its temporary file is removed when it is given up before that.
class StreamedFile {
public:
    StreamedFile(std::string path, const OutputRules& rules);
    ~StreamedFile();
    StreamedFile(const StreamedFile&) = delete;
    StreamedFile& operator=(const StreamedFile&) = delete;

    // Both throw InputError "cannot write PATH: why".
    void write(std::string_view bytes);
    void close();

    const std::string& path() const { return path_; }

private:
    friend class OutputSet;
    void flush();

    std::string path_;
    std::string temporary_;
    int fd_ = -1;
    std::string buffer_;
    Sha256 sum_;
    bool handedOver_ = false;
};

class OutputSet {
public:
    explicit OutputSet(OutputRules rules) : rules_(rules) {}
    ~OutputSet();  // removes the temporary files of adopted files never renamed
    OutputSet(OutputSet&&) = default;
    OutputSet& operator=(OutputSet&&) = default;
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;

    void add(std::string path, std::string text);
    void addFirst(std::string path, std::string text);  // written and renamed before the rest
    // A streamed file, closed: the set renames its temporary file with the others (or
    // removes it when the set is given up). Its text in files() is empty.
    void adopt(StreamedFile& file);
    // Renames path after every other file of the set (a series' base file: a reader that
    // finds it finds the series whole).
    void renameLast(const std::string& path);
    const std::vector<std::pair<std::string, std::string>>& files() const { return files_; }
    // Each file's name relative to folder, size and SHA-256, in the order of add.
    std::vector<ManifestFile> entries(const std::string& folder) const;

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
    // Throws InputError "cannot write PATH: Is a directory" for the first file whose name no
    // rename can take (a folder stands there), after removing the temporary files. renameAll
    // checks it before its first rename, and a caller that removes files first checks it
    // before those, so that such a name never stops a set half-way.
    void requireReplaceable(const std::vector<std::string>& temporary) const;

private:
    struct Streamed {
        std::string temporary;  // empty: the file's text is held in files_
        std::uint64_t bytes = 0;
        std::string sha256;
    };

    OutputRules rules_;
    std::vector<std::pair<std::string, std::string>> files_;
    std::vector<Streamed> streamed_;  // beside files_, entry for entry
};

// Removes the given temporary files (what a caller does when it gives up between the halves).
void removeTemporaries(const std::vector<std::string>& temporary);

// Holds an exclusive lock (flock) on a folder while it lives, so that two runs committing
// into one folder take turns. Where the file system offers no locks the runs go on unlocked:
// a reader that checks the manifest still sees any mix they leave.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

}  // namespace telvo::common
