// Workers for chunks of independent work. They are started on the first call that can use
// them and wait between calls; the calling thread works too, so one worker means no thread.
#include <atomic>
#include <condition_variable>
#include <cstdlib>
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

// A worker spins a little for the next call before it sleeps, and the caller spins for the
// last chunks: the seeding's batches come in quick succession, and waking a thread costs
// more than a chunk of decisions.
constexpr std::uint32_t SPINS = 20000;

void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

struct Pool {
    std::mutex lock;
    std::condition_variable wake;
    std::vector<std::thread> threads;
    std::atomic<std::uint64_t> generation{0};  // one per call; a worker joins each call once
    std::atomic<std::uint32_t> busy{0};        // workers still in the current call
    std::atomic<bool> stopping{false};
    const std::function<void(std::size_t, std::size_t, std::uint32_t)>* work = nullptr;
    std::size_t count = 0;
    std::size_t chunk = 1;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> outOfMemory{false};

    // A worker's failure to allocate ends its part; the calling thread reports it.
    void takeChunks(std::uint32_t worker) {
        try {
            for (;;) {
                const std::size_t first = next.fetch_add(chunk);
                if (first >= count) return;
                (*work)(first, std::min(count, first + chunk), worker);
            }
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
            next = count;
        }
    }

    void serve(std::uint32_t worker) {
        std::uint64_t seen = 0;
        for (;;) {
            for (std::uint32_t spin = 0; spin < SPINS && generation.load() == seen; ++spin) {
                pause();
            }
            if (generation.load() == seen) {
                std::unique_lock<std::mutex> hold(lock);
                wake.wait(hold, [&] { return stopping.load() || generation.load() != seen; });
            }
            if (stopping.load()) return;
            seen = generation.load();
            takeChunks(worker);
            busy.fetch_sub(1);
        }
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

void forEachChunk(std::size_t count, std::size_t chunk,
                  const std::function<void(std::size_t, std::size_t, std::uint32_t)>& work) {
    const std::uint32_t workers = numWorkers();
    if (workers == 1 || count <= chunk) {
        for (std::size_t first = 0; first < count; first += chunk) {
            work(first, std::min(count, first + chunk), 0);
        }
        return;
    }
    while (pool.threads.size() + 1 < workers) {
        const auto worker = static_cast<std::uint32_t>(pool.threads.size() + 1);
        pool.threads.emplace_back([worker] { pool.serve(worker); });
    }
    pool.work = &work;
    pool.count = count;
    pool.chunk = chunk;
    pool.next.store(0);
    pool.busy.store(workers - 1);
    {
        std::lock_guard<std::mutex> hold(pool.lock);
        ++pool.generation;
    }
    pool.wake.notify_all();
    pool.takeChunks(0);
    while (pool.busy.load() != 0) pause();
    if (pool.outOfMemory.exchange(false)) throw std::bad_alloc();
}

}  // namespace telvo
