// Unassigned vertices: every node id still outside all communities, in increasing order,
// joins each neighbouring community (from seeding and merging, not the triangles) whose
// ratio of internal edges to summed member degree it would raise by at least 15%. Joins
// update Cid and the counts but not the member arrays; finalRefinement rebuilds those.
// Joins are visible to the nodes visited later. Sets maxOutliers, maxnumCid, maxn_ComID.
#include <algorithm>

#include "static/static.h"
#include "store/fail.h"

namespace telvo {

void initNumDegList(List& list) {
    for (ComId c = 1; c <= numCOM; ++c) {
        for (std::uint32_t i = 0; i < n_ComID[c]; ++i) list[c] += degree[ComID[c][i]];
    }
}

namespace {

// Candidate communities of one node: mark[c] is c's position (from 1) in the candidate
// list, candidate[p] the community at position p, inside[p] the node's neighbour entries
// in it. Only the entries the previous node touched are reset, not all numCOM + 1.
struct Candidates {
    List mark;
    List candidate;
    List inside;
    std::uint32_t k = 0;
};

void clearCandidates(Candidates& cand) {
    for (std::uint32_t p = 1; p <= cand.k; ++p) {
        cand.mark[cand.candidate[p]] = 0;
        cand.inside[p] = 0;
    }
    cand.k = 0;
}

void gatherCandidates(NodeId x, Candidates& cand) {
    for (std::uint32_t i = 0; i < degree[x]; ++i) {
        const NodeId y = adjList[x][i];
        if (y > N || y == 0) printErrorAndExit("Error: x>N || x<=0 in visit UnAssignedVertices()");
        for (std::uint32_t j = 0; j < numCid[y]; ++j) {
            const ComId c = Cid[y][j];
            if (c > numCOM || c == 0) {
                printErrorAndExit("Error: id>numCOM || id<=0 in visit UnAssignedVertices()");
            }
            if (cand.mark[c] == 0) {
                ++cand.k;
                cand.mark[c] = cand.k;
                cand.candidate[cand.k] = c;
            }
            ++cand.inside[cand.mark[c]];
        }
    }
}

void joinWhereItRaisesDensity(NodeId x, const Candidates& cand, List& numDegList) {
    for (std::uint32_t p = 1; p <= cand.k; ++p) {
        const ComId c = cand.candidate[p];
        const std::uint32_t cnt = cand.inside[p];
        if (c > newNumCOM) continue;  // triangle communities are never joined
        const double lhs =
            (static_cast<double>(numEdgeList[c]) * 1.15) / static_cast<double>(numDegList[c]);
        const double rhs = static_cast<double>(numEdgeList[c] + cnt) /
                           static_cast<double>(numDegList[c] + degree[x]);
        if (!(lhs <= rhs)) continue;
        appendCid(x, c, "Error: numCid[x] >= MAX_NODE_CID in visitUnAssignedVertices()");
        ++n_ComID[c];
        numEdgeList[c] += cnt;
        numDegList[c] += degree[x];
    }
}

}  // namespace

List visitUnAssignedVertices() {
    printLine(">>> Visiting unasigned vertices");
    const std::size_t size = std::size_t{numCOM} + 1;
    Candidates cand;
    List numDegList;
    try {
        cand.mark.resize(size);
        cand.candidate.resize(size);
        cand.inside.resize(size);
        numDegList.resize(size);
    } catch (const std::bad_alloc&) {
        printErrorAndExit(
            "Error: !(res && res[0] && res[1] && mark && numDegList) in visitUnAssignedVertices()");
    }
    maxOutliers = 0;
    initNumDegList(numDegList);
    List oldn_ComID(n_ComID.begin(), n_ComID.begin() + static_cast<std::ptrdiff_t>(size));

    for (NodeId x = 1; x <= N; ++x) {
        if (numCid[x] != 0) continue;
        clearCandidates(cand);
        gatherCandidates(x, cand);
        if (cand.k == 0) {
            ++maxOutliers;
            continue;
        }
        joinWhereItRaisesDensity(x, cand, numDegList);
    }

    printLine("\t*** Finding relevant info ***");
    for (NodeId x = 1; x <= N; ++x) maxnumCid = std::max(maxnumCid, numCid[x]);
    for (ComId c = 1; c <= numCOM; ++c) maxn_ComID = std::max(maxn_ComID, n_ComID[c]);
    return oldn_ComID;
}

}  // namespace telvo
