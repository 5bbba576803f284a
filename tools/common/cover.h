// Covers in the forms the tools write, each read as its writer meant it, labels kept exactly as
// written (they need not be numbers):
//   lines     one community per line, members separated by white space (telvo's community
//             files, telvo-gen's .cover files, the field's usual form). A line with no member
//             is an empty community: it is skipped, and counted, since telvo leaves one for
//             every id it no longer uses;
//   numbered  "<number><TAB><members>" per community, the numbers rising (telvo-prep back's
//             .labels.txt: telvo's line number, the members separated by tabs when a label
//             holds a blank; telvo-eval track's communities/<t>.txt: the stable id);
//   by node   "<node><TAB><community numbers>" per node (the classic benchmark's
//             community.dat, which telvo-gen --lfr-files writes); a node with an empty list
//             is in no community. Communities are numbered by their numbers; when one is a
//             word, or a number of more than 19 digits, all are names, numbered by first
//             appearance.
// The form is told by the file's shape (see detectForm) and, where a shape alone could be
// either, by the names its writers give it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/input_error.h"

namespace telvo::tools {

enum class CoverForm : std::uint8_t { Lines, Numbered, ByNode };

struct Cover {
    std::vector<std::vector<std::string>> communities;  // the non-empty ones, in file order
    // Of each community: its line (from 1) for lines, its number for the other forms.
    std::vector<std::uint64_t> lines;
    std::uint64_t emptyLines = 0;        // communities without a member
    std::vector<std::string> uncovered;  // by node: nodes listed with no community
    CoverForm form = CoverForm::Lines;
};

// The whole file, decompressed when it is gzip, bzip2, xz or zstd data; throws InputError
// when it cannot be opened (it must be a regular file: common/input_file.h) or read.
std::string readWholeFile(const std::string& path);

// Throws InputError naming the file and line of the first byte no text holds (a control
// character other than tab, line feed, carriage return, vertical tab and form feed), so that
// binary data is never read as labels.
void requireText(const std::string& text, const std::string& path);

// readWholeFile and requireText in one, the read stopping at the first block of binary data
// instead of reading a large binary file whole.
std::string readTextFile(const std::string& path);

// The form of a cover text, or none when it cannot be told; path's name decides where the
// shape allows two readings:
//   numbered  every non-empty line is a decimal number, one tab, and members without tabs,
//             the numbers rising strictly; and the file is named *.labels.txt or lies in a
//             folder named communities, or some line lists two or more members (unless the
//             file is node-to-community pairs, below); also a *.labels.txt or
//             communities/<t>.txt whose lines hold more tabs (labels with blanks);
//   by node   the same shape, for a file named community.dat (the numbers need not rise and
//             the node before the tab may be any label); or, whatever the name, every line
//             a node, one tab and one community (the node may hold blanks), and some
//             community stands on two lines or more; the community after the tab may be a
//             name with blanks ("Mr. Hi"), and a list of numbers at blanks is several
//             communities (community.dat's; numbers of any length). A first line with a
//             usual column name ("node<TAB>community", "id<TAB>group", "node<TAB>faction")
//             is a header. Pairs at blanks stay a cover of two-member communities (the form
//             option reads them as by node);
//   none      the same pairs at tabs whose communities never repeat: node<TAB>community lines
//             of one-node communities cannot be told from communities of two;
//   lines     anything else; members are separated by tabs instead of white space when at
//             least half the non-empty lines hold a tab, some line two, and some field
//             between tabs holds a blank inside (labels such as "SMITH, J"): a line without
//             a tab is then one member.
std::optional<CoverForm> detectForm(const std::string& text, const std::string& path);

// "lines", "numbered" or "by-node"; false for anything else.
bool parseCoverForm(const std::string& text, CoverForm& form);

// How a verb reads a cover: the form an option gives, else the one told from the file.
// option ("--truth-form") names that option in messages: a file whose form cannot be told is
// refused with it.
struct CoverReading {
    std::optional<CoverForm> form;
    std::string option;
};

// Throws InputError when the file cannot be read or is no text, or its form cannot be told.
Cover readCover(const std::string& path, const CoverReading& reading = {});

// The same from text already in memory; path names it in messages and in detectForm.
Cover parseCover(const std::string& text, const std::string& path = "",
                 const CoverReading& reading = {});

// Splits one line at white space (blank, tab, carriage return, vertical tab, form feed).
std::vector<std::string> splitWords(const std::string& line);

bool isBlank(char c);

}  // namespace telvo::tools
