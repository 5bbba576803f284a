#include "prep/changes.h"

#include <algorithm>
#include <stdexcept>

#include "prep/output.h"

namespace telvo::prep {

ChangeWriter::ChangeWriter(std::size_t nodes, bool ascendingArrivals)
    : adj_(nodes), ascendingArrivals_(ascendingArrivals) {}

bool ChangeWriter::linked(NodeIndex a, NodeIndex b) const {
    const auto& shorter = adj_[a].size() <= adj_[b].size() ? adj_[a] : adj_[b];
    const NodeIndex other = adj_[a].size() <= adj_[b].size() ? b : a;
    return std::find(shorter.begin(), shorter.end(), other) != shorter.end();
}

void ChangeWriter::link(NodeIndex a, NodeIndex b) {
    if (a == b || linked(a, b)) throw std::logic_error("telvo-prep: a link it would write twice");
    if (adj_[a].empty()) ++nodes_;
    if (adj_[b].empty()) ++nodes_;
    adj_[a].push_back(b);
    adj_[b].push_back(a);
    ++edges_;
}

void ChangeWriter::unlink(NodeIndex a, NodeIndex b) {
    for (auto [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
        auto& list = adj_[x];
        const auto it = std::find(list.begin(), list.end(), y);
        if (it == list.end()) throw std::logic_error("telvo-prep: a removal of an absent edge");
        *it = list.back();
        list.pop_back();
        if (list.empty()) --nodes_;
    }
    --edges_;
}

void ChangeWriter::removeNode(NodeIndex u) {
    while (!adj_[u].empty()) unlink(u, adj_[u].back());
}

void ChangeWriter::addBaseEdge(const Edge& e) { link(e.a, e.b); }

ChangeCounts ChangeWriter::write(const WindowDiff& diff, std::vector<Record>& out) {
    ChangeCounts counts;
    const std::size_t first = out.size();

    // 1. Removals. An edge at a node that is removed goes with the node.
    std::vector<char> leaving;
    if (!diff.removedNodes.empty()) {
        leaving.assign(adj_.size(), 0);
        for (const NodeIndex w : diff.removedNodes) leaving[w] = 1;
    }
    for (const Edge& e : diff.removed) {
        if (!leaving.empty() && (leaving[e.a] || leaving[e.b])) continue;
        out.push_back({Record::EdgeRemoval, e.a, e.b});
        unlink(e.a, e.b);
        ++counts.edgeRemovals;
    }
    for (const NodeIndex w : diff.removedNodes) {
        if (adj_[w].empty()) continue;  // its last neighbours left before it
        out.push_back({Record::NodeRemoval, w, NO_NODE});
        removeNode(w);
        ++counts.nodeRemovals;
    }

    // 2. Node arrivals. incident[u]: the new edges at u, by their place in diff.added.
    const std::vector<Edge>& added = diff.added;
    std::vector<char> emitted(added.size(), 0);
    std::vector<std::vector<std::uint32_t>> incident;
    std::vector<NodeIndex> arriving;  // nodes without edges now, by their first new edge
    std::vector<NodeIndex> touched;   // ends of new edges, ascending: incident's index
    {
        for (std::uint32_t i = 0; i < added.size(); ++i) {
            for (const NodeIndex x : {added[i].a, added[i].b}) touched.push_back(x);
        }
        std::sort(touched.begin(), touched.end());
        touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
        incident.resize(touched.size());
        auto slot = [&](NodeIndex x) {
            return static_cast<std::size_t>(std::lower_bound(touched.begin(), touched.end(), x) -
                                            touched.begin());
        };
        std::vector<std::size_t> slotA(added.size()), slotB(added.size());
        for (std::uint32_t i = 0; i < added.size(); ++i) {
            slotA[i] = slot(added[i].a);
            slotB[i] = slot(added[i].b);
            incident[slotA[i]].push_back(i);
            incident[slotB[i]].push_back(i);
        }
        std::vector<char> seen(touched.size(), 0);
        for (std::uint32_t i = 0; i < added.size(); ++i) {
            for (const std::size_t s : {slotA[i], slotB[i]}) {
                const NodeIndex x = touched[s];
                if (!seen[s] && adj_[x].empty()) arriving.push_back(x);
                seen[s] = 1;
            }
        }
        if (ascendingArrivals_) std::sort(arriving.begin(), arriving.end());
    }
    auto incidentOf = [&](NodeIndex x) -> const std::vector<std::uint32_t>& {
        const auto it = std::lower_bound(touched.begin(), touched.end(), x);
        return incident[static_cast<std::size_t>(it - touched.begin())];
    };
    auto otherEnd = [&](std::uint32_t i, NodeIndex x) {
        return added[i].a == x ? added[i].b : added[i].a;
    };
    NodeIndex lastFirst = NO_NODE;  // first id of the last positive record written
    std::vector<std::uint32_t> links;
    auto emitGroup = [&](NodeIndex u) {
        for (const std::uint32_t i : links) {
            out.push_back({Record::Link, u, otherEnd(i, u)});
            link(u, otherEnd(i, u));
            emitted[i] = 1;
        }
        lastFirst = u;
        ++(links.size() >= 2 ? counts.nodeArrivals : counts.edgeArrivals);
        if (links.size() > counts.largestGroup) {
            counts.largestGroup = links.size();
            counts.largestGroupNode = u;
        }
    };
    // The new edges of u not yet written whose other end is present.
    auto presentLinks = [&](NodeIndex u) {
        links.clear();
        for (const std::uint32_t i : incidentOf(u)) {
            if (!emitted[i] && !adj_[otherEnd(i, u)].empty()) links.push_back(i);
        }
    };
    // Every node that has just arrived lets its waiting new neighbours arrive in turn.
    std::vector<NodeIndex> queue;
    auto admitWaiting = [&]() {
        while (!queue.empty()) {
            const NodeIndex x = queue.back();
            queue.pop_back();
            for (const std::uint32_t i : incidentOf(x)) {
                const NodeIndex y = otherEnd(i, x);
                if (emitted[i] || !adj_[y].empty()) continue;
                presentLinks(y);
                emitGroup(y);
                queue.push_back(y);
            }
        }
    };
    for (const NodeIndex u : arriving) {
        if (!adj_[u].empty()) continue;
        presentLinks(u);
        if (links.empty()) continue;  // waits for a neighbour
        emitGroup(u);
        queue.push_back(u);
        admitWaiting();
    }
    for (const NodeIndex u : arriving) {
        if (!adj_[u].empty()) continue;
        // A component of new nodes only: its first node brings its neighbours with it.
        links.clear();
        for (const std::uint32_t i : incidentOf(u)) {
            if (!emitted[i]) links.push_back(i);
        }
        const std::size_t before = out.size();
        emitGroup(u);
        queue.push_back(u);
        for (std::size_t k = before; k < out.size(); ++k) queue.push_back(out[k].b);
        admitWaiting();
    }

    // 3. The remaining new edges, both ends present by now.
    for (std::uint32_t i = 0; i < added.size(); ++i) {
        if (emitted[i]) continue;
        Edge e = added[i];
        if (e.a == lastFirst) std::swap(e.a, e.b);
        out.push_back({Record::Link, e.a, e.b});
        link(e.a, e.b);
        lastFirst = e.a;
        ++counts.edgeArrivals;
    }
    counts.records = out.size() - first;
    counts.nodes = nodes_;
    counts.edges = edges_;
    return counts;
}

void writeRecords(const std::vector<Record>& records, const std::vector<std::uint32_t>& idOf,
                  StreamedText& out) {
    for (const Record& r : records) {
        if (r.kind != Record::Link) out.put('-');
        out.number(idOf[r.a]);
        out.put(' ');
        out.number(r.kind == Record::NodeRemoval ? 0 : idOf[r.b]);
        out.put('\n');
    }
}

void writeEdges(const std::vector<Edge>& edges, const std::vector<std::uint32_t>& idOf,
                StreamedText& out) {
    for (const Edge& e : edges) {
        out.number(idOf[e.a]);
        out.put(' ');
        out.number(idOf[e.b]);
        out.put('\n');
    }
}

}  // namespace telvo::prep
