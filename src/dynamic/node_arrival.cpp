// Node arrival: nodeU arrives (or returns) with several links at once. The links enter the
// graph; nodeU joins every community of more than three members that the new links make
// dense enough; then each link whose ends share no community may found one. Overwrites
// interG and the stamp.
//
// adjNei, the per-community count of new links, stays allocated and zero between calls;
// only the entries a call touched are visited and reset, so an arrival costs what its
// neighbourhood costs, not what numCOM costs.
#include <algorithm>
#include <new>

#include "dynamic/dynamic.h"
#include "dynamic/dynamic_internal.h"
#include "static/static.h"
#include "store/fail.h"
#include "store/speed.h"

namespace telvo {

namespace {

List adjNei;         // adjNei[c]: new link entries whose neighbour lists non-empty c
List adjNeiTouched;  // the ids with adjNei[c] > 0, in order of first count

void countIntoAdjNei(NodeId x) {
    for (std::uint32_t j = 0; j < numCid[x]; ++j) {
        const ComId c = Cid[x][j];
        if (n_ComID[c] == 0) continue;
        if (adjNei[c]++ == 0) adjNeiTouched.push_back(c);
    }
}

void clearAdjNei() {
    for (const ComId c : adjNeiTouched) adjNei[c] = 0;
    adjNeiTouched.clear();
}

// For an existing node, every new link counts once in each community holding both ends.
void countLinksInsideOwnCommunities(NodeId nodeU, const NodeId* list, std::uint32_t count) {
    markCommunitiesOf(nodeU);
    for (std::uint32_t i = 0; i < count; ++i) {
        const NodeId x = list[i];
        for (std::uint32_t j = 0; j < numCid[x]; ++j) {
            const ComId c = Cid[x][j];
            if (countInt[c] == curStamp) setEdgeCount(c, numEdgeList[c] + 1);
        }
    }
}

// Joins nodeU into community c: its id last in Cid[nodeU], itself last among the members.
void joinCommunity(NodeId nodeU, ComId c) {
    appendCid(nodeU, c, "Error: numCid[nodeU] >= MAX_NODE_CID in newNode()");
    setEdgeCount(c, numEdgeList[c] + adjNei[c]);
    appendMember(c, nodeU, "Error: !tmp[] in newNode()");
}

// Whether the group names a neighbour twice or the node itself (the first stamp it takes ends
// no marks of a caller).
bool namesRepeatedLink(NodeId nodeU, const NodeId* list, std::uint32_t count) {
    nextStamp();
    // marks: the neighbours named so far, and nodeU, by node id
    countInt[nodeU] = curStamp;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (countInt[list[i]] == curStamp) return true;
        countInt[list[i]] = curStamp;
    }
    return false;
}

}  // namespace

std::uint32_t adjNeiCount(ComId c) { return c < adjNei.size() ? adjNei[c] : 0; }

void updateNewNode(NodeId nodeU, const NodeId* list, std::uint32_t count) {
    if (nodeU > nodeIdLimit) printErrorAndExit("Error: nodeU > MAX_N in updateNewNode()");
    NodeId top = nodeU;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (list[i] == 0 || list[i] > nodeIdLimit) {
            printErrorAndExit("Error: list[i] == 0 || list[i] > MAX_N in updateNewNode()");
        }
        top = std::max(top, list[i]);
    }
    if (growMode) growNodeIds(top);
    if (tracked.on && tracked.adjacencySimple && namesRepeatedLink(nodeU, list, count))
        noteRepeatedLink();
    const bool existing = degree[nodeU] > 0;
    if (existing) {
        countLinksInsideOwnCommunities(nodeU, list, count);
        nextStamp();
        // marks: nodeU's neighbours when the call began, by node id
        for (std::uint32_t i = 0; i < degree[nodeU]; ++i) countInt[adjList[nodeU][i]] = curStamp;
    } else {
        // A new node starts with empty lists; slots it had before are simply reused. A node
        // that node removals left without neighbours may still stand in the member arrays of
        // communities that survived; it leaves them here, as its own list forgets them.
        for (std::uint32_t i = 0; i < numCid[nodeU]; ++i) {
            const ComId c = Cid[nodeU][i];
            removeNodeFromComID(nodeU, c);
            if (n_ComID[c] == 0) releaseCommunity(c);
        }
        clearCid(nodeU);
    }
    if (adjNei.size() <= lastSlot()) {
        try {
            adjNei.resize(2 * std::size_t{lastSlot()} + 1, 0u);
        } catch (const std::bad_alloc&) {
            printErrorAndExit("Error: !adjNei == NULL in updateNewNode()");
        }
    }
    clearAdjNei();

    for (std::uint32_t i = 0; i < count; ++i) {
        const NodeId x = list[i];
        if (existing && (countInt[x] == curStamp || x == nodeU)) continue;
        appendNeighbour(nodeU, x, "Error : degree[nodeU] > DEFAULT_DEG in updateNewNode()");
        if (!existing || findFirst(adjList[x], degree[x], nodeU) == degree[x]) {
            appendNeighbour(x, nodeU, "Error : degree[x] > DEFAULT_DEG in updateNewNode()");
        } else {
            noteOneSidedLink();
        }
        countIntoAdjNei(x);
    }
}

void newNode(NodeId nodeU, const NodeId* list, std::uint32_t count) {
    updateNewNode(nodeU, list, count);
    markCommunitiesOf(nodeU);
    // Same outcome as scanning every id 1..numCOM in increasing order: ids with no new link
    // into them are never joined.
    std::sort(adjNeiTouched.begin(), adjNeiTouched.end());
    for (const ComId c : adjNeiTouched) {
        if (n_ComID[c] <= 3 || countInt[c] == curStamp) continue;
        if (adjNei[c] + numEdgeList[c] >= edgeThreshold(n_ComID[c] + 1)) joinCommunity(nodeU, c);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!isInSameCS(list[i], nodeU, 0)) tryFormingOnUnsharedPair(list[i], nodeU);
    }
    clearAdjNei();
}

}  // namespace telvo
