// Tiny communities: one more pass over the base file turns each edge between two nodes
// that are both still outside every community, and that closes exactly one triangle, into
// a 3-node community (w, u, v). Assumes merging has just left Cid exact. Sets newNumCOM to
// where these communities begin. Overwrites interG and the stamp.
#include <algorithm>

#include "static/static.h"
#include "store/fail.h"
#include "store/reader.h"

namespace telvo {

void findTinyCommunities(const char* fileName) {
    printLine(">>> Finding tiny communities");
    std::FILE* file = initOpenFile(fileName, "read");
    ScanFile scan;
    openScan(scan, file);
    newNumCOM = numCOM;
    NodeId u = 0;
    NodeId v = 0;
    while (readBasePair(scan, u, v, "Error: id > MAX_N || id < 0 in findTinyCommunities()") ==
           PairScan::Pair) {
        if (u == v || u == 0 || v == 0 || numCid[u] > 0 || numCid[v] > 0) continue;
        findIntersectionLinearG(u, v);
        if (n_interG != 3) continue;
        if (numCOM >= comIdLimit)
            printErrorAndExit("Error : numCOM >= MULTI_N in findTinyCommunities()");
        const ComId c = takeNewComId();
        markNodes(c);
        createCommunity(c, interG, 3, 3, "Error : ComID[numCOM] = NULL in findTinyCommunities()");
    }
    std::fclose(file);
    printLabel("numTinyCom = ", numCOM - newNumCOM);
    printLabel("Current numCOM = ", numCOM);
}

}  // namespace telvo
