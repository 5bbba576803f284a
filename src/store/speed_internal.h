// The speed structures' hooks, called by the store's checked operations only.
#pragma once

#include <string>

#include "store/speed.h"

namespace telvo {

// ---- bit rows (rows.cpp) --------------------------------------------------------------------

// Words of one row: a bit for every node id up to N.
std::size_t rowWordCount();
// Entry x was added to (removed from) u's list, or all of u's entries dropped, while rows are
// kept.
void noteRowEntryAdded(NodeId u, NodeId x);
void noteRowEntryRemoved(NodeId u, NodeId x);
void noteRowDropped(NodeId u);

// ---- change tracking (tracking.cpp) ---------------------------------------------------------

// Adjacency entry x of u appeared or disappeared: every community holding both u and x may
// now score differently against another that holds both.
void noteAdjacencyChange(NodeId u, NodeId x, bool added);
// u's Cid list grew by one entry.
void noteCidAppended(NodeId u);
// x became (or stopped being, once) a member of c.
void noteMemberAdded(ComId c, NodeId x);
void noteMemberRemoved(ComId c, NodeId x);
// x became a member of c, which was founded in this same step: no memberOf list named c
// before its first member.
void noteFoundingMember(ComId c, NodeId x);
// c, which had members, has none now.
void noteEmptied(ComId c);
// x is about to join c, or has just left it: edgeEnds[c] follows.
void noteJoining(ComId c, NodeId x);
void noteLeaving(ComId c, NodeId x);
// Empty when every marked community's marks are its members and are found in one probe,
// else what differs (the checked build).
std::string checkMarkedCommunities();
// The node-indexed tracking arrays get size entries (node ids arriving beyond N, --grow).
void growTrackedNodes(std::size_t size);

}  // namespace telvo
