// Dense community seeding: every base edge whose ends share no community yet tries to found
// one from its two ends and all their common neighbours. Assumes the base graph is loaded;
// creates the community side of the store. Overwrites interG and the stamp.
#include <algorithm>
#include <iostream>

#include "static/static.h"
#include "store/check.h"
#include "store/fail.h"
#include "store/reader.h"

namespace telvo {

namespace {

// The candidate set in interG becomes a community with ends / 2 internal edges.
bool foundCommunity(std::uint32_t ends) {
    // Ids that dissolutions left empty are given up before the last one is taken.
    if (tracking && numCOM + 1 >= comIdLimit) compactIdsForNewId();
    if (numCOM >= comIdLimit) printErrorAndExit("Error: numCOM > MULTI_N in tryFormingNewCom().");
    const ComId c = takeNewComId();
    markNodes(c);
    createCommunity(c, interG, n_interG, ends / 2, "Error: !ComID[numCOM] in newNode()");
    noteEndsInside(c, ends);
    return true;
}

void checkFoundingDecision(NodeId u, NodeId v, bool reaches, std::uint32_t ends) {
    const List candidates(interG, interG + n_interG);
    findIntersectionLinearG(u, v);
    const bool same =
        candidates.size() == n_interG && std::equal(candidates.begin(), candidates.end(), interG);
    const std::uint32_t exact = n_interG >= 4 ? numEntriesInside(interG, n_interG) : 0;
    const bool expected = n_interG >= 4 && exact / 2 >= edgeThreshold(n_interG);
    if (!same || reaches != expected || (reaches && ends != exact)) {
        checkFailed("the founding decision", "the candidate set of the edge (" + std::to_string(u) +
                                                 ", " + std::to_string(v) + ")");
    }
}

// The founding decision where no adjacency list repeats an entry or names its own node and
// every entry has its reverse. The candidate set is S = C + {u, v}, C the common neighbours;
// its adjacency entries inside S are then 2|C| from u and v towards C, 2|C| from C back to
// them, 2 [u ~ v], and those among C, which alone have to be counted. They are counted as a
// shortfall from |C| - 1 per member of C, which ends the count as soon as the shortfall
// exceeds what the threshold allows; a member whose degree cannot make up its share ends it
// without being walked. interG is filled as findIntersectionLinearG fills it; false leaves
// nothing but marks behind.
bool reachesThresholdSimple(NodeId u, NodeId v, std::uint32_t& ends) {
    n_interG = 0;
    if (u > N || v > N) {
        printErrorAndExit("Error: nodeA>N || nodeB>N in findIntersectionLinearG()");
    }
    markNeighboursOf(u);
    for (std::uint32_t i = 0; i < degree[v]; ++i) {
        const NodeId w = adjList[v][i];
        if (!neighbourMarks.has(w)) continue;
        if (n_interG + 2 >= interGLimit) {
            printErrorAndExit("Error: n_interG >= MAX_DATA_LIST-2 in findIntersectionLinearG()");
        }
        roomInInterG(n_interG + 2);
        interG[n_interG++] = w;
    }
    const std::uint32_t numCommon = n_interG;
    if (numCommon == 0) return false;
    interG[n_interG++] = u;
    interG[n_interG++] = v;
    if (n_interG < 4) return false;
    const std::uint64_t linked = neighbourMarks.has(v) ? 1 : 0;
    const std::uint64_t most =
        4 * std::uint64_t{numCommon} + 2 * linked + std::uint64_t{numCommon} * (numCommon - 1);
    const std::uint64_t need = 2 * std::uint64_t{edgeThreshold(n_interG)};
    if (most < need) return false;
    const std::uint64_t spare = most - need;  // entries among C that may be missing
    nextStamp();
    // marks: the common neighbours, by node id
    for (std::uint32_t i = 0; i < numCommon; ++i) countInt[interG[i]] = curStamp;
    std::uint64_t missing = 0;
    for (std::uint32_t i = 0; i < numCommon; ++i) {
        const NodeId w = interG[i];
        // w's entries towards C are at most its degree less its two towards u and v
        const std::uint32_t reach = std::min(degree[w] - 2, numCommon - 1);
        missing += numCommon - 1 - reach;
        if (missing > spare) return false;
        std::uint32_t inside = 0;
        if (numCommon < degree[w] && hasRow(w)) {
            for (std::uint32_t j = 0; j < numCommon; ++j) inside += rowHas(w, interG[j]) ? 1 : 0;
        } else {
            for (std::uint32_t j = 0; j < degree[w]; ++j) {
                if (countInt[adjList[w][j]] == curStamp) ++inside;
            }
        }
        missing += reach - inside;
        if (missing > spare) return false;
    }
    ends = static_cast<std::uint32_t>(most - missing);
    return true;
}

}  // namespace

bool tryFormingNewCom(NodeId u, NodeId v, bool checkDuplicate) {
    if (tracking && adjacencySimple && adjacencySymmetric && u != v) {
        std::uint32_t ends = 0;
        const bool reaches = reachesThresholdSimple(u, v, ends);
        if (CHECKED_BUILD) checkFoundingDecision(u, v, reaches, ends);
        if (!reaches) return false;
        if (checkDuplicate && isDuplicateCom(interG, n_interG)) return false;
        return foundCommunity(ends);
    }
    findIntersectionLinearG(u, v);
    if (n_interG < 4) return false;
    if (checkDuplicate && isDuplicateCom(interG, n_interG)) return false;
    // e = ends / 2 reaches the threshold exactly when ends reaches twice it
    const std::uint32_t need = 2 * edgeThreshold(n_interG);
    const std::uint32_t ends = numEntriesIfAtLeast(interG, n_interG, need);
    if (CHECKED_BUILD && (ends >= need) != (numEntriesInside(interG, n_interG) >= need)) {
        checkFailed("the founding count's early stop", "edge count of a candidate set");
    }
    if (ends / 2 < edgeThreshold(n_interG)) return false;
    return foundCommunity(ends);
}

void findDenseCommunities(const char* fileName) {
    std::cout << ">>> Finding dense communities";
    std::FILE* file = initOpenFile(fileName, "read");
    initCid_numCid_countInt();
    initComID_n_ComID_numEdgeList();
    ScanFile scan;
    openScan(scan, file);
    NodeId u = 0;
    NodeId v = 0;
    while (readBasePair(scan, u, v, "Error: id > MAX_N || id < 0 in findDenseCommunities()") ==
           PairScan::Pair) {
        if (u == v || u == 0 || v == 0) continue;
        if (isInSameCS(u, v, 0)) continue;
        tryFormingNewCom(u, v, false);
    }
    std::fclose(file);
    printLabel(". numCOM = ", numCOM);
}

}  // namespace telvo
