#include "support/store_checker.h"

#include <algorithm>
#include <map>
#include <set>

#include "store/store.h"

namespace telvo::test {

namespace {

std::string fault(const std::string& what, std::uint32_t id) {
    return what + " (" + std::to_string(id) + ")";
}

std::string checkGraph(const CheckOptions& options) {
    for (NodeId u = 1; u <= N; ++u) {
        if (degree[u] > degreeLimit) return fault("degree above its limit", u);
        if (numCid[u] > nodeCidLimit) return fault("numCid above its limit", u);
        if (degree[u] == 0 || !options.simpleGraph) continue;
        std::map<NodeId, std::uint32_t> times;
        for (std::uint32_t i = 0; i < degree[u]; ++i) ++times[adjList[u][i]];
        for (const auto& [x, k] : times) {
            if (x == 0 || x > N) return fault("neighbour id out of range at node", u);
            const std::uint32_t back = static_cast<std::uint32_t>(
                std::count(adjList[x].begin(), adjList[x].begin() + degree[x], u));
            if (back != k) return fault("edge not stored symmetrically at node", u);
        }
    }
    return "";
}

std::uint32_t recountEdges(ComId c) {
    std::set<NodeId> members(ComID[c].begin(), ComID[c].begin() + n_ComID[c]);
    std::uint32_t ends = 0;
    for (const NodeId x : members) {
        for (std::uint32_t i = 0; i < degree[x]; ++i) {
            if (members.count(adjList[x][i]) > 0) ++ends;
        }
    }
    return ends / 2;
}

std::string checkCommunities(const CheckOptions& options) {
    if (numCOM >= comIdLimit) return fault("numCOM not below its limit", numCOM);
    for (ComId c = 1; c < n_ComID.size(); ++c) {
        if (n_ComID[c] == 0) {
            if (numEdgeList[c] != 0) return fault("empty community with edges", c);
            continue;
        }
        if (c > numCOM) return fault("live community above numCOM", c);
        if (n_ComID[c] > ComID[c].size()) return fault("member count beyond its array", c);
        std::set<NodeId> seen;
        for (std::uint32_t i = 0; i < n_ComID[c]; ++i) {
            const NodeId x = ComID[c][i];
            if (x == 0 || x > N) return fault("member id out of range in community", c);
            if (!seen.insert(x).second && options.simpleGraph) {
                return fault("member listed twice in community", c);
            }
            if (options.membersListCommunity &&
                std::find(Cid[x].begin(), Cid[x].begin() + numCid[x], c) ==
                    Cid[x].begin() + numCid[x]) {
                return fault("member does not list its community " + std::to_string(c) + ", node",
                             x);
            }
        }
        if (options.exactEdgeCounts && recountEdges(c) != numEdgeList[c]) {
            return fault("edge count " + std::to_string(numEdgeList[c]) + " against recount " +
                             std::to_string(recountEdges(c)) + " in community",
                         c);
        }
    }
    for (NodeId u = 1; u <= N; ++u) {
        std::set<ComId> listed;
        for (std::uint32_t i = 0; i < numCid[u]; ++i) {
            const ComId c = Cid[u][i];
            if (c == 0 || c > numCOM) return fault("community id out of range at node", u);
            if (n_ComID[c] > 0 && !listed.insert(c).second && options.simpleGraph) {
                return fault("community listed twice at node", u);
            }
        }
    }
    return "";
}

}  // namespace

std::string checkStore(const CheckOptions& options) {
    for (const std::uint32_t mark : countInt) {
        if (mark > curStamp) return fault("mark above the stamp", mark);
    }
    std::string found = checkGraph(options);
    if (found.empty()) found = checkCommunities(options);
    return found;
}

}  // namespace telvo::test
