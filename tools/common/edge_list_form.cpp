// The edge-list reader's first reading: what the file is and how its fields are separated,
// decided from every line before any edge is read.
//
// Refused here: a NUL byte (at once, with its line), a file of which more than a quarter of
// the bytes are no text, a file whose lines end in lone carriage returns as well as in line
// feeds, and GML or GraphML files, which are graphs but no edge lists.
//
// The form (Delimiter::Auto), in this order:
//   1. tabs, when every line holds a tab (from three lines on, the first need not: a header
//      such as "source target" written with blanks above tab-separated pairs);
//   2. CSV, when every line reads as CSV with at least two fields, in one count or quoted,
//      and no label holds a tab;
//   3. tabs, when most lines hold one and some tab-separated field holds a blank (a name
//      such as "KUHN, R", which blanks would split) while the lines split at blanks, tabs
//      and commas alike have no one field count: the other lines are named as misfits;
//   4. CSV, when every line reads so (a label holding a tab is then refused with its line);
//   5. CSV, when most lines read so, in one count or quoted, some field holds a blank or is
//      quoted, and the lines split at blanks, tabs and commas alike have no one field count:
//      the other lines are named as misfits;
//   6. else blanks, tabs and commas alike (Mixed), or blanks and tabs where no line holds a
//      comma (Space).
// Where the majority's form would not split a label that blanks split, the older rules of
// 1, 2 and 6 decide alone, so that a file they read is read as before.
#include <algorithm>

#include "common/edge_list_internal.h"

namespace telvo::common::detail {

namespace {

// A file with more of its bytes than this share control characters or broken UTF-8 is no
// text: random bytes reach nearly six tenths, a Latin-1 name list with an accent in every
// name about a tenth.
constexpr double MOST_NON_TEXT = 0.25;
// Data lines looked at for a GML or GraphML file's opening.
constexpr std::size_t OPENING_LINES = 20;

// Counts the bytes of a line that are no text: control characters other than the usual
// white space, and bytes of broken UTF-8 sequences. A NUL byte is refused at once.
void countNonText(std::string_view line, std::uint64_t number, const std::string& path,
                  std::uint64_t& bad) {
    if (line.find('\0') != std::string_view::npos) {
        throw InputError(path + ":" + std::to_string(number) +
                         ": a NUL byte; telvo-prep reads edge lists as text (UTF-8 or ASCII; a "
                         "UTF-16 file must be saved as UTF-8 first)");
    }
    for (std::size_t i = 0; i < line.size();) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t' && c != '\v' && c != '\f') || c == 0x7f) ++bad;
            ++i;
            continue;
        }
        const std::size_t length = c >= 0xC2 && c <= 0xDF   ? 2
                                   : c >= 0xE0 && c <= 0xEF ? 3
                                   : c >= 0xF0 && c <= 0xF4 ? 4
                                                            : 0;
        std::size_t k = 1;
        while (length != 0 && k < length && i + k < line.size() &&
               (static_cast<unsigned char>(line[i + k]) & 0xC0) == 0x80)
            ++k;
        if (length == 0 || k < length) {
            ++bad;
            ++i;
        } else {
            i += length;
        }
    }
}

// What the lines of data look like, in the forms Auto chooses between.
struct Survey {
    std::uint64_t data = 0;
    bool anyComma = false;
    bool firstTab = false;             // the first data line holds a tab
    std::uint64_t tabsAfterFirst = 0;  // later data lines that hold one
    bool tabBlankInside = false;       // a tab-separated field holds a blank
    std::uint64_t noTab = 0;           // later data lines without a tab
    std::vector<std::uint64_t> noTabLines;
    std::uint64_t csv = 0;  // data lines that read as CSV with two fields or more
    bool csvQuoted = false;
    bool csvBlankInside = false;
    bool csvLabelTab = false;    // a CSV label (field 1 or 2) holds a tab
    bool csvLabelEmpty = false;  // or is empty
    std::size_t csvCount = 0;    // fields of the first such line
    bool csvOneCount = true;
    std::uint64_t notCsv = 0;
    std::vector<std::uint64_t> notCsvLines;
    std::size_t mixedCount = 0;        // fields of the first line split the Mixed way
    bool mixedOneCount = true;         // every line has that many
    std::vector<std::string> opening;  // the first data lines, for GML and GraphML
};

// Fields of a line split at blanks, tabs and commas alike.
std::size_t mixedFields(std::string_view line) {
    std::size_t count = 0;
    bool inField = false;
    for (const char c : line) {
        const bool separator = isMixedSeparator(c);
        if (!separator && !inField) ++count;
        inField = !separator;
    }
    return count;
}

void note(std::uint64_t number, std::uint64_t& count, std::vector<std::uint64_t>& lines) {
    if (count++ < EXTRA_LINES_NAMED) lines.push_back(number);
}

void surveyLine(std::string_view line, std::uint64_t number, Survey& s,
                std::vector<std::string_view>& fields, std::deque<std::string>& scratch) {
    const bool tab = line.find('\t') != std::string_view::npos;
    const bool comma = line.find(',') != std::string_view::npos;
    if (s.data == 0) {
        s.firstTab = tab;
    } else if (tab) {
        ++s.tabsAfterFirst;
    } else {
        note(number, s.noTab, s.noTabLines);
    }
    if (tab && !s.tabBlankInside) {
        splitTabs(line, fields);
        s.tabBlankInside = std::any_of(fields.begin(), fields.end(), [](std::string_view f) {
            return f.find_first_of(" \v\f\r") != std::string_view::npos;
        });
    }
    s.anyComma = s.anyComma || comma;
    CsvShape shape;
    shape.fields = 1;
    if (comma) {
        scratch.clear();
        shape = splitCsv(line, &fields, &scratch);
    }
    if (shape.valid && shape.fields >= 2) {
        if (s.csv++ == 0) s.csvCount = shape.fields;
        s.csvOneCount = s.csvOneCount && shape.fields == s.csvCount;
        s.csvQuoted = s.csvQuoted || shape.quoted;
        s.csvBlankInside = s.csvBlankInside || shape.blankInside;
        s.csvLabelTab = s.csvLabelTab || fields[0].find('\t') != std::string_view::npos ||
                        fields[1].find('\t') != std::string_view::npos;
        s.csvLabelEmpty = s.csvLabelEmpty || fields[0].empty() || fields[1].empty();
    } else {
        note(number, s.notCsv, s.notCsvLines);
    }
    const std::size_t mixed = mixedFields(line);
    if (s.data == 0) s.mixedCount = mixed;
    s.mixedOneCount = s.mixedOneCount && mixed == s.mixedCount;
    if (s.opening.size() < OPENING_LINES) s.opening.emplace_back(trimmed(line, isSpaceSeparator));
    ++s.data;
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// "graph [" on one line, or "graph" above "[", among the first lines of data.
bool isGml(const std::vector<std::string>& opening) {
    for (std::size_t i = 0; i < opening.size(); ++i) {
        const std::string_view line = opening[i];
        if (!startsWith(line, "graph")) continue;
        const std::string_view rest = trimmed(line.substr(5), isSpaceSeparator);
        if (startsWith(rest, "[")) return true;
        if (rest.empty() && i + 1 < opening.size() && startsWith(opening[i + 1], "[")) return true;
    }
    return false;
}

void refuseGraphFiles(const Survey& s, const std::string& path) {
    std::string kind;
    std::string reader;
    const auto holds = [&](std::string_view what) {
        return std::any_of(s.opening.begin(), s.opening.end(), [&](const std::string& line) {
            return line.find(what) != std::string::npos;
        });
    };
    if (!s.opening.empty() && startsWith(s.opening.front(), "<")) {
        if (holds("<graphml")) {
            kind = "a GraphML file";
            reader = "read_graphml";
        } else if (holds("<gexf")) {
            kind = "a GEXF file";
            reader = "read_gexf";
        }
    } else if (isGml(s.opening)) {
        kind = "a GML file";
        reader = "read_gml";
    }
    if (kind.empty()) return;
    throw InputError(path + ": " + kind +
                     ", not an edge list; give the graph to the Python package, "
                     "telvo.run(networkx." +
                     reader + "(\"" + path +
                     "\")), or write it as an edge list first (networkx.write_edgelist)");
}

FormDecision choose(const Survey& s) {
    FormDecision d;
    d.dataLines = s.data;
    if (s.data == 0) return d;
    // From three lines on the first line need not hold a tab.
    const std::uint64_t considered = s.data > 2 ? s.data - 1 : s.data;
    const std::uint64_t counted = s.tabsAfterFirst + (s.data <= 2 && s.firstTab ? 1 : 0);
    const bool csvAll = s.anyComma && s.csv == s.data && (s.csvOneCount || s.csvQuoted);
    if (counted == considered) {
        d.delimiter = Delimiter::Tab;
    } else if (csvAll && !s.csvLabelTab) {
        d.delimiter = Delimiter::Comma;
    } else if (2 * counted > considered && s.tabBlankInside && !s.mixedOneCount) {
        d.delimiter = Delimiter::Tab;
        d.misfits = s.noTab;
        d.misfitLines = s.noTabLines;
        d.misfitWhat = "hold no tab";
        d.fittingLines = counted + (s.data > 2 && s.firstTab ? 1 : 0);
    } else if (csvAll) {
        d.delimiter = Delimiter::Comma;
    } else if (s.anyComma && 2 * s.csv > s.data && (s.csvOneCount || s.csvQuoted) && s.notCsv > 0 &&
               !s.csvLabelTab && !s.csvLabelEmpty && (s.csvBlankInside || s.csvQuoted) &&
               !s.mixedOneCount) {
        d.delimiter = Delimiter::Comma;
        d.misfits = s.notCsv;
        d.misfitLines = s.notCsvLines;
        d.misfitWhat = "do not read as CSV with two fields";
        d.fittingLines = s.csv;
    } else {
        d.delimiter = s.anyComma ? Delimiter::Mixed : Delimiter::Space;
        d.mixedGuessed = s.anyComma;
    }
    return d;
}

}  // namespace

FormDecision decideForm(LineReader& lines, const std::string& path, Delimiter option) {
    Survey survey;
    LineKinds kinds;
    std::uint64_t bad = 0;
    std::uint64_t feedEnds = 0;
    std::uint64_t firstLoneCr = 0;
    std::uint64_t loneCrEnds = 0;
    std::vector<std::string_view> fields;
    std::deque<std::string> scratch;
    std::string_view line;
    while (lines.next(line)) {
        countNonText(line, lines.number(), path, bad);
        if (lines.loneCr()) {
            if (loneCrEnds++ == 0) firstLoneCr = lines.number();
        } else if (lines.feed()) {
            ++feedEnds;
        }
        if (kinds.kind(line, lines.number()) != LineKind::Data) continue;
        if (option == Delimiter::Auto && !kinds.matrixMarket()) {
            surveyLine(line, lines.number(), survey, fields, scratch);
        } else {
            ++survey.data;
        }
    }
    if (lines.bytes() != 0 &&
        static_cast<double>(bad) > MOST_NON_TEXT * static_cast<double>(lines.bytes())) {
        throw InputError(path + ": " + std::to_string(bad * 100 / lines.bytes()) +
                         "% of its bytes are no text (control characters or broken UTF-8); "
                         "telvo-prep reads edge lists as text");
    }
    if (loneCrEnds > 0 && feedEnds > 0) {
        throw InputError(path + ":" + std::to_string(firstLoneCr) +
                         ": the line ends in a lone carriage return (an old Mac line end), "
                         "while other lines end in line feeds; convert the line ends first "
                         "(tr '\\r' '\\n' for a Mac file, dos2unix for a Windows one)");
    }
    refuseGraphFiles(survey, path);
    FormDecision d;
    if (option != Delimiter::Auto) {
        d.delimiter = option;
    } else if (kinds.matrixMarket()) {
        d.delimiter = Delimiter::Space;
    } else {
        d = choose(survey);
    }
    d.dataLines = survey.data;
    d.crLineEnds = loneCrEnds > 0;
    return d;
}

}  // namespace telvo::common::detail
