#include "store/fail.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "store/speed.h"

namespace telvo {

namespace {

const std::chrono::steady_clock::time_point processStart = std::chrono::steady_clock::now();

// After the message: the process ends (or, in fuzz builds, the harness takes the exception).
[[noreturn]] void endRun(std::string_view message) {
    // no worker may still read what the process releases on its way out
    endAhead();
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

namespace {

// For reading: a named pipe without a writer would hold the open for ever, and a device or
// a pipe may never end (/dev/zero), so only a regular file is taken. The open does not wait
// for a writer (O_NONBLOCK, cleared again for the reads); a link is followed, so a name that
// leads to standard input redirected from a regular file stands for that file.
std::FILE* openRegularForReading(const char* fileName) {
    const int descriptor = open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) refuseToOpen(fileName, std::strerror(errno));
    struct stat info {};
    const char* refusal = nullptr;
    if (fstat(descriptor, &info) != 0) {
        refusal = std::strerror(errno);
    } else if (S_ISDIR(info.st_mode)) {
        // A directory opens for reading, but every read then fails, which the readers would
        // take for an empty file.
        refusal = "it is a directory";
    } else if (!S_ISREG(info.st_mode)) {
        refusal = "it is not a regular file: a named pipe, a device or a socket";
    }
    if (refusal != nullptr) {
        close(descriptor);
        refuseToOpen(fileName, refusal);
    }
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags >= 0) fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = fdopen(descriptor, "r");
    if (file == nullptr) {
        close(descriptor);
        refuseToOpen(fileName, std::strerror(errno));
    }
    return file;
}

}  // namespace

std::FILE* initOpenFile(const char* fileName, const char* mode) {
    if (std::strcmp(mode, "read") == 0 || std::strcmp(mode, "rt") == 0) {
        return openRegularForReading(fileName);
    }
    if (std::strcmp(mode, "write") != 0 && std::strcmp(mode, "wt") != 0) {
        printErrorAndExit(std::string("Error: ") + mode + " is incorrect in initOpenFile()");
    }
    std::FILE* file = std::fopen(fileName, "w");
    if (file == nullptr) refuseToOpen(fileName, std::strerror(errno));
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
