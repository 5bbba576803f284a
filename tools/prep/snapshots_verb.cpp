// telvo-prep snapshots: full snapshots G0 G1 ... (edge lists of any usual form, labels
// shared across the files) become a base file (G0) and one change file per later snapshot,
// each holding exactly the difference from the snapshot before: edge and node removals,
// node arrivals, edge arrivals (see changes.h for their order).
#include <algorithm>
#include <ostream>
#include <unordered_map>
#include <unordered_set>

#include "prep/changes.h"
#include "prep/input.h"
#include "prep/output.h"
#include "prep/prep.h"
#include "prep/series.h"

namespace telvo::prep {

void runSnapshots(const SnapshotsOptions& o, std::ostream& out, std::ostream& err) {
    const auto last = static_cast<std::uint32_t>(o.inputs.size() - 1);
    checkPrefix(o.prefix, last);
    const SeriesTarget target = seriesTarget(o.prefix, last, true, o.inputs, o.series);
    staleFiles(target);  // refuses before anything is read
    const bool canonical = !o.series.keepOrder;
    EdgeReader reader(o.series.read, canonical);
    std::vector<ReadEdges> lists;
    lists.reserve(o.inputs.size());
    for (const std::string& input : o.inputs) {
        lists.push_back(reader.read(input));
        noteInput(lists.back().form, 2, err);
    }
    {
        std::vector<ReadEdges*> all;
        for (ReadEdges& l : lists) all.push_back(&l);
        reader.finish(all);
    }
    const LabelTable& labels = reader.labels;
    std::vector<DistinctEdges> read;
    read.reserve(lists.size());
    for (ReadEdges& l : lists) read.push_back(distinctEdges(l, canonical));
    noteLookalikeLabels(labels, err);
    const std::size_t size = labels.size();

    CapReport caps;
    std::vector<char> keep;
    if (o.caps.maxNodes != 0) {
        // The nodes with the most links over all snapshots together.
        std::unordered_set<std::uint64_t> seen;
        std::vector<Edge> all;
        for (const DistinctEdges& d : read) {
            for (const Edge& e : d.edges) {
                if (seen.insert(edgeKey(e.a, e.b)).second) all.push_back(e);
            }
        }
        keep = nodesKept(all, size, o.caps.maxNodes, caps);
    }

    // Snapshot by snapshot: the edges kept last time that are still there stay; the new
    // ones are admitted in the order of read (sorted, or with --keep-order the file's), under
    // --max-degree while both ends have room.
    Series series(size, last, canonical);
    std::unordered_map<std::uint64_t, Edge> kept;  // the last snapshot's edges
    std::vector<Edge> keptOrder;                   // the same, in its file's order
    std::vector<std::uint32_t> degree(size, 0);
    std::vector<std::uint32_t> degreePrev(size, 0);
    for (std::uint32_t k = 0; k <= last; ++k) {
        std::vector<Edge> current;
        for (const Edge& e : read[k].edges) {
            if (keep.empty() || (keep[e.a] && keep[e.b])) current.push_back(e);
        }
        std::unordered_map<std::uint64_t, Edge> next;
        next.reserve(current.size());
        std::fill(degree.begin(), degree.end(), 0);
        std::vector<char> staying(current.size(), 0);
        for (std::size_t i = 0; i < current.size(); ++i) {
            const auto it = kept.find(edgeKey(current[i].a, current[i].b));
            if (it == kept.end()) continue;
            staying[i] = 1;
            ++degree[current[i].a];
            ++degree[current[i].b];
        }
        DegreeCap cap(size, o.caps.maxDegree);
        WindowDiff diff;
        std::vector<Edge> nextOrder;
        for (std::size_t i = 0; i < current.size(); ++i) {
            const std::uint64_t key = edgeKey(current[i].a, current[i].b);
            if (staying[i]) {
                const Edge& before = kept.at(key);  // keeps the orientation it came with
                next.emplace(key, before);
                nextOrder.push_back(before);
            } else if (cap.admit(degree, current[i], caps)) {
                next.emplace(key, current[i]);
                nextOrder.push_back(current[i]);
                diff.added.push_back(current[i]);
            }
        }
        for (const Edge& e : keptOrder) {
            if (next.find(edgeKey(e.a, e.b)) == next.end()) diff.removed.push_back(e);
        }
        // Nodes that leave, in the order they first stand in the snapshot before.
        for (const Edge& e : keptOrder) {
            for (const NodeIndex v : {e.a, e.b}) {
                if (degreePrev[v] > 0 && degree[v] == 0) {
                    diff.removedNodes.push_back(v);
                    degreePrev[v] = 0;
                }
            }
        }
        if (canonical) std::sort(diff.removedNodes.begin(), diff.removedNodes.end());
        degreePrev = degree;
        addSnapshot(series, k, diff);
        kept = std::move(next);
        keptOrder = std::move(nextOrder);
    }

    const IdMap ids = seriesIds(series, labels);
    const std::uint64_t nodes = ids.nodeOf.size();
    const std::vector<std::string> beyond = series.capacities.beyond(
        labels, nodes, "over all snapshots (a node keeps its id in every one)",
        [&](std::uint32_t k) { return " in " + o.inputs[k]; });

    Table table = snapshotTable({"input"});
    for (std::uint32_t k = 0; k <= last; ++k) {
        addSnapshotRow(table, series, o.prefix, k, {o.inputs[k]});
    }
    const std::vector<std::string> removed = writeSeries(series, target, labels, ids, table);

    std::uint64_t reversed = 0, repeated = 0, selfLoops = 0;
    for (const DistinctEdges& d : read) {
        reversed += d.reversed;
        repeated += d.repeated;
        selfLoops += d.selfLoops;
    }
    // Before the summary: standard error is tied to standard output, so a note written after
    // it would flush it there, and a failed flush would lose its reason.
    err << growNote(beyond);
    out << o.inputs.size() << " snapshots, " << nodes << " nodes in all\n";
    out << "reversed pairs dropped = " << reversed
        << " (the other orientation of an edge read before)\n";
    out << "repeated pairs dropped = " << repeated << " (an edge read before)\n";
    out << "self-loops dropped = " << selfLoops << "\n";
    printCaps(o.caps, caps, out);
    out << table.aligned();
    printRemoved(removed, out);
    printSeriesWritten(o.prefix, last, !beyond.empty(), out);
}

}  // namespace telvo::prep
