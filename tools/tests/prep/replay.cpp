#include "replay.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace telvo::prep::test {

namespace fs = std::filesystem;

namespace {

struct Line {
    bool negative = false;
    std::uint64_t u = 0;
    std::uint64_t v = 0;
};

bool digitsOnly(const std::string& s) {
    return !s.empty() && s.size() <= 10 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "u v" or "-u v": one blank, decimal digits, every line ended by a line break.
bool readLines(const std::string& text, bool signedFirst, std::vector<Line>& out,
               std::string& error) {
    std::size_t pos = 0;
    std::uint64_t number = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find('\n', pos);
        ++number;
        if (end == std::string::npos) {
            error = "line " + std::to_string(number) + " has no line break";
            return false;
        }
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        Line l;
        if (signedFirst && !line.empty() && line[0] == '-') {
            l.negative = true;
            line.erase(0, 1);
        }
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos || !digitsOnly(line.substr(0, blank)) ||
            !digitsOnly(line.substr(blank + 1))) {
            error = "line " + std::to_string(number) + " is not a record: '" + line + "'";
            return false;
        }
        l.u = std::stoull(line.substr(0, blank));
        l.v = std::stoull(line.substr(blank + 1));
        out.push_back(l);
    }
    return true;
}

std::string outside(const Limits& limits) { return "id outside 1.." + std::to_string(limits.id); }

class Graph {
public:
    explicit Graph(const Limits& limits) : limits_(limits) {}
    bool present(std::uint32_t u) const {
        const auto it = adj_.find(u);
        return it != adj_.end() && !it->second.empty();
    }
    bool linked(std::uint32_t u, std::uint32_t v) const {
        const auto it = adj_.find(u);
        return it != adj_.end() && it->second.count(v) > 0;
    }
    std::string link(std::uint64_t u, std::uint64_t v) {
        if (u < 1 || v < 1 || u > limits_.id || v > limits_.id) return outside(limits_);
        if (u == v) return "self-loop";
        const auto a = static_cast<std::uint32_t>(u);
        const auto b = static_cast<std::uint32_t>(v);
        if (linked(a, b))
            return "edge " + std::to_string(u) + "-" + std::to_string(v) + " already there";
        adj_[a].insert(b);
        adj_[b].insert(a);
        if (adj_[a].size() > limits_.degree || adj_[b].size() > limits_.degree) {
            return "degree above " + std::to_string(limits_.degree);
        }
        return "";
    }
    void unlink(std::uint32_t u, std::uint32_t v) {
        adj_[u].erase(v);
        adj_[v].erase(u);
    }
    void removeNode(std::uint32_t u) {
        for (const std::uint32_t w : adj_[u]) adj_[w].erase(u);
        adj_[u].clear();
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> edges() const {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> all;
        for (const auto& [u, list] : adj_) {
            for (const std::uint32_t v : list) {
                if (u < v) all.emplace_back(u, v);
            }
        }
        return all;
    }

    const Limits& limits() const { return limits_; }

private:
    Limits limits_;
    std::map<std::uint32_t, std::set<std::uint32_t>> adj_;
};

std::string applyFile(const std::vector<Line>& records, Graph& g, Replay& r) {
    for (std::size_t i = 0; i < records.size();) {
        const Line& first = records[i];
        const std::string at = "record " + std::to_string(i + 1) + ": ";
        if (first.u == 0) return at + "node id 0 ends telvo's reading here";
        if (first.u > g.limits().id || first.v > g.limits().id) return at + outside(g.limits());
        const auto u = static_cast<std::uint32_t>(first.u);
        const auto v = static_cast<std::uint32_t>(first.v);
        if (first.negative) {
            if (v == 0) {
                if (!g.present(u)) return at + "removal of node " + std::to_string(u) + ", absent";
                g.removeNode(u);
                ++r.nodeRemovals;
            } else {
                if (!g.linked(u, v)) return at + "removal of an absent edge";
                g.unlink(u, v);
                ++r.edgeRemovals;
            }
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < records.size() && !records[end].negative && records[end].u == first.u) ++end;
        if (end - i == 1) {
            if (const std::string bad = g.link(u, v); !bad.empty()) return at + bad;
            ++r.edgeArrivals;
        } else {
            if (end - i > g.limits().group) {
                return at + "a group of more than " + std::to_string(g.limits().group) + " records";
            }
            if (g.present(u)) {
                return at + "records " + std::to_string(i + 1) + ".." + std::to_string(end) +
                       " share their first id " + std::to_string(u) +
                       ", a present node: telvo reads them as one node arrival";
            }
            for (std::size_t j = i; j < end; ++j) {
                if (const std::string bad = g.link(u, records[j].v); !bad.empty()) {
                    return "record " + std::to_string(j + 1) + ": " + bad;
                }
            }
            ++r.nodeArrivals;
        }
        i = end;
    }
    return "";
}

}  // namespace

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

EdgeSet labelEdges(const std::vector<std::pair<std::string, std::string>>& pairs) {
    EdgeSet set;
    for (const auto& [a, b] : pairs) {
        if (a != b) set.emplace(std::min(a, b), std::max(a, b));
    }
    return set;
}

std::set<std::string> nodesOf(const EdgeSet& edges) {
    std::set<std::string> nodes;
    for (const auto& [a, b] : edges) {
        nodes.insert(a);
        nodes.insert(b);
    }
    return nodes;
}

Replay replaySeries(const fs::path& dir, const std::string& prefix, std::uint32_t k,
                    const Limits& limits) {
    Replay r;
    // The label map: "id<TAB>label", ids 1..N in order.
    std::vector<std::string> label(1);
    {
        std::istringstream ids(slurp(dir / (prefix + ".ids")));
        std::string line;
        while (std::getline(ids, line)) {
            const std::size_t tab = line.find('\t');
            if (tab == std::string::npos || line.substr(0, tab) != std::to_string(label.size())) {
                r.error =
                    prefix + ".ids: line " + std::to_string(label.size()) + " is '" + line + "'";
                return r;
            }
            label.push_back(line.substr(tab + 1));
        }
    }
    auto snapshot = [&](const Graph& g) {
        EdgeSet set;
        for (const auto& [a, b] : g.edges()) {
            if (a >= label.size() || b >= label.size()) {
                r.error = "node id without a label";
                return;
            }
            set.emplace(std::min(label[a], label[b]), std::max(label[a], label[b]));
        }
        r.nodes.push_back(nodesOf(set));
        r.snapshots.push_back(std::move(set));
    };
    Graph g(limits);
    for (std::uint32_t i = 0; i <= k; ++i) {
        const std::string name = prefix + "_" + std::to_string(i) + ".txt";
        if (!fs::exists(dir / name)) {
            r.error = name + " is missing";
            return r;
        }
        std::vector<Line> lines;
        std::string error;
        if (!readLines(slurp(dir / name), i > 0, lines, error)) {
            r.error = name + ": " + error;
            return r;
        }
        if (i == 0) {
            for (std::size_t j = 0; j < lines.size(); ++j) {
                if (lines[j].negative) error = "a removal in the base file";
                if (error.empty()) error = g.link(lines[j].u, lines[j].v);
                if (!error.empty()) {
                    r.error = name + ": line " + std::to_string(j + 1) + ": " + error;
                    return r;
                }
            }
        } else if (const std::string bad = applyFile(lines, g, r); !bad.empty()) {
            r.error = name + ": " + bad;
            return r;
        }
        snapshot(g);
    }
    return r;
}

}  // namespace telvo::prep::test
