#include "prep/series.h"

#include <algorithm>
#include <ostream>

#include "common/series_manifest.h"

namespace telvo::prep {

void addSnapshot(Series& series, std::uint32_t k, const WindowDiff& diff) {
    if (k > 0) {
        series.counts[k] = series.writer.write(diff, series.files[k]);
        series.capacities.change(series.writer, diff.added, series.counts[k], k);
        return;
    }
    series.base = diff.added;
    for (const Edge& e : series.base) series.writer.addBaseEdge(e);
    series.capacities.base(series.base, series.writer.adjacency().size());
    series.counts[0].nodes = series.writer.nodes();
    series.counts[0].edges = series.writer.edges();
}

IdMap seriesIds(const Series& series, const LabelTable& labels) {
    std::vector<char> used(labels.size(), 0);
    for (const Edge& e : series.base) used[e.a] = used[e.b] = 1;
    for (const auto& records : series.files) {
        for (const Record& r : records) {
            used[r.a] = 1;
            if (r.kind != Record::NodeRemoval) used[r.b] = 1;
        }
    }
    return assignIds(labels, used);
}

Table snapshotTable(const std::vector<std::string>& ownColumns) {
    Table table;
    table.header = {"snapshot", "file"};
    table.header.insert(table.header.end(), ownColumns.begin(), ownColumns.end());
    for (const char* count :
         {"nodes", "edges", "node_arrivals", "edge_arrivals", "edge_removals", "node_removals"}) {
        table.header.emplace_back(count);
    }
    return table;
}

void addSnapshotRow(Table& table, const Series& series, const std::string& prefix, std::uint32_t k,
                    const std::vector<std::string>& own) {
    const ChangeCounts& x = series.counts[k];
    std::vector<std::string> row = {std::to_string(k), snapshotFile(prefix, k)};
    row.insert(row.end(), own.begin(), own.end());
    for (const std::uint64_t count :
         {x.nodes, x.edges, x.nodeArrivals, x.edgeArrivals, x.edgeRemovals, x.nodeRemovals}) {
        row.push_back(std::to_string(count));
    }
    table.rows.push_back(std::move(row));
}

SeriesTarget seriesTarget(const std::string& prefix, std::uint32_t last, bool table,
                          const std::vector<std::string>& inputs, const SeriesOptions& options) {
    SeriesTarget target;
    target.prefix = prefix;
    target.last = last;
    target.table = table;
    target.inputs = inputs;
    target.force = options.force;
    target.command = options.command;
    return target;
}

void writeIdsMap(const LabelTable& labels, const IdMap& ids, StreamedText& out) {
    for (std::size_t k = 0; k < ids.nodeOf.size(); ++k) {
        out.number(k + 1);
        out.put('\t');
        out.text(labels.label(ids.nodeOf[k]));
        out.put('\n');
    }
}

std::vector<std::string> writeSeries(const Series& series, const SeriesTarget& target,
                                     const LabelTable& labels, const IdMap& ids,
                                     const Table& table) {
    const std::string& prefix = target.prefix;
    OutputSet output;
    {
        StreamedText base(snapshotFile(prefix, 0));
        writeEdges(series.base, ids.idOf, base);
        base.addTo(output);
    }
    for (std::uint32_t k = 1; k < series.files.size(); ++k) {
        StreamedText change(snapshotFile(prefix, k));
        writeRecords(series.files[k], ids.idOf, change);
        change.addTo(output);
    }
    StreamedText map(idsFile(prefix));
    writeIdsMap(labels, ids, map);
    map.addTo(output);
    output.add(tableFile(prefix), table.tsv());
    return output.commitSeries(target);
}

void printRemoved(const std::vector<std::string>& removed, std::ostream& out) {
    if (removed.empty()) return;
    constexpr std::size_t NAMED = 3;
    out << "removed " << removed.size() << " files of an earlier series:";
    for (std::size_t i = 0; i < removed.size() && i < NAMED; ++i) {
        out << (i ? ", " : " ") << removed[i];
    }
    if (removed.size() > NAMED) out << " and " << removed.size() - NAMED << " more";
    out << "\n";
}

void printSeriesWritten(const std::string& prefix, std::uint32_t last, bool grow,
                        std::ostream& out) {
    out << "wrote " << snapshotFile(prefix, 0) << " .. " << snapshotFile(prefix, last) << ", "
        << idsFile(prefix) << ", " << tableFile(prefix) << ", " << common::manifestPath(prefix)
        << "\n";
    out << nextCommands(prefix, last, grow);
}

std::string nextCommands(const std::string& prefix, std::uint32_t last, bool grow) {
    const std::string count = std::to_string(last);
    return "next: telvo " + std::string(grow ? "--grow " : "") + snapshotFile(prefix, 0) + " " +
           count + " 0.7, then telvo-prep back " + prefix + " " + count + " 0.7\n";
}

}  // namespace telvo::prep
