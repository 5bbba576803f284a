// SHA-256 (FIPS 180-4) of a byte string, as lower-case hex: the checksum a series manifest
// lists for each file, the same that `sha256sum` prints, so a user can check a file by hand.
#pragma once

#include <string>
#include <string_view>

namespace telvo::common {

std::string sha256Hex(std::string_view data);

}  // namespace telvo::common
