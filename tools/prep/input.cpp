#include "prep/input.h"

#include <algorithm>
#include <numeric>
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

NodeIndex EdgeReader::intern(std::string_view label) {
    const std::size_t before = labels.size();
    const NodeIndex i = labels.intern(label);
    // The sorted order needs no record of the order of first appearance.
    if (!canonical_ && labels.size() > before) appearance_.push_back(i);
    return i;
}

ReadEdges EdgeReader::read(const std::string& path) {
    ReadEdges r;
    const std::size_t known = labels.size();         // labels of the lists read before
    const std::size_t segment = appearance_.size();  // where this list's labels begin
    // The first line may be a header, known only at the end: its labels wait until then, in
    // the place kept for its pair.
    bool first = true;
    std::string firstU;
    std::string firstV;
    const common::EdgeSink sink = [&](const common::EdgeLine& e) {
        if (first) {
            first = false;
            firstU = e.u;
            firstV = e.v;
            r.pairs.push_back({NO_NODE, NO_NODE});
            return;
        }
        const NodeIndex a = intern(e.u);
        const NodeIndex b = intern(e.v);
        if (a == b) {
            ++r.selfLoops;
        } else {
            r.pairs.push_back({a, b});
        }
    };
    r.form = common::scanEdgeList(path, options_, sink, [&](std::uint64_t lines) {
        r.pairs.reserve(static_cast<std::size_t>(lines));
    });
    if (first) return r;
    if (r.form.headerLine != 0) {
        r.pairs.erase(r.pairs.begin());
        return r;
    }
    const NodeIndex a = intern(firstU);
    const NodeIndex b = intern(firstV);
    if (a == b) {
        ++r.selfLoops;
        r.pairs.erase(r.pairs.begin());
    } else {
        r.pairs.front() = {a, b};
    }
    if (canonical_) return r;
    // Labels first seen in this list appear first on its first line.
    std::vector<NodeIndex> front;
    for (const NodeIndex x : {a, b}) {
        if (x >= known && std::find(front.begin(), front.end(), x) == front.end())
            front.push_back(x);
    }
    const auto from = appearance_.begin() + static_cast<std::ptrdiff_t>(segment);
    const auto rest = std::stable_partition(from, appearance_.end(), [&](NodeIndex x) {
        return std::find(front.begin(), front.end(), x) != front.end();
    });
    if (rest - from == 2 && *from != front.front()) std::iter_swap(from, from + 1);
    return r;
}

void EdgeReader::finish(const std::vector<ReadEdges*>& lists) {
    // No label is looked up from here on: the lookup would only hold memory while the
    // order is made.
    labels.dropLookup();
    const std::vector<NodeIndex> renumbered =
        labels.reorder(canonical_ ? labels.sortedOrder() : std::move(appearance_));
    std::vector<NodeIndex>().swap(appearance_);
    for (ReadEdges* list : lists) {
        for (Edge& e : list->pairs) e = {renumbered[e.a], renumbered[e.b]};
    }
}

namespace {

// A pair's key: its two ends, the smaller first.
std::uint64_t keyOf(const Edge& e) { return edgeKey(e.a, e.b); }

}  // namespace

DistinctEdges distinctEdges(ReadEdges& read, bool canonical) {
    DistinctEdges out;
    out.selfLoops = read.selfLoops;
    std::vector<Edge>& pairs = read.pairs;
    // Which of a pair's occurrences came first decides whether the others are repeated or
    // reversed: a stable sort keeps the file's order among equal pairs.
    const auto count = [&](const Edge& first, const Edge& later) {
        if (later.a == first.a) {
            ++out.repeated;
        } else {
            ++out.reversed;
        }
    };
    if (canonical) {
        std::stable_sort(pairs.begin(), pairs.end(),
                         [](const Edge& x, const Edge& y) { return keyOf(x) < keyOf(y); });
        std::size_t kept = 0;
        for (std::size_t i = 0; i < pairs.size();) {
            const Edge first = pairs[i];
            std::size_t j = i + 1;
            for (; j < pairs.size() && keyOf(pairs[j]) == keyOf(first); ++j) count(first, pairs[j]);
            pairs[kept++] = {std::min(first.a, first.b), std::max(first.a, first.b)};
            i = j;
        }
        pairs.resize(kept);
    } else {
        // The place of each pair in the file, sorted by pair and then place.
        std::vector<std::uint32_t> order(pairs.size());
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
            const std::uint64_t kx = keyOf(pairs[x]);
            const std::uint64_t ky = keyOf(pairs[y]);
            return kx != ky ? kx < ky : x < y;
        });
        std::vector<bool> firstSeen(pairs.size(), false);
        for (std::size_t i = 0; i < order.size();) {
            const Edge first = pairs[order[i]];
            firstSeen[order[i]] = true;
            std::size_t j = i + 1;
            for (; j < order.size() && keyOf(pairs[order[j]]) == keyOf(first); ++j)
                count(first, pairs[order[j]]);
            i = j;
        }
        std::vector<std::uint32_t>().swap(order);
        std::size_t kept = 0;
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            if (firstSeen[i]) pairs[kept++] = pairs[i];
        }
        pairs.resize(kept);
    }
    out.edges = std::move(pairs);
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
void noteExtraColumns(const common::EdgeListForm& list, std::size_t used, std::ostream& err) {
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

// "fields are split at tabs, as on 175683 of the 175684 lines; 1 line holds no tab (line
// 4012) and is read as one field"
void noteMisfits(const common::EdgeListForm& list, std::ostream& err) {
    err << "telvo-prep: note: " << list.path << ": fields are split at "
        << common::delimiterName(list.delimiter) << ", as on " << list.fittingLines << " of the "
        << list.fittingLines + list.misfits << " lines; " << list.misfits
        << (list.misfits == 1 ? " line " : " lines ")
        << (list.misfits == 1 && list.misfitWhat.rfind("hold ", 0) == 0
                ? "holds" + list.misfitWhat.substr(4)
            : list.misfitWhat.rfind("do not ", 0) == 0 && list.misfits == 1
                ? "does not" + list.misfitWhat.substr(6)
                : list.misfitWhat)
        << " (line";
    if (list.misfits > 1) err << 's';
    for (std::size_t i = 0; i < list.misfitLines.size(); ++i) {
        err << (i ? ", " : " ") << list.misfitLines[i];
    }
    if (list.misfits > list.misfitLines.size()) {
        err << " and " << list.misfits - list.misfitLines.size() << " more";
    }
    err << ") and so no edge there; --delimiter tab|comma|space decides\n";
}

}  // namespace

void noteInput(const common::EdgeListForm& list, std::size_t used, std::ostream& err) {
    const std::string& f = list.path;
    if (list.mixedGuessed) {
        err << "telvo-prep: note: " << f
            << ": fields are split at blanks, tabs and commas alike (not every line holds a "
               "tab, nor is it a CSV file with one field count or quoting); --delimiter "
               "tab|comma|space decides\n";
    }
    if (list.misfits != 0) noteMisfits(list, err);
    if (list.crLineEnds) {
        err << "telvo-prep: note: " << f
            << ": lines end in lone carriage returns (an old Mac file), read as line ends\n";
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
