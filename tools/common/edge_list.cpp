#include "common/edge_list.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/input_file.h"

namespace telvo::common {

namespace {

// A file with more of its bytes than this share control characters or broken UTF-8 is no
// text: random bytes reach nearly six tenths, a Latin-1 name list with an accent in every
// name about a tenth.
constexpr double MOST_NON_TEXT = 0.25;
// Later fields of a header candidate compared with the other lines (3..this).
constexpr std::size_t COLUMNS_COMPARED = 16;

bool isBlankChar(char c) { return c == ' ' || c == '\r' || c == '\v' || c == '\f'; }

bool isSpaceSeparator(char c) { return isBlankChar(c) || c == '\t'; }

bool isMixedSeparator(char c) { return isSpaceSeparator(c) || c == ','; }

std::string_view digitsOf(std::string_view label) {
    if (!label.empty() && label.front() == '-') label.remove_prefix(1);
    while (label.size() > 1 && label.front() == '0') label.remove_prefix(1);
    return label;
}

std::string_view trimmed(std::string_view s, bool (*blank)(char)) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

template <class Separator>
void splitAt(std::string_view line, Separator separator, std::vector<std::string_view>& fields) {
    fields.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && separator(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !separator(line[i])) ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
}

// Tabs only: every piece between tabs, blanks at its ends taken off, empty pieces skipped.
void splitTabs(std::string_view line, std::vector<std::string_view>& fields) {
    fields.clear();
    std::size_t start = 0;
    while (start <= line.size()) {
        std::size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) tab = line.size();
        const std::string_view piece = trimmed(line.substr(start, tab - start), isBlankChar);
        if (!piece.empty()) fields.push_back(piece);
        start = tab + 1;
    }
}

// The shape of a line read as CSV: its fields, whether one is quoted, whether it reads.
struct CsvShape {
    std::size_t fields = 0;
    bool quoted = false;
    bool valid = true;
};

// Splits a CSV line: fields between commas, blanks and tabs at their ends taken off; a field
// that starts with a quote runs to the next lone quote, "" inside it standing for one quote.
// With out == nullptr it only measures the line. A quoted field with "" is copied to owned.
CsvShape splitCsv(std::string_view line, std::vector<std::string_view>* out,
                  std::deque<std::string>* owned) {
    CsvShape shape;
    if (out != nullptr) out->clear();
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && isSpaceSeparator(line[i])) ++i;
        std::string_view field;
        if (i < line.size() && line[i] == '"') {
            shape.quoted = true;
            const std::size_t start = ++i;
            bool doubled = false;
            while (i < line.size() &&
                   !(line[i] == '"' && (i + 1 >= line.size() || line[i + 1] != '"'))) {
                if (line[i] == '"') {
                    doubled = true;
                    ++i;
                }
                ++i;
            }
            if (i >= line.size()) {
                shape.valid = false;  // the quote never closes on this line
                return shape;
            }
            field = line.substr(start, i - start);
            ++i;
            while (i < line.size() && isSpaceSeparator(line[i])) ++i;
            if (i < line.size() && line[i] != ',') {
                shape.valid = false;  // text after the closing quote
                return shape;
            }
            if (doubled && out != nullptr) {
                std::string plain;
                for (std::size_t k = 0; k < field.size(); ++k) {
                    plain += field[k];
                    if (field[k] == '"') ++k;
                }
                owned->push_back(std::move(plain));
                field = owned->back();
            }
        } else {
            const std::size_t start = i;
            while (i < line.size() && line[i] != ',') ++i;
            field = trimmed(line.substr(start, i - start), isSpaceSeparator);
        }
        ++shape.fields;
        if (out != nullptr) out->push_back(field);
        if (i >= line.size()) return shape;
        ++i;  // the comma
    }
}

// A field that reads as a number or a date (a weight, a time) rather than a word.
bool looksNumeric(std::string_view s) {
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
    if (!s.empty() && s.front() == '.') s.remove_prefix(1);
    if (s.empty() || s.front() < '0' || s.front() > '9') return false;
    return s.find_first_not_of("0123456789.eE+-:TZ") == std::string_view::npos;
}

// The usual names of the two label columns of an edge list.
bool isColumnName(std::string_view s) {
    static const char* const NAMES[] = {
        "source",    "target", "src",    "dst",      "from",       "to",       "node1", "node2",
        "node_1",    "node_2", "id1",    "id2",      "fromnodeid", "tonodeid", "u",     "v",
        "head",      "tail",   "sender", "receiver", "vertex1",    "vertex2",  "node",  "neighbor",
        "neighbour", "user1",  "user2",  "nodeid1",  "nodeid2",    "start",    "end"};
    std::string lower(s);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    while (!lower.empty() && (lower.front() == '#' || lower.front() == '%')) lower.erase(0, 1);
    return std::any_of(std::begin(NAMES), std::end(NAMES),
                       [&](const char* n) { return lower == n; });
}

// The bytes that are no text: control characters other than the usual white space, and
// bytes of broken UTF-8 sequences. A NUL byte is refused at once, with its line.
void refuseNonText(std::string_view all, const std::string& path) {
    const std::size_t nul = all.find('\0');
    if (nul != std::string_view::npos) {
        const auto line =
            1 + std::count(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(nul), '\n');
        throw InputError(path + ":" + std::to_string(line) +
                         ": a NUL byte; telvo-prep reads edge lists as text (UTF-8 or ASCII; a "
                         "UTF-16 file must be saved as UTF-8 first)");
    }
    std::size_t bad = 0;
    for (std::size_t i = 0; i < all.size();) {
        const auto c = static_cast<unsigned char>(all[i]);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') ||
                c == 0x7f)
                ++bad;
            ++i;
            continue;
        }
        const std::size_t length = c >= 0xC2 && c <= 0xDF   ? 2
                                   : c >= 0xE0 && c <= 0xEF ? 3
                                   : c >= 0xF0 && c <= 0xF4 ? 4
                                                            : 0;
        std::size_t k = 1;
        while (length != 0 && k < length && i + k < all.size() &&
               (static_cast<unsigned char>(all[i + k]) & 0xC0) == 0x80)
            ++k;
        if (length == 0 || k < length) {
            ++bad;
            ++i;
        } else {
            i += length;
        }
    }
    if (!all.empty() &&
        static_cast<double>(bad) > MOST_NON_TEXT * static_cast<double>(all.size())) {
        throw InputError(path + ": " + std::to_string(bad * 100 / all.size()) +
                         "% of its bytes are no text (control characters or broken UTF-8); "
                         "telvo-prep reads edge lists as text");
    }
}

struct DataLine {
    std::string_view text;
    std::uint64_t number;
};

// Tab when every line holds a tab; Comma when every line reads as CSV with a comma and
// either one field count or quoting; else Mixed when some line holds a comma, Space when
// none does. From three lines on, the first line need not hold a tab (it may be a header
// of another shape, "source target" above tab-separated pairs).
Delimiter chooseDelimiter(const std::vector<DataLine>& lines) {
    bool anyComma = false;
    for (const DataLine& l : lines)
        anyComma = anyComma || l.text.find(',') != std::string_view::npos;
    if (lines.empty()) return Delimiter::Space;
    bool tabs = true;
    for (std::size_t i = lines.size() > 2 ? 1 : 0; i < lines.size() && tabs; ++i) {
        tabs = lines[i].text.find('\t') != std::string_view::npos;
    }
    if (tabs) return Delimiter::Tab;
    bool csv = anyComma;
    bool quoted = false;
    bool oneCount = true;
    std::size_t count = 0;
    for (std::size_t i = 0; i < lines.size() && csv; ++i) {
        const CsvShape shape = splitCsv(lines[i].text, nullptr, nullptr);
        csv = shape.valid && shape.fields >= 2;
        quoted = quoted || shape.quoted;
        if (i == 0) count = shape.fields;
        oneCount = oneCount && shape.fields == count;
    }
    if (csv && (oneCount || quoted)) return Delimiter::Comma;
    return anyComma ? Delimiter::Mixed : Delimiter::Space;
}

[[noreturn]] void lineError(const std::string& path, std::uint64_t line, const std::string& what) {
    throw InputError(path + ":" + std::to_string(line) + ": " + what);
}

// Splits a line in the given form; CSV faults are refused with their line.
void splitLine(const EdgeList& list, Delimiter form, const DataLine& l,
               std::vector<std::string_view>& fields) {
    switch (form) {
        case Delimiter::Tab:
            splitTabs(l.text, fields);
            return;
        case Delimiter::Comma: {
            const CsvShape shape = splitCsv(l.text, &fields, list.owned.get());
            if (!shape.valid) {
                lineError(list.path, l.number,
                          "a quoted field does not close before the end of the line (or text "
                          "follows its closing quote)");
            }
            return;
        }
        case Delimiter::Space:
            splitAt(l.text, isSpaceSeparator, fields);
            return;
        default:
            splitAt(l.text, isMixedSeparator, fields);
            return;
    }
}

// What the other lines say about the first as a header: their labels all integers, and per
// later field whether every one holds a number there.
struct Others {
    bool integerLabels = true;
    std::array<bool, COLUMNS_COMPARED> numeric{};
    Others() { numeric.fill(true); }
};

void decideHeader(EdgeList& list, const std::vector<std::string_view>& head, const Others& others,
                  HeaderRule rule) {
    if (list.edges.empty() || rule == HeaderRule::No) return;
    const EdgeLine& first = list.edges.front();
    std::string why;
    if (rule == HeaderRule::Yes) {
        why = "--header yes";
    } else if (isColumnName(first.u) && isColumnName(first.v)) {
        for (std::size_t i = 1; i < list.edges.size() && why.empty(); ++i) {
            const EdgeLine& e = list.edges[i];
            for (const std::string_view name : {first.u, first.v}) {
                if (e.u == name || e.v == name) {
                    list.keptHeaderLine = first.line;
                    list.keptHeaderWhy = std::string(name) + " also stands as a label on line " +
                                         std::to_string(e.line);
                    return;
                }
            }
        }
        why = "usual column names";
    } else if (list.edges.size() >= 2 && !isIntegerLabel(first.u) && !isIntegerLabel(first.v) &&
               others.integerLabels) {
        why = "words above integer labels";
    } else if (list.edges.size() >= 2) {
        for (std::size_t c = 2; c < head.size() && c < COLUMNS_COMPARED && why.empty(); ++c) {
            if (!looksNumeric(head[c]) && others.numeric[c]) {
                why = "a word above numbers in field " + std::to_string(c + 1);
            }
        }
    }
    if (why.empty()) return;
    list.headerLine = first.line;
    list.headerWhy = why;
    list.edges.erase(list.edges.begin());
}

}  // namespace

bool isIntegerLabel(std::string_view label) {
    if (!label.empty() && label.front() == '-') label.remove_prefix(1);
    return !label.empty() &&
           std::all_of(label.begin(), label.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool integerLabelLess(std::string_view a, std::string_view b) {
    const bool negA = a.front() == '-';
    const bool negB = b.front() == '-';
    const std::string_view da = digitsOf(a);
    const std::string_view db = digitsOf(b);
    const bool zeroA = da == "0";
    const bool zeroB = db == "0";
    // -0 and 0 are the same value; their order falls to the text.
    const int signA = zeroA ? 0 : (negA ? -1 : 1);
    const int signB = zeroB ? 0 : (negB ? -1 : 1);
    if (signA != signB) return signA < signB;
    if (da != db) {
        const bool magnitudeLess = da.size() != db.size() ? da.size() < db.size() : da < db;
        return signA < 0 ? !magnitudeLess : magnitudeLess;
    }
    return a < b;
}

void splitFields(std::string_view line, std::vector<std::string_view>& fields) {
    splitAt(line, isMixedSeparator, fields);
}

const char* delimiterName(Delimiter delimiter) {
    switch (delimiter) {
        case Delimiter::Tab:
            return "tabs";
        case Delimiter::Comma:
            return "commas (CSV)";
        case Delimiter::Space:
            return "blanks";
        case Delimiter::Mixed:
            return "blanks, tabs and commas";
        default:
            return "the form found";
    }
}

std::string readWholeFile(const std::string& path) {
    std::string why;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(openInputFile(path, why), &std::fclose);
    if (!file) throw InputError(path + ": cannot open: " + why);
    std::string text;
    if (!readOpenInput(file.get(), text, false)) {
        throw InputError(path + ": cannot read: " + std::strerror(errno));
    }
    return text;
}

EdgeList readEdgeList(const std::string& path, std::size_t column) {
    ReadOptions options;
    options.column = column;
    return readEdgeList(path, options);
}

EdgeList readEdgeList(const std::string& path, const ReadOptions& options) {
    return parseEdgeList(path, readWholeFile(path), options);
}

EdgeList parseEdgeList(std::string path, std::string text, std::size_t column) {
    ReadOptions options;
    options.column = column;
    return parseEdgeList(std::move(path), std::move(text), options);
}

EdgeList parseEdgeList(std::string path, std::string text, const ReadOptions& options) {
    EdgeList list;
    list.path = std::move(path);
    list.text = std::make_shared<const std::string>(std::move(text));
    list.owned = std::make_shared<std::deque<std::string>>();
    const std::string_view all = *list.text;
    refuseNonText(all, list.path);
    std::size_t pos = 0;
    // A byte-order mark is not part of the first label.
    if (all.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;
    const std::size_t column = options.column;
    const std::size_t fieldsRead = column > 2 ? column : 2;

    // The lines that hold data: not blank, no comment, no Matrix Market size line.
    std::vector<DataLine> lines;
    bool matrixMarket = false;
    std::uint64_t lineNo = 0;
    while (pos < all.size()) {
        std::size_t end = all.find('\n', pos);
        if (end == std::string_view::npos) end = all.size();
        const std::string_view line = all.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        std::size_t first = 0;
        while (first < line.size() && isMixedSeparator(line[first]) && line[first] != ',') ++first;
        if (first == line.size()) {
            ++list.blankLines;
            continue;
        }
        if (line[first] == '#' || line[first] == '%') {
            if (lineNo == 1 && line.substr(first, 14) == "%%MatrixMarket") matrixMarket = true;
            ++list.commentLines;
            continue;
        }
        if (matrixMarket && list.sizeLine == 0) {
            // "rows columns entries": the matrix's size, not an edge.
            list.sizeLine = lineNo;
            continue;
        }
        lines.push_back({line, lineNo});
    }
    list.delimiter = options.delimiter;
    if (list.delimiter == Delimiter::Auto) {
        list.delimiter = matrixMarket ? Delimiter::Space : chooseDelimiter(lines);
        list.mixedGuessed = list.delimiter == Delimiter::Mixed;
    }

    std::vector<std::string_view> fields;
    std::vector<std::string_view> head;  // every field of the first edge line
    Others others;
    for (const DataLine& l : lines) {
        // A first line without a tab above tab-separated lines is split at blanks.
        const bool blankHead = list.delimiter == Delimiter::Tab && &l == &lines.front() &&
                               l.text.find('\t') == std::string_view::npos;
        splitLine(list, blankHead ? Delimiter::Space : list.delimiter, l, fields);
        if (fields.size() < 2) {
            if (fields.size() == 1 && list.loneLabels++ == 0) list.firstLoneLabelLine = l.number;
            if (fields.empty()) ++list.blankLines;  // only commas, say
            continue;
        }
        for (std::size_t f = 0; f < 2 && list.delimiter == Delimiter::Comma; ++f) {
            if (fields[f].empty())
                lineError(list.path, l.number, "empty label in field " + std::to_string(f + 1));
            if (fields[f].find('\t') != std::string_view::npos) {
                lineError(list.path, l.number, "a label holds a tab, which no label map can hold");
            }
        }
        EdgeLine edge;
        edge.u = fields[0];
        edge.v = fields[1];
        if (column > 2 && fields.size() >= column) edge.column = fields[column - 1];
        edge.line = l.number;
        edge.fields = static_cast<std::uint32_t>(std::min<std::size_t>(fields.size(), UINT32_MAX));
        if (list.edges.empty()) {
            head = fields;
        } else {
            others.integerLabels =
                others.integerLabels && isIntegerLabel(edge.u) && isIntegerLabel(edge.v);
            for (std::size_t c = 2; c < COLUMNS_COMPARED; ++c) {
                others.numeric[c] =
                    others.numeric[c] && c < fields.size() && looksNumeric(fields[c]);
            }
        }
        list.edges.push_back(edge);
    }
    decideHeader(list, head, others, options.header);
    if (list.headerLine != 0) {
        for (const DataLine& l : lines) {
            if (l.number == list.headerLine)
                list.header = std::string(trimmed(l.text, isBlankChar));
        }
    }
    for (const EdgeLine& e : list.edges) {
        if (e.fields <= fieldsRead) continue;
        if (list.extraColumns++ == 0) {
            list.firstExtraColumnLine = e.line;
            for (const DataLine& l : lines) {
                if (l.number != e.line) continue;
                splitLine(list, list.delimiter, l, fields);
                list.firstExtraFields.assign(fields.begin(), fields.end());
            }
        }
        if (list.extraColumnLines.size() < EXTRA_LINES_NAMED)
            list.extraColumnLines.push_back(e.line);
    }
    return list;
}

}  // namespace telvo::common
