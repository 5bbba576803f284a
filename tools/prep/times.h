// Contact times: plain numbers (integers or decimals, in any unit) or ISO 8601 dates and
// times, which count as seconds since 1970-01-01T00:00:00Z. All times of one input are of
// one kind.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace telvo::prep {

using Time = long double;  // exact for integers up to 2^64, nanosecond Unix times included

enum class TimeKind { Number, Date };

// The kind a time's text is written in, or nothing when it is neither.
std::optional<TimeKind> timeKindOf(std::string_view text);

// Digits a number time may have (leading zeros aside): Time holds every such integer
// exactly, so two times of 19 digits never round onto each other. A number with an exponent
// counts the digits it has written out, zeros after the point included (1e-400 has 400),
// so that neither 1e400 nor 1e-400 is taken as a time held exactly.
constexpr std::size_t MAX_TIME_DIGITS = 19;

// True for a number with more than MAX_TIME_DIGITS digits, which parseTime refuses rather
// than round.
bool tooManyDigits(std::string_view text);

// What is wrong with a time that parseTime refuses, for messages: "'x' has more than 19
// digits ..." or, when it is simply no time, what a time of the kind looks like.
std::string whyNoTime(std::string_view text, TimeKind kind);

// Parses a time of the given kind; nothing when the text is not one.
std::optional<Time> parseTime(std::string_view text, TimeKind kind);

// A duration for --ttl: a positive number in the unit of the times, or with a suffix s, min,
// h, d, w or y (365 days) in seconds (for Unix times and dates). Nothing when the text is not one.
std::optional<Time> parseDuration(std::string_view text);
// Whether a duration is given with one of those suffixes, in seconds.
bool durationInSeconds(std::string_view text);

// The unit of number times, for durations given in seconds: Unix time in seconds,
// milliseconds, microseconds or nanoseconds.
enum class TimeUnit { Seconds, Milliseconds, Microseconds, Nanoseconds };

// "s", "ms", "us", "ns"; the unit of such a text (nothing for another).
const char* unitName(TimeUnit unit);
std::optional<TimeUnit> unitNamed(std::string_view text);
// How many of the unit make a second.
Time perSecond(TimeUnit unit);

// The unit Unix times of this magnitude are in: from 10^11 on they would be seconds after
// the year 5000, so they are milliseconds (10^11 ms is 1973), from 10^14 microseconds,
// from 10^17 nanoseconds.
TimeUnit unitOfMagnitude(Time largest);

// A time as the summary shows it: numbers without needless decimals, dates as
// YYYY-MM-DDThh:mm:ssZ.
std::string formatTime(Time t, TimeKind kind);

}  // namespace telvo::prep
