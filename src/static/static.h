// The static stage, ZEMB: builds the communities of the base snapshot. Seeding and merging
// are reused by the dynamic stage.
#pragma once

#include "store/speed.h"
#include "store/store.h"

namespace telvo {

// ---- seeding ------------------------------------------------------------------------------

// One pass over the base file; creates the community arrays first.
void findDenseCommunities(const char* fileName);
// Founds a community from u, v and their common neighbours when the set has at least four
// nodes, is dense enough and (with checkDuplicate) no community already holds it all.
// Takes new stamps.
bool tryFormingNewCom(NodeId u, NodeId v, bool checkDuplicate);

// Founding attempts decided ahead of their turn, on the workers. A decision reads only the
// adjacency lists, so attempts over lists that stay unchanged may be decided while the main
// thread meets earlier ones in their order; an attempt the rules pass over when its turn
// comes costs a decision never used, which is why one worker decides nothing ahead.
enum class Founding : std::uint8_t { Unasked, Wanted, Refused, Reaches, TooMany };
struct FoundingTry {
    NodeId u;
    NodeId v;
    std::uint32_t ends;  // adjacency entries inside the candidate set, where it Reaches
    Founding decided;
};
// Base pairs read at once: each batch wakes the workers once (a wake-up costs about what a
// thousand decisions do), and takes 16 bytes a pair.
constexpr std::size_t SEED_BATCH = 65536;
constexpr std::size_t SEED_BLOCK = 64;        // base pairs a worker decides at once
constexpr std::size_t DECIDE_AHEAD_MIN = 64;  // a smaller batch is decided in its turn
bool decidedAhead(const FoundingTry& attempt);
// tryFormingNewCom(u, v, false), taking the decision made ahead where there is one.
bool tryFormingDecided(const FoundingTry& attempt);
// The decision of tryFormingNewCom(u, v, false) where the lists are simple and symmetric and
// u != v, taken in scratch: it reads nothing but the lists and the hubs' rows, so any worker
// may take it while they stay unchanged. Reaches leaves in ends the adjacency entries inside
// the candidate set.
Founding decideFounding(const AdjacencyView& graph, FoundingScratch& scratch, NodeId u, NodeId v,
                        std::uint32_t& ends);
// A founding scratch for every worker, each worker's marks emptied (the lists they were made
// from may have changed since its last call).
void readyFoundingScratch();

// ---- merging ------------------------------------------------------------------------------

// Merging rounds until one merges nothing; every round with merges ends with compacted ids
// and rebuilt Cid lists. dynamicMode prints nothing. While the store tracks changes, the
// rounds visit only what changed (combineChangedCommunities), otherwise every community.
void combineOverlappingCommunities(bool dynamicMode);
void combineEveryCommunity(bool dynamicMode);
void combineChangedCommunities(bool dynamicMode);
void findComAdjList(ComId comA, List& list, std::uint32_t& count);
double findOverlappingScore(ComId comA, ComId comB);
void unionComID(ComId a, ComId b, std::uint32_t nShared);
void swapAndDeleteComID(ComId a, ComId b);
void reassignCommunityID();

// ---- tiny communities, unassigned vertices, refinement --------------------------------------

void findTinyCommunities(const char* fileName);
void initNumDegList(List& list);
// Returns the member counts as they were before any join (numCOM + 1 entries).
List visitUnAssignedVertices();
void finalRefinement(const List& oldn_ComID);

// The five static steps in order.
void ZEMB(const char* fileName);

}  // namespace telvo
