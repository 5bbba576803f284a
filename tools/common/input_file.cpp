#include "common/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

namespace telvo::common {

namespace {

constexpr std::size_t READ_BLOCK = std::size_t{1} << 16;

bool isBinaryByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') ||
           byte == 0x7f;
}

}  // namespace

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

std::optional<SameFile> outputThatIsAnInput(const std::vector<std::string>& inputs,
                                            const std::vector<std::string>& outputs) {
    std::map<std::pair<dev_t, ino_t>, std::size_t> ids;
    struct stat info {};
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (::stat(inputs[i].c_str(), &info) == 0)
            ids.emplace(std::pair(info.st_dev, info.st_ino), i);
    }
    for (std::size_t o = 0; o < outputs.size(); ++o) {
        if (::stat(outputs[o].c_str(), &info) != 0) continue;
        const auto it = ids.find({info.st_dev, info.st_ino});
        if (it != ids.end()) return SameFile{o, it->second};
    }
    return std::nullopt;
}

}  // namespace telvo::common
