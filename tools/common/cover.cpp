#include "common/cover.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <set>

#include "common/input_file.h"

namespace telvo::tools {

namespace {

// One line of a numbered or by-node cover: the key before the single tab, the rest after it.
struct KeyedLine {
    std::string key;
    std::string rest;
};

bool isDigits(const std::string& s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A number the reader holds as one (19 digits always fit in 64 bits).
bool isDecimal(const std::string& s) { return s.size() <= 19 && isDigits(s); }

std::uint64_t decimalValue(const std::string& s) {
    std::uint64_t value = 0;
    std::from_chars(s.data(), s.data() + s.size(), value);
    return value;
}

// Calls each(line number, line) for every line, the line without its line break.
template <typename Each>
void forEachLine(const std::string& text, Each each) {
    std::uint64_t number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        each(++number, text.substr(start, end - start));
        start = end + 1;
    }
}

// False when the line is not "<key><TAB><rest>" with one tab and a key without white space.
bool splitKeyed(const std::string& line, KeyedLine& out) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0 || line.find('\t', tab + 1) != std::string::npos) {
        return false;
    }
    out.key = line.substr(0, tab);
    out.rest = line.substr(tab + 1);
    return std::none_of(out.key.begin(), out.key.end(), isBlank);
}

bool blankLine(const std::string& line) { return std::all_of(line.begin(), line.end(), isBlank); }

struct Shape {
    bool keyed = true;     // every non-empty line is "<key><TAB><rest>"
    bool rising = true;    // ... the keys decimal numbers that rise strictly
    bool numeric = true;   // ... the rests digits only (community numbers, of any length)
    bool several = false;  // some rest lists two or more words
};

Shape shapeOf(const std::string& text) {
    Shape shape;
    bool any = false;
    std::uint64_t last = 0;
    KeyedLine keyed;
    forEachLine(text, [&](std::uint64_t, const std::string& line) {
        if (!shape.keyed || blankLine(line)) return;
        if (!splitKeyed(line, keyed)) {
            shape.keyed = false;
            return;
        }
        const std::vector<std::string> words = splitWords(keyed.rest);
        shape.several = shape.several || words.size() >= 2;
        // Community numbers longer than a number the reader holds are still numbers in
        // shape: the file stays a node file, and parseByNode takes them as names.
        shape.numeric = shape.numeric && std::all_of(words.begin(), words.end(), isDigits);
        if (!isDecimal(keyed.key) || (any && decimalValue(keyed.key) <= last)) {
            shape.rising = false;
        } else {
            last = decimalValue(keyed.key);
        }
        any = true;
    });
    shape.keyed = shape.keyed && any;
    return shape;
}

std::string trimBlanks(const std::string& field) {
    std::size_t start = 0;
    std::size_t end = field.size();
    while (start < end && isBlank(field[start])) ++start;
    while (end > start && isBlank(field[end - 1])) --end;
    return field.substr(start, end - start);
}

// The fields between tabs, blanks at their ends taken off, empty ones left out.
std::vector<std::string> splitAtTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start <= line.size()) {
        std::size_t tab = line.find('\t', start);
        if (tab == std::string::npos) tab = line.size();
        std::string field = trimBlanks(line.substr(start, tab - start));
        if (!field.empty()) fields.push_back(std::move(field));
        start = tab + 1;
    }
    return fields;
}

// A one-community-per-line file whose members are separated by tabs because labels hold
// blanks ("SMITH, J<TAB>DOE, J<TAB>KUHN, R"): at least half of its non-empty lines hold a
// tab, some line two tabs or more (three members, or a line ended with a tab, as the tools
// write them), and some field between tabs holds a blank inside. A line without a tab is
// then one member. One tab per line and blanks after it ("5<TAB>x y") stays white space.
bool tabSeparatedLines(const std::string& text) {
    std::uint64_t lines = 0;
    std::uint64_t withTab = 0;
    bool twoTabs = false;
    bool blankInside = false;
    forEachLine(text, [&](std::uint64_t, const std::string& line) {
        if (blankLine(line)) return;
        ++lines;
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) return;
        ++withTab;
        twoTabs = twoTabs || line.find('\t', tab + 1) != std::string::npos;
        for (const std::string& field : splitAtTabs(line)) {
            blankInside = blankInside || std::any_of(field.begin(), field.end(), isBlank);
        }
    });
    return blankInside && twoTabs && 2 * withTab >= lines;
}

Cover parseLines(const std::string& text, bool tabs) {
    Cover cover;
    forEachLine(text, [&](std::uint64_t number, const std::string& line) {
        std::vector<std::string> members = tabs ? splitAtTabs(line) : splitWords(line);
        if (members.empty()) {
            ++cover.emptyLines;
        } else {
            cover.communities.push_back(std::move(members));
            cover.lines.push_back(number);
        }
    });
    return cover;
}

bool namedNumbered(const std::string& path) {
    const std::filesystem::path p(path);
    const std::string name = p.filename().string();
    return (name.size() > 11 && name.compare(name.size() - 11, 11, ".labels.txt") == 0) ||
           p.parent_path().filename() == "communities";
}

// telvo-prep back's and track's files where a label holds a blank:
// "<number><TAB><member><TAB>...".
bool tabSeparatedLabels(const std::string& text, const std::string& path) {
    if (!namedNumbered(path)) return false;
    bool twoTabs = false;
    forEachLine(text, [&](std::uint64_t, const std::string& line) {
        const std::size_t tab = line.find('\t');
        twoTabs =
            twoTabs || (tab != std::string::npos && line.find('\t', tab + 1) != std::string::npos);
    });
    return twoTabs;
}

std::vector<std::string> splitTabs(const std::string& rest) {
    std::vector<std::string> members;
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t tab = rest.find('\t', start);
        if (tab == std::string::npos) tab = rest.size();
        if (tab > start) members.push_back(rest.substr(start, tab - start));
        start = tab + 1;
    }
    return members;
}

// tabs: members separated by tabs (a blank inside a label stays in it).
Cover parseNumbered(const std::string& text, bool tabs) {
    Cover cover;
    cover.form = CoverForm::Numbered;
    KeyedLine keyed;
    forEachLine(text, [&](std::uint64_t, const std::string& line) {
        if (blankLine(line)) return;
        if (tabs) {
            const std::size_t tab = line.find('\t');
            keyed.key = line.substr(0, tab);
            keyed.rest = tab == std::string::npos ? "" : line.substr(tab + 1);
        } else {
            splitKeyed(line, keyed);
        }
        std::vector<std::string> members = tabs ? splitTabs(keyed.rest) : splitWords(keyed.rest);
        if (members.empty()) {
            ++cover.emptyLines;
            return;
        }
        cover.communities.push_back(std::move(members));
        cover.lines.push_back(decimalValue(keyed.key));
    });
    return cover;
}

// A line of a node-to-community file: the node, then its communities. With a tab, the node
// is what stands before the first tab (it may hold blanks), and after it a list of community
// numbers (community.dat), or with names one community's name, which may hold blanks
// ("Mr. Hi"); without a tab, the first word and the words after it.
void splitMembership(const std::string& line, std::string& node, std::vector<std::string>& of,
                     bool names = false) {
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos) {
        node = trimBlanks(line.substr(0, tab));
        const std::string rest = line.substr(tab + 1);
        if (names && rest.find('\t') == std::string::npos) {
            of = {trimBlanks(rest)};
            if (of.front().empty()) of.clear();
        } else {
            of = splitWords(rest);
        }
        return;
    }
    of = splitWords(line);
    node = of.empty() ? "" : of.front();
    if (!of.empty()) of.erase(of.begin());
}

bool lowerEquals(const std::string& text, const char* word) {
    const std::size_t n = std::strlen(word);
    if (text.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != word[i]) return false;
    }
    return true;
}

bool oneOf(const std::string& text, std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(),
                       [&](const char* w) { return lowerEquals(text, w); });
}

// The header of a node-to-community table, as telvo-prep back --format tsv writes it
// ("node<TAB>community"): a usual name for the node column or for the community column, in
// any case ("id<TAB>group", "node<TAB>faction").
bool membershipHeader(const std::string& line) {
    std::string node;
    std::vector<std::string> of;
    splitMembership(line, node, of);
    if (of.size() != 1) return false;
    return oneOf(node, {"node", "nodes", "id", "node_id", "nodeid", "vertex", "name"}) ||
           oneOf(of.front(), {"community", "communities", "group", "cluster", "module", "class",
                              "faction", "membership", "partition"});
}

// Calls each(line number, line) for every non-empty line but a first one that is a header.
template <typename Each>
void forEachMembership(const std::string& text, Each each) {
    bool first = true;
    forEachLine(text, [&](std::uint64_t number, const std::string& line) {
        if (blankLine(line)) return;
        const bool header = first && membershipHeader(line);
        first = false;
        if (!header) each(number, line);
    });
}

// Every line two fields, a node and one community (each field whole: the community holds no
// blank); how many, and how many distinct communities. named: every line a node, one tab and
// a community's name that may hold blanks; names: how many distinct.
struct Pairs {
    bool all = true;
    bool tabs = false;  // split at a tab on every line
    std::uint64_t count = 0;
    std::uint64_t communities = 0;
    bool named = true;
    std::uint64_t names = 0;
};

Pairs pairsOf(const std::string& text) {
    Pairs pairs;
    std::set<std::string> communities;
    std::set<std::string> names;
    std::string node;
    std::vector<std::string> of;
    bool anyTab = false;
    bool anyBlank = false;
    forEachMembership(text, [&](std::uint64_t, const std::string& line) {
        const std::size_t tab = line.find('\t');
        const bool tabbed =
            tab != std::string::npos && line.find('\t', tab + 1) == std::string::npos;
        anyTab = anyTab || tabbed;
        anyBlank = anyBlank || !tabbed;
        splitMembership(line, node, of);
        pairs.all =
            pairs.all && !node.empty() && of.size() == 1 && (tabbed || tab == std::string::npos);
        if (of.size() == 1) communities.insert(of.front());
        splitMembership(line, node, of, true);
        pairs.named = pairs.named && tabbed && !node.empty() && of.size() == 1;
        if (of.size() == 1) names.insert(of.front());
        ++pairs.count;
    });
    pairs.all = pairs.all && pairs.count > 0 && !(anyTab && anyBlank);
    pairs.named = pairs.named && pairs.count > 0;
    pairs.tabs = anyTab;
    pairs.communities = communities.size();
    pairs.names = names.size();
    return pairs;
}

// Communities in ascending number when every community is a decimal number of up to 19
// digits (community.dat), else in order of first appearance, numbered from 1, as names are
// (a number of 20 digits or more among them makes them all names); members in file order.
Cover parseByNode(const std::string& text, bool names) {
    Cover cover;
    cover.form = CoverForm::ByNode;
    std::vector<std::string> order;  // communities by first appearance
    std::map<std::string, std::vector<std::string>> members;
    bool numbers = true;
    std::string node;
    std::vector<std::string> of;
    forEachMembership(text, [&](std::uint64_t, const std::string& line) {
        splitMembership(line, node, of, names);
        if (of.empty()) cover.uncovered.push_back(node);
        for (const std::string& c : of) {
            auto [it, fresh] = members.try_emplace(c);
            if (fresh) order.push_back(c);
            it->second.push_back(node);
            numbers = numbers && isDecimal(c);
        }
    });
    if (numbers) {
        std::sort(order.begin(), order.end(), [](const std::string& a, const std::string& b) {
            return decimalValue(a) < decimalValue(b);
        });
    }
    for (std::size_t k = 0; k < order.size(); ++k) {
        cover.lines.push_back(numbers ? decimalValue(order[k]) : k + 1);
        cover.communities.push_back(std::move(members[order[k]]));
    }
    return cover;
}

}  // namespace

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

namespace {

// A regular file, decompressed when it is gzip, bzip2, xz or zstd data.
std::string readInput(const std::string& path, bool stopAtBinary) {
    try {
        common::InputFile file(path);
        return common::readInput(file, stopAtBinary);
    } catch (const common::CannotOpen& e) {
        throw InputError("cannot open " + path + ": " + e.why);
    }
}

}  // namespace

std::string readWholeFile(const std::string& path) { return readInput(path, false); }

std::string readTextFile(const std::string& path) {
    // The read stops at the first block of binary data, which the text check then names.
    std::string text = readInput(path, true);
    // A UTF-8 byte-order mark (Notepad's, a spreadsheet's) is no part of the first label.
    if (text.rfind("\xef\xbb\xbf", 0) == 0) text.erase(0, 3);
    requireText(text, path);
    return text;
}

void requireText(const std::string& text, const std::string& path) {
    const auto bad = std::find_if(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && !isBlank(c) && c != '\n') || byte == 0x7f;
    });
    if (bad == text.end()) return;
    const auto line = 1 + std::count(text.begin(), bad, '\n');
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned>(static_cast<unsigned char>(*bad)));
    throw InputError(path + ":" + std::to_string(line) + ": not a text file (byte 0x" + hex + ")");
}

std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !isBlank(line[i])) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

namespace {

// A by-node file whose communities are names after the tab, blanks and all: every line one
// tab, and not every line's rest a single word nor a list of numbers (community.dat's).
bool namedMembership(const std::string& text) {
    const Pairs pairs = pairsOf(text);
    const Shape shape = shapeOf(text);
    return pairs.named && !pairs.all && !(shape.keyed && shape.numeric);
}

}  // namespace

std::optional<CoverForm> detectForm(const std::string& text, const std::string& path) {
    if (tabSeparatedLabels(text, path)) return CoverForm::Numbered;
    const Shape shape = shapeOf(text);
    const std::string name = std::filesystem::path(path).filename().string();
    if (shape.keyed && name == "community.dat") {
        return shape.numeric ? CoverForm::ByNode : CoverForm::Lines;
    }
    if (shape.keyed && shape.rising && namedNumbered(path)) return CoverForm::Numbered;
    // node<TAB>community lines: some community repeats. Pairs at blanks stay a cover of
    // two-member communities ("a b\nb c" is one), as they always were.
    const Pairs pairs = pairsOf(text);
    if (pairs.all && pairs.tabs && pairs.communities < pairs.count) return CoverForm::ByNode;
    // Names with blanks ("0<TAB>Mr. Hi"), some of them repeated; "3<TAB>a b" lines without a
    // repeat stay a numbered cover's.
    if (pairs.named && !pairs.all && pairs.names < pairs.count) return CoverForm::ByNode;
    if (shape.keyed && shape.rising && shape.several) return CoverForm::Numbered;
    // Tab-separated pairs whose second field never repeats: node<TAB>community lines of
    // one-node communities, or communities of two members; only the user can say.
    if (pairs.all && pairs.tabs) return std::nullopt;
    return CoverForm::Lines;
}

bool parseCoverForm(const std::string& text, CoverForm& form) {
    for (const auto& [name, value] :
         {std::pair{"lines", CoverForm::Lines}, std::pair{"numbered", CoverForm::Numbered},
          std::pair{"by-node", CoverForm::ByNode}}) {
        if (text == name) {
            form = value;
            return true;
        }
    }
    return false;
}

namespace {

// Numbered lines as the user said they are: each non-empty line a decimal number and a tab.
Cover parseGivenNumbered(const std::string& text, const std::string& path,
                         const std::string& option) {
    bool twoTabs = false;
    forEachLine(text, [&](std::uint64_t number, const std::string& line) {
        if (blankLine(line)) return;
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos || !isDecimal(trimBlanks(line.substr(0, tab)))) {
            throw InputError(path + ":" + std::to_string(number) +
                             ": expected <number><TAB><members>, as " + option + " numbered reads");
        }
        twoTabs = twoTabs || line.find('\t', tab + 1) != std::string::npos;
    });
    return parseNumbered(text, twoTabs);
}

}  // namespace

Cover parseCover(const std::string& text, const std::string& path, const CoverReading& reading) {
    std::optional<CoverForm> form = reading.form ? reading.form : detectForm(text, path);
    if (!form) {
        throw InputError(path +
                         ": every line is two tab-separated fields whose second never "
                         "repeats: node<TAB>community lines or communities of two members? " +
                         (reading.option.empty() ? std::string("the form cannot be told")
                                                 : reading.option + " by-node|lines decides"));
    }
    switch (*form) {
        case CoverForm::Numbered:
            return reading.form ? parseGivenNumbered(text, path, reading.option)
                                : parseNumbered(text, tabSeparatedLabels(text, path));
        case CoverForm::ByNode:
            return parseByNode(text, namedMembership(text));
        default:
            return parseLines(text, tabSeparatedLines(text));
    }
}

namespace {

// Old Mac line ends: a file without line feeds whose lines end in lone carriage returns has
// them turned into line feeds, which every form splits at; a carriage return before a line
// feed or at the end stays, a blank as before. Mixed with line feeds either reading could be
// wrong, so the first line that ends in a lone one is refused, as edge lists are.
std::string macLinesAsFeeds(std::string text, const std::string& path) {
    std::size_t lone = std::string::npos;
    for (std::size_t at = text.find('\r'); at != std::string::npos; at = text.find('\r', at)) {
        std::size_t run = at;
        while (run < text.size() && text[run] == '\r') ++run;
        if (run < text.size() && text[run] != '\n') {
            lone = at;
            break;
        }
        at = run;
    }
    if (lone == std::string::npos) return text;
    const auto feed = std::find(text.begin(), text.end(), '\n');
    if (feed == text.end()) {
        std::replace(text.begin(), text.end(), '\r', '\n');
        return text;
    }
    const auto line =
        1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(lone), '\n');
    throw InputError(path + ":" + std::to_string(line) +
                     ": the line ends in a lone carriage return (an old Mac line end), while "
                     "other lines end in line feeds; convert the line ends first (tr '\\r' "
                     "'\\n' for a Mac file, dos2unix for a Windows one)");
}

}  // namespace

Cover readCover(const std::string& path, const CoverReading& reading) {
    return parseCover(macLinesAsFeeds(readTextFile(path), path), path, reading);
}

}  // namespace telvo::tools
