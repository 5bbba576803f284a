#include "gen/output.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "common/edge_list.h"
#include "common/events.h"
#include "common/output_set.h"
#include "common/series_commit.h"
#include "common/series_manifest.h"
#include "gen/planted_events.h"

namespace telvo::gen {

namespace {

constexpr std::size_t SINK_BUFFER = std::size_t{1} << 16;

// telvo-gen's temporary names, "<file>.telvo-gen-partial-<process id>-<n>", which no reader
// takes for a file of a series.
std::string temporaryName(const std::string& path, std::uint32_t attempt) {
    return path + ".telvo-gen-partial-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
}

constexpr common::OutputRules RULES = {temporaryName, false};

// One file of the series, written into its temporary file as it is made and handed to the
// series' set when complete.
class Sink {
public:
    Sink(const std::string& path, common::OutputSet& set) : file_(path, RULES), set_(set) {
        buffer_.reserve(SINK_BUFFER + 64);
    }
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    void number(std::int64_t x) {
        if (x < 0) {
            buffer_.push_back('-');
            x = -x;
        }
        char digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + x % 10);
            x /= 10;
        } while (x > 0);
        while (n > 0) buffer_.push_back(digits[--n]);
    }

    void put(char c) {
        buffer_.push_back(c);
        if (buffer_.size() >= SINK_BUFFER) flush();
    }

    void record(std::int64_t u, std::int64_t v) {
        number(u);
        put(' ');
        number(v);
        put('\n');
    }

    void close() {
        flush();
        file_.close();
        set_.adopt(file_);
    }

private:
    void flush() {
        file_.write(std::string_view(buffer_.data(), buffer_.size()));
        buffer_.clear();
    }

    common::StreamedFile file_;
    common::OutputSet& set_;
    std::vector<char> buffer_;
};

[[noreturn]] void broken(const std::string& what, std::uint32_t u, std::uint32_t v) {
    throw std::logic_error("planned change breaks the tool's rules: " + what + " (" +
                           std::to_string(u) + ", " + std::to_string(v) + ")");
}

// The graph as telvo will hold it, change by change.
class Replay {
public:
    Replay(std::uint32_t n, std::uint32_t degreeLimit)
        : adj_(n + std::size_t{1}), limit_(degreeLimit) {}

    bool linked(std::uint32_t u, std::uint32_t v) const {
        const auto& a = adj_[u].size() <= adj_[v].size() ? adj_[u] : adj_[v];
        const std::uint32_t far = adj_[u].size() <= adj_[v].size() ? v : u;
        return std::find(a.begin(), a.end(), far) != a.end();
    }

    bool present(std::uint32_t u) const { return !adj_[u].empty(); }

    void link(std::uint32_t u, std::uint32_t v) {
        if (u == v || u == 0 || v == 0 || u >= adj_.size() || v >= adj_.size())
            broken("bad pair", u, v);
        if (linked(u, v)) broken("repeated pair", u, v);
        if (adj_[u].size() >= limit_ || adj_[v].size() >= limit_) broken("degree limit", u, v);
        for (const std::uint32_t x : {u, v}) {
            if (adj_[x].empty()) ++nodes_;
            adj_[x].push_back(x == u ? v : u);
            peak_ = std::max(peak_, static_cast<std::uint32_t>(adj_[x].size()));
        }
        ++edges_;
    }

    void unlink(std::uint32_t u, std::uint32_t v) {
        if (!linked(u, v)) broken("removal of a missing edge", u, v);
        if (adj_[u].size() < 2 || adj_[v].size() < 2)
            broken("removal that leaves a node alone", u, v);
        drop(u, v);
        drop(v, u);
        --edges_;
    }

    void removeNode(std::uint32_t u) {
        if (!present(u)) broken("removal of a missing node", u, 0);
        for (const std::uint32_t w : adj_[u]) {
            drop(w, u);
            if (adj_[w].empty()) broken("node removal that leaves a neighbour alone", u, w);
        }
        edges_ -= adj_[u].size();
        adj_[u].clear();
        --nodes_;
    }

    SnapshotSize size() const { return {nodes_, edges_, 0}; }
    std::uint32_t peak() const { return peak_; }
    const Adjacency& adjacency() const { return adj_; }

private:
    void drop(std::uint32_t u, std::uint32_t v) {
        auto& list = adj_[u];
        const auto it = std::find(list.begin(), list.end(), v);
        *it = list.back();
        list.pop_back();
    }

    Adjacency adj_;
    const std::uint32_t limit_;  // most links of a node
    std::uint32_t nodes_ = 0;
    std::uint64_t edges_ = 0;
    std::uint32_t peak_ = 0;
};

class Writer {
public:
    Writer(const Params& p, const History& h, Report& report, common::OutputSet& set)
        : p_(p), h_(h), report_(report), replay_(h.n, p.degreeLimit()), set_(set) {}

    void run() {
        writeBase();
        report_.base = measureGraph(replay_.adjacency());
        writeCover(0);
        std::size_t next = 0;
        for (std::uint32_t i = 1; i <= h_.snapshots; ++i) {
            next = writeChanges(i, next);
            writeCover(i);
        }
        report_.peakDegree = replay_.peak();
        report_.last = measureGraph(replay_.adjacency());
        report_.mixing = mixingShare(replay_.adjacency(), coverAt(h_, h_.snapshots), h_.n);
        report_.degreeExponent = fitDegreeExponent(replay_.adjacency(), report_.fitFrom);
        std::ostringstream events;
        tools::writeEvents(events, plantedEvents(h_));
        set_.add(eventsPath(p_), events.str());
        if (p_.lfrFiles) writeBenchmarkFiles();
    }

private:
    void writeBase() {
        Sink sink(snapshotPath(p_, 0, ".txt"), set_);
        for (const auto& [u, v] : h_.base) {
            replay_.link(u, v);
            sink.record(u, v);
        }
        sink.close();
        report_.baseLines = h_.base.size();
    }

    void writeCover(std::uint32_t i) {
        Sink sink(snapshotPath(p_, i, ".cover"), set_);
        const auto cover = coverAt(h_, i);
        for (const auto& members : cover) {
            for (std::size_t j = 0; j < members.size(); ++j) {
                if (!replay_.present(members[j]))
                    broken("cover lists a missing node", members[j], i);
                if (j > 0) sink.put(' ');
                sink.number(members[j]);
            }
            sink.put('\n');
        }
        sink.close();
        SnapshotSize size = replay_.size();
        size.communities = static_cast<std::uint32_t>(cover.size());
        report_.sizes.push_back(size);
    }

    // The last snapshot in the classic benchmark's two files: network.dat, every link in both
    // directions, "u<TAB>v"; community.dat, every node with a link, "v<TAB>" and the cover
    // lines (from 1) of its communities in the last cover, separated by blanks.
    void writeBenchmarkFiles() {
        const Adjacency& adj = replay_.adjacency();
        Sink network(outputPath(p_, "network.dat"), set_);
        for (std::uint32_t u = 1; u < adj.size(); ++u) {
            std::vector<std::uint32_t> near(adj[u].begin(), adj[u].end());
            std::sort(near.begin(), near.end());
            for (const std::uint32_t v : near) {
                network.number(u);
                network.put('\t');
                network.number(v);
                network.put('\n');
            }
        }
        network.close();
        std::vector<std::vector<std::uint32_t>> of(adj.size());
        const auto cover = coverAt(h_, h_.snapshots);
        for (std::uint32_t line = 1; line <= cover.size(); ++line) {
            for (const std::uint32_t v : cover[line - 1]) of[v].push_back(line);
        }
        Sink communities(outputPath(p_, "community.dat"), set_);
        for (std::uint32_t v = 1; v < adj.size(); ++v) {
            if (adj[v].empty()) continue;
            communities.number(v);
            communities.put('\t');
            for (std::size_t j = 0; j < of[v].size(); ++j) {
                if (j > 0) communities.put(' ');
                communities.number(of[v][j]);
            }
            communities.put('\n');
        }
        communities.close();
    }

    std::size_t writeChanges(std::uint32_t i, std::size_t next) {
        Sink sink(snapshotPath(p_, i, ".txt"), set_);
        // The tool reads consecutive records with the same positive id as one group.
        std::uint32_t lastPositive = 0;
        for (; next < h_.changes.size() && h_.changes[next].snapshot == i; ++next) {
            const Change& c = h_.changes[next];
            const auto kind = static_cast<std::size_t>(c.kind);
            ++report_.groups[kind];
            switch (c.kind) {
                case ChangeKind::NodeArrival:
                    if (replay_.present(c.node) || c.node == lastPositive)
                        broken("arrival of a present node", c.node, 0);
                    if (c.count < 2 || c.count > p_.degreeLimit())
                        broken("node arrival size", c.node, c.count);
                    for (std::uint32_t j = 0; j < c.count; ++j) {
                        const std::uint32_t w = h_.linkPool[c.first + j];
                        if (!replay_.present(w)) broken("link to a missing node", c.node, w);
                        replay_.link(c.node, w);
                        sink.record(c.node, w);
                    }
                    report_.records[kind] += c.count;
                    report_.largestGroup = std::max(report_.largestGroup, c.count);
                    lastPositive = c.node;
                    break;
                case ChangeKind::EdgeArrival: {
                    std::uint32_t u = c.node;
                    std::uint32_t v = c.other;
                    if (u == lastPositive) std::swap(u, v);
                    if (!replay_.present(u) || !replay_.present(v))
                        broken("edge to a missing node", u, v);
                    replay_.link(u, v);
                    sink.record(u, v);
                    ++report_.records[kind];
                    lastPositive = u;
                    break;
                }
                case ChangeKind::EdgeRemoval:
                    replay_.unlink(c.node, c.other);
                    sink.record(-static_cast<std::int64_t>(c.node), c.other);
                    ++report_.records[kind];
                    lastPositive = 0;
                    break;
                case ChangeKind::NodeRemoval:
                    replay_.removeNode(c.node);
                    sink.record(-static_cast<std::int64_t>(c.node), 0);
                    ++report_.records[kind];
                    lastPositive = 0;
                    break;
            }
        }
        sink.close();
        return next;
    }

    const Params& p_;
    const History& h_;
    Report& report_;
    Replay replay_;
    common::OutputSet& set_;
};

// The files an earlier run of telvo-gen listed in the manifest of the prefix that this run
// does not write (change files and covers beyond its last snapshot, network.dat and
// community.dat): they would stand beside the new series as if they were its own. A
// manifest of another tool, or none, names nothing to remove.
std::vector<std::string> earlierFiles(const Params& params, const std::string& manifest,
                                      const common::OutputSet& set) {
    std::vector<std::string> stale;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(manifest, ec)) return stale;
    common::Manifest earlier;
    try {
        earlier = common::parseManifest(common::readWholeFile(manifest), manifest);
    } catch (const common::InputError&) {
        return stale;
    }
    if (earlier.header != common::GEN_MANIFEST) return stale;
    const std::filesystem::path folder = std::filesystem::path(manifest).parent_path();
    std::set<std::string> written;
    for (const auto& [path, text] : set.files()) {
        written.insert(std::filesystem::path(path).lexically_normal().string());
    }
    // Only names a run of this prefix writes, in the folder itself: a manifest edited by
    // hand must not make the generator remove anything else.
    const std::string stem = params.filePrefix() + "_";
    const auto ours = [&](const std::string& name) {
        return name.find('/') == std::string::npos &&
               (name.rfind(stem, 0) == 0 || name == "network.dat" || name == "community.dat");
    };
    for (const common::ManifestFile& f : earlier.files) {
        const std::string path = (folder / f.name).lexically_normal().string();
        if (ours(f.name) && written.count(path) == 0) stale.push_back((folder / f.name).string());
    }
    return stale;
}

// telvo-eval recompute's static covers of the prefix's snapshots, "P_k_CID_STATIC_p.txt" in
// the output folder: computed from the series this run replaces, they would be read as the
// covers of the new one (track --covers static). Only that name of this prefix: telvo's own
// community files stay (the telvo run on the new series writes them again), and so does
// every other file.
std::vector<std::string> staticCovers(const Params& params) {
    std::vector<std::string> covers;
    std::error_code ec;
    const std::string folder = params.outDir.empty() ? "." : params.outDir;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code gone;  // an entry removed meanwhile ends nothing but itself
        const std::filesystem::file_status status = it->symlink_status(gone);
        if (gone || std::filesystem::is_directory(status)) continue;
        const std::string name = it->path().filename().string();
        if (common::isSnapshotResult(name, params.filePrefix(), "_CID_STATIC_", ".txt")) {
            covers.push_back(outputPath(params, name));
        }
    }
    std::sort(covers.begin(), covers.end());
    return covers;
}

}  // namespace

std::string snapshotPath(const Params& params, std::uint32_t i, const char* extension) {
    std::string dir = params.outDir;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + params.filePrefix() + "_" + std::to_string(i) + extension;
}

std::string outputPath(const Params& params, const std::string& name) {
    std::string dir = params.outDir;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + name;
}

std::string eventsPath(const Params& params) {
    return outputPath(params, params.filePrefix() + "_events.tsv");
}

std::string manifestPath(const Params& params) {
    return outputPath(params, params.filePrefix() + ".series");
}

Report writeHistory(const Params& params, const History& history, std::uint32_t fitFrom) {
    Report report;
    report.fitFrom = fitFrom;
    common::OutputSet set(RULES);
    Writer(params, history, report, set).run();
    common::SeriesCommit commit;
    commit.manifest = manifestPath(params);
    commit.header = common::GEN_MANIFEST;
    commit.command = params.command;
    commit.baseFile = snapshotPath(params, 0, ".txt");
    commit.staleFiles = [&] {
        std::vector<std::string> stale = earlierFiles(params, commit.manifest, set);
        for (std::string& cover : staticCovers(params)) stale.push_back(std::move(cover));
        return stale;
    };
    common::commitSeries(set, commit);
    return report;
}

}  // namespace telvo::gen
