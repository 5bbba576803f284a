#include "common/series_commit.h"

#include <filesystem>
#include <system_error>

#include "common/series_manifest.h"

namespace telvo::common {

namespace fs = std::filesystem;

namespace {

// Removes path when a file stands there (a folder is no file of a series, and stays); throws
// when it stays.
void removeEarlier(const std::string& path, const std::vector<std::string>& temporary) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (!fs::exists(status) || fs::is_directory(status)) return;
    fs::remove(path, ec);
    if (ec) {
        removeTemporaries(temporary);
        throw InputError("cannot remove " + path +
                         ", a file of an earlier series: " + ec.message());
    }
}

}  // namespace

std::vector<std::string> commitSeries(OutputSet& files, const SeriesCommit& commit) {
    Manifest manifest;
    manifest.header = commit.header;
    manifest.command = commit.command;
    const std::string folder = fs::path(commit.manifest).parent_path().string();
    manifest.files = files.entries(folder);
    files.addFirst(commit.manifest, formatManifest(manifest));
    if (!commit.baseFile.empty()) files.renameLast(commit.baseFile);
    const std::vector<std::string> temporary = files.writeTemporaries();
    const FolderLock lock(folder);
    std::vector<std::string> stale;
    try {
        if (commit.staleFiles) stale = commit.staleFiles();
    } catch (...) {
        removeTemporaries(temporary);
        throw;
    }
    files.requireReplaceable(temporary);
    if (!commit.baseFile.empty()) removeEarlier(commit.baseFile, temporary);
    for (const std::string& s : stale) removeEarlier(s, temporary);
    files.renameAll(temporary);
    return stale;
}

}  // namespace telvo::common
