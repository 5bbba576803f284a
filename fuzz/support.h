// What both harnesses share: a private scratch folder, a silenced standard output, the
// registry of open streams, and the way a broken expectation is reported to libFuzzer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace telvo::fuzz {

// Makes a private scratch folder (on /dev/shm when it exists, removed at exit), makes it the
// working directory and sends standard output to /dev/null; call once, from LLVMFuzzerInitialize.
void enterScratchFolder(const char* harness);

void writeFile(const std::string& name, std::string_view text);

// Closes every stream core opened and left open (a fatal error throws past its fclose).
void closeStreamsLeftOpen();

// Reports a broken expectation on standard error and aborts, which libFuzzer records as a
// crash with the input that caused it.
[[noreturn]] void expectationFailed(const std::string& what);

}  // namespace telvo::fuzz
