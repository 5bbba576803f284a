// telvo-prep temporal, step 2: the snapshot times, the cut and the end of every window, by
// time (windows of equal length) or by count (windows of equal numbers of contacts, never
// splitting contacts of one time).
#include <algorithm>
#include <cmath>
#include <limits>

#include "prep/temporal.h"

namespace telvo::prep {

namespace {

// The share as an exact fraction: "0.3" is 3/10.
std::pair<Time, Time> shareFraction(const std::optional<std::string>& text) {
    if (!text) return {1, 2};
    const std::size_t point = text->find('.');
    Time numerator = 0;
    Time denominator = 1;
    // Only the digits after the point are read: "0.25" becomes 25/100, and "0" stays 0/1.
    if (point != std::string::npos) {
        for (const char c : text->substr(point + 1)) {
            numerator = numerator * 10 + static_cast<Time>(c - '0');
            denominator *= 10;
        }
    }
    return {numerator, denominator};
}

}  // namespace

// Contacts must be non-empty and in time order. The ends do not descend, and a contact exactly at
// an end belongs to the window it closes.
std::vector<Time> windowEnds(const TemporalOptions& o, const std::vector<Contact>& contacts,
                             TimeKind kind) {
    const Time first = contacts.front().t;
    const Time last = contacts.back().t;
    const std::size_t n = contacts.size();
    const std::uint32_t k = o.snapshots;
    std::vector<Time> ends(k + 1);
    const auto [shareOf, shareIn] = shareFraction(o.baseShare);
    if (o.baseUntil) {
        ends[0] = optionTime(*o.baseUntil, kind, "--base-until");
    } else if (!o.byCount) {
        ends[0] = first + (last - first) * shareOf / shareIn;
    } else {
        // Multiplying before dividing keeps the share exact: 10 contacts at 0.3 give 30/10 = 3,
        // where a rounded 0.3 could fall just below.
        const auto m =
            static_cast<std::size_t>(std::floor(static_cast<Time>(n) * shareOf / shareIn));
        // Minus infinity lies before the first contact, so the base stays empty.
        ends[0] = m == 0 ? -std::numeric_limits<Time>::infinity() : contacts[m - 1].t;
    }
    // Past this check at least one contact lies after the cut, so rest below is at least 1.
    if (!(ends[0] < last)) {
        throw Failure("the base file would hold every contact (the last is at " +
                      formatTime(last, kind) + "): nothing is left for the change files");
    }
    if (!o.byCount) {
        for (std::uint32_t i = 1; i < k; ++i) {
            ends[i] = ends[0] + (last - ends[0]) * static_cast<Time>(i) / static_cast<Time>(k);
        }
    } else {
        const auto start = static_cast<std::size_t>(
            std::upper_bound(contacts.begin(), contacts.end(), ends[0],
                             [](Time t, const Contact& c) { return t < c.t; }) -
            contacts.begin());
        const std::size_t rest = n - start;
        for (std::uint32_t i = 1; i < k; ++i) {
            // Rounds i * rest / k up: 10 contacts in 4 windows end after 3, 5, 8 and 10.
            const std::size_t take = (static_cast<std::size_t>(i) * rest + k - 1) / k;
            ends[i] = take == 0 ? ends[0] : contacts[start + take - 1].t;
        }
    }
    // Set directly, so that rounding cannot leave the last contact outside.
    ends[k] = last;
    return ends;
}

}  // namespace telvo::prep
