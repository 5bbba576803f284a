// The dynamic stage's four change handlers. Each first updates the adjacency lists, then
// the internal edge counts of the communities the change touches, then membership.
#pragma once

#include "store/store.h"

namespace telvo {

// ---- node arrival -------------------------------------------------------------------------

// nodeU arrives (or returns) with count >= 2 links at once.
void newNode(NodeId nodeU, const NodeId* list, std::uint32_t count);
// Adds the links and counts, per community, the new links leading into it: afterwards
// adjNeiCount(c) is that count, for c in 1..numCOM.
void updateNewNode(NodeId nodeU, const NodeId* list, std::uint32_t count);
std::uint32_t adjNeiCount(ComId c);

// ---- edge arrival -------------------------------------------------------------------------

void newEdge(NodeId nodeU, NodeId nodeV);
// True when a non-empty community holds both ends.
bool updateNewEdge(NodeId nodeU, NodeId nodeV);
void checkNodeMove2Com(NodeId nodeU);

// ---- node removal -------------------------------------------------------------------------

void removeNode(NodeId nodeU);
void removeNodeFromAdjList(NodeId nodeU);

// ---- edge removal -------------------------------------------------------------------------

constexpr std::uint32_t MAX_SHARED_CID = DEFAULT_DEG / 2;

void removeEdge(NodeId nodeU, NodeId nodeV);
// Takes the edge out of both lists and collects the communities both ends name, in the
// order of Cid[nodeV]. False after a warning or when an end was left without neighbours.
bool updateRemoveEdge(NodeId nodeU, NodeId nodeV, ComId* sharedCid, std::uint32_t& n_sharedCid);
void removeNodeFromComID(NodeId node, ComId c);

}  // namespace telvo
