#include "run_files.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "common/cover.h"
#include "common/series_manifest.h"
#include "scanner.h"

namespace telvo::eval {

std::string baseFileOf(const std::string& prefix) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(prefix, ec)) return prefix;
    const std::string base = prefix + "_0.txt";
    // A missing file given by its name is named as given, not as nosuch_0.txt_0.txt.
    const bool named = prefix.size() > 4 && prefix.compare(prefix.size() - 4, 4, ".txt") == 0;
    return named && !std::filesystem::exists(base, ec) ? prefix : base;
}

std::string staticCommunityFileName(const std::string& snapshot, double threshold) {
    const std::size_t stem = snapshot.size() >= 4 ? snapshot.size() - 4 : 0;
    return snapshot.substr(0, stem) + "_CID_STATIC_" + std::to_string(thresholdPercent(threshold)) +
           ".txt";
}

RunFiles runFiles(const std::string& prefix, std::uint32_t changeFiles, double threshold,
                  Covers covers) {
    const std::string base = baseFileOf(prefix);
    RunFiles files;
    const std::string changes = changeFilePrefix(base);
    files.snapshots.push_back(base);
    for (std::uint32_t i = 1; i <= changeFiles; ++i) {
        files.snapshots.push_back(changeFileName(changes, i));
    }
    // A series telvo-prep wrote is taken only whole: every file as its manifest lists it.
    common::checkSeriesOfBase(base, files.snapshots);
    std::map<std::string, std::size_t> owner;
    for (std::size_t t = 0; t < files.snapshots.size(); ++t) {
        const std::string name = covers == Covers::Static
                                     ? staticCommunityFileName(files.snapshots[t], threshold)
                                     : communityFileName(files.snapshots[t], threshold);
        const auto [it, fresh] = owner.emplace(name, t);
        if (!fresh) {
            throw tools::InputError("snapshots " + std::to_string(it->second) + " and " +
                                    std::to_string(t) + " share the community file " + name +
                                    (covers == Covers::Static
                                         ? ", which one recompute would write twice"
                                         : ", which telvo overwrote"));
        }
        files.communityFiles.push_back(name);
    }
    return files;
}

std::string seriesMapOf(const std::string& file) {
    namespace fs = std::filesystem;
    const auto digits = [](const std::string& s) {
        return !s.empty() &&
               std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    const auto endsTxt = [](const std::string& s) {
        return s.size() > 4 && s.compare(s.size() - 4, 4, ".txt") == 0;
    };
    std::string snapshot = fs::path(file).filename().string();
    if (!endsTxt(snapshot)) return "";
    const std::size_t mark = snapshot.rfind("_CID_TELVO_");
    if (mark != std::string::npos) {
        // telvo's own name only: the percentage (which may be negative), then ".txt".
        std::string percent = snapshot.substr(mark + 11, snapshot.size() - mark - 15);
        if (!percent.empty() && percent[0] == '-') percent.erase(0, 1);
        if (!digits(percent)) return "";
        snapshot = snapshot.substr(0, mark) + ".txt";
    }
    const std::size_t underscore = snapshot.rfind('_');
    if (underscore == std::string::npos || underscore == 0 ||
        !digits(snapshot.substr(underscore + 1, snapshot.size() - underscore - 5))) {
        return "";
    }
    const fs::path folder = fs::path(file).parent_path();
    const std::string series = snapshot.substr(0, underscore);
    const std::string manifestPath = (folder / (series + ".series")).string();
    std::error_code ec;
    if (!fs::is_regular_file(manifestPath, ec)) return "";
    const common::Manifest manifest =
        common::parseManifest(tools::readWholeFile(manifestPath), manifestPath);
    const auto listed = [&](const std::string& name) {
        return std::any_of(manifest.files.begin(), manifest.files.end(),
                           [&](const common::ManifestFile& f) { return f.name == name; });
    };
    if (!listed(series + ".ids") || !listed(snapshot)) return "";
    return (folder / (series + ".ids")).string();
}

void GraphReplay::link(std::uint32_t u, std::uint32_t v) {
    if (u == v || u == 0 || v == 0) return;
    if (std::max(u, v) >= adj_.size()) adj_.resize(std::max(u, v) + std::size_t{1});
    nodes_ += adj_[u].empty() ? 1 : 0;
    adj_[u].push_back(v);
    nodes_ += adj_[v].empty() ? 1 : 0;
    adj_[v].push_back(u);
    ++edges_;
}

void GraphReplay::unlink(std::uint32_t u, std::uint32_t v) {
    if (std::max(u, v) >= adj_.size()) return;
    auto& a = adj_[u];
    auto& b = adj_[v];
    const auto at = std::find(a.begin(), a.end(), v);
    if (u == v || at == a.end()) return;
    a.erase(at);
    b.erase(std::find(b.begin(), b.end(), u));
    nodes_ -= a.empty() ? 1 : 0;
    nodes_ -= b.empty() ? 1 : 0;
    --edges_;
}

void GraphReplay::removeNode(std::uint32_t u) {
    if (!present(u)) return;
    for (const std::uint32_t w : adj_[u]) {
        auto& b = adj_[w];
        b.erase(std::find(b.begin(), b.end(), u));
        nodes_ -= b.empty() ? 1 : 0;
    }
    edges_ -= adj_[u].size();
    adj_[u].clear();
    --nodes_;
}

void GraphReplay::readBase(const std::string& path) {
    const std::string text = tools::readWholeFile(path);
    Scanner scan{text, path};
    std::int64_t u = 0;
    std::int64_t v = 0;
    while (scan.next(u) && scan.next(v)) {
        // "-0" reads as 0, which telvo skips like any pair with a 0.
        link(nodeId(scan, u), nodeId(scan, v));
    }
}

void GraphReplay::applyChanges(const std::string& path) {
    const std::string text = tools::readWholeFile(path);
    Scanner scan{text, path};
    std::int64_t u = 0;
    std::int64_t v = 0;
    while (scan.next(u) && u != 0 && scan.next(v)) {
        if (u > 0) {
            if (v == 0) scan.refuse("an arrival with neighbour 0, which telvo refuses");
            link(nodeId(scan, u), nodeId(scan, v));
        } else if (v == 0) {
            removeNode(nodeId(scan, -u));
        } else {
            unlink(nodeId(scan, -u), nodeId(scan, v));
        }
    }
}

std::vector<std::uint32_t> GraphReplay::presentNodes() const {
    std::vector<std::uint32_t> nodes;
    for (std::uint32_t v = 1; v < adj_.size(); ++v) {
        if (!adj_[v].empty()) nodes.push_back(v);
    }
    return nodes;
}

}  // namespace telvo::eval
