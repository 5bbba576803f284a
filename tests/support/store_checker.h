// A naive checker of the store's bookkeeping, used only by tests: it recounts from scratch
// what the handlers keep incrementally, so a fault shows up at the change that caused it.
#pragma once

#include <string>

namespace telvo::test {

struct CheckOptions {
    // Compare each live community's edge count with a recount. The rules keep it exact
    // only while no node arrives again with links to old neighbours, no edge arrives twice
    // and no node that lost its last edge (and still lists its communities) gets a link.
    bool exactEdgeCounts = true;
    // Expect each edge in both adjacency lists equally often and each member once in its
    // community; self-links and repeated links in node arrivals break both by design.
    bool simpleGraph = true;
    // Expect every member of a community to list it. A node taken twice into a candidate set
    // (a repeated or self link) is a member twice and loses only one place when it leaves.
    bool membersListCommunity = true;
};

// Returns an empty string when the store is consistent, else the first fault found.
std::string checkStore(const CheckOptions& options = {});

}  // namespace telvo::test
