/*
 * Turns the text of times, durations and units into values and formats times back into text. A
 * time is either a number, kept in the input's own unit, or a date, turned into seconds since
 * 1970-01-01 UTC. timeKindOf picks the kind from one text, and parseTime then holds further texts
 * to that kind. Parsers report unusable text as an empty optional; whyNoTime words the reason for
 * the caller's message. Numbers with more digits than MAX_TIME_DIGITS are refused rather than
 * rounded, and durations go through the same number parser.
 */
#include "prep/times.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace telvo::prep {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The digits of a number as tooManyDigits counts them; 0 for text that is no number.
std::size_t digitsWritten(std::string_view text) {
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    const std::size_t exponentAt = text.find_first_of("eE");
    const std::string_view mantissa = text.substr(0, exponentAt);
    if (mantissa.empty() || mantissa.find_first_not_of("0123456789.") != std::string_view::npos ||
        std::count(mantissa.begin(), mantissa.end(), '.') > 1) {
        // A date ends up here because of its hyphens, so it is not reported as a number with too
        // many digits.
        return 0;
    }
    // Leading zeros do not count: "0.00120" has the three digits 120. A number of zeros alone
    // counts as one digit.
    const std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos) return 1;
    if (exponentAt == std::string_view::npos) {
        const std::string_view rest = mantissa.substr(first);
        return static_cast<std::size_t>(
            std::count_if(rest.begin(), rest.end(), [](char c) { return isDigit(c); }));
    }
    // Written out: the digits from the first non-zero one on (zeros written after it count,
    // as in a plain number), the point placed by the exponent, and the zeros between the
    // point and them.
    std::string_view exponentText = text.substr(exponentAt + 1);
    const bool negative = !exponentText.empty() && exponentText.front() == '-';
    if (!exponentText.empty() && (exponentText.front() == '+' || exponentText.front() == '-'))
        exponentText.remove_prefix(1);
    std::int64_t exponent = 0;
    for (const char c : exponentText) {
        if (!isDigit(c)) return 0;
        // The ceiling keeps a long exponent from overflowing, and it is far beyond what a time
        // could use.
        exponent = std::min<std::int64_t>(exponent * 10 + (c - '0'), 1'000'000);
    }
    if (negative) exponent = -exponent;
    std::string digits;
    std::int64_t point = 0;  // digits before the point
    bool seenPoint = false;
    for (const char c : mantissa) {
        if (c == '.') {
            seenPoint = true;
            continue;
        }
        if (!seenPoint) ++point;
        digits += c;
    }
    const std::size_t lead = digits.find_first_not_of('0');
    // Dropping leading zeros moves the point with them. A non-zero digit is known to exist here,
    // so lead is a valid position.
    point -= static_cast<std::int64_t>(lead);
    digits.erase(0, lead);
    point += exponent;
    const auto length = static_cast<std::int64_t>(digits.size());
    // Three cases: the point lies behind the digits, among them, or before them. "1.5e3" has point
    // 4 and length 2 and counts 4 (1500); "2.50e1" has point 2 and length 3 and counts 3 (25.0);
    // "1.5e-3" has point -2 and counts 2 + 2 = 4 (0.0015, the zeros after the point included).
    const std::int64_t written = point >= length ? point : point >= 0 ? length : length - point;
    return static_cast<std::size_t>(written);
}

// "[+-]digits[.digits][e[+-]digits]" or "[+-].digits...", the whole text, with at most
// MAX_TIME_DIGITS digits as digitsWritten counts them.
std::optional<Time> parseNumber(std::string_view text) {
    // The form is checked by hand because strtold alone would also take leading spaces,
    // hexadecimal, "inf" and "nan", and would stop quietly at trailing text.
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) ++digits, ++i;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++digits, ++i;
    }
    if (digits == 0 || digitsWritten(text) > MAX_TIME_DIGITS) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponent = 0;
        while (i < text.size() && isDigit(text[i])) ++i, ++exponent;
        if (exponent == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    // strtold needs a terminated string, which a string_view does not promise.
    const std::string copy(text);
    const Time value = std::strtold(copy.c_str(), nullptr);
    // A value too large for the type comes back as infinity, which must not pass for a time.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// Reads exactly n digits at text[i..] into value.
bool fixedDigits(std::string_view text, std::size_t& i, std::size_t n, int& value) {
    // i moves on success alone; value may hold a partial number after a failure.
    if (i + n > text.size()) return false;
    value = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (!isDigit(text[i + k])) return false;
        value = value * 10 + (text[i + k] - '0');
    }
    i += n;
    return true;
}

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's days_from_civil).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last. For 2004-03-15: era 5, yoe 4, doy 14, doe 4 * 365 + 1 + 14 = 1475, and 5 *
    // 146097 + 1475 - 719468 = 12492 days.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// YYYY-MM-DD[Thh:mm[:ss[.fff]]][Z|+hh:mm|-hh:mm|+hhmm|-hhmm]
std::optional<Time> parseDate(std::string_view text) {
    std::size_t i = 0;
    int year = 0, month = 0, day = 0;
    // The length test stands before each text[i++], so a short text fails without being read past
    // its end.
    if (!fixedDigits(text, i, 4, year) || i >= text.size() || text[i++] != '-' ||
        !fixedDigits(text, i, 2, month) || i >= text.size() || text[i++] != '-' ||
        !fixedDigits(text, i, 2, day)) {
        return std::nullopt;
    }
    static const int monthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked first because it indexes monthDays.
    if (month < 1 || month > 12 || day < 1 ||
        day > monthDays[month - 1] + (month == 2 && leapYear(year) ? 1 : 0)) {
        return std::nullopt;
    }
    Time seconds = 0;
    int offset = 0;
    // A date without a time of day is midnight UTC.
    if (i < text.size()) {
        if (text[i] != 'T') return std::nullopt;
        ++i;
        int hour = 0, minute = 0, second = 0;
        if (!fixedDigits(text, i, 2, hour) || i >= text.size() || text[i++] != ':' ||
            !fixedDigits(text, i, 2, minute)) {
            return std::nullopt;
        }
        Time fraction = 0;
        if (i < text.size() && text[i] == ':') {
            ++i;
            if (!fixedDigits(text, i, 2, second)) return std::nullopt;
            if (i < text.size() && text[i] == '.') {
                Time scale = 0.1L;
                ++i;
                const std::size_t start = i;
                while (i < text.size() && isDigit(text[i])) {
                    fraction += static_cast<Time>(text[i] - '0') * scale;
                    scale /= 10;
                    ++i;
                }
                // A point with no digit after it is refused.
                if (i == start) return std::nullopt;
            }
        }
        // Second 60 is let through for leap seconds and counts as the first second of the next
        // minute.
        if (hour > 23 || minute > 59 || second > 60) return std::nullopt;
        seconds = static_cast<Time>(hour * 3600 + minute * 60 + second) + fraction;
        // Without a zone the time is taken as UTC.
        if (i < text.size()) {
            if (text[i] == 'Z') {
                ++i;
            } else if (text[i] == '+' || text[i] == '-') {
                const int sign = text[i++] == '-' ? -1 : 1;
                int oh = 0, om = 0;
                if (!fixedDigits(text, i, 2, oh)) return std::nullopt;
                if (i < text.size() && text[i] == ':') ++i;
                if (!fixedDigits(text, i, 2, om) || oh > 23 || om > 59) return std::nullopt;
                offset = sign * (oh * 3600 + om * 60);
            } else {
                return std::nullopt;
            }
        }
        if (i != text.size()) return std::nullopt;
    }
    const std::int64_t days =
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // The offset is subtracted to reach UTC: 12:00+02:00 has offset 7200 and becomes 10:00Z. Days
    // and offset are combined as integers, so the fraction is the one inexact part.
    return static_cast<Time>(days * 86400 - offset) + seconds;
}

}  // namespace

// False for text that is no number at all, so callers can give that case a message of its own.
bool tooManyDigits(std::string_view text) { return digitsWritten(text) > MAX_TIME_DIGITS; }

std::string whyNoTime(std::string_view text, TimeKind kind) {
    // The exponent case comes first because its advice differs: a coarser unit would not help
    // someone who wrote "1e30".
    if (tooManyDigits(text) && text.find_first_of("eE") != std::string_view::npos) {
        return "'" + std::string(text) + "' has more than " + std::to_string(MAX_TIME_DIGITS) +
               " digits when written out, more than telvo-prep keeps exactly; give the times "
               "in plain digits";
    }
    if (tooManyDigits(text)) {
        return "'" + std::string(text) + "' has more than " + std::to_string(MAX_TIME_DIGITS) +
               " digits, more than telvo-prep keeps exactly; give the times in a coarser unit";
    }
    return "'" + std::string(text) + "' is not a time like the input's (" +
           (kind == TimeKind::Number ? "a number" : "a date such as 2004-03-15") + ")";
}

// No text fits both kinds, as a date's first hyphen stops the number parser. A bare "2004" is
// therefore a number, not a year.
std::optional<TimeKind> timeKindOf(std::string_view text) {
    if (parseNumber(text)) return TimeKind::Number;
    if (parseDate(text)) return TimeKind::Date;
    return std::nullopt;
}

std::optional<Time> parseTime(std::string_view text, TimeKind kind) {
    return kind == TimeKind::Number ? parseNumber(text) : parseDate(text);
}

namespace {

struct DurationUnit {
    const char* suffix;
    Time seconds;
};
// No suffix here is the ending of another, so the order of the table does not matter. A year is
// 365 days, without leap days.
constexpr DurationUnit DURATION_UNITS[] = {{"min", 60},  {"s", 1},         {"h", 3600},
                                           {"d", 86400}, {"w", 7 * 86400}, {"y", 365 * 86400}};

const DurationUnit* suffixOf(std::string_view text) {
    for (const DurationUnit& u : DURATION_UNITS) {
        const std::string_view suffix = u.suffix;
        // The strict comparison asks for something before the suffix, so "s" alone has none. "5ms"
        // matches "s" and later fails, since "5m" is no number.
        if (text.size() > suffix.size() && text.substr(text.size() - suffix.size()) == suffix)
            return &u;
    }
    return nullptr;
}

}  // namespace

// Looks at the suffix alone. parseDuration has to be the one that checks the number before it.
bool durationInSeconds(std::string_view text) { return suffixOf(text) != nullptr; }

// With a suffix the result is in seconds: "1.5h" gives 1.5 * 3600 = 5400. Without one the number
// is returned as it stands, in the times' unit, and durationInSeconds tells the two apart. Zero
// and negative durations are refused.
std::optional<Time> parseDuration(std::string_view text) {
    Time scale = 1;
    if (const DurationUnit* u = suffixOf(text)) {
        text.remove_suffix(std::string_view(u->suffix).size());
        scale = u->seconds;
    }
    const std::optional<Time> value = parseNumber(text);
    if (!value || !(*value > 0)) return std::nullopt;
    return *value * scale;
}

// unitNamed compares against these strings, so changing one also changes what it accepts.
const char* unitName(TimeUnit unit) {
    switch (unit) {
        case TimeUnit::Milliseconds:
            return "ms";
        case TimeUnit::Microseconds:
            return "us";
        case TimeUnit::Nanoseconds:
            return "ns";
        default:
            return "s";
    }
}

std::optional<TimeUnit> unitNamed(std::string_view text) {
    for (const TimeUnit u : {TimeUnit::Seconds, TimeUnit::Milliseconds, TimeUnit::Microseconds,
                             TimeUnit::Nanoseconds}) {
        if (text == unitName(u)) return u;
    }
    return std::nullopt;
}

Time perSecond(TimeUnit unit) {
    switch (unit) {
        case TimeUnit::Milliseconds:
            return 1e3L;
        case TimeUnit::Microseconds:
            return 1e6L;
        case TimeUnit::Nanoseconds:
            return 1e9L;
        default:
            return 1;
    }
}

// Expects the largest absolute time. Each bound is 1e8 seconds in its unit, a moment in 1973:
// 1079308800000 lies between 1e11 and 1e14 and is read as milliseconds. Times that all lie nearer
// to 1970 are taken for a coarser unit than they have.
TimeUnit unitOfMagnitude(Time largest) {
    if (largest >= 1e17L) return TimeUnit::Nanoseconds;
    if (largest >= 1e14L) return TimeUnit::Microseconds;
    if (largest >= 1e11L) return TimeUnit::Milliseconds;
    return TimeUnit::Seconds;
}

std::string formatTime(Time t, TimeKind kind) {
    char buffer[96];
    if (kind == TimeKind::Number) {
        // Whole numbers are printed without a point; others are rounded to six decimals and lose
        // their trailing zeros, so 12.500000 becomes 12.5.
        if (t == std::floor(t) && std::fabs(t) < 1e19L) {
            std::snprintf(buffer, sizeof buffer, "%.0Lf", t);
            return buffer;
        }
        std::snprintf(buffer, sizeof buffer, "%.6Lf", t);
        std::string s = buffer;
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    }
    // floor rather than truncation keeps the fraction non-negative before 1970: -0.5 splits into
    // -1 and 0.5 and prints as 1969-12-31T23:59:59.5Z. The whole part must fit 64 bits, so an
    // infinite time must not get here.
    const Time whole = std::floor(t);
    const auto secs = static_cast<std::int64_t>(whole);
    std::int64_t days = secs / 86400;
    std::int64_t rest = secs % 86400;
    // Integer division rounds toward zero, so -1 gives day 0 and rest -1; this turns it into day
    // -1 and rest 86399.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // civil_from_days
    const std::int64_t z = days + 719468;
    // The reverse of daysFromCivil: day 12492 gives z 731960, era 5, doe 1475, yoe 4 and doy 14,
    // hence mp 0 and 2004-03-15. The last term of the year moves January and February back to the
    // calendar year.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
    std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02lld:%02lld:%02lld",
                  static_cast<long long>(y), m, d, static_cast<long long>(rest / 3600),
                  static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
    std::string s = buffer;
    const Time fraction = t - whole;
    if (fraction > 0) {
        std::snprintf(buffer, sizeof buffer, "%.6Lf", fraction);
        std::string f = buffer + 1;  // ".dddddd"
        while (f.back() == '0') f.pop_back();
        // A fraction that rounds to zero at six decimals leaves just the point and is not printed.
        if (f != ".") s += f;
    }
    return s + "Z";
}

}  // namespace telvo::prep
