// telvo itself, run as a separate process by the verbs that need its results.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace telvo::eval {

// The telvo binary: in the folder TELVO_BIN_DIR names, else beside this program (the build
// folder, or PREFIX/bin after make install), else on PATH. Throws InputError saying where it
// looked and how to make it findable.
std::string findTelvo();

struct Finished {
    int status = -1;  // the exit status, or -1 after a signal
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs binary with args in folder, standard input from /dev/null, standard output and error
// into files of that folder (telvo.out, telvo.err), and waits for it. Throws InputError when
// it cannot be started. Under a SignalGuard, a signal it takes is passed on to the child,
// which is waited for; runIn then throws Interrupted.
Finished runIn(const std::string& folder, const std::string& binary,
               const std::vector<std::string>& args);

// SIGTERM, SIGINT and SIGHUP, while it lives, are caught instead of ending the process at
// once: passed on to the telvo child of runIn when one runs, and noted. A caller stops at the
// next check (stopIfInterrupted), unwinds (a TemporaryFolder made after the guard is removed
// first), and the guard, going last, ends the process with the signal itself, so that its
// caller sees the status of a process the signal ended. A signal the process ignored when
// the guard was made stays ignored.
class SignalGuard {
public:
    SignalGuard();
    ~SignalGuard();
    SignalGuard(const SignalGuard&) = delete;
    SignalGuard& operator=(const SignalGuard&) = delete;
};

// What runIn and stopIfInterrupted throw after a caught signal.
struct Interrupted : std::runtime_error {
    explicit Interrupted(int signal);
    int signal;
};

// Throws Interrupted when a signal was caught.
void stopIfInterrupted();

// A folder "telvo-<what>-XXXXXX" in the temporary directory, removed with everything in it
// when the object goes.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& what);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace telvo::eval
