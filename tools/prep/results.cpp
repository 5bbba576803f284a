// Binds telvo's community files to the series beside them. telvo writes no header and reads
// no manifest, so the binding is what the file system keeps for every file: its change time
// (ctime), which each write, rename or copy sets to the moment it happens and which no tool
// sets back (unlike the modification time, which cp -p and rsync keep). telvo writes a
// community file after it has read the base file, and telvo-prep removes every community
// file of the prefix when it commits a series, so a community file computed from the series
// that stands is never older than the manifest and the files it lists. One that is older
// was there before that series came: another graph's series copied over the folder, with
// the earlier results left beside it.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/edge_list.h"
#include "common/series_manifest.h"
#include "prep/graph.h"
#include "prep/output.h"

namespace telvo::prep {

namespace {

namespace fs = std::filesystem;

// Nanoseconds since the epoch of the file's last change; 0 when it cannot be read.
std::int64_t changedNs(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return std::int64_t{info.st_ctim.tv_sec} * 1'000'000'000 + info.st_ctim.tv_nsec;
}

}  // namespace

void refuseResultsOfAnotherSeries(const std::string& prefix,
                                  const std::vector<std::string>& results) {
    const std::string manifestPath = common::manifestPath(prefix);
    const common::Manifest manifest =
        common::parseManifest(common::readWholeFile(manifestPath), manifestPath);
    const fs::path folder = fs::path(manifestPath).parent_path();
    std::string newest = manifestPath;
    std::int64_t newestNs = changedNs(manifestPath);
    for (const common::ManifestFile& f : manifest.files) {
        const std::string path = (folder / f.name).string();
        const std::int64_t ns = changedNs(path);
        if (ns > newestNs) {
            newestNs = ns;
            newest = path;
        }
    }
    for (const std::string& result : results) {
        if (changedNs(result) < newestNs) {
            throw Failure(result + " is older than " + newest +
                          ", so telvo did not compute it from this series (another series "
                          "copied over the folder?); run telvo on " +
                          snapshotFile(prefix, 0) + " again, then back");
        }
    }
}

}  // namespace telvo::prep
