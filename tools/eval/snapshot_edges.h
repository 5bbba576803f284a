// The graph of every snapshot of a run as a list of links in the order a static run on that
// snapshot reads them: the base file's pairs in their order, then the arrivals of each change
// file in file order, each removal taking its link out where it stands. Written as a base
// file, snapshot 0 is the base file's pairs as telvo reads them, so that telvo's static stage
// on it gives telvo's own first community file byte for byte.
//
// Which links a change adds or takes follows telvo's handlers, so that a static run sees the
// graph the dynamic stage holds:
//   - base pairs with a 0 and self-loops are skipped; a repeated pair is a parallel link;
//   - an edge arrival (a group of one record "u v") adds u-v unless the two are linked;
//   - a node arrival (consecutive records of one node u, two or more) adds, for a node with
//     links, each link to a node it was not linked to when the group began, as often as the
//     group names it; for a node without links every link it names;
//   - "-u v" takes out the earliest copy of u-v there is; "-u 0" every link of u;
//   - self-loops in a change file are left out: telvo's lists can hold them, a base file
//     cannot.
// Numbers are read as telvo reads them (scanner.h); a number telvo refuses is an InputError
// naming the file and line, and text that is no number ends a file's list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace telvo::eval {

class SnapshotEdges {
public:
    void readBase(const std::string& path);
    void applyChanges(const std::string& path);

    std::uint64_t links() const { return alive_; }  // a parallel link once per copy
    std::uint32_t nodes() const { return nodes_; }  // nodes with a link
    bool present(std::uint32_t v) const { return v < incident_.size() && !incident_[v].empty(); }
    // The largest node id with a link, 0 for none.
    std::uint32_t largestNode() const;
    // The other end of each link of v, a parallel link once per copy, in the links' order.
    std::vector<std::uint32_t> neighbours(std::uint32_t v) const;

    // The links as a base file, one "u v" line each, in order.
    std::string text() const;
    // The same lines in an order drawn from seed (the same seed, the same order).
    std::string shuffledText(std::uint64_t seed) const;

private:
    struct Link {
        std::uint32_t u = 0;  // 0: taken out
        std::uint32_t v = 0;
    };

    void add(std::uint32_t u, std::uint32_t v);
    bool linked(std::uint32_t u, std::uint32_t v) const;
    void takeOut(std::uint32_t link);
    void removeLink(std::uint32_t u, std::uint32_t v);
    void removeNode(std::uint32_t u);
    void arrive(std::uint32_t u, const std::vector<std::uint32_t>& links);
    void compact();

    std::vector<Link> links_;  // every link added, in order; taken-out ones until compact
    // incident_[v]: the indices in links_ of v's links still in, ascending.
    std::vector<std::vector<std::uint32_t>> incident_;
    std::uint64_t alive_ = 0;
    std::uint32_t nodes_ = 0;
};

}  // namespace telvo::eval
