// What the edge-list reader's steps share: the lines of an input, held in memory or read
// through InputFile, and the ways a line is split into fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "common/edge_list.h"
#include "common/input_file.h"

namespace telvo::common::detail {

// The longest line read: far beyond any edge list's, and a bound on what a file without line
// ends (a binary file, a single huge line) can make the reader hold.
constexpr std::size_t MAX_LINE_BYTES = std::size_t{1} << 24;

// The lines of an input, without their ends. A line ends in a line feed, in carriage returns
// and a line feed, or in a lone carriage return (which the caller accepts or refuses); a
// carriage return at the very end of the input ends the last line. A byte-order mark at the
// start is left out. A line's view is valid until the next call.
class LineReader {
public:
    LineReader(std::string_view text, const std::string& path);
    explicit LineReader(InputFile& file);

    bool next(std::string_view& line);
    std::uint64_t number() const { return number_; }  // of the line last returned
    bool loneCr() const { return loneCr_; }           // it ended in a lone carriage return
    bool feed() const { return feed_; }               // it ended in a line feed
    std::uint64_t bytes() const { return bytes_; }    // bytes read so far, line ends included

private:
    bool fill();  // more bytes into the window; false at the end of the input
    void skipMark();
    [[noreturn]] void tooLong() const;

    InputFile* file_ = nullptr;
    const std::string& path_;
    std::vector<char> buffer_;
    std::string_view window_;  // the bytes not yet returned
    bool end_ = false;         // nothing more to read
    bool started_ = false;
    bool loneCr_ = false;
    bool feed_ = false;
    std::uint64_t number_ = 0;
    std::uint64_t bytes_ = 0;
};

bool isBlankChar(char c);
bool isSpaceSeparator(char c);
bool isMixedSeparator(char c);
std::string_view trimmed(std::string_view s, bool (*blank)(char));

// Tabs only: every piece between tabs, blanks at its ends taken off, empty pieces skipped.
void splitTabs(std::string_view line, std::vector<std::string_view>& fields);

// The shape of a line read as CSV: its fields, whether one is quoted, whether one holds a
// blank (' ') inside, whether it reads.
struct CsvShape {
    std::size_t fields = 0;
    bool quoted = false;
    bool blankInside = false;
    bool valid = true;
};

// Splits a CSV line: fields between commas, blanks and tabs at their ends taken off; a field
// that starts with a quote runs to the next lone quote, "" inside it standing for one quote.
// With out == nullptr it only measures the line. A quoted field with "" is copied to owned.
CsvShape splitCsv(std::string_view line, std::vector<std::string_view>* out,
                  std::deque<std::string>* owned);

// The kind of a line before any splitting.
enum class LineKind : std::uint8_t { Blank, Comment, SizeLine, Data };

// Tells the lines apart the same way in both readings: blank lines, comments ('#' or '%'
// after blanks), the size line after a "%%MatrixMarket" banner on line 1, and data.
class LineKinds {
public:
    LineKind kind(std::string_view line, std::uint64_t number);
    bool matrixMarket() const { return matrixMarket_; }
    std::uint64_t sizeLine() const { return sizeLine_; }

private:
    bool matrixMarket_ = false;
    std::uint64_t sizeLine_ = 0;
};

// The first reading: the form of the lines (which Delimiter::Auto takes and which lines do
// not fit it), line ends, and what no edge list is (no text, GML, GraphML). Throws
// InputError for input that is refused.
struct FormDecision {
    Delimiter delimiter = Delimiter::Space;
    bool mixedGuessed = false;
    std::uint64_t dataLines = 0;
    std::uint64_t misfits = 0;
    std::vector<std::uint64_t> misfitLines;
    std::string misfitWhat;
    std::uint64_t fittingLines = 0;
    bool crLineEnds = false;
};
FormDecision decideForm(LineReader& lines, const std::string& path, Delimiter option);

}  // namespace telvo::common::detail
