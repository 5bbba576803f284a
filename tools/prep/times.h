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
// exactly, so two times of 19 digits never round onto each other.
constexpr std::size_t MAX_TIME_DIGITS = 19;

// True for a number written with more than MAX_TIME_DIGITS digits, which parseTime refuses
// rather than round.
bool tooManyDigits(std::string_view text);

// What is wrong with a time that parseTime refuses, for messages: "'x' has more than 19
// digits ..." or, when it is simply no time, what a time of the kind looks like.
std::string whyNoTime(std::string_view text, TimeKind kind);

// Parses a time of the given kind; nothing when the text is not one.
std::optional<Time> parseTime(std::string_view text, TimeKind kind);

// A duration for --ttl: a positive number in the unit of the times, or with a suffix s, min,
// h, d, w or y (365 days) in seconds (for Unix times and dates). Nothing when the text is not one.
std::optional<Time> parseDuration(std::string_view text);

// A time as the summary shows it: numbers without needless decimals, dates as
// YYYY-MM-DDThh:mm:ssZ.
std::string formatTime(Time t, TimeKind kind);

}  // namespace telvo::prep
