// The edge lists researchers hold, read as their authors meant them: comment lines, fields
// separated by tabs, by commas (CSV with its quoting), by blanks or by any mix of them,
// node labels of any form (kept exactly as written, blanks inside a label included where the
// form allows them), a column header, and extra columns (weights, times, networkx's "{}"
// data). Shared by the companion tools; knows nothing about telvo's limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/input_error.h"

namespace telvo::common {

// How the fields of a line are separated.
enum class Delimiter : std::uint8_t {
    Auto,   // decided from the file: Tab, Comma, else Space or Mixed
    Tab,    // tabs only; blanks at a field's ends are taken off, blanks inside stay
    Comma,  // CSV: commas, with "..." quoting ("" inside is one quote)
    Space,  // runs of blanks and tabs; a comma belongs to the label
    Mixed,  // runs of blanks, tabs and commas alike
};

// Whether the first line of data is a column header.
enum class HeaderRule : std::uint8_t { Auto, Yes, No };

struct ReadOptions {
    std::size_t column = 0;  // a field (3 or more) whose text goes to EdgeLine::column
    Delimiter delimiter = Delimiter::Auto;
    HeaderRule header = HeaderRule::Auto;
};

// One edge line: its two labels and, when a column was asked for, that column's text (empty
// when the line has fewer fields). The views point into *EdgeList::text or *EdgeList::owned.
struct EdgeLine {
    std::string_view u;
    std::string_view v;
    std::string_view column;
    std::uint64_t line = 0;    // 1-based line number in the file
    std::uint32_t fields = 0;  // fields on the line
};

// How many lines with extra columns (or lines that do not fit the form) an EdgeList names.
constexpr std::size_t EXTRA_LINES_NAMED = 3;

// What reading a file found about it: everything but its edges.
struct EdgeListForm {
    std::string path;
    Delimiter delimiter = Delimiter::Space;  // the form the lines were split in
    bool mixedGuessed = false;               // Auto took the Mixed form for data that holds commas
    std::uint64_t dataLines = 0;             // lines neither blank nor comments
    std::uint64_t commentLines = 0;          // lines starting with '#' or '%' (after blanks)
    std::uint64_t blankLines = 0;
    std::uint64_t loneLabels = 0;  // lines holding a single field: no edge
    std::uint64_t firstLoneLabelLine = 0;
    std::uint64_t extraColumns = 0;  // edge lines with fields beyond the ones read
    std::uint64_t firstExtraColumnLine = 0;
    std::vector<std::uint64_t> extraColumnLines;  // the first EXTRA_LINES_NAMED of them
    std::vector<std::string> firstExtraFields;    // every field of the first of them
    std::uint64_t headerLine = 0;      // line read as a column header and left out; 0 = none
    std::string header;                // that line's text
    std::string headerWhy;             // why: "usual column names", ...
    std::uint64_t keptHeaderLine = 0;  // a first line that looked like a header, read as an edge
    std::string keptHeaderWhy;
    std::uint64_t sizeLine = 0;  // a Matrix Market size line, left out; 0 = none
    // Auto chose the form most lines have: the lines that do not have it ("hold no tab"), the
    // first EXTRA_LINES_NAMED of them, and the lines that do.
    std::uint64_t misfits = 0;
    std::vector<std::uint64_t> misfitLines;
    std::string misfitWhat;
    std::uint64_t fittingLines = 0;
    bool crLineEnds = false;  // lines end in lone carriage returns (an old Mac file)
};

struct EdgeList : EdgeListForm {
    // The whole file; every view of edges points into it or into owned. Held apart so that
    // moving the list (short texts live inside a string object) keeps the views valid.
    std::shared_ptr<const std::string> text;
    std::shared_ptr<std::deque<std::string>> owned;  // quoted labels with "" turned into "
    std::vector<EdgeLine> edges;
};

// Takes every edge line of a file in file order, the first included. Its views are valid
// during the call only.
using EdgeSink = std::function<void(const EdgeLine&)>;

// True for labels written as a decimal integer: an optional '-', then digits only.
bool isIntegerLabel(std::string_view label);

// Orders integer labels by value (any length), ties (leading zeros) by their text.
bool integerLabelLess(std::string_view a, std::string_view b);

// Splits one line into fields the Mixed way: runs of blanks, tabs, commas and carriage
// returns separate them.
void splitFields(std::string_view line, std::vector<std::string_view>& fields);

// Reads an edge list. The first two fields of a line are the labels; options.column, when
// not 0, is the 1-based field number (3 or more) whose text goes to EdgeLine::column. Fields
// beyond the ones read are counted as extra columns. The form (Delimiter::Auto) is the one
// every line has, else the one most lines have when the others would split their labels,
// with the lines that do not fit named in the form. With HeaderRule::Auto the first line of
// data is a column header, left out, when its labels are usual column names ("source",
// "target", ...) that stand nowhere else in the file, when they are words while every other
// line's labels are integers, when a later field of it is a word where every other line
// holds a number (or a date), or when they are words that stand on no other line of a file
// of several; the size line after a "%%MatrixMarket" banner is left out too. Lines end in a
// line feed, a carriage return and a line feed, or (a file without line feeds) a lone
// carriage return.
// Throws InputError when the file cannot be read, holds a NUL byte or is mostly no text, mixes
// lone carriage returns with line feeds, is GML or GraphML rather than an edge list, or when a
// line of a CSV file has an open quote, an empty label or a label holding a tab.
EdgeList readEdgeList(const std::string& path, std::size_t column = 0);
EdgeList readEdgeList(const std::string& path, const ReadOptions& options);

// The same on text already in memory (path names it in messages).
EdgeList parseEdgeList(std::string path, std::string text, std::size_t column = 0);
EdgeList parseEdgeList(std::string path, std::string text, const ReadOptions& options);

// The same without keeping the file: the input file (through common/input_file.h, so
// compressed files are read too) is read twice, once to decide its form and once to give
// every edge line to sink. When the form returned has headerLine != 0, the first line given
// to sink was that header and the caller leaves it out. expect, when given, is told the
// number of data lines (an upper bound of the edge lines) before the first line goes to sink.
// Throws as readEdgeList does, and when the file changes between the two readings.
EdgeListForm scanEdgeList(const std::string& path, const ReadOptions& options, const EdgeSink& sink,
                          const std::function<void(std::uint64_t)>& expect = {});

// What the form splits at, for messages: "tabs", "commas (CSV)", "blanks", ...
const char* delimiterName(Delimiter delimiter);

// The whole content of a file (common/input_file.h: a regular file, decompressed); throws
// InputError naming the file when it cannot be read.
std::string readWholeFile(const std::string& path);

}  // namespace telvo::common
