// Workers for blocks of work taken ahead of a caller who meets them in order. They are started
// on the first call that can use them and sleep between calls; one worker means no thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

#include "store/fail.h"
#include "store/speed.h"

namespace telvo {

namespace {

// The cores this process may run on (taskset narrows them, hardware_concurrency does not).
std::uint32_t usableCores() {
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        return static_cast<std::uint32_t>(CPU_COUNT(&set));
    }
#endif
    return std::thread::hardware_concurrency();
}

// TELVO_THREADS, unset or empty for the default; counts above MAX_WORKERS mean MAX_WORKERS.
std::uint32_t chosenWorkers() {
    const char* text = std::getenv("TELVO_THREADS");
    if (text != nullptr && *text != '\0') {
        const std::string value = text;
        bool digits = true;
        for (const char ch : value) digits = digits && ch >= '0' && ch <= '9';
        const std::uint64_t count = !digits            ? 0
                                    : value.size() > 9 ? MAX_WORKERS
                                                       : std::stoul(value);
        if (count == 0) {
            printErrorAndExit("Error: TELVO_THREADS must be a whole number of at least 1");
        }
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(count, MAX_WORKERS));
    }
    const std::uint32_t cores = usableCores();
    return cores > 2 ? std::min(cores, MAX_WORKERS) : 1;
}

// Blocks taken ahead: where the caller catches up with the workers, it waits for the block in
// a worker's hands at most AHEAD_PATIENCE, and the next AHEAD_LEFT_TO_CALLER blocks (those
// still open) are left to it.
constexpr std::chrono::microseconds AHEAD_PATIENCE{100};
constexpr std::size_t AHEAD_LEFT_TO_CALLER = 4;

void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// What a block taken ahead is: left for a worker, in a worker's hands, done by it, left to (or
// taken back by) the caller, or given back by a worker that could not allocate (the caller
// does it in turn).
enum BlockState : std::uint8_t { OPEN, TAKEN, DONE, CALLERS, FAILED };

struct Pool {
    std::mutex lock;
    std::condition_variable wake;
    std::vector<std::thread> threads;
    std::atomic<std::uint64_t> generation{0};  // one per call; a worker joins each call once
    std::atomic<std::uint32_t> busy{0};        // workers still in the current call
    std::atomic<bool> stopping{false};
    std::size_t count = 0;
    std::atomic<std::size_t> next{0};
    const std::function<void(std::size_t, std::uint32_t)>* blockWork = nullptr;
    std::unique_ptr<std::atomic<std::uint8_t>[]> blockState;
    std::size_t blockRoom = 0;
    bool ahead = false;  // a call of blocks taken ahead is running (the calling thread's view)

    // Blocks in increasing order, each one the caller has not claimed; a block a worker could
    // not allocate for is given back to the caller.
    void takeBlocks(std::uint32_t worker) {
        for (;;) {
            const std::size_t block = next.fetch_add(1);
            if (block >= count) return;
            std::uint8_t open = OPEN;
            if (!blockState[block].compare_exchange_strong(open, TAKEN)) continue;
            std::uint8_t done = DONE;
            try {
                (*blockWork)(block, worker);
            } catch (const std::bad_alloc&) {
                done = FAILED;
            }
            // unless the caller has taken the block back meanwhile
            std::uint8_t taken = TAKEN;
            blockState[block].compare_exchange_strong(taken, done, std::memory_order_release,
                                                      std::memory_order_relaxed);
        }
    }

    // Between calls a worker sleeps at once: a spinning core may slow the caller's (the
    // cores share the machine's power and caches).
    void serve(std::uint32_t worker) {
        std::uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> hold(lock);
                wake.wait(hold, [&] { return stopping.load() || generation.load() != seen; });
            }
            if (stopping.load()) return;
            seen = generation.load();
            takeBlocks(worker);
            busy.fetch_sub(1);
        }
    }

    // Threads for every worker but the calling thread, started once.
    void startThreads(std::uint32_t workers) {
        while (threads.size() + 1 < workers) {
            const auto worker = static_cast<std::uint32_t>(threads.size() + 1);
            threads.emplace_back([this, worker] { serve(worker); });
        }
    }

    void begin(std::uint32_t workers) {
        busy.store(workers - 1);
        {
            std::lock_guard<std::mutex> hold(lock);
            ++generation;
        }
        wake.notify_all();
    }

    ~Pool() {
        {
            std::lock_guard<std::mutex> hold(lock);
            stopping = true;
        }
        wake.notify_all();
        for (std::thread& thread : threads) thread.join();
    }
};

Pool pool;

}  // namespace

std::uint32_t numWorkers() {
    static const std::uint32_t workers = chosenWorkers();
    return workers;
}

void startAhead(std::size_t count, const std::function<void(std::size_t, std::uint32_t)>& work) {
    const std::uint32_t workers = numWorkers();
    if (workers == 1) return;
    pool.startThreads(workers);
    if (pool.blockRoom < count) {
        pool.blockState = std::make_unique<std::atomic<std::uint8_t>[]>(count);
        pool.blockRoom = count;
    }
    for (std::size_t block = 0; block < count; ++block) pool.blockState[block].store(OPEN);
    pool.blockWork = &work;
    pool.count = count;
    pool.next.store(0);
    pool.ahead = true;
    pool.begin(workers);
}

Turn turnOf(std::size_t block) {
    if (!pool.ahead) return Turn::InTurn;
    std::atomic<std::uint8_t>& state = pool.blockState[block];
    std::uint8_t now = state.load(std::memory_order_acquire);
    if (now == OPEN && state.compare_exchange_strong(now, CALLERS)) return Turn::InTurn;
    if (now == TAKEN) {
        // The caller has caught up with a worker: it waits a little for the block, then takes
        // it back (a worker the system has put aside may be long), and the next blocks still
        // open are left to it, so that the workers go on beyond them.
        const auto since = std::chrono::steady_clock::now();
        for (std::uint32_t spin = 1; (now = state.load(std::memory_order_acquire)) == TAKEN;
             ++spin) {
            pause();
            if (spin % 64 == 0 && std::chrono::steady_clock::now() - since > AHEAD_PATIENCE &&
                state.compare_exchange_strong(now, CALLERS, std::memory_order_acq_rel)) {
                break;
            }
        }
        const std::size_t end = std::min(pool.count, block + 1 + AHEAD_LEFT_TO_CALLER);
        for (std::size_t later = block + 1; later < end; ++later) {
            std::uint8_t open = OPEN;
            pool.blockState[later].compare_exchange_strong(open, CALLERS);
        }
    }
    return now == DONE ? Turn::Ahead : Turn::InTurn;
}

bool leftToCaller(std::size_t block) {
    return pool.blockState[block].load(std::memory_order_relaxed) == CALLERS;
}

void endAhead() {
    if (!pool.ahead) return;
    pool.next.store(pool.count);
    while (pool.busy.load() != 0) pause();
    pool.ahead = false;
    pool.blockWork = nullptr;
}

}  // namespace telvo
