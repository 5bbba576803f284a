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
    return std::filesystem::is_regular_file(prefix, ec) ? prefix : prefix + "_0.txt";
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
