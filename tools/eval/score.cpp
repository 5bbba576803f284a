#include "score.h"

#include <algorithm>
#include <charconv>
#include <ostream>
#include <string_view>
#include <unordered_map>

#include "common/edge_list.h"

namespace telvo::eval {

namespace {

// Dense indices of labels, in the order first seen. The labels are not copied: they stay in
// the covers and the node set, which outlive the index.
class NodeIndex {
public:
    std::uint32_t of(std::string_view label) {
        return index_.try_emplace(label, static_cast<std::uint32_t>(index_.size())).first->second;
    }
    std::uint32_t size() const { return static_cast<std::uint32_t>(index_.size()); }

private:
    std::unordered_map<std::string_view, std::uint32_t> index_;
};

Communities indexCover(const tools::Cover& cover, NodeIndex& index, CoverCounts& counts) {
    Communities out;
    out.reserve(cover.communities.size());
    for (const auto& members : cover.communities) {
        Community c;
        c.reserve(members.size());
        for (const std::string& label : members) c.push_back(index.of(label));
        std::sort(c.begin(), c.end());
        const auto last = std::unique(c.begin(), c.end());
        counts.repeatedMembers += static_cast<std::uint64_t>(c.end() - last);
        c.erase(last, c.end());
        out.push_back(std::move(c));
    }
    counts.communities = cover.communities.size();
    counts.emptyLines = cover.emptyLines;
    return out;
}

void countCover(const Communities& cover, std::uint32_t n, CoverCounts& counts,
                std::vector<bool>& covered) {
    covered.assign(n, false);
    for (const Community& c : cover) {
        counts.singletons += c.size() == 1 ? 1 : 0;
        for (const std::uint32_t v : c) covered[v] = true;
    }
    counts.nodes = static_cast<std::uint64_t>(std::count(covered.begin(), covered.end(), true));
    std::vector<const Community*> order;
    order.reserve(cover.size());
    for (const Community& c : cover) order.push_back(&c);
    std::sort(order.begin(), order.end(),
              [](const Community* a, const Community* b) { return *a < *b; });
    for (std::size_t i = 1; i < order.size(); ++i) {
        counts.duplicates += *order[i] == *order[i - 1] ? 1 : 0;
    }
}

std::uint64_t addSingletons(Communities& cover, const std::vector<bool>& covered) {
    std::uint64_t added = 0;
    for (std::uint32_t v = 0; v < covered.size(); ++v) {
        if (!covered[v]) {
            cover.push_back({v});
            ++added;
        }
    }
    return added;
}

// The distinct members of a cover, sorted; they point into the cover.
class LabelSet {
public:
    explicit LabelSet(const tools::Cover& cover) {
        for (const auto& c : cover.communities) labels_.insert(labels_.end(), c.begin(), c.end());
        std::sort(labels_.begin(), labels_.end());
        labels_.erase(std::unique(labels_.begin(), labels_.end()), labels_.end());
    }
    bool empty() const { return labels_.empty(); }
    std::uint64_t size() const { return labels_.size(); }
    bool has(std::string_view label) const {
        return std::binary_search(labels_.begin(), labels_.end(), label);
    }
    const std::vector<std::string_view>& labels() const { return labels_; }

private:
    std::vector<std::string_view> labels_;
};

bool allNumbers(const LabelSet& set) {
    return std::all_of(set.labels().begin(), set.labels().end(), [](std::string_view label) {
        return !label.empty() && label.size() <= 19 &&
               std::all_of(label.begin(), label.end(), [](char c) { return c >= '0' && c <= '9'; });
    });
}

std::uint64_t sharedCount(const LabelSet& a, const LabelSet& b) {
    std::uint64_t shared = 0;
    auto i = a.labels().begin();
    auto j = b.labels().begin();
    while (i != a.labels().end() && j != b.labels().end()) {
        if (*i < *j) {
            ++i;
        } else if (*j < *i) {
            ++j;
        } else {
            ++shared, ++i, ++j;
        }
    }
    return shared;
}

// Members of from, as numbers, that stand in to once one is added.
std::uint64_t sharedShifted(const LabelSet& from, const LabelSet& to) {
    std::uint64_t shared = 0;
    for (const std::string_view label : from.labels()) {
        std::uint64_t value = 0;
        std::from_chars(label.data(), label.data() + label.size(), value);
        shared += to.has(std::to_string(value + 1)) ? 1 : 0;
    }
    return shared;
}

}  // namespace

tools::Cover labelledCover(const tools::Cover& cover, const tools::IdsMap& ids,
                           const std::string& path, const std::string& mapPath) {
    tools::Cover out = cover;
    const auto label = [&](const std::string& id, std::uint64_t line) -> const std::string& {
        std::uint64_t value = 0;
        const auto [ptr, ec] = std::from_chars(id.data(), id.data() + id.size(), value);
        const std::string* found =
            ec == std::errc() && ptr == id.data() + id.size() ? ids.find(value) : nullptr;
        if (found == nullptr) {
            const std::string where = line == 0 ? "" : ":" + std::to_string(line);
            throw tools::InputError(path + where + ": telvo id " + id + " has no label in " +
                                    mapPath);
        }
        return *found;
    };
    for (std::size_t k = 0; k < out.communities.size(); ++k) {
        for (std::string& member : out.communities[k]) member = label(member, out.lines[k]);
    }
    for (std::string& node : out.uncovered) node = label(node, 0);
    return out;
}

std::vector<std::string> readNodeSet(const std::string& path) {
    const std::string text = tools::readTextFile(path);
    std::vector<std::string> nodes;
    const common::EdgeList list = common::parseEdgeList(path, text);
    const bool edgeList =
        list.edges.size() >= 2 && list.loneLabels == 0 &&
        std::all_of(list.edges.begin(), list.edges.end(), [&](const common::EdgeLine& e) {
            return e.fields == list.edges.front().fields;
        });
    if (edgeList) {
        for (const common::EdgeLine& e : list.edges) {
            nodes.emplace_back(e.u);
            nodes.emplace_back(e.v);
        }
        return nodes;
    }
    // Every word of every line, whatever shape the lines have: a list of labels, or a cover.
    const tools::CoverReading asLines{tools::CoverForm::Lines, ""};
    for (const auto& line : tools::parseCover(text, path, asLines).communities) {
        if (line.front().front() == '#' || line.front().front() == '%') continue;
        nodes.insert(nodes.end(), line.begin(), line.end());
    }
    return nodes;
}

NodeMismatch nodeMismatch(const tools::Cover& a, const std::string& aName, const tools::Cover& b,
                          const std::string& bName, bool mapped) {
    const LabelSet inA(a);
    const LabelSet inB(b);
    if (inA.empty() || inB.empty()) return {};
    const std::uint64_t shared = sharedCount(inA, inB);
    const bool few = 2 * shared < std::min(inA.size(), inB.size());
    const std::string counts =
        " of their " + std::to_string(inA.size()) + " and " + std::to_string(inB.size()) + " nodes";
    const bool numbersA = allNumbers(inA);
    const bool numbersB = allNumbers(inB);
    if (numbersA && numbersB && inA.has("0") != inB.has("0")) {
        const bool zeroInA = inA.has("0");
        const std::uint64_t shifted = zeroInA ? sharedShifted(inA, inB) : sharedShifted(inB, inA);
        if (shifted > shared) {
            return {(zeroInA ? aName : bName) + " holds node 0 and " + (zeroInA ? bName : aName) +
                        " does not: shifted by one they would share " + std::to_string(shifted) +
                        counts + ", not " + std::to_string(shared) +
                        " (0-based ids against telvo's, which start at 1? telvo-prep static "
                        "numbers 0-based labels from 1: give --ids PREFIX.ids)",
                    few};
        }
    }
    if (!few) return {};
    std::string why = ": covers of different graphs?";
    if (numbersA != numbersB) {
        why = ": " + (numbersA ? aName : bName) + " holds numbers and " +
              (numbersA ? bName : aName) +
              (mapped ? " labels (" + aName +
                            " was read in the labels of its series' map: is the other in "
                            "telvo's ids? --no-ids compares the ids as they are)"
                      : " labels (telvo's node ids against labels? give --ids PREFIX.ids, "
                        "telvo-prep's map)");
    }
    return {aName + " and " + bName + " share " + std::to_string(shared) + counts + why, true};
}

std::string refuseFewShared(const NodeMismatch& mismatch, bool force) {
    if (mismatch.few && !force) {
        // The hint joins the text's closing parenthesis where it has one.
        const std::string& text = mismatch.text;
        const char* const hint = "--force scores them anyway";
        throw tools::InputError(
            "no score: " + (text.back() == ')' ? text.substr(0, text.size() - 1) + "; " + hint + ")"
                                               : text + " (" + hint + ")"));
    }
    return mismatch.text;
}

ScoreReport scoreLabelled(const tools::Cover& found, const tools::Cover& truth,
                          const std::vector<std::string>& nodeSet, bool singletons) {
    ScoreReport report;
    NodeIndex index;
    Communities f = indexCover(found, index, report.found);
    Communities t = indexCover(truth, index, report.truth);
    for (const std::string& label : nodeSet) index.of(label);
    for (const tools::Cover* cover : {&found, &truth}) {
        for (const std::string& label : cover->uncovered) index.of(label);
    }
    const std::uint32_t n = index.size();
    report.nodes = n;
    std::vector<bool> inFound;
    std::vector<bool> inTruth;
    countCover(f, n, report.found, inFound);
    countCover(t, n, report.truth, inTruth);
    for (std::uint32_t v = 0; v < n; ++v) {
        if (!inFound[v]) {
            ++report.nodesUncovered;
            report.truthNodesUncovered += inTruth[v] ? 1 : 0;
        }
    }
    if (singletons) {
        report.addedFound = addSingletons(f, inFound);
        report.addedTruth = addSingletons(t, inTruth);
    }
    report.scores = scoreCovers(f, t, n);
    return report;
}

std::string defaultMapNote(const std::vector<std::pair<std::string, std::string>>& fileAndMap) {
    std::string note = "scored in labels, as the map of the series says: ";
    for (std::size_t i = 0; i < fileAndMap.size(); ++i) {
        note += (i > 0 ? ", " : "") + fileAndMap[i].first + " through " + fileAndMap[i].second;
    }
    return note + " (--no-ids compares telvo's ids as they are)";
}

void printScoreReport(std::ostream& out, const ScoreReport& r) {
    const Scores& s = r.scores;
    out << "NMI max = " << s.nmiMax << '\n'
        << "NMI LFK = " << s.nmiLfk << '\n'
        << "Omega = " << s.omega << '\n'
        << "F1 found to truth = " << s.f1Found << '\n'
        << "F1 truth to found = " << s.f1Truth << '\n'
        << "F1 harmonic mean = " << s.f1 << '\n'
        << "nodes = " << r.nodes << '\n'
        << "truth nodes in no found community = " << r.truthNodesUncovered << '\n'
        << "nodes in no found community = " << r.nodesUncovered << '\n';
    const auto counts = [&out](const char* side, const CoverCounts& c, std::uint64_t added) {
        out << side << " communities = " << c.communities << '\n'
            << side << " nodes = " << c.nodes << '\n'
            << side << " empty lines = " << c.emptyLines << '\n'
            << side << " duplicate communities = " << c.duplicates << '\n'
            << side << " one-member communities = " << c.singletons << '\n'
            << side << " repeated members = " << c.repeatedMembers << '\n'
            << side << " singletons added = " << added << '\n';
    };
    counts("found", r.found, r.addedFound);
    counts("truth", r.truth, r.addedTruth);
}

}  // namespace telvo::eval
