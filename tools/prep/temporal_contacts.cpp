// telvo-prep temporal, step 1: the contacts "u v t" read, their times parsed and checked,
// and the contacts put in time order.
//
// A duration given in seconds (--ttl 2y) is turned into the times' unit. Number times are
// taken for Unix time in seconds, milliseconds, microseconds or nanoseconds by their
// magnitude (or as --time-unit says), and a note says which unit was assumed when a duration
// in seconds depends on it: with millisecond times "2y" once meant two years' worth of
// seconds, 1/1000 of what was meant.
#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

#include "prep/temporal.h"

namespace telvo::prep {

namespace {

[[noreturn]] void lineError(const std::string& path, std::uint64_t line, const std::string& what) {
    throw common::InputError(path + ":" + std::to_string(line) + ": " + what);
}

// The duration of --ttl in seconds or in the times' unit; infinite without it.
Time ttlValue(const TemporalOptions& o) {
    if (!o.ttl) return std::numeric_limits<Time>::infinity();
    const std::optional<Time> d = parseDuration(*o.ttl);
    if (!d) {
        throw Failure("--ttl '" + *o.ttl +
                      "' is not a positive duration (a number in the times' unit, or with s, "
                      "min, h, d, w or y)");
    }
    return *d;
}

// The kind of the times, from the first contact.
TimeKind kindOf(const common::EdgeList& list, const std::string& column) {
    const common::EdgeLine& first = list.edges[0];
    if (first.column.empty()) {
        lineError(list.path, first.line, "no time in column " + column + ": a contact is u v t");
    }
    const std::optional<TimeKind> kind = timeKindOf(first.column);
    if (!kind) {
        lineError(list.path, first.line,
                  tooManyDigits(first.column)
                      ? whyNoTime(first.column, TimeKind::Number)
                      : "'" + std::string(first.column) +
                            "' is no time (a number or a date such as 2004-03-15T12:00:00Z)");
    }
    return *kind;
}

// A duration in seconds in the unit of number times, with the note that says which unit.
Time inUnitOfTimes(const TemporalOptions& o, const Contacts& c, Time seconds, std::ostream& err) {
    if (c.kind == TimeKind::Date) return seconds;
    Time largest = 0;
    for (const Contact& x : c.contacts) largest = std::max(largest, std::fabs(x.t));
    TimeUnit unit = unitOfMagnitude(largest);
    if (o.timeUnit) unit = *unitNamed(*o.timeUnit);
    const Time perSecondOfUnit = perSecond(unit);
    if (!o.timeUnit) {
        static const char* const NAMES[] = {"seconds", "milliseconds", "microseconds",
                                            "nanoseconds"};
        err << "telvo-prep: note: " << c.path << ": times taken as Unix time in "
            << NAMES[static_cast<int>(unit)] << " (the largest, " << formatTime(largest, c.kind)
            << ", is " << formatTime(largest / perSecondOfUnit, TimeKind::Date)
            << " so read), so --ttl " << *o.ttl << " is "
            << formatTime(seconds * perSecondOfUnit, c.kind)
            << " of them; --time-unit s|ms|us|ns sets the unit\n";
    }
    return seconds * perSecondOfUnit;
}

}  // namespace

Time optionTime(const std::string& text, TimeKind kind, const char* option) {
    const std::optional<Time> t = parseTime(text, kind);
    if (!t) throw Failure(std::string(option) + " " + whyNoTime(text, kind));
    return *t;
}

Contacts readContacts(const TemporalOptions& o, std::ostream& err) {
    Contacts c;
    c.ttl = ttlValue(o);
    common::ReadOptions read = o.series.read;
    read.column = o.timeColumn;
    const common::EdgeList list = common::readEdgeList(o.input, read);
    c.path = list.path;
    c.lines = list.edges.size();
    noteInput(list, o.timeColumn, err);
    if (list.edges.empty()) throw Failure(c.path + ": no contacts (lines \"u v t\")");
    const std::string column = std::to_string(o.timeColumn);
    c.kind = kindOf(list, column);
    if (o.timeUnit && c.kind == TimeKind::Date) {
        throw Failure("--time-unit is for number times; the times of " + c.path +
                      " are dates, read as seconds");
    }

    const bool canonical = !o.series.keepOrder;
    if (canonical) c.labels.internSorted({&list});
    c.contacts.reserve(list.edges.size());
    const Time until =
        o.until ? optionTime(*o.until, c.kind, "--until") : std::numeric_limits<Time>::infinity();
    for (const common::EdgeLine& line : list.edges) {
        if (line.column.empty()) {
            lineError(c.path, line.line, "no time in column " + column + ": a contact is u v t");
        }
        const std::optional<Time> t = parseTime(line.column, c.kind);
        if (!t) {
            lineError(c.path, line.line,
                      tooManyDigits(line.column)
                          ? whyNoTime(line.column, c.kind)
                          : "'" + std::string(line.column) +
                                "' is not a time like the ones before it (" +
                                (c.kind == TimeKind::Number ? "a number" : "a date") + ")");
        }
        const NodeIndex a = c.labels.intern(line.u);
        const NodeIndex b = c.labels.intern(line.v);
        if (a == b) {
            ++c.selfLoops;
            continue;
        }
        if (*t > until) {
            ++c.afterUntil;
            continue;
        }
        c.contacts.push_back({*t, canonical ? std::min(a, b) : a, canonical ? std::max(a, b) : b});
    }
    if (c.contacts.empty()) throw Failure(c.path + ": no contacts left between two distinct nodes");
    noteLookalikeLabels(c.labels, err);
    // Contacts of one time in the order of their pairs, or (--keep-order) of their lines.
    if (canonical) {
        std::sort(c.contacts.begin(), c.contacts.end(), [](const Contact& x, const Contact& y) {
            return x.t != y.t ? x.t < y.t : x.a != y.a ? x.a < y.a : x.b < y.b;
        });
    } else {
        std::stable_sort(c.contacts.begin(), c.contacts.end(),
                         [](const Contact& x, const Contact& y) { return x.t < y.t; });
    }
    if (o.ttl && durationInSeconds(*o.ttl)) c.ttl = inUnitOfTimes(o, c, c.ttl, err);
    return c;
}

}  // namespace telvo::prep
