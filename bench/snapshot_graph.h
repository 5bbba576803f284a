// The graph telvo holds after each change file, replayed from the files without any
// community work: the base file's pairs, then every change group, cut by the tool's rule and
// applied to the neighbour lists the way telvo's handlers apply it (which links an arrival
// adds, which entry a removal takes, in which order). Written back
// as a base file, a snapshot gives telvo the same neighbour lists, as multisets, for a
// static run on that snapshot's graph.
//
// Node ids are kept as read (up to 2^32 - 1), with no limit on a node's neighbours, so that
// the series of telvo --grow replay too.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace telvo::bench {

using NodeId = std::uint32_t;
using Neighbours = std::vector<NodeId>;

struct SnapshotGraph {
    std::unordered_map<NodeId, std::uint32_t> slotOf;  // slotOf[u]: index of u's list
    std::vector<NodeId> nodeOf;                        // nodeOf[i]: the node of list i
    std::vector<Neighbours> lists;  // lists[i]: neighbours of nodeOf[i], in telvo's order
};

// A file that cannot be read, or a record telvo refuses (a link to node 0).
struct ReplayError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// u's neighbours; empty for a node the graph has never seen.
const Neighbours& neighboursOf(const SnapshotGraph& g, NodeId u);

// ---- the changes, as telvo's handlers make them --------------------------------------------

// A base-file pair: skipped when it names 0 or is a self-loop; a repeated pair stands twice.
void addBasePair(SnapshotGraph& g, NodeId u, NodeId v);
// Edge arrival: each end gets the other unless it lists it already.
void addEdge(SnapshotGraph& g, NodeId u, NodeId v);
// Node arrival with two links or more.
void addNode(SnapshotGraph& g, NodeId u, const NodeId* links, std::uint32_t count);
// Edge removal: the first entry of v in u's list, then of u in v's; nothing when an end has
// no neighbour or u does not list v.
void removeEdge(SnapshotGraph& g, NodeId u, NodeId v);
// Node removal: u leaves the list of each neighbour, then its own list is emptied.
void removeNode(SnapshotGraph& g, NodeId u);

// ---- files ---------------------------------------------------------------------------------

// Reads a base file's pairs the way telvo's reader takes them (text or a lone last number
// ends the list).
void readBaseFile(SnapshotGraph& g, const std::string& path);
// Applies one change file: consecutive records of one positive node form a group, a removal
// is a group of its own, and node id 0, text or the end of the file ends the changes. A group
// may hold any number of records (the default mode's limit is telvo's to enforce).
void applyChangeFile(SnapshotGraph& g, const std::string& path);

// What a written edge list holds, and what of the lists it cannot hold: a self entry (a
// base file skips self-loops), or an entry whose reverse is missing.
struct EdgeListNotes {
    std::uint64_t pairs = 0;
    std::uint64_t selfEntries = 0;
    std::uint64_t oneSidedEntries = 0;
};

// The graph as base-file text: one "u v" line (u < v) per pair of matching entries, by u,
// then v, ascending.
std::string edgeListText(const SnapshotGraph& g, EdgeListNotes& notes);

// Replays the base file and change files 1..count and writes, for each snapshot t, the
// graph as the base file out/snap_t_0.txt and an empty change file out/snap_t_1.txt, so
// that `telvo snap_t_0.txt 1 <threshold>` in out runs the static stage on snapshot t.
std::vector<EdgeListNotes> writeSnapshots(const std::string& base, std::uint32_t count,
                                          const std::string& out);

}  // namespace telvo::bench
