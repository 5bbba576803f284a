// The numbers of telvo's input files as the scans "%u" and "%d" take them (an optional sign,
// then decimal digits), with the line they stand on for the error messages; shared by the
// replays of a run (run_files.h, snapshot_edges.h).
#pragma once

#include <cstdint>
#include <string>

#include "common/cover.h"
#include "run_files.h"

namespace telvo::eval {

struct Scanner {
    const std::string& text;
    const std::string& path;
    std::size_t at = 0;
    std::uint64_t line = 1;

    // False at the end of the text or at text that is no number (the end of the list).
    bool next(std::int64_t& value) {
        while (at < text.size() && (tools::isBlank(text[at]) || text[at] == '\n')) {
            if (text[at++] == '\n') ++line;
        }
        std::size_t i = at;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        const std::size_t digits = i;
        std::uint64_t magnitude = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            if (magnitude <= (std::uint64_t{1} << 40)) magnitude = magnitude * 10 + (text[i] - '0');
        }
        if (i == digits) return false;
        at = i;
        const auto signedValue = static_cast<std::int64_t>(magnitude);
        value = negative ? -signedValue : signedValue;
        return true;
    }

    [[noreturn]] void refuse(const std::string& why) const {
        throw tools::InputError(path + ":" + std::to_string(line) + ": " + why);
    }
};

inline std::uint32_t nodeId(const Scanner& scan, std::int64_t value) {
    if (value < 0 || value > MAX_NODE_ID) {
        scan.refuse("node id " + std::to_string(value) + " outside 0.." +
                    std::to_string(MAX_NODE_ID) + ", which telvo refuses");
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace telvo::eval
