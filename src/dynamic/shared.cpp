#include <string>

#include "dynamic/dynamic_internal.h"
#include "static/static.h"
#include "store/check.h"
#include "store/fail.h"
#include "store/speed.h"

namespace telvo {

void markCommunitiesOf(NodeId u) {
    nextStamp();
    for (std::uint32_t i = 0; i < numCid[u]; ++i) {
        const ComId c = Cid[u][i];
        if (n_ComID[c] > 0) countInt[c] = curStamp;
    }
}

// The duplicate check asks whether one non-empty community lists every node of the
// candidate set. The candidate set ends with u and v, and the arrival handlers call this
// only once they know that no non-empty community is listed by both: the check cannot
// refuse, and the only trace it leaves is a stamp, which no result depends on.
bool tryFormingOnUnsharedPair(NodeId u, NodeId v) {
    if (CHECKED_BUILD) {
        findIntersectionLinearG(u, v);
        if (n_interG >= 4 && isDuplicateCom(interG, n_interG)) {
            checkFailed("leaving out the duplicate check", "a candidate set a community holds");
        }
    }
    return tryFormingNewCom(u, v, false);
}

}  // namespace telvo
