// The floor every layer stands on: the fatal exit, the file opener, the clock and the
// console line helpers. Nothing here knows about graphs or communities.
#pragma once

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string_view>

namespace telvo {

// Exit statuses of the process.
constexpr int EXIT_COMPLETE = 0;
constexpr int EXIT_FATAL = 1;
constexpr int EXIT_USAGE = 2;

// Writes the message as one line on standard output and ends the process with EXIT_FATAL.
// Nothing is unwound: files already closed stay as they are.
[[noreturn]] void printErrorAndExit(std::string_view message);

#ifdef TELVO_FATAL_THROWS
// Fuzz builds only: printErrorAndExit throws this (after printing the message) instead of
// ending the process, so that a harness can go on with its next input. The store is left as
// the error found it and must be reset before it is used again.
struct FatalError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
#endif

// The end of the run for a file that cannot be opened: standard error names the file and the
// reason, standard output gets the opener's one line.
[[noreturn]] void refuseToOpen(const char* fileName, const char* reason);

// Opens a file in text mode. Mode words: "read"/"rt" and "write"/"wt". Never returns null.
// For reading it takes a regular file only (a named pipe is refused without waiting for a
// writer, a device or a directory at once), through any link.
std::FILE* initOpenFile(const char* fileName, const char* mode);

// Whole milliseconds since the process started.
std::uint64_t clockMs();

// Seconds between two clock readings, as the console prints them.
inline double secondsBetween(std::uint64_t startMs, std::uint64_t endMs) {
    return static_cast<double>(endMs - startMs) / 1000.0;
}

// The end of the run when standard output has lost a write (a full disk, a closed pipe): one
// line on standard error, status EXIT_FATAL. A run that went on would exit 0 without its
// report.
[[noreturn]] void consoleFailed();

// Checks standard output after a flush: the stream's state, and the C stream's error flag,
// which a clear() of the stream does not reset. Reads two flags; no system call.
inline void checkConsole() {
    const bool streamFailed = std::cout.rdbuf() != nullptr && !std::cout;
    if (streamFailed || std::ferror(stdout) != 0) [[unlikely]] {
        consoleFailed();
    }
}

// Flushes standard output and checks it, for the end of the run.
void flushConsole();

// One console line "label value", ended by a flushing line break.
template <typename T>
void printLabel(std::string_view label, const T& value) {
    std::cout << label << value << std::endl;
    checkConsole();
}

// One console line "label <seconds>s".
inline void printTime(std::string_view label, std::uint64_t startMs, std::uint64_t endMs) {
    std::cout << label << secondsBetween(startMs, endMs) << "s" << std::endl;
    checkConsole();
}

// A stage banner: the title framed by two lines of plus signs of the same width.
void printBanner(std::string_view title);

// One plain console line.
inline void printLine(std::string_view text) {
    std::cout << text << std::endl;
    checkConsole();
}

}  // namespace telvo
