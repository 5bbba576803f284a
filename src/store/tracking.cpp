// Change tracking for the dynamic stage: which communities changed since the last stable
// state, which communities hold each node, which nodes' community lists a compaction must
// rebuild, the numbering of community slots, and the marked communities. The merging
// (merge_changed.cpp and the files beside it) reads all of it; the store's checked operations
// (store.cpp) keep it, each at the one place a change happens.
//
// Uses its own mark array (tracked.mark), never countInt, so that a hook called while a
// caller holds marked sets leaves them alone.
#include <algorithm>
#include <bit>
#include <iterator>
#include <string>

#include "store/check.h"
#include "store/fail.h"
#include "store/speed.h"
#include "store/speed_internal.h"

namespace telvo {

ChangeTracking tracked;

namespace {

struct MarkedCommunity {
    ComId com = 0;
    std::uint64_t used = 0;  // when it was last marked or asked to be
    NodeBitSet members;
};

// The first MARKED_COMMUNITIES sets for communities of fewer than LARGE_MARKED_FROM members,
// the rest for the larger ones, so that a run of small communities marked one after another
// (the seeds a re-seeding founds) does not push out the large ones they are scored against.
struct MarkedCommunities {
    MarkedCommunity sets[MARKED_COMMUNITIES + LARGE_MARKED_COMMUNITIES];
    std::uint64_t use = 0;
    std::vector<std::uint8_t> slotOf;  // slotOf[c]: 1 + the index in sets of c's, 0 for none
    void reset() {
        for (MarkedCommunity& m : sets) {
            m.com = 0;
            m.used = 0;
            m.members.release();
        }
        std::vector<std::uint8_t>().swap(slotOf);
        use = 0;
    }
};
MarkedCommunities marked;

MarkedCommunity* markedOf(ComId c) {
    const std::uint32_t slot = c < marked.slotOf.size() ? marked.slotOf[c] : 0u;
    return slot != 0 ? &marked.sets[slot - 1] : nullptr;
}

void unmark(MarkedCommunity& m) {
    if (m.com < marked.slotOf.size()) marked.slotOf[m.com] = 0;
    m.com = 0;
}

void unmarkAll() {
    for (MarkedCommunity& m : marked.sets) unmark(m);
}

void nextTrackStamp() {
    if (tracked.stamp == UINT32_MAX) {
        std::fill(tracked.mark.begin(), tracked.mark.end(), 0u);
        tracked.stamp = 0;
    }
    ++tracked.stamp;
}

// Products of list lengths up to this compare pairwise instead of taking a mark.
constexpr std::size_t PAIRWISE_LIMIT = 64;

[[maybe_unused]] const bool registered = registerReset([] { tracked.reset(); });

}  // namespace

const NodeBitSet* marksOf(ComId c) {
    const MarkedCommunity* m = markedOf(c);
    return m != nullptr ? &m->members : nullptr;
}

bool isMember(ComId c, NodeId x) {
    const MarkedCommunity* m = markedOf(c);
    return m != nullptr ? m->members.has(x) : holds(c, x);
}

const NodeBitSet& markMembers(ComId c) {
    MarkedCommunity* m = markedOf(c);
    if (m == nullptr) {
        const bool large = n_ComID[c] >= LARGE_MARKED_FROM;
        MarkedCommunity* const first = large ? marked.sets + MARKED_COMMUNITIES : marked.sets;
        MarkedCommunity* const end =
            large ? std::end(marked.sets) : marked.sets + MARKED_COMMUNITIES;
        m = first;
        for (MarkedCommunity* other = first; other != end; ++other) {
            if (other->used < m->used) m = other;
        }
        unmark(*m);
        if (marked.slotOf.size() <= c) {
            marked.slotOf.resize(std::max(n_ComID.size(), std::size_t{c} + 1));
        }
        marked.slotOf[c] = static_cast<std::uint8_t>(m - marked.sets + 1);
        m->com = c;
        m->members.clear(std::size_t{N} + 1);
        for (std::uint32_t i = 0; i < n_ComID[c]; ++i) m->members.add(ComID[c][i]);
    }
    m->used = ++marked.use;
    return m->members;
}

std::string checkMarkedCommunities() {
    for (ComId c = 0; c < marked.slotOf.size(); ++c) {
        if (marked.slotOf[c] != 0 && marked.sets[marked.slotOf[c] - 1].com != c) {
            return "community " + std::to_string(c) + " finds marks that are another's";
        }
    }
    for (const MarkedCommunity& m : marked.sets) {
        if (m.com == 0) continue;
        if (markedOf(m.com) != &m) {
            return "the marks of community " + std::to_string(m.com) + " are not found";
        }
        std::uint64_t bits = 0;
        for (const std::uint64_t word : m.members.bits.words)
            bits += static_cast<std::uint64_t>(std::popcount(word));
        List members(ComID[m.com].begin(), ComID[m.com].begin() + n_ComID[m.com]);
        std::sort(members.begin(), members.end());
        members.erase(std::unique(members.begin(), members.end()), members.end());
        bool all = bits == members.size();
        for (const NodeId x : members) all = all && m.members.has(x);
        if (!all) return "the marks of community " + std::to_string(m.com) + " are not its members";
    }
    return "";
}

void growTrackedNodes(std::size_t size) {
    if (tracked.memberOf.size() < size) tracked.memberOf.resize(size);
    if (tracked.uncleanFlag.size() < size) tracked.uncleanFlag.resize(size, 0);
    if (tracked.mark.size() < size) tracked.mark.resize(size, 0u);
    // marks made for fewer nodes: made again when next asked for
    unmarkAll();
}

void ChangeTracking::reset() {
    *this = ChangeTracking();
    marked.reset();
}

void ensureSlot(ComId c) {
    if (c < n_ComID.size()) return;
    // An eighth more at a time keeps the community-indexed arrays close to what is used.
    const std::size_t size =
        std::max<std::size_t>(n_ComID.size() + n_ComID.size() / 8, std::size_t{c} + 1);
    n_ComID.resize(size);
    ComID.resize(size);
    numEdgeList.resize(size);
    if (countInt.size() < size) countInt.resize(size);
    if (!tracked.on) return;
    tracked.slotWeight.resize(size);
    tracked.hasRepeats.resize(size);
    tracked.edgeEnds.resize(size);
    tracked.endsKnown.resize(size);
    tracked.dirtyFlag.resize(size);
    marked.slotOf.resize(size);
    if (tracked.mark.size() < size) tracked.mark.resize(size);
}

void stopTracking() {
    materializeIds();
    tracked.reset();
    dropRows();
}

void startTracking() {
    const std::size_t slots = n_ComID.size();
    tracked.on = true;
    tracked.topCom = numCOM;
    tracked.renumberedTop = tracked.topCom;
    tracked.firstSlot = numCOM > 0 ? 1 : 0;
    tracked.slotWeight.assign(slots, 0u);
    std::fill_n(tracked.slotWeight.begin() + 1, numCOM, 1u);
    tracked.memberOf.assign(std::size_t{N} + 1, List());
    tracked.hasRepeats.assign(slots, 0);
    unmarkAll();
    marked.slotOf.assign(slots, 0);
    tracked.repeatComs.clear();
    tracked.emptyCounted.clear();
    tracked.numLive = 0;
    tracked.dirtyFlag.assign(slots, 0);
    tracked.dirtyList.clear();
    tracked.allDirty = true;
    tracked.uncleanFlag.assign(std::size_t{N} + 1, 0);
    tracked.uncleanList.clear();
    tracked.allUnclean = true;
    tracked.mark.assign(std::max(slots, std::size_t{N} + 1), 0u);
    tracked.stamp = 0;
    tracked.edgeEnds.assign(slots, 0u);
    tracked.endsKnown.assign(slots, 0);
    // The base file and the tests' graphs store every edge from both ends.
    tracked.adjacencySymmetric = true;
    tracked.adjacencySimple = listsAreSimple();
    if (tracked.adjacencySimple) startRows();
    for (ComId c = 1; c <= numCOM; ++c) {
        if (n_ComID[c] == 0) {
            tracked.emptyCounted.push_back(c);
            continue;
        }
        ++tracked.numLive;
        for (std::uint32_t i = 0; i < n_ComID[c]; ++i) noteMemberAdded(c, ComID[c][i]);
    }
}

void markDirty(ComId c) {
    if (tracked.dirtyFlag[c]) return;
    tracked.dirtyFlag[c] = 1;
    tracked.dirtyList.push_back(c);
}

void clearDirty() {
    for (const ComId c : tracked.dirtyList) tracked.dirtyFlag[c] = 0;
    tracked.dirtyList.clear();
    tracked.allDirty = false;
}

void markUnclean(NodeId x) {
    if (tracked.allUnclean || tracked.uncleanFlag[x]) return;
    tracked.uncleanFlag[x] = 1;
    tracked.uncleanList.push_back(x);
}

// A community holding both ends may now score differently against another holding both,
// and its count of entries between members moves by one.
void noteAdjacencyChange(NodeId u, NodeId x, bool added) {
    const List& ofU = tracked.memberOf[u];
    const List& ofX = tracked.memberOf[x];
    if (ofU.empty() || ofX.empty()) return;
    const auto touch = [added](ComId a) {
        markDirty(a);
        if (tracked.endsKnown[a]) tracked.edgeEnds[a] += added ? 1u : 0u - 1u;
    };
    if (ofU.size() * ofX.size() <= PAIRWISE_LIMIT) {
        for (const ComId a : ofU) {
            if (std::find(ofX.begin(), ofX.end(), a) != ofX.end()) touch(a);
        }
        return;
    }
    nextTrackStamp();
    for (const ComId a : ofU) tracked.mark[a] = tracked.stamp;
    for (const ComId a : ofX) {
        if (tracked.mark[a] == tracked.stamp) touch(a);
    }
}

void noteOneSidedLink() {
    if (!tracked.on || !tracked.adjacencySymmetric) return;
    tracked.adjacencySymmetric = false;
    std::fill(tracked.endsKnown.begin(), tracked.endsKnown.end(), 0);
}

void noteRepeatedLink() {
    tracked.adjacencySimple = false;
    dropRows();
}

void noteEndsInside(ComId c, std::uint32_t ends) {
    if (!tracked.on || !tracked.adjacencySymmetric || tracked.hasRepeats[c]) return;
    tracked.edgeEnds[c] = ends;
    tracked.endsKnown[c] = 1;
}

namespace {

// Entries of x's adjacency list that lead to members of c other than x, and to x itself.
void entriesTowards(ComId c, NodeId x, std::uint32_t& toMembers, std::uint32_t& toSelf) {
    toMembers = toSelf = 0;
    for (std::uint32_t i = 0; i < degree[x]; ++i) {
        const NodeId y = adjList[x][i];
        if (y == x) {
            ++toSelf;
        } else if (isMember(c, y)) {
            ++toMembers;
        }
    }
}

}  // namespace

// With every entry matched by its reverse, x brings twice its entries into c plus its
// entries to itself.
void noteJoining(ComId c, NodeId x) {
    if (!tracked.endsKnown[c]) return;
    if (isMember(c, x)) {
        tracked.endsKnown[c] = 0;  // a repeat: the count is per member, not per node
        return;
    }
    std::uint32_t toMembers = 0;
    std::uint32_t toSelf = 0;
    entriesTowards(c, x, toMembers, toSelf);
    tracked.edgeEnds[c] += 2 * toMembers + toSelf;
}

void noteLeaving(ComId c, NodeId x) {
    if (!tracked.endsKnown[c]) return;
    if (isMember(c, x) || tracked.hasRepeats[c]) {
        tracked.endsKnown[c] = 0;
        return;
    }
    std::uint32_t toMembers = 0;
    std::uint32_t toSelf = 0;
    entriesTowards(c, x, toMembers, toSelf);
    tracked.edgeEnds[c] -= 2 * toMembers + toSelf;
}

// A node in one community list entry that gets a second one starts to make candidates of
// every community it is in: the new entry's community changed anyway, the old entry's
// community is one of the node's own (no new pair) unless the node is a member where its
// list does not say so, which only a repeated link can leave behind.
void noteCidAppended(NodeId u) {
    markUnclean(u);
    if (numCid[u] != 2) return;
    const ComId c0 = Cid[u][0];
    const ComId c1 = Cid[u][1];
    for (const ComId a : tracked.memberOf[u]) {
        if (a != c0 && a != c1 && n_ComID[a] > 0) markDirty(a);
    }
}

namespace {

// x's list names c once more; repeat: it named c already.
void addMemberEntry(ComId c, NodeId x, bool repeat) {
    if (repeat && !tracked.hasRepeats[c]) {
        tracked.hasRepeats[c] = 1;
        tracked.endsKnown[c] = 0;
        tracked.repeatComs.push_back(c);
    }
    tracked.memberOf[x].push_back(c);
    markUnclean(x);
    if (MarkedCommunity* m = markedOf(c)) m->members.add(x);
}

// Where c holds each member once, x's list names it at most once, so searching from the
// back finds the same entry, and sooner for the communities founded last, which re-seeding
// founds and merging empties again.
List::iterator entryNaming(List& of, ComId c) {
    if (tracked.hasRepeats[c]) return std::find(of.begin(), of.end(), c);
    const auto back = std::find(of.rbegin(), of.rend(), c);
    const auto at = back == of.rend() ? of.end() : std::prev(back.base());
    if (CHECKED_BUILD && at != std::find(of.begin(), of.end(), c)) {
        checkFailed("the member's entry search", "community " + std::to_string(c));
    }
    return at;
}

}  // namespace

void noteMemberAdded(ComId c, NodeId x) {
    const List& of = tracked.memberOf[x];
    addMemberEntry(c, x, !tracked.hasRepeats[c] && std::find(of.begin(), of.end(), c) != of.end());
}

// Only c's own members are added to memberOf lists while c is founded, so a list names c
// where its last entry does: x repeats in c exactly there, and its list is not searched
// (a hub is in hundreds of communities).
void noteFoundingMember(ComId c, NodeId x) {
    const List& of = tracked.memberOf[x];
    const bool repeat = !of.empty() && of.back() == c;
    if (CHECKED_BUILD && repeat != (std::find(of.begin(), of.end(), c) != of.end())) {
        checkFailed("the founding member's repeat test",
                    "node " + std::to_string(x) + " in community " + std::to_string(c));
    }
    addMemberEntry(c, x, repeat);
}

void noteMemberRemoved(ComId c, NodeId x) {
    List& of = tracked.memberOf[x];
    const auto at = entryNaming(of, c);
    if (at != of.end()) {
        *at = of.back();
        of.pop_back();
    }
    markUnclean(x);
    if (MarkedCommunity* m = markedOf(c)) {
        // with repeats x may still be a member
        if (tracked.hasRepeats[c]) {
            unmark(*m);
        } else {
            m->members.drop(x);
        }
    }
}

void noteEmptied(ComId c) {
    --tracked.numLive;
    tracked.emptyCounted.push_back(c);
}

bool compactIdsForNewId() {
    bool dropped = false;
    for (const ComId c : tracked.emptyCounted) {
        if (tracked.slotWeight[c] == 0 || n_ComID[c] > 0) continue;
        tracked.slotWeight[c] = 0;
        dropped = true;
    }
    tracked.emptyCounted.clear();
    if (!dropped) return false;
    numCOM = tracked.numLive;
    tracked.firstSlot = 0;
    for (ComId c = 1; c <= tracked.topCom && tracked.firstSlot == 0; ++c) {
        if (tracked.slotWeight[c] > 0) tracked.firstSlot = c;
    }
    return true;
}

namespace {

// Moves entry c of a community-indexed array to newId[c] in place; entries without a new id
// are dropped, and every slot that receives nothing is left empty. The new ids rise with the
// slots, so an entry that moves down lands on a slot already emptied when the slots are
// taken upwards, and one that moves up when they are taken downwards.
template <typename T>
void moveSlots(std::vector<T>& array, const List& newId) {
    const ComId top = static_cast<ComId>(newId.size() - 1);
    for (ComId c = 1; c <= top; ++c) {
        if (newId[c] == 0) array[c] = T();
    }
    for (ComId c = 1; c <= top; ++c) {
        if (newId[c] == 0 || newId[c] >= c) continue;
        array[newId[c]] = std::move(array[c]);
        array[c] = T();
    }
    for (ComId c = top; c >= 1; --c) {
        if (newId[c] <= c) continue;
        array[newId[c]] = std::move(array[c]);
        array[c] = T();
    }
}

}  // namespace

void materializeIds() {
    if (!tracked.on) return;
    unmarkAll();
    // newId[c]: the id slot c stands for (the first of its block); 0 for a slot without one
    List newId(std::size_t{tracked.topCom} + 1, 0u);
    ComId next = 0;
    for (ComId c = 1; c <= tracked.topCom; ++c) {
        if (tracked.slotWeight[c] == 0) continue;
        newId[c] = next + 1;
        next += tracked.slotWeight[c];
    }
    // Entries naming a slot without an id (left by compactIdsForNewId) name one empty slot
    // beyond numCOM instead: readers skip empty communities, so which one does not matter.
    bool needDead = false;
    for (NodeId x = 1; x <= N && !needDead; ++x) {
        for (std::uint32_t i = 0; i < numCid[x] && !needDead; ++i) {
            needDead = newId[Cid[x][i]] == 0;
        }
    }
    const ComId dead = needDead ? numCOM + 1 : 0;
    tracked.repeatComs.clear();
    tracked.emptyCounted.clear();
    for (ComId c = 1; c <= tracked.topCom; ++c) {
        const ComId to = newId[c];
        if (to == 0) continue;
        if (tracked.hasRepeats[c]) tracked.repeatComs.push_back(to);
        if (n_ComID[c] == 0) {
            // every id of a block of empty ids
            for (ComId id = to; id < to + tracked.slotWeight[c]; ++id)
                tracked.emptyCounted.push_back(id);
        }
    }
    moveSlots(ComID, newId);
    moveSlots(n_ComID, newId);
    moveSlots(numEdgeList, newId);
    moveSlots(tracked.hasRepeats, newId);
    moveSlots(tracked.edgeEnds, newId);
    moveSlots(tracked.endsKnown, newId);
    const auto renumber = [&](ComId c) { return newId[c] != 0 ? newId[c] : dead; };
    for (NodeId x = 1; x <= N; ++x) {
        for (std::uint32_t i = 0; i < numCid[x]; ++i) Cid[x][i] = renumber(Cid[x][i]);
        for (ComId& c : tracked.memberOf[x]) c = newId[c];
    }
    List keptDirty;
    for (const ComId c : tracked.dirtyList) {
        tracked.dirtyFlag[c] = 0;
        if (newId[c] != 0) keptDirty.push_back(newId[c]);
    }
    tracked.dirtyList.clear();
    for (const ComId c : keptDirty) markDirty(c);
    std::fill(tracked.slotWeight.begin(), tracked.slotWeight.end(), 0u);
    std::fill_n(tracked.slotWeight.begin() + 1, numCOM, 1u);
    tracked.firstSlot = numCOM > 0 ? 1 : 0;
    tracked.topCom = dead != 0 ? dead : numCOM;
    tracked.renumberedTop = tracked.topCom;
}

}  // namespace telvo
