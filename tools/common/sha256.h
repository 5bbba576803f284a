// SHA-256 (FIPS 180-4) of a byte string, as lower-case hex: the checksum a series manifest
// lists for each file, the same that `sha256sum` prints, so a user can check a file by hand.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace telvo::common {

std::string sha256Hex(std::string_view data);

// The same, of data given piece by piece (a file written as it is made).
class Sha256 {
public:
    void add(std::string_view data);
    std::string hex() const;  // of everything added so far
    std::uint64_t bytes() const { return bytes_; }

private:
    std::array<std::uint32_t, 8> h_ = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::array<unsigned char, 64> pending_{};  // bytes of the block not yet full
    std::uint64_t bytes_ = 0;
};

}  // namespace telvo::common
