// telvo-prep temporal: timestamped contacts "u v t" become a base file and K change files
// (the steps: temporal.h). This file runs the steps, writes the files and the summary.
#include <cmath>
#include <limits>
#include <ostream>

#include "prep/cuts.h"
#include "prep/output.h"
#include "prep/prep.h"
#include "prep/series.h"
#include "prep/temporal.h"

namespace telvo::prep {

namespace {

// The summary on out, the warnings and notes on err (before it: standard error is tied to
// standard output, so a note written after the summary would flush it there, and a failed
// flush would lose its reason).
void printSummary(const TemporalOptions& o, const Contacts& in, const TimeRun& run,
                  const std::vector<Time>& ends, const Table& table,
                  const std::vector<std::string>& removed, const std::vector<std::string>& beyond,
                  std::uint64_t nodes, std::ostream& out, std::ostream& err) {
    const std::vector<Contact>& contacts = in.contacts;
    const CapReport& caps = run.caps;
    warnDegenerateCuts(o, run.series, run.windowContacts, contacts.size(), ends[0], in.kind, err);
    err << growNote(beyond);
    out << in.path << ": " << in.lines << " contacts from "
        << formatTime(contacts.front().t, in.kind) << " to "
        << formatTime(contacts.back().t, in.kind) << "\n";
    printCuts(o, ends, in.kind, out);
    out << "self-loops dropped = " << in.selfLoops << "\n";
    if (o.until) out << "contacts after --until dropped = " << in.afterUntil << "\n";
    if (o.caps.maxNodes != 0) {
        out << "nodes dropped by --max-nodes " << o.caps.maxNodes << " = " << caps.nodesDropped
            << " (with their " << run.contactsOfDropped << " contacts)\n";
    }
    if (o.caps.maxDegree != 0) {
        out << "contacts dropped by --max-degree " << o.caps.maxDegree << " = " << caps.linksDropped
            << " (at " << caps.nodesAtDegreeCap << " nodes that reached it)\n";
    }
    out << "contacts that renewed a present edge = " << run.renewals << " (not sent again)\n";
    if (o.ttl) {
        out << "edges that came and went between two snapshots = " << run.passing
            << " (not sent)\n";
    }
    out << "nodes = " << nodes << "\n";
    out << table.aligned();
    printRemoved(removed, out);
    printSeriesWritten(o.prefix, o.snapshots, !beyond.empty(), out);
}

}  // namespace

void runTemporal(const TemporalOptions& o, std::ostream& out, std::ostream& err) {
    checkPrefix(o.prefix, o.snapshots);
    const SeriesTarget target = seriesTarget(o.prefix, o.snapshots, true, {o.input}, o.series);
    staleFiles(target);  // refuses before anything is read
    const Contacts in = readContacts(o, err);
    const std::vector<Time> ends = windowEnds(o, in.contacts, in.kind);
    const TimeRun run = runThroughTime(o, in, ends);
    const Series& series = run.series;
    const LabelTable& labels = in.labels;

    const IdMap ids = seriesIds(series, labels);
    const std::uint64_t nodes = ids.nodeOf.size();
    auto untilOf = [&](std::uint32_t k) {
        return std::isinf(ends[k]) ? std::string("-") : formatTime(ends[k], in.kind);
    };
    const std::vector<std::string> beyond =
        series.capacities.beyond(labels, nodes, "over the whole time span", [&](std::uint32_t k) {
            return " at snapshot " + std::to_string(k) + " (" + untilOf(k) + ")";
        });

    Table table = snapshotTable({"until", "contacts"});
    for (std::uint32_t k = 0; k <= o.snapshots; ++k) {
        addSnapshotRow(table, series, o.prefix, k,
                       {untilOf(k), std::to_string(run.windowContacts[k])});
    }
    const std::vector<std::string> removed = writeSeries(series, target, labels, ids, table);
    printSummary(o, in, run, ends, table, removed, beyond, nodes, out, err);
}

}  // namespace telvo::prep
