// Store images and tracking checks for the checked build.
#include "store/check.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "store/speed.h"
#include "store/speed_internal.h"

namespace telvo {

bool captureImage(CommunityImage& image) {
    const std::size_t slots = std::max<std::size_t>(MULTI_N, std::size_t{numCOM} + 1);
    image.numCOM = numCOM;
    image.newNumCOM = newNumCOM;
    image.n_ComID.assign(slots, 0u);
    image.numEdgeList.assign(slots, 0u);
    image.ComID.assign(slots, List());
    image.numCid.assign(std::size_t{N} + 1, 0u);
    image.Cid.assign(std::size_t{N} + 1, List());
    // idOf[c]: the id slot c stands for (the first of its block), 0 for none
    List idOf(std::size_t{lastSlot()} + 1, 0u);
    ComId next = 0;
    for (ComId c = 1; c <= lastSlot(); ++c) {
        const std::uint32_t weight = tracked.on ? tracked.slotWeight[c] : 1;
        if (weight == 0) continue;
        idOf[c] = next + 1;
        next += weight;
    }
    for (ComId c = 1; c <= lastSlot(); ++c) {
        const ComId id = idOf[c];
        if (id == 0) continue;
        image.n_ComID[id] = n_ComID[c];
        image.numEdgeList[id] = numEdgeList[c];
        image.ComID[id].assign(ComID[c].begin(), ComID[c].begin() + n_ComID[c]);
    }
    for (NodeId x = 1; x <= N; ++x) {
        image.numCid[x] = numCid[x];
        image.Cid[x].resize(numCid[x]);
        for (std::uint32_t i = 0; i < numCid[x]; ++i) {
            const ComId c = Cid[x][i];
            if (c == 0 || c > lastSlot() || idOf[c] == 0) return false;
            image.Cid[x][i] = idOf[c];
        }
    }
    return true;
}

void swapImage(CommunityImage& image) {
    std::swap(numCOM, image.numCOM);
    std::swap(newNumCOM, image.newNumCOM);
    n_ComID.swap(image.n_ComID);
    numEdgeList.swap(image.numEdgeList);
    ComID.swap(image.ComID);
    numCid.swap(image.numCid);
    Cid.swap(image.Cid);
}

namespace {

std::string at(const char* what, std::uint32_t index, std::uint32_t expected, std::uint32_t got) {
    return std::string(what) + "[" + std::to_string(index) + "] " + std::to_string(got) +
           " where the straightforward computation gives " + std::to_string(expected);
}

}  // namespace

std::string compareImages(const CommunityImage& expected, const CommunityImage& got) {
    if (expected.numCOM != got.numCOM) return at("numCOM", 0, expected.numCOM, got.numCOM);
    if (expected.newNumCOM != got.newNumCOM) {
        return at("newNumCOM", 0, expected.newNumCOM, got.newNumCOM);
    }
    for (ComId c = 1; c <= expected.numCOM; ++c) {
        const std::uint32_t n = expected.n_ComID[c];
        if (n != got.n_ComID[c]) return at("n_ComID", c, n, got.n_ComID[c]);
        if (n == 0) continue;
        if (expected.numEdgeList[c] != got.numEdgeList[c]) {
            return at("numEdgeList", c, expected.numEdgeList[c], got.numEdgeList[c]);
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            if (expected.ComID[c][i] != got.ComID[c][i]) {
                return at("member of community", c, expected.ComID[c][i], got.ComID[c][i]);
            }
        }
    }
    for (NodeId x = 1; x < expected.numCid.size(); ++x) {
        if (expected.numCid[x] != got.numCid[x]) {
            return at("numCid", x, expected.numCid[x], got.numCid[x]);
        }
        for (std::uint32_t i = 0; i < expected.numCid[x]; ++i) {
            if (expected.Cid[x][i] != got.Cid[x][i]) {
                return at("Cid entry of node", x, expected.Cid[x][i], got.Cid[x][i]);
            }
        }
    }
    return "";
}

std::string checkTracking() {
    if (!tracked.on) return "";
    std::vector<List> members(std::size_t{N} + 1);
    std::uint32_t live = 0;
    std::uint32_t weights = 0;
    ComId lowest = 0;
    for (ComId c = 1; c <= tracked.topCom; ++c) {
        weights += tracked.slotWeight[c];
        if (lowest == 0 && tracked.slotWeight[c] > 0) lowest = c;
        if (n_ComID[c] == 0) {
            if (tracked.slotWeight[c] > 0 &&
                std::find(tracked.emptyCounted.begin(), tracked.emptyCounted.end(), c) ==
                    tracked.emptyCounted.end()) {
                return "empty slot " + std::to_string(c) + " with an id is not in emptyCounted";
            }
            continue;
        }
        ++live;
        if (tracked.slotWeight[c] != 1)
            return "live slot " + std::to_string(c) + " without weight 1";
        List sorted(ComID[c].begin(), ComID[c].begin() + n_ComID[c]);
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end() &&
            !tracked.hasRepeats[c]) {
            return "community " + std::to_string(c) + " holds a node twice unflagged";
        }
        for (std::uint32_t i = 0; i < n_ComID[c]; ++i) members[ComID[c][i]].push_back(c);
    }
    const std::string marks = checkMarkedCommunities();
    if (!marks.empty()) return marks;
    if (live != tracked.numLive)
        return "numLive " + std::to_string(tracked.numLive) + " against " + std::to_string(live);
    if (weights != numCOM) return "slot weights sum to " + std::to_string(weights);
    if (numCOM > 0 && lowest != tracked.firstSlot)
        return "firstSlot is not the first slot with an id";
    for (NodeId x = 1; x <= N; ++x) {
        List of = tracked.memberOf[x];
        std::sort(of.begin(), of.end());
        if (of != members[x]) return "memberOf of node " + std::to_string(x) + " is not exact";
        if (tracked.allUnclean || tracked.uncleanFlag[x]) continue;
        of.erase(std::unique(of.begin(), of.end()), of.end());
        if (!std::equal(of.begin(), of.end(), Cid[x].begin(), Cid[x].begin() + numCid[x]) ||
            of.size() != numCid[x]) {
            return "clean node " + std::to_string(x) + " whose Cid is not its communities";
        }
    }
    return "";
}

void checkFailed(std::string_view shortcut, std::string_view detail) {
    std::fprintf(stderr,
                 "telvo checked build: %.*s differs from the straightforward computation: %.*s\n",
                 static_cast<int>(shortcut.size()), shortcut.data(),
                 static_cast<int>(detail.size()), detail.data());
    std::abort();
}

}  // namespace telvo
