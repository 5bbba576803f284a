/*
 * Measures how far the covers of a dynamic run have moved from a static recompute, and whether
 * that exceeds what shuffling the edge order does by itself. drift checks its paths, reads the
 * run's covers and starts the static runs, then fills one DriftRow per measured snapshot in two
 * passes: sizes and densities while the graph is replayed in order, agreements in parallel
 * afterwards. The table, the panel and the verdict are computed from those rows alone. In each
 * snapshot's static runs, index 0 is the recompute and the later ones are the shuffled orders.
 */
#include "drift.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <ostream>
#include <sstream>

#include "common/cover.h"
#include "common/ids_map.h"
#include "output_files.h"
#include "score.h"
#include "snapshot_edges.h"

namespace telvo::eval {

namespace fs = std::filesystem;

namespace {

// A dynamic cover is below the order band when its agreement with the recompute is lower than
// every shuffle's by more than rounding.
constexpr double BELOW = 1e-9;

// The names must stay in the order in which cells pushes its values, since nothing else ties a
// value to its column. printTable also looks its columns up by these names.
const char* const DRIFT_HEADER =
    "snapshot\tnodes\tedges\tnmi_max\tomega\torder_nmi_max_low\torder_nmi_max_high"
    "\torder_omega_low\torder_omega_high\tdynamic_communities\trecompute_communities"
    "\tdynamic_coverage\trecompute_coverage\tdynamic_largest\trecompute_largest"
    "\tdynamic_largest_density\trecompute_largest_density";
// Starts with a tab because it is appended directly to DRIFT_HEADER. Its order is that of the
// cells added for a row with truth: dynamic before recompute, NMI max before Omega.
const char* const TRUTH_HEADER =
    "\tdynamic_truth_nmi_max\tdynamic_truth_omega\trecompute_truth_nmi_max"
    "\trecompute_truth_omega";

// The columns printed as a table, a subset of drift.tsv's.
const char* const TABLE_COLUMNS[] = {"snapshot",         "nmi_max",          "omega",
                                     "order_omega_low",  "order_omega_high", "dynamic_largest",
                                     "recompute_largest"};

// Default stream formatting gives up to six significant digits without trailing zeros: 2/3 becomes
// 0.666667 and 0.50 becomes 0.5.
std::string text(double x) {
    std::ostringstream s;
    s << x;
    return s.str();
}

// Two decimals, for the verdict.
std::string fixed(double x) {
    char out[32];
    std::snprintf(out, sizeof out, "%.2f", x);
    return out;
}

// The rounded texts are compared, not the numbers, so 0.912 and 0.914 print as "0.91" and not as
// "0.91-0.91".
std::string range(double low, double high) {
    const std::string a = fixed(low);
    const std::string b = fixed(high);
    return a == b ? a : a + "-" + b;
}

// Starts inverted, with low above high, so the first value taken sets both ends and empty() needs
// no separate flag.
struct Band {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    void take(double x) {
        low = std::min(low, x);
        high = std::max(high, x);
    }
    bool empty() const { return low > high; }
};

// Spans the agreements of the recompute with each shuffled order, for Omega or for NMI max. A row
// without shuffled orders gives an empty band, whose ends are infinite, so callers test for that
// before they print or compare.
Band orderBand(const DriftRow& row, bool omega) {
    Band b;
    for (const Agreement& a : row.order) b.take(omega ? a.omega : a.nmiMax);
    return b;
}

// An empty band still yields a cell, an empty string, so the columns after it keep their places.
std::vector<std::string> cells(const DriftRow& r) {
    const Band nmi = orderBand(r, false);
    const Band omega = orderBand(r, true);
    const auto band = [](const Band& b, bool low) {
        return b.empty() ? std::string() : text(low ? b.low : b.high);
    };
    std::vector<std::string> row = {std::to_string(r.snapshot),
                                    std::to_string(r.nodes),
                                    std::to_string(r.edges),
                                    text(r.dynamic.nmiMax),
                                    text(r.dynamic.omega),
                                    band(nmi, true),
                                    band(nmi, false),
                                    band(omega, true),
                                    band(omega, false),
                                    std::to_string(r.dynamicCover.communities),
                                    std::to_string(r.recomputeCover.communities),
                                    text(r.dynamicCover.coverage),
                                    text(r.recomputeCover.coverage),
                                    std::to_string(r.dynamicCover.largest),
                                    std::to_string(r.recomputeCover.largest),
                                    text(r.dynamicCover.largestDensity),
                                    text(r.recomputeCover.largestDensity)};
    if (r.truth) {
        for (const Agreement* a : {&r.dynamicTruth, &r.recomputeTruth}) {
            row.push_back(text(a->nmiMax));
            row.push_back(text(a->omega));
        }
    }
    return row;
}

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string cell;
    while (std::getline(in, cell, '\t')) out.push_back(cell);
    return out;
}

// Formats the full rows of drift.tsv and then picks columns by index, so the printed values are
// the same texts as in the file.
void printTable(std::ostream& out, const std::vector<DriftRow>& rows) {
    const std::vector<std::string> header = splitTabs(DRIFT_HEADER);
    std::vector<std::vector<std::string>> all = {header};
    for (const DriftRow& r : rows) all.push_back(cells(r));
    std::vector<std::size_t> columns;
    for (const char* name : TABLE_COLUMNS) {
        // Each name in TABLE_COLUMNS must occur in DRIFT_HEADER. For an unknown name the index
        // would be the header's length, past the last column.
        columns.push_back(static_cast<std::size_t>(std::find(header.begin(), header.end(), name) -
                                                   header.begin()));
    }
    // The header row is measured too, so a column is at least as wide as its name.
    std::vector<std::size_t> width(columns.size(), 0);
    for (const auto& row : all) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            width[i] = std::max(width[i], row[columns[i]].size());
        }
    }
    for (const auto& row : all) {
        std::string line;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            line += row[columns[i]];
            // Pads to the column's width plus a gap of two blanks; the last column gets none.
            if (i + 1 < columns.size()) line.append(width[i] - row[columns[i]].size() + 2, ' ');
        }
        line.erase(line.find_last_not_of(' ') + 1);
        out << line << '\n';
    }
}

// The members of a cover as labels (telvo ids as text, or the map's labels).
tools::Cover asLabels(const SnapshotCover& found, const tools::IdsMap* ids, const std::string& name,
                      const std::string& mapPath) {
    tools::Cover cover;
    // The line numbers and empty ids are carried over with the communities, so the converted cover
    // keeps the numbering of the one it came from.
    cover.lines = found.lines;
    cover.emptyLines = found.emptyIds;
    for (const NodeList& c : found.communities) {
        std::vector<std::string> members;
        members.reserve(c.size());
        for (const std::uint32_t v : c) members.push_back(std::to_string(v));
        cover.communities.push_back(std::move(members));
    }
    // Without a map the decimal text of the telvo id is itself the label, so the truth has to name
    // its nodes in the same way.
    return ids == nullptr ? cover : labelledCover(cover, *ids, name, mapPath);
}

Agreement truthAgreement(const tools::Cover& found, const tools::Cover& truth,
                         const std::vector<std::string>& nodes) {
    const Scores s = scoreLabelled(found, truth, nodes, false).scores;
    return {s.nmiMax, s.omega};
}

// The verdict's clause on the largest communities.
std::string giantClause(const std::vector<DriftRow>& rows) {
    double most = 0;
    const DriftRow* at = nullptr;
    bool dynamicLarger = true;
    for (const DriftRow& r : rows) {
        const auto dyn = static_cast<double>(r.dynamicCover.largest);
        const auto rec = static_cast<double>(r.recomputeCover.largest);
        // An empty side has no meaningful ratio, and dividing by it would give infinity or NaN, so
        // the snapshot is left out of this clause.
        if (dyn == 0 || rec == 0) continue;
        // Both directions are tried, so whichever side is larger is seen: 300 against 100 gives 3
        // and 0.33. The strict comparison below keeps the earliest snapshot among equal ratios.
        for (const bool larger : {true, false}) {
            const double ratio = larger ? dyn / rec : rec / dyn;
            if (ratio > most) {
                most = ratio;
                at = &r;
                dynamicLarger = larger;
            }
        }
    }
    // at stays null when no snapshot had members on both sides, and this test also keeps the code
    // below from using it.
    if (at == nullptr || most < GIANT_RATIO) {
        return "the largest communities stay within " + text(GIANT_RATIO) + " times of each other";
    }
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.1f", most);
    const std::uint64_t dyn = at->dynamicCover.largest;
    const std::uint64_t rec = at->recomputeCover.largest;
    // The larger size is named first in either direction: 300 dynamic members against 100 at
    // snapshot 4 read "up to 3.0 times the recompute's (300 against 100 members at snapshot 4)",
    // provided 3 reaches GIANT_RATIO.
    return std::string(dynamicLarger ? "the dynamic largest community is up to "
                                     : "the recompute's largest community is up to ") +
           ratio + (dynamicLarger ? " times the recompute's (" : " times the dynamic one's (") +
           std::to_string(dynamicLarger ? dyn : rec) + " against " +
           std::to_string(dynamicLarger ? rec : dyn) + " members at snapshot " +
           std::to_string(at->snapshot) + ")";
}

// Needs at least one row, or the infinite ends of an empty band would be printed. The text
// continues a sentence whose subject driftVerdict has already written.
std::string agreementClause(const std::vector<const DriftRow*>& rows) {
    Band omega;
    Band nmi;
    for (const DriftRow* r : rows) {
        omega.take(r->dynamic.omega);
        nmi.take(r->dynamic.nmiMax);
    }
    return "agree with a recompute at Omega " + range(omega.low, omega.high) + " (NMI max " +
           range(nmi.low, nmi.high) + ")";
}

std::string bandClause(const std::vector<const DriftRow*>& rows) {
    Band omega;
    for (const DriftRow* r : rows) {
        const Band b = orderBand(*r, true);
        omega.take(b.low);
        omega.take(b.high);
    }
    return "the " + range(omega.low, omega.high) + " that edge order alone gives";
}

}  // namespace

// The graph must stand at the cover's own snapshot, because presence and neighbours are read from
// its current state.
CoverFigures coverFigures(const SnapshotCover& cover, const SnapshotEdges& graph) {
    CoverFigures f;
    f.communities = cover.communities.size();
    const NodeList* largest = nullptr;
    // Indexed by node id, hence one more slot than the largest id in the cover.
    std::vector<bool> seen(largestMember(cover.communities) + std::size_t{1}, false);
    std::uint64_t covered = 0;
    for (const NodeList& c : cover.communities) {
        // Of several communities of the largest size the first is kept, so the density refers to
        // that one.
        if (largest == nullptr || c.size() > largest->size()) largest = &c;
        for (const std::uint32_t v : c) {
            // Communities may overlap, so a node is counted on its first appearance only;
            // otherwise the coverage would grow with the overlap. A member absent from the graph
            // adds nothing.
            if (seen[v]) continue;
            seen[v] = true;
            covered += graph.present(v) ? 1 : 0;
        }
    }
    f.coverage = graph.nodes() == 0
                     ? 0.0
                     : static_cast<double>(covered) / static_cast<double>(graph.nodes());
    if (largest == nullptr) return f;
    f.largest = largest->size();
    // One member makes no pair, and the division below would be by 0, so the density keeps its
    // initial value.
    if (largest->size() < 2) return f;
    std::uint64_t inside = 0;  // link ends inside: 2 e(C)
    for (const std::uint32_t v : *largest) {
        for (const std::uint32_t w : graph.neighbours(v)) {
            // The search needs the members in ascending order. A link between two members is met
            // from both ends and adds 2.
            inside += std::binary_search(largest->begin(), largest->end(), w) ? 1 : 0;
        }
    }
    // Ordered pairs, to fit the doubled link count: three members joined by two links give 4 / 6,
    // about 0.67, and a full triangle gives 6 / 6 = 1.
    const double pairs =
        static_cast<double>(largest->size()) * static_cast<double>(largest->size() - 1);
    f.largestDensity = static_cast<double>(inside) / pairs;
    return f;
}

std::string driftTable(const std::vector<DriftRow>& rows) {
    // The first row decides for the whole table, so the rows must agree on having a truth; drift
    // sets the flag on all of them or on none.
    const bool truth = !rows.empty() && rows.front().truth;
    std::string table = std::string(DRIFT_HEADER) + (truth ? TRUTH_HEADER : "") + '\n';
    for (const DriftRow& r : rows) {
        const std::vector<std::string> row = cells(r);
        for (std::size_t i = 0; i < row.size(); ++i) table += (i == 0 ? "" : "\t") + row[i];
        table += '\n';
    }
    return table;
}

// Words the result in one of four ways: no band to compare with, never below it, below it from
// some snapshot to the end, or below it at scattered snapshots. The sentence on the largest
// communities follows in each case, and the one on the truth when the last row has one.
std::string driftVerdict(const std::vector<DriftRow>& rows) {
    if (rows.empty()) return "no snapshot measured";
    // Snapshot 0 is the static stage's own cover on both sides: the later ones tell.
    std::vector<const DriftRow*> later;
    for (const DriftRow& r : rows) {
        if (r.snapshot > 0) later.push_back(&r);
    }
    // If snapshot 0 is the only one measured it is used after all, since the clauses need a row.
    if (later.empty()) later.push_back(&rows.front());
    const bool banded = !later.front()->order.empty();
    std::vector<bool> below;
    for (const DriftRow* r : later) {
        // Without shuffled orders the band's low end is plus infinity and each row would pass as
        // below it, so banded is tested first.
        below.push_back(banded && r->dynamic.omega < orderBand(*r, true).low - BELOW);
    }
    // Walks back over the unbroken run of below-band snapshots at the end. For no, yes, no, yes,
    // yes it stops at index 3; when the last snapshot is not below, it stays at the size.
    std::size_t from = later.size();
    while (from > 0 && below[from - 1]) --from;
    std::vector<const DriftRow*> drifting;
    for (std::size_t i = 0; i < later.size(); ++i) {
        if (below[i]) drifting.push_back(later[i]);
    }
    std::string verdict;
    if (!banded) {
        verdict = "the dynamic covers " + agreementClause(later) +
                  "; no shuffled orders to set it against (--orders 0)";
    } else if (drifting.empty()) {
        verdict =
            "the dynamic covers " + agreementClause(later) + ", not below " + bandClause(later);
    } else if (from < later.size() && drifting.size() == later.size() - from) {
        // Reached only when the final run holds all the drifting snapshots. No, no, yes, yes gives
        // from = 2 and two drifting of 4 - 2, so the verdict can say "from snapshot". No, yes, no,
        // yes, yes has three drifting but a run of two, and is reported as 3 of 5 snapshots.
        const std::vector<const DriftRow*> tail(later.begin() + static_cast<std::ptrdiff_t>(from),
                                                later.end());
        verdict = "from snapshot " + std::to_string(tail.front()->snapshot) +
                  " on the dynamic covers " + agreementClause(tail) + ", below " + bandClause(tail);
    } else {
        verdict = "at " + std::to_string(drifting.size()) + " of " + std::to_string(later.size()) +
                  " snapshots (the first " + std::to_string(drifting.front()->snapshot) +
                  ") the dynamic covers " + agreementClause(drifting) + ", below " +
                  bandClause(drifting);
    }
    // Takes all rows, snapshot 0 included, unlike the agreement clauses before it.
    verdict += "; " + giantClause(rows);
    const DriftRow& last = rows.back();
    if (last.truth) {
        verdict += "; against the truth at snapshot " + std::to_string(last.snapshot) + ", Omega " +
                   fixed(last.dynamicTruth.omega) + " (dynamic) and " +
                   fixed(last.recomputeTruth.omega) + " (recompute)";
    }
    return verdict;
}

// Turns the rows into parallel series, one entry per measured snapshot. The four band series are
// filled only from rows with shuffled orders, so with --orders 0 they stay empty while the others
// are full.
DriftPanel driftPanel(const std::vector<DriftRow>& rows, std::uint32_t orders, std::uint64_t seed) {
    DriftPanel p;
    for (const DriftRow& r : rows) {
        p.snapshots.push_back(r.snapshot);
        p.nmiMax.push_back(r.dynamic.nmiMax);
        p.omega.push_back(r.dynamic.omega);
        if (!r.order.empty()) {
            const Band nmi = orderBand(r, false);
            const Band omega = orderBand(r, true);
            p.nmiMaxLow.push_back(nmi.low);
            p.nmiMaxHigh.push_back(nmi.high);
            p.omegaLow.push_back(omega.low);
            p.omegaHigh.push_back(omega.high);
        }
        p.largestDynamic.push_back(r.dynamicCover.largest);
        p.largestRecompute.push_back(r.recomputeCover.largest);
    }
    // The caption reads "1 shuffled order, seed 7" or "5 shuffled orders, seed 7".
    p.orders = std::to_string(orders) + " shuffled order" + (orders == 1 ? "" : "s") + ", seed " +
               std::to_string(seed);
    return p;
}

// Cuts the last four characters, the length of an extension such as ".txt", so "g.txt" gives
// "g_drift_" followed by the percentage. A shorter name leaves an empty stem, and the size test
// keeps the subtraction from wrapping.
std::string defaultDriftFolder(const std::string& baseFile, double threshold) {
    const std::size_t stem = baseFile.size() >= 4 ? baseFile.size() - 4 : 0;
    return baseFile.substr(0, stem) + "_drift_" + std::to_string(thresholdPercent(threshold));
}

// The table and the run's figures go to out; notes, warnings and the verdict go to err, so the
// output can be piped on without them.
void drift(const DriftOptions& options, std::ostream& out, std::ostream& err) {
    const RunArguments& run = options.run;
    const RunFiles files = runFiles(run.prefix, run.changeFiles, run.threshold);
    const bool scored = !options.truthPrefix.empty();
    // The map as score-series takes it: given, or the one of the run's telvo-prep series.
    std::string idsPath = options.idsPath;
    // A map is looked for only when there is a truth to score, none was named and noIds is not
    // set. It is announced because the user did not choose it.
    if (scored && idsPath.empty() && !options.noIds) {
        idsPath = seriesMapOf(files.snapshots[0]);
        if (!idsPath.empty()) {
            err << "telvo-eval: note: "
                << defaultMapNote({{"the run of " + files.snapshots[0], idsPath}}) << '\n';
        }
    }
    tools::IdsMap idsMap;
    if (!idsPath.empty()) idsMap = tools::readIdsMap(idsPath);
    // The null pointer, not an empty map, says that there is no map; asLabels and the node loop
    // further down both test it.
    const tools::IdsMap* ids = idsPath.empty() ? nullptr : &idsMap;
    const std::uint32_t threads = options.series.jobs == 0 ? availableCores() : options.series.jobs;
    const std::vector<std::uint32_t> measured =
        measuredSnapshots(run.changeFiles, options.series.every);
    const std::size_t count = measured.size();
    const fs::path folder = options.outDir.empty()
                                ? defaultDriftFolder(files.snapshots[0], run.threshold)
                                : options.outDir;
    {
        // The truth covers and the map are inputs as well, so they are checked together with the
        // run's files. This comes before any static run, so a clash of paths costs no computing.
        std::vector<std::string> more;
        if (!idsPath.empty()) more.push_back(idsPath);
        for (std::size_t i = 0; scored && i < count; ++i) {
            more.push_back(options.truthPrefix + "_" + std::to_string(measured[i]) + ".cover");
        }
        refuseOutputsOverTheRun({(folder / "drift.tsv").string(), (folder / "series.svg").string()},
                                files, more, "; choose another --out");
    }

    // The dynamic covers and the truths first, so that a missing file ends the run before
    // the static runs.
    std::vector<SnapshotCover> dynamic(count);
    std::vector<tools::Cover> truths(scored ? count : 0);
    const auto truthName = [&](std::uint32_t t) {
        return options.truthPrefix + "_" + std::to_string(t) + ".cover";
    };
    std::vector<NodeMismatch> mismatch(count);  // of covers that hardly meet
    // Each task writes only the slots of its own index, and the vectors already have their final
    // size, so no lock is needed.
    parallelFor(count, threads, [&](std::size_t i) {
        const std::string& name = files.communityFiles[measured[i]];
        dynamic[i] = readCommunityFile(name);
        if (!scored) return;
        truths[i] = tools::readCover(truthName(measured[i]));
        // The last argument is true only for a map that was found rather than named by the user.
        mismatch[i] =
            nodeMismatch(asLabels(dynamic[i], ids, name, idsPath), name, truths[i],
                         truthName(measured[i]), ids != nullptr && options.idsPath.empty());
    });
    // Goes through the snapshots in order after the parallel part, so the one reported does not
    // depend on which thread finished first. The loop stops there, giving one warning at most.
    for (std::size_t i = 0; i < count; ++i) {
        if (mismatch[i].text.empty()) continue;
        const std::string text =
            "snapshot " + std::to_string(measured[i]) + ": " + mismatch[i].text;
        err << "telvo-eval: warning: " << refuseFewShared({text, mismatch[i].few}, options.force)
            << '\n';
        break;
    }
    const std::vector<StaticSnapshot> series =
        runStaticSeries(files, run.thresholdText, options.series, err);
    const std::uint32_t orders = options.series.orders;
    std::vector<std::vector<SnapshotCover>> statics(count);
    // Keeps the order of the runs, which the code below depends on when it takes index 0 as the
    // recompute and 1 to orders as the shuffles.
    parallelFor(count, threads, [&](std::size_t i) {
        for (const StaticResult& r : series[i].runs) {
            statics[i].push_back(
                staticCover(r, "the static run on snapshot " + std::to_string(measured[i])));
        }
    });

    // The figures on the graph of each snapshot, replayed once more.
    std::vector<DriftRow> rows(count);
    SnapshotEdges graph;
    // t steps through every snapshot, since the graph is built up change by change, while i waits
    // at the next one to measure. With 0, 5 and 10 measured, changes 1 to 4 are applied without
    // taking figures, and the loop ends after 10. This needs measured in ascending order.
    for (std::uint32_t t = 0, i = 0; i < count; ++t) {
        if (t == 0) {
            graph.readBase(files.snapshots[0]);
        } else {
            graph.applyChanges(files.snapshots[t]);
        }
        if (measured[i] != t) continue;
        DriftRow& row = rows[i];
        row.snapshot = t;
        row.nodes = graph.nodes();
        row.edges = graph.links();
        // Taken now, because the next turn of the loop changes the graph.
        row.dynamicCover = coverFigures(dynamic[i], graph);
        row.recomputeCover = coverFigures(statics[i][0], graph);
        ++i;
    }
    // Runs after the replay because it reads the row.snapshot set there. It works on the saved
    // node lists and not on the graph, so the snapshots can be handled in parallel.
    parallelFor(count, threads, [&](std::size_t i) {
        DriftRow& row = rows[i];
        const std::vector<std::uint32_t>& present = series[i].present;
        row.dynamic = agreement(dynamic[i], statics[i][0], present);
        for (std::uint32_t r = 1; r <= orders; ++r) {
            // The band compares the recompute with its shuffles, not the dynamic cover with them:
            // it shows how much a static result moves when only the edge order changes.
            row.order.push_back(agreement(statics[i][0], statics[i][r], present));
        }
        if (!scored) return;
        row.truth = true;
        std::vector<std::string> nodes;
        for (const std::uint32_t v : present) {
            const std::string* label = ids == nullptr ? nullptr : ids->find(v);
            // With a map, a present node without a label ends the run. Using its number instead
            // would mix two naming schemes in one comparison.
            if (ids != nullptr && label == nullptr) {
                throw tools::InputError(files.snapshots[row.snapshot] + ": telvo id " +
                                        std::to_string(v) + " has no label in " + idsPath);
            }
            nodes.push_back(label == nullptr ? std::to_string(v) : *label);
        }
        const std::string name = files.communityFiles[row.snapshot];
        row.dynamicTruth =
            truthAgreement(asLabels(dynamic[i], ids, name, idsPath), truths[i], nodes);
        // Scored on the same truth and the same node list as the dynamic cover, so the two results
        // can be compared directly.
        row.recomputeTruth = truthAgreement(
            asLabels(statics[i][0], ids,
                     "the recompute of snapshot " + std::to_string(row.snapshot), idsPath),
            truths[i], nodes);
    });

    TrackOptions track;
    track.run = run;
    track.title = options.title;
    // Drawn before the folder is made, so an error while drawing leaves no new folder behind.
    const std::string picture =
        trackedRunPicture(track, driftPanel(rows, orders, options.series.seed));

    std::error_code ec;
    // A folder that already exists is not an error here; only a real failure sets ec.
    fs::create_directories(folder, ec);
    if (ec) {
        throw tools::InputError("cannot make the folder " + folder.string() + ": " + ec.message());
    }
    // Both contents are ready before the set is committed, so nothing remains to be computed
    // between the two files.
    common::OutputSet set = outputFiles();
    set.add((folder / "drift.tsv").string(), driftTable(rows));
    set.add((folder / "series.svg").string(), picture);
    set.commit();

    // Sums of each run's own seconds: the first run of a snapshot counts as recompute, the others
    // as shuffles.
    double recomputeSeconds = 0;
    double shuffleSeconds = 0;
    for (const StaticSnapshot& s : series) {
        for (std::size_t r = 0; r < s.runs.size(); ++r) {
            (r == 0 ? recomputeSeconds : shuffleSeconds) += s.runs[r].seconds;
        }
    }
    printTable(out, rows);
    // Each snapshot has one recompute plus its shuffles: 3 snapshots with 5 orders make 18 runs.
    // The size_t one keeps the sum from being formed in 32 bits where size_t is wider.
    out << "snapshots measured = " << count << '\n'
        << "static runs = " << count * (std::size_t{orders} + 1) << '\n'
        << "orders = " << orders << '\n'
        << "seed = " << options.series.seed << '\n'
        << "recompute time = " << text(recomputeSeconds) << " s\n"
        << "shuffled orders time = " << text(shuffleSeconds) << " s\n"
        << "output = " << folder.string() << '\n';
    err << "telvo-eval drift: " << files.snapshots[0] << ": " << driftVerdict(rows) << '\n';
}

}  // namespace telvo::eval
