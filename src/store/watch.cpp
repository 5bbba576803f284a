// The one place the dynamic stage tells its watcher (the driver) what it is doing, so that no
// layer below the driver includes it: the driver registers a procedure, the handlers call
// noteDissolution.
#include "store/store.h"

namespace telvo {

namespace {

DissolutionWatcher dissolutionWatcher = nullptr;

}  // namespace

void watchDissolutions(DissolutionWatcher watcher) { dissolutionWatcher = watcher; }

void noteDissolution(std::uint32_t members, std::uint64_t edges, std::uint64_t threshold) {
    if (dissolutionWatcher != nullptr) dissolutionWatcher(members, edges, threshold);
}

}  // namespace telvo
