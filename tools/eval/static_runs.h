// telvo's static stage on many graphs at once: each graph is a run of its own, an independent
// process of the telvo binary (telvo_process.h) in a scratch folder of its own, and up to
// `jobs` of them run at a time. A graph is written to its folder when it is queued, and the
// caller is held while `jobs` graphs wait for a free slot, so that the scratch space holds at
// most twice `jobs` graphs. Each run's result is kept by its index, so that nothing a caller
// sees depends on the number of jobs or on the order in which the runs end.
//
// A run is "telvo [--grow] g_0.txt 1 THRESHOLD" with an empty g_1.txt: the community file of
// snapshot 0 is the static stage's result. Without TELVO_THREADS in the environment each run
// gets the cores divided by the jobs as its TELVO_THREADS (at least 1), so that the runs do
// not crowd the machine; a TELVO_THREADS the user set is passed as it is.
//
// While the object lives, SIGINT, SIGTERM and SIGHUP are caught (telvo_process.h's
// SignalGuard): the next wait or add throws Interrupted, and as the object goes every run still
// going is killed and reaped, the scratch folder removed, and the process ended by the signal,
// so that no telvo outlives a killed caller. Killed outright (SIGKILL), the program takes its
// runs along too (each gets SIGKILL when it goes), but leaves the scratch folder behind.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "telvo_process.h"

namespace telvo::eval {

// The cores this process may run on: the default number of jobs.
std::uint32_t availableCores();

struct StaticResult {
    std::string communities;  // the community file, byte for byte
    double seconds = 0;       // telvo's "Time taken = " (the static stage)
};

class StaticRuns {
public:
    // thresholdText: telvo's third argument, as the user wrote it.
    StaticRuns(std::string thresholdText, std::uint32_t jobs);
    ~StaticRuns();  // kills and reaps the runs still going (after an error)
    StaticRuns(const StaticRuns&) = delete;
    StaticRuns& operator=(const StaticRuns&) = delete;

    // Queues a run of telvo's static stage on the graph (a base file's text) and returns its
    // index; what names it in an error message ("the graph of snapshot 3"). Throws
    // InputError when a run that ended meanwhile failed, once the runs going have ended.
    std::size_t add(const std::string& graph, bool grow, std::string what);
    // Waits for every run; the results by index. Throws InputError naming the first run (by
    // index) that failed: the same run whatever the number of jobs.
    std::vector<StaticResult> finish();
    // Runs ended so far, and queued in all (for a progress line).
    std::size_t done() const { return done_; }
    std::size_t queued() const { return runs_.size(); }
    std::function<void()> onEnd;  // called after each run ends, when set

private:
    struct Run {
        std::string folder;
        std::vector<std::string> args;
        std::string what;
        pid_t pid = 0;
        bool ended = false;
        int status = -1;
        std::string failure;  // empty: it succeeded, or has not ended
    };

    void start(std::size_t index);
    void waitForOne();
    void collect(std::size_t index);
    [[noreturn]] void throwFirstFailure();
    void killRunning();

    SignalGuard guard_;  // first made, last gone: after the runs and the scratch folder
    std::string telvo_;
    std::string thresholdText_;
    double threshold_ = 0;
    std::uint32_t jobs_;
    TemporaryFolder scratch_;
    std::vector<std::string> environment_;  // the children's, TELVO_THREADS set
    std::vector<Run> runs_;
    std::vector<StaticResult> results_;
    std::deque<std::size_t> waiting_;  // written, not started
    std::size_t running_ = 0;
    bool failed_ = false;
    std::size_t done_ = 0;
};

}  // namespace telvo::eval
