// Milliseconds per change, split by record type, measured by wrapping the real handlers in
// timers while the tool's own change-file loop drives them. The merge that follows every
// removal is counted with the removal; periodic and end-of-file merges apart. The tool's
// output stays untouched: this program prints its own table and silences the stages.
//
// Usage: telvo-change-costs <the_first_snapshot> <number_of_snapshots> <overlapping_threshold>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "driver/driver.h"
#include "dynamic/dynamic.h"
#include "quiet_stages.h"
#include "static/static.h"
#include "store/speed.h"
#include "store/store.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Tally {
    const char* name;
    std::uint64_t count = 0;
    double seconds = 0;
};

Tally nodeArrivals{"node arrival"};
Tally edgeArrivals{"edge arrival"};
Tally edgeRemovals{"edge removal (with its merge)"};
Tally nodeRemovals{"node removal (with its merge)"};
Tally otherMerges{"periodic and end-of-file merge"};
Tally* lastRemoval = nullptr;

template <typename F>
void timed(Tally& tally, F&& work) {
    const auto start = Clock::now();
    work();
    tally.seconds += std::chrono::duration<double>(Clock::now() - start).count();
    ++tally.count;
}

const telvo::ChangeHandlers timedHandlers = {
    [](std::uint32_t u, std::uint32_t v) { timed(edgeArrivals, [&] { telvo::newEdge(u, v); }); },
    [](std::uint32_t u, const std::uint32_t* list, std::uint32_t count) {
        timed(nodeArrivals, [&] { telvo::newNode(u, list, count); });
    },
    [](std::uint32_t u, std::uint32_t v) {
        timed(edgeRemovals, [&] { telvo::removeEdge(u, v); });
        lastRemoval = &edgeRemovals;
    },
    [](std::uint32_t u) {
        timed(nodeRemovals, [&] { telvo::removeNode(u); });
        lastRemoval = &nodeRemovals;
    },
    [](bool dynamicMode) {
        // a merge right after a removal belongs to it
        Tally& tally = lastRemoval != nullptr ? *lastRemoval : otherMerges;
        const auto start = Clock::now();
        telvo::combineOverlappingCommunities(dynamicMode);
        tally.seconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (lastRemoval == nullptr) ++tally.count;
        lastRemoval = nullptr;
    },
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: telvo-change-costs <the_first_snapshot> <number_of_snapshots> "
                     "<overlapping_threshold>\n";
        return 2;
    }
    const std::string base = argv[1];
    const std::uint32_t count = static_cast<std::uint32_t>(std::stoul(argv[2]));
    telvo::OVERLAP_THRESHOLD = std::strtod(argv[3], nullptr);
    const int console = telvo::bench::silenceConsole();
    telvo::bench::runStaticStage(base);
    const std::string prefix = telvo::changeFilePrefix(base);
    std::uint32_t arrivals = 0;
    for (std::uint32_t i = 1; i <= count; ++i) {
        std::FILE* file = std::fopen(telvo::changeFileName(prefix, i).c_str(), "r");
        if (file == nullptr) return 1;
        telvo::applyChanges(file, timedHandlers, arrivals);
        std::fclose(file);
        timed(otherMerges, [] { telvo::combineOverlappingCommunities(true); });
        // the report renumbers the ids before it writes them
        telvo::materializeIds();
    }
    telvo::bench::restoreConsole(console);
    std::printf("| record type | changes | total s | ms per change |\n|---|---:|---:|---:|\n");
    for (const Tally* t :
         {&nodeArrivals, &edgeArrivals, &edgeRemovals, &nodeRemovals, &otherMerges}) {
        std::printf("| %s | %llu | %.3f | %.4f |\n", t->name,
                    static_cast<unsigned long long>(t->count), t->seconds,
                    t->count ? 1000.0 * t->seconds / static_cast<double>(t->count) : 0.0);
    }
    return 0;
}
