#pragma once
// A set of words as UTF-16 units (folded as the label expressions fold them), asked whether it
// holds the units of a piece of text. The readers of a label's value ask it for nearly every
// value, so a look-up is one hash of a few units and one or two probes of a flat table: no
// node to follow, no division, no string made for the question.

#include <cstddef>
#include <cstdint>
#include <cstring>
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

    /// Four units at a time, then one at a time; the length is mixed in first, so that a word and
    /// the same word with units of 0 after it differ.
    static std::uint32_t hashOf(std::u16string_view units) {
        constexpr std::uint64_t odd = 0x9E3779B97F4A7C15ULL;
        std::uint64_t h = (units.size() + 1) * odd;
        std::size_t k = 0;
        for (; k + 4 <= units.size(); k += 4) {
            std::uint64_t four = 0;
            std::memcpy(&four, units.data() + k, sizeof four);
            h = (h ^ four) * odd;
            h ^= h >> 29;
        }
        for (; k < units.size(); ++k) h = (h ^ units[k]) * odd;
        h ^= h >> 32;
        return static_cast<std::uint32_t>(h);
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
