#include "snapshot_graph.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numeric>

#include "driver/driver.h"
#include "store/reader.h"

namespace telvo::bench {

namespace {

const Neighbours noNeighbours;

std::uint32_t slotFor(SnapshotGraph& g, NodeId u) {
    const auto [it, added] = g.slotOf.try_emplace(u, static_cast<std::uint32_t>(g.lists.size()));
    if (added) {
        g.nodeOf.push_back(u);
        g.lists.emplace_back();
    }
    return it->second;
}

bool holds(const Neighbours& list, NodeId x) {
    return std::find(list.begin(), list.end(), x) != list.end();
}

// Removes the first entry x; false when there is none.
bool dropFirst(Neighbours& list, NodeId x) {
    const auto at = std::find(list.begin(), list.end(), x);
    if (at == list.end()) return false;
    list.erase(at);
    return true;
}

void refuseNodeZero(NodeId x) {
    if (x == 0) throw ReplayError("an arrival links to node 0, which telvo refuses");
}

// The list of u, or nullptr for a node without neighbours.
Neighbours* listWithNeighbours(SnapshotGraph& g, NodeId u) {
    const auto it = g.slotOf.find(u);
    if (it == g.slotOf.end() || g.lists[it->second].empty()) return nullptr;
    return &g.lists[it->second];
}

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

File openForReading(const std::string& path) {
    File file(std::fopen(path.c_str(), "r"));
    if (file == nullptr) throw ReplayError("cannot open " + path);
    return file;
}

// One base-file number as a node id, or false where the list ends.
bool scanBaseId(ScanFile& scan, const std::string& path, NodeId& id) {
    std::uint64_t magnitude = 0;
    bool negative = false;
    const NumberScan got = scanNumber(scan, magnitude, negative);
    if (got == NumberScan::Failed) throw ReplayError("cannot read " + path);
    if (got != NumberScan::Number) return false;
    if (magnitude > UINT32_MAX || (negative && magnitude != 0)) {
        throw ReplayError(path + " holds a number that is no node id");
    }
    id = static_cast<NodeId>(magnitude);
    return true;
}

// The next change record; false where the changes end (the end, node id 0, text). Node ids
// run as far as --grow takes them.
bool nextRecord(ScanFile& scan, const std::string& path, std::int64_t& u, std::uint32_t& v) {
    switch (scanRecord(scan, u, v, true)) {
        case RecordScan::Record:
            return true;
        case RecordScan::End:
        case RecordScan::ZeroId:
        case RecordScan::Text:
            return false;
        case RecordScan::Failed:
            throw ReplayError("cannot read " + path);
        default:
            throw ReplayError(path + " holds a number too large for its field");
    }
}

void appendNumber(std::string& text, NodeId x) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, x).ptr;
    text.append(digits, end);
}

std::uint64_t countOf(const Neighbours& sorted, NodeId x) {
    const auto [first, last] = std::equal_range(sorted.begin(), sorted.end(), x);
    return static_cast<std::uint64_t>(last - first);
}

void writeFile(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) throw ReplayError("cannot write " + path);
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written) throw ReplayError("cannot write " + path);
}

}  // namespace

const Neighbours& neighboursOf(const SnapshotGraph& g, NodeId u) {
    const auto it = g.slotOf.find(u);
    return it == g.slotOf.end() ? noNeighbours : g.lists[it->second];
}

void addBasePair(SnapshotGraph& g, NodeId u, NodeId v) {
    if (u == v || u == 0 || v == 0) return;
    const std::uint32_t su = slotFor(g, u);
    const std::uint32_t sv = slotFor(g, v);
    g.lists[su].push_back(v);
    g.lists[sv].push_back(u);
}

void addEdge(SnapshotGraph& g, NodeId u, NodeId v) {
    refuseNodeZero(u);
    refuseNodeZero(v);
    const std::uint32_t su = slotFor(g, u);
    const std::uint32_t sv = slotFor(g, v);
    // u's entry first, so that a self link u u is added once
    if (!holds(g.lists[su], v)) g.lists[su].push_back(v);
    if (!holds(g.lists[sv], u)) g.lists[sv].push_back(u);
}

void addNode(SnapshotGraph& g, NodeId u, const NodeId* links, std::uint32_t count) {
    refuseNodeZero(u);
    for (std::uint32_t i = 0; i < count; ++i) {
        refuseNodeZero(links[i]);
        slotFor(g, links[i]);
    }
    const std::uint32_t su = slotFor(g, u);
    // A node with neighbours takes only links to nodes it did not list when the group began,
    // and not to itself, but each such link as often as the group names it; its neighbour
    // adds it once. A node without neighbours takes every link, and each neighbour adds it.
    const bool existing = !g.lists[su].empty();
    Neighbours before = existing ? g.lists[su] : Neighbours{};
    std::sort(before.begin(), before.end());
    for (std::uint32_t i = 0; i < count; ++i) {
        const NodeId x = links[i];
        if (existing && (x == u || std::binary_search(before.begin(), before.end(), x))) continue;
        g.lists[su].push_back(x);
        Neighbours& back = g.lists[g.slotOf.at(x)];
        if (!existing || !holds(back, u)) back.push_back(u);
    }
}

void removeEdge(SnapshotGraph& g, NodeId u, NodeId v) {
    Neighbours* lu = listWithNeighbours(g, u);
    Neighbours* lv = listWithNeighbours(g, v);
    if (lu == nullptr || lv == nullptr || !dropFirst(*lu, v)) return;
    dropFirst(*lv, u);
}

void removeNode(SnapshotGraph& g, NodeId u) {
    if (listWithNeighbours(g, u) == nullptr) return;
    const std::uint32_t su = g.slotOf.at(u);
    // The bound is read again each time: a self entry leaves u's own list here, and the
    // entry after it is then passed over, as telvo passes it over.
    for (std::size_t i = 0; i < g.lists[su].size(); ++i) {
        dropFirst(g.lists[g.slotOf.at(g.lists[su][i])], u);
    }
    g.lists[su].clear();
}

void readBaseFile(SnapshotGraph& g, const std::string& path) {
    const File file = openForReading(path);
    ScanFile scan;
    openScan(scan, file.get());
    NodeId u = 0;
    NodeId v = 0;
    while (scanBaseId(scan, path, u) && scanBaseId(scan, path, v)) addBasePair(g, u, v);
}

void applyChangeFile(SnapshotGraph& g, const std::string& path) {
    const File file = openForReading(path);
    ScanFile scan;
    openScan(scan, file.get());
    std::int64_t u = 0;
    std::uint32_t v = 0;
    Neighbours links;
    bool more = nextRecord(scan, path, u, v);
    while (more) {
        const std::int64_t node = u;
        links.assign(1, v);
        more = nextRecord(scan, path, u, v);
        if (node < 0) {
            const NodeId removed = static_cast<NodeId>(-node);
            if (links[0] != 0) {
                removeEdge(g, removed, links[0]);
            } else {
                removeNode(g, removed);
            }
            continue;
        }
        while (more && u == node) {
            links.push_back(v);
            more = nextRecord(scan, path, u, v);
        }
        const NodeId arriving = static_cast<NodeId>(node);
        if (links.size() == 1) {
            addEdge(g, arriving, links[0]);
        } else {
            addNode(g, arriving, links.data(), static_cast<std::uint32_t>(links.size()));
        }
    }
}

std::string edgeListText(const SnapshotGraph& g, EdgeListNotes& notes) {
    notes = EdgeListNotes{};
    std::vector<Neighbours> sorted = g.lists;
    for (Neighbours& list : sorted) std::sort(list.begin(), list.end());
    std::vector<std::uint32_t> bySlot(g.nodeOf.size());
    std::iota(bySlot.begin(), bySlot.end(), 0u);
    std::sort(bySlot.begin(), bySlot.end(),
              [&](std::uint32_t a, std::uint32_t b) { return g.nodeOf[a] < g.nodeOf[b]; });
    std::string text;
    for (const std::uint32_t s : bySlot) {
        const NodeId u = g.nodeOf[s];
        const Neighbours& list = sorted[s];
        for (std::size_t i = 0; i < list.size();) {
            const NodeId w = list[i];
            const std::size_t from = i;
            while (i < list.size() && list[i] == w) ++i;
            const std::uint64_t here = i - from;
            if (w == u) {
                notes.selfEntries += here;
                continue;
            }
            const std::uint64_t back = countOf(sorted[g.slotOf.at(w)], u);
            // A pair with entries on both sides is settled from its smaller end.
            if (w < u) {
                if (back == 0) notes.oneSidedEntries += here;
                continue;
            }
            notes.oneSidedEntries += here > back ? here - back : back - here;
            for (std::uint64_t k = 0; k < std::min(here, back); ++k) {
                appendNumber(text, u);
                text += ' ';
                appendNumber(text, w);
                text += '\n';
                ++notes.pairs;
            }
        }
    }
    return text;
}

std::vector<EdgeListNotes> writeSnapshots(const std::string& base, std::uint32_t count,
                                          const std::string& out) {
    SnapshotGraph g;
    readBaseFile(g, base);
    std::filesystem::create_directories(out);
    const std::string prefix = changeFilePrefix(base);
    std::vector<EdgeListNotes> notes(count);
    for (std::uint32_t t = 1; t <= count; ++t) {
        applyChangeFile(g, changeFileName(prefix, t));
        const std::string name = out + "/snap_" + std::to_string(t) + "_";
        writeFile(name + "0.txt", edgeListText(g, notes[t - 1]));
        writeFile(name + "1.txt", "");
    }
    return notes;
}

}  // namespace telvo::bench
