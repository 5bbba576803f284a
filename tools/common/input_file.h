// A user's file opened for reading as the tools read every input: a regular file only (a
// named pipe that never gets a writer would block the tool for ever, a device such as
// /dev/zero or a pipe that never ends would be read until memory runs out; the open does
// not wait, so a named pipe is refused at once; a link is followed, so /dev/stdin redirected
// from a regular file stands for that file), and decompressed on the fly when its first bytes are
// those of gzip, bzip2, xz or zstd data, the way SNAP and most archives ship their files. gzip goes
// through zlib when the tools were built with it; the others, and gzip without zlib, through the
// system's decompressor (`xz -dc` and so on), whose absence is named in the error.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "common/input_error.h"

namespace telvo::common {

// The file could not be opened as an input; why says what stopped it ("No such file or
// directory", "it is a directory", ...). what() is "PATH: cannot open: why".
struct CannotOpen : InputError {
    CannotOpen(const std::string& path, std::string reason)
        : InputError(path + ": cannot open: " + reason), why(std::move(reason)) {}
    std::string why;
};

enum class Compression : std::uint8_t { None, Gzip, Bzip2, Xz, Zstd };

// "gzip", "bzip2", "xz", "zstd" ("" for None).
const char* compressionName(Compression compression);

// What identifies the file's content between two readings of it.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

class InputFile {
public:
    // Throws CannotOpen for a file that is missing, unreadable or not a regular file, and
    // InputError for an archive no decompressor here reads (a zip file, a missing xz).
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Up to size bytes of the (decompressed) content; 0 at its end. Throws InputError naming
    // the file when a read fails or the compressed data is damaged or cut short.
    std::size_t read(char* buffer, std::size_t size);

    Compression compression() const { return compression_; }
    const FileStamp& stamp() const { return stamp_; }
    // Whether the file still has the stamp it had when it was opened.
    bool unchanged() const;
    const std::string& path() const { return path_; }

    struct Decoder;  // the decompressor at work, if any

private:
    std::string path_;
    int fd_ = -1;
    Compression compression_ = Compression::None;
    FileStamp stamp_;
    std::unique_ptr<Decoder> decoder_;
};

// The whole (decompressed) content of an input file, read through InputFile.
std::string readWholeInput(const std::string& path);

// Opens path for reading ("rb"), a regular file only, without decompressing it. On failure
// returns null and sets why to the reason: the system's ("No such file or directory"), "it is
// a directory", or "it is not a regular file (a named pipe, a device or a socket)". Each
// reader words its own message around why.
std::FILE* openInputFile(const std::string& path, std::string& why);

// The whole content of an open input. With stopAtBinary the read stops after the first
// block that holds a byte no text holds (NUL or another control character but tab, line
// feed, carriage return, vertical tab and form feed), so that a large binary file is refused
// after its first block instead of being read whole; what was read is returned, and the
// caller's own check of the text then names that byte. False when a read fails.
bool readOpenInput(std::FILE* file, std::string& text, bool stopAtBinary);

// The same through an InputFile, so that compressed files are read too; throws InputError
// naming the file when a read fails.
std::string readInput(InputFile& file, bool stopAtBinary);

}  // namespace telvo::common
