// The static stage: each step works on the state the previous one leaves.
#include "static/static.h"
#include "store/speed.h"

namespace telvo {

void ZEMB(const char* fileName) {
    findDenseCommunities(fileName);
    // The merging follows the changes it makes, as the dynamic stage's does: the rounds after
    // the first visit only what the round before changed. The steps after it write the
    // store directly, so the tracking ends with it.
    startTracking();
    combineOverlappingCommunities(false);
    stopTracking();
    findTinyCommunities(fileName);
    const List oldn_ComID = visitUnAssignedVertices();
    finalRefinement(oldn_ComID);
}

}  // namespace telvo
