#include "sweep.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>

#include "common/capacities.h"
#include "common/cover.h"
#include "common/ids_map.h"
#include "quality.h"
#include "run_files.h"
#include "score.h"
#include "telvo_process.h"
#include "track.h"

namespace telvo::eval {

namespace fs = std::filesystem;

namespace {

// The names in the sweep's folder: telvo's base file (a link) and its one change file.
constexpr const char* BASE_NAME = "sweep_0.txt";
constexpr const char* CHANGE_NAME = "sweep_1.txt";

std::vector<std::string> splitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

bool number(const std::string& text, double& value) { return acceptThreshold(text.c_str(), value); }

std::string shortest(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.12g", value);
    return text;
}

// One item of the list: a threshold or a range.
bool parseItem(const std::string& item, std::vector<Threshold>& out, std::string& why) {
    const std::vector<std::string> parts = splitAt(item, ':');
    double from = 0;
    if (parts.size() == 1) {
        if (!number(item, from)) {
            why = "'" + item + "' is no threshold telvo takes (a number above -1 and below 100)";
            return false;
        }
        out.push_back({item, from});
        return true;
    }
    double to = 0;
    double step = 0;
    if (parts.size() != 3 || !number(parts[0], from) || !number(parts[1], to) ||
        !readThreshold(parts[2].c_str(), step) || !(step > 0) || !std::isfinite(step)) {
        why = "'" + item + "' is no range FROM:TO:STEP of thresholds telvo takes, STEP above 0";
        return false;
    }
    if (from > to) {
        why = "the range '" + item + "' holds no threshold: FROM is above TO";
        return false;
    }
    for (std::size_t i = 0; from + static_cast<double>(i) * step <= to + step * 1e-6; ++i) {
        if (out.size() > MAX_THRESHOLDS) break;
        const std::string text = shortest(from + static_cast<double>(i) * step);
        double value = 0;
        if (!number(text, value)) {
            why = "the range '" + item + "' reaches " + text + ", which telvo does not take";
            return false;
        }
        out.push_back({text, value});
    }
    return true;
}

struct Row {
    Threshold threshold;
    CoverQuality quality;
    Scores scores;
};

// One column of the table: its name, its cell, and which way it is better (+1 higher, -1
// lower, 0 neither).
struct Column {
    const char* name;
    std::function<double(const Row&)> value;
    int better;
};

std::vector<Column> columnsOf(bool truth) {
    std::vector<Column> columns = {
        {"communities", [](const Row& r) { return static_cast<double>(r.quality.communities); }, 0},
        {"coverage", [](const Row& r) { return r.quality.coverage; }, 1},
        {"size_min", [](const Row& r) { return r.quality.sizeMin; }, 0},
        {"size_q1", [](const Row& r) { return r.quality.sizeQ1; }, 0},
        {"size_median", [](const Row& r) { return r.quality.sizeMedian; }, 0},
        {"size_q3", [](const Row& r) { return r.quality.sizeQ3; }, 0},
        {"size_max", [](const Row& r) { return r.quality.sizeMax; }, 0},
        {"overlap", [](const Row& r) { return r.quality.overlap; }, 0},
        {"conductance", [](const Row& r) { return r.quality.conductance; }, -1},
        {"modularity", [](const Row& r) { return r.quality.modularity; }, 1},
    };
    if (truth) {
        columns.push_back({"nmi_max", [](const Row& r) { return r.scores.nmiMax; }, 1});
        columns.push_back({"nmi_lfk", [](const Row& r) { return r.scores.nmiLfk; }, 1});
        columns.push_back({"omega", [](const Row& r) { return r.scores.omega; }, 1});
        columns.push_back({"f1", [](const Row& r) { return r.scores.f1; }, 1});
    }
    return columns;
}

// The first row with the best value of the column; none when every value is 0, where no
// threshold is better than another.
std::optional<std::size_t> bestRow(const std::vector<Row>& rows, const Column& column) {
    const bool allZero =
        std::all_of(rows.begin(), rows.end(), [&](const Row& r) { return column.value(r) == 0; });
    if (column.better == 0 || allZero) return std::nullopt;
    std::size_t best = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const double d = column.value(rows[i]) - column.value(rows[best]);
        if (d * column.better > 0) best = i;
    }
    return best;
}

std::string favoured(const std::vector<Row>& rows, const Column& column) {
    const std::optional<std::size_t> best = bestRow(rows, column);
    return best ? rows[*best].threshold.text : "";
}

std::string cell(double x) {
    std::ostringstream s;
    s << x;
    return s.str();
}

}  // namespace

Recommendation recommend(const std::vector<RowValues>& rows, bool truth) {
    Recommendation r;
    const char* column = truth ? "nmi_max" : "modularity";
    const auto value = [&](const RowValues& row) { return truth ? row.nmiMax : row.modularity; };
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (value(rows[i]) != 0 && (!best || value(rows[i]) > value(rows[*best]))) best = i;
    }
    if (!best) {
        r.reason = std::string("none: ") + column + " is 0 at every threshold";
        return r;
    }
    r.threshold = rows[*best].threshold;
    r.reason = std::string("the highest ") + column + " (" + cell(value(rows[*best])) + ")";
    if (truth) return r;
    // The runner-up: the next best modularity, when it lies within RUNNER_UP_WITHIN.
    std::optional<std::size_t> next;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i != *best && (!next || value(rows[i]) > value(rows[*next]))) next = i;
    }
    if (next && value(rows[*best]) - value(rows[*next]) <= RUNNER_UP_WITHIN) {
        r.runnerUp = rows[*next].threshold;
        r.reason += "; " + r.runnerUp + " is within " + cell(RUNNER_UP_WITHIN) + " of it (" +
                    cell(value(rows[*next])) + ")";
    }
    return r;
}

namespace {

void printTable(std::ostream& out, const std::vector<Row>& rows, bool truth) {
    const std::vector<Column> columns = columnsOf(truth);
    out << "threshold";
    for (const Column& c : columns) out << '\t' << c.name;
    out << '\n';
    for (const Row& r : rows) {
        out << r.threshold.text;
        for (const Column& c : columns) out << '\t' << c.value(r);
        out << '\n';
    }
    out << "favoured";
    for (const Column& c : columns) out << '\t' << favoured(rows, c);
    out << '\n';
    std::vector<RowValues> values;
    for (const Row& r : rows)
        values.push_back({r.threshold.text, r.quality.modularity, r.scores.nmiMax});
    const Recommendation chosen = recommend(values, truth);
    out << "recommended\t" << chosen.threshold << '\t' << chosen.runnerUp << '\t' << chosen.reason
        << '\n';
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// telvo's one-line message of a failed run: its usage line, else the last line that holds an
// error, from the error's label on (a progress line may have no line break yet).
std::string failureOf(const Finished& f) {
    std::string found;
    for (const std::string* stream : {&f.out, &f.err}) {
        for (const std::string& line : splitAt(*stream, '\n')) {
            if (line.rfind("Usage", 0) == 0) return line;
            for (const char* label : {"Error", "error"}) {
                const std::size_t at = line.find(label);
                if (at != std::string::npos) found = line.substr(at);
            }
        }
    }
    if (!found.empty()) return found;
    return f.status < 0 ? "killed by a signal" : "exit status " + std::to_string(f.status);
}

class TelvoRunner {
public:
    TelvoRunner(const std::string& base, bool grow, std::ostream& notes)
        : base_(base), grow_(grow), telvo_(findTelvo()), notes_(notes) {
        const fs::path dir = folder_.path();
        std::error_code ec;
        fs::create_symlink(fs::absolute(base), dir / BASE_NAME, ec);
        if (ec) throw tools::InputError("cannot link " + base + " into " + dir.string());
        std::FILE* empty = std::fopen((dir / CHANGE_NAME).c_str(), "w");
        if (empty == nullptr || std::fclose(empty) != 0) {
            throw tools::InputError("cannot write in " + dir.string());
        }
    }

    // The static stage's communities at this threshold.
    SnapshotCover communities(const Threshold& t) {
        std::vector<std::string> args = {BASE_NAME, "1", t.text};
        if (grow_) args.insert(args.begin(), "--grow");
        const Finished f = runIn(folder_.path(), telvo_, args);
        if (f.status != 0) {
            throw tools::InputError("telvo failed at threshold " + t.text + ": " +
                                    replaceAll(failureOf(f), BASE_NAME, base_));
        }
        for (const std::string& line : splitAt(f.out, '\n')) pass(line, true);
        for (const std::string& line : splitAt(f.err, '\n')) pass(line, false);
        const fs::path dir = folder_.path();
        const std::string name = communityFileName(BASE_NAME, t.value);
        SnapshotCover cover = readCommunityFile((dir / name).string());
        std::error_code ec;
        fs::remove(dir / name, ec);
        fs::remove(dir / communityFileName(CHANGE_NAME, t.value), ec);
        return cover;
    }

private:
    // telvo's warnings about the base file, each once, naming the user's file. The note on
    // thresholds that share a file name concerns the sweep's own folder only.
    void pass(const std::string& line, bool fromStandardOutput) {
        if (line.empty() || line.rfind("Note: the threshold", 0) == 0) return;
        if (fromStandardOutput && line.rfind("Warning", 0) != 0) return;
        const std::string named = replaceAll(line, BASE_NAME, base_);
        if (seen_.insert(named).second) notes_ << named << '\n';
    }

    std::string base_;
    bool grow_;
    std::string telvo_;
    // The guard before the folder: a signal ends the sweep after the folder is removed.
    SignalGuard guard_;
    TemporaryFolder folder_{"sweep"};
    std::ostream& notes_;
    std::set<std::string> seen_;
};

tools::Cover asCover(const SnapshotCover& found) {
    tools::Cover cover;
    cover.lines = found.lines;
    cover.emptyLines = found.emptyIds;
    for (const NodeList& c : found.communities) {
        std::vector<std::string> members;
        for (const std::uint32_t v : c) members.push_back(std::to_string(v));
        cover.communities.push_back(std::move(members));
    }
    return cover;
}

}  // namespace

std::vector<std::string> beyondDefaultCapacities(const GraphReplay& graph) {
    using common::DEFAULT_MAX_COMMON;
    using common::DEFAULT_MAX_DEGREE;
    using common::DEFAULT_MAX_ID;
    const std::vector<std::vector<std::uint32_t>>& adj = graph.adjacency();
    std::vector<std::string> clauses;
    if (adj.size() > std::size_t{DEFAULT_MAX_ID} + 1) {
        clauses.push_back("node id " + std::to_string(adj.size() - 1) + ", above telvo's " +
                          std::to_string(DEFAULT_MAX_ID));
    }
    std::uint32_t heaviest = 0;
    std::size_t links = 0;
    for (std::uint32_t v = 1; v < adj.size(); ++v) {
        if (adj[v].size() > links) {
            heaviest = v;
            links = adj[v].size();
        }
    }
    if (links > DEFAULT_MAX_DEGREE) {
        clauses.push_back("node " + std::to_string(heaviest) + " has " + std::to_string(links) +
                          " links, more than telvo's " + std::to_string(DEFAULT_MAX_DEGREE) +
                          " neighbour entries");
        return clauses;  // the common neighbours need looking at only within the degrees
    }
    std::vector<std::uint32_t> all(adj.size());
    for (std::uint32_t v = 0; v < adj.size(); ++v) all[v] = v;
    if (const auto crowded = common::crowdedEdge(adj, all)) {
        clauses.push_back("node " + std::to_string(crowded->a) + " and node " +
                          std::to_string(crowded->b) + " share " + std::to_string(crowded->common) +
                          " neighbours, more than the " + std::to_string(DEFAULT_MAX_COMMON) +
                          " telvo collects for an edge");
    }
    return clauses;
}

bool parseThresholds(const std::string& text, std::vector<Threshold>& out, std::string& why) {
    out.clear();
    for (const std::string& item : splitAt(text, ',')) {
        if (!parseItem(item, out, why)) return false;
    }
    if (out.size() > MAX_THRESHOLDS) {
        why = "more than " + std::to_string(MAX_THRESHOLDS) + " thresholds";
        return false;
    }
    return true;
}

void sweep(const SweepOptions& options, std::ostream& out, std::ostream& err) {
    const std::string base = baseFileOf(options.base);
    GraphReplay graph;
    graph.readBase(base);
    const bool scored = !options.truthPath.empty();
    std::string idsPath = options.idsPath;
    const bool mapped = scored && idsPath.empty() && !options.noIds;
    if (mapped) {
        idsPath = seriesMapOf(base);
        if (!idsPath.empty()) {
            err << "telvo-eval: note: " << defaultMapNote({{"the communities of " + base, idsPath}})
                << '\n';
        }
    }
    tools::IdsMap idsMap;
    if (!idsPath.empty()) idsMap = tools::readIdsMap(idsPath);
    tools::Cover truth;
    if (scored) truth = tools::readCover(options.truthPath, options.truthReading);
    std::vector<std::string> nodes;
    for (const std::uint32_t v : graph.presentNodes()) {
        const std::string* label = idsMap.find(v);
        if (!idsPath.empty() && label == nullptr) {
            throw tools::InputError(base + ": telvo id " + std::to_string(v) + " has no label in " +
                                    idsPath);
        }
        nodes.push_back(label == nullptr ? std::to_string(v) : *label);
    }

    bool grow = options.grow;
    if (!grow) {
        const std::vector<std::string> beyond = beyondDefaultCapacities(graph);
        grow = !beyond.empty();
        for (std::size_t i = 0; i < beyond.size(); ++i) {
            err << (i ? "; "
                      : "telvo-eval: note: " + base +
                            " is beyond telvo's default capacities, so the sweep runs "
                            "telvo --grow: ")
                << beyond[i];
        }
        if (grow) err << '\n';
    }
    TelvoRunner telvo(base, grow, err);
    std::vector<Row> rows;
    bool warned = false;
    const auto start = std::chrono::steady_clock::now();
    for (const Threshold& t : options.thresholds) {
        if (options.progress) {
            const std::chrono::duration<double> since = std::chrono::steady_clock::now() - start;
            // The cursor goes back to the start, so that a note printed meanwhile overwrites it.
            err << '\r'
                << sweepProgress(t.text, rows.size() + 1, options.thresholds.size(), since.count())
                << "\033[K\r" << std::flush;
        }
        const SnapshotCover found = telvo.communities(t);
        Row row{t, coverQuality(found.communities, graph), {}};
        if (scored) {
            const std::string name = "telvo's communities at " + t.text;
            tools::Cover cover = asCover(found);
            if (!idsPath.empty()) cover = labelledCover(cover, idsMap, name, idsPath);
            const std::string warning = refuseFewShared(
                nodeMismatch(cover, name, truth, options.truthPath, mapped && !idsPath.empty()),
                options.force);
            if (!warning.empty() && !warned) {
                err << "telvo-eval: warning: " << warning << '\n';
                warned = true;
            }
            row.scores = scoreLabelled(cover, truth, nodes, options.singletons).scores;
        }
        rows.push_back(row);
        stopIfInterrupted();
    }
    if (options.progress) err << "\r\033[K" << std::flush;
    printTable(out, rows, scored);
}

std::string sweepProgress(const std::string& threshold, std::size_t index, std::size_t total,
                          double seconds) {
    char time[32];
    std::snprintf(time, sizeof time, "%.1f s", seconds);
    return "telvo-eval sweep: threshold " + threshold + ", " + std::to_string(index) + " of " +
           std::to_string(total) + " (" + time + ")";
}

}  // namespace telvo::eval
