/*
 * Keeps a graph as a list of links in arrival order plus, for each node, the indices of its live
 * links, and replays files of number pairs onto it. readBase passes its pairs straight to add,
 * while applyChanges cuts the records into groups and hands each to arrive, removeLink or
 * removeNode. A removal blanks the link's slot instead of shifting the list, so the indices held
 * per node stay valid until compact rewrites both structures together. Files must be replayed in
 * order, since each change is judged against the links present at that moment.
 */
#include "snapshot_edges.h"

#include <algorithm>
#include <charconv>

#include "common/cover.h"
#include "gen/rng.h"
#include "scanner.h"

namespace telvo::eval {

namespace {

// Links taken out are dropped from the list once they outnumber the links still in.
constexpr std::uint64_t COMPACT_AT = 2;
// The list's indices are 32-bit.
constexpr std::uint64_t MAX_LINKS_ADDED = 4294967295u;

void appendLine(std::string& text, std::uint32_t u, std::uint32_t v) {
    char digits[16];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, u).ptr);
    text += ' ';
    text.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
    text += '\n';
}

// The list must ascend and must hold x. Otherwise lower_bound points at another entry, or at the
// end, and erasing there damages the list.
void erase(std::vector<std::uint32_t>& list, std::uint32_t x) {
    list.erase(std::lower_bound(list.begin(), list.end(), x));
}

}  // namespace

void SnapshotEdges::add(std::uint32_t u, std::uint32_t v) {
    if (u == v || u == 0 || v == 0) return;
    // Compacting frees the slots of removed links, so the error comes only when the live links
    // alone fill the index range.
    if (links_.size() >= MAX_LINKS_ADDED) compact();
    if (links_.size() >= MAX_LINKS_ADDED) {
        throw tools::InputError("more than 4294967295 links in one snapshot");
    }
    const auto index = static_cast<std::uint32_t>(links_.size());
    links_.push_back({u, v});
    if (std::max(u, v) >= incident_.size()) incident_.resize(std::max(u, v) + std::size_t{1});
    for (const std::uint32_t end : {u, v}) {
        // Tested before the push: an empty list means the node gains its first link and starts to
        // count in nodes_.
        nodes_ += incident_[end].empty() ? 1 : 0;
        incident_[end].push_back(index);
    }
    ++alive_;
}

bool SnapshotEdges::linked(std::uint32_t u, std::uint32_t v) const {
    if (!present(u) || !present(v)) return false;
    // Either end's list would answer, so the shorter one is scanned, which matters when one end
    // has very many links.
    const std::uint32_t from = incident_[u].size() <= incident_[v].size() ? u : v;
    const std::uint32_t to = from == u ? v : u;
    for (const std::uint32_t i : incident_[from]) {
        if (links_[i].u == to || links_[i].v == to) return true;
    }
    return false;
}

void SnapshotEdges::takeOut(std::uint32_t link) {
    Link& l = links_[link];
    for (const std::uint32_t end : {l.u, l.v}) {
        erase(incident_[end], link);
        nodes_ -= incident_[end].empty() ? 1 : 0;
    }
    // The slot stays, marked by u = 0, because removing it would shift the index of every later
    // link. This is why add refuses node 0.
    l = Link{};
    --alive_;
}

void SnapshotEdges::removeLink(std::uint32_t u, std::uint32_t v) {
    if (!present(u) || !present(v)) return;
    // The indices ascend, so the first match is the earliest copy.
    for (const std::uint32_t i : incident_[u]) {
        if (links_[i].u == v || links_[i].v == v) {
            takeOut(i);
            break;
        }
    }
    // With 1000 live links the rebuild comes once the list passes 3024 slots. The constant keeps a
    // small graph from compacting again after every few removals.
    if (links_.size() > COMPACT_AT * alive_ + 1024) compact();
}

void SnapshotEdges::removeNode(std::uint32_t u) {
    if (!present(u)) return;
    // A copy, since takeOut erases from incident_[u] while the loop runs.
    const std::vector<std::uint32_t> links = incident_[u];
    for (const std::uint32_t i : links) takeOut(i);
    if (links_.size() > COMPACT_AT * alive_ + 1024) compact();
}

void SnapshotEdges::arrive(std::uint32_t u, const std::vector<std::uint32_t>& links) {
    if (links.size() == 1) {
        if (!linked(u, links[0])) add(u, links[0]);
        return;
    }
    // A node with links takes only links to nodes it did not list when the group began.
    std::vector<bool> known(links.size(), false);
    // Looked up for the whole group before anything is added. If 5 is linked to 2 and the group
    // names 2, 7, 7, then 5-7 is added twice and 5-2 not at all; checking during the adding would
    // drop the second 5-7.
    if (present(u)) {
        for (std::size_t k = 0; k < links.size(); ++k) known[k] = linked(u, links[k]);
    }
    for (std::size_t k = 0; k < links.size(); ++k) {
        if (!known[k]) add(u, links[k]);
    }
}

// Renumbers the links but keeps their order, so the rebuilt index lists ascend again. An index
// obtained before the call is void afterwards.
void SnapshotEdges::compact() {
    std::vector<Link> kept;
    kept.reserve(alive_);
    for (const Link& l : links_) {
        if (l.u != 0) kept.push_back(l);
    }
    links_ = std::move(kept);
    for (std::vector<std::uint32_t>& list : incident_) list.clear();
    for (std::uint32_t i = 0; i < links_.size(); ++i) {
        incident_[links_[i].u].push_back(i);
        incident_[links_[i].v].push_back(i);
    }
}

void SnapshotEdges::readBase(const std::string& path) {
    const std::string text = tools::readWholeFile(path);
    Scanner scan{text, path};
    std::int64_t u = 0;
    std::int64_t v = 0;
    while (scan.next(u) && scan.next(v)) add(nodeId(scan, u), nodeId(scan, v));
}

void SnapshotEdges::applyChanges(const std::string& path) {
    const std::string text = tools::readWholeFile(path);
    Scanner scan{text, path};
    std::int64_t u = 0;
    std::int64_t v = 0;
    // One record ahead, since a group ends at the first record of another node.
    const auto next = [&] {
        if (!scan.next(u) || u == 0 || !scan.next(v)) return false;
        if (u > 0 && v == 0) scan.refuse("an arrival with neighbour 0, which telvo refuses");
        // Called for the check alone; the id is not needed here. A negative u is a removal, so its
        // absolute value is checked.
        nodeId(scan, u < 0 ? -u : u);
        nodeId(scan, v);
        return true;
    };
    std::vector<std::uint32_t> links;
    bool more = next();
    while (more) {
        // Kept aside because next() overwrites u and v with the following record.
        const std::int64_t node = u;
        links.assign(1, static_cast<std::uint32_t>(v));
        more = next();
        if (node < 0) {
            const auto removed = static_cast<std::uint32_t>(-node);
            if (links[0] == 0) {
                removeNode(removed);
            } else {
                removeLink(removed, links[0]);
            }
            // A removal is a group of its own, even when the next record names the same node.
            continue;
        }
        while (more && u == node) {
            links.push_back(static_cast<std::uint32_t>(v));
            more = next();
        }
        arrive(static_cast<std::uint32_t>(node), links);
    }
}

std::uint32_t SnapshotEdges::largestNode() const {
    // Runs from the highest slot down to 1. An empty table fails the first test and gives 0.
    for (std::size_t v = incident_.size(); v-- > 1;) {
        if (!incident_[v].empty()) return static_cast<std::uint32_t>(v);
    }
    return 0;
}

std::vector<std::uint32_t> SnapshotEdges::neighbours(std::uint32_t v) const {
    std::vector<std::uint32_t> out;
    if (!present(v)) return out;
    out.reserve(incident_[v].size());
    for (const std::uint32_t i : incident_[v])
        out.push_back(links_[i].u == v ? links_[i].v : links_[i].u);
    return out;
}

std::string SnapshotEdges::text() const {
    std::string text;
    text.reserve(alive_ * 12);
    for (const Link& l : links_) {
        if (l.u != 0) appendLine(text, l.u, l.v);
    }
    return text;
}

std::string SnapshotEdges::shuffledText(std::uint64_t seed) const {
    std::vector<Link> order;
    order.reserve(alive_);
    // Blanked slots are left out before the shuffle, so the order drawn for a seed does not depend
    // on whether compact has run.
    for (const Link& l : links_) {
        if (l.u != 0) order.push_back(l);
    }
    gen::Rng rng(seed);
    rng.shuffle(order);
    std::string text;
    text.reserve(alive_ * 12);
    for (const Link& l : order) appendLine(text, l.u, l.v);
    return text;
}

}  // namespace telvo::eval
