#include "holders.h"

#include <algorithm>

namespace telvo::eval {

Holders::Holders(const std::vector<std::vector<std::uint32_t>>& cover) {
    std::uint32_t largest = 0;
    bool any = false;
    for (const auto& c : cover) {
        for (const std::uint32_t v : c) {
            largest = std::max(largest, v);
            any = true;
        }
    }
    if (!any) return;
    offset_.assign(largest + std::size_t{2}, 0);
    for (const auto& c : cover) {
        for (const std::uint32_t v : c) ++offset_[v + std::size_t{1}];
    }
    for (std::size_t v = 1; v < offset_.size(); ++v) offset_[v] += offset_[v - 1];
    of_.resize(offset_.back());
    std::vector<std::uint64_t> next(offset_.begin(), offset_.end() - 1);
    for (std::uint32_t k = 0; k < cover.size(); ++k) {
        for (const std::uint32_t v : cover[k]) of_[next[v]++] = k;
    }
}

}  // namespace telvo::eval
