// Node removal: nodeU leaves every community (each kept when it still meets the threshold
// of its reduced size, otherwise set aside), then the graph; the communities set aside are
// dissolved and re-seeded among their remaining members. Overwrites interG and the stamp.
#include <iostream>

#include "dynamic/dynamic.h"
#include "dynamic/dynamic_internal.h"
#include "store/check.h"
#include "store/fail.h"
#include "store/speed.h"

namespace telvo {

void removeNodeFromAdjList(NodeId nodeU) {
    // The bound is re-read: nodeU may stand in its own list and lose an entry from it here.
    for (std::uint32_t i = 0; i < degree[nodeU]; ++i) {
        const NodeId x = adjList[nodeU][i];
        const std::uint32_t pos = findFirst(adjList[x], degree[x], nodeU);
        if (pos < degree[x]) {
            removeNeighbourAt(x, pos);
        } else if (x != nodeU) {
            noteOneSidedLink();
        }
    }
    dropAllNeighbours(nodeU);
}

void removeNode(NodeId nodeU) {
    if (nodeU > nodeIdLimit) printErrorAndExit("Error: nodeU>MAX_N in removeNode()");
    // with --grow an id beyond N names a node that has never had a link
    if (nodeU > N || degree[nodeU] == 0) {
        std::cout << "Warning: node " << nodeU
                  << " is not previously existed prior to its removal in removeNode()" << std::endl;
        return;
    }
    // ncomidcpy[i]: 0 when the i-th community of nodeU is kept, else its remaining size.
    // Its length is fixed here; re-seeding below may append to Cid[nodeU] (only when an
    // asymmetric repeated link left nodeU in a neighbour's list), and those entries are
    // never visited.
    const std::uint32_t numOwn = numCid[nodeU];
    List ncomidcpy = allocList(numOwn, "Error: !ncomidcpy[] in removeNode()");
    // leaving and emptying communities changes no community list: one pass counts for all
    const bool counted = countNeighborsInComs(nodeU);
    for (std::uint32_t i = 0; i < numOwn; ++i) {
        const ComId c = Cid[nodeU][i];
        const std::uint32_t b = counted ? neighborsInCom(c) : numNeighborsInCom(nodeU, c);
        if (CHECKED_BUILD && b != numNeighborsInCom(nodeU, c)) {
            checkFailed("counting a node's neighbours in every community at once",
                        "node " + std::to_string(nodeU));
        }
        // A count that has fallen behind the links gives 0, not a wrapped-around count.
        const std::uint32_t e = b <= numEdgeList[c] ? numEdgeList[c] - b : 0;
        removeNodeFromComID(nodeU, c);
        const std::uint32_t n = n_ComID[c];
        if (e >= edgeThreshold(n)) {
            ncomidcpy[i] = 0;
            setEdgeCount(c, e);
        } else {
            noteDissolution(n, e, edgeThreshold(n));
            // The member array stays: it holds the n remaining members for re-seeding.
            ncomidcpy[i] = n;
            emptyCommunity(c);
            setEdgeCount(c, 0);
        }
    }
    removeNodeFromAdjList(nodeU);
    const ComId start = lastSlot();
    for (std::uint32_t i = 0; i < numOwn; ++i) {
        if (ncomidcpy[i] == 0) continue;
        const ComId c = Cid[nodeU][i];
        const std::uint32_t size = ncomidcpy[i];
        // Positions 0..size-2, which exist only from two members on.
        if (size >= 2) reseedFrom(c, 0, size - 2, start);
        releaseCommunity(c);
    }
    clearCid(nodeU);
}

}  // namespace telvo
