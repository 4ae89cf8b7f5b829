#pragma once
// Replacing stretches of a text by one marker each where the text stands: what lies before the
// first stretch stays put, and what follows it moves once. The redactor's text (UTF-16 units)
// and the gate's projection of it (a byte per character) both change this way after each rule
// that replaced something.

#include <cstddef>
#include <string_view>
#include <utility>

namespace daxel {

/// Replaces each of the `count` stretches [from, to) that `stretchAt(k)` gives (ascending, not
/// overlapping, inside the text) by `marker`. Where no stretch is longer than the marker the
/// text grows and is moved from the back; where none is shorter it shrinks and is moved from the
/// front. Stretches of both kinds make it be built anew in `spare` (which then holds the text as
/// it was).
template <typename String, typename StretchAt>
void spliceMarkers(String& text, std::size_t count, StretchAt&& stretchAt,
                   std::basic_string_view<typename String::value_type> marker, String& spare) {
    using Traits = typename String::traits_type;
    if (count == 0) return;
    const std::size_t m = marker.size();
    std::size_t removed = 0;
    bool noneLonger = true, noneShorter = true;
    for (std::size_t k = 0; k < count; ++k) {
        const auto [from, to] = stretchAt(k);
        removed += to - from;
        noneLonger = noneLonger && to - from <= m;
        noneShorter = noneShorter && to - from >= m;
    }
    const std::size_t oldSize = text.size();
    const std::size_t newSize = oldSize - removed + count * m;
    if (noneShorter) {
        // Every write lands at or before what is still to be read.
        auto* const data = text.data();
        std::size_t write = stretchAt(0).first, read = write;
        for (std::size_t k = 0; k < count; ++k) {
            const auto [from, to] = stretchAt(k);
            if (from > read) Traits::move(data + write, data + read, from - read);
            write += from - read;
            Traits::copy(data + write, marker.data(), m);
            write += m;
            read = to;
        }
        if (oldSize > read) Traits::move(data + write, data + read, oldSize - read);
        text.resize(newSize);
        return;
    }
    if (noneLonger) {
        // From the back: every write lands at or after what is still to be read.
        text.resize(newSize);
        auto* const data = text.data();
        std::size_t write = newSize, end = oldSize;
        for (std::size_t k = count; k-- > 0;) {
            const auto [from, to] = stretchAt(k);
            write -= end - to;
            if (end > to) Traits::move(data + write, data + to, end - to);
            write -= m;
            Traits::copy(data + write, marker.data(), m);
            end = from;
        }
        return;
    }
    spare.clear();
    spare.reserve(newSize);
    std::size_t copied = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const auto [from, to] = stretchAt(k);
        spare.append(text, copied, from - copied);
        spare.append(marker);
        copied = to;
    }
    spare.append(text, copied);
    text.swap(spare);
}

}  // namespace daxel
