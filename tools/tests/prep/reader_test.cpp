// The edge-list reader on the files researchers download as they are: a form decided by the
// file's majority, headers told by what stands on no other line, old Mac line ends, graph
// formats that are no edge lists, and contact times that cannot be held exactly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/edge_list.h"
#include "prep/graph.h"
#include "prep/times.h"

namespace telvo::prep::test {
namespace {

using common::Delimiter;
using common::EdgeList;
using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs labelPairs(const EdgeList& list) {
    Pairs pairs;
    for (const auto& e : list.edges) pairs.emplace_back(std::string(e.u), std::string(e.v));
    return pairs;
}

// n tab-separated pairs of names holding blanks, every name on several lines.
std::string namePairs(int n) {
    const char* const names[] = {"KUHN, R", "SMITH, J", "DOE, A B", "LEE, K", "WANG, X"};
    std::string text;
    for (int i = 0; i < n; ++i) {
        text += std::string(names[i % 5]) + "\t" + names[(i + 1 + i / 5) % 5] + "\n";
    }
    return text;
}

struct FormCase {
    const char* name;
    std::string text;
    Delimiter form;
    std::uint64_t misfits;
    std::vector<std::uint64_t> misfitLines;
    std::uint64_t edges;
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class MajorityForms : public ::testing::TestWithParam<FormCase> {};

// One odd line used to flip a whole file to another form: cond-mat's names with one lone
// name read as blank-separated (26,825 nodes instead of 39,540), one untabbed pair as CSV.
TEST_P(MajorityForms, DecideTheFormAndNameTheLinesThatDoNotFit) {
    const FormCase& c = GetParam();
    const EdgeList list = common::parseEdgeList("in.txt", c.text);
    EXPECT_EQ(list.delimiter, c.form);
    EXPECT_EQ(list.misfits, c.misfits);
    EXPECT_EQ(list.misfitLines, c.misfitLines);
    EXPECT_EQ(list.edges.size(), c.edges);
    if (c.form == Delimiter::Tab) {
        for (const auto& [u, v] : labelPairs(list)) {
            EXPECT_NE(u.find(", "), std::string::npos) << u;  // names stay whole
            EXPECT_NE(v.find(", "), std::string::npos) << v;
        }
    }
}

const FormCase FORM_CASES[] = {
    {"LoneNameAmongTabbedPairs",
     namePairs(8) + "LONELY, A\n" + namePairs(8),
     Delimiter::Tab,
     1,
     {9},
     16},
    {"UntabbedPairAmongTabbedPairs",
     namePairs(6) + "SMITH, J DOE, J\n" + namePairs(6),
     Delimiter::Tab,
     1,
     {7},
     12},
    // The first line may be of another shape (a header above tab-separated pairs).
    // The first line may be of another shape (a header above tab-separated pairs).
    {"SeveralOddLinesNamedFirstThree",
     "LONE, A\n" + namePairs(10) + "ODD, B\nODD, C\n" + namePairs(5) + "ODD, D\n",
     Delimiter::Tab,
     3,
     {12, 13, 19},
     15},
    {"CsvTitlesWithALoneTitle",
     "New York,Boston\nBoston,Los Angeles\nLos Angeles,New York\nSan Jose\nNew York,San "
     "Jose\n",
     Delimiter::Comma,
     1,
     {4},
     4},
    // Tabs and commas as separators beside a third column: every line has one blank-split
    // shape, which reads them all, as before.
    {"MixedSeparatorsKeepTheMixedForm",
     "n1\tn2 5\nn3,n4 7\nn1\tn4 9\nn2,n3 1\n",
     Delimiter::Mixed,
     0,
     {},
     4},
    {"AllTabbed", namePairs(4), Delimiter::Tab, 0, {}, 4},
};

INSTANTIATE_TEST_SUITE_P(Files, MajorityForms, ::testing::ValuesIn(FORM_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

struct HeaderCase {
    const char* name;
    std::string text;
    common::HeaderRule rule;
    std::uint64_t headerLine;  // 0: the first line is an edge
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

// Teams that play several games each, as football's file lists them.
std::string games(const std::string& separator) {
    const char* const teams[] = {"Clemson", "Duke", "Florida State", "Georgia Tech", "Maryland"};
    std::string text;
    for (int i = 0; i < 10; ++i)
        text += std::string(teams[i % 5]) + separator + teams[(i + 1 + i / 5) % 5] + "\n";
    return text;
}

class LoneHeaders : public ::testing::TestWithParam<HeaderCase> {};

// Headers that are no usual column names became edges (football: 117 nodes, 614 edges
// instead of 115 and 613).
TEST_P(LoneHeaders, AFirstLineOfWordsThatStandNowhereElseIsAHeader) {
    const HeaderCase& c = GetParam();
    common::ReadOptions options;
    options.header = c.rule;
    const EdgeList list = common::parseEdgeList("in.txt", c.text, options);
    EXPECT_EQ(list.headerLine, c.headerLine);
    if (c.headerLine != 0) {
        EXPECT_EQ(list.headerWhy, "its two labels stand on no other line");
        EXPECT_EQ(list.edges.size(), 10u);
    }
}

const HeaderCase HEADER_CASES[] = {
    {"Team1Team2", "team1,team2\n" + games(","), common::HeaderRule::Auto, 1},
    {"TeamATeamB", "Team A,Team B\n" + games(","), common::HeaderRule::Auto, 1},
    {"AB", "a,b\n" + games(","), common::HeaderRule::Auto, 1},
    {"NodeANodeB", "node_a\tnode_b\n" + games("\t"), common::HeaderRule::Auto, 1},
    {"Author1Author2", "author1\tauthor2\n" + games("\t"), common::HeaderRule::Auto, 1},
    {"Name1Name2", "name1,name2\n" + games(","), common::HeaderRule::Auto, 1},
    {"HeaderNoKeepsIt", "team1,team2\n" + games(","), common::HeaderRule::No, 0},
    // A graph of disjoint pairs: its first pair standing alone is no evidence.
    {"DisjointPairs", "a1 b1\na2 b2\na3 b3\na4 b4\na5 b5\n", common::HeaderRule::Auto, 0},
    // Integer labels are data; a time beside the labels makes a contact.
    {"IntegersAlone", "100 200\n1 2\n2 3\n3 1\n1 4\n4 2\n", common::HeaderRule::Auto, 0},
    {"ContactWithATime", "x y 5\n" + games(" "), common::HeaderRule::Auto, 0},
    {"FewOtherLines", "team1,team2\nDuke,Clemson\nClemson,Duke\n", common::HeaderRule::Auto, 0},
};

INSTANTIATE_TEST_SUITE_P(Files, LoneHeaders, ::testing::ValuesIn(HEADER_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Old Mac files end their lines in lone carriage returns: karate was read as one comment
// line, 0 edges, an empty series, exit 0. They read as their lines; a file mixing them with
// line feeds is refused, naming the first lone one.
TEST(LineEnds, LoneCarriageReturnsEndLines) {
    const struct {
        const char* text;
        Pairs edges;
        const char* error;
    } cases[] = {
        {"# karate\r1 2\r1 3\r2 3\r", {{"1", "2"}, {"1", "3"}, {"2", "3"}}, ""},
        {"1 2\r\n1 3\r\n", {{"1", "2"}, {"1", "3"}}, ""},
        {"1 2\r\r\n1 3\n", {{"1", "2"}, {"1", "3"}}, ""},
        {"1 2\n1 3\r2 3\n",
         {},
         "in.txt:2: the line ends in a lone carriage return (an old Mac line end), while other "
         "lines end in line feeds; convert the line ends first (tr '\\r' '\\n' for a Mac file, "
         "dos2unix for a Windows one)"},
    };
    for (const auto& c : cases) {
        try {
            const EdgeList list = common::parseEdgeList("in.txt", c.text);
            EXPECT_EQ(std::string(c.error), "") << c.text;
            EXPECT_EQ(labelPairs(list), c.edges) << c.text;
            EXPECT_EQ(list.crLineEnds, std::string(c.text).find("\r1") != std::string::npos);
        } catch (const common::InputError& e) {
            EXPECT_EQ(std::string(e.what()), c.error) << c.text;
        }
    }
}

// GML read as an edge list made 82 "nodes" of karate.gml, its keywords included.
TEST(GraphFiles, GmlAndGraphmlAreRefusedWithTheRouteThatWorks) {
    const struct {
        const char* text;
        const char* kind;
        const char* reader;
    } cases[] = {
        {"Creator \"networkx\"\ngraph [\n  node [\n    id 0\n  ]\n]\n", "a GML file", "read_gml"},
        {"graph\n[\n  node\n  [\n   id 1\n  ]\n]\n", "a GML file", "read_gml"},
        {"<?xml version=\"1.0\"?>\n<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">\n"
         "<graph edgedefault=\"undirected\"><node id=\"n0\"/></graph></graphml>\n",
         "a GraphML file", "read_graphml"},
    };
    for (const auto& c : cases) {
        try {
            common::parseEdgeList("g.txt", c.text);
            ADD_FAILURE() << c.text;
        } catch (const common::InputError& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("g.txt: ") + c.kind +
                          ", not an edge list; give the graph to the Python package, "
                          "telvo.run(networkx." +
                          c.reader +
                          "(\"g.txt\")), or write it as an edge list first "
                          "(networkx.write_edgelist)");
        }
    }
    // An edge list that names a node "graph" is still one.
    EXPECT_EQ(common::parseEdgeList("g.txt", "graph node\nnode edge\n").edges.size(), 2u);
}

// 1e-400 and 2e-400 were read as 0, and 1e400 taken as an inexact 401-digit number, where
// times are held exactly or refused.
TEST(Times, ExponentsThatCannotBeHeldExactlyAreRefused) {
    for (const char* text : {"1e-400", "2e-400", "1e400", "1e19", "1.5e-25", "-3e30"}) {
        EXPECT_FALSE(timeKindOf(text)) << text;
        EXPECT_TRUE(tooManyDigits(text)) << text;
        EXPECT_EQ(whyNoTime(text, TimeKind::Number),
                  "'" + std::string(text) +
                      "' has more than 19 digits when written out, more than telvo-prep keeps "
                      "exactly; give the times in plain digits");
    }
    for (const auto& [text, value] : {std::pair<const char*, Time>{"1e18", 1e18L},
                                      {"1.5e3", 1500},
                                      {"25e-1", 2.5L},
                                      {"1E2", 100}}) {
        EXPECT_EQ(timeKindOf(text), TimeKind::Number) << text;
        EXPECT_EQ(*parseTime(text, TimeKind::Number), value) << text;
    }
}

TEST(Times, UnitsFromTheMagnitudeOfUnixTimes) {
    EXPECT_EQ(unitOfMagnitude(1254441236.0L), TimeUnit::Seconds);          // 2009 in s
    EXPECT_EQ(unitOfMagnitude(1254441236000.0L), TimeUnit::Milliseconds);  // in ms
    EXPECT_EQ(unitOfMagnitude(1254441236000000.0L), TimeUnit::Microseconds);
    EXPECT_EQ(unitOfMagnitude(1254441236000000000.0L), TimeUnit::Nanoseconds);
    EXPECT_EQ(unitOfMagnitude(730), TimeUnit::Seconds);
    EXPECT_EQ(perSecond(TimeUnit::Microseconds), 1e6L);
    EXPECT_EQ(unitNamed("ms"), TimeUnit::Milliseconds);
    EXPECT_FALSE(unitNamed("h"));
    EXPECT_TRUE(durationInSeconds("2y"));
    EXPECT_FALSE(durationInSeconds("2"));
}

// The label table holds each label once across growth, renumbering and a dropped lookup;
// enough labels to grow its slots several times.
TEST(LabelTable, EveryLabelOnceThroughGrowthReorderAndDrop) {
    LabelTable table;
    std::vector<std::string> words;
    for (int i = 0; i < 5000; ++i)
        words.push_back(i % 3 == 0 ? std::to_string(4999 - i) : "w" + std::to_string(i));
    for (const std::string& w : words)
        EXPECT_EQ(table.intern(w), static_cast<NodeIndex>(&w - words.data()));
    for (const std::string& w : words)
        EXPECT_EQ(table.intern(w), static_cast<NodeIndex>(&w - words.data()));
    const std::vector<NodeIndex> order = table.sortedOrder();
    const std::vector<NodeIndex> renumbered = table.reorder(order);
    ASSERT_EQ(table.size(), words.size());
    for (std::size_t k = 0; k + 1 < table.size(); ++k) {
        EXPECT_TRUE(labelLess(table.label(static_cast<NodeIndex>(k)),
                              table.label(static_cast<NodeIndex>(k + 1))));
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(table.label(renumbered[i]), words[i]);
        EXPECT_EQ(table.find(words[i]), renumbered[i]);
    }
    table.dropLookup();
    EXPECT_EQ(table.find(words[7]), renumbered[7]);
    EXPECT_EQ(table.find("absent"), NO_NODE);
    EXPECT_EQ(table.intern(words[9]), renumbered[9]);
    EXPECT_EQ(table.intern("new"), static_cast<NodeIndex>(words.size()));
    EXPECT_EQ(table.find("new"), static_cast<NodeIndex>(words.size()));
}

// Past narrowBytes of labels the table finds them by 64-bit offsets (beyond 4 GiB of labels
// in a real run); a table made to widen after 100 bytes keeps every label across the change,
// a renumbering and labels added after it.
TEST(LabelTable, LabelsKeptWhereTheOffsetsWiden) {
    LabelTable table(100);
    std::vector<std::string> words;
    for (int i = 0; i < 300; ++i) words.push_back("label" + std::to_string(i * 7919 % 300));
    for (const std::string& w : words) table.intern(w);
    ASSERT_EQ(table.size(), words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(table.label(static_cast<NodeIndex>(i)), words[i]);
        EXPECT_EQ(table.intern(words[i]), static_cast<NodeIndex>(i));
    }
    const std::vector<NodeIndex> renumbered = table.reorder(table.sortedOrder());
    for (std::size_t i = 0; i < words.size(); ++i) EXPECT_EQ(table.label(renumbered[i]), words[i]);
    EXPECT_EQ(table.intern("after"), static_cast<NodeIndex>(words.size()));
    EXPECT_EQ(table.label(static_cast<NodeIndex>(words.size())), "after");
    EXPECT_EQ(table.find(words[5]), renumbered[5]);
}

}  // namespace
}  // namespace telvo::prep::test
