// telvo-prep's readers and conversions, run in-process on small inputs written here. Every
// series the verbs write is replayed with telvo's grouping rule (replay.h) and compared, as
// label pairs, with the graph a naive model reads from the same input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "common/edge_list.h"
#include "common/ids_map.h"
#include "common/series_manifest.h"
#include "common/sha256.h"
#include "driver/driver.h"
#include "prep/graph.h"
#include "prep/output.h"
#include "prep/prep.h"
#include "prep/times.h"
#include "replay.h"
#include "tests/scratch.h"

namespace telvo::prep::test {
namespace {

namespace fs = std::filesystem;
using common::EdgeList;
using Pairs = std::vector<std::pair<std::string, std::string>>;

using tools::test::freshFolder;

// The stream is a temporary, so the file is flushed and closed before put returns and a verb can
// read it at once. Binary mode writes the bytes as given, and text already in the file is
// replaced.
void put(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// ---- the edge-list reader, one case per form researchers hold ---------------------------

struct FormCase {
    const char* name;
    const char* text;
    Pairs edges;  // labels of every edge line, in order
    // The first three are counts of lines; headerLine and sizeLine are line numbers from 1, with 0
    // for none. extraColumns counts lines, not fields: under Weighted two lines with a third field
    // give 2, and the line with {'weight': 3}, which blanks cut into four fields, still counts
    // once.
    std::uint64_t comments, loneLabels, extraColumns, headerLine, sizeLine;
};

// Read with default options, so the reader has to recognise each form by itself. A few results are
// easy to miss: the MatrixMarket banner counts as a comment while its size line does not, a
// header's own third column is left out of extraColumns, and blank lines are not lone labels. The
// integer 100000000000000000007 is beyond 64 bits, so labels must stay text.
const FormCase FORMS[] = {
    {"SnapHeaderTabs",
     "# Directed graph\n# FromNodeId\tToNodeId\n0\t1\n1\t0\n",
     {{"0", "1"}, {"1", "0"}},
     2,
     0,
     0,
     0,
     0},
    {"NetworkxDefaultData", "0 1 {}\n1 2 {'weight': 3}\n", {{"0", "1"}, {"1", "2"}}, 0, 0, 2, 0, 0},
    {"Weighted", "a b 0.5\nb c 2\n", {{"a", "b"}, {"b", "c"}}, 0, 0, 2, 0, 0},
    {"CsvWithHeader",
     "source,target,weight\n1,2,0.5\n2,3,1\n",
     {{"1", "2"}, {"2", "3"}},
     0,
     0,
     2,
     1,
     0},
    {"CommasAndBlanks", "x, y\n  y ,\tz  \n", {{"x", "y"}, {"y", "z"}}, 0, 0, 0, 0, 0},
    {"KonectPercent",
     "% sym unweighted\n% 2 3 3\n1 2\n2 3\n",
     {{"1", "2"}, {"2", "3"}},
     2,
     0,
     0,
     0,
     0},
    {"MatrixMarket",
     "%%MatrixMarket matrix coordinate pattern symmetric\n3 3 2\n2 1\n3 2\n",
     {{"2", "1"}, {"3", "2"}},
     1,
     0,
     0,
     0,
     2},
    {"CrlfBomAndNoFinalBreak",
     "\xEF\xBB\xBF"
     "7 8\r\n8 9",
     {{"7", "8"}, {"8", "9"}},
     0,
     0,
     0,
     0,
     0},
    {"LoneLabelsAndBlankLines", "1 2\n\n3\n   \n2 3\n", {{"1", "2"}, {"2", "3"}}, 0, 1, 0, 0, 0},
    {"LargeIntegersAndWords",
     "100000000000000000007 alice\nalice -3\n",
     {{"100000000000000000007", "alice"}, {"alice", "-3"}},
     0,
     0,
     0,
     0,
     0},
    // Usual column names above word labels: a header (it once became an edge).
    {"ColumnNamesAboveWords", "source target\nalice bob\n", {{"alice", "bob"}}, 0, 0, 0, 1, 0},
    // The same words standing as labels elsewhere: an edge.
    {"NamesThatAreLabels",
     "source target\ntarget alice\n",
     {{"source", "target"}, {"target", "alice"}},
     0,
     0,
     0,
     0,
     0},
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter in its
// messages, so it has to stay in the namespace of FormCase. Without it a failing case would be
// shown as raw bytes.
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

// The labels of every edge line, in order.
Pairs labelPairs(const EdgeList& list) {
    // Edges hold views of the list's text; copying them into strings lets the result be compared,
    // and kept, without the list.
    Pairs pairs;
    for (const auto& e : list.edges) pairs.emplace_back(std::string(e.u), std::string(e.v));
    return pairs;
}

// The empty fixture only ties the parameter type to the suite's name, which TEST_P and
// INSTANTIATE_TEST_SUITE_P must both use.
class EdgeListForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(EdgeListForms, ReadAsTheirAuthorsMeantThem) {
    const FormCase& c = GetParam();
    // The first argument is only the name that error messages carry; no file in.txt is opened. The
    // counts are compared along with the edges so that a line skipped for the wrong reason shows,
    // for instance a header taken for a comment.
    const EdgeList list = common::parseEdgeList("in.txt", c.text);
    EXPECT_EQ(labelPairs(list), c.edges);
    EXPECT_EQ(list.commentLines, c.comments);
    EXPECT_EQ(list.loneLabels, c.loneLabels);
    EXPECT_EQ(list.extraColumns, c.extraColumns);
    EXPECT_EQ(list.headerLine, c.headerLine);
    EXPECT_EQ(list.sizeLine, c.sizeLine);
}

// The case name becomes part of the test's name, so it must be unique in its table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Forms, EdgeListForms, ::testing::ValuesIn(FORMS),
                         [](const auto& info) { return std::string(info.param.name); });

// How a file's fields are split and whether its first line is a header: decided from the
// file, or as the options say.
struct Decision {
    const char* name;
    const char* text;
    // What the caller asks for, as opposed to form below, which is what the reader settled on.
    // With Auto the two differ; with a given delimiter they must agree.
    common::Delimiter option;
    common::HeaderRule header;
    Pairs edges;
    common::Delimiter form;  // the form used
    bool mixedNote;
    std::uint64_t headerLine;
    const char* headerWhy;
    // The line whose usual column names were kept as an edge because the same words stand as
    // labels elsewhere. It is 0 where the first line was taken as a header, and also where the
    // caller ruled a header out, as in HeaderNo.
    std::uint64_t keptHeaderLine;
};

using D = common::Delimiter;
using H = common::HeaderRule;

// Under Auto the separators of the lines decide. One tab in each line makes blanks and commas part
// of the labels, and one comma in each line keeps "New York" whole. The three lines of
// MixedWithANote agree on no single separator, so blanks, tabs and commas all split and "e\tf,1"
// gives e, f and an extra field. A header may be split differently from the lines below it, as in
// BlankHeaderAboveTabs.
const Decision DECISIONS[] = {
    // cond-mat's author pairs: a blank and a comma inside every label.
    {"TabSeparatedNames",
     "KUHN, R\tSMITH, J\nSMITH, J\t DOE, A B \n",
     D::Auto,
     H::Auto,
     {{"KUHN, R", "SMITH, J"}, {"SMITH, J", "DOE, A B"}},
     D::Tab,
     false,
     0,
     "",
     0},
    // networkx.write_edgelist(G, delimiter='\t'): the data dict holds blanks.
    {"NetworkxTabs",
     "0\t1\t{}\n1\t2\t{'weight': 3}\n",
     D::Auto,
     H::Auto,
     {{"0", "1"}, {"1", "2"}},
     D::Tab,
     false,
     0,
     "",
     0},
    // polbooks' titles, quoted because they hold commas; "" inside quotes is one quote.
    {"CsvQuotedTitles",
     "\"Bush Country, The\",\"Deliver Us from Evil\"\n"
     "\"Deliver Us from Evil\", \"The \"\"Real\"\" America\"\n",
     D::Auto,
     H::Auto,
     {{"Bush Country, The", "Deliver Us from Evil"},
      {"Deliver Us from Evil", "The \"Real\" America"}},
     D::Comma,
     false,
     0,
     "",
     0},
    {"CsvOneCommaCount",
     "New York,Boston\nBoston,Paris\n",
     D::Auto,
     H::Auto,
     {{"New York", "Boston"}, {"Boston", "Paris"}},
     D::Comma,
     false,
     0,
     "",
     0},
    // Neither all tabs nor one CSV shape: blanks, tabs and commas alike, with a note.
    {"MixedWithANote",
     "a b\nc,d\ne\tf,1\n",
     D::Auto,
     H::Auto,
     {{"a", "b"}, {"c", "d"}, {"e", "f"}},
     D::Mixed,
     true,
     0,
     "",
     0},
    {"BlanksOnly",
     "a b\nc  d 2\n",
     D::Auto,
     H::Auto,
     {{"a", "b"}, {"c", "d"}},
     D::Space,
     false,
     0,
     "",
     0},
    // A header of another shape above tab-separated pairs.
    {"BlankHeaderAboveTabs",
     "source target\n1\t2\n2\t3\n",
     D::Auto,
     H::Auto,
     {{"1", "2"}, {"2", "3"}},
     D::Tab,
     false,
     1,
     "usual column names",
     0},
    {"OptionSpaceKeepsCommas",
     "a,b c\nc d,e\n",
     D::Space,
     H::Auto,
     {{"a,b", "c"}, {"c", "d,e"}},
     D::Space,
     false,
     0,
     "",
     0},
    {"OptionTab", "a b\tc\n", D::Tab, H::Auto, {{"a b", "c"}}, D::Tab, false, 0, "", 0},
    {"OptionComma", "a b,c\n", D::Comma, H::Auto, {{"a b", "c"}}, D::Comma, false, 0, "", 0},
    // Headers: the usual names above word labels, a word above the weights, and the options.
    {"CsvHeaderAboveWords",
     "Source,Target\nalice,bob\nbob,carol\n",
     D::Auto,
     H::Auto,
     {{"alice", "bob"}, {"bob", "carol"}},
     D::Comma,
     false,
     1,
     "usual column names",
     0},
    {"WordAboveWeights",
     "p,q,strength\na,b,0.5\nb,c,2\n",
     D::Auto,
     H::Auto,
     {{"a", "b"}, {"b", "c"}},
     D::Comma,
     false,
     1,
     "a word above numbers in field 3",
     0},
    {"WordAboveDates",
     "p q when\na b 2004-01-01\nb c 2004-01-02T10:00:00Z\n",
     D::Auto,
     H::Auto,
     {{"a", "b"}, {"b", "c"}},
     D::Space,
     false,
     1,
     "a word above numbers in field 3",
     0},
    {"NamesStandingAsLabels",
     "from to\nto from\n",
     D::Auto,
     H::Auto,
     {{"from", "to"}, {"to", "from"}},
     D::Space,
     false,
     0,
     "",
     1},
    {"HeaderYes",
     "a b\nc d\n",
     D::Auto,
     H::Yes,
     {{"c", "d"}},
     D::Space,
     false,
     1,
     "--header yes",
     0},
    {"HeaderNo",
     "source,target\n1,2\n",
     D::Auto,
     H::No,
     {{"source", "target"}, {"1", "2"}},
     D::Comma,
     false,
     0,
     "",
     0},
};

void PrintTo(const Decision& d, std::ostream* os) { *os << d.name; }

class EdgeListDecisions : public ::testing::TestWithParam<Decision> {};

TEST_P(EdgeListDecisions, FormAndHeaderAsDecided) {
    const Decision& d = GetParam();
    // Only the delimiter and the header rule are set; the time column keeps its default, so a
    // third field is an extra column here.
    common::ReadOptions options;
    options.delimiter = d.option;
    options.header = d.header;
    const EdgeList list = common::parseEdgeList("in.txt", d.text, options);
    EXPECT_EQ(labelPairs(list), d.edges);
    EXPECT_EQ(list.delimiter, d.form);
    EXPECT_EQ(list.mixedGuessed, d.mixedNote);
    EXPECT_EQ(list.headerLine, d.headerLine);
    EXPECT_EQ(list.headerWhy, d.headerWhy);
    EXPECT_EQ(list.keptHeaderLine, d.keptHeaderLine);
}

INSTANTIATE_TEST_SUITE_P(Decisions, EdgeListDecisions, ::testing::ValuesIn(DECISIONS),
                         [](const auto& info) { return std::string(info.param.name); });

// Input that is no text, and CSV lines that cannot be read as meant, are refused with their
// line; 100 KB of random bytes once became a graph of 658 nodes.
TEST(EdgeList, NoTextAndBrokenCsvAreRefused) {
    // The standard fixes the sequence of mt19937 for a given seed, so the bytes are the same on
    // every platform and a failure can be repeated. Among 100000 of them about 390 are NUL.
    std::mt19937 rng(7);
    std::string random(100000, ' ');
    for (char& c : random) c = static_cast<char>(rng() % 256);
    // The same bytes with every NUL replaced by another control character, so this refusal has to
    // come from the share of bytes that are no text and not from the check for NUL.
    std::string noNul = random;
    for (char& c : noNul) {
        if (c == '\0') c = '\x01';
    }
    std::string latin1;  // names in Latin-1: a few bytes of broken UTF-8, still text
    // The literal is cut after \xed because a hex escape takes every hex digit that follows:
    // "\xeda" would be read as one escape. Each line has two bytes of broken UTF-8 among 12 or 13,
    // roughly a sixth, and must still pass as text.
    for (int i = 0; i < 100; ++i)
        latin1 +=
            "Jos\xe9 Mar\xed"
            "a" +
            std::to_string(i) + "\n";
    EXPECT_NO_THROW(common::parseEdgeList("latin1.txt", latin1));
    // error is compared as a prefix of the message, and an empty one means the text must parse.
    // The first case passes the length 10 because a plain literal would end at its NUL. The random
    // bytes pin no line number, while "in.txt: " with a blank after the colon means that the
    // refusal names the whole file. The 0 in the options asks for no time column.
    const struct {
        std::string text;
        common::ReadOptions options;
        const char* error;
    } cases[] = {
        {std::string("a b\nc\0d e\n", 10),
         {},
         "in.txt:2: a NUL byte; telvo-prep reads edge lists as text (UTF-8 or ASCII; a UTF-16 "
         "file must be saved as UTF-8 first)"},
        {random, {}, "in.txt:"},  // a NUL byte, on whichever line
        {noNul, {}, "in.txt: "},
        {"\"a,b\nc,d\n", {}, ""},
        {"\"a\",b\nc,\"d\n",
         {0, D::Comma, H::Auto},
         "in.txt:2: a quoted field does not close before the end of the line (or text follows "
         "its closing quote)"},
        {"\"a\" x,b\n",
         {0, D::Comma, H::Auto},
         "in.txt:1: a quoted field does not close before the end of the line (or text follows "
         "its closing quote)"},
        {"a,,b\nc,d,e\n", {0, D::Comma, H::Auto}, "in.txt:1: empty label in field 2"},
        {"\"a\tb\",c\n",
         {0, D::Comma, H::Auto},
         "in.txt:1: a label holds a tab, which no label map can hold"},
    };
    for (const auto& c : cases) {
        // Both outcomes are checked: a case that should fail but parses is caught right after the
        // call, and one that should parse but throws is caught in the handler.
        try {
            const EdgeList list = common::parseEdgeList("in.txt", c.text, c.options);
            // An unclosed quote in a file that is not CSV is part of a label.
            EXPECT_STREQ(c.error, "") << c.text.substr(0, 20);
            EXPECT_TRUE(c.text[0] == '"') << c.text.substr(0, 20);
        } catch (const common::InputError& e) {
            const std::string what = e.what();
            // Needed because the prefix check below would accept any message when error is empty:
            // substr(0, 0) equals "".
            EXPECT_NE(std::string(c.error), "") << what;
            EXPECT_EQ(what.substr(0, std::strlen(c.error)), c.error);
            // Index 2 is the noNul text, so a case added above it must move this index. The
            // message gives a percentage before this wording, which is why the text is searched
            // for and not compared from the start.
            if (&c == &cases[2]) {
                EXPECT_NE(what.find("% of its bytes are no text (control characters or broken "
                                    "UTF-8); telvo-prep reads edge lists as text"),
                          std::string::npos)
                    << what;
            }
        }
    }
}

// Random lines of the characters that decide a form (separators, quotes, comment marks)
// through every form: the reader refuses or returns labels that are never empty, never hold
// a line break, and hold no separator of the form they were split in. The sanitizer build
// runs the same cases.
TEST(EdgeList, RandomTextInEveryForm) {
    const std::string alphabet = "ab1 2,\t\"#%\r\n-0";
    std::mt19937 rng(11);
    // Each text of 0 to 59 characters is parsed eight times, under four delimiters and two header
    // rules, which makes 24000 parses in all.
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int length = static_cast<int>(rng() % 60);
        for (int i = 0; i < length; ++i) text += alphabet[rng() % alphabet.size()];
        for (const D form : {D::Auto, D::Tab, D::Comma, D::Space}) {
            for (const H header : {H::Auto, H::Yes}) {
                EdgeList list;
                try {
                    // Asking for column 3 as the time column also runs the code that takes out a
                    // third field. The list is declared outside the try block so that the labels
                    // are checked only after a parse that succeeded.
                    list = common::parseEdgeList("r.txt", text, {3, form, header});
                } catch (const common::InputError&) {
                    // A refusal is a valid answer to random text; only a wrong label or another
                    // kind of exception fails the test.
                    continue;
                }
                for (const auto& e : list.edges) {
                    for (const std::string_view label : {e.u, e.v}) {
                        ASSERT_FALSE(label.empty()) << text;
                        ASSERT_EQ(label.find('\n'), std::string_view::npos) << text;
                        // The comma form has no such check because a quoted CSV field may hold its
                        // separator, as "Bush Country, The" does.
                        if (list.delimiter == D::Tab) {
                            ASSERT_EQ(label.find('\t'), std::string_view::npos) << text;
                        }
                        // Only blanks and tabs are looked for: with D::Space a comma belongs to
                        // the label, so "a,b c" gives a,b and c.
                        if (list.delimiter == D::Space || list.delimiter == D::Mixed) {
                            ASSERT_EQ(label.find_first_of(" \t"), std::string_view::npos) << text;
                        }
                    }
                }
            }
        }
    }
}

TEST(EdgeList, TimeColumnIsTakenAndCountedAsRead) {
    const EdgeList list = common::parseEdgeList("c.txt", "a b 5 x\na c\nb c 1.5\n", 3);
    ASSERT_EQ(list.edges.size(), 3u);
    EXPECT_EQ(list.edges[0].column, "5");
    EXPECT_EQ(list.edges[1].column, "");
    EXPECT_EQ(list.edges[2].column, "1.5");
    EXPECT_EQ(list.extraColumns, 1u);  // only the fourth field of line 1 is beyond those read
    EXPECT_EQ(list.firstExtraColumnLine, 1u);
}

// A short file lives inside its string object; the labels must survive moving the list (the
// snapshots verb keeps one list per file in a vector), which the sanitizer build checks.
TEST(EdgeList, ShortFileMovedKeepsItsLabels) {
    std::vector<EdgeList> lists;
    for (int i = 0; i < 20; ++i) {
        // Twenty appends make the vector grow several times and move the lists already in it. Each
        // text has at most 6 characters, which a string usually stores inside itself, so a move
        // changes the address of the characters and a view made earlier would point into the old
        // object.
        lists.push_back(common::parseEdgeList("g.txt", "a" + std::to_string(i) + " b\n"));
    }
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(lists[static_cast<std::size_t>(i)].edges.size(), 1u);
        EXPECT_EQ(lists[static_cast<std::size_t>(i)].edges[0].u, "a" + std::to_string(i));
        EXPECT_EQ(lists[static_cast<std::size_t>(i)].edges[0].v, "b");
    }
}

TEST(EdgeList, MissingFileAndDirectoryNameThemselves) {
    // The directory is a case of its own because on Linux a directory can be opened for reading
    // and only the read fails. It has to be reported in the same words as a missing file.
    for (const std::string& path :
         {std::string("/nonexistent/x.txt"), fs::temp_directory_path().string()}) {
        try {
            common::readEdgeList(path);
            ADD_FAILURE() << path;
        } catch (const common::InputError& e) {
            // rfind with position 0 is a test for a prefix: the message must begin with the path,
            // and whatever follows "cannot open" is left free.
            EXPECT_EQ(std::string(e.what()).rfind(path + ": cannot open", 0), 0u) << e.what();
        }
    }
}

TEST(EdgeList, IntegerLabelsOrderByValueOfAnyLength) {
    // Value comes first, so 2 stands before 10. Labels of equal value still need a fixed order,
    // here -0, 0, 00, or sorting could leave them in any order. The last two numbers do not fit in
    // 64 bits, so a comparison through a machine integer would fail.
    const std::vector<std::string> sorted = {
        "-12", "-3", "-0", "0", "00", "2", "10", "99999999999999999999", "100000000000000000000"};
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        ASSERT_TRUE(common::isIntegerLabel(sorted[i])) << sorted[i];
        for (std::size_t j = 0; j < sorted.size(); ++j) {
            // Every ordered pair is tried, including a label with itself, where the answer must be
            // false. That is the strict ordering std::sort relies on.
            EXPECT_EQ(common::integerLabelLess(sorted[i], sorted[j]), i < j)
                << sorted[i] << " < " << sorted[j];
        }
    }
    for (const char* word : {"", "-", "1a", "+3", "1.0", "a"})
        EXPECT_FALSE(common::isIntegerLabel(word)) << word;
}

// ---- the label map ------------------------------------------------------------------------

TEST(LabelMap, WrittenAndReadBack) {
    // The label "0" stands at id 2 on purpose: a label that looks like a number must not be taken
    // for an id.
    const std::vector<std::string_view> labels = {"alice", "0", "9754F952C935FB3D"};
    const std::string text = tools::formatIdsMap(labels);
    EXPECT_EQ(text, "1\talice\n2\t0\n3\t9754F952C935FB3D\n");
    const tools::IdsMap map = tools::parseIdsMap(text, "g.ids");
    EXPECT_EQ(map.size(), 3u);
    ASSERT_NE(map.find(3), nullptr);
    EXPECT_EQ(*map.find(3), "9754F952C935FB3D");
    // Ids run from 1 in the order of the labels, so 0 and 4 are the nearest values outside the
    // map; both give a null pointer.
    EXPECT_EQ(map.find(0), nullptr);
    EXPECT_EQ(map.find(4), nullptr);
}

// ---- the manifest of a series ------------------------------------------------------------

// FIPS 180-4's examples, and lengths around the block and padding boundaries (55 bytes fill
// one block with the length, 56 need a second) as sha256sum gives them.
TEST(Manifest, Sha256AsSha256sumPrintsIt) {
    // Padding adds at least one byte and the length takes eight, so 55 + 1 + 8 = 64 just fills a
    // block. The pair 119 and 120 repeats this one block later: 119 + 9 = 128 fills two blocks and
    // 120 needs a third. The million characters make exactly 15625 blocks before padding.
    const struct {
        std::string text;
        const char* hex;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
        {std::string(56, 'x'), "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
        {std::string(63, 'x'), "75220b47218278e656f2013bb8f0c455a25eaf01e86c64924e9d48d89776d6f2"},
        {std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
        {std::string(65, 'x'), "9537c5fdf120482f7d58d25e9ed583f52c02b4e304ea814db1633ad565aed7e9"},
        {std::string(119, 'x'), "000b48d4edf0fa7bee3c6236ecd2785baa5db4eeb8bb54341b029e0d9fa5fb0c"},
        {std::string(120, 'x'), "13f05a0b594787f5ecd315edc96141bd3243203d1b7d4f0836f37308b276ba98"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) EXPECT_EQ(common::sha256Hex(c.text), c.hex) << c.text.size();
}

TEST(Manifest, WrittenAndReadBack) {
    common::Manifest m;
    m.command = "telvo-prep static 'my file.txt' g";
    // An entry is built from the content and holds its size and hash, so "1 2\n" gives 4 bytes.
    // The empty file must be listed too, with size 0 and the hash of no bytes.
    m.files = {common::manifestEntry("g_0.txt", "1 2\n"), common::manifestEntry("g.ids", "")};
    const std::string text = common::formatManifest(m);
    // The whole text is compared because the format is read back strictly. Tabs separate the
    // fields, so the blanks and quotes of the command need no escaping, and the end line carries
    // the number of files.
    EXPECT_EQ(text,
              "telvo-prep series 1\ncommand\ttelvo-prep static 'my file.txt' g\n"
              "file\tg_0.txt\t4\t" +
                  common::sha256Hex("1 2\n") +
                  "\nfile\tg.ids\t0\t"
                  "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\nend\t2\n");
    const common::Manifest back = common::parseManifest(text, "g.series");
    EXPECT_EQ(back.command, m.command);
    ASSERT_EQ(back.files.size(), 2u);
    EXPECT_EQ(back.files[0].name, "g_0.txt");
    EXPECT_EQ(back.files[0].bytes, 4u);
    EXPECT_EQ(back.files[1].sha256, m.files[1].sha256);
}

// A manifest cut short or not telvo-prep's is refused, never taken as an empty series.
TEST(Manifest, DamagedManifestsAreRefused) {
    const std::string empty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    // Four lines, the last being "end\t1\n" with 6 characters. Cutting 6 therefore removes the
    // whole end line, and cutting 1 removes only the final line break; both must be seen as a
    // manifest cut short.
    const std::string good =
        "telvo-prep series 1\ncommand\tx\nfile\tg_0.txt\t0\t" + empty + "\nend\t1\n";
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"", "g.series:0: the manifest is cut short (no end line)"},
        {good.substr(0, good.size() - 6), "g.series:3: the manifest is cut short (no end line)"},
        {good.substr(0, good.size() - 1), "g.series:4: the manifest is cut short"},
        {"telvo-prep series 2\n",
         "g.series:1: not a manifest of telvo-prep (expected "
         "'telvo-prep series 1')"},
        {"telvo-prep series 1\ncommand\tx\nfile\tg_0.txt\t0\t" + empty + "\nend\t2\n",
         "g.series:4: expected command, file or end lines as telvo-prep writes them"},
        {"telvo-prep series 1\ncommand\tx\nfile\tg_0.txt\t1x\t" + empty + "\nend\t1\n",
         "g.series:3: '1x' is no file size"},
        {"telvo-prep series 1\ncommand\tx\nfile\tg_0.txt\t0\tabc\nend\t1\n",
         "g.series:3: expected command, file or end lines as telvo-prep writes them"},
        {good + "x\n", "g.series:5: text after the end line"},
    };
    for (const auto& c : cases) {
        try {
            common::parseManifest(c.text, "g.series");
            ADD_FAILURE() << c.text;
        } catch (const common::InputError& e) {
            EXPECT_STREQ(e.what(), c.error) << c.text;
        }
    }
}

// telvo-prep's own temporary names, "<file>.telvo-prep-partial-<process id>-<n>", the next n
// where one is taken; a replaced file gets the mode of a new one.
TEST(OutputSet, TemporaryNamesAreTelvoPrepsOwn) {
    const fs::path dir = freshFolder("output-names");
    put(dir / "outside", "keep\n");
    // The first temporary name this process would choose for g_0.txt, so the next line can occupy
    // it before the set is written.
    const std::string first = "g_0.txt.telvo-prep-partial-" + std::to_string(getpid()) + "-0";
    // A symlink, not a plain file: a writer that opened this name and followed the link would
    // overwrite outside. The target is relative and so resolves inside dir.
    fs::create_symlink("outside", dir / first);
    put(dir / "fresh", "");
    // The mode of a new file depends on the umask, so it is measured on a file made here and not
    // written as a constant.
    const fs::perms fresh = fs::status(dir / "fresh").permissions();
    put(dir / "g_0.txt", "old\n");
    // The old file is made read-only. Replacing it by a rename needs write permission on the
    // folder and not on the file, and the old mode must not carry over to the new one.
    fs::permissions(dir / "g_0.txt", fs::perms::owner_read);
    OutputSet set;
    set.add((dir / "g_0.txt").string(), "1 2\n");
    // Writing and renaming are separate steps: the new contents first go under temporary names,
    // and g_0.txt is replaced only by renameAll. The names returned here have to be handed to it.
    const std::vector<std::string> temporary = set.writeTemporaries();
    // The expected name is first with its last digit changed to 1, since n = 0 is taken by the
    // symlink.
    EXPECT_EQ(temporary,
              std::vector<std::string>{(dir / (first.substr(0, first.size() - 1) + "1")).string()});
    set.renameAll(temporary);
    EXPECT_EQ(common::readWholeFile((dir / "g_0.txt").string()), "1 2\n");
    EXPECT_EQ(common::readWholeFile((dir / "outside").string()), "keep\n");
    EXPECT_EQ(fs::status(dir / "g_0.txt").permissions(), fresh);
    // The occupied name must still be the link afterwards, neither renamed nor removed.
    EXPECT_TRUE(fs::is_symlink(dir / first));
}

// ---- times ----------------------------------------------------------------------------------

TEST(Times, NumbersAndDates) {
    const struct {
        const char* text;
        // nullopt means that the text is neither a number nor a date; value is then not looked at.
        std::optional<TimeKind> kind;
        // 1700000000123456789 needs 61 bits, more than the 53 of a double, so Time has to be wider
        // for the comparison to hold. A date without a zone counts as UTC, and an offset is taken
        // off: 14:30+02:00 is 12:30Z, or 1079353800.
        Time value;
    } cases[] = {
        {"0", TimeKind::Number, 0},
        {"-5", TimeKind::Number, -5},
        {"1.25", TimeKind::Number, 1.25L},
        {"1e3", TimeKind::Number, 1000},
        {"1700000000123456789", TimeKind::Number, 1700000000123456789.0L},
        {"0001700000000123456789", TimeKind::Number, 1700000000123456789.0L},
        // 20 digits would round (1700000000123456789 and ...788 onto one time): refused.
        {"17000000001234567891", std::nullopt, 0},
        {"170000000.01234567891", std::nullopt, 0},
        {"1970-01-02", TimeKind::Date, 86400},
        {"2000-02-29T12:00", TimeKind::Date, 951825600},
        {"2004-03-15T12:30:00Z", TimeKind::Date, 1079353800},
        {"2004-03-15T14:30:00+02:00", TimeKind::Date, 1079353800},
        {"2004-03-15T12:30:00.5", TimeKind::Date, 1079353800.5L},
        {"1969-12-31T23:59:59Z", TimeKind::Date, -1},
        {"2001-02-29", std::nullopt, 0},
        {"2004-13-01", std::nullopt, 0},
        {"2004-03-15 12:30", std::nullopt, 0},
        {"12abc", std::nullopt, 0},
        {"nan", std::nullopt, 0},
        {"", std::nullopt, 0},
        {"1e", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(timeKindOf(c.text), c.kind) << c.text;
        if (c.kind) {
            EXPECT_EQ(*parseTime(c.text, *c.kind), c.value) << c.text;
        }
    }
    // A text is read only as the kind asked for, so a date in a column of numbers gives no value
    // and is not converted.
    EXPECT_FALSE(parseTime("2004-03-15", TimeKind::Number));
    // Neither the sign nor leading zeros count as digits: this number has 20 and is refused, while
    // the zeros before 1.5 leave only two. A date is not measured this way, however long its
    // fraction.
    EXPECT_TRUE(tooManyDigits("-17000000001234567891"));
    EXPECT_TRUE(tooManyDigits("0.12345678901234567890e5"));
    EXPECT_FALSE(tooManyDigits("0000000000000000000001.5"));
    EXPECT_FALSE(tooManyDigits("2004-03-15T12:30:00.12345678901234567890"));
    EXPECT_EQ(formatTime(1079353800, TimeKind::Date), "2004-03-15T12:30:00Z");
    EXPECT_EQ(formatTime(-1, TimeKind::Date), "1969-12-31T23:59:59Z");
    EXPECT_EQ(formatTime(1079353800.25L, TimeKind::Date), "2004-03-15T12:30:00.25Z");
    EXPECT_EQ(formatTime(2.5L, TimeKind::Number), "2.5");
    // All 19 digits must come back, since a rounded time would no longer match the one in the
    // input.
    EXPECT_EQ(formatTime(1700000000123456789.0L, TimeKind::Number), "1700000000123456789");
}

TEST(Times, Durations) {
    EXPECT_EQ(parseDuration("10"), Time{10});
    EXPECT_EQ(parseDuration("1.5"), Time{1.5L});
    EXPECT_EQ(parseDuration("2min"), Time{120});
    EXPECT_EQ(parseDuration("3h"), Time{10800});
    // A day is 86400 seconds, so 365d is 31536000. 1y must give the same value: a year is a fixed
    // 365 days with no leap day.
    EXPECT_EQ(parseDuration("365d"), Time{31536000});
    EXPECT_EQ(parseDuration("2w"), Time{1209600});
    EXPECT_EQ(parseDuration("1y"), Time{31536000});
    // Zero and negative lengths are refused along with malformed text, so a duration that parses
    // is greater than 0.
    for (const char* bad : {"0", "-1", "d", "5x", "", "1 d"})
        EXPECT_FALSE(parseDuration(bad)) << bad;
}

// ---- series replayed against naive models ----------------------------------------------------

struct Contact {
    std::string u, v;
    long t;
};

// The graph at time until: edges with a contact in (until - ttl, until]; ttl 0 = no expiry.
EdgeSet aliveAt(const std::vector<Contact>& contacts, double until, long ttl) {
    // The window is open at its old end. With ttl 12 and until 50, contacts at 39 to 50 count and
    // one at 38 does not, since 38 > 50 - 12 is false. Contacts are filtered one by one with no
    // state carried between snapshots, which keeps this model independent of how the verb builds
    // its series.
    Pairs pairs;
    for (const Contact& c : contacts) {
        if (static_cast<double>(c.t) <= until &&
            (ttl == 0 || static_cast<double>(c.t) > until - static_cast<double>(ttl))) {
            pairs.emplace_back(c.u, c.v);
        }
    }
    return labelEdges(pairs);
}

std::vector<double> untilColumn(const fs::path& tsv) {
    std::istringstream lines(slurp(tsv));
    std::string line;
    std::getline(lines, line);  // header
    std::vector<double> until;
    while (std::getline(lines, line)) {
        std::istringstream cells(line);
        std::string cell;
        // The same cell is read three times so that the third column, the end of the window, is
        // what remains.
        std::getline(cells, cell, '\t');
        std::getline(cells, cell, '\t');
        std::getline(cells, cell, '\t');
        // "-" marks a row without an end time. It becomes a value below every contact time, so
        // aliveAt returns an empty graph for that row.
        until.push_back(cell == "-" ? -1e300 : std::stod(cell));
    }
    return until;
}

struct TemporalVariant {
    const char* name;
    long ttl;  // 0: none
    bool removeIsolated;
    bool byCount;
    // Text, as an option would be given. nullopt leaves the verb's default in place, which is not
    // the same as an explicit "0".
    std::optional<std::string> baseShare;
};

// Contact times run from 0 to 99, so with a ttl of 12 or 4 many edges expire and may return within
// one series, while the two growing variants must never remove one.
const TemporalVariant VARIANTS[] = {
    {"Growing", 0, false, false, std::nullopt},
    {"GrowingByCount", 0, false, true, "0.2"},
    {"Expiring", 12, false, false, "0.3"},
    {"ExpiringRemovesNodes", 12, true, false, std::nullopt},
    {"ShortLivedByCount", 4, true, true, "0"},
};

void PrintTo(const TemporalVariant& v, std::ostream* os) { *os << v.name; }

class TemporalSeries : public ::testing::TestWithParam<TemporalVariant> {};

TEST_P(TemporalSeries, EverySnapshotIsTheGraphAtItsTime) {
    const TemporalVariant& variant = GetParam();
    for (std::uint32_t seed = 1; seed <= 25; ++seed) {
        std::mt19937 rng(seed);
        const int nodes = 6 + static_cast<int>(rng() % 25);
        std::vector<Contact> contacts;
        std::string text;
        // The bound draws a new random number at every pass, so the loop writes at least 40 and at
        // most 199 lines. These draws share the generator with the contacts; a draw added or moved
        // here changes every later input of the seed.
        for (int i = 0; i < 40 + static_cast<int>(rng() % 160); ++i) {
            // Some pairs come back often, some once; ids are words so the order is the file's.
            const int a = static_cast<int>(rng() % static_cast<unsigned>(nodes));
            // At least a quarter of the lines join a node to itself, to exercise the handling of
            // self-loops.
            const int b =
                rng() % 4 == 0 ? a : static_cast<int>(rng() % static_cast<unsigned>(nodes));
            const long t = static_cast<long>(rng() % 100);
            const Contact c{"n" + std::to_string(a), "n" + std::to_string(b), t};
            // Tab or comma between the labels and a blank before the time, so a file normally
            // follows no single form and the reader has to split at all three.
            text += c.u + (rng() % 2 ? "\t" : ",") + c.v + " " + std::to_string(t) + "\n";
            // A self-loop goes into the file but not into the model: the verb is expected to drop
            // it from the graph and from its counts.
            if (a != b) contacts.push_back(c);
        }
        const fs::path dir = freshFolder(std::string("temporal-") + variant.name);
        put(dir / "c.txt", text);
        TemporalOptions o;
        o.input = (dir / "c.txt").string();
        o.prefix = (dir / "s").string();
        o.snapshots = 1 + seed % 6;
        o.byCount = variant.byCount;
        o.baseShare = variant.baseShare;
        if (variant.ttl != 0) o.ttl = std::to_string(variant.ttl);
        o.removeIsolated = variant.removeIsolated;
        std::ostringstream out, err;
        try {
            // Any exception other than Failure leaves the test and fails it.
            runTemporal(o, out, err);
        } catch (const Failure& f) {
            // Only a cut that leaves nothing after it may refuse these inputs.
            EXPECT_NE(std::string(f.what()).find("nothing is left"), std::string::npos) << f.what();
            continue;
        }
        const Replay r = replaySeries(dir, "s", o.snapshots);
        ASSERT_EQ(r.error, "") << "seed " << seed;
        const std::vector<double> until = untilColumn(dir / "s.snapshots.tsv");
        // Snapshot 0 is the starting graph, hence one row more than o.snapshots. The assertion
        // stops here on a mismatch, which keeps the indexing below in range.
        ASSERT_EQ(until.size(), o.snapshots + 1u);
        for (std::uint32_t k = 0; k <= o.snapshots; ++k) {
            // The end times come from the table the verb wrote, so the model need not repeat how
            // the cuts were chosen, by time or by count. It only checks that each graph fits the
            // time stated for it.
            const EdgeSet expected = aliveAt(contacts, until[k], variant.ttl);
            EXPECT_EQ(r.snapshots[k], expected) << "seed " << seed << ", snapshot " << k;
            EXPECT_EQ(r.nodes[k], nodesOf(expected)) << "seed " << seed << ", snapshot " << k;
            if (k > 0) {
                EXPECT_GE(until[k], until[k - 1]);
            }
        }
        // A contact renews its edge when its last contact lies less than ttl before it.
        std::vector<Contact> byTime = contacts;
        std::stable_sort(byTime.begin(), byTime.end(),
                         [](const Contact& x, const Contact& y) { return x.t < y.t; });
        std::map<std::pair<std::string, std::string>, long> last;
        std::uint64_t renewals = 0;
        for (const Contact& c : byTime) {
            // minmax puts the two labels in one order, so a-b and b-a share a key. It returns
            // references to c's strings, which is fine because c lives in byTime; called on
            // temporaries it would leave them dangling.
            const auto key = std::minmax(c.u, c.v);
            const auto it = last.find(key);
            // The same boundary as in aliveAt. With ttl 12 and a last contact at 10, one at 21
            // renews the edge because 22 > 21, while one at 22 finds it expired and starts it
            // anew.
            if (it != last.end() && (variant.ttl == 0 || it->second + variant.ttl > c.t))
                ++renewals;
            // Stored for every contact, renewal or not, because the ttl runs from the latest
            // contact and not from the one that created the edge.
            last[key] = c.t;
        }
        // The line break at the end and the text before the number make this match the whole
        // figure, so 12 cannot pass for 112 or 120.
        EXPECT_NE(out.str().find("contacts that renewed a present edge = " +
                                 std::to_string(renewals) + " (not sent again)\n"),
                  std::string::npos)
            << "seed " << seed << ": " << out.str();
        if (!variant.removeIsolated) {
            EXPECT_EQ(r.nodeRemovals, 0u);
        }
        if (variant.ttl == 0) {
            EXPECT_EQ(r.edgeRemovals, 0u);
        }
        // contacts holds no self-loops, so a self-loop later than every real contact must not push
        // the last window further.
        EXPECT_EQ(until.back(),
                  static_cast<double>(
                      std::max_element(contacts.begin(), contacts.end(),
                                       [](const Contact& x, const Contact& y) { return x.t < y.t; })
                          ->t))
            << "the last window ends at the last contact";
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, TemporalSeries, ::testing::ValuesIn(VARIANTS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SnapshotSeries, EverySnapshotIsItsInputFile) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        const fs::path dir = freshFolder("snapshots");
        const int files = 2 + static_cast<int>(rng() % 4);
        const auto nodes = static_cast<unsigned>(5 + rng() % 20);
        // Sets how sparse the files are: the larger it is, the fewer edges each gets.
        const auto density = static_cast<unsigned>(2 + rng() % 5);
        SnapshotsOptions o;
        std::vector<EdgeSet> expected;
        for (int k = 0; k < files; ++k) {
            std::string text = "# snapshot " + std::to_string(k) + "\n";
            Pairs pairs;
            for (unsigned a = 0; a < nodes; ++a) {
                for (unsigned b = 0; b < nodes; ++b) {
                    // Each ordered pair is kept with a chance of 1 in nodes * density / 2 + 1. For
                    // 20 nodes and density 4 that is 1 in 41 of 400 pairs, about 10 edge lines per
                    // file. The files are drawn independently, so edges both appear and vanish
                    // from one to the next.
                    if (rng() % (nodes * density / 2 + 1) != 0) continue;
                    // Integer labels; both orientations and repeats on purpose.
                    text += std::to_string(a) + " " + std::to_string(b) + "\n";
                    // Self-loops stay in pairs here, unlike in the temporal test, so labelEdges
                    // has to treat them as the verb does for the graphs to agree.
                    pairs.emplace_back(std::to_string(a), std::to_string(b));
                }
            }
            const std::string name = "g" + std::to_string(k) + ".txt";
            put(dir / name, text);
            // The order of the inputs is the order of the snapshots: file k must come back as
            // snapshot k.
            o.inputs.push_back((dir / name).string());
            expected.push_back(labelEdges(pairs));
        }
        o.prefix = (dir / "s").string();
        std::ostringstream out, err;
        runSnapshots(o, out, err);
        // The first file is snapshot 0, so the series has one step fewer than there are files.
        const Replay r = replaySeries(dir, "s", static_cast<std::uint32_t>(files - 1));
        ASSERT_EQ(r.error, "") << "seed " << seed;
        for (int k = 0; k < files; ++k) {
            EXPECT_EQ(r.snapshots[static_cast<std::size_t>(k)],
                      expected[static_cast<std::size_t>(k)])
                << "seed " << seed << ", snapshot " << k;
        }
    }
}

// A degree cap keeps every snapshot a subgraph of the input's, within the cap.
TEST(Caps, MaxDegreeKeepsSubgraphsWithinTheCap) {
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
        std::mt19937 rng(seed);
        std::vector<Contact> contacts;
        std::string text;
        for (int i = 0; i < 300; ++i) {
            const auto a = rng() % 12;
            // With a third of the draws forced to 0 and a twelfth of the rest landing there, node
            // 0 is this end in about 39 of 100 draws, far more than a cap of 3 leaves room for.
            const auto b = rng() % 3 == 0 ? 0 : rng() % 12;  // node 0 is a hub
            if (a == b) continue;
            const long t = static_cast<long>(rng() % 50);
            contacts.push_back({std::to_string(a), std::to_string(b), t});
            text += contacts.back().u + " " + contacts.back().v + " " + std::to_string(t) + "\n";
        }
        const fs::path dir = freshFolder("caps");
        put(dir / "c.txt", text);
        TemporalOptions o;
        o.input = (dir / "c.txt").string();
        o.prefix = (dir / "s").string();
        o.snapshots = 4;
        // Expiry matters here: edges that leave free places under the cap, so the cap must hold
        // while edges come and go and not only while the graph grows.
        o.ttl = "8";
        o.caps.maxDegree = 3;
        std::ostringstream out, err;
        runTemporal(o, out, err);
        const Replay r = replaySeries(dir, "s", 4);
        ASSERT_EQ(r.error, "");
        const std::vector<double> until = untilColumn(dir / "s.snapshots.tsv");
        for (std::uint32_t k = 0; k <= 4; ++k) {
            // The graph without any cap, used as an upper bound. Edges missing from the replay are
            // expected, so the test asks only that those present belong to it.
            const EdgeSet all = aliveAt(contacts, until[k], 8);
            std::map<std::string, int> degree;
            for (const auto& e : r.snapshots[k]) {
                EXPECT_TRUE(all.count(e)) << e.first << "-" << e.second;
                // Both ends of an edge are counted, and the map starts each label at 0. The check
                // runs at every increment, so it fails at the edge that takes a node to degree 4.
                EXPECT_LE(++degree[e.first], 3);
                EXPECT_LE(++degree[e.second], 3);
            }
        }
    }
}

}  // namespace
}  // namespace telvo::prep::test
