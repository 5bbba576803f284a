// The opening of an input file for the companion tools' readers. An input must be a regular
// file: a named pipe without a writer would hold the open (and the tool) for ever, and a
// device such as /dev/zero or a pipe that never ends would be read until memory runs out.
// The open does not wait (O_NONBLOCK, then cleared), so a named pipe is refused at once; a
// link is followed, so /dev/stdin redirected from a regular file stands for that file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace telvo::common {

// Opens path for reading ("rb"). On failure returns null and sets why to the reason: the
// system's ("No such file or directory"), "it is a directory", or "it is not a regular file
// (a named pipe, a device or a socket)". Each reader words its own message around why.
std::FILE* openInputFile(const std::string& path, std::string& why);

// The whole content of an open input. With stopAtBinary the read stops after the first
// block that holds a byte no text holds (NUL or another control character but tab, line
// feed, carriage return, vertical tab and form feed), so that a large binary file is refused
// after its first block instead of being read whole; what was read is returned, and the
// caller's own check of the text then names that byte. False when a read fails.
bool readOpenInput(std::FILE* file, std::string& text, bool stopAtBinary);

// An output of a run that is one of its inputs under some name: a hard link, a symbolic link
// that leads to it, the same path. Files are compared by device and inode, links followed.
struct SameFile {
    std::size_t output;  // index in outputs
    std::size_t input;   // index in inputs
};

// The first output that is one of the inputs; none when no output exists or none is one.
// A run checks its outputs (and the files it would remove) before it writes anything.
std::optional<SameFile> outputThatIsAnInput(const std::vector<std::string>& inputs,
                                            const std::vector<std::string>& outputs);

}  // namespace telvo::common
