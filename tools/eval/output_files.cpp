#include "output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>

#include "common/input_error.h"

namespace telvo::eval {

namespace fs = std::filesystem;

namespace {

constexpr int MAX_NAME_TRIES = 100;

[[noreturn]] void cannotWrite(const std::string& path, int error) {
    throw tools::InputError("cannot write " + path + ": " + std::strerror(error));
}

// Creates a temporary file beside path that no other process names; returns its descriptor.
int createTemporary(const std::string& path, std::string& name) {
    const std::string stem = path + ".tmp" + std::to_string(getpid());
    for (int attempt = 0; attempt < MAX_NAME_TRIES; ++attempt) {
        name = attempt == 0 ? stem : stem + "." + std::to_string(attempt);
        const int fd =
            open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// 0, or the errno of the failure.
int writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : ENOSPC;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace

void OutputFiles::add(std::string path, std::string text) {
    files_.emplace_back(std::move(path), std::move(text));
}

void OutputFiles::commit() {
    std::vector<std::string> temporary;
    const auto fail = [&](const std::string& path, int error) {
        for (const std::string& t : temporary) unlink(t.c_str());
        cannotWrite(path, error);
    };
    for (const auto& [path, text] : files_) {
        std::string name;
        const int fd = createTemporary(path, name);
        if (fd < 0) fail(path, errno);
        temporary.push_back(name);
        struct stat existing {};
        if (lstat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
            fchmod(fd, existing.st_mode & 07777);
        }
        const int error = writeAll(fd, text);
        const bool closed = close(fd) == 0;
        if (error != 0 || !closed) fail(path, error != 0 ? error : errno);
    }
    for (std::size_t i = 0; i < files_.size(); ++i) {
        if (rename(temporary[i].c_str(), files_[i].first.c_str()) != 0) {
            const int error = errno;
            temporary.erase(temporary.begin(), temporary.begin() + static_cast<long>(i));
            fail(files_[i].first, error);
        }
    }
    files_.clear();
}

std::vector<std::string> removeNumberedAbove(const std::string& folder, std::uint64_t last) {
    std::map<std::uint64_t, fs::path> stale;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        const std::size_t stop = name.size() >= 4 ? name.size() - 4 : 0;
        std::uint64_t n = 0;
        const auto [ptr, error] = std::from_chars(name.data(), name.data() + stop, n);
        const bool ours = stop > 0 && name.compare(stop, 4, ".txt") == 0 && error == std::errc() &&
                          ptr == name.data() + stop && name.substr(0, stop) == std::to_string(n);
        if (ours && n > last && !entry.is_directory(ec)) stale[n] = entry.path();
    }
    std::vector<std::string> removed;
    for (const auto& [n, path] : stale) {
        if (fs::remove(path, ec)) removed.push_back(path.string());
    }
    return removed;
}

}  // namespace telvo::eval
