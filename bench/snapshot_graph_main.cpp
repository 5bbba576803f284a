// Writes the graph of every snapshot of a series as a base file of its own, for a static run
// on each (see snapshot_graph.h); bench/run times those runs against the change files.
//
// Usage: telvo-snapshot-graph <the_first_snapshot> <number_of_snapshots> <out_folder>
// Prints "snapshot <t>: <pairs> pairs" for each; a note on standard error for a snapshot
// whose lists hold entries a base file cannot give back.
#include <cstdio>
#include <iostream>
#include <string>

#include "snapshot_graph.h"

namespace {

constexpr std::uint32_t MAX_SNAPSHOTS = 9999;

bool readCount(const std::string& text, std::uint32_t& count) {
    if (text.empty() || text.size() > 4 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    count = static_cast<std::uint32_t>(std::stoul(text));
    return count >= 1 && count <= MAX_SNAPSHOTS;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint32_t count = 0;
    if (argc != 4 || !readCount(argv[2], count)) {
        std::cerr << "usage: telvo-snapshot-graph <the_first_snapshot> <number_of_snapshots> "
                     "<out_folder>\n";
        return 2;
    }
    try {
        const auto notes = telvo::bench::writeSnapshots(argv[1], count, argv[3]);
        for (std::uint32_t t = 1; t <= count; ++t) {
            const telvo::bench::EdgeListNotes& n = notes[t - 1];
            std::cout << "snapshot " << t << ": " << n.pairs << " pairs\n";
            if (n.selfEntries + n.oneSidedEntries > 0) {
                std::cerr << "telvo-snapshot-graph: note: snap_" << t << "_0.txt leaves out "
                          << n.selfEntries << " self entries and " << n.oneSidedEntries
                          << " one-sided entries of telvo's lists, which a base file cannot "
                             "give back\n";
            }
        }
    } catch (const std::exception& e) {
        std::cerr << "telvo-snapshot-graph: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
