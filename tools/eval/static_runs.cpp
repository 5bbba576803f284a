/*
 * Runs many telvo processes side by side and gathers their community files by index. add writes a
 * graph into a folder of its own, queues it and starts it when a slot is free; waitForOne reaps
 * one child, lets collect read its output and gives the slot to the next in the queue. The first
 * failure sets failed_, after which waitForOne starts nothing more and add or finish reports
 * through throwFirstFailure. runs_ and results_ grow together and share their indices, and the
 * process bookkeeping hangs on running_ matching the children not yet reaped.
 */
#include "static_runs.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "common/cover.h"
#include "driver/driver.h"

extern char** environ;

namespace telvo::eval {

namespace fs = std::filesystem;

namespace {

constexpr const char* BASE_NAME = "g_0.txt";
constexpr const char* CHANGE_NAME = "g_1.txt";
constexpr const char* TIME_LABEL = "Time taken = ";

void writeFile(const fs::path& path, const std::string& text) {
    // O_EXCL makes an existing file an error, so each file must be new in its folder.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw tools::InputError("cannot write " + path.string() + ": " + strerror(errno));
    std::size_t done = 0;
    int error = 0;
    while (done < text.size() && error == 0) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write may take only part of the text, so the loop goes on from done. A write of 0
        // bytes is treated as a full disk, as it would otherwise repeat forever.
        if (n <= 0) error = n < 0 ? errno : ENOSPC;
        if (n > 0) done += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only at close. An earlier error is kept, since it is
    // the cause.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0)
        throw tools::InputError("cannot write " + path.string() + ": " + strerror(error));
}

// The children's environment: this one, with TELVO_THREADS set unless the user set it.
std::vector<std::string> childEnvironment(std::uint32_t jobs) {
    std::vector<std::string> environment;
    bool set = false;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        set = set || entry.rfind("TELVO_THREADS=", 0) == 0;
        environment.push_back(entry);
    }
    if (!set) {
        // 16 cores and 4 jobs give 4 threads each; 16 cores and 32 jobs divide to 0, which is
        // raised to 1. jobs must not be 0.
        const std::uint32_t threads = std::max<std::uint32_t>(1, availableCores() / jobs);
        environment.push_back("TELVO_THREADS=" + std::to_string(threads));
    }
    return environment;
}

// telvo's message of a failed run: its last line that holds an error or a usage line.
std::string failureOf(const std::string& out, const std::string& err, int status) {
    // Overwritten by each match, so the last one wins, and a match in err beats those in out. The
    // text before the label is cut off.
    std::string found;
    for (const std::string* stream : {&out, &err}) {
        std::size_t start = 0;
        while (start < stream->size()) {
            std::size_t end = stream->find('\n', start);
            if (end == std::string::npos) end = stream->size();
            const std::string line = stream->substr(start, end - start);
            for (const char* label : {"Error", "error", "Usage"}) {
                const std::size_t at = line.find(label);
                if (at != std::string::npos) found = line.substr(at);
            }
            start = end + 1;
        }
    }
    if (!found.empty()) return found;
    return status < 0 ? "killed by a signal" : "exit status " + std::to_string(status);
}

double timeTaken(const std::string& out) {
    // The last occurrence counts, and strtod stops at whatever follows the number. Output without
    // the label gives 0 seconds.
    const std::size_t at = out.rfind(TIME_LABEL);
    if (at == std::string::npos) return 0;
    return std::strtod(out.c_str() + at + std::strlen(TIME_LABEL), nullptr);
}

}  // namespace

std::uint32_t availableCores() {
    // The affinity mask respects a restriction to some of the cores. The fallback may report 0
    // when the count is unknown, hence the minimum of 1.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<std::uint32_t>(count);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

StaticRuns::StaticRuns(std::string thresholdText, std::uint32_t jobs)
    : telvo_(findTelvo()),
      thresholdText_(std::move(thresholdText)),
      jobs_(std::max<std::uint32_t>(1, jobs)),
      scratch_("static"),
      environment_(childEnvironment(jobs_)) {
    // The parsed value is needed to name the community file in collect, while the runs get the
    // text as given.
    acceptThreshold(thresholdText_.c_str(), threshold_);
}

StaticRuns::~StaticRuns() { killRunning(); }

// Signals all the runs before it waits for any, so that they end at the same time rather than one
// after another. The waiting runs have no process and are simply forgotten.
void StaticRuns::killRunning() {
    for (const Run& r : runs_) {
        if (r.pid > 0 && !r.ended) ::kill(r.pid, SIGKILL);
    }
    for (Run& r : runs_) {
        if (r.pid <= 0 || r.ended) continue;
        int raw = 0;
        while (::waitpid(r.pid, &raw, 0) < 0 && errno == EINTR) {
        }
        r.ended = true;
        --running_;
    }
    waiting_.clear();
}

std::size_t StaticRuns::add(const std::string& graph, bool grow, std::string what) {
    stopIfInterrupted();
    while (waiting_.size() >= jobs_ && !failed_) waitForOne();
    if (failed_) throwFirstFailure();
    const std::size_t index = runs_.size();
    Run run;
    run.folder = (fs::path(scratch_.path()) / std::to_string(index)).string();
    run.what = std::move(what);
    run.args = {telvo_};
    if (grow) run.args.push_back("--grow");
    run.args.insert(run.args.end(), {BASE_NAME, "1", thresholdText_});
    std::error_code ec;
    fs::create_directory(run.folder, ec);
    if (ec) throw tools::InputError("cannot make the folder " + run.folder + ": " + ec.message());
    // Both files must be in place before the index is queued, as the loop below may start the run
    // at once.
    writeFile(fs::path(run.folder) / BASE_NAME, graph);
    writeFile(fs::path(run.folder) / CHANGE_NAME, "");
    runs_.push_back(std::move(run));
    results_.emplace_back();
    waiting_.push_back(index);
    // Starting from the front keeps the runs in index order, which throwFirstFailure relies on.
    while (running_ < jobs_ && !waiting_.empty()) {
        start(waiting_.front());
        waiting_.pop_front();
    }
    return index;
}

// The argument, environment and path strings are all built before the fork, because allocating
// memory in the child is not safe in a program with threads. The pointers lead into runs_ and
// environment_, which must not change until the fork.
void StaticRuns::start(std::size_t index) {
    Run& r = runs_[index];
    std::vector<char*> argv;
    for (std::string& a : r.args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : environment_) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string outPath = (fs::path(r.folder) / "telvo.out").string();
    const std::string errPath = (fs::path(r.folder) / "telvo.err").string();
    // Taken before the fork so that the child can tell whether its parent died before prctl took
    // effect; the death signal would then never come.
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) throw tools::InputError(std::string("cannot start telvo: ") + strerror(errno));
    if (child == 0) {
        // Only calls that are safe between fork and exec. A run ends with this program even
        // when it is killed outright (SIGKILL), which no handler sees; the signals the guard
        // catches get their default action back at the exec.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(126);
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
            ::dup2(err, 2) < 0 || ::chdir(r.folder.c_str()) != 0) {
            ::_exit(126);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    r.pid = child;
    ++running_;
}

void StaticRuns::waitForOne() {
    int raw = 0;
    pid_t pid = -1;
    while ((pid = ::waitpid(-1, &raw, 0)) < 0) {
        if (errno != EINTR) throw tools::InputError("cannot wait for telvo");
        stopIfInterrupted();
    }
    // A process id can be used again once its child is reaped, so ended runs are passed over.
    const auto it = std::find_if(runs_.begin(), runs_.end(),
                                 [&](const Run& r) { return r.pid == pid && !r.ended; });
    if (it == runs_.end()) return;  // a child of another part of the program
    it->ended = true;
    // -1 stands for a run ended by a signal, and failureOf words it that way.
    it->status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    --running_;
    ++done_;
    // collect fills in the failure text, so it must come before failed_ is updated from it.
    collect(static_cast<std::size_t>(it - runs_.begin()));
    failed_ = failed_ || !it->failure.empty();
    if (!waiting_.empty() && !failed_) {
        start(waiting_.front());
        waiting_.pop_front();
    }
    if (onEnd) onEnd();
}

void StaticRuns::collect(std::size_t index) {
    const Run& r = runs_[index];
    const fs::path folder = r.folder;
    // The codes with which the child in start gives up before telvo runs. Its output files may not
    // exist then, so they are not read.
    if (r.status == 126 || r.status == 127) {
        runs_[index].failure = "cannot run " + telvo_;
        return;
    }
    const std::string out = tools::readWholeFile((folder / "telvo.out").string());
    if (r.status != 0) {
        const std::string err = tools::readWholeFile((folder / "telvo.err").string());
        runs_[index].failure = "telvo failed on " + r.what + ": " + failureOf(out, err, r.status);
        return;
    }
    results_[index].communities =
        tools::readWholeFile((folder / communityFileName(BASE_NAME, threshold_)).string());
    results_[index].seconds = timeTaken(out);
    // The result is in memory by now, so a folder that cannot be removed is no error. Removing it
    // here frees scratch space for later graphs.
    std::error_code ec;
    fs::remove_all(folder, ec);
}

void StaticRuns::throwFirstFailure() {
    // Every run below a failed one has started, since they start in order: once they end,
    // the first failure by index is the same whatever the number of jobs.
    while (running_ > 0) waitForOne();
    for (const Run& r : runs_) {
        if (!r.failure.empty()) throw tools::InputError(r.failure);
    }
    // failed_ is set only together with a failure text, so the loop normally throws first; this
    // keeps the promise never to return.
    throw tools::InputError("a static run failed");
}

std::vector<StaticResult> StaticRuns::finish() {
    while (running_ > 0) waitForOne();
    // Catches a signal that arrived without interrupting a wait.
    stopIfInterrupted();
    if (failed_) throwFirstFailure();
    // Moves the results out, so the object serves one batch.
    return std::move(results_);
}

}  // namespace telvo::eval
