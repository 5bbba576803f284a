#include "common/output_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/input_error.h"

namespace telvo::common {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t NAME_ATTEMPTS = 1000;  // temporary names tried before giving up

[[noreturn]] void cannotWrite(const std::string& path, const std::string& why) {
    throw InputError("cannot write " + path + ": " + why);
}

// 0, or the errno of the failure.
int writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : ENOSPC;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// Creates a temporary file beside path under a name no other file has; returns its
// descriptor and sets name.
int createTemporary(const std::string& path, TemporaryName temporaryName, std::string& name) {
    for (std::uint32_t attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        name = temporaryName(path, attempt);
        const int fd =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) cannotWrite(path, std::strerror(errno));
    }
    cannotWrite(path, "no free temporary name beside it");
}

// Writes text to a new temporary file beside path; returns the file's name.
std::string writeTemporary(const std::string& path, const std::string& text,
                           const OutputRules& rules) {
    const fs::path folder = fs::path(path).parent_path();
    std::error_code ec;
    if (!folder.empty()) fs::create_directories(folder, ec);  // a failure shows at the open
    std::string name;
    const int fd = createTemporary(path, rules.temporaryName, name);
    struct stat existing {};
    if (rules.keepMode && ::lstat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        ::fchmod(fd, existing.st_mode & 07777);
    }
    int error = writeAll(fd, text);
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        ::unlink(name.c_str());
        cannotWrite(path, std::strerror(error));
    }
    return name;
}

}  // namespace

void OutputSet::add(std::string path, std::string text) {
    files_.emplace_back(std::move(path), std::move(text));
}

void OutputSet::addFirst(std::string path, std::string text) {
    files_.emplace(files_.begin(), std::move(path), std::move(text));
}

std::vector<std::string> OutputSet::writeTemporaries() const {
    std::vector<std::string> temporary;
    try {
        for (const auto& [path, text] : files_) {
            temporary.push_back(writeTemporary(path, text, rules_));
        }
    } catch (...) {
        removeTemporaries(temporary);
        throw;
    }
    return temporary;
}

void OutputSet::renameAll(const std::vector<std::string>& temporary) {
    for (std::size_t i = 0; i < files_.size(); ++i) {
        if (::rename(temporary[i].c_str(), files_[i].first.c_str()) != 0) {
            const std::string why = std::strerror(errno);
            removeTemporaries(
                {temporary.begin() + static_cast<std::ptrdiff_t>(i), temporary.end()});
            cannotWrite(files_[i].first, why);
        }
    }
    files_.clear();
}

void OutputSet::commit() { renameAll(writeTemporaries()); }

void removeTemporaries(const std::vector<std::string>& temporary) {
    for (const std::string& name : temporary) ::unlink(name.c_str());
}

}  // namespace telvo::common
