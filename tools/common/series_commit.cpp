/*
 * Builds the manifest of a set of files, commits both together, and tells by name which files
 * belong to a series. Once commitSeries has written the temporary files, a step that gives up (the
 * staleFiles callback, a removal, the final renames) removes those not yet renamed before its
 * exception leaves.
 */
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
    // symlink_status looks at the link itself, so a link to a folder, or one that leads nowhere,
    // is removed as a file would be.
    const fs::file_status status = fs::symlink_status(path, ec);
    if (!fs::exists(status) || fs::is_directory(status)) return;
    fs::remove(path, ec);
    if (ec) {
        removeTemporaries(temporary);
        throw InputError("cannot remove " + path +
                         ", a file of an earlier series: " + ec.message());
    }
}

bool digitsFrom(const std::string& s, std::size_t start, std::size_t end) {
    if (start >= end) return false;
    for (std::size_t i = start; i < end; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
    }
    return true;
}

}  // namespace

std::int64_t snapshotIndex(const std::string& name, const std::string& stem,
                           const std::string& rest) {
    const std::size_t start = stem.size() + 1;
    // For stem g and rest .txt, g_12.txt gives start 2 and end 4, hence 12; the size test demands
    // at least one character between the two and keeps the indexing in range.
    if (name.size() <= start + rest.size() || name.compare(0, stem.size(), stem) != 0 ||
        name[stem.size()] != '_' ||
        name.compare(name.size() - rest.size(), rest.size(), rest) != 0) {
        return -1;
    }
    const std::size_t end = name.size() - rest.size();
    // Nine digits stay well within the range of stoll; 0 passes, 07 does not.
    if (!digitsFrom(name, start, end) || end - start > 9 || (name[start] == '0' && end > start + 1))
        return -1;
    return std::stoll(name.substr(start, end - start));
}

bool isSnapshotResult(const std::string& name, const std::string& stem, const std::string& mark,
                      const std::string& suffix) {
    if (name.size() <= suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string body = name.substr(0, name.size() - suffix.size());
    const std::size_t at = body.rfind(mark);
    if (at == std::string::npos) return false;
    std::size_t p = at + mark.size();
    if (p < body.size() && body[p] == '-') ++p;
    // With mark _CID_TELVO_, the name g_3_CID_TELVO_-5.txt splits at 3, p skips the minus to reach
    // 5, and g_3.txt gives snapshot 3.
    return digitsFrom(body, p, body.size()) &&
           snapshotIndex(body.substr(0, at) + ".txt", stem, ".txt") >= 0;
}

std::vector<std::string> commitSeries(OutputSet& files, const SeriesCommit& commit) {
    Manifest manifest;
    manifest.header = commit.header;
    manifest.command = commit.command;
    const std::string folder = fs::path(commit.manifest).parent_path().string();
    // Taken before the manifest joins the set, since it cannot list its own checksum.
    manifest.files = files.entries(folder);
    files.addFirst(commit.manifest, formatManifest(manifest));
    if (!commit.baseFile.empty()) files.renameLast(commit.baseFile);
    // The writing is done before the lock is taken, so other runs wait only for the steps below.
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
