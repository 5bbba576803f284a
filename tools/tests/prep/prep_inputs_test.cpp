// The inputs telvo-prep is given as users hold them, end to end with the real binary: files
// compressed as archives ship them, named pipes and devices in place of files, and the line
// ends, layouts and formats that are no plain edge list.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/end_to_end.h"

namespace telvo::prep::test {
namespace {

namespace fs = std::filesystem;

using tools::test::Outcome;

bool have(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

class PrepInputs : public tools::test::CaseFolderTest {
protected:
    PrepInputs() : CaseFolderTest("telvo-prep-inputs-") {}

    int shell(const std::string& command) {
        return std::system(("cd '" + dir.string() + "' && " + command).c_str());
    }
    // telvo-prep with args, in the folder, bounded in time: a run that hangs fails the test.
    Outcome prep(const std::string& args, const std::string& env = "") {
        const int raw = shell("timeout 20 env " + env + " '" + std::string(TELVO_PREP_BINARY) +
                              "' " + args + " >.stdout 2>.stderr </dev/null");
        Outcome o{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read(".stdout"), read(".stderr")};
        fs::remove(dir / ".stdout");
        fs::remove(dir / ".stderr");
        return o;
    }
};

// Two K4 joined by an edge, as a SNAP file writes it (0-based, both orientations).
const char* const SNAP_TEXT =
    "# Undirected graph\n# FromNodeId\tToNodeId\n"
    "0\t1\n0\t2\n0\t3\n1\t0\n1\t2\n1\t3\n2\t0\n2\t1\n2\t3\n3\t0\n3\t1\n3\t2\n3\t4\n"
    "4\t3\n4\t5\n4\t6\n4\t7\n5\t4\n5\t6\n5\t7\n6\t4\n6\t5\n6\t7\n7\t4\n7\t5\n7\t6\n";

struct Compressor {
    const char* name;
    const char* program;  // compresses standard input to standard output
    const char* suffix;
    const char* cutReason;  // what the message on data cut short says (bzip2's first line of
                            // standard error is empty, and its reason was lost)
};

const Compressor COMPRESSORS[] = {
    {"gzip", "gzip -c", ".gz", "ends before its end"},
    {"bzip2", "bzip2 -c", ".bz2", "(bzip2: Compressed file ends unexpectedly;)"},
    {"xz", "xz -c", ".xz", "(xz: (stdin): Unexpected end of input)"},
    {"zstd", "zstd -q -c", ".zst", "premature end)"},
};

void PrintTo(const Compressor& c, std::ostream* os) { *os << c.name; }

class CompressedInputs : public PrepInputs, public ::testing::WithParamInterface<Compressor> {};

// A compressed edge list gives the series its plain text gives, byte for byte; telvo-prep
// once refused a .txt.gz as "a NUL byte".
TEST_P(CompressedInputs, ReadAsThePlainFile) {
    const Compressor& c = GetParam();
    if (!have(std::string(c.program).substr(0, std::string(c.program).find(' '))))
        GTEST_SKIP() << c.name << " is not installed";
    write("g.txt", SNAP_TEXT);
    const std::string packed = std::string("g.txt") + c.suffix;
    ASSERT_EQ(shell(std::string(c.program) + " g.txt >" + packed), 0);
    const Outcome plain = prep("static g.txt plain");
    const Outcome compressed = prep("static " + packed + " packed");
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(compressed.status, 0) << compressed.err;
    EXPECT_EQ(compressed.err, "");
    EXPECT_EQ(read("packed_0.txt"), read("plain_0.txt"));
    EXPECT_EQ(read("packed_1.txt"), "");
    EXPECT_EQ(read("packed.ids"), read("plain.ids"));
    EXPECT_EQ(compressed.out.substr(0, compressed.out.find('\n')),
              packed + ": 26 edge lines, 2 comment lines");

    // Cut short, the data is refused, naming the file, and nothing is written.
    const std::string whole = read(packed);
    write("cut" + std::string(c.suffix), whole.substr(0, whole.size() / 2));
    const Outcome cut = prep("static cut" + std::string(c.suffix) + " cut");
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.err.rfind("telvo-prep: cut" + std::string(c.suffix) + ": ", 0), 0u) << cut.err;
    EXPECT_NE(cut.err.find(c.cutReason), std::string::npos) << cut.err;
    EXPECT_FALSE(fs::exists(dir / "cut_0.txt"));
}

INSTANTIATE_TEST_SUITE_P(Formats, CompressedInputs, ::testing::ValuesIn(COMPRESSORS),
                         [](const auto& info) { return std::string(info.param.name); });

// telvo-eval reads a user's files through the same opening: a compressed cover and truth
// score as the plain ones.
TEST_F(PrepInputs, EvalScoresCompressedCoversAsThePlainOnes) {
    write("found.txt", "a b c\nc d e\n");
    write("truth.txt", "a b c\nd e\n");
    ASSERT_EQ(shell("gzip -c found.txt >found.txt.gz && gzip -c truth.txt >truth.gz"), 0);
    const auto score = [&](const std::string& args) {
        const int raw = shell("timeout 20 '" + std::string(TELVO_EVAL_BINARY) + "' score " + args +
                              " >.stdout 2>.stderr </dev/null");
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 0) << read(".stderr");
        return read(".stdout");
    };
    const std::string plain = score("found.txt truth.txt");
    EXPECT_NE(plain, "");
    EXPECT_EQ(score("found.txt.gz truth.gz"), plain);
}

// Without the decompressor on the PATH the error names it and its package.
TEST_F(PrepInputs, MissingDecompressorIsNamed) {
    if (!have("xz")) GTEST_SKIP() << "xz is not installed";
    write("g.txt", SNAP_TEXT);
    ASSERT_EQ(shell("xz -c g.txt >g.txt.xz"), 0);
    const Outcome o = prep("static g.txt.xz g", "PATH=/nonexistent");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err,
              "telvo-prep: g.txt.xz: xz-compressed data, which is read with xz, and xz is not "
              "installed (Debian's package xz-utils); install it or decompress the file first\n");
}

// A named pipe with no writer once hung telvo-prep for ever, and /dev/zero grew it to
// gigabytes: what is not a regular file is refused at once, and a zip archive is named.
TEST_F(PrepInputs, WhatIsNoRegularFileIsRefusedAtOnce) {
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    write("a.zip", std::string("PK\x03\x04", 4) + "rest");
    const struct {
        const char* args;
        const char* err;
    } cases[] = {
        {"static pipe g",
         "telvo-prep: pipe: cannot open: it is not a regular file (a named pipe, a device or a "
         "socket)\n"},
        {"static /dev/zero g",
         "telvo-prep: /dev/zero: cannot open: it is not a regular file (a named pipe, a device or "
         "a socket)\n"},
        {"snapshots pipe pipe g",
         "telvo-prep: pipe: cannot open: it is not a regular file (a named pipe, a device or a "
         "socket)\n"},
        {"temporal pipe g --snapshots 1",
         "telvo-prep: pipe: cannot open: it is not a regular file (a named pipe, a device or a "
         "socket)\n"},
        {"static a.zip g",
         "telvo-prep: a.zip: a zip archive, which holds files rather than one text; unzip it "
         "and give the file inside\n"},
    };
    for (const auto& c : cases) {
        const Outcome o = prep(c.args);
        EXPECT_EQ(o.status, 1) << c.args;
        EXPECT_EQ(o.err, c.err) << c.args;
        EXPECT_FALSE(fs::exists(dir / "g_0.txt")) << c.args;
    }
}

// ---- files as researchers download them: what the run makes of each ----------------------

struct UserFile {
    const char* name;
    std::string text;
    const char* args;  // after "telvo-prep", on in.txt
    int status;
    const char* out;  // a line the summary holds (status 0)
    const char* err;  // a text standard error holds
};

void PrintTo(const UserFile& c, std::ostream* os) { *os << c.name; }

std::string repeated(const std::string& block, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += block;
    return text;
}

// Tab-separated author pairs, every name on several lines.
const std::string AUTHORS =
    repeated("KUHN, R\tSMITH, J\nSMITH, J\tDOE, A B\nDOE, A B\tKUHN, R\n", 4);
const std::string TEAMS =
    repeated("Clemson,Duke\nDuke,Florida State\nFlorida State,Clemson\nClemson,Maryland\n", 3);

const UserFile USER_FILES[] = {
    // One line of a single name made the whole file blank-separated.
    {"LoneNameInTabbedNames", AUTHORS + "LONELY, A\n" + AUTHORS, "static in.txt g", 0,
     "nodes = 3\n",
     "in.txt: fields are split at tabs, as on 24 of the 25 lines; 1 line holds no tab (line "
     "13) and so no edge there"},
    // A header of words that stand nowhere else became an edge.
    {"TeamHeader", "team1,team2\n" + TEAMS, "static in.txt g", 0, "nodes = 4\n",
     "in.txt:1: read as a column header and left out (its two labels stand on no other line; "
     "--header no reads it as an edge): team1,team2"},
    {"TeamHeaderKept", "team1,team2\n" + TEAMS, "static in.txt g --header no", 0, "nodes = 6\n",
     ""},
    // Old Mac line ends: one comment line, no edge, exit 0.
    {"LoneCarriageReturns", "# karate\r1 2\r1 3\r2 3\r3 4\r", "static in.txt g", 0, "edges = 4\n",
     "in.txt: lines end in lone carriage returns (an old Mac file)"},
    {"GmlFile", "graph [\n  node [\n    id 0\n  ]\n]\n", "static in.txt g", 1, "",
     "telvo-prep: in.txt: a GML file, not an edge list; give the graph to the Python package, "
     "telvo.run(networkx.read_gml(\"in.txt\"))"},
    // Millisecond times with a ttl in years: "2y" was read as seconds' worth.
    {"MillisecondTimes",
     "a b 1000000000000\nb c 1100000000000\nc d 1200000000000\nd a 1300000000000\n",
     "temporal in.txt g --snapshots 1 --ttl 5y", 0,
     "1         g_1.txt  1300000000000  2         3      2",
     "in.txt: times taken as Unix time in milliseconds (the largest, 1300000000000, is "
     "2011-03-13T07:06:40Z so read), so --ttl 5y is 157680000000 of them; --time-unit "
     "s|ms|us|ns sets the unit"},
    {"TimeUnitGiven",
     "a b 1000000000000\nb c 1100000000000\nc d 1200000000000\nd a 1300000000000\n",
     "temporal in.txt g --snapshots 1 --ttl 5y --time-unit s", 0,
     "1         g_1.txt  1300000000000  2         2      1", ""},
    {"ExponentTime", "a b 1e-400\nb c 2e-400\n", "temporal in.txt g --snapshots 1", 1, "",
     "telvo-prep: in.txt:1: '1e-400' has more than 19 digits when written out, more than "
     "telvo-prep keeps exactly; give the times in plain digits"},
    {"HugeExponentTime", "a b 5\nb c 1e400\n", "temporal in.txt g --snapshots 1", 1, "",
     "telvo-prep: in.txt:2: '1e400' has more than 19 digits when written out"},
};

class UserFiles : public PrepInputs, public ::testing::WithParamInterface<UserFile> {};

TEST_P(UserFiles, ReadAsMeant) {
    const UserFile& c = GetParam();
    write("in.txt", c.text);
    const Outcome o = prep(c.args);
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_NE(o.out.find(c.out), std::string::npos) << o.out;
    EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
    if (c.status != 0) {
        EXPECT_FALSE(fs::exists(dir / "g_0.txt"));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, UserFiles, ::testing::ValuesIn(USER_FILES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace telvo::prep::test
