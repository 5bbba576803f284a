#include "series.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <ostream>
#include <sstream>

#include "common/cover.h"
#include "common/ids_map.h"
#include "run_files.h"
#include "score.h"
#include "svg.h"
#include "track.h"

namespace telvo::eval {

namespace fs = std::filesystem;

namespace {

const char* const SCORE_HEADER =
    "snapshot\tnodes\tfound_communities\ttruth_communities\tnmi_max\tnmi_lfk\tomega\tf1_found"
    "\tf1_truth\tf1\ttruth_nodes_in_no_found\tfound_empty_lines";

const char* const SUMMARY_HEADER =
    "snapshot\tnodes\tedges\tcommunities\tempty_ids\tcoverage\tmean_size\tlargest"
    "\tmean_memberships\tbirths\tdeaths\tcontinuations\tgrowths\tcontractions\tmerges\tsplits"
    "\tdelta\tavg_density";

// What telvo printed for each snapshot, as text: "numCOM = " for every snapshot, "Delta[" and
// "Avg density = " from snapshot 1 on.
struct LogLines {
    std::map<std::uint32_t, std::string> numCom;
    std::map<std::uint32_t, std::string> delta;
    std::map<std::uint32_t, std::string> avgDensity;
};

LogLines readLog(const std::string& path) {
    LogLines log;
    std::istringstream in(tools::readWholeFile(path));
    std::string line;
    std::uint32_t snapshot = 0;
    while (std::getline(in, line)) {
        if (line.rfind("Delta[", 0) == 0) {
            const std::size_t close = line.find("] = ");
            if (close == std::string::npos) continue;
            snapshot = static_cast<std::uint32_t>(std::strtoul(line.c_str() + 6, nullptr, 10));
            log.delta[snapshot] = line.substr(close + 4);
        } else if (line.rfind("Avg density = ", 0) == 0) {
            log.avgDensity[snapshot] = line.substr(14);
        } else if (line.rfind("numCOM = ", 0) == 0) {
            log.numCom[snapshot] = line.substr(9);
        }
    }
    if (log.numCom.empty()) {
        throw tools::InputError(path + ": no \"numCOM = \" line, not telvo's console output");
    }
    return log;
}

std::string truthCoverName(const std::string& prefix, std::uint32_t t) {
    return prefix + "_" + std::to_string(t) + ".cover";
}

std::ofstream openOutput(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    if (!out) throw tools::InputError("cannot write " + path);
    return out;
}

void closeOutput(std::ofstream& out, const std::string& path) {
    out.close();
    if (!out) throw tools::InputError("cannot write " + path);
}

struct SnapshotFigures {
    std::uint64_t covered = 0;  // distinct members
    std::uint64_t coveredPresent = 0;
    std::uint64_t memberships = 0;  // sum of sizes
    std::uint64_t largest = 0;
};

SnapshotFigures figuresOf(const SnapshotCover& cover, const GraphReplay& graph) {
    SnapshotFigures f;
    std::vector<bool> seen(MAX_NODE_ID + std::size_t{1}, false);
    for (const NodeList& c : cover.communities) {
        f.memberships += c.size();
        f.largest = std::max<std::uint64_t>(f.largest, c.size());
        for (const std::uint32_t v : c) {
            if (seen[v]) continue;
            seen[v] = true;
            ++f.covered;
            f.coveredPresent += graph.present(v) ? 1 : 0;
        }
    }
    return f;
}

double ratio(std::uint64_t a, std::uint64_t b) {
    return b == 0 ? 0.0 : static_cast<double>(a) / static_cast<double>(b);
}

std::string labelOf(std::uint32_t id, const tools::IdsMap* ids, const std::string& file) {
    if (ids == nullptr) return std::to_string(id);
    const std::string* label = ids->find(id);
    if (label == nullptr) {
        throw tools::InputError(file + ": telvo id " + std::to_string(id) +
                                " has no label in the --ids map");
    }
    return *label;
}

}  // namespace

std::string defaultTrackFolder(const std::string& baseFile, double threshold) {
    const std::size_t stem = baseFile.size() >= 4 ? baseFile.size() - 4 : 0;
    return baseFile.substr(0, stem) + "_track_" + std::to_string(thresholdPercent(threshold));
}

void scoreSeries(const ScoreSeriesOptions& options, std::ostream& out, std::ostream& warnings) {
    const RunFiles files =
        runFiles(options.run.prefix, options.run.changeFiles, options.run.threshold);
    tools::IdsMap idsMap;
    if (!options.idsPath.empty()) idsMap = tools::readIdsMap(options.idsPath);
    const tools::IdsMap* ids = options.idsPath.empty() ? nullptr : &idsMap;
    GraphReplay graph;
    bool warned = false;
    out << SCORE_HEADER << '\n';
    for (std::uint32_t t = 0; t < files.snapshots.size(); ++t) {
        if (t == 0) {
            graph.readBase(files.snapshots[0]);
        } else {
            graph.applyChanges(files.snapshots[t]);
        }
        const std::string& foundPath = files.communityFiles[t];
        tools::Cover found = tools::readCover(foundPath);
        if (ids != nullptr) found = labelledCover(found, *ids, foundPath, options.idsPath);
        const std::string truthPath = truthCoverName(options.truthPrefix, t);
        const tools::Cover truth = tools::readCover(truthPath);
        std::vector<std::string> nodes;
        for (const std::uint32_t v : graph.presentNodes()) {
            nodes.push_back(labelOf(v, ids, files.snapshots[t]));
        }
        const std::string mismatch = nodeMismatch(found, foundPath, truth, truthPath);
        if (!mismatch.empty() && !warned) {
            warnings << "telvo-eval: warning: snapshot " << t << ": " << mismatch << '\n';
            warned = true;
        }
        const ScoreReport r = scoreLabelled(found, truth, nodes, options.singletons);
        const Scores& s = r.scores;
        out << t << '\t' << r.nodes << '\t' << r.found.communities << '\t' << r.truth.communities
            << '\t' << s.nmiMax << '\t' << s.nmiLfk << '\t' << s.omega << '\t' << s.f1Found << '\t'
            << s.f1Truth << '\t' << s.f1 << '\t' << r.truthNodesUncovered << '\t'
            << r.found.emptyLines << '\n';
    }
}

void track(const TrackOptions& options, std::ostream& out) {
    const RunArguments& run = options.run;
    const RunFiles files = runFiles(run.prefix, run.changeFiles, run.threshold);
    tools::IdsMap idsMap;
    if (!options.idsPath.empty()) idsMap = tools::readIdsMap(options.idsPath);
    const tools::IdsMap* ids = options.idsPath.empty() ? nullptr : &idsMap;
    LogLines log;
    if (!options.logPath.empty()) log = readLog(options.logPath);

    const std::size_t snapshots = files.snapshots.size();
    std::vector<SnapshotCover> covers;
    std::vector<GraphSize> sizes;
    std::vector<SnapshotFigures> figures;
    GraphReplay graph;
    for (std::size_t t = 0; t < snapshots; ++t) {
        if (t == 0) {
            graph.readBase(files.snapshots[0]);
        } else {
            graph.applyChanges(files.snapshots[t]);
        }
        covers.push_back(readCommunityFile(files.communityFiles[t]));
        sizes.push_back(graph.size());
        figures.push_back(figuresOf(covers.back(), graph));
        const auto logged = log.numCom.find(static_cast<std::uint32_t>(t));
        const std::uint64_t lines = covers.back().communities.size() + covers.back().emptyIds;
        if (logged != log.numCom.end() && logged->second != std::to_string(lines)) {
            std::cerr << "telvo-eval: warning: the log gives numCOM = " << logged->second
                      << " for snapshot " << t << ", but " << files.communityFiles[t] << " has "
                      << lines << " lines (is it the log of this run?)\n";
        }
    }
    const Tracked tracked = trackSeries(covers, options.jaccard, options.resize);

    std::vector<std::array<std::uint64_t, tools::EVENT_KINDS>> counts(snapshots);
    for (auto& row : counts) row.fill(0);
    for (const tools::Event& e : tracked.events) {
        ++counts[e.snapshot][static_cast<std::size_t>(e.kind)];
    }

    const std::string folder = options.outDir.empty()
                                   ? defaultTrackFolder(files.snapshots[0], run.threshold)
                                   : options.outDir;
    std::error_code ec;
    fs::create_directories(fs::path(folder) / "communities", ec);
    if (ec) throw tools::InputError("cannot make the folder " + folder + ": " + ec.message());

    const std::string eventsPath = (fs::path(folder) / "events.tsv").string();
    tools::writeEventsFile(eventsPath, tracked.events);

    const std::string summaryPath = (fs::path(folder) / "summary.tsv").string();
    std::ofstream summary = openOutput(summaryPath);
    summary << SUMMARY_HEADER << '\n';
    std::vector<double> coverage(snapshots);
    for (std::size_t t = 0; t < snapshots; ++t) {
        const SnapshotCover& cover = covers[t];
        const SnapshotFigures& f = figures[t];
        coverage[t] = ratio(f.coveredPresent, sizes[t].nodes);
        const std::uint64_t n = cover.communities.size();
        summary << t << '\t' << sizes[t].nodes << '\t' << sizes[t].edges << '\t' << n << '\t'
                << cover.emptyIds << '\t' << coverage[t] << '\t' << ratio(f.memberships, n) << '\t'
                << f.largest << '\t' << ratio(f.memberships, f.covered);
        for (const std::uint64_t c : counts[t]) summary << '\t' << c;
        const auto delta = log.delta.find(static_cast<std::uint32_t>(t));
        const auto avg = log.avgDensity.find(static_cast<std::uint32_t>(t));
        summary << '\t' << (delta == log.delta.end() ? "" : delta->second) << '\t'
                << (avg == log.avgDensity.end() ? "" : avg->second) << '\n';
    }
    closeOutput(summary, summaryPath);

    for (std::size_t t = 0; t < snapshots; ++t) {
        const std::string path =
            (fs::path(folder) / "communities" / (std::to_string(t) + ".txt")).string();
        std::ofstream file = openOutput(path);
        std::vector<std::size_t> order(covers[t].communities.size());
        for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return tracked.ids[t][a] < tracked.ids[t][b];
        });
        for (const std::size_t k : order) {
            file << tracked.ids[t][k] << '\t';
            const NodeList& members = covers[t].communities[k];
            for (std::size_t i = 0; i < members.size(); ++i) {
                if (i > 0) file << ' ';
                file << labelOf(members[i], ids, files.communityFiles[t]);
            }
            file << '\n';
        }
        closeOutput(file, path);
    }

    SeriesPicture picture;
    picture.title = "telvo " + files.snapshots[0] + " " + std::to_string(run.changeFiles) + " " +
                    run.thresholdText + ": " + std::to_string(tracked.lineages) + " lineages, " +
                    std::to_string(tracked.events.size()) + " events";
    std::vector<std::vector<std::uint32_t>> memberCounts(snapshots);
    for (std::size_t t = 0; t < snapshots; ++t) {
        picture.communities.push_back(covers[t].communities.size());
        for (const NodeList& c : covers[t].communities) {
            memberCounts[t].push_back(static_cast<std::uint32_t>(c.size()));
        }
    }
    picture.coverage = coverage;
    picture.events = counts;
    picture.lineages = lineagePaths(tracked.ids, memberCounts, tracked.events);
    const std::string svgPath = (fs::path(folder) / "series.svg").string();
    std::ofstream svg = openOutput(svgPath);
    svg << drawSeries(picture);
    closeOutput(svg, svgPath);

    out << "snapshots = " << snapshots << '\n' << "lineages = " << tracked.lineages << '\n';
    std::array<std::uint64_t, tools::EVENT_KINDS> total{};
    for (const auto& row : counts) {
        for (std::size_t k = 0; k < tools::EVENT_KINDS; ++k) total[k] += row[k];
    }
    for (std::size_t k = 0; k < tools::EVENT_KINDS; ++k) {
        out << tools::eventName(static_cast<tools::EventKind>(k)) << " events = " << total[k]
            << '\n';
    }
    out << "output = " << folder << '\n';
}

}  // namespace telvo::eval
