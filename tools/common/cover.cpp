#include "common/cover.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

#include "common/input_file.h"

namespace telvo::tools {

namespace {

// One line of a numbered or by-node cover: the key before the single tab, the rest after it.
struct KeyedLine {
    std::string key;
    std::string rest;
};

bool isDecimal(const std::string& s) {
    return !s.empty() && s.size() <= 19 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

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
    bool numeric = true;   // ... the rests decimal numbers only (community numbers)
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
        shape.numeric = shape.numeric && std::all_of(words.begin(), words.end(), isDecimal);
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

Cover parseLines(const std::string& text) {
    Cover cover;
    forEachLine(text, [&](std::uint64_t number, const std::string& line) {
        std::vector<std::string> members = splitWords(line);
        if (members.empty()) {
            ++cover.emptyLines;
        } else {
            cover.communities.push_back(std::move(members));
            cover.lines.push_back(number);
        }
    });
    return cover;
}

// telvo-prep back's file where a label holds a blank: "<number><TAB><member><TAB>...".
bool tabSeparatedLabels(const std::string& text, const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    if (name.size() <= 11 || name.compare(name.size() - 11, 11, ".labels.txt") != 0) return false;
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

// Communities in ascending number, members in file order.
Cover parseByNode(const std::string& text) {
    Cover cover;
    cover.form = CoverForm::ByNode;
    std::map<std::uint64_t, std::vector<std::string>> byNumber;
    KeyedLine keyed;
    forEachLine(text, [&](std::uint64_t, const std::string& line) {
        if (blankLine(line)) return;
        splitKeyed(line, keyed);
        const std::vector<std::string> numbers = splitWords(keyed.rest);
        if (numbers.empty()) cover.uncovered.push_back(keyed.key);
        for (const std::string& n : numbers) byNumber[decimalValue(n)].push_back(keyed.key);
    });
    for (auto& [number, members] : byNumber) {
        cover.lines.push_back(number);
        cover.communities.push_back(std::move(members));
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

CoverForm detectForm(const std::string& text, const std::string& path) {
    if (tabSeparatedLabels(text, path)) return CoverForm::Numbered;
    const Shape shape = shapeOf(text);
    if (!shape.keyed) return CoverForm::Lines;
    const std::filesystem::path p(path);
    const std::string name = p.filename().string();
    if (name == "community.dat") return shape.numeric ? CoverForm::ByNode : CoverForm::Lines;
    const bool namedNumbered =
        (name.size() > 11 && name.compare(name.size() - 11, 11, ".labels.txt") == 0) ||
        p.parent_path().filename() == "communities";
    return shape.rising && (shape.several || namedNumbered) ? CoverForm::Numbered
                                                            : CoverForm::Lines;
}

Cover parseCover(const std::string& text, const std::string& path) {
    switch (detectForm(text, path)) {
        case CoverForm::Numbered:
            return parseNumbered(text, tabSeparatedLabels(text, path));
        case CoverForm::ByNode:
            return parseByNode(text);
        default:
            return parseLines(text);
    }
}

Cover readCover(const std::string& path) { return parseCover(readTextFile(path), path); }

}  // namespace telvo::tools
