#include "prep/input.h"

#include <ostream>
#include <unordered_map>

namespace telvo::prep {

DistinctEdges distinctEdges(const common::EdgeList& list, LabelTable& labels) {
    DistinctEdges out;
    std::unordered_map<std::uint64_t, std::uint32_t> seen;  // pair -> place in out.edges
    seen.reserve(list.edges.size());
    for (const common::EdgeLine& line : list.edges) {
        const NodeIndex a = labels.intern(line.u);
        const NodeIndex b = labels.intern(line.v);
        if (a == b) {
            ++out.selfLoops;
            continue;
        }
        const auto [it, added] =
            seen.try_emplace(edgeKey(a, b), static_cast<std::uint32_t>(out.edges.size()));
        if (added) {
            out.edges.push_back({a, b});
        } else if (out.edges[it->second].a == a) {
            ++out.repeated;
        } else {
            ++out.reversed;
        }
    }
    return out;
}

namespace {

std::string quotedList(const std::vector<std::string>& fields, std::size_t from, std::size_t to) {
    constexpr std::size_t SHOWN = 3;  // ignored fields shown in the example
    std::string text;
    for (std::size_t i = from; i < to && i < fields.size(); ++i) {
        if (i >= from + SHOWN) return text + " ...";
        text += (i > from ? " '" : "'") + fields[i] + "'";
    }
    return text;
}

// "13 lines have more than 2 fields (split at blanks; lines 1, 2, 3 and 10 more); fields 1
// and 2 are taken as the labels, the rest is ignored (weights, times, data): line 1 gives
// '0' '1' and ignores '{}'"
void noteExtraColumns(const common::EdgeList& list, std::size_t used, std::ostream& err) {
    err << "telvo-prep: note: " << list.path << ": " << list.extraColumns
        << " lines have more than " << used << " fields (split at "
        << common::delimiterName(list.delimiter) << "; line";
    if (list.extraColumns > 1) err << 's';
    for (std::size_t i = 0; i < list.extraColumnLines.size(); ++i) {
        err << (i ? ", " : " ") << list.extraColumnLines[i];
    }
    if (list.extraColumns > list.extraColumnLines.size()) {
        err << " and " << list.extraColumns - list.extraColumnLines.size() << " more";
    }
    err << "); fields 1 and 2 are taken as the labels";
    if (used > 2) err << ", field " << used << " as the time";
    const std::vector<std::string>& f = list.firstExtraFields;
    err << ", the rest is ignored (weights, times, data): line " << list.firstExtraColumnLine
        << " gives " << quotedList(f, 0, 2);
    if (used > 2) err << " at " << quotedList(f, used - 1, used);
    err << " and ignores ";
    if (used > 3) err << quotedList(f, 2, used - 1) << " ";
    err << quotedList(f, used, f.size()) << "\n";
}

}  // namespace

void noteInput(const common::EdgeList& list, std::size_t used, std::ostream& err) {
    const std::string& f = list.path;
    if (list.mixedGuessed) {
        err << "telvo-prep: note: " << f
            << ": fields are split at blanks, tabs and commas alike (not every line holds a "
               "tab, nor is it a CSV file with one field count or quoting); --delimiter "
               "tab|comma|space decides\n";
    }
    if (list.headerLine != 0) {
        err << "telvo-prep: note: " << f << ":" << list.headerLine
            << ": read as a column header and left out (" << list.headerWhy
            << (list.headerWhy == "--header yes" ? "" : "; --header no reads it as an edge")
            << "): " << list.header << "\n";
    }
    if (list.keptHeaderLine != 0) {
        err << "telvo-prep: note: " << f << ":" << list.keptHeaderLine
            << ": looks like a column header, but " << list.keptHeaderWhy
            << ", so it is read as an edge (--header yes leaves it out)\n";
    }
    if (list.sizeLine != 0) {
        err << "telvo-prep: note: " << f << ":" << list.sizeLine
            << ": the Matrix Market size line is left out\n";
    }
    if (list.extraColumns != 0) noteExtraColumns(list, used, err);
    if (list.loneLabels != 0) {
        err << "telvo-prep: note: " << f << ": " << list.loneLabels
            << " lines hold a single label (the first: line " << list.firstLoneLabelLine
            << "); they name no edge and are ignored\n";
    }
}

std::vector<char> nodesKept(const std::vector<Edge>& distinct, std::size_t size,
                            std::uint32_t maxNodes, CapReport& report) {
    const std::vector<std::uint32_t> degree = degreesOf(distinct, size);
    std::vector<char> keep = topNodes(degree, maxNodes);
    for (std::size_t i = 0; i < size; ++i) {
        if (degree[i] > 0 && !keep[i]) ++report.nodesDropped;
    }
    for (const Edge& e : distinct) {
        if (!keep[e.a] || !keep[e.b]) ++report.edgesOfDropped;
    }
    return keep;
}

bool DegreeCap::admit(std::vector<std::uint32_t>& degree, const Edge& e, CapReport& report) {
    if (cap_ == 0 || (degree[e.a] < cap_ && degree[e.b] < cap_)) {
        ++degree[e.a];
        ++degree[e.b];
        return true;
    }
    ++report.linksDropped;
    for (const NodeIndex x : {e.a, e.b}) {
        if (degree[x] >= cap_ && !hit_[x]) {
            hit_[x] = 1;
            ++report.nodesAtDegreeCap;
        }
    }
    return false;
}

void printCaps(const Caps& caps, const CapReport& report, std::ostream& out) {
    if (caps.maxNodes != 0) {
        out << "nodes dropped by --max-nodes " << caps.maxNodes << " = " << report.nodesDropped
            << " (with their " << report.edgesOfDropped << " edges)\n";
    }
    if (caps.maxDegree != 0) {
        out << "links dropped by --max-degree " << caps.maxDegree << " = " << report.linksDropped
            << " (at " << report.nodesAtDegreeCap << " nodes that reached it)\n";
    }
}

}  // namespace telvo::prep
