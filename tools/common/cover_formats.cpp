/*
 * Turns a cover of labelled communities into text in one of several forms. formatCover picks the
 * writer by format, and each writer builds the whole text in memory, keeping communities and
 * members in the order given. The tabs flag reaches only the numbered and the lines writers, and
 * the CSV and JSON writers pass each label through csvField or jsonString first.
 */
#include "common/cover_formats.h"

#include <cstdio>

namespace telvo::common {

namespace {

std::string numberedText(const std::vector<LabelledCommunity>& cover, bool tabs) {
    std::string text;
    for (const LabelledCommunity& c : cover) {
        text += std::to_string(c.number);
        text += '\t';
        for (std::size_t i = 0; i < c.members.size(); ++i) {
            if (i > 0) text += tabs ? '\t' : ' ';
            text += c.members[i];
        }
        // A lone member gets a closing tab, so "7<TAB>Mr. Hi<TAB>" holds the two tabs
        // tabSeparatedLabels looks for. Without it, a cover of one-member communities only would
        // be split at blanks, into "Mr." and "Hi".
        if (tabs && c.members.size() == 1) text += '\t';
        text += '\n';
    }
    return text;
}

std::string linesText(const std::vector<LabelledCommunity>& cover, bool tabs) {
    std::string text;
    for (const LabelledCommunity& c : cover) {
        for (std::size_t i = 0; i < c.members.size(); ++i) {
            if (!tabs && i > 0) text += ' ';
            text += c.members[i];
            // The tab follows the last member too, so a two-member line already has the two tabs
            // that tabSeparatedLines needs on some line.
            if (tabs) text += '\t';
        }
        text += '\n';
    }
    return text;
}

// A node in several communities gets a row for each, and a community without members leaves no
// row.
std::string membershipText(const std::vector<LabelledCommunity>& cover, bool csv) {
    std::string text = csv ? "node,community\n" : "node\tcommunity\n";
    for (const LabelledCommunity& c : cover) {
        for (const std::string& m : c.members) {
            text += csv ? csvField(m) : m;
            text += csv ? ',' : '\t';
            text += std::to_string(c.number);
            text += '\n';
        }
    }
    return text;
}

// Community numbers are not written; only the position in the outer array tells communities apart.
std::string jsonText(const std::vector<LabelledCommunity>& cover) {
    std::string text = "[";
    for (std::size_t k = 0; k < cover.size(); ++k) {
        text += k > 0 ? ",\n [" : "\n [";
        for (std::size_t i = 0; i < cover[k].members.size(); ++i) {
            if (i > 0) text += ", ";
            text += jsonString(cover[k].members[i]);
        }
        text += ']';
    }
    return text + (cover.empty() ? "]\n" : "\n]\n");
}

// The length of the UTF-8 sequence at text[i], or 0 when the bytes there are no valid one
// (an overlong form, a surrogate, a value above U+10FFFF, a cut sequence).
std::size_t utf8Length(const std::string& text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = byte(i);
    std::size_t n = 0;
    std::uint32_t value = 0;
    // Lead bytes 0xc0 and 0xc1 could only start overlong two-byte forms, so leaving them out here
    // lets the overlong test below look at three and four bytes only.
    if (b >= 0xc2 && b <= 0xdf) {
        n = 2, value = b & 0x1fu;
    } else if (b >= 0xe0 && b <= 0xef) {
        n = 3, value = b & 0x0fu;
    } else if (b >= 0xf0 && b <= 0xf4) {
        n = 4, value = b & 0x07u;
    } else {
        return 0;
    }
    if (i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xc0u) != 0x80u) return 0;
        // Each continuation byte adds six bits: e2 82 ac gives 0x2, then 0x82, then 0x20ac.
        value = value << 6 | (byte(i + k) & 0x3fu);
    }
    const bool overlong = (n == 3 && value < 0x800) || (n == 4 && value < 0x10000);
    const bool surrogate = value >= 0xd800 && value <= 0xdfff;
    return overlong || surrogate || value > 0x10ffff ? 0 : n;
}

}  // namespace

// On false, format keeps the value it had.
bool parseCoverFormat(const std::string& text, CoverFormat& format) {
    for (const auto& [name, value] :
         {std::pair{"lines", CoverFormat::Lines}, std::pair{"tsv", CoverFormat::Tsv},
          std::pair{"csv", CoverFormat::Csv}, std::pair{"json", CoverFormat::Json}}) {
        if (text == name) {
            format = value;
            return true;
        }
    }
    return false;
}

const char* coverFormatSuffix(CoverFormat format) {
    switch (format) {
        case CoverFormat::Lines:
            return ".labels.lines.txt";
        case CoverFormat::Tsv:
            return ".labels.tsv";
        case CoverFormat::Csv:
            return ".labels.csv";
        case CoverFormat::Json:
            return ".labels.json";
        default:
            return ".labels.txt";
    }
}

std::string formatCover(const std::vector<LabelledCommunity>& cover, CoverFormat format,
                        bool tabs) {
    switch (format) {
        case CoverFormat::Lines:
            return linesText(cover, tabs);
        case CoverFormat::Tsv:
            return membershipText(cover, false);
        case CoverFormat::Csv:
            return membershipText(cover, true);
        case CoverFormat::Json:
            return jsonText(cover);
        default:
            return numberedText(cover, tabs);
    }
}

std::string csvField(const std::string& text) {
    // A blank at either end forces quotes, since some CSV readers trim unquoted fields.
    const auto atEnd = [](char c) { return c == ' ' || c == '\t'; };
    const bool quoted = text.find_first_of(",\"\r\n") != std::string::npos ||
                        (!text.empty() && (atEnd(text.front()) || atEnd(text.back())));
    if (!quoted) return text;
    std::string field = "\"";
    for (const char c : text) {
        field += c;
        // A quote inside is doubled: a"b becomes "a""b".
        if (c == '"') field += '"';
    }
    return field + '"';
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    char escape[8];
    // The step varies, one byte or a whole UTF-8 sequence, so each branch advances i itself.
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b == '"' || b == '\\') {
            out += '\\';
            out += text[i++];
        } else if (b < 0x20 || b == 0x7f) {
            std::snprintf(escape, sizeof escape, "\\u%04x", b);
            out += escape;
            ++i;
        } else if (b < 0x80) {
            out += text[i++];
        } else if (const std::size_t n = utf8Length(text, i)) {
            out.append(text, i, n);
            i += n;
        } else {
            std::snprintf(escape, sizeof escape, "\\u%04x", b);
            out += escape;
            ++i;
        }
    }
    return out + '"';
}

}  // namespace telvo::common
