#include "prep/cuts.h"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

namespace telvo::prep {

namespace {

constexpr std::size_t NAMED = 3;  // snapshots or window ends named before "and N more"

// "snapshot 3", "snapshots 2 and 3", "snapshots 2, 3, 4 and 7 more"
std::string snapshotList(const std::vector<std::uint32_t>& ks) {
    std::string text = ks.size() == 1 ? "snapshot " : "snapshots ";
    const std::size_t shown = ks.size() > NAMED + 1 ? NAMED : ks.size();
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) text += i + 1 == shown && shown == ks.size() ? " and " : ", ";
        text += std::to_string(ks[i]);
    }
    if (shown < ks.size()) text += " and " + std::to_string(ks.size() - shown) + " more";
    return text;
}

// A share as a percentage cut (not rounded) to two decimals, so that 99.998% stays below 100.
std::string percent(std::uint64_t part, std::uint64_t whole) {
    const double p = std::floor(10000.0 * static_cast<double>(part) / static_cast<double>(whole));
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f%%", p / 100.0);
    return buffer;
}

std::string howCut(const TemporalOptions& o) {
    if (o.baseUntil) return "--base-until";
    const std::string of = o.byCount ? " of the contacts" : " of the time span";
    return o.baseShare ? "--base-share " + *o.baseShare + of : "half" + of;
}

}  // namespace

void printCuts(const TemporalOptions& o, const std::vector<Time>& ends, TimeKind kind,
               std::ostream& out) {
    const bool none = std::isinf(ends[0]);
    out << "cut = " << (none ? "-" : formatTime(ends[0], kind)) << " (" << howCut(o)
        << (none ? ": before the first contact" : "") << "); " << o.snapshots
        << (o.snapshots == 1 ? " window" : " windows")
        << (o.byCount ? " of about equal contacts" : " of equal time") << ", to";
    const std::size_t k = ends.size() - 1;
    for (std::size_t i = 1; i <= k; ++i) {
        if (k > NAMED + 1 && i == NAMED) {
            out << ", ...";
            i = k;
        }
        out << (i > 1 ? ", " : " ") << formatTime(ends[i], kind);
    }
    out << "\n";
}

void warnDegenerateCuts(const TemporalOptions& o, const Series& series,
                        const std::vector<std::uint64_t>& windowContacts, std::uint64_t contacts,
                        Time cut, TimeKind kind, std::ostream& err) {
    const char* const warning = "telvo-prep: warning: ";
    if (static_cast<double>(windowContacts[0]) >
        MOST_CONTACTS_IN_BASE * static_cast<double>(contacts)) {
        err << warning << "the base file holds " << windowContacts[0] << " of the " << contacts
            << " contacts (" << percent(windowContacts[0], contacts) << "), those up to "
            << formatTime(cut, kind)
            << "; --until T leaves out late contacts, --base-until T or --base-share F moves the "
               "cut\n";
    }
    std::vector<std::uint32_t> unchanged;
    std::vector<std::uint32_t> empty;
    std::vector<std::uint32_t> few;
    std::uint32_t fewest = 0;
    const std::uint64_t baseNodes = series.counts[0].nodes;
    for (std::uint32_t k = 0; k < series.counts.size(); ++k) {
        const ChangeCounts& c = series.counts[k];
        if (k > 0 && series.files[k].empty()) unchanged.push_back(k);
        if (c.edges == 0) empty.push_back(k);
        if (k > 0 && c.nodes > 0 &&
            static_cast<double>(c.nodes) < FEW_NODES_LEFT * static_cast<double>(baseNodes)) {
            if (few.empty() || c.nodes < series.counts[fewest].nodes) fewest = k;
            few.push_back(k);
        }
    }
    if (!unchanged.empty()) {
        err << warning << snapshotList(unchanged) << (unchanged.size() == 1 ? " is" : " are")
            << " identical to the one before: no change in the window (an empty change file); "
               "fewer --snapshots or --by count spreads the windows over the contacts\n";
    }
    if (!empty.empty()) {
        err << warning << snapshotList(empty) << (empty.size() == 1 ? " holds" : " hold")
            << " no edge; "
            << (o.ttl ? "a longer --ttl keeps edges alive between their contacts"
                      : "a later --base-until or a larger --base-share puts contacts in the "
                        "base file")
            << "\n";
    }
    if (!few.empty()) {
        err << warning << snapshotList(few) << (few.size() == 1 ? " holds" : " hold")
            << " under 5% of the base file's " << baseNodes
            << " nodes (the fewest: " << series.counts[fewest].nodes << " at snapshot " << fewest
            << ", " << percent(series.counts[fewest].nodes, baseNodes)
            << "); a longer --ttl keeps more of them\n";
    }
}

}  // namespace telvo::prep
