#include "common/output_set.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/input_error.h"

namespace telvo::common {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t NAME_ATTEMPTS = 1000;  // temporary names tried before giving up
constexpr std::size_t STREAM_BUFFER = std::size_t{1} << 20;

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

// Makes the folders of path and a new temporary file beside it; returns its descriptor and
// sets name.
int beginTemporary(const std::string& path, const OutputRules& rules, std::string& name) {
    const fs::path folder = fs::path(path).parent_path();
    std::error_code ec;
    if (!folder.empty()) fs::create_directories(folder, ec);  // a failure shows at the open
    const int fd = createTemporary(path, rules.temporaryName, name);
    struct stat existing {};
    if (rules.keepMode && ::lstat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        ::fchmod(fd, existing.st_mode & 07777);
    }
    return fd;
}

// Writes text to a new temporary file beside path; returns the file's name.
std::string writeTemporary(const std::string& path, const std::string& text,
                           const OutputRules& rules) {
    std::string name;
    const int fd = beginTemporary(path, rules, name);
    int error = writeAll(fd, text);
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        ::unlink(name.c_str());
        cannotWrite(path, std::strerror(error));
    }
    return name;
}

}  // namespace

StreamedFile::StreamedFile(std::string path, const OutputRules& rules) : path_(std::move(path)) {
    fd_ = beginTemporary(path_, rules, temporary_);
    buffer_.reserve(STREAM_BUFFER);
}

StreamedFile::~StreamedFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!handedOver_) ::unlink(temporary_.c_str());
}

void StreamedFile::write(std::string_view bytes) {
    sum_.add(bytes);
    buffer_.append(bytes);
    if (buffer_.size() >= STREAM_BUFFER) flush();
}

void StreamedFile::flush() {
    const int error = writeAll(fd_, buffer_);
    buffer_.clear();
    if (error != 0) cannotWrite(path_, std::strerror(error));
}

void StreamedFile::close() {
    flush();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) cannotWrite(path_, std::strerror(errno));
}

OutputSet::~OutputSet() {
    for (const Streamed& s : streamed_) {
        if (!s.temporary.empty()) ::unlink(s.temporary.c_str());
    }
}

void OutputSet::add(std::string path, std::string text) {
    files_.emplace_back(std::move(path), std::move(text));
    streamed_.emplace_back();
}

void OutputSet::addFirst(std::string path, std::string text) {
    files_.emplace(files_.begin(), std::move(path), std::move(text));
    streamed_.emplace(streamed_.begin());
}

void OutputSet::adopt(StreamedFile& file) {
    files_.emplace_back(file.path_, std::string());
    streamed_.push_back({file.temporary_, file.sum_.bytes(), file.sum_.hex()});
    file.handedOver_ = true;
}

void OutputSet::renameLast(const std::string& path) {
    for (std::size_t i = 0; i + 1 < files_.size(); ++i) {
        if (files_[i].first != path) continue;
        std::rotate(files_.begin() + static_cast<std::ptrdiff_t>(i),
                    files_.begin() + static_cast<std::ptrdiff_t>(i) + 1, files_.end());
        std::rotate(streamed_.begin() + static_cast<std::ptrdiff_t>(i),
                    streamed_.begin() + static_cast<std::ptrdiff_t>(i) + 1, streamed_.end());
        return;
    }
}

std::vector<ManifestFile> OutputSet::entries(const std::string& folder) const {
    std::vector<ManifestFile> out;
    for (std::size_t i = 0; i < files_.size(); ++i) {
        std::string name =
            fs::path(files_[i].first)
                .lexically_normal()
                .lexically_relative(fs::path(folder.empty() ? "." : folder).lexically_normal())
                .string();
        if (streamed_[i].temporary.empty()) {
            out.push_back(manifestEntry(std::move(name), files_[i].second));
        } else {
            out.push_back({std::move(name), streamed_[i].bytes, streamed_[i].sha256});
        }
    }
    return out;
}

std::vector<std::string> OutputSet::writeTemporaries() const {
    std::vector<std::string> temporary;
    try {
        for (std::size_t i = 0; i < files_.size(); ++i) {
            temporary.push_back(streamed_[i].temporary.empty()
                                    ? writeTemporary(files_[i].first, files_[i].second, rules_)
                                    : streamed_[i].temporary);
        }
    } catch (...) {
        removeTemporaries(temporary);  // the adopted ones go with the set
        throw;
    }
    return temporary;
}

void OutputSet::requireReplaceable(const std::vector<std::string>& temporary) const {
    for (const auto& [path, text] : files_) {
        struct stat existing {};
        if (::lstat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
            removeTemporaries(temporary);
            cannotWrite(path, std::strerror(EISDIR));
        }
    }
}

void OutputSet::renameAll(const std::vector<std::string>& temporary) {
    requireReplaceable(temporary);
    for (std::size_t i = 0; i < files_.size(); ++i) {
        if (::rename(temporary[i].c_str(), files_[i].first.c_str()) != 0) {
            const std::string why = std::strerror(errno);
            removeTemporaries(
                {temporary.begin() + static_cast<std::ptrdiff_t>(i), temporary.end()});
            streamed_.clear();
            cannotWrite(files_[i].first, why);
        }
    }
    files_.clear();
    streamed_.clear();
}

void OutputSet::commit() { renameAll(writeTemporaries()); }

void removeTemporaries(const std::vector<std::string>& temporary) {
    for (const std::string& name : temporary) ::unlink(name.c_str());
}

FolderLock::FolderLock(const std::string& folder)
    : fd_(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0) {
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace telvo::common
