// telvo-prep end to end: the real binary on small files in a temporary folder, then telvo on
// what it wrote, then `telvo-prep back` on telvo's community files. Whole outputs are
// compared byte for byte with expectations worked out by hand.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/series_manifest.h"
#include "common/sha256.h"
#include "replay.h"
#include "tests/end_to_end.h"

namespace telvo::prep::test {
namespace {

namespace fs = std::filesystem;

using tools::test::Outcome;

class PrepRun : public tools::test::CaseFolderTest {
protected:
    PrepRun() : CaseFolderTest("telvo-prep-cli-") {}

    // The names in the case folder, in order.
    std::vector<std::string> folderNames() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir)) {
            found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }
    // A manifest for files written by hand, as telvo-prep would list them (missing ones
    // are written empty first).
    void writeManifest(const std::string& prefix, const std::vector<std::string>& names) {
        common::Manifest manifest;
        manifest.command = "by hand";
        for (const std::string& name : names) {
            if (!fs::exists(dir / name)) write(name, "");
            manifest.files.push_back(common::manifestEntry(name, read(name)));
        }
        write(prefix + ".series", common::formatManifest(manifest));
    }

    // stdout: where standard output goes (read back when it is .stdout).
    Outcome run(const std::string& binary, const std::string& args,
                const std::string& stdout = ".stdout") {
        const std::string command = "cd '" + dir.string() + "' && '" + binary + "' " + args + " >" +
                                    stdout + " 2>.stderr </dev/null";
        const int raw = std::system(command.c_str());
        Outcome o{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read(".stdout"), read(".stderr")};
        fs::remove(dir / ".stdout");
        fs::remove(dir / ".stderr");
        return o;
    }
    Outcome prep(const std::string& args, const std::string& stdout = ".stdout") {
        return run(TELVO_PREP_BINARY, args, stdout);
    }
    Outcome telvo(const std::string& args) { return run(TELVO_BINARY, args); }
    Outcome eval(const std::string& args) { return run(TELVO_EVAL_BINARY, args); }
};

// ---- static: every row of the table of usual forms -------------------------------------------
//
// Each input holds the same graph: two K4, {a b c d} and {e f g h}, joined by the edge d-e,
// written the way one tool or another writes it. telvo finds the two K4 as communities.

struct StaticForm {
    const char* name;
    const char* text;
    const char* ids;      // the whole PREFIX.ids
    const char* dropped;  // the three "dropped" lines of the summary
    const char* notes;    // the whole standard error
};

const char* const TWO_K4_BASE = "1 2\n1 3\n1 4\n2 3\n2 4\n3 4\n4 5\n5 6\n5 7\n5 8\n6 7\n6 8\n7 8\n";

const char* const ZERO_BASED_IDS = "1\t0\n2\t1\n3\t2\n4\t3\n5\t4\n6\t5\n7\t6\n8\t7\n";
const char* const WORD_IDS = "1\ta\n2\tb\n3\tc\n4\td\n5\te\n6\tf\n7\tg\n8\th\n";

std::string none(std::uint64_t reversed = 0, std::uint64_t repeated = 0, std::uint64_t loops = 0) {
    return "reversed pairs dropped = " + std::to_string(reversed) +
           " (the other orientation of an edge read before)\n"
           "repeated pairs dropped = " +
           std::to_string(repeated) +
           " (an edge read before)\nself-loops dropped = " + std::to_string(loops) + "\n";
}

const StaticForm STATIC_FORMS[] = {
    {"SnapEdgeList",
     "# Undirected graph: two_k4.txt\n# Nodes: 8 Edges: 26\n# FromNodeId\tToNodeId\n"
     "0\t1\n0\t2\n0\t3\n1\t0\n1\t2\n1\t3\n2\t0\n2\t1\n2\t3\n3\t0\n3\t1\n3\t2\n3\t4\n"
     "4\t3\n4\t5\n4\t6\n4\t7\n5\t4\n5\t6\n5\t7\n6\t4\n6\t5\n6\t7\n7\t4\n7\t5\n7\t6\n",
     ZERO_BASED_IDS, "13 0 0", ""},
    {"SnapWithoutComments",
     "0\t1\n0\t2\n0\t3\n1\t0\n1\t2\n1\t3\n2\t0\n2\t1\n2\t3\n3\t0\n3\t1\n3\t2\n3\t4\n"
     "4\t3\n4\t5\n4\t6\n4\t7\n5\t4\n5\t6\n5\t7\n6\t4\n6\t5\n6\t7\n7\t4\n7\t5\n7\t6\n",
     ZERO_BASED_IDS, "13 0 0", ""},
    {"NetworkxWriteEdgelist",
     "0 1 {}\n0 2 {}\n0 3 {}\n1 2 {}\n1 3 {}\n2 3 {}\n3 4 {}\n4 5 {}\n4 6 {}\n4 7 {}\n5 6 {}\n"
     "5 7 {}\n6 7 {}\n",
     ZERO_BASED_IDS, "0 0 0",
     "telvo-prep: note: in.txt: 13 lines have more than 2 fields (split at blanks; lines 1, 2, 3 "
     "and 10 more); fields 1 and 2 are taken as the labels, the rest is ignored (weights, times, "
     "data): line 1 gives '0' '1' and ignores '{}'\n"},
    {"NetworkxWeighted",
     "0 1 1.0\n0 2 0.5\n0 3 2\n1 2 1\n1 3 1\n2 3 1\n3 4 0.1\n4 5 1\n4 6 1\n4 7 1\n5 6 1\n"
     "5 7 1\n6 7 1\n",
     ZERO_BASED_IDS, "0 0 0",
     "telvo-prep: note: in.txt: 13 lines have more than 2 fields (split at blanks; lines 1, 2, 3 "
     "and 10 more); fields 1 and 2 are taken as the labels, the rest is ignored (weights, times, "
     "data): line 1 gives '0' '1' and ignores '1.0'\n"},
    {"ContactListReadStatically",
     "0 1 1700000000\n0 2 1700000001\n0 3 1700000002\n1 2 1700000003\n1 3 1700000004\n"
     "2 3 1700000005\n3 4 1700000006\n4 5 1700000007\n4 6 1700000008\n4 7 1700000009\n"
     "5 6 1700000010\n5 7 1700000011\n6 7 1700000012\n0 1 1700000013\n",
     ZERO_BASED_IDS, "0 1 0",
     "telvo-prep: note: in.txt: 14 lines have more than 2 fields (split at blanks; lines 1, 2, 3 "
     "and 11 more); fields 1 and 2 are taken as the labels, the rest is ignored (weights, times, "
     "data): line 1 gives '0' '1' and ignores '1700000000'\n"},
    {"CsvWordsLoopsAndRepeats",
     "a,b\na,c\na,d\nb,c\nb,d\nc,d\nd,e\ne,f\ne,g\ne,h\nf,g\nf,h\ng,h\nh,h\nb,a\na,b\n", WORD_IDS,
     "1 1 1", ""},
    {"CsvHeaderLargeIntegers",
     "source,target\n"
     "900000000000000000001,900000000000000000002\n900000000000000000001,900000000000000000003\n"
     "900000000000000000001,900000000000000000004\n900000000000000000002,900000000000000000003\n"
     "900000000000000000002,900000000000000000004\n900000000000000000003,900000000000000000004\n"
     "900000000000000000004,900000000000000000005\n900000000000000000005,900000000000000000006\n"
     "900000000000000000005,900000000000000000007\n900000000000000000005,900000000000000000008\n"
     "900000000000000000006,900000000000000000007\n900000000000000000006,900000000000000000008\n"
     "900000000000000000007,900000000000000000008\n",
     "1\t900000000000000000001\n2\t900000000000000000002\n3\t900000000000000000003\n"
     "4\t900000000000000000004\n5\t900000000000000000005\n6\t900000000000000000006\n"
     "7\t900000000000000000007\n8\t900000000000000000008\n",
     "0 0 0",
     "telvo-prep: note: in.txt:1: read as a column header and left out (usual column names; "
     "--header no reads it as an edge): source,target\n"},
    {"MatrixMarketOneBased",
     "%%MatrixMarket matrix coordinate pattern symmetric\n% two K4\n8 8 13\n"
     "2 1\n3 1\n4 1\n3 2\n4 2\n4 3\n5 4\n6 5\n7 5\n8 5\n7 6\n8 6\n8 7\n",
     "1\t1\n2\t2\n3\t3\n4\t4\n5\t5\n6\t6\n7\t7\n8\t8\n", "0 0 0",
     "telvo-prep: note: in.txt:3: the Matrix Market size line is left out\n"},
    // Author names, a blank and a comma in each: split at the tabs only. back keeps a
    // blank inside its label by separating the members with tabs.
    {"TabSeparatedAuthorNames",
     "A, Ann\tB, Bo\nA, Ann\tC, Cy\nA, Ann\tD, Di\nB, Bo\tC, Cy\nB, Bo\tD, Di\nC, Cy\tD, Di\n"
     "D, Di\tE, Ed\nE, Ed\tF, Flo\nE, Ed\tG, Gus\nE, Ed\tH, Hal\nF, Flo\tG, Gus\n"
     "F, Flo\tH, Hal\nG, Gus\tH, Hal\n",
     "1\tA, Ann\n2\tB, Bo\n3\tC, Cy\n4\tD, Di\n5\tE, Ed\n6\tF, Flo\n7\tG, Gus\n8\tH, Hal\n",
     "0 0 0", ""},
    // Book titles holding commas, quoted as CSV writers quote them.
    {"CsvQuotedTitles",
     "\"A, The\",\"B, The\"\n\"A, The\",C\n\"A, The\",D\n\"B, The\",C\n\"B, The\",D\nC,D\nD,E\n"
     "E,\"F \"\"Real\"\"\"\nE,G\nE,H\n\"F \"\"Real\"\"\",G\n\"F \"\"Real\"\"\",H\nG,H\n",
     "1\tA, The\n2\tB, The\n3\tC\n4\tD\n5\tE\n6\tF \"Real\"\n7\tG\n8\tH\n", "0 0 0", ""},
    // networkx.write_edgelist(G, delimiter="\t"): its data dicts hold blanks.
    {"NetworkxTabDelimiter",
     "0\t1\t{}\n0\t2\t{}\n0\t3\t{}\n1\t2\t{}\n1\t3\t{}\n2\t3\t{}\n3\t4\t{'weight': 2}\n"
     "4\t5\t{}\n4\t6\t{}\n4\t7\t{}\n5\t6\t{}\n5\t7\t{}\n6\t7\t{}\n",
     ZERO_BASED_IDS, "0 0 0",
     "telvo-prep: note: in.txt: 13 lines have more than 2 fields (split at tabs; lines 1, 2, 3 "
     "and 10 more); fields 1 and 2 are taken as the labels, the rest is ignored (weights, times, "
     "data): line 1 gives '0' '1' and ignores '{}'\n"},
    // A header above word labels once became an edge.
    {"CsvHeaderAboveWordLabels",
     "source,target\na,b\na,c\na,d\nb,c\nb,d\nc,d\nd,e\ne,f\ne,g\ne,h\nf,g\nf,h\ng,h\n", WORD_IDS,
     "0 0 0",
     "telvo-prep: note: in.txt:1: read as a column header and left out (usual column names; "
     "--header no reads it as an edge): source,target\n"},
};

void PrintTo(const StaticForm& f, std::ostream* os) { *os << f.name; }

class StaticForms : public PrepRun, public ::testing::WithParamInterface<StaticForm> {};

TEST_P(StaticForms, OneCommandThenTelvoThenLabelsBack) {
    const StaticForm& f = GetParam();
    write("in.txt", f.text);
    const Outcome got = prep("static in.txt g");
    ASSERT_EQ(got.status, 0) << got.err;
    std::uint64_t reversed = 0, repeated = 0, loops = 0;
    std::sscanf(f.dropped, "%lu %lu %lu", &reversed, &repeated, &loops);
    EXPECT_EQ(got.out,
              "in.txt: " + std::to_string(13 + reversed + repeated + loops) + " edge lines, " +
                  std::to_string(std::string(f.text).rfind("%%", 0) == 0  ? 2
                                 : std::string(f.text).rfind("#", 0) == 0 ? 3
                                                                          : 0) +
                  " comment lines\nnodes = 8\nedges = 13\n" + none(reversed, repeated, loops) +
                  "wrote g_0.txt, g_1.txt (empty), g.ids, g.series\n"
                  "next: telvo g_0.txt 1 0.7, then telvo-prep back g 1 0.7\n");
    EXPECT_EQ(got.err, f.notes);
    // Every edge once, the smaller id first, in ascending order, whatever the file's order.
    EXPECT_EQ(read("g_0.txt"), TWO_K4_BASE);
    EXPECT_EQ(read("g_1.txt"), "");
    EXPECT_EQ(read("g.ids"), f.ids);
    // With --keep-order, in the file's order and orientation: Matrix Market lists each edge
    // with the larger id first.
    ASSERT_EQ(prep("static in.txt k --keep-order").status, 0);
    const bool swapped = std::string(f.name) == "MatrixMarketOneBased";
    EXPECT_EQ(read("k_0.txt"), swapped ? "2 1\n3 1\n4 1\n3 2\n4 2\n4 3\n5 4\n6 5\n7 5\n8 5\n7 6\n"
                                         "8 6\n8 7\n"
                                       : TWO_K4_BASE);
    EXPECT_EQ(read("k.ids"), f.ids);

    const Outcome run = telvo("g_0.txt 1 0.7");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.find("Warning"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(read("g_0_CID_TELVO_70.txt"), "1 2 3 4 \n5 6 7 8 \n");

    const Outcome back = prep("back g 1 0.7");
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out,
              "wrote g_0_CID_TELVO_70.labels.txt: 2 communities (0 empty lines left out)\n"
              "wrote g_1_CID_TELVO_70.labels.txt: 2 communities (0 empty lines left out)\n"
              "static result = g_0_CID_TELVO_70.labels.txt (g_1_CID_TELVO_70.labels.txt is "
              "telvo's after the empty change file it needs, with its end-of-file merge)\n");
    std::string labels[8];
    std::istringstream map(f.ids);
    std::string line;
    for (int i = 0; i < 8 && std::getline(map, line); ++i)
        labels[i] = line.substr(line.find('\t') + 1);
    const std::string sep = std::string(f.ids).find(' ') != std::string::npos ? "\t" : " ";
    const std::string expected = "1\t" + labels[0] + sep + labels[1] + sep + labels[2] + sep +
                                 labels[3] + "\n2\t" + labels[4] + sep + labels[5] + sep +
                                 labels[6] + sep + labels[7] + "\n";
    EXPECT_EQ(read("g_0_CID_TELVO_70.labels.txt"), expected);
    EXPECT_EQ(read("g_1_CID_TELVO_70.labels.txt"), expected);
}

INSTANTIATE_TEST_SUITE_P(Forms, StaticForms, ::testing::ValuesIn(STATIC_FORMS),
                         [](const auto& info) { return std::string(info.param.name); });

// Labels with blanks go through telvo and back, and telvo-eval reads back's tab-separated
// file as the writer meant it: each label whole, the line number apart.
TEST_F(PrepRun, LabelsWithBlanksReadBackByEval) {
    write("names.txt", "A, Ann\tB, Bo\nB, Bo\tC, Cy\nC, Cy\tA, Ann\nC, Cy\tD, Di\n");
    ASSERT_EQ(prep("static names.txt n").status, 0);
    ASSERT_EQ(telvo("n_0.txt 1 0.7").status, 0);
    ASSERT_EQ(prep("back n 1 0.7").status, 0);
    ASSERT_EQ(read("n_0_CID_TELVO_70.labels.txt"), "1\tA, Ann\tB, Bo\tC, Cy\n");
    const Outcome got = eval("score n_0_CID_TELVO_70.labels.txt n_1_CID_TELVO_70.labels.txt");
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_NE(got.out.find("\nnodes = 3\n"), std::string::npos) << got.out;
    EXPECT_NE(got.out.find("\nfound communities = 1\n"), std::string::npos) << got.out;
    EXPECT_EQ(got.out.rfind("NMI max = 1\n", 0), 0u) << got.out;
}

// back --format: the forms other tools load, each whole as worked out by hand from the one
// community telvo finds (the triangle, ids 1 2 3), labels with a comma, quotes and a blank;
// telvo-eval reads the lines and tsv forms back as the same cover.
TEST_F(PrepRun, BackWritesEveryFormatQuotedAsItsReadersNeed) {
    write("names.csv", "\"A, Ann\",\"B \"\"Bo\"\"\"\n\"B \"\"Bo\"\"\",C\nC,\"A, Ann\"\nC,D\n");
    ASSERT_EQ(prep("static names.csv n").status, 0);
    ASSERT_EQ(read("n.ids"), "1\tA, Ann\n2\tB \"Bo\"\n3\tC\n4\tD\n");
    ASSERT_EQ(telvo("n_0.txt 1 0.7").status, 0);
    ASSERT_EQ(read("n_0_CID_TELVO_70.txt"), "1 2 3 \n");
    struct Case {
        const char* format;
        const char* suffix;
        const char* text;
    };
    const Case cases[] = {
        {"lines", ".labels.lines.txt", "A, Ann\tB \"Bo\"\tC\t\n"},
        {"tsv", ".labels.tsv", "node\tcommunity\nA, Ann\t1\nB \"Bo\"\t1\nC\t1\n"},
        {"csv", ".labels.csv", "node,community\n\"A, Ann\",1\n\"B \"\"Bo\"\"\",1\nC,1\n"},
        {"json", ".labels.json", "[\n [\"A, Ann\", \"B \\\"Bo\\\"\", \"C\"]\n]\n"},
    };
    ASSERT_EQ(prep("back n 1 0.7").status, 0);
    for (const Case& c : cases) {
        const Outcome got = prep(std::string("back n 1 0.7 --format ") + c.format);
        ASSERT_EQ(got.status, 0) << got.err;
        const std::string name = std::string("n_0_CID_TELVO_70") + c.suffix;
        EXPECT_EQ(got.out.rfind("wrote " + name + ": 1 communities (0 empty lines left out)\n", 0),
                  0u)
            << got.out;
        EXPECT_EQ(read(name), c.text) << c.format;
    }
    for (const char* form : {".labels.lines.txt", ".labels.tsv"}) {
        const Outcome got =
            eval(std::string("score n_0_CID_TELVO_70") + form + " n_0_CID_TELVO_70.labels.txt");
        ASSERT_EQ(got.status, 0) << got.err;
        EXPECT_EQ(got.out.rfind("NMI max = 1\n", 0), 0u) << form << got.out;
        EXPECT_NE(got.out.find("\nnodes = 3\n"), std::string::npos) << form << got.out;
    }
    const Outcome bad = prep("back n 1 0.7 --format xml");
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(
        bad.err.rfind("telvo-prep back: --format must be lines, tsv, csv or json, not 'xml'", 0),
        0u)
        << bad.err;
}

// What the reader decided about a file's form goes to standard error, once each.
TEST_F(PrepRun, NotesSayWhatWasDecided) {
    write("mixed.txt", "a b\nb,c\nc\ta\n");
    Outcome got = prep("static mixed.txt m");
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.err,
              "telvo-prep: note: mixed.txt: fields are split at blanks, tabs and commas alike (not "
              "every line holds a tab, nor is it a CSV file with one field count or quoting); "
              "--delimiter tab|comma|space decides\n");
    write("names.txt", "from to\nto from\nfrom x\n");
    got = prep("static names.txt n");
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.err,
              "telvo-prep: note: names.txt:1: looks like a column header, but from also stands as "
              "a label on line 2, so it is read as an edge (--header yes leaves it out)\n");
    EXPECT_NE(got.out.find("\nedges = 2\n"), std::string::npos) << got.out;
    got = prep("static names.txt h --header yes");
    EXPECT_EQ(got.err,
              "telvo-prep: note: names.txt:1: read as a column header and left out (--header yes): "
              "from to\n");
    EXPECT_NE(got.out.find("\nedges = 2\n"), std::string::npos) << got.out;
}

// Labels that differ only by zero padding (or -0) stay apart, with one note: a padded second
// snapshot otherwise removes and adds every node without a word.
TEST_F(PrepRun, PaddedLabelsGetOneNote) {
    write("g0.txt", "1 2\n2 3\n3 1\n");
    write("g1.txt", "01 02\n02 03\n03 01\n");
    Outcome got = prep("snapshots g0.txt g1.txt s");
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.err,
              "telvo-prep: note: labels 01 and 1 differ only by zero padding or a sign on 0 and "
              "stay two nodes (labels are text); 3 labels are like that\n");
    EXPECT_NE(got.out.find("2 snapshots, 6 nodes in all\n"), std::string::npos) << got.out;
    write("zero.txt", "0 1\n-0 2\n1 2\n");
    got = prep("static zero.txt z");
    EXPECT_EQ(got.err,
              "telvo-prep: note: labels -0 and 0 differ only by zero padding or a sign on 0 and "
              "stay two nodes (labels are text); 1 labels are like that\n");
}

// ---- temporal ---------------------------------------------------------------------------------
//
// Contacts (ISO dates, one day apart from 2004-01-01): a-b d1, b-c d2, c-a d3, d-a d4, d-b d5,
// e-f d6, a-b d7, g-a d8, g-b d8, b-c d9 (dN = 2004-01-0N). Cut at d5, two windows to d7 and
// d9; an edge lives 3 days after its last contact.
//   snapshot 0 (d5): a-c a-d b-d (a-b died at d4, b-c at d5)
//   window 1 (d5, d7]: c-a dies d6, d-a d7; e-f, a-b arrive. c is left bare: "-c 0" takes c-a;
//     a, bare after "-a d", returns with b: a group of one record; e brings f.
//   window 2 (d7, d9]: d-b dies d8, e-f d9: "-d 0" and "-e 0" (f goes with e); c returns
//     with b, then g arrives with a and b (arrivals in ascending id).
// With --keep-order the base file and the changes follow the contacts: each edge in the
// orientation of the contact that made it arrive, arrivals in the order their first contacts
// came, removals in the order of their last contacts.
const char* const CONTACTS =
    "# u v time\n"
    "a b 2004-01-01\nb c 2004-01-02\nc a 2004-01-03\nd a 2004-01-04\nd b 2004-01-05\n"
    "e f 2004-01-06\na b 2004-01-07T00:00:00Z\ng a 2004-01-08\ng b 2004-01-08\n"
    "b c 2004-01-09T02:00:00+02:00\n";

TEST_F(PrepRun, TemporalWithExpiryAndNodeRemovals) {
    write("c.txt", CONTACTS);
    const Outcome got =
        prep("temporal c.txt t --snapshots 2 --base-until 2004-01-05 --ttl 3d --remove-isolated");
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(read("t.ids"), "1\ta\n2\tb\n3\tc\n4\td\n5\te\n6\tf\n7\tg\n");
    EXPECT_EQ(read("t_0.txt"), "1 3\n1 4\n2 4\n");
    EXPECT_EQ(read("t_1.txt"), "-1 4\n-3 0\n1 2\n5 6\n");
    EXPECT_EQ(read("t_2.txt"), "-4 0\n-5 0\n3 2\n7 1\n7 2\n");
    EXPECT_EQ(read("t.snapshots.tsv"),
              "snapshot\tfile\tuntil\tcontacts\tnodes\tedges\tnode_arrivals\tedge_arrivals\t"
              "edge_removals\tnode_removals\n"
              "0\tt_0.txt\t2004-01-05T00:00:00Z\t5\t4\t3\t0\t0\t0\t0\n"
              "1\tt_1.txt\t2004-01-07T00:00:00Z\t2\t5\t3\t0\t2\t1\t1\n"
              "2\tt_2.txt\t2004-01-09T00:00:00Z\t3\t4\t4\t1\t1\t0\t2\n");
    EXPECT_EQ(got.out,
              "c.txt: 10 contacts from 2004-01-01T00:00:00Z to 2004-01-09T00:00:00Z\n"
              "cut = 2004-01-05T00:00:00Z (--base-until); 2 windows of equal time, to "
              "2004-01-07T00:00:00Z, 2004-01-09T00:00:00Z\n"
              "self-loops dropped = 0\n"
              "contacts that renewed a present edge = 0 (not sent again)\n"
              "edges that came and went between two snapshots = 2 (not sent)\n"
              "nodes = 7\n"
              "snapshot  file     until                 contacts  nodes  edges  node_arrivals  "
              "edge_arrivals  edge_removals  node_removals\n"
              "0         t_0.txt  2004-01-05T00:00:00Z  5         4      3      0              "
              "0              0              0\n"
              "1         t_1.txt  2004-01-07T00:00:00Z  2         5      3      0              "
              "2              1              1\n"
              "2         t_2.txt  2004-01-09T00:00:00Z  3         4      4      1              "
              "1              0              2\n"
              "wrote t_0.txt .. t_2.txt, t.ids, t.snapshots.tsv, t.series\n"
              "next: telvo t_0.txt 2 0.7, then telvo-prep back t 2 0.7\n");
    const Outcome run = telvo("t_0.txt 2 0.7");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.find("Warning"), std::string::npos) << run.out;

    ASSERT_EQ(prep("temporal c.txt k --snapshots 2 --base-until 2004-01-05 --ttl 3d "
                   "--remove-isolated --keep-order")
                  .status,
              0);
    EXPECT_EQ(read("k_0.txt"), "3 1\n4 1\n4 2\n");
    EXPECT_EQ(read("k_1.txt"), "-4 1\n-3 0\n1 2\n5 6\n");
    EXPECT_EQ(read("k_2.txt"), "-4 0\n-5 0\n7 1\n7 2\n3 2\n");
    EXPECT_EQ(read("k.ids"), read("t.ids"));
}

// A cut that leaves nearly everything in the base file, windows without change, snapshots
// without edges or with few of the base file's nodes: each is told in one line with its
// figures and the option that mends it, beside the cut points used.
TEST_F(PrepRun, DegenerateCutsAreTold) {
    // 20 contacts at 1..20 and one far later: half the span puts 20 of 21 in the base.
    std::string late;
    for (int i = 1; i <= 20; ++i) {
        late += "a" + std::to_string(i) + " b" + std::to_string(i) + " " + std::to_string(i) + "\n";
    }
    write("late.txt", late + "x y 1000\n");
    Outcome got = prep("temporal late.txt l --snapshots 5");
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.err,
              "telvo-prep: warning: the base file holds 20 of the 21 contacts (95.23%), those up "
              "to 500.5; --until T leaves out late contacts, --base-until T or --base-share F "
              "moves the cut\n"
              "telvo-prep: warning: snapshots 1, 2, 3 and 4 are identical to the one before: no "
              "change in the window (an empty change file); fewer --snapshots or --by count "
              "spreads the windows over the contacts\n");
    EXPECT_NE(got.out.find("\ncut = 500.5 (half of the time span); 5 windows of equal time, to "
                           "600.4, 700.3, ..., 1000\n"),
              std::string::npos)
        << got.out;
    got = prep("temporal late.txt l2 --snapshots 5 --until 100");
    EXPECT_EQ(got.err, "");

    // 60 edges at 60 that live 15, and one more at 80: 2 of the 120 nodes are left.
    std::string fading;
    for (int i = 1; i <= 60; ++i)
        fading += "a" + std::to_string(i) + " b" + std::to_string(i) + " 60\n";
    write("fading.txt", fading + "x y 80\n");
    got = prep("temporal fading.txt f --snapshots 2 --base-until 60 --ttl 15");
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.err,
              "telvo-prep: warning: the base file holds 60 of the 61 contacts (98.36%), those up "
              "to 60; --until T leaves out late contacts, --base-until T or --base-share F moves "
              "the cut\n"
              "telvo-prep: warning: snapshot 1 is identical to the one before: no change in the "
              "window (an empty change file); fewer --snapshots or --by count spreads the windows "
              "over the contacts\n"
              "telvo-prep: warning: snapshot 2 holds under 5% of the base file's 120 nodes (the "
              "fewest: 2 at snapshot 2, 1.66%); a longer --ttl keeps more of them\n");
    EXPECT_NE(got.out.find("\ncut = 60 (--base-until); 2 windows of equal time, to 70, 80\n"),
              std::string::npos)
        << got.out;

    // a-b lives over [1, 2), c-d comes at 10: snapshot 1 (at 5.5) has no edge.
    write("gap.txt", "a b 1\nc d 10\n");
    got = prep("temporal gap.txt g --snapshots 2 --base-until 1 --ttl 1");
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.err,
              "telvo-prep: warning: snapshot 1 holds no edge; a longer --ttl keeps edges alive "
              "between their contacts\n");
    got = prep("temporal gap.txt c --snapshots 1 --by count --base-share 0");
    EXPECT_EQ(got.err,
              "telvo-prep: warning: snapshot 0 holds no edge; a later --base-until or a larger "
              "--base-share puts contacts in the base file\n");
    EXPECT_NE(got.out.find("\ncut = - (--base-share 0 of the contacts: before the first "
                           "contact); 1 window of about equal contacts, to 10\n"),
              std::string::npos)
        << got.out;
}

// Without expiry the graph only grows; a contact repeated while its edge is there is not
// sent again. Numbers with decimals; equal contact counts per window.
TEST_F(PrepRun, TemporalGrowingByCount) {
    write("c.txt", "1 2 0.5\n2 3 1.5\n1 2 2.5\n3 4 3.5\n4 1 4.5\n5 1 5.5\n5 2 5.5\n6 5 7.25\n");
    const Outcome got = prep("temporal c.txt t --snapshots=2 --by count --base-share 0.25");
    ASSERT_EQ(got.status, 0) << got.err;
    // base: the first 2 of 8 contacts; windows of 3 contacts each: to 4.5 and to 7.25. Node
    // 4 arrives with its links in ascending order (with --keep-order: its contacts' order).
    EXPECT_EQ(read("t_0.txt"), "1 2\n2 3\n");
    EXPECT_EQ(read("t_1.txt"), "4 1\n4 3\n");
    EXPECT_EQ(read("t_2.txt"), "5 1\n5 2\n6 5\n");
    ASSERT_EQ(
        prep("temporal c.txt k --snapshots=2 --by count --base-share 0.25 --keep-order").status, 0);
    EXPECT_EQ(read("k_1.txt"), "4 3\n4 1\n");
    EXPECT_NE(got.out.find("contacts that renewed a present edge = 1 (not sent again)\n"),
              std::string::npos)
        << got.out;
    const Replay r = replaySeries(dir, "t", 2);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.nodeArrivals, 2u);  // 4 with 3 and 1; 5 with 1 and 2
    EXPECT_EQ(r.edgeArrivals, 1u);  // 6-5
}

// A hub arriving with exactly telvo's limit of links is one group of 2500 records. With two
// links more it is one group of 2502, a series for telvo --grow, which the note and the
// command say; --max-degree keeps 2500 for the default mode.
TEST_F(PrepRun, NodeArrivalAtTheDegreeLimit) {
    auto contacts = [](int leaves) {
        std::string text;
        for (int i = 1; i < leaves; i += 2) {
            text += "l" + std::to_string(i) + " l" + std::to_string(i + 1) + " 0\n";
        }
        for (int i = 1; i <= leaves; ++i) text += "hub l" + std::to_string(i) + " 10\n";
        return text;
    };
    write("c.txt", contacts(2500));
    Outcome got = prep("temporal c.txt t --snapshots 1 --base-until 5");
    ASSERT_EQ(got.status, 0) << got.err;
    Replay r = replaySeries(dir, "t", 1);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.nodeArrivals, 1u);
    EXPECT_EQ(r.snapshots[1].size(), 1250u + 2500u);

    EXPECT_EQ(got.err, "");
    EXPECT_NE(got.out.find("\nnext: telvo t_0.txt 1 0.7, then"), std::string::npos) << got.out;

    write("c.txt", contacts(2502));
    got = prep("temporal c.txt t2 --snapshots 1 --base-until 5");
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.err,
              "telvo-prep: note: the series needs telvo --grow, beyond telvo's default "
              "capacities: node hub has 2502 neighbours at snapshot 1 (10), more than telvo's "
              "2500 (--max-degree 2500 drops the excess links of the heaviest nodes); node hub "
              "arrives with 2502 links at snapshot 1 (10), one change group of more than telvo's "
              "2500 records (--max-degree 2500 keeps it within them)\n");
    EXPECT_NE(got.out.find("\nnext: telvo --grow t2_0.txt 1 0.7, then telvo-prep back t2 1 0.7\n"),
              std::string::npos)
        << got.out;
    r = replaySeries(dir, "t2", 1, GROW_LIMITS);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.nodeArrivals, 1u);
    EXPECT_EQ(r.snapshots[1].size(), 1251u + 2502u);
    EXPECT_EQ(replaySeries(dir, "t2", 1).error,
              "t2_1.txt: record 1: a group of more than 2500 records");
    Outcome run = telvo("--grow t2_0.txt 1 0.7");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.find("rror"), std::string::npos) << run.out;

    got = prep("temporal c.txt t2 --snapshots 1 --base-until 5 --max-degree 2500");
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_NE(
        got.out.find("contacts dropped by --max-degree 2500 = 2 (at 1 nodes that reached it)"),
        std::string::npos)
        << got.out;
    r = replaySeries(dir, "t2", 1);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.snapshots[1].size(), 1251u + 2500u);
}

// telvo collects the common neighbours of an edge's ends in a list of 1000 entries, the two
// ends among them: 998 fit, 999 end the default run, so a base with 999 is for --grow. In a
// series the crowding may come with a change file; --max-degree 998 keeps every edge within.
TEST_F(PrepRun, EdgesWhoseEndsShareTooManyNeighbours) {
    auto crowded = [](int from, int to) {
        std::string text;
        for (int i = from; i <= to; ++i)
            text += "a n" + std::to_string(i) + "\nb n" + std::to_string(i) + "\n";
        return text;
    };
    write("fits.txt", "a b\n" + crowded(1, 998));
    write("full.txt", "a b\n" + crowded(1, 999));
    const std::string note =
        "telvo-prep: note: the series needs telvo --grow, beyond telvo's default capacities: "
        "node a and node b share 999 neighbours";
    const std::string why =
        ", more than the 998 telvo collects for an edge (--max-degree 998 keeps every edge "
        "within it)\n";
    const std::pair<const char*, std::string> cases[] = {
        {"static fits.txt f", ""},
        {"static full.txt g", note + " in full.txt" + why},
        {"static full.txt h --max-degree 998", ""},
        {"snapshots fits.txt full.txt s", note + " in full.txt" + why},
    };
    for (const auto& [args, err] : cases) {
        const Outcome got = prep(args);
        ASSERT_EQ(got.status, 0) << args << got.err;
        EXPECT_EQ(got.err, err) << args;
        EXPECT_EQ(got.out.find("\nnext: telvo --grow ") != std::string::npos, !err.empty())
            << args << got.out;
    }
    EXPECT_NE(telvo("g_0.txt 1 0.7").out.find("Error: n_interG >= MAX_DATA_LIST-2"),
              std::string::npos);
    for (const char* run : {"f_0.txt 1 0.7", "h_0.txt 1 0.7", "--grow g_0.txt 1 0.7"}) {
        EXPECT_EQ(telvo(run).out.find("Error"), std::string::npos) << run;
    }
    EXPECT_EQ(replaySeries(dir, "s", 1).error, "");
}

// ---- snapshots ---------------------------------------------------------------------------------
//
// G0: a-b b-c c-a c-d. G1: a-b b-c c-a, e with a and b, f-g (new only), b-d instead of c-d.
// G2: only e-a.
//   file 1: "-c d" leaves d bare; then in ascending id: d comes back with b (a group of one
//     record); e arrives with a and b; f brings g.
//   file 2: b, c, d, f, g leave, in ascending id: "-b 0" takes a-b, b-c, e-b and b-d (d is
//     bare now and not named), "-c 0" takes c-a, "-f 0" takes f-g.
// With --keep-order the edges follow the files: d comes back after e, the order of their
// first new edges in G1.
TEST_F(PrepRun, SnapshotsDiffedIntoChanges) {
    write("g0.txt", "a b\nb c\nc a\nc d\n");
    write("g1.csv", "b,a\nb,c\nc,a\ne,a\ne,b\nf,g\nb,d\n");
    write("g2.txt", "# last\ne a 7\n");
    const Outcome got = prep("snapshots g0.txt g1.csv g2.txt s");
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(read("s.ids"), "1\ta\n2\tb\n3\tc\n4\td\n5\te\n6\tf\n7\tg\n");
    EXPECT_EQ(read("s_0.txt"), "1 2\n1 3\n2 3\n3 4\n");
    EXPECT_EQ(read("s_1.txt"), "-3 4\n4 2\n5 1\n5 2\n6 7\n");
    EXPECT_EQ(read("s_2.txt"), "-2 0\n-3 0\n-6 0\n");
    ASSERT_EQ(prep("snapshots g0.txt g1.csv g2.txt k --keep-order").status, 0);
    EXPECT_EQ(read("k_0.txt"), "1 2\n2 3\n3 1\n3 4\n");
    EXPECT_EQ(read("k_1.txt"), "-3 4\n5 1\n5 2\n4 2\n6 7\n");
    EXPECT_EQ(read("k_2.txt"), "-2 0\n-3 0\n-6 0\n");
    EXPECT_EQ(read("s.snapshots.tsv"),
              "snapshot\tfile\tinput\tnodes\tedges\tnode_arrivals\tedge_arrivals\t"
              "edge_removals\tnode_removals\n"
              "0\ts_0.txt\tg0.txt\t4\t4\t0\t0\t0\t0\n"
              "1\ts_1.txt\tg1.csv\t7\t7\t1\t2\t1\t0\n"
              "2\ts_2.txt\tg2.txt\t2\t1\t0\t0\t0\t3\n");
    EXPECT_EQ(
        got.err,
        "telvo-prep: note: g2.txt: 1 lines have more than 2 fields (split at blanks; line 2); "
        "fields 1 and 2 are taken as the labels, the rest is ignored (weights, times, data): "
        "line 2 gives 'e' 'a' and ignores '7'\n");
    const Replay r = replaySeries(dir, "s", 2);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.snapshots[2], labelEdges({{"e", "a"}}));
    const Outcome run = telvo("s_0.txt 2 0.7");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.find("Warning"), std::string::npos) << run.out;
}

// ---- refusals ----------------------------------------------------------------------------------

// More nodes than the default mode's ids: the whole graph is written, ids above 63732, for
// telvo --grow; --max-nodes keeps a series for the default mode, and a cap on the degree
// alone leaves the note as it was.
TEST_F(PrepRun, TooManyNodesWriteTheWholeGraphForGrow) {
    std::string text;
    std::string base;
    for (int i = 0; i < 63733; i += 2) {
        text += std::to_string(i) + " " + std::to_string(i + 1) + "\n";
        base += std::to_string(i + 1) + " " + std::to_string(i + 2) + "\n";
    }
    write("big.txt", text);
    const std::string note =
        "telvo-prep: note: the series needs telvo --grow, beyond telvo's default capacities: "
        "63734 nodes in big.txt, more than telvo's 63732 node ids (--max-nodes 63732 keeps the "
        "63732 nodes with the most links)\n";
    for (const char* caps : {"", " --max-degree 5"}) {
        const Outcome got = prep(std::string("static big.txt b") + caps);
        ASSERT_EQ(got.status, 0) << got.err;
        EXPECT_EQ(got.err, note) << caps;
        EXPECT_NE(got.out.find("nodes = 63734\nedges = 31867\n"), std::string::npos);
        EXPECT_NE(
            got.out.find("\nnext: telvo --grow b_0.txt 1 0.7, then telvo-prep back b 1 0.7\n"),
            std::string::npos)
            << got.out;
        EXPECT_EQ(read("b_0.txt"), base);
    }
    const Replay r = replaySeries(dir, "b", 1, GROW_LIMITS);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.nodes[0].size(), 63734u);
    EXPECT_EQ(replaySeries(dir, "b", 1).error, "b_0.txt: line 31867: id outside 1..63732");

    Outcome got = prep("static big.txt b --max-nodes 63732");
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.err, "");
    EXPECT_NE(got.out.find("nodes = 63732\n"), std::string::npos);
    EXPECT_NE(got.out.find("nodes dropped by --max-nodes 63732 = 2 (with their 1 edges)\n"),
              std::string::npos);
    EXPECT_NE(got.out.find("\nnext: telvo b_0.txt 1 0.7, then"), std::string::npos) << got.out;
    std::string contacts;
    for (int i = 0; i < 63733; i += 2)
        contacts +=
            std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i) + "\n";
    write("contacts.txt", contacts);
    got = prep("temporal contacts.txt c --snapshots 1");
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.err,
              "telvo-prep: note: the series needs telvo --grow, beyond telvo's default "
              "capacities: 63734 nodes over the whole time span, more than telvo's 63732 node "
              "ids (--max-nodes 63732 keeps the 63732 nodes with the most links)\n");
    EXPECT_NE(got.out.find("\nnext: telvo --grow c_0.txt 1 0.7, then telvo-prep back c 1 0.7\n"),
              std::string::npos)
        << got.out;
    EXPECT_EQ(replaySeries(dir, "c", 1, GROW_LIMITS).error, "");
}

// The ids of a node stay across snapshots, so two snapshots of 40000 nodes each, none in
// common, take ids up to 80000.
TEST_F(PrepRun, SnapshotsWhoseLabelsCannotKeepTheirIds) {
    std::string g0, g1;
    EdgeSet second;
    for (int i = 0; i < 40000; i += 2) {
        g0 += "a" + std::to_string(i) + " a" + std::to_string(i + 1) + "\n";
        g1 += "b" + std::to_string(i) + " b" + std::to_string(i + 1) + "\n";
        second.emplace("b" + std::to_string(i), "b" + std::to_string(i + 1));
    }
    write("g0.txt", g0);
    write("g1.txt", g1);
    const Outcome got = prep("snapshots g0.txt g1.txt s");
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.err,
              "telvo-prep: note: the series needs telvo --grow, beyond telvo's default "
              "capacities: 80000 nodes over all snapshots (a node keeps its id in every one), "
              "more than telvo's 63732 node ids (--max-nodes 63732 keeps the 63732 nodes with "
              "the most links)\n");
    const Replay r = replaySeries(dir, "s", 1, GROW_LIMITS);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.snapshots[1], second);
    EXPECT_TRUE(read("s.ids").ends_with("\n80000\tb9999\n"));
}

TEST_F(PrepRun, BadInputsAndCallsGetOneLine) {
    write("c.txt", "a b 1\nb c 2\n");
    write("mixed.txt", "a b 1\nb c 2004-01-01\n");
    write("short.txt", "a b 1\nb c\n");
    write("long.txt", "a b 1700000000123456789\nb c 17000000001234567891\n");
    write("self.txt", "a a 1\n");
    write("twice.ids", "1\ta\n2\ta\n");
    writeManifest("twice", {"twice_0.txt", "twice_1.txt", "twice.ids"});
    write("nul.txt", std::string("a b\nc\0d e\n", 10));
    struct Case {
        const char* args;
        int status;
        const char* err;  // its first line
    };
    const Case cases[] = {
        {"static missing.txt g", 1,
         "telvo-prep: missing.txt: cannot open: No such file or directory"},
        {"static . g", 1, "telvo-prep: .: cannot open: it is a directory"},
        {"temporal mixed.txt t --snapshots 1", 1,
         "telvo-prep: mixed.txt:2: '2004-01-01' is not a time like the ones before it (a number)"},
        {"temporal short.txt t --snapshots 1", 1,
         "telvo-prep: short.txt:2: no time in column 3: a contact is u v t"},
        {"temporal self.txt t --snapshots 1", 1,
         "telvo-prep: self.txt: no contacts left between two distinct nodes"},
        {"temporal c.txt t --snapshots 1 --base-until 2", 1,
         "telvo-prep: the base file would hold every contact (the last is at 2): nothing is left "
         "for the change files"},
        {"temporal c.txt t --snapshots 1 --ttl 0", 1,
         "telvo-prep: --ttl '0' is not a positive duration (a number in the times' unit, or with "
         "s, min, h, d, w or y)"},
        {"temporal long.txt t --snapshots 1", 1,
         "telvo-prep: long.txt:2: '17000000001234567891' has more than 19 digits, more than "
         "telvo-prep keeps exactly; give the times in a coarser unit"},
        {"temporal c.txt t --snapshots 1 --until 100000000000000000000", 1,
         "telvo-prep: --until '100000000000000000000' has more than 19 digits, more than "
         "telvo-prep keeps exactly; give the times in a coarser unit"},
        {"temporal c.txt t --snapshots 1 --base-until x", 1,
         "telvo-prep: --base-until 'x' is not a time like the input's (a number)"},
        {"temporal c.txt t", 2, "telvo-prep temporal: --snapshots K is needed"},
        {"temporal c.txt t --snapshots 10000", 2,
         "telvo-prep temporal: --snapshots must be a whole number from 1 to 9999, not '10000'"},
        {"temporal c.txt t --snapshots 1 --base-share 1", 2,
         "telvo-prep temporal: --base-share must be a decimal from 0 up to (not including) 1, "
         "such as 0.5, not '1'"},
        {"temporal c.txt t --snapshots 1 --remove-isolated", 2,
         "telvo-prep temporal: --remove-isolated needs --ttl: without expiry no node is left "
         "without edges"},
        {"temporal c.txt t --snapshots 1 --by day", 2,
         "telvo-prep temporal: --by must be time or count, not 'day'"},
        {"static c.txt g --max-degree 2501", 2,
         "telvo-prep static: --max-degree must be a whole number from 1 to 2500, not '2501'"},
        {"static c.txt", 2, "telvo-prep static: expected IN PREFIX, got 1 arguments"},
        {"static c.txt g --colour blue", 2, "telvo-prep static: unknown option --colour"},
        {"snapshots c.txt s", 2,
         "telvo-prep snapshots: expected at least two snapshots and PREFIX (for one graph use "
         "telvo-prep static)"},
        {"back g 1 0.7", 1,
         "telvo-prep: g.series is missing, so the files of series g cannot be checked (a run "
         "cut short, or a series telvo-prep did not write); run telvo-prep again to write the "
         "series whole"},
        {"back g 1 0.7abc", 2,
         "telvo-prep back: THRESHOLD must be a number above -1 and below 100, as telvo takes "
         "it, not '0.7abc'"},
        {"back g 1 1e-400", 2,
         "telvo-prep back: THRESHOLD must be a number above -1 and below 100, as telvo takes "
         "it, not '1e-400'"},
        {"back twice 1 0.7", 1, "telvo-prep: twice.ids:2: label 'a' already belongs to telvo id 1"},
        {"convert c.txt", 2, "telvo-prep: unknown verb 'convert'"},
        {"temporal c.txt t --snapshots 2 --snapshots=3", 2,
         "telvo-prep temporal: --snapshots is given twice"},
        {"static c.txt g --force --force", 2, "telvo-prep static: --force is given twice"},
        {"static nul.txt g", 1,
         "telvo-prep: nul.txt:2: a NUL byte; telvo-prep reads edge lists as text (UTF-8 or "
         "ASCII; a UTF-16 file must be saved as UTF-8 first)"},
        {"static c.txt g --delimiter=pipe", 2,
         "telvo-prep static: --delimiter must be tab, comma, space or auto, not 'pipe'"},
        {"snapshots c.txt c.txt s --header maybe", 2,
         "telvo-prep snapshots: --header must be yes, no or auto, not 'maybe'"},
        {"", 2, "Usage: telvo-prep <verb> ..."},
        {"static c.txt sub/", 1,
         "telvo-prep: PREFIX 'sub/' names a folder; give a file name stem such as sub/graph"},
    };
    for (const Case& c : cases) {
        const Outcome got = prep(c.args);
        EXPECT_EQ(got.status, c.status) << c.args;
        EXPECT_EQ(got.err.substr(0, got.err.find('\n')), c.err) << c.args;
        EXPECT_EQ(got.out, "") << c.args;
    }
    for (const char* verb : {"static", "temporal", "snapshots", "back"}) {
        const Outcome help = prep(std::string(verb) + " --help");
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind(std::string("Usage: telvo-prep ") + verb, 0), 0u) << help.out;
    }
    EXPECT_FALSE(fs::exists(dir / "t_0.txt"));
    EXPECT_FALSE(fs::exists(dir / "g_0.txt"));
}

// A failed run leaves the files of an earlier run with the same prefix as they were.
TEST_F(PrepRun, FailedRunKeepsEarlierFiles) {
    write("ok.txt", "1 2\n2 3\n");
    ASSERT_EQ(prep("static ok.txt g").status, 0);
    write("nul.txt", std::string("a b\nc\0d e\n", 10));
    const Outcome got = prep("static nul.txt g");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err,
              "telvo-prep: nul.txt:2: a NUL byte; telvo-prep reads edge lists as text (UTF-8 or "
              "ASCII; a UTF-16 file must be saved as UTF-8 first)\n");
    EXPECT_EQ(read("g_0.txt"), "1 2\n2 3\n");
    EXPECT_EQ(read("g.ids"), "1\t1\n2\t2\n3\t3\n");
    for (const auto& entry : fs::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().string().find("partial"), std::string::npos) << entry.path();
    }
}

TEST_F(PrepRun, BackKeepsLineNumbersAndRefusesUnknownIds) {
    write("in.txt", "x y\ny z\n");
    ASSERT_EQ(prep("static in.txt g").status, 0);
    ASSERT_EQ(read("g.ids"), "1\tx\n2\ty\n3\tz\n");
    // 0.29 * 100 is just below 29 in double precision: telvo names the files _28.
    write("g_0_CID_TELVO_28.txt", "1 2 \n\n2 3 1 \n");
    write("g_1_CID_TELVO_28.txt", "\n");
    Outcome got = prep("back g 1 0.29 --out res");
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.out,
              "wrote res/g_0_CID_TELVO_28.labels.txt: 2 communities (1 empty lines left out)\n"
              "wrote res/g_1_CID_TELVO_28.labels.txt: 0 communities (1 empty lines left out)\n"
              "static result = res/g_0_CID_TELVO_28.labels.txt (res/g_1_CID_TELVO_28.labels.txt "
              "is telvo's after the empty change file it needs, with its end-of-file merge)\n");
    EXPECT_EQ(read("res/g_0_CID_TELVO_28.labels.txt"), "1\tx y\n3\ty z x\n");
    EXPECT_EQ(read("res/g_1_CID_TELVO_28.labels.txt"), "");
    got = prep("back g 1 0.3");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err,
              "telvo-prep: g_0_CID_TELVO_30.txt: cannot open: No such file or directory (telvo "
              "writes it for g_0.txt with threshold 0.3)\n");
    write("g_1_CID_TELVO_28.txt", "1 4 \n");
    got = prep("back g 1 0.29");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err, "telvo-prep: g_1_CID_TELVO_28.txt:1: node id 4 is not in g.ids\n");
    EXPECT_FALSE(fs::exists(dir / "g_0_CID_TELVO_28.labels.txt"));
}

// telvo's ids pass six digits on a graph of more than a million nodes (--grow): back once
// took every id of more than six digits for one the map does not hold. The map and its line
// in the manifest are rewritten here, so that the test needs no million-node graph.
TEST_F(PrepRun, BackReadsIdsOfMoreThanSixDigits) {
    write("in.txt", "x y\n");
    ASSERT_EQ(prep("static in.txt g").status, 0);
    const std::string ids = "1\tx\n1000000\tmid\n1234567\tlast\n";
    std::string manifest = read("g.series");
    const std::size_t line = manifest.find("file\tg.ids\t");
    ASSERT_NE(line, std::string::npos);
    manifest.replace(line, manifest.find('\n', line) - line,
                     "file\tg.ids\t" + std::to_string(ids.size()) + "\t" + common::sha256Hex(ids));
    write("g.ids", ids);
    write("g.series", manifest);
    write("g_0_CID_TELVO_70.txt", "1000000 1 1234567 \n");
    write("g_1_CID_TELVO_70.txt", "1234567 1000000 \n1 \n");
    Outcome got = prep("back g 1 0.7");
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(read("g_0_CID_TELVO_70.labels.txt"), "1\tmid x last\n");
    EXPECT_EQ(read("g_1_CID_TELVO_70.labels.txt"), "1\tlast mid\n2\tx\n");
    // Eleven digits are beyond every id telvo writes.
    write("g_1_CID_TELVO_70.txt", "12345678901 \n");
    got = prep("back g 1 0.7");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err, "telvo-prep: g_1_CID_TELVO_70.txt:1: node id 12345678901 is not in g.ids\n");
}

// ---- results independent of line order -------------------------------------------------------
//
// telvo reads the base file's edges and the change records in file order and its rules
// depend on that order: the same graph in three orders gave three sets of communities. The
// bundled sample's base graph (labels turned into words) is written in three orders, each
// edge in a random orientation, and as snapshots and as contacts.

struct Line {
    std::string u, v, rest;  // rest: " t" for a contact
};

std::vector<Line> sampleEdges() {
    std::istringstream in(slurp(std::string(TELVO_EXAMPLES_DIR) + "/sample_0.txt"));
    std::vector<Line> edges;
    std::string u, v;
    while (in >> u >> v) edges.push_back({"n" + u, "n" + v, ""});
    return edges;
}

// The lines in an order and orientation drawn from seed.
std::string shuffledText(std::vector<Line> lines, unsigned seed) {
    std::mt19937 rng(seed);
    std::shuffle(lines.begin(), lines.end(), rng);
    std::string text;
    for (Line& l : lines) {
        if (rng() % 2) std::swap(l.u, l.v);
        text += l.u + " " + l.v + l.rest + "\n";
    }
    return text;
}

TEST_F(PrepRun, ResultsDoNotDependOnLineOrder) {
    const std::vector<Line> edges = sampleEdges();
    ASSERT_GT(edges.size(), 800u);
    // The graph less every seventh edge, with every fifth edge's first end joined to the
    // next edge's second; and the graph as contacts, ten edges to a time.
    std::vector<Line> next;
    std::vector<Line> contacts;
    for (std::size_t i = 0; i < edges.size(); ++i) {
        if (i % 7 != 0) next.push_back(edges[i]);
        if (i % 5 == 0 && i + 1 < edges.size()) next.push_back({edges[i].u, edges[i + 1].v, ""});
        contacts.push_back({edges[i].u, edges[i].v, " " + std::to_string(i % 90 / 10)});
    }
    std::set<std::string> keptOrderResults;
    for (const unsigned seed : {1u, 2u, 3u}) {
        const std::string k = std::to_string(seed);
        write("in" + k + ".txt", shuffledText(edges, seed));
        ASSERT_EQ(prep("static in" + k + ".txt s" + k).status, 0);
        ASSERT_EQ(telvo("s" + k + "_0.txt 1 0.7").status, 0);
        ASSERT_EQ(prep("back s" + k + " 1 0.7").status, 0);
        ASSERT_EQ(prep("static in" + k + ".txt q" + k + " --keep-order").status, 0);
        ASSERT_EQ(telvo("q" + k + "_0.txt 1 0.7").status, 0);
        keptOrderResults.insert(read("q" + k + "_0_CID_TELVO_70.txt"));
        write("a" + k + ".txt", shuffledText(edges, seed + 10));
        write("b" + k + ".txt", shuffledText(next, seed + 20));
        ASSERT_EQ(prep("snapshots a" + k + ".txt b" + k + ".txt p" + k).status, 0);
        write("c" + k + ".txt", shuffledText(contacts, seed + 30));
        ASSERT_EQ(prep("temporal c" + k + ".txt t" + k + " --snapshots 3 --ttl 4").status, 0);
    }
    // What telvo finds in the files as written depends on their order...
    EXPECT_GT(keptOrderResults.size(), 1u);
    // ... but telvo-prep's files are the same whatever the input's order, and so are telvo's.
    const struct {
        const char* series;
        std::vector<const char*> files;
    } outputs[] = {
        {"s", {"_0.txt", "_1.txt", ".ids", "_0_CID_TELVO_70.txt", "_0_CID_TELVO_70.labels.txt"}},
        {"p", {"_0.txt", "_1.txt", ".ids"}},
        {"t", {"_0.txt", "_1.txt", "_2.txt", "_3.txt", ".ids"}},
    };
    for (const auto& o : outputs) {
        for (const char* file : o.files) {
            const std::string first = read(o.series + std::string("1") + file);
            for (const char* k : {"2", "3"}) {
                EXPECT_TRUE(read(o.series + std::string(k) + file) == first)
                    << o.series << k << file;
            }
        }
    }
    // The base file: each edge once, the smaller id first, ascending.
    std::istringstream base(read("s1_0.txt"));
    std::uint32_t a = 0, b = 0, lastA = 0, lastB = 0, count = 0;
    while (base >> a >> b) {
        EXPECT_LT(a, b);
        EXPECT_TRUE(a > lastA || (a == lastA && b > lastB)) << a << " " << b;
        lastA = a;
        lastB = b;
        ++count;
    }
    EXPECT_EQ(count, edges.size());
    EXPECT_EQ(replaySeries(dir, "p1", 1).error, "");
    EXPECT_EQ(replaySeries(dir, "t1", 3).error, "");
}

// ---- a series is one unit --------------------------------------------------------------------

// A link planted where a run once put its temporary file made telvo-prep write through it,
// outside the output folder, and then rename the link onto the base file.
TEST_F(PrepRun, PlantedLinksAtTemporaryNamesAreNeverFollowed) {
    fs::create_directories(dir / "o");
    write("outside.txt", "keep\n");
    for (const char* name : {"g_0.txt", "g_1.txt", "g.ids", "g.series"}) {
        fs::create_symlink("../outside.txt",
                           dir / "o" / (std::string(name) + ".telvo-prep-partial"));
    }
    write("in.txt", "a b\nb c\n");
    const Outcome got = prep("static in.txt o/g");
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(read("outside.txt"), "keep\n");
    EXPECT_FALSE(fs::is_symlink(dir / "o/g_0.txt"));
    EXPECT_EQ(read("o/g_0.txt"), "1 2\n2 3\n");
    EXPECT_EQ(read("o/g.ids"), "1\ta\n2\tb\n3\tc\n");
    for (const char* name : {"g_0.txt", "g_1.txt", "g.ids", "g.series"}) {
        EXPECT_TRUE(fs::is_symlink(dir / "o" / (std::string(name) + ".telvo-prep-partial")));
    }
}

// Two runs on one prefix at once: each writes its own temporary files and they commit one
// after the other, so the folder ends as one whole series, either run's.
TEST_F(PrepRun, TwoRunsOnOnePrefixLeaveOneWholeSeries) {
    std::string a, b;
    for (int i = 1; i <= 3000; ++i) {
        a += "a" + std::to_string(i) + " a" + std::to_string(i + 1) + "\n";
        b += std::to_string(i) + " " + std::to_string(i * 7 % 3001 + 1) + "\n";
    }
    write("a.txt", a);
    write("b.txt", b);
    ASSERT_EQ(prep("static a.txt alone_a").status, 0);
    ASSERT_EQ(prep("static b.txt alone_b").status, 0);
    for (int trial = 0; trial < 10; ++trial) {
        const std::string p = TELVO_PREP_BINARY;
        const std::string command = "cd '" + dir.string() + "' && ('" + p +
                                    "' static a.txt o/g >/dev/null 2>&1 & '" + p +
                                    "' static b.txt o/g >/dev/null 2>&1 & wait)";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::string which = read("o/g_0.txt") == read("alone_a_0.txt") ? "a" : "b";
        EXPECT_EQ(read("o/g_0.txt"), read("alone_" + which + "_0.txt")) << trial;
        EXPECT_EQ(read("o/g.ids"), read("alone_" + which + ".ids")) << trial;
        EXPECT_NO_THROW(common::checkSeries((dir / "o/g").string(), {})) << trial;
        for (const auto& entry : fs::directory_iterator(dir / "o")) {
            EXPECT_EQ(entry.path().string().find("partial"), std::string::npos) << entry.path();
        }
    }
}

// The manifest lists every file of the series with its size and SHA-256.
TEST_F(PrepRun, ManifestListsEveryFileOfTheSeries) {
    write("c.txt", "a b 1\nb c 2\nc a 3\n");
    ASSERT_EQ(prep("temporal c.txt t --snapshots 1 --base-until 2").status, 0);
    std::string expected =
        "telvo-prep series 1\ncommand\ttelvo-prep temporal c.txt t "
        "--snapshots 1 --base-until 2\n";
    for (const char* name : {"t_0.txt", "t_1.txt", "t.ids", "t.snapshots.tsv"}) {
        const std::string text = read(name);
        expected += std::string("file\t") + name + "\t" + std::to_string(text.size()) + "\t" +
                    common::sha256Hex(text) + "\n";
    }
    EXPECT_EQ(read("t.series"), expected + "end\t4\n");
    ASSERT_EQ(read("t_1.txt"), "1 3\n");
}

// A kill during the renames left a new base file beside the old map and change files, and
// every reader took the mix for a series. Two series of one prefix with the same node count,
// then one file of the first put back among the second's, as a cut-short commit leaves it.
TEST_F(PrepRun, AMixedFolderIsRefusedByEveryReaderThatChecks) {
    write("g0.txt", "a b\nb c\nc a\nc d\n");
    write("g1.txt", "a b\nb c\nc a\nc d\nd a\nd b\n");
    write("h0.txt", "w x\nx y\ny w\ny z\n");
    write("h1.txt", "w x\nx y\ny w\n");
    ASSERT_EQ(prep("snapshots h0.txt h1.txt g").status, 0);
    const std::string oldChange = read("g_1.txt");
    const std::string oldIds = read("g.ids");
    ASSERT_EQ(prep("snapshots g0.txt g1.txt g").status, 0);
    ASSERT_EQ(telvo("g_0.txt 1 0.7").status, 0);
    ASSERT_EQ(prep("back g 1 0.7").status, 0);
    const std::string newChange = read("g_1.txt");

    write("g_1.txt", oldChange);
    Outcome got = prep("back g 1 0.7");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err, "telvo-prep: g.series: g_1.txt is not the file of this series (" +
                           std::to_string(oldChange.size()) + " bytes where the manifest lists " +
                           std::to_string(newChange.size()) +
                           "): a mixed folder; run telvo-prep again to write the series whole\n");
    got = eval("track g 1 0.7");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err, "telvo-eval track: g.series: g_1.txt is not the file of this series (" +
                           std::to_string(oldChange.size()) + " bytes where the manifest lists " +
                           std::to_string(newChange.size()) +
                           "): a mixed folder; run telvo-prep again to write the series whole\n");
    write("g_1.txt", newChange);

    // The map of the other graph: the same size and node count, other labels.
    write("g.ids", oldIds);
    got = prep("back g 1 0.7");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err,
              "telvo-prep: g.series: g.ids is not the file of this series (its SHA-256 is not "
              "the one listed): a mixed folder; run telvo-prep again to write the series "
              "whole\n");
    got = eval("track g 1 0.7 --ids g.ids --out tr");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err,
              "telvo-eval track: g.series: g.ids is not the file of this series (its SHA-256 is "
              "not the one listed): a mixed folder; run telvo-prep again to write the series "
              "whole\n");
    // More change files than the series has: said so, not as a file left from another run.
    EXPECT_EQ(prep("back g 2 0.7").err,
              "telvo-prep: the series g has 1 change file, not 2: telvo-prep back g 1 0.7\n");
}

// A folder at the map's name stopped the commit half way, the new manifest beside a mix and
// the base file gone. Every name is now checked before the first removal: the run fails
// naming the folder, the earlier files stand as they were (the base file among them), and
// once the folder is gone the next run writes the series whole.
TEST_F(PrepRun, AFolderAtTheMapsNameStopsTheRunBeforeItsCommit) {
    write("a.txt", "a b\nb c\n");
    ASSERT_EQ(prep("static a.txt g").status, 0);
    const std::string base = read("g_0.txt");
    const std::string manifest = read("g.series");
    fs::remove(dir / "g.ids");
    fs::create_directories(dir / "g.ids" / "blocker");
    write("b.txt", "x y\ny z\n");
    Outcome got = prep("static b.txt g");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err, "telvo-prep: cannot write g.ids: Is a directory\n");
    EXPECT_EQ(read("g_0.txt"), base);
    EXPECT_EQ(read("g.series"), manifest);
    for (const auto& entry : fs::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().string().find("partial"), std::string::npos) << entry.path();
    }
    fs::remove_all(dir / "g.ids");
    ASSERT_EQ(prep("static b.txt g").status, 0);
    EXPECT_NO_THROW(common::checkSeries((dir / "g").string(), {}));
}

// Runs whose outputs would replace one of their inputs, by the same name or another name of
// the same file, are refused before anything is written.
TEST_F(PrepRun, InputsAreNeverOutputs) {
    write("s_0.txt", "a b\nb c\n");
    write("s_1.txt", "a b\n");
    write("net_0.txt", "1 2\n");
    write("c_1.txt", "a b 1\nb c 2\n");
    fs::create_hard_link(dir / "net_0.txt", dir / "other.txt");
    fs::create_symlink("net_0.txt", dir / "link.txt");
    const struct {
        const char* args;
        const char* err;
    } cases[] = {
        {"snapshots s_0.txt s_1.txt s",
         "telvo-prep snapshots: s_0.txt is an input of this run and would be replaced by the "
         "base file of series s; choose another PREFIX"},
        {"snapshots g0.txt s_1.txt s_0.txt s",
         "telvo-prep snapshots: s_0.txt is an input of this run and would be replaced by the "
         "base file of series s; choose another PREFIX"},
        {"static net_0.txt net",
         "telvo-prep static: net_0.txt is an input of this run and would be replaced by the "
         "base file of series net; choose another PREFIX"},
        {"static other.txt net",
         "telvo-prep static: net_0.txt is an input of this run and would be replaced by the "
         "base file of series net; choose another PREFIX"},
        {"static link.txt ./net",
         "telvo-prep static: ./net_0.txt is an input of this run and would be replaced by the "
         "base file of series ./net; choose another PREFIX"},
        {"temporal c_1.txt c --snapshots 2",
         "telvo-prep temporal: c_1.txt is an input of this run and would be replaced by change "
         "file 1 of series c; choose another PREFIX"},
    };
    write("g0.txt", "a b\n");
    for (const auto& c : cases) {
        const Outcome got = prep(c.args);
        EXPECT_EQ(got.status, 2) << c.args;
        EXPECT_EQ(got.err, std::string(c.err) + "\n") << c.args;
        EXPECT_EQ(got.out, "") << c.args;
    }
    EXPECT_EQ(read("s_0.txt"), "a b\nb c\n");
    EXPECT_EQ(read("s_1.txt"), "a b\n");
    EXPECT_EQ(read("net_0.txt"), "1 2\n");
    EXPECT_EQ(read("c_1.txt"), "a b 1\nb c 2\n");
    EXPECT_FALSE(fs::exists(dir / "s.ids"));

    // back: a labelled file that is another name of a community file it reads.
    write("in.txt", "a b\nb c\nc a\n");
    ASSERT_EQ(prep("static in.txt g").status, 0);
    ASSERT_EQ(telvo("g_0.txt 1 0.7").status, 0);
    fs::create_directories(dir / "d");
    fs::create_hard_link(dir / "g_1_CID_TELVO_70.txt", dir / "d/g_1_CID_TELVO_70.labels.txt");
    const Outcome got = prep("back g 1 0.7 --out d");
    EXPECT_EQ(got.status, 2);
    EXPECT_EQ(got.err,
              "telvo-prep back: d/g_1_CID_TELVO_70.labels.txt is an input of this run and would "
              "be replaced by labelled communities; choose another PREFIX\n");
    EXPECT_EQ(read("g_1_CID_TELVO_70.txt"), "1 2 3 \n");
}

// A run into a folder that holds an older, longer series removes that series' files of the
// prefix which it does not write: later change files, telvo's community files of every
// snapshot and their labelled copies, a table. Files of other names stay.
TEST_F(PrepRun, FilesOfAnEarlierSeriesGo) {
    write("c.txt", "a b 1\nb c 2\nc a 3\nc d 4\nd a 5\n");
    ASSERT_EQ(prep("temporal c.txt g --snapshots 3 --base-until 2").status, 0);
    ASSERT_EQ(telvo("g_0.txt 3 0.7").status, 0);
    ASSERT_EQ(prep("back g 3 0.7").status, 0);
    for (const char* other : {"g_2.txt.bak", "g_02.txt", "g2_5.txt", "gg_1.txt", "g_x.txt",
                              "g_1_CID_TELVO_70.txt.tmp77"}) {
        write(other, "mine\n");
    }
    write("in.txt", "a b\nb c\n");
    const Outcome got = prep("static in.txt g");
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_NE(got.out.find("\nremoved 11 files of an earlier series: g.snapshots.tsv, "
                           "g_0_CID_TELVO_70.labels.txt, g_0_CID_TELVO_70.txt and 8 more\n"),
              std::string::npos)
        << got.out;
    EXPECT_EQ(folderNames(),
              (std::vector<std::string>{"c.txt", "g.ids", "g.series", "g2_5.txt", "g_0.txt",
                                        "g_02.txt", "g_1.txt", "g_1_CID_TELVO_70.txt.tmp77",
                                        "g_2.txt.bak", "g_x.txt", "gg_1.txt", "in.txt"}));
}

// back's files in every --format and telvo-eval recompute's _CID_STATIC_ files are results of
// the series as much as telvo's own: left beside a new series they were read as its results
// (`track --covers static` tracked the old graph's communities on the new one, exit 0).
TEST_F(PrepRun, ResultsOfAnEarlierSeriesInEveryFormatGo) {
    write("in.txt", "a b\nb c\nc a\n");
    ASSERT_EQ(prep("static in.txt g").status, 0);
    ASSERT_EQ(telvo("g_0.txt 1 0.7").status, 0);
    for (const char* format : {"lines", "tsv", "csv", "json"}) {
        ASSERT_EQ(prep(std::string("back g 1 0.7 --format ") + format).status, 0);
    }
    ASSERT_EQ(eval("recompute g 1 0.7").status, 0);
    write("g_1_CID_STATIC_-50.txt", "1 2 3\n");
    for (const char* other : {"g_0_CID_STATIC_70.txt.tmp9", "g_0_CID_TELVO_70.labels.tsv.bak",
                              "g_0_CID_OTHER_70.txt", "g_0_CID_STATIC_x.txt"}) {
        write(other, "mine\n");
    }
    write("other.txt", "x y\ny z\nz x\n");
    const Outcome got = prep("static other.txt g");
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_NE(got.out.find("\nremoved 13 files of an earlier series: g_0_CID_STATIC_70.txt, "
                           "g_0_CID_TELVO_70.labels.csv, g_0_CID_TELVO_70.labels.json and 10 "
                           "more\n"),
              std::string::npos)
        << got.out;
    EXPECT_EQ(folderNames(),
              (std::vector<std::string>{"g.ids", "g.series", "g_0.txt", "g_0_CID_OTHER_70.txt",
                                        "g_0_CID_STATIC_70.txt.tmp9", "g_0_CID_STATIC_x.txt",
                                        "g_0_CID_TELVO_70.labels.tsv.bak", "g_1.txt", "in.txt",
                                        "other.txt"}));
}

// Files named like snapshots that no manifest lists may be the user's own (telvo-gen's
// series, raw snapshots named like it): refused unless --force. An input among them is
// never removed.
TEST_F(PrepRun, FilesNoManifestListsNeedForce) {
    write("g_0.txt", "1 2\n");
    write("g_1.txt", "1 3\n");
    write("g_2.txt", "2 3\n");
    write("in.txt", "a b\nb c\n");
    Outcome got = prep("static in.txt g");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err,
              "telvo-prep: g_0.txt and 2 more files are named like snapshots of series g but are "
              "not listed in g.series (telvo-prep did not write them); --force replaces or "
              "removes them, or choose another PREFIX\n");
    EXPECT_EQ(read("g_2.txt"), "2 3\n");
    EXPECT_FALSE(fs::exists(dir / "g.ids"));
    got = prep("static in.txt g --force");
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_NE(got.out.find("\nremoved 1 files of an earlier series: g_2.txt\n"), std::string::npos)
        << got.out;
    EXPECT_FALSE(fs::exists(dir / "g_2.txt"));

    write("s0.txt", "a b\nb c\n");
    write("s1.txt", "a b\n");
    write("s2.txt", "b c\n");
    ASSERT_EQ(prep("snapshots s0.txt s1.txt s2.txt s").status, 0);
    got = prep("static s_2.txt s --force");
    EXPECT_EQ(got.status, 2);
    EXPECT_EQ(got.err,
              "telvo-prep static: s_2.txt is an input of this run and would be removed as a file "
              "of an earlier series s; choose another PREFIX\n");
    EXPECT_TRUE(fs::exists(dir / "s_2.txt"));
}

TEST_F(PrepRun, StandardOutputThatCannotBeWrittenFailsTheRun) {
    write("in.txt", "a b\nb c\n");
    std::string hub;  // a series for --grow, whose note on standard error comes first
    for (int i = 1; i <= 2501; ++i) hub += "0 " + std::to_string(i) + "\n";
    write("hub.txt", hub);
    const std::string lost =
        "telvo-prep: cannot write the standard output: No space left on device\n";
    const std::pair<const char*, std::string> cases[] = {
        {"static hub.txt h",
         "telvo-prep: note: the series needs telvo --grow, beyond telvo's default capacities: "
         "node 0 has 2501 neighbours in hub.txt, more than telvo's 2500 (--max-degree 2500 "
         "drops the excess links of the heaviest nodes)\n" +
             lost},
        {"static in.txt g", lost},
        {"static --help", lost},
        {"--help", lost},
        {"back g 1 0.7", lost},
    };
    for (const auto& [args, err] : cases) {
        if (std::string(args).rfind("back", 0) == 0) {
            ASSERT_EQ(telvo("g_0.txt 1 0.7").status, 0);
        }
        const Outcome got = prep(args, "/dev/full");
        EXPECT_EQ(got.status, 1) << args;
        EXPECT_EQ(got.err, err) << args;
    }
}

}  // namespace
}  // namespace telvo::prep::test
