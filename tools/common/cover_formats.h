// The forms a cover is written in for the tools researchers load it into, from communities
// of labels (telvo-prep back --format, and the same rules as the Python package's
// Cover.to_file):
//   numbered  "<number><TAB><members>" per community (back's default .labels.txt);
//   lines     one community per line;
//   tsv       a header "node<TAB>community", then one line per membership;
//   csv       the same with commas, a field quoted as RFC 4180 asks;
//   json      a list of lists of strings.
// In numbered and lines the members are separated by blanks, or by tabs when some label
// holds a blank, so that the blank stays inside its label: a numbered line of one member
// then ends with a tab, and in lines every member is followed by one, so that each file
// shows the form to the reader that tells it (common/cover.h). Labels hold no tab or line
// break (the label map cannot hold them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace telvo::common {

enum class CoverFormat : std::uint8_t { Numbered, Lines, Tsv, Csv, Json };

struct LabelledCommunity {
    std::uint64_t number = 0;  // telvo's community id: its line in telvo's file
    std::vector<std::string> members;
};

// "lines", "tsv", "csv" or "json"; false for anything else.
bool parseCoverFormat(const std::string& text, CoverFormat& format);

// What a file of the format ends in after the community file's stem: ".labels.txt",
// ".labels.lines.txt", ".labels.tsv", ".labels.csv", ".labels.json".
const char* coverFormatSuffix(CoverFormat format);

// The whole file's text; tabs: some label holds a blank.
std::string formatCover(const std::vector<LabelledCommunity>& cover, CoverFormat format, bool tabs);

// A CSV field: as it is, or in double quotes (a quote doubled) when it holds a comma, a
// quote, a line break, or blanks or tabs at an end, which a reader would take off.
std::string csvField(const std::string& text);

// A JSON string: quotes, backslashes and control bytes escaped; a byte of broken UTF-8 is
// written as the Latin-1 character of its value (\u00XX), so that the file is UTF-8.
std::string jsonString(const std::string& text);

}  // namespace telvo::common
