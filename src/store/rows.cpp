// What a founding decision reads besides the lists: the hubs' bit rows, and each worker's
// marks of one node's neighbours. The store's checked adjacency changes keep both (the
// hooks below), so that a row or a mark never differs from the list it was made from.
#include <algorithm>

#include "store/speed.h"
#include "store/speed_internal.h"

namespace telvo {

BitRows bitRows;
FoundingScratches founding;

void BitRows::reset() { *this = BitRows(); }

void FoundingScratches::reset() { *this = FoundingScratches(); }

namespace {

[[maybe_unused]] const bool registered = registerReset([] {
    bitRows.reset();
    founding.reset();
});

void setRowBit(NodeId u, NodeId y, bool on) {
    std::uint64_t& word = bitRows.rows[bitRows.of[u] - 1][y >> 6];
    const std::uint64_t bit = std::uint64_t{1} << (y & 63);
    word = on ? word | bit : word & ~bit;
}

void makeRow(NodeId u) {
    std::uint32_t index = 0;
    if (bitRows.unused.empty()) {
        index = static_cast<std::uint32_t>(bitRows.rows.size());
        bitRows.rows.emplace_back(rowWordCount(), 0u);
    } else {
        index = bitRows.unused.back();
        bitRows.unused.pop_back();
        std::fill(bitRows.rows[index].begin(), bitRows.rows[index].end(), 0u);
    }
    bitRows.of[u] = index + 1;
    for (std::uint32_t i = 0; i < degree[u]; ++i) setRowBit(u, adjList[u][i], true);
}

void freeRow(NodeId u) {
    bitRows.unused.push_back(bitRows.of[u] - 1);
    bitRows.of[u] = 0;
}

}  // namespace

std::size_t rowWordCount() { return (std::size_t{N} + 64) / 64; }

void noteRowEntryAdded(NodeId u, NodeId x) {
    if (bitRows.of[u] != 0) {
        setRowBit(u, x, true);
    } else if (degree[u] >= rowDegree()) {
        makeRow(u);
    }
}

void noteRowEntryRemoved(NodeId u, NodeId x) {
    if (bitRows.of[u] == 0) return;
    // a row is freed only well below the degree that makes one, so that a node near it does
    // not build and free its row again and again
    if (degree[u] < rowDegree() / 2) {
        freeRow(u);
    } else {
        setRowBit(u, x, false);
    }
}

void noteRowDropped(NodeId u) {
    if (bitRows.of[u] != 0) freeRow(u);
}

void startRows() {
    bitRows.of.assign(std::size_t{N} + 1, 0u);
    bitRows.kept = true;
    for (NodeId u = 1; u <= N; ++u) {
        if (degree[u] >= rowDegree()) makeRow(u);
    }
}

bool listsAreSimple() {
    MarkSet seen;
    for (NodeId x = 1; x <= N; ++x) {
        seen.clear(std::size_t{N} + 1);
        seen.add(x);  // an entry naming x itself counts as a repeat
        for (std::uint32_t i = 0; i < degree[x]; ++i) {
            const NodeId y = adjList[x][i];
            if (seen.has(y)) return false;
            seen.add(y);
        }
    }
    return true;
}

void dropRows() { bitRows.reset(); }

void markNeighboursOf(const AdjacencyView& graph, FoundingScratch& scratch, NodeId u) {
    if (scratch.neighboursOf == u) return;
    forgetNeighbours(graph, scratch);
    scratch.neighbours.fit(std::size_t{N} + 1);
    const NodeId* adj = graph.adjList[u].data();
    const std::uint32_t d = graph.degree[u];
    for (std::uint32_t i = 0; i < d; ++i) scratch.neighbours.add(adj[i]);
    scratch.neighboursOf = u;
}

void forgetNeighbours(const AdjacencyView& graph, FoundingScratch& scratch) {
    const NodeId u = scratch.neighboursOf;
    if (u == 0) return;
    const NodeId* adj = graph.adjList[u].data();
    const std::uint32_t d = graph.degree[u];
    for (std::uint32_t i = 0; i < d; ++i) scratch.neighbours.drop(adj[i]);
    scratch.neighboursOf = 0;
}

}  // namespace telvo
