// What the end-to-end tests of the companion tools share: they run the real binaries in a
// folder of their own per case and read back what the run left.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

namespace telvo::tools::test {

// A run's exit status (-1 when it did not exit) and what it wrote to its two streams.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// The whole file, byte for byte (empty when it cannot be read).
inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every regular file below folder (relative name -> content).
inline std::map<std::string, std::string> filesBelow(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[std::filesystem::relative(entry.path(), folder).string()] = slurp(entry.path());
        }
    }
    return files;
}

// An empty folder for the running case, below the temporary folder: prefix, this process's
// id and the case's suite and name (a parameterised case's '/' as '_'), so that cases that
// ctest runs side by side never meet.
inline std::filesystem::path caseFolder(const std::string& prefix) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / (prefix + std::to_string(getpid()) + "_" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// A fixture whose every case works in a folder of its own, caseFolder(prefix), removed when
// the case ends.
class CaseFolderTest : public ::testing::Test {
protected:
    explicit CaseFolderTest(std::string prefix) : prefix_(std::move(prefix)) {}
    void SetUp() override { dir = caseFolder(prefix_); }
    void TearDown() override { std::filesystem::remove_all(dir); }

    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    std::string read(const std::string& name) const { return slurp(dir / name); }

    std::filesystem::path dir;

private:
    std::string prefix_;
};

}  // namespace telvo::tools::test
