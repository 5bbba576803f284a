// From an edge list as read to the distinct undirected edges telvo can take, with what was
// dropped and why, and the caps of --max-nodes and --max-degree.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "common/edge_list.h"
#include "prep/graph.h"
#include "prep/prep.h"

namespace telvo::prep {

struct DistinctEdges {
    // Each pair once: without --keep-order as (smaller, larger) index in ascending order; with
    // it its first occurrence, in file order and orientation.
    std::vector<Edge> edges;
    std::uint64_t selfLoops = 0;
    std::uint64_t repeated = 0;  // a pair read before in the same orientation
    std::uint64_t reversed = 0;  // a pair read before in the other orientation
};

// The temporal verb's reading: the lines of a list kept, every distinct pair once.
DistinctEdges distinctEdges(const common::EdgeList& list, LabelTable& labels);

// One edge list as the static and snapshots verbs read it: its form, and its edge lines as
// pairs of label indices, without keeping the file or any label twice.
struct ReadEdges {
    common::EdgeListForm form;
    std::vector<Edge> pairs;  // every edge line but the self-loops, in file order
    std::uint64_t selfLoops = 0;
};

// Reads edge lists one after the other into one label table, then numbers the labels as a
// series wants them: in labelLess order (canonical), or in order of first appearance (by
// file, by line, the first label of a line first).
class EdgeReader {
public:
    EdgeReader(const common::ReadOptions& options, bool canonical)
        : options_(options), canonical_(canonical) {}

    ReadEdges read(const std::string& path);
    // Numbers the labels for good and turns the pairs of every list read into those numbers.
    void finish(const std::vector<ReadEdges*>& lists);

    LabelTable labels;

private:
    NodeIndex intern(std::string_view label);

    common::ReadOptions options_;
    bool canonical_;
    std::vector<NodeIndex> appearance_;  // labels in order of first appearance
};

// The distinct pairs of a list read (its pairs are used up); canonical as in DistinctEdges.
DistinctEdges distinctEdges(ReadEdges& read, bool canonical);

// The notes about an input's form on standard error, each once: extra columns (beyond the
// first `used` fields), a header line, lines with a single label, a Matrix Market size line,
// lines that do not fit the form most lines have, lone carriage returns.
void noteInput(const common::EdgeListForm& list, std::size_t used, std::ostream& err);

struct CapReport {
    std::uint64_t nodesDropped = 0;      // by --max-nodes
    std::uint64_t edgesOfDropped = 0;    // their edges
    std::uint64_t linksDropped = 0;      // by --max-degree
    std::uint64_t nodesAtDegreeCap = 0;  // nodes that reached it and lost links
};

// --max-nodes over a graph given by its distinct edges: keep[i] for every node index.
std::vector<char> nodesKept(const std::vector<Edge>& distinct, std::size_t size,
                            std::uint32_t maxNodes, CapReport& report);

// Admits edges in order while neither end has maxDegree links yet; degree holds the links
// already admitted and is raised. Returns false for a refused edge and counts it.
class DegreeCap {
public:
    DegreeCap(std::size_t size, std::uint32_t maxDegree) : cap_(maxDegree), hit_(size, 0) {}
    bool admit(std::vector<std::uint32_t>& degree, const Edge& e, CapReport& report);

private:
    std::uint32_t cap_;
    std::vector<char> hit_;
};

// The summary lines for the caps that were given.
void printCaps(const Caps& caps, const CapReport& report, std::ostream& out);

}  // namespace telvo::prep
