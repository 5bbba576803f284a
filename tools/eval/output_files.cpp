#include "output_files.h"

#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <map>

namespace telvo::eval {

namespace fs = std::filesystem;

namespace {

std::string temporaryName(const std::string& path, std::uint32_t attempt) {
    const std::string stem = path + ".tmp" + std::to_string(getpid());
    return attempt == 0 ? stem : stem + "." + std::to_string(attempt);
}

}  // namespace

common::OutputSet outputFiles() { return common::OutputSet({temporaryName, true}); }

std::vector<std::string> numberedAbove(const std::string& folder, std::uint64_t last) {
    std::map<std::uint64_t, fs::path> stale;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        const std::size_t stop = name.size() >= 4 ? name.size() - 4 : 0;
        std::uint64_t n = 0;
        const auto [ptr, error] = std::from_chars(name.data(), name.data() + stop, n);
        const bool ours = stop > 0 && name.compare(stop, 4, ".txt") == 0 && error == std::errc() &&
                          ptr == name.data() + stop && name.substr(0, stop) == std::to_string(n);
        if (ours && n > last && !entry.is_directory(ec)) stale[n] = entry.path();
    }
    std::vector<std::string> paths;
    for (const auto& [n, path] : stale) paths.push_back(path.string());
    return paths;
}

std::string trackManifestPath(const std::string& folder) {
    return (fs::path(folder) / "track.series").string();
}

}  // namespace telvo::eval
