#pragma once
// A set of words as UTF-16 units (folded as the label expressions fold them), asked whether it
// holds the units of a piece of text. The readers of a label's value ask it for nearly every
// value, so a look-up is one hash of a few units and one or two probes of a flat table: no
// node to follow, no division, no string made for the question.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace daxel {

class FoldedWordSet {
public:
    /// Adds the word (once: a word already held is not added again).
    void insert(std::u16string_view word) {
        if (contains(word)) return;
        if (2 * (count_ + 1) > slots_.size()) grow();
        place(Slot{hashOf(word), static_cast<std::uint32_t>(units_.size()), static_cast<std::uint32_t>(word.size())});
        units_.append(word);
        ++count_;
    }

    [[gnu::noinline]] bool contains(std::u16string_view units) const {
        if (slots_.empty()) return false;
        const std::uint32_t hash = hashOf(units);
        for (std::size_t k = hash & mask_;; k = (k + 1) & mask_) {
            const Slot& slot = slots_[k];
            if (slot.offset == vacant) return false;
            if (slot.hash == hash && slot.length == units.size() &&
                std::char_traits<char16_t>::compare(units_.data() + slot.offset, units.data(), units.size()) == 0) {
                return true;
            }
        }
    }

    std::size_t size() const { return count_; }

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t offset = vacant;
        std::uint32_t length = 0;
    };
    static constexpr std::uint32_t vacant = ~std::uint32_t{0};

    /// The length and five of the units (the first two, the middle one and the last two), each
    /// read as the unit it is: the word asked about has mostly just been folded into place a unit
    /// at a time, and a wider read of it would wait for those writes to land. Words that share
    /// all of these only share a chain of probes, since a match is compared in full.
    static std::uint32_t hashOf(std::u16string_view units) {
        const std::size_t n = units.size();
        if (n == 0) return 0x9E3779B9u;
        const std::uint64_t ends = std::uint64_t{units[0]} | std::uint64_t{units[n - 1]} << 16 | std::uint64_t{units[n / 2]} << 32 | std::uint64_t{n} << 48;
        const std::uint64_t inner = n > 1 ? std::uint64_t{units[1]} | std::uint64_t{units[n - 2]} << 16 : 0;
        std::uint64_t h = ends * 0x9E3779B97F4A7C15ULL ^ inner * 0xC2B2AE3D27D4EB4FULL;
        h ^= h >> 29;
        h *= 0x165667B19E3779F9ULL;
        return static_cast<std::uint32_t>(h >> 32);
    }

    void place(const Slot& slot) {
        std::size_t k = slot.hash & mask_;
        while (slots_[k].offset != vacant) k = (k + 1) & mask_;
        slots_[k] = slot;
    }

    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 16 : 2 * old.size(), Slot{});
        mask_ = slots_.size() - 1;
        for (const Slot& slot : old)
            if (slot.offset != vacant) place(slot);
    }

    std::vector<Slot> slots_;
    /// The slots' count less one (a power of two).
    std::size_t mask_ = 0;
    std::u16string units_;
    std::size_t count_ = 0;
};

}  // namespace daxel
