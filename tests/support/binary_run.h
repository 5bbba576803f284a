// Test support for runs of the real binary: a fixture with a fresh temporary case folder in
// which telvo runs through popen, its standard output with the timing values masked, its exit
// status, and the community files it left.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace telvo::test {

using Files = std::map<std::string, std::string>;

struct Outcome {
    std::string out;
    int status;
};

// Replaces the value of every timing line ("Time taken = ", "Time = ", "Total time = ")
// by <t>, so that the rest of the output can be compared exactly.
std::string maskTimings(const std::string& out);

// A --grow run's standard output as the default run would print it: its N line shows the
// largest node id instead of the default bound 63732, and every id between the two is one
// more outlier (an id without neighbours) in the default run's maxOutliers line.
std::string asDefaultReport(const std::string& growOut);

// The whole content of a file ("" when it cannot be read).
std::string readAll(const std::filesystem::path& path);

class BinaryRun : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void write(const std::string& name, const std::string& text);
    // Empties the case folder, for a second series in the same case.
    void emptyFolder();
    // Runs telvo with the arguments in the case folder; the timing values are masked.
    Outcome run(const std::string& args);
    // Runs a shell command line in the case folder, likewise (a child that a signal ended
    // shows the shell's status, 128 + the signal).
    Outcome runCommand(const std::string& shellCommand);
    // Every community file in the case folder, by name.
    Files communityFiles();
    // Runs telvo with the arguments, then (its community files removed) with --grow before
    // them, and expects the same status, the same community files and the same standard
    // output up to the lines that follow the node-id bound (asDefaultReport). Returns the
    // default run's outcome; its community files are those left in the folder.
    Outcome runBothModes(const std::string& args);

    // Runs telvo without a shell, as a child whose files may grow to fileSizeLimit bytes at
    // most (RLIMIT_FSIZE, with SIGXFSZ ignored: a write beyond the limit fails with EFBIG, as
    // on a full disk; standard output goes through a pipe, which the limit does not bind).
    Outcome runLimited(const std::vector<std::string>& args, std::uint64_t fileSizeLimit);
    // Runs telvo without a shell, its standard output and standard error written to files
    // of the case folder, with the file size limit of runLimited binding every file it
    // writes, those two included; returns the exit status.
    int runToFiles(const std::vector<std::string>& args, const std::string& outName,
                   const std::string& errName, std::uint64_t fileSizeLimit);
    // Starts telvo without a shell, its standard output thrown away; returns its process id.
    pid_t start(const std::vector<std::string>& args);
#ifdef TELVO_GEN_BINARY
    // telvo-gen's series in the case folder as w_0.txt, w_1.txt, ... (for the suites that
    // are given the generator)
    void generate(const std::string& options) {
        const std::string command = "'" TELVO_GEN_BINARY "' --quiet " + options + " --out '" +
                                    dir.string() + "' --prefix w";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
#endif

    std::filesystem::path dir;
};

}  // namespace telvo::test
