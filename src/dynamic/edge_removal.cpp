// Edge removal: the edge leaves both adjacency lists and the count of every community both
// ends name; each such community that falls below the threshold of its size is dissolved
// and re-seeded among its inner members. Overwrites interG and the stamp.
#include <iostream>

#include "dynamic/dynamic.h"
#include "dynamic/dynamic_internal.h"
#include "store/fail.h"
#include "store/speed.h"

namespace telvo {

void removeNodeFromComID(NodeId node, ComId c) {
    if (n_ComID[c] == 0) return;
    const std::uint32_t pos = findFirst(ComID[c], n_ComID[c], node);
    if (pos == n_ComID[c]) return;
    removeMemberAt(c, pos);
}

namespace {

void warnEdge(const char* tag, NodeId nodeU, NodeId nodeV, const char* ending) {
    std::cout << tag << ": edge (" << nodeU << ", " << nodeV << ") " << ending << std::endl;
}

// Removes the first occurrence of x from u's adjacency list; false when x is not there.
// An end left without neighbours leaves the member arrays of its communities but keeps
// their ids in its Cid list.
bool dropNeighbour(NodeId u, NodeId x, bool& isolated) {
    const std::uint32_t pos = findFirst(adjList[u], degree[u], x);
    if (pos == degree[u]) return false;
    removeNeighbourAt(u, pos);
    if (degree[u] == 0) {
        for (std::uint32_t i = 0; i < numCid[u]; ++i) removeNodeFromComID(u, Cid[u][i]);
        isolated = true;
    }
    return true;
}

}  // namespace

bool updateRemoveEdge(NodeId nodeU, NodeId nodeV, ComId* sharedCid, std::uint32_t& n_sharedCid) {
    n_sharedCid = 0;
    // with --grow an id beyond N names a node that has never had a link
    const NodeId bound = growMode ? nodeIdLimit : N;
    if (nodeU > bound || nodeU == 0 || nodeV > bound || nodeV == 0) {
        printErrorAndExit(
            "Error: nodeU>N || nodeU<=0 || nodeV>N || nodeV<=0 in updateRemoveEdge()");
    }
    if (nodeU > N || nodeV > N || degree[nodeU] == 0 || degree[nodeV] == 0) {
        warnEdge("Warning_0", nodeU, nodeV, "does not previously exist in updateRemoveEdge()");
        return false;
    }
    bool isolated = false;
    if (!dropNeighbour(nodeU, nodeV, isolated)) {
        warnEdge("Warning_1", nodeU, nodeV, "does not exist in updateRemoveEdge()");
        return false;
    }
    if (!dropNeighbour(nodeV, nodeU, isolated)) {
        noteOneSidedLink();
        warnEdge("Warning_2", nodeU, nodeV, "does not exist in updateRemoveEdge()");
        return false;
    }
    markCommunitiesOf(nodeU);
    for (std::uint32_t i = 0; i < numCid[nodeV]; ++i) {
        const ComId c = Cid[nodeV][i];
        if (n_ComID[c] == 0 || countInt[c] != curStamp) continue;
        if (numEdgeList[c] > 0) setEdgeCount(c, numEdgeList[c] - 1);
        if (n_sharedCid >= (growMode ? NO_BOUND : MAX_SHARED_CID)) {
            printErrorAndExit("Error: n_sharedCid >= DEFAULT_DEG/2 in updateRemoveNode()");
        }
        sharedCid[n_sharedCid++] = c;
    }
    return !isolated;
}

void removeEdge(NodeId nodeU, NodeId nodeV) {
    // the shared communities are entries of Cid[nodeV]: with --grow, as many as it holds
    static List sharedCid(MAX_SHARED_CID);
    if (growMode && nodeV <= N && numCid[nodeV] >= sharedCid.size()) {
        sharedCid.resize(std::size_t{numCid[nodeV]} + 1);
    }
    std::uint32_t n_sharedCid = 0;
    if (!updateRemoveEdge(nodeU, nodeV, sharedCid.data(), n_sharedCid)) return;
    const ComId start = lastSlot();
    for (std::uint32_t k = 0; k < n_sharedCid; ++k) {
        const ComId c = sharedCid[k];
        const std::uint32_t n = n_ComID[c];
        if (numEdgeList[c] >= edgeThreshold(n)) continue;
        noteDissolution(n, numEdgeList[c], edgeThreshold(n));
        emptyCommunity(c);
        // Inner members only: positions 1..n-2, which exist only from three members on.
        if (n >= 3) reseedFrom(c, 1, n - 2, start);
        releaseCommunity(c);
    }
}

}  // namespace telvo
