#include "common/input_file.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#ifdef TELVO_HAVE_ZLIB
#include <zlib.h>
#endif

extern char** environ;

namespace telvo::common {

namespace {

constexpr std::size_t MAGIC_BYTES = 6;             // the longest signature read (xz)
constexpr std::size_t COMPRESSED_CHUNK = 1 << 18;  // compressed bytes read at a time
constexpr std::size_t MESSAGE_BYTES = 300;         // a decompressor's message kept

struct Decompressor {
    Compression kind;
    const char* program;  // what runs it without zlib
    const char* package;  // Debian's package of the program
};

constexpr Decompressor DECOMPRESSORS[] = {
    {Compression::Gzip, "gzip", "gzip"},
    {Compression::Bzip2, "bzip2", "bzip2"},
    {Compression::Xz, "xz", "xz-utils"},
    {Compression::Zstd, "zstd", "zstd"},
};

const Decompressor& decompressorOf(Compression kind) {
    for (const Decompressor& d : DECOMPRESSORS) {
        if (d.kind == kind) return d;
    }
    return DECOMPRESSORS[0];
}

bool startsWith(const unsigned char* bytes, std::size_t got, const char* magic, std::size_t n) {
    return got >= n && std::memcmp(bytes, magic, n) == 0;
}

// The compression the first bytes of a file announce; throws for archives of several files.
Compression sniff(const unsigned char* b, std::size_t got, const std::string& path) {
    if (startsWith(b, got, "\x1f\x8b", 2)) return Compression::Gzip;
    if (startsWith(b, got, "BZh", 3) && got > 3 && b[3] >= '1' && b[3] <= '9')
        return Compression::Bzip2;
    if (startsWith(b, got,
                   "\xfd"
                   "7zXZ\0",
                   6))
        return Compression::Xz;
    if (startsWith(b, got, "\x28\xb5\x2f\xfd", 4)) return Compression::Zstd;
    if (startsWith(b, got, "PK\x03\x04", 4)) {
        throw InputError(path +
                         ": a zip archive, which holds files rather than one text; unzip it "
                         "and give the file inside");
    }
    return Compression::None;
}

constexpr std::size_t READ_BLOCK = std::size_t{1} << 16;

bool isBinaryByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') ||
           byte == 0x7f;
}

FileStamp stampOf(const struct stat& info) {
    return {info.st_dev, info.st_ino, info.st_size,
            std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec};
}

[[noreturn]] void readFailed(const std::string& path, int error) {
    throw InputError(path + ": cannot read: " + std::strerror(error));
}

// Reads from a descriptor, retrying interrupted reads; throws on failure.
std::size_t readSome(int fd, char* buffer, std::size_t size, const std::string& path) {
    while (true) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) readFailed(path, errno);
    }
}

}  // namespace

const char* compressionName(Compression compression) {
    return compression == Compression::None ? "" : decompressorOf(compression).program;
}

struct InputFile::Decoder {
    virtual ~Decoder() = default;
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
};

namespace {

#ifdef TELVO_HAVE_ZLIB
// gzip through zlib, every member of a concatenated file in turn.
class ZlibDecoder : public InputFile::Decoder {
public:
    ZlibDecoder(int fd, const std::string& path) : fd_(fd), path_(path), in_(COMPRESSED_CHUNK) {
        if (inflateInit2(&z_, 15 + 16) != Z_OK) damaged("zlib cannot start");
    }
    ~ZlibDecoder() override { inflateEnd(&z_); }

    std::size_t read(char* buffer, std::size_t size) override {
        if (done_) return 0;
        z_.next_out = reinterpret_cast<Bytef*>(buffer);
        z_.avail_out = static_cast<uInt>(std::min<std::size_t>(size, UINT32_MAX));
        while (true) {
            const auto produced =
                static_cast<std::size_t>(reinterpret_cast<char*>(z_.next_out) - buffer);
            if (produced > 0) return produced;
            if (z_.avail_in == 0 && !refill()) {
                if (!betweenMembers_) cut();
                done_ = true;
                return 0;
            }
            if (betweenMembers_) {
                // Another member follows, or zeros that pad the file out.
                if (z_.next_in[0] == 0) {
                    ++z_.next_in;
                    --z_.avail_in;
                    continue;
                }
                if (z_.next_in[0] != 0x1f) trailing();
                betweenMembers_ = false;
            }
            const int status = inflate(&z_, Z_NO_FLUSH);
            if (status == Z_STREAM_END) {
                inflateReset(&z_);
                betweenMembers_ = true;
            } else if (status != Z_OK && status != Z_BUF_ERROR) {
                damaged(z_.msg != nullptr ? z_.msg : "inflate failed");
            }
        }
    }

private:
    bool refill() {
        const std::size_t got = readSome(fd_, in_.data(), in_.size(), path_);
        z_.next_in = reinterpret_cast<Bytef*>(in_.data());
        z_.avail_in = static_cast<uInt>(got);
        return got > 0;
    }
    [[noreturn]] void damaged(const std::string& why) {
        throw InputError(path_ + ": damaged gzip data (" + why + ")");
    }
    [[noreturn]] void cut() {
        throw InputError(path_ + ": the gzip data ends before its end (a download cut short?)");
    }
    [[noreturn]] void trailing() {
        throw InputError(path_ + ": bytes after the end of the gzip data that are no gzip data");
    }

    int fd_;
    const std::string& path_;
    std::vector<char> in_;
    z_stream z_{};
    bool betweenMembers_ = false;
    bool done_ = false;
};
#endif

// A decompressor of the system, the file on its standard input, its output read from a pipe.
// A decompressor left running when the reader stops early is killed and reaped.
class ProcessDecoder : public InputFile::Decoder {
public:
    ProcessDecoder(int fd, const std::string& path, const Decompressor& d)
        : path_(path), program_(d.program) {
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) readFailed(path, errno);
        messages_ = std::tmpfile();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fd, 0);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        if (messages_ != nullptr) posix_spawn_file_actions_adddup2(&actions, fileno(messages_), 2);
        std::string program = d.program;
        std::string option = "-dc";
        char* argv[] = {program.data(), option.data(), nullptr};
        const int error = posix_spawnp(&pid_, d.program, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        out_ = pipeFds[0];
        if (error != 0) {
            pid_ = -1;
            cleanUp();
            if (error == ENOENT) {
                throw InputError(path + ": " + d.program + "-compressed data, which is read with " +
                                 d.program + ", and " + d.program +
                                 " is not installed (Debian's package " + d.package +
                                 "); install it or decompress the file first");
            }
            throw InputError(path + ": cannot start " + d.program + ": " + std::strerror(error));
        }
    }
    ~ProcessDecoder() override {
        if (pid_ > 0) ::kill(pid_, SIGKILL);
        cleanUp();
    }

    std::size_t read(char* buffer, std::size_t size) override {
        if (out_ < 0) return 0;
        const std::size_t got = readSome(out_, buffer, size, path_);
        if (got > 0) return got;
        ::close(out_);
        out_ = -1;
        const int status = reap();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            throw InputError(path_ + ": " + program_ + " could not decompress it" + message());
        }
        return 0;
    }

private:
    int reap() {
        int status = 0;
        while (pid_ > 0 && ::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }
    // The first line with text that the decompressor wrote on its standard error, after
    // ": " (bzip2 begins its report with an empty line).
    std::string message() {
        if (messages_ == nullptr) return "";
        char text[MESSAGE_BYTES] = {};
        std::rewind(messages_);
        while (std::fgets(text, sizeof text, messages_) != nullptr) {
            std::string line = text;
            // The rest of a line longer than the buffer is no line of its own.
            if (!line.empty() && line.back() != '\n') {
                for (int c = 0; c != EOF && c != '\n';) c = std::fgetc(messages_);
            }
            const std::size_t first = line.find_first_not_of(" \t\r\n");
            if (first == std::string::npos) continue;
            line = line.substr(first, line.find_last_not_of(" \t\r\n") - first + 1);
            for (char& c : line) {
                if (static_cast<unsigned char>(c) < 0x20) c = '?';
            }
            return " (" + line + ")";
        }
        return "";
    }
    void cleanUp() {
        if (out_ >= 0) ::close(out_);
        out_ = -1;
        reap();
        if (messages_ != nullptr) std::fclose(messages_);
        messages_ = nullptr;
    }

    const std::string& path_;
    const char* program_;
    pid_t pid_ = -1;
    int out_ = -1;
    std::FILE* messages_ = nullptr;
};

}  // namespace

InputFile::InputFile(const std::string& path) : path_(path) {
    std::string why;
    std::FILE* file = openInputFile(path, why);
    if (file == nullptr) throw CannotOpen(path, why);
    // The descriptor is read directly from here on; the stream only carried the checks.
    fd_ = ::dup(fileno(file));
    std::fclose(file);
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0) {
        const std::string reason = std::strerror(errno);
        if (fd_ >= 0) ::close(fd_);
        throw CannotOpen(path, reason);
    }
    ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
    stamp_ = stampOf(info);
    unsigned char magic[MAGIC_BYTES] = {};
    const std::size_t got = readSome(fd_, reinterpret_cast<char*>(magic), sizeof magic, path);
    try {
        compression_ = sniff(magic, got, path);
        if (::lseek(fd_, 0, SEEK_SET) != 0) readFailed(path, errno);
        if (compression_ == Compression::None) return;
#ifdef TELVO_HAVE_ZLIB
        if (compression_ == Compression::Gzip) {
            decoder_ = std::make_unique<ZlibDecoder>(fd_, path_);
            return;
        }
#endif
        decoder_ = std::make_unique<ProcessDecoder>(fd_, path_, decompressorOf(compression_));
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

InputFile::~InputFile() {
    decoder_.reset();
    if (fd_ >= 0) ::close(fd_);
}

bool InputFile::unchanged() const {
    struct stat info {};
    return ::fstat(fd_, &info) == 0 && stampOf(info) == stamp_;
}

std::size_t InputFile::read(char* buffer, std::size_t size) {
    if (decoder_) return decoder_->read(buffer, size);
    return readSome(fd_, buffer, size, path_);
}

std::string readInput(InputFile& file, bool stopAtBinary) {
    std::string text;
    if (file.compression() == Compression::None)
        text.reserve(static_cast<std::size_t>(file.stamp().size));
    std::vector<char> buffer(READ_BLOCK);
    std::size_t got = 0;
    while ((got = file.read(buffer.data(), buffer.size())) > 0) {
        text.append(buffer.data(), got);
        if (stopAtBinary && std::any_of(buffer.data(), buffer.data() + got, isBinaryByte)) break;
    }
    return text;
}

std::string readWholeInput(const std::string& path) {
    InputFile file(path);
    return readInput(file, false);
}

std::FILE* openInputFile(const std::string& path, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        why = std::strerror(errno);
    } else if (S_ISDIR(info.st_mode)) {
        why = "it is a directory";
    } else if (!S_ISREG(info.st_mode)) {
        why = "it is not a regular file (a named pipe, a device or a socket)";
    } else {
        // Regular files never block; the flag only kept the open from waiting.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        std::FILE* file = ::fdopen(fd, "rb");
        if (file != nullptr) return file;
        why = std::strerror(errno);
    }
    ::close(fd);
    return nullptr;
}

bool readOpenInput(std::FILE* file, std::string& text, bool stopAtBinary) {
    char buffer[READ_BLOCK];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
        if (stopAtBinary && std::any_of(buffer, buffer + got, isBinaryByte)) return true;
    }
    return std::ferror(file) == 0;
}

}  // namespace telvo::common
