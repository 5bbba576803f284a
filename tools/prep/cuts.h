// What telvo-prep temporal says about the cut and the windows it used: the cut points on
// standard output, and a warning for each kind of degenerate result (a base file with almost
// every contact, windows without change, snapshots without edges or with few of the base
// file's nodes), each naming the figures and the option that mends it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "prep/prep.h"
#include "prep/series.h"
#include "prep/times.h"

namespace telvo::prep {

// Warn above this share of the contacts in the base file, and below this share of its nodes
// in a later snapshot.
constexpr double MOST_CONTACTS_IN_BASE = 0.95;
constexpr double FEW_NODES_LEFT = 0.05;

// "cut = T (how it was chosen); K windows of equal time, to E1, E2, ..., EK"
void printCuts(const TemporalOptions& o, const std::vector<Time>& ends, TimeKind kind,
               std::ostream& out);

// windowContacts[k]: the contacts up to the cut (k = 0) or in window k; contacts: all of them.
void warnDegenerateCuts(const TemporalOptions& o, const Series& series,
                        const std::vector<std::uint64_t>& windowContacts, std::uint64_t contacts,
                        Time cut, TimeKind kind, std::ostream& err);

}  // namespace telvo::prep
