// telvo-file-limit counts the items it reads: every base-file pair in each of its four
// passes, and every change record.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/test_store.h"

namespace telvo {
namespace {

std::string run(const std::string& command) {
    std::string out;
    std::FILE* pipe = popen(command.c_str(), "r");
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    EXPECT_EQ(pclose(pipe), 0) << command;
    return out;
}

// The base file of telvo --grow holds ids above the default mode's limit (63732): the file
// work is every pair all the same.
TEST(FileLimit, CountsBasePairsWithIdsOfAnySize) {
    const std::string base = test::writeTempFile("f_0.txt", "1 2\n70000 70001\n3 1000000\n");
    test::writeTempFile("f_1.txt", "5 6\n-5 0\n");
    const std::string out =
        run("cd " + test::tempDir() + " && " TELVO_FILE_LIMIT_BINARY " f_0.txt 1 .");
    EXPECT_NE(out.find("\nitems 14\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace telvo
