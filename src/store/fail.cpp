#include "store/fail.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

namespace telvo {

namespace {

const std::chrono::steady_clock::time_point processStart = std::chrono::steady_clock::now();

// After the message: the process ends (or, in fuzz builds, the harness takes the exception).
[[noreturn]] void endRun(std::string_view message) {
#ifdef TELVO_FATAL_THROWS
    throw FatalError(std::string(message));
#else
    static_cast<void>(message);
    std::exit(EXIT_FATAL);
#endif
}

}  // namespace

void printErrorAndExit(std::string_view message) {
    std::cout << message << std::endl;
    endRun(message);
}

void consoleFailed() {
    // Taken at once: the failed write is the last call that set it (unless a line printed
    // without a check failed earlier, when a later call may have set it again).
    const int error = errno;
    std::string line = "Error: can not write standard output";
    if (error != 0) line += std::string(" (") + std::strerror(error) + ")";
    line += "; the run stops here, and the community files written so far are complete";
    std::cerr << line << std::endl;
    endRun(line);
}

void flushConsole() {
    std::cout.flush();
    std::fflush(stdout);
    checkConsole();
}

void refuseToOpen(const char* fileName, const char* reason) {
    // Standard output keeps its one line; standard error says which file and why.
    std::cerr << "Error: can not open " << fileName << " (" << reason << ")" << std::endl;
    printErrorAndExit("Error: Can not open input file in initOpenFile()");
}

std::FILE* initOpenFile(const char* fileName, const char* mode) {
    const char* openMode = nullptr;
    if (std::strcmp(mode, "read") == 0 || std::strcmp(mode, "rt") == 0) {
        openMode = "r";
    } else if (std::strcmp(mode, "write") == 0 || std::strcmp(mode, "wt") == 0) {
        openMode = "w";
    } else {
        printErrorAndExit(std::string("Error: ") + mode + " is incorrect in initOpenFile()");
    }
    std::FILE* file = std::fopen(fileName, openMode);
    if (file == nullptr) refuseToOpen(fileName, std::strerror(errno));
    // A directory opens for reading, but every read then fails, which the readers would take
    // for an empty file.
    struct stat info {};
    if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(file);
        refuseToOpen(fileName, "it is a directory");
    }
    return file;
}

std::uint64_t clockMs() {
    auto elapsed = std::chrono::steady_clock::now() - processStart;
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void printBanner(std::string_view title) {
    const std::string frame(title.size(), '+');
    printLine(frame);
    printLine(title);
    printLine(frame);
}

}  // namespace telvo
