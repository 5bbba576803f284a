// Whether an output of a run is one of its inputs under some name: a hard link, a symbolic
// link that leads to it, the same path. Files are compared by device and inode, links
// followed, so that no spelling of a name slips past.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace telvo::common {

struct SameFile {
    std::size_t output;  // index in outputs
    std::size_t input;   // index in inputs
};

// The first output that is one of the inputs; none when no output exists or none is one.
// A run checks its outputs (and the files it would remove) before it writes anything.
std::optional<SameFile> outputThatIsAnInput(const std::vector<std::string>& inputs,
                                            const std::vector<std::string>& outputs);

}  // namespace telvo::common
