/*
 * Tracks open streams by wrapping fopen and fclose at link time, and gives the harnesses their
 * folder, input files and failure exit. A stream enters the set when its open succeeds and leaves
 * it at its fclose, so closeStreamsLeftOpen finds just the leftovers. Relative names given to
 * writeFile land in the scratch folder only after enterScratchFolder.
 */
#include "support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

extern "C" std::FILE* __real_fopen(const char* name, const char* mode);
extern "C" int __real_fclose(std::FILE* file);

namespace telvo::fuzz {

namespace {

std::set<std::FILE*>& openStreams() {
    static std::set<std::FILE*> streams;
    return streams;
}

std::string& scratchFolder() {
    static std::string folder;
    return folder;
}

// Every fuzzing process (one per job in fork mode) makes a folder; a normal end removes it.
void removeScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(scratchFolder(), ignored);
}

}  // namespace

void enterScratchFolder(const char* harness) {
    namespace fs = std::filesystem;
    const fs::path base =
        fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / (std::string("telvo_fuzz_") + harness + "_XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
        expectationFailed("cannot make the scratch folder " + pattern);
    }
    // This first use constructs the string before atexit registers the handler, so at exit it is
    // destroyed only after removeScratchFolder has read it.
    scratchFolder() = pattern;
    std::atexit(removeScratchFolder);
    // Text still buffered must leave now; after dup2 it would go to /dev/null.
    std::fflush(stdout);
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull < 0 || dup2(devNull, STDOUT_FILENO) < 0) expectationFailed("no /dev/null");
    close(devNull);
}

void writeFile(const std::string& name, std::string_view text) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) expectationFailed("cannot write " + name);
}

void closeStreamsLeftOpen() {
    // The real fclose, because the wrapped one erases from the set this loop walks, invalidating
    // its iterator.
    for (std::FILE* file : openStreams()) __real_fclose(file);
    openStreams().clear();
}

void expectationFailed(const std::string& what) {
    std::fprintf(stderr, "\n==== telvo fuzz expectation failed: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace telvo::fuzz

// The linker sends core's (and the harness's) fopen and fclose here (--wrap).
extern "C" std::FILE* __wrap_fopen(const char* name, const char* mode) {
    std::FILE* file = __real_fopen(name, mode);
    if (file != nullptr) telvo::fuzz::openStreams().insert(file);
    return file;
}

extern "C" int __wrap_fclose(std::FILE* file) {
    // Erased before the close, since a later fopen may return the same address.
    telvo::fuzz::openStreams().erase(file);
    return __real_fclose(file);
}
