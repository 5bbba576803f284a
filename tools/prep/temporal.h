// The steps of telvo-prep temporal, one file each: the contacts read and put in time order
// (temporal_contacts.cpp), the snapshot times (temporal_windows.cpp), the run through time
// that turns the contacts into the series (temporal_run.cpp), and the verb that writes the
// files and the summary (temporal_verb.cpp).
//
// A contact makes its edge present from its time on; with --ttl D the edge expires D after
// its last contact (a contact at time s keeps it alive over [s, s + D)). Snapshot k is the
// graph of the edges present at the end of window k: the base file holds snapshot 0, the
// graph at the cut, and change file k turns snapshot k-1 into snapshot k (see changes.h for
// the order of its records). A contact repeated while its edge is present is not sent again,
// and an edge that comes and goes between two snapshot times is not sent at all.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "prep/graph.h"
#include "prep/input.h"
#include "prep/prep.h"
#include "prep/series.h"
#include "prep/times.h"

namespace telvo::prep {

struct Contact {
    Time t;
    NodeIndex a;
    NodeIndex b;
};

struct Contacts {
    std::string path;
    std::uint64_t lines = 0;  // contact lines read
    TimeKind kind = TimeKind::Number;
    Time ttl = 0;  // in the times' unit; infinite without --ttl
    LabelTable labels;
    // In time order; contacts of one time in the order of their pairs, or (--keep-order) of
    // their lines. Self-loops and contacts after --until are left out and counted.
    std::vector<Contact> contacts;
    std::uint64_t selfLoops = 0;
    std::uint64_t afterUntil = 0;
};

// Reads the contacts of o.input (notes about its form and its time unit on err). Throws
// Failure or InputError for input or options that cannot be used.
Contacts readContacts(const TemporalOptions& o, std::ostream& err);

// A time given to an option (--base-until, --until) in the kind of the input's times.
Time optionTime(const std::string& text, TimeKind kind, const char* option);

// Snapshot times: ends[0] is the cut, ends[k] the end of window k.
std::vector<Time> windowEnds(const TemporalOptions& o, const std::vector<Contact>& contacts,
                             TimeKind kind);

// The series the contacts make, with what the run counted.
struct TimeRun {
    TimeRun(std::size_t nodes, std::uint32_t last, bool canonical)
        : series(nodes, last, canonical), windowContacts(last + std::size_t{1}, 0) {}

    Series series;
    std::vector<std::uint64_t> windowContacts;  // up to the cut (k = 0) or in window k
    CapReport caps;
    std::uint64_t contactsOfDropped = 0;  // contacts of nodes --max-nodes dropped
    std::uint64_t renewals = 0;           // contacts that renewed a present edge
    std::uint64_t passing = 0;            // edges that came and went within one window
};

// Contacts are taken in time order. At one time, the edges whose expiry falls at or before it
// expire first; then each contact renews its edge when it is present and makes it arrive
// when it is not.
TimeRun runThroughTime(const TemporalOptions& o, const Contacts& c, const std::vector<Time>& ends);

}  // namespace telvo::prep
