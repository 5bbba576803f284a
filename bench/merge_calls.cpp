// The cost of a merge call that merges nothing, against the number of dirty communities and
// the size of the store. Loads a base file through the static stage, settles the store with
// one merge call, then times calls after marking k live communities dirty (the same k for
// every store size), and, for comparison, the round over every community that the same
// calls ran before the change tracking. Nothing merges, so every call leaves the store as
// it found it.
//
// Usage: telvo-merge-calls <the_first_snapshot> <overlapping_threshold> [calls]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "quiet_stages.h"
#include "static/static.h"
#include "store/speed.h"
#include "store/store.h"

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds per call of work, over calls calls.
template <typename F>
double msPerCall(std::uint32_t calls, F&& work) {
    const auto start = Clock::now();
    for (std::uint32_t i = 0; i < calls; ++i) work(i);
    return 1000.0 * std::chrono::duration<double>(Clock::now() - start).count() / calls;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: telvo-merge-calls <the_first_snapshot> <overlapping_threshold> "
                     "[calls]\n";
        return 2;
    }
    const std::string base = argv[1];
    telvo::OVERLAP_THRESHOLD = std::strtod(argv[2], nullptr);
    const std::uint32_t calls = argc == 4 ? static_cast<std::uint32_t>(std::stoul(argv[3])) : 200;
    const int console = telvo::bench::silenceConsole();
    telvo::bench::runStaticStage(base);
    telvo::combineOverlappingCommunities(true);
    telvo::materializeIds();

    telvo::List live;
    for (telvo::ComId c = 1; c <= telvo::numCOM; ++c) {
        if (telvo::n_ComID[c] > 0) live.push_back(c);
    }
    const std::uint32_t before = telvo::numCOM;
    std::string rows;
    for (const std::uint32_t k : {1u, 4u, 16u, 64u}) {
        if (live.empty()) break;
        const double changed = msPerCall(calls, [&](std::uint32_t call) {
            // k communities spread over the store, another set each call
            for (std::uint32_t j = 0; j < k; ++j) {
                telvo::markDirty(
                    live[(std::size_t{call} * 7919 + std::size_t{j} * 104729) % live.size()]);
            }
            telvo::combineOverlappingCommunities(true);
        });
        char row[160];
        std::snprintf(row, sizeof row, "| %zu | %u | %.4f |\n", live.size(), k, changed);
        rows += row;
    }
    const double every = msPerCall(std::max(1u, calls / 20),
                                   [](std::uint32_t) { telvo::combineEveryCommunity(true); });
    const bool unchanged = telvo::numCOM == before;
    telvo::bench::restoreConsole(console);
    std::printf("| live communities | dirty | ms per call |\n|---:|---:|---:|\n%s", rows.c_str());
    std::printf("| %zu | every community (the round before tracking) | %.4f |\n", live.size(),
                every);
    if (!unchanged) {
        std::printf("a call merged: the figures are not those of calls that merge nothing\n");
        return 1;
    }
    return 0;
}
