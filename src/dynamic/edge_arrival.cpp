// Edge arrival: the edge enters both adjacency lists and the count of every community that
// already holds both ends; when the ends share none, a community may be founded around the
// edge, and failing that each end joins the neighbouring communities it now fits (nodeU
// first). Overwrites interG and the stamp.
#include "dynamic/dynamic.h"
#include "dynamic/dynamic_internal.h"
#include "static/static.h"
#include "store/check.h"
#include "store/fail.h"
#include "store/speed.h"

namespace telvo {

bool updateNewEdge(NodeId nodeU, NodeId nodeV) {
    if (nodeU > nodeIdLimit || nodeV > nodeIdLimit) {
        printErrorAndExit("Error: nodeU>=MAX_N || nodeV>=MAX_N in updateNewEdge()");
    }
    if (nodeU == 0 || nodeV == 0)
        printErrorAndExit("Error: nodeU==0 || nodeV==0 in updateNewEdge()");
    if (growMode) growNodeIds(std::max(nodeU, nodeV));
    // Every node has its (possibly empty) lists already; a missing array is an empty one.
    const bool forward = findFirst(adjList[nodeU], degree[nodeU], nodeV) == degree[nodeU];
    if (forward) {
        appendNeighbour(nodeU, nodeV, "Error : degree[nodeU] > DEFAULT_DEG in updateNewEdge()");
    }
    const bool backward = findFirst(adjList[nodeV], degree[nodeV], nodeU) == degree[nodeV];
    if (backward) {
        appendNeighbour(nodeV, nodeU, "Error : degree[nodeV] > DEFAULT_DEG in updateNewEdge()");
    }
    if (forward != backward && nodeU != nodeV) noteOneSidedLink();
    if (nodeU == nodeV) noteRepeatedLink();
    markCommunitiesOf(nodeU);
    bool shared = false;
    for (std::uint32_t i = 0; i < numCid[nodeV]; ++i) {
        const ComId c = Cid[nodeV][i];
        if (countInt[c] != curStamp) continue;
        setEdgeCount(c, numEdgeList[c] + 1);
        shared = true;
    }
    return shared;
}

void checkNodeMove2Com(NodeId nodeU) {
    // marks: communities nodeU is in or that this call has weighed, by community id;
    // numNeighborsInCom leaves them alone
    markCommunitiesOf(nodeU);
    // joins change only nodeU's list and the joined member arrays: unless nodeU is its own
    // neighbour, the counts of one pass stand for the whole call
    const bool counted = countNeighborsInComs(nodeU);
    for (std::uint32_t i = 0; i < degree[nodeU]; ++i) {
        const NodeId x = adjList[nodeU][i];
        // x may be nodeU itself, whose Cid grows here; the bound is re-read
        for (std::uint32_t j = 0; j < numCid[x]; ++j) {
            const ComId a = Cid[x][j];
            if (countInt[a] == curStamp || n_ComID[a] <= 1) continue;
            countInt[a] = curStamp;
            const std::uint32_t b = counted ? neighborsInCom(a) : numNeighborsInCom(nodeU, a);
            if (CHECKED_BUILD && b != numNeighborsInCom(nodeU, a)) {
                checkFailed("counting a node's neighbours in every community at once",
                            "node " + std::to_string(nodeU));
            }
            const std::uint32_t t = edgeThreshold(n_ComID[a] + 1);
            const bool denseEnough =
                2.0 * static_cast<double>(numEdgeList[a]) / static_cast<double>(n_ComID[a] - 1) <=
                static_cast<double>(b);
            if (!denseEnough && b + numEdgeList[a] < t) continue;
            appendCid(nodeU, a, "Error: numCid[nodeU] >= MAX_NODE_CID in checkNodeMove2Com()");
            setEdgeCount(a, numEdgeList[a] + b);
            appendMember(a, nodeU, "Error: !tmp in checkNodeMove2Com()");
        }
    }
}

void newEdge(NodeId nodeU, NodeId nodeV) {
    const bool shared = updateNewEdge(nodeU, nodeV);
    if (shared || degree[nodeU] < 2 || degree[nodeV] < 2) return;
    if (tryFormingOnUnsharedPair(nodeU, nodeV)) return;
    checkNodeMove2Com(nodeU);
    checkNodeMove2Com(nodeV);
}

}  // namespace telvo
