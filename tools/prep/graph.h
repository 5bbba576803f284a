// Labels, edges and telvo's limits as telvo-prep sees them: every label read gets a node
// index in order of first appearance; telvo ids are handed out at the end, only to the nodes
// that stand in a written file.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/capacities.h"
#include "common/edge_list.h"

namespace telvo::prep {

// telvo's default capacities, which --max-nodes and --max-degree keep a series within: node
// ids 1..MAX_N, at most DEFAULT_DEG neighbours per node (and so records per change group);
// and the change files it numbers, up to MAX_SNAPSHOTS in either mode.
constexpr std::uint32_t MAX_N = common::DEFAULT_MAX_ID;
constexpr std::uint32_t DEFAULT_DEG = common::DEFAULT_MAX_DEGREE;
constexpr std::uint32_t MAX_SNAPSHOTS = 9999;

// A run that cannot go on; what() is the one line to show after "telvo-prep: ".
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A call that names files the run may not touch (an input among its outputs): shown after
// "telvo-prep VERB: ", with the status of a usage error.
struct Misuse : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using NodeIndex = std::uint32_t;  // order of first appearance over all inputs
constexpr NodeIndex NO_NODE = UINT32_MAX;

// The labels read, each held once (its bytes in one block, so that a label costs its
// length and some 16 bytes, whatever the number of lines it stands on).
class LabelTable {
public:
    // narrowBytes: the size of the block up to which labels are found by 32-bit offsets;
    // beyond it by 64-bit ones (a test makes it small).
    explicit LabelTable(std::uint64_t narrowBytes = UINT32_MAX) : narrowBytes_(narrowBytes) {}

    // The label's index; a label not seen before gets the next one.
    NodeIndex intern(std::string_view label);
    // The label's index, or NO_NODE for a label not in the table.
    NodeIndex find(std::string_view label) const;
    // Interns every label of the lists in labelLess order, so that node indices, and the
    // telvo ids handed out in their order, follow the labels and not the lines they stand
    // on. For a table that is still empty.
    void internSorted(const std::vector<const common::EdgeList*>& lists);
    std::size_t size() const { return ordered_ ? order_.size() : storedCount(); }
    std::string_view label(NodeIndex i) const { return stored(ordered_ ? order_[i] : i); }
    // Every index in labelLess order of the labels.
    std::vector<NodeIndex> sortedOrder() const;
    // Frees what makes intern and find fast (about half the table), for a table that only
    // names its labels from now on; intern builds it again, find scans without it.
    void dropLookup();
    // Renumbers the labels: the one at order[k] gets index k. Returns the new index of
    // every old one (NO_NODE for a label order leaves out, which is dropped). The labels'
    // bytes stay where they are and the order is kept beside them (4 bytes a label): a copy
    // in the new order would hold every label twice while it is made. The lookup is
    // dropped; intern builds it again.
    std::vector<NodeIndex> reorder(std::vector<NodeIndex> order);

private:
    std::size_t storedCount() const { return (wide_ ? wideStart_.size() : start_.size()) - 1; }
    std::uint64_t startOf(NodeIndex s) const { return wide_ ? wideStart_[s] : start_[s]; }
    std::string_view stored(NodeIndex s) const {
        return std::string_view(bytes_).substr(startOf(s), startOf(s + 1) - startOf(s));
    }
    NodeIndex store(std::string_view label);
    void grow();

    std::uint64_t narrowBytes_;
    std::string bytes_;                     // every label, one after the other
    std::vector<std::uint32_t> start_{0};   // stored label s is bytes_[start_[s], start_[s + 1])
    bool wide_ = false;                     // the block outgrew narrowBytes_, and wideStart_
    std::vector<std::uint64_t> wideStart_;  // holds the offsets instead (start_ is empty)
    bool ordered_ = false;                  // renumbered: label i is stored label order_[i]
    std::vector<NodeIndex> order_;          // (else label i is stored label i)
    std::vector<std::uint32_t> hash_;       // of label i
    std::vector<NodeIndex> slots_;          // open addressing over hash_; NO_NODE = free
};

// One note on err when integer labels differ only by zero padding or a sign on 0 ("01" and
// "1", "-0" and "0"): they stay apart, since labels are text, but a snapshot written with
// padded ids would otherwise remove and add every node without a word.
void noteLookalikeLabels(const LabelTable& labels, std::ostream& err);

// The order of labels in a series written without --keep-order: integers by value (ties of
// padded forms by their text), then every other label by its bytes.
bool labelLess(std::string_view a, std::string_view b);

// One key per unordered pair.
inline std::uint64_t edgeKey(NodeIndex a, NodeIndex b) {
    return a < b ? (std::uint64_t{a} << 32) | b : (std::uint64_t{b} << 32) | a;
}

// An edge in the orientation it was first read in.
struct Edge {
    NodeIndex a;
    NodeIndex b;
};

// Each edge as (smaller index, larger index), the edges in ascending order of that pair:
// the order a series is written in without --keep-order.
void canonicalOrder(std::vector<Edge>& edges);

// telvo ids for the nodes marked used: by ascending value when every used label is an
// integer (so 0..n-1 become 1..n), else in order of first appearance.
struct IdMap {
    std::vector<std::uint32_t> idOf;  // by node index; 0 = no id
    std::vector<NodeIndex> nodeOf;    // nodeOf[id - 1]: the node of each id
};
IdMap assignIds(const LabelTable& labels, const std::vector<char>& used);

// The nodes kept by --max-nodes: the maxNodes of highest degree, earlier ones first on ties.
std::vector<char> topNodes(const std::vector<std::uint32_t>& degree, std::uint32_t maxNodes);

// Distinct-neighbour degrees of a set of distinct edges over size nodes.
std::vector<std::uint32_t> degreesOf(const std::vector<Edge>& edges, std::size_t size);

}  // namespace telvo::prep
