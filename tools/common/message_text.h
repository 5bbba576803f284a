// Text from a user's file quoted in a one-line message: bytes that a terminal would act on
// or show as garbage (control characters, DEL, bytes that are no UTF-8) are written as \xNN,
// and a long quote is cut, so that a binary file cannot fill or scramble the terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace telvo::common {

inline constexpr std::size_t QUOTE_LIMIT = 60;  // characters of a quote, then "..."

// The text as it may stand in a message: printable ASCII and well-formed UTF-8 as they are,
// a backslash doubled, every other byte as \xNN; at most QUOTE_LIMIT characters.
std::string messageText(std::string_view text);

// A whole message line as it goes to standard error: every control byte (tabs, carriage
// returns and line feeds included) and DEL as \xNN, everything else as it is. The last guard
// for what no quote wrapped: a path, an argument, a text a reader quoted whole.
std::string messageLine(std::string_view text);

}  // namespace telvo::common
