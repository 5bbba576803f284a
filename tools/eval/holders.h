// The communities of each node of a cover, as one array with offsets, sized by the largest
// member rather than by a limit: for node v, the indices of the communities that hold it,
// ascending; none for an id above every member.
#pragma once

#include <cstdint>
#include <vector>

namespace telvo::eval {

class Holders {
public:
    explicit Holders(const std::vector<std::vector<std::uint32_t>>& cover);
    const std::uint32_t* begin(std::uint32_t v) const {
        return of_.data() + (v + std::size_t{1} < offset_.size() ? offset_[v] : 0);
    }
    const std::uint32_t* end(std::uint32_t v) const {
        return of_.data() + (v + std::size_t{1} < offset_.size() ? offset_[v + std::size_t{1}] : 0);
    }

private:
    std::vector<std::uint64_t> offset_;  // v's communities: of_[offset_[v], offset_[v + 1])
    std::vector<std::uint32_t> of_;
};

}  // namespace telvo::eval
