// The static stage: each step works on the state the previous one leaves.
#include "static/static.h"

namespace telvo {

void ZEMB(const char* fileName) {
    findDenseCommunities(fileName);
    combineOverlappingCommunities(false);
    findTinyCommunities(fileName);
    const List oldn_ComID = visitUnAssignedVertices();
    finalRefinement(oldn_ComID);
}

}  // namespace telvo
