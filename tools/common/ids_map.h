// The label map that telvo-prep writes beside a prepared run (PREFIX.ids): one line per node
// in ascending telvo id, "<telvo id><TAB><original label>\n", no header. It turns the ids in
// telvo's community files back into the labels of the user's own data; telvo-prep back and
// telvo-eval track both read it here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/input_error.h"

namespace telvo::tools {

class IdsMap {
public:
    // The label of a telvo id, or nullptr when the map has no such id.
    const std::string* find(std::uint64_t id) const {
        return id < labels_.size() && present_[id] ? &labels_[id] : nullptr;
    }
    std::size_t size() const { return count_; }
    // True when some label holds a blank (telvo-prep reads "SMITH, J" from a tab-separated or
    // CSV file as one label).
    bool blankInLabels() const { return blankInLabels_; }

    void add(std::uint32_t id, std::string label);

private:
    std::vector<std::string> labels_;  // by telvo id
    std::vector<bool> present_;
    std::size_t count_ = 0;
    bool blankInLabels_ = false;
};

// The map's text for labels[0] = id 1, labels[1] = id 2, ...
std::string formatIdsMap(const std::vector<std::string_view>& labels);

// Throws InputError naming the file and the line for anything but the format above: a line
// without a tab, an id that is no decimal number in 1..4294967294 or does not rise, an empty
// label, a label with white space or one given to two ids. With blanks, a label may hold
// blanks (not tabs or carriage returns), as telvo-prep reads them from tab-separated and CSV
// files: every reader of a map keeps such labels apart in what it writes (members separated
// by tabs), so readIdsMap takes them. readIdsMap refuses a map PREFIX.ids whose manifest
// PREFIX.series stands beside it and does not list it as it is (a map of another series).
IdsMap readIdsMap(const std::string& path);
IdsMap parseIdsMap(const std::string& text, const std::string& path, bool blanks = false);

}  // namespace telvo::tools
