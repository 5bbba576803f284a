/*
 * Indexes the inputs by device and inode, then looks the outputs up in that index one by one and
 * stops at the first match.
 */
#include "common/same_file.h"

#include <sys/stat.h>

#include <map>
#include <utility>

namespace telvo::common {

std::optional<SameFile> outputThatIsAnInput(const std::vector<std::string>& inputs,
                                            const std::vector<std::string>& outputs) {
    std::map<std::pair<dev_t, ino_t>, std::size_t> ids;
    struct stat info {};
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        // Inputs that stat cannot reach are left out; emplace keeps the lower index when two
        // inputs are one file.
        if (::stat(inputs[i].c_str(), &info) == 0)
            ids.emplace(std::pair(info.st_dev, info.st_ino), i);
    }
    for (std::size_t o = 0; o < outputs.size(); ++o) {
        if (::stat(outputs[o].c_str(), &info) != 0) continue;
        const auto it = ids.find({info.st_dev, info.st_ino});
        if (it != ids.end()) return SameFile{o, it->second};
    }
    return std::nullopt;
}

}  // namespace telvo::common
