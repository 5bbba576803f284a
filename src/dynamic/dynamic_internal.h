// Helpers shared by the change handlers.
#pragma once

#include "store/store.h"

namespace telvo {

// Takes a new stamp and marks every non-empty community that u lists, by community id.
void markCommunitiesOf(NodeId u);

// Re-seeding after a dissolution of community c, whose member array still holds its former
// members: for the members at positions first..last, each neighbour y whose Cid names c, and
// each such entry, tries to found a community on the edge (x, y) unless a community founded
// during this removal (an id above start) already holds both (reseeding.cpp).
void reseedFrom(ComId c, std::uint32_t first, std::uint32_t last, ComId start);

// tryFormingNewCom(u, v, true) for two nodes that share no non-empty community, as the
// arrival handlers call it: see shared.cpp for why the duplicate check is left out.
bool tryFormingOnUnsharedPair(NodeId u, NodeId v);

}  // namespace telvo
