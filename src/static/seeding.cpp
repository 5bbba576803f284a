// Dense community seeding: every base edge whose ends share no community yet tries to found
// one from its two ends and all their common neighbours. Assumes the base graph is loaded;
// creates the community side of the store. Overwrites interG and the stamp.
#include <algorithm>
#include <iostream>

#include "static/static.h"
#include "store/fail.h"
#include "store/reader.h"

namespace telvo {

bool tryFormingNewCom(NodeId u, NodeId v, bool checkDuplicate) {
    findIntersectionLinearG(u, v);
    if (n_interG < 4) return false;
    if (checkDuplicate && isDuplicateCom(interG, n_interG)) return false;
    const std::uint32_t e = numEdgesInside(interG, n_interG);
    if (e < edgeThreshold(n_interG)) return false;
    if (numCOM >= MULTI_N) printErrorAndExit("Error: numCOM > MULTI_N in tryFormingNewCom().");
    ++numCOM;
    const ComId c = numCOM;
    markNodes(c);
    ComID[c] = allocList(n_interG, "Error: !ComID[numCOM] in newNode()");
    std::copy_n(interG, n_interG, ComID[c].begin());
    numEdgeList[c] = e;
    n_ComID[c] = n_interG;
    return true;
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
