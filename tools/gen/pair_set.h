// A set of unordered node pairs, open addressing with linear probing. Every planned link of
// the whole history goes through it, so it is kept flat and cheap; key 0 marks an empty slot
// (node ids start at 1, so no pair encodes to 0).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace telvo::gen {

class PairSet {
public:
    explicit PairSet(std::size_t expected = 1024) { rehash(capacityFor(expected)); }

    static std::uint64_t key(std::uint32_t u, std::uint32_t v) {
        if (u > v) std::swap(u, v);
        return (std::uint64_t{u} << 32) | v;
    }

    bool contains(std::uint32_t u, std::uint32_t v) const {
        const std::uint64_t k = key(u, v);
        for (std::size_t i = slot(k);; i = (i + 1) & mask_) {
            if (slots_[i] == k) return true;
            if (slots_[i] == 0) return false;
        }
    }

    // False when the pair was already there.
    bool insert(std::uint32_t u, std::uint32_t v) {
        if ((size_ + 1) * 4 > slots_.size() * 3) rehash(slots_.size() * 2);
        const std::uint64_t k = key(u, v);
        std::size_t i = slot(k);
        for (; slots_[i] != 0; i = (i + 1) & mask_) {
            if (slots_[i] == k) return false;
        }
        slots_[i] = k;
        ++size_;
        return true;
    }

    // Backward-shift deletion keeps probe chains intact without tombstones.
    bool erase(std::uint32_t u, std::uint32_t v) {
        const std::uint64_t k = key(u, v);
        std::size_t i = slot(k);
        for (; slots_[i] != k; i = (i + 1) & mask_) {
            if (slots_[i] == 0) return false;
        }
        for (std::size_t j = (i + 1) & mask_; slots_[j] != 0; j = (j + 1) & mask_) {
            const std::size_t home = slot(slots_[j]);
            // Move slots_[j] into the hole when its home is not in the cyclic range (i, j].
            if (((j - home) & mask_) >= ((j - i) & mask_)) {
                slots_[i] = slots_[j];
                i = j;
            }
        }
        slots_[i] = 0;
        --size_;
        return true;
    }

    std::size_t size() const { return size_; }

private:
    static std::size_t capacityFor(std::size_t expected) {
        std::size_t capacity = 16;
        while (capacity * 3 < expected * 4 + 4) capacity *= 2;
        return capacity;
    }

    std::size_t slot(std::uint64_t k) const {
        k ^= k >> 33;
        k *= 0xff51afd7ed558ccdULL;
        k ^= k >> 33;
        return static_cast<std::size_t>(k) & mask_;
    }

    void rehash(std::size_t capacity) {
        std::vector<std::uint64_t> old;
        old.swap(slots_);
        slots_.assign(capacity, 0);
        mask_ = capacity - 1;
        size_ = 0;
        for (const std::uint64_t k : old) {
            if (k == 0) continue;
            std::size_t i = slot(k);
            while (slots_[i] != 0) i = (i + 1) & mask_;
            slots_[i] = k;
            ++size_;
        }
    }

    std::vector<std::uint64_t> slots_;
    std::size_t mask_ = 0;
    std::size_t size_ = 0;
};

}  // namespace telvo::gen
