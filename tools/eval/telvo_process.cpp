#include "telvo_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "common/cover.h"

namespace telvo::eval {

namespace fs = std::filesystem;

namespace {

// Absolute, since telvo runs in a folder of its own.
std::string absolutePath(const fs::path& path) {
    return fs::absolute(path).lexically_normal().string();
}

bool executable(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec) && access(path.c_str(), X_OK) == 0;
}

// The signal state, shared with the handler: only lock-free atomics of a signal-safe size.
volatile std::sig_atomic_t caughtSignal = 0;
volatile std::sig_atomic_t childToSignal = 0;  // the running child's id, 0 for none

constexpr int FORWARDED[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void forwardSignal(int signal) {
    caughtSignal = signal;
    const pid_t child = static_cast<pid_t>(childToSignal);
    if (child > 0) kill(child, signal);
}

std::string ownFolder() {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    return fs::path(std::string(self, static_cast<std::size_t>(n))).parent_path().string();
}

}  // namespace

std::string findTelvo() {
    const char* binDir = std::getenv("TELVO_BIN_DIR");
    if (binDir != nullptr && *binDir != '\0' && executable(fs::path(binDir) / "telvo")) {
        return absolutePath(fs::path(binDir) / "telvo");
    }
    const std::string own = ownFolder();
    if (!own.empty() && executable(fs::path(own) / "telvo")) {
        return absolutePath(fs::path(own) / "telvo");
    }
    const char* path = std::getenv("PATH");
    std::string rest = path == nullptr ? "" : path;
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string folder = rest.substr(0, colon);
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
        if (!folder.empty() && executable(fs::path(folder) / "telvo")) {
            return absolutePath(fs::path(folder) / "telvo");
        }
    }
    const std::string places = (binDir != nullptr && *binDir != '\0')
                                   ? std::string("in TELVO_BIN_DIR (") + binDir + "), "
                                   : std::string();
    throw tools::InputError("cannot find telvo " + places + "beside telvo-eval (" + own +
                            ") or on PATH; build it with make, or set TELVO_BIN_DIR to the "
                            "folder that holds it");
}

Finished runIn(const std::string& folder, const std::string& binary,
               const std::vector<std::string>& args) {
    const std::string outPath = (fs::path(folder) / "telvo.out").string();
    const std::string errPath = (fs::path(folder) / "telvo.err").string();
    std::vector<char*> argv;
    std::vector<std::string> all = {binary};
    all.insert(all.end(), args.begin(), args.end());
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    stopIfInterrupted();
    const pid_t child = fork();
    if (child < 0) throw tools::InputError(std::string("cannot start telvo: ") + strerror(errno));
    if (child == 0) {
        // The parent's handlers are not the child's: the signals it takes end it.
        for (const int signal : FORWARDED) {
            struct sigaction action {};
            if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler == forwardSignal) {
                std::signal(signal, SIG_DFL);
            }
        }
        // Only calls that are safe between fork and exec.
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0 || chdir(folder.c_str()) != 0) {
            _exit(126);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    childToSignal = child;
    // A signal caught between the fork and the line above found no child to pass it to.
    if (caughtSignal != 0) kill(child, caughtSignal);
    int raw = 0;
    while (waitpid(child, &raw, 0) < 0) {
        if (errno != EINTR) {
            childToSignal = 0;
            throw tools::InputError("cannot wait for telvo");
        }
    }
    childToSignal = 0;
    stopIfInterrupted();
    Finished f;
    f.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    if (f.status == 126 || f.status == 127) {
        throw tools::InputError("cannot run " + binary);
    }
    f.out = tools::readWholeFile(outPath);
    f.err = tools::readWholeFile(errPath);
    return f;
}

SignalGuard::SignalGuard() {
    caughtSignal = 0;
    for (const int signal : FORWARDED) {
        struct sigaction action {};
        action.sa_handler = forwardSignal;
        sigemptyset(&action.sa_mask);
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

SignalGuard::~SignalGuard() {
    for (const int signal : FORWARDED) {
        struct sigaction action {};
        if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler == forwardSignal) {
            std::signal(signal, SIG_DFL);
        }
    }
    const int signal = caughtSignal;
    if (signal != 0) {
        std::cout.flush();
        raise(signal);  // with its default action again: the process ends here
    }
}

Interrupted::Interrupted(int caught)
    : std::runtime_error("stopped by signal " + std::to_string(caught)), signal(caught) {}

void stopIfInterrupted() {
    if (caughtSignal != 0) throw Interrupted(caughtSignal);
}

TemporaryFolder::TemporaryFolder(const std::string& what) {
    // A TMPDIR that is no folder makes the library throw, which ended the process with abort.
    std::error_code ec;
    const fs::path folder = fs::temp_directory_path(ec);
    if (ec) {
        std::string where = "/tmp";
        for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
            const char* value = std::getenv(name);
            if (value == nullptr) continue;
            where = std::string(value) + " (" + name + ")";
            break;
        }
        throw tools::InputError("cannot make a temporary folder in " + where + ": " + ec.message());
    }
    std::string pattern = (folder / ("telvo-" + what + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw tools::InputError("cannot make a temporary folder " + pattern + ": " +
                                strerror(errno));
    }
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

}  // namespace telvo::eval
