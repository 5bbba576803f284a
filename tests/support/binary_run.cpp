#include "support/binary_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace telvo::test {

namespace fs = std::filesystem;

std::string maskTimings(const std::string& out) {
    std::string masked;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        for (const char* label : {"Time taken = ", "Time = ", "Total time = "}) {
            const std::string prefix = label;
            if (line.rfind(prefix, 0) == 0 && line.size() > prefix.size() && line.back() == 's' &&
                line.find_first_not_of("0123456789.e+-", prefix.size()) == line.size() - 1) {
                line = prefix + "<t>s";
            }
        }
        masked += line + (lines.eof() ? "" : "\n");
    }
    return masked;
}

void BinaryRun::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    dir = fs::temp_directory_path() / ("telvo_e2e_" + std::to_string(getpid()) + "_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
}

void BinaryRun::TearDown() {
    // A case may have taken permissions away; give them back so that the folder can go.
    std::error_code ignored;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (const auto& entry : fs::recursive_directory_iterator(dir, ignored)) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(dir);
}

void BinaryRun::write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
}

Outcome BinaryRun::run(const std::string& args) {
    const std::string command = "cd '" + dir.string() + "' && '" TELVO_BINARY "' " + args;
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    const int status = pclose(pipe);
    return {maskTimings(out), WEXITSTATUS(status)};
}

Files BinaryRun::communityFiles() {
    Files files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.find("_CID_TELVO_") == std::string::npos || !entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        files[name] = text.str();
    }
    return files;
}

}  // namespace telvo::test
