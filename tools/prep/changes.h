// Turns the difference between two snapshots into change records that telvo's grouping rule
// reads as meant. telvo cuts a change file into groups: consecutive records with the same
// positive first id are one group (one record: an edge arrival; more: a node arrival with
// all those links), and every removal is a group of its own. So the records are laid out as:
//
//   1. edge removals "-u v", then node removals "-u 0" (a node removal takes the node's
//      remaining edges with it; a node already left without edges is not named);
//   2. node arrivals: every node without edges at this point that has edges in the new
//      snapshot arrives as one group with its links to the nodes present, in the order of
//      their first new edge (ascending with ascendingArrivals); its links in the order of the
//      new edges, all of them in one group, however many; a node none of whose links reaches
//      a present node waits until one of its neighbours is there, and a component made only
//      of new nodes is brought in by its first node's group;
//   3. the remaining edges one record each, oriented so that no record shares its first id
//      with the record before it.
//
// Removals come first so that no degree ever exceeds the larger of the two snapshots'.
// The writer keeps its own copy of the graph and applies every record it writes, so that
// it never names an absent edge or node.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "prep/graph.h"

namespace telvo::prep {

struct Record {
    enum Kind : std::uint8_t { Link, EdgeRemoval, NodeRemoval };
    Kind kind;
    NodeIndex a;
    NodeIndex b;  // NO_NODE for a node removal
};

struct WindowDiff {
    std::vector<Edge> removed;            // edges gone in the new snapshot, in order
    std::vector<NodeIndex> removedNodes;  // nodes to remove with "-u 0", in order
    std::vector<Edge> added;              // edges new in the new snapshot, in order
};

struct ChangeCounts {
    std::uint64_t nodeArrivals = 0;  // groups of two or more records
    std::uint64_t edgeArrivals = 0;  // single records
    std::uint64_t edgeRemovals = 0;
    std::uint64_t nodeRemovals = 0;
    std::uint64_t records = 0;
    std::uint64_t largestGroup = 0;  // records of the largest node arrival
    NodeIndex largestGroupNode = NO_NODE;
    std::uint64_t nodes = 0;  // after the file
    std::uint64_t edges = 0;
};

class ChangeWriter {
public:
    // ascendingArrivals: node arrivals in ascending node index, not by their first new edge.
    explicit ChangeWriter(std::size_t nodes, bool ascendingArrivals = false);
    void addBaseEdge(const Edge& e);
    // Appends the records that turn the current graph into the next snapshot.
    ChangeCounts write(const WindowDiff& diff, std::vector<Record>& out);

    std::uint32_t degree(NodeIndex u) const { return static_cast<std::uint32_t>(adj_[u].size()); }
    const std::vector<std::vector<NodeIndex>>& adjacency() const { return adj_; }
    std::uint64_t nodes() const { return nodes_; }
    std::uint64_t edges() const { return edges_; }

private:
    bool linked(NodeIndex a, NodeIndex b) const;
    void link(NodeIndex a, NodeIndex b);
    void unlink(NodeIndex a, NodeIndex b);
    void removeNode(NodeIndex u);

    std::vector<std::vector<NodeIndex>> adj_;
    bool ascendingArrivals_;
    std::uint64_t nodes_ = 0;
    std::uint64_t edges_ = 0;
};

class StreamedText;

// Writes records as change-file text with telvo ids.
void writeRecords(const std::vector<Record>& records, const std::vector<std::uint32_t>& idOf,
                  StreamedText& out);
// Writes edges as base-file text with telvo ids.
void writeEdges(const std::vector<Edge>& edges, const std::vector<std::uint32_t>& idOf,
                StreamedText& out);

}  // namespace telvo::prep
