// Room for a node id before the node arrays grow to it (--grow): the bytes the node arrays
// would take up to that id, against the memory the process may have, so that one huge id in
// a file ends the run with a line naming it instead of first taking the machine's memory
// (an id of 2^31 asks for 8 GB for the degrees alone, and 191 GB for every node array).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <string>

#include "store/fail.h"
#include "store/store.h"

namespace telvo {

namespace {

constexpr std::uint64_t NO_LIMIT = std::numeric_limits<std::uint64_t>::max();

std::uint64_t physicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return NO_LIMIT;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

std::uint64_t resourceLimit(int resource) {
    struct rlimit limit {};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return NO_LIMIT;
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

// A limit file's number ("max", a missing file or anything else: no limit).
std::uint64_t limitInFile(const std::string& path) {
    std::ifstream in(path);
    std::uint64_t bytes = 0;
    if (!(in >> bytes)) return NO_LIMIT;
    return bytes;
}

// The least memory limit of the process's control group and the groups above it: version 2
// (the "0::" line, memory.max) or version 1 (the "memory" controller, memory.limit_in_bytes,
// which shows a huge number for none).
std::uint64_t groupLimit() {
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    std::uint64_t least = NO_LIMIT;
    while (std::getline(groups, line)) {
        std::string root;
        std::string file;
        if (line.rfind("0::", 0) == 0) {
            root = "/sys/fs/cgroup";
            file = "/memory.max";
        } else if (line.find(":memory:") != std::string::npos) {
            root = "/sys/fs/cgroup/memory";
            file = "/memory.limit_in_bytes";
        } else {
            continue;
        }
        std::string path = line.substr(line.find(':', line.find(':') + 1) + 1);
        for (;;) {
            least = std::min(least, limitInFile(root + path + file));
            if (path.empty() || path == "/") break;
            path.erase(path.rfind('/'));
        }
    }
    return least;
}

}  // namespace

std::uint64_t memoryTheProcessMayHave() {
    static const std::uint64_t bytes = std::min(
        {physicalMemory(), resourceLimit(RLIMIT_AS), resourceLimit(RLIMIT_DATA), groupLimit()});
    return bytes;
}

void checkRoomForNodeId(NodeId u, const char* procedure) {
    const std::uint64_t needs = (std::uint64_t{u} + 1) * NODE_ID_BYTES;
    const std::uint64_t may = memoryTheProcessMayHave();
    if (needs <= may) return;
    printErrorAndExit("Error: node id " + std::to_string(u) + " needs " + std::to_string(needs) +
                      " bytes of node arrays, more than the " + std::to_string(may) +
                      " bytes this process may have, in " + procedure + "()");
}

}  // namespace telvo
