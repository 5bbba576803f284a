// telvo-prep static: one edge list in any usual form becomes a base file, an empty first
// change file (so that `telvo PREFIX_0.txt 1 T` runs) and the label map.
#include <algorithm>
#include <ostream>

#include "common/series_manifest.h"
#include "prep/capacities.h"
#include "prep/changes.h"
#include "prep/input.h"
#include "prep/output.h"
#include "prep/prep.h"
#include "prep/series.h"

namespace telvo::prep {

void runStatic(const StaticOptions& options, std::ostream& out, std::ostream& err) {
    checkPrefix(options.prefix, 1);
    const SeriesTarget target =
        seriesTarget(options.prefix, 1, false, {options.input}, options.series);
    staleFiles(target);  // refuses before anything is read
    const bool canonical = !options.series.keepOrder;
    // The file is not kept: its lines go straight into pairs of label indices.
    EdgeReader reader(options.series.read, canonical);
    ReadEdges list = reader.read(options.input);
    noteInput(list.form, 2, err);
    reader.finish({&list});
    const LabelTable& labels = reader.labels;
    // The caps, and the file, take the edges in an order that does not depend on the lines'.
    DistinctEdges read = distinctEdges(list, canonical);
    const std::uint64_t edgeLines =
        read.edges.size() + read.selfLoops + read.repeated + read.reversed;
    noteLookalikeLabels(labels, err);

    CapReport caps;
    std::vector<Edge>& edges = read.edges;
    {
        std::vector<char> keep;
        if (options.caps.maxNodes != 0) {
            keep = nodesKept(edges, labels.size(), options.caps.maxNodes, caps);
        }
        std::vector<std::uint32_t> degree;
        if (options.caps.maxDegree != 0 || !keep.empty()) degree.assign(labels.size(), 0);
        DegreeCap cap(options.caps.maxDegree != 0 ? labels.size() : 0, options.caps.maxDegree);
        // The edges admitted, in place.
        std::size_t kept = 0;
        for (const Edge& e : edges) {
            if (!keep.empty() && (!keep[e.a] || !keep[e.b])) continue;
            if (degree.empty() || cap.admit(degree, e, caps)) edges[kept++] = e;
        }
        edges.resize(kept);
    }
    CapacityWatch capacities;
    capacities.base(edges, labels.size());
    IdMap ids;
    {
        std::vector<char> used(labels.size(), 0);
        for (const Edge& e : edges) used[e.a] = used[e.b] = 1;
        ids = assignIds(labels, used);
    }
    const std::uint64_t nodes = ids.nodeOf.size();
    const std::vector<std::string> beyond =
        capacities.beyond(labels, nodes, "in " + options.input,
                          [&](std::uint32_t) { return " in " + options.input; });

    // Each file goes straight to its temporary file: none is held whole.
    OutputSet files;
    const std::string base = snapshotFile(options.prefix, 0);
    {
        StreamedText text(base);
        writeEdges(edges, ids.idOf, text);
        text.addTo(files);
    }
    const std::uint64_t edgeCount = edges.size();
    std::vector<Edge>().swap(edges);
    std::vector<std::uint32_t>().swap(ids.idOf);
    files.add(snapshotFile(options.prefix, 1), "");
    {
        StreamedText text(idsFile(options.prefix));
        writeIdsMap(labels, ids, text);
        text.addTo(files);
    }
    const std::vector<std::string> removed = files.commitSeries(target);

    // Before the summary: standard error is tied to standard output, so a note written after
    // it would flush it there, and a failed flush would lose its reason.
    err << growNote(beyond);
    out << options.input << ": " << edgeLines << " edge lines, " << list.form.commentLines
        << " comment lines\n";
    out << "nodes = " << nodes << "\n";
    out << "edges = " << edgeCount << "\n";
    out << "reversed pairs dropped = " << read.reversed
        << " (the other orientation of an edge read before)\n";
    out << "repeated pairs dropped = " << read.repeated << " (an edge read before)\n";
    out << "self-loops dropped = " << read.selfLoops << "\n";
    printCaps(options.caps, caps, out);
    printRemoved(removed, out);
    out << "wrote " << base << ", " << snapshotFile(options.prefix, 1) << " (empty), "
        << idsFile(options.prefix) << ", " << common::manifestPath(options.prefix) << "\n";
    out << nextCommands(options.prefix, 1, !beyond.empty());
}

}  // namespace telvo::prep
