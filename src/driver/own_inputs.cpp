// Refuses a run whose community files would replace one of its own input files: a link or
// a second name planted where a community file goes (small_0_CID_TELVO_70.txt linked to
// small_0.txt) would have the run write over its base file, or over a change file before
// that file is read. Files are compared by device and inode, so every name of a file counts.
// Runs before anything is read or written; touches no part of the store.
#include <sys/stat.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "driver/driver.h"
#include "store/fail.h"

namespace telvo {

namespace {

using FileIdentity = std::pair<dev_t, ino_t>;  // device, inode

bool identify(const std::string& name, FileIdentity& id) {
    struct stat info {};
    if (stat(name.c_str(), &info) != 0) return false;
    id = {info.st_dev, info.st_ino};
    return true;
}

}  // namespace

void refuseOutputsThatAreInputs(const std::string& baseFile, const std::string& filePath,
                                std::uint32_t numSnapshots, double threshold) {
    std::vector<std::string> inputs = {baseFile};
    for (std::uint32_t i = 1; i <= numSnapshots; ++i) {
        inputs.push_back(changeFileName(filePath, i));
    }
    // Only inputs that exist can be written over; a missing one ends the run when it is due.
    std::map<FileIdentity, const std::string*> present;
    for (const std::string& input : inputs) {
        FileIdentity id{};
        if (identify(input, id)) present.emplace(id, &input);
    }
    for (const std::string& snapshot : inputs) {
        const std::string output = communityFileName(snapshot, threshold);
        FileIdentity id{};
        if (!identify(output, id)) continue;
        const auto input = present.find(id);
        if (input != present.end()) {
            printErrorAndExit("Error: the community file " + output + " is the input file " +
                              *input->second + " and would replace it in telvoMain()");
        }
    }
}

}  // namespace telvo
