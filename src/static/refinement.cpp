// Final refinement: rebuilds every member list from the nodes' Cid lists, so each member
// stands once and the lists are in increasing node id order. Member arrays are reallocated
// only where the unassigned-vertex joins changed a count. Clears countInt and sets
// curStamp to 1 before rebuilding.
#include <algorithm>

#include "static/static.h"
#include "store/fail.h"

namespace telvo {

void finalRefinement(const List& oldn_ComID) {
    printLine("\t*** Refining Final Community Assignment ***");
    for (ComId c = 1; c <= numCOM; ++c) {
        if (n_ComID[c] != oldn_ComID[c] && n_ComID[c] != 0) {
            ComID[c] = allocList(n_ComID[c], "Error: !ComID[i] in finalRefinement()");
        }
    }
    std::fill_n(n_ComID.begin(), std::size_t{numCOM} + 1, 0u);
    std::fill(countInt.begin(), countInt.end(), 0u);
    curStamp = 1;
    for (NodeId i = 1; i <= N; ++i) {
        if (numCid[i] == 0) continue;
        if (numCid[i] >= nodeCidLimit) {
            printErrorAndExit("Error: numCid[i] >= MAX_NODE_CID in finalRefinement()");
        }
        nextStamp();
        // marks: the communities i has been added to, by community id
        for (std::uint32_t j = 0; j < numCid[i]; ++j) {
            const ComId c = Cid[i][j];
            if (c > numCOM) printErrorAndExit("Error: comid > numCOM in finalRefinement()");
            if (n_ComID[c] > N) printErrorAndExit("Error: n_ComID[comid] > N in finalRefinement()");
            if (countInt[c] == curStamp) continue;
            // Only a store whose Cid lists name more nodes than the counts say could get
            // here; refuse rather than write past the member array.
            if (n_ComID[c] >= ComID[c].size()) {
                printErrorAndExit(
                    "Error: n_ComID[comid] >= size of ComID[comid] in finalRefinement()");
            }
            ComID[c][n_ComID[c]] = i;
            ++n_ComID[c];
            countInt[c] = curStamp;
        }
    }
}

}  // namespace telvo
