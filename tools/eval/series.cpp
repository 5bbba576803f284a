#include "series.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <ostream>
#include <sstream>

#include "common/cover.h"
#include "common/ids_map.h"
#include "common/same_file.h"
#include "common/series_commit.h"
#include "common/series_manifest.h"
#include "output_files.h"
#include "quality.h"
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

// nodes: with a link; nonempty_communities: the communities the file lists; telvo_num_com:
// telvo's numCOM, the lines of its file, empty ids included; mean_density: the true mean over
// the non-empty communities; delta and telvo_avg_density: telvo's "Delta[" and "Avg density = "
// (Delta divided by numCOM) from --log.
const char* const SUMMARY_HEADER =
    "snapshot\tnodes\tedges\tnonempty_communities\tempty_ids\tcoverage\tmean_size\tlargest"
    "\tmean_memberships\tmean_density\tbirths\tdeaths\tcontinuations\tgrowths\tcontractions"
    "\tmerges\tsplits\tdelta\ttelvo_num_com\ttelvo_avg_density";

// The columns of the table track prints, a subset of the summary's.
const char* const TABLE_COLUMNS[] = {
    "snapshot",  "nodes",        "edges",         "nonempty_communities", "empty_ids",
    "mean_size", "mean_density", "telvo_num_com", "telvo_avg_density"};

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
        // A log saved on Windows ends its lines in carriage returns and line feeds.
        while (!line.empty() && line.back() == '\r') line.pop_back();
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

struct SnapshotFigures {
    std::uint64_t covered = 0;  // distinct members
    std::uint64_t coveredPresent = 0;
    std::uint64_t memberships = 0;  // sum of sizes
    std::uint64_t largest = 0;
    double meanDensity = 0;
};

SnapshotFigures figuresOf(const SnapshotCover& cover, const GraphReplay& graph) {
    SnapshotFigures f;
    std::vector<bool> seen(largestMember(cover.communities) + std::size_t{1}, false);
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
    f.meanDensity = meanDensity(cover.communities, graph);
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

std::string defaultTrackFolder(const std::string& baseFile, double threshold, Covers covers) {
    const std::size_t stem = baseFile.size() >= 4 ? baseFile.size() - 4 : 0;
    return baseFile.substr(0, stem) + (covers == Covers::Static ? "_track_static_" : "_track_") +
           std::to_string(thresholdPercent(threshold));
}

void scoreSeries(const ScoreSeriesOptions& options, std::ostream& out, std::ostream& warnings) {
    const RunFiles files =
        runFiles(options.run.prefix, options.run.changeFiles, options.run.threshold);
    // The truths of a telvo-gen series are taken only whole, as its manifest lists them.
    std::vector<std::string> truths;
    for (std::uint32_t t = 0; t < files.snapshots.size(); ++t) {
        truths.push_back(truthCoverName(options.truthPrefix, t));
    }
    common::checkManifestIfAny(common::manifestPath(options.truthPrefix), truths);
    std::string idsPath = options.idsPath;
    if (idsPath.empty() && !options.noIds) {
        idsPath = seriesMapOf(files.snapshots[0]);
        if (!idsPath.empty()) {
            warnings << "telvo-eval: note: "
                     << defaultMapNote({{"the run of " + files.snapshots[0], idsPath}}) << '\n';
        }
    }
    tools::IdsMap idsMap;
    if (!idsPath.empty()) idsMap = tools::readIdsMap(idsPath);
    const tools::IdsMap* ids = idsPath.empty() ? nullptr : &idsMap;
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
        if (ids != nullptr) found = labelledCover(found, *ids, foundPath, idsPath);
        const std::string truthPath = truthCoverName(options.truthPrefix, t);
        const tools::Cover truth = tools::readCover(truthPath, options.truthReading);
        std::vector<std::string> nodes;
        for (const std::uint32_t v : graph.presentNodes()) {
            nodes.push_back(labelOf(v, ids, files.snapshots[t]));
        }
        const bool mapped = ids != nullptr && options.idsPath.empty();
        const NodeMismatch mismatch = nodeMismatch(found, foundPath, truth, truthPath, mapped);
        if (!mismatch.text.empty()) {
            const std::string text = "snapshot " + std::to_string(t) + ": " + mismatch.text;
            refuseFewShared({text, mismatch.few}, options.force);
            if (!warned) warnings << "telvo-eval: warning: " << text << '\n';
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

namespace {

// Everything track reads: the covers of every snapshot, the graph's size and the cover's
// figures at each, and telvo's own lines.
struct TrackedRun {
    RunFiles files;
    std::vector<SnapshotCover> covers;
    std::vector<GraphSize> sizes;
    std::vector<SnapshotFigures> figures;
    LogLines log;
};

TrackedRun readRun(const TrackOptions& options) {
    const RunArguments& run = options.run;
    TrackedRun r;
    r.files = runFiles(run.prefix, run.changeFiles, run.threshold, options.covers);
    if (!options.logPath.empty()) r.log = readLog(options.logPath);
    GraphReplay graph;
    for (std::size_t t = 0; t < r.files.snapshots.size(); ++t) {
        if (t == 0) {
            graph.readBase(r.files.snapshots[0]);
        } else {
            graph.applyChanges(r.files.snapshots[t]);
        }
        r.covers.push_back(readCommunityFile(r.files.communityFiles[t]));
        r.sizes.push_back(graph.size());
        r.figures.push_back(figuresOf(r.covers.back(), graph));
        const auto logged = r.log.numCom.find(static_cast<std::uint32_t>(t));
        const std::uint64_t lines = r.covers.back().communities.size() + r.covers.back().emptyIds;
        if (logged != r.log.numCom.end() && logged->second != std::to_string(lines)) {
            std::cerr << "telvo-eval: warning: the log gives numCOM = " << logged->second
                      << " for snapshot " << t << ", but " << r.files.communityFiles[t] << " has "
                      << lines << " lines (is it the log of this run?)\n";
        }
    }
    return r;
}

using EventCounts = std::vector<std::array<std::uint64_t, tools::EVENT_KINDS>>;

EventCounts countEvents(const std::vector<tools::Event>& events, std::size_t snapshots) {
    EventCounts counts(snapshots);
    for (auto& row : counts) row.fill(0);
    for (const tools::Event& e : events) ++counts[e.snapshot][static_cast<std::size_t>(e.kind)];
    return counts;
}

std::string text(double x) {
    std::ostringstream s;
    s << x;
    return s.str();
}

std::string logged(const std::map<std::uint32_t, std::string>& lines, std::size_t t) {
    const auto it = lines.find(static_cast<std::uint32_t>(t));
    return it == lines.end() ? "" : it->second;
}

// The summary's cells, one row per snapshot, in SUMMARY_HEADER's order.
std::vector<std::vector<std::string>> summaryRows(const TrackedRun& r, const EventCounts& counts) {
    std::vector<std::vector<std::string>> rows;
    for (std::size_t t = 0; t < r.covers.size(); ++t) {
        const SnapshotCover& cover = r.covers[t];
        const SnapshotFigures& f = r.figures[t];
        const std::uint64_t n = cover.communities.size();
        std::vector<std::string> row = {std::to_string(t),
                                        std::to_string(r.sizes[t].nodes),
                                        std::to_string(r.sizes[t].edges),
                                        std::to_string(n),
                                        std::to_string(cover.emptyIds),
                                        text(ratio(f.coveredPresent, r.sizes[t].nodes)),
                                        text(ratio(f.memberships, n)),
                                        std::to_string(f.largest),
                                        text(ratio(f.memberships, f.covered)),
                                        text(f.meanDensity)};
        for (const std::uint64_t c : counts[t]) row.push_back(std::to_string(c));
        row.push_back(logged(r.log.delta, t));
        row.push_back(std::to_string(n + cover.emptyIds));
        row.push_back(logged(r.log.avgDensity, t));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> cells;
    std::istringstream in(line);
    std::string cell;
    while (std::getline(in, cell, '\t')) cells.push_back(cell);
    return cells;
}

std::string summaryText(const std::vector<std::vector<std::string>>& rows) {
    std::string text = std::string(SUMMARY_HEADER) + '\n';
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) text += (i == 0 ? "" : "\t") + row[i];
        text += '\n';
    }
    return text;
}

// TABLE_COLUMNS of the summary, in aligned columns.
void printTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows) {
    const std::vector<std::string> header = splitTabs(SUMMARY_HEADER);
    std::vector<std::size_t> columns;
    for (const char* name : TABLE_COLUMNS) {
        columns.push_back(static_cast<std::size_t>(std::find(header.begin(), header.end(), name) -
                                                   header.begin()));
    }
    std::vector<std::size_t> width;
    for (const std::size_t c : columns) {
        std::size_t w = header[c].size();
        for (const auto& row : rows) w = std::max(w, row[c].size());
        width.push_back(w);
    }
    const auto line = [&](const std::vector<std::string>& cells) {
        std::string l;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const std::string& cell = cells[columns[i]];
            l += cell;
            if (i + 1 < columns.size()) l.append(width[i] - cell.size() + 2, ' ');
        }
        l.erase(l.find_last_not_of(' ') + 1);
        out << l << '\n';
    };
    line(header);
    for (const auto& row : rows) line(row);
}

// communities/<t>.txt: "<stable id><TAB><members>", ascending ids; the members separated by
// tabs when a label holds a blank (a line of one member then ends with a tab, so that the
// reader sees the form on every file), as telvo-prep back writes them.
std::string communityText(const SnapshotCover& cover, const std::vector<std::uint32_t>& ids,
                          const tools::IdsMap* labels, const std::string& file) {
    const bool tabs = labels != nullptr && labels->blankInLabels();
    std::vector<std::size_t> order(cover.communities.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return ids[a] < ids[b]; });
    std::string text;
    for (const std::size_t k : order) {
        text += std::to_string(ids[k]) + '\t';
        const NodeList& members = cover.communities[k];
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (i > 0) text += tabs ? '\t' : ' ';
            text += labelOf(members[i], labels, file);
        }
        text += tabs && members.size() == 1 ? "\t\n" : "\n";
    }
    return text;
}

std::string pictureText(const TrackOptions& options, const TrackedRun& r, const Tracked& tracked,
                        const EventCounts& counts, const DriftPanel* drift = nullptr) {
    SeriesPicture picture;
    const std::string command =
        options.covers == Covers::Static ? "telvo-eval recompute " : "telvo ";
    const std::string run = options.title.empty() ? command + r.files.snapshots[0] + " " +
                                                        std::to_string(options.run.changeFiles) +
                                                        " " + options.run.thresholdText
                                                  : options.title;
    picture.title = run + ": " + std::to_string(tracked.lineages) + " lineages, " +
                    std::to_string(tracked.events.size()) + " events";
    std::vector<std::vector<std::uint32_t>> memberCounts(r.covers.size());
    for (std::size_t t = 0; t < r.covers.size(); ++t) {
        picture.communities.push_back(r.covers[t].communities.size());
        picture.coverage.push_back(ratio(r.figures[t].coveredPresent, r.sizes[t].nodes));
        for (const NodeList& c : r.covers[t].communities) {
            memberCounts[t].push_back(static_cast<std::uint32_t>(c.size()));
        }
    }
    picture.events = counts;
    picture.lineages = lineagePaths(tracked.ids, memberCounts, tracked.events);
    if (drift != nullptr) picture.drift = *drift;
    return drawSeries(picture);
}

// Refuses (before anything is written) a run whose files to write or remove are, under any
// name, files it reads: a --log given as out/summary.tsv would be replaced by the summary, one
// at out/communities/12.txt removed as a file of an earlier, longer run.
void refuseInputsAmongOutputs(const TrackOptions& options, const RunFiles& run,
                              const common::OutputSet& files,
                              const std::vector<std::string>& stale) {
    std::vector<std::string> inputs = run.snapshots;
    inputs.insert(inputs.end(), run.communityFiles.begin(), run.communityFiles.end());
    for (const std::string* named : {&options.logPath, &options.idsPath}) {
        if (!named->empty()) inputs.push_back(*named);
    }
    std::vector<std::string> outputs;
    for (const auto& [path, text] : files.files()) outputs.push_back(path);
    const std::size_t written = outputs.size();
    outputs.insert(outputs.end(), stale.begin(), stale.end());
    const auto same = common::outputThatIsAnInput(inputs, outputs);
    if (!same) return;
    const std::string& input = inputs[same->input];
    const std::string what = input == options.logPath   ? " (--log)"
                             : input == options.idsPath ? " (--ids)"
                                                        : "";
    const std::string& output = outputs[same->output];
    const bool named = fs::path(output).lexically_normal() == fs::path(input).lexically_normal();
    throw common::ConflictError(
        output +
        (named ? " is an input of this run" + what + " and"
               : " leads to " + input + ", an input of this run" + what + ", and") +
        " would be " +
        (same->output < written ? "replaced" : "removed as a file of an earlier, longer run") +
        "; choose another --out");
}

}  // namespace

void track(const TrackOptions& options, std::ostream& out) {
    tools::IdsMap idsMap;
    if (!options.idsPath.empty()) idsMap = tools::readIdsMap(options.idsPath);
    const tools::IdsMap* ids = options.idsPath.empty() ? nullptr : &idsMap;
    const TrackedRun r = readRun(options);
    const std::size_t snapshots = r.covers.size();
    const Tracked tracked = trackSeries(r.covers, options.jaccard, options.resize);
    const EventCounts counts = countEvents(tracked.events, snapshots);
    const std::vector<std::vector<std::string>> rows = summaryRows(r, counts);

    const fs::path folder =
        options.outDir.empty()
            ? defaultTrackFolder(r.files.snapshots[0], options.run.threshold, options.covers)
            : options.outDir;
    common::OutputSet files = outputFiles();
    std::ostringstream events;
    tools::writeEvents(events, tracked.events);
    files.add((folder / "events.tsv").string(), events.str());
    files.add((folder / "summary.tsv").string(), summaryText(rows));
    for (std::size_t t = 0; t < snapshots; ++t) {
        files.add((folder / "communities" / (std::to_string(t) + ".txt")).string(),
                  communityText(r.covers[t], tracked.ids[t], ids, r.files.communityFiles[t]));
    }
    files.add((folder / "series.svg").string(), pictureText(options, r, tracked, counts));
    const std::string communities = (folder / "communities").string();
    refuseInputsAmongOutputs(options, r.files, files, numberedAbove(communities, snapshots - 1));
    std::error_code ec;
    fs::create_directories(folder / "communities", ec);
    if (ec) {
        throw tools::InputError("cannot make the folder " + folder.string() + ": " + ec.message());
    }
    common::SeriesCommit commit;
    commit.manifest = trackManifestPath(folder.string());
    commit.header = common::TRACK_MANIFEST;
    commit.command = options.command;
    commit.staleFiles = [&] {
        // Under the lock again: the inputs may not be among the files to remove.
        std::vector<std::string> stale = numberedAbove(communities, snapshots - 1);
        refuseInputsAmongOutputs(options, r.files, files, stale);
        return stale;
    };
    const std::vector<std::string> stale = common::commitSeries(files, commit);

    printTable(out, rows);
    out << "snapshots = " << snapshots << '\n' << "lineages = " << tracked.lineages << '\n';
    std::array<std::uint64_t, tools::EVENT_KINDS> total{};
    for (const auto& row : counts) {
        for (std::size_t k = 0; k < tools::EVENT_KINDS; ++k) total[k] += row[k];
    }
    for (std::size_t k = 0; k < tools::EVENT_KINDS; ++k) {
        out << tools::eventName(static_cast<tools::EventKind>(k)) << " events = " << total[k]
            << '\n';
    }
    out << "stale files removed = " << stale.size() << '\n';
    out << "output = " << folder.string() << '\n';
}

std::string trackedRunPicture(const TrackOptions& options, const DriftPanel& drift) {
    const TrackedRun r = readRun(options);
    const Tracked tracked = trackSeries(r.covers, options.jaccard, options.resize);
    return pictureText(options, r, tracked, countEvents(tracked.events, r.covers.size()), &drift);
}

}  // namespace telvo::eval
