#pragma once
// Replacing stretches of a text by one marker each where the text stands: what lies before the
// first stretch stays put, and what follows it moves once. The redactor's text (UTF-16 units)
// and the gate's projection of it (a byte per character) both change this way after each rule
// that replaced something.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace daxel {

namespace splice {

/// Copies `size` bytes from `in` to `out`, which may overlap, as four blocks of `width` bytes
/// (`size` from `width` to four times it): all are loaded before any is stored.
template <std::size_t width>
[[gnu::always_inline]] inline void moveInBlocks(unsigned char* out, const unsigned char* in, std::size_t size) {
    // From each end, two blocks where the stretch holds them, one where it does not.
    const std::size_t second = size >= 2 * width ? width : 0;
    const std::size_t third = size >= 2 * width ? size - 2 * width : size - width;
    unsigned char a[width], b[width], c[width], d[width];
    std::memcpy(a, in, width);
    std::memcpy(b, in + second, width);
    std::memcpy(c, in + third, width);
    std::memcpy(d, in + size - width, width);
    std::memcpy(out, a, width);
    std::memcpy(out + second, b, width);
    std::memcpy(out + third, c, width);
    std::memcpy(out + size - width, d, width);
}

/// Moves `n` characters from `from` to `to`, which may overlap. Between markers close together
/// the stretches are short: one of up to 64 bytes is moved in registers, with no call; a longer
/// one by the library.
template <typename Char>
[[gnu::always_inline]] inline void move(Char* to, const Char* from, std::size_t n) {
    const std::size_t size = n * sizeof(Char);
    auto* const out = reinterpret_cast<unsigned char*>(to);
    const auto* const in = reinterpret_cast<const unsigned char*>(from);
    if (size > 64) {
        std::char_traits<Char>::move(to, from, n);
    } else if (size >= 16) {
        moveInBlocks<16>(out, in, size);
    } else if (size >= 4) {
        moveInBlocks<4>(out, in, size);
    } else if (size > 0) {
        const unsigned char first = in[0], middle = in[size / 2], last = in[size - 1];
        out[0] = first;
        out[size / 2] = middle;
        out[size - 1] = last;
    }
}

}  // namespace splice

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
            splice::move(data + write, data + read, from - read);
            write += from - read;
            splice::move(data + write, marker.data(), m);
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
            splice::move(data + write, data + to, end - to);
            write -= m;
            splice::move(data + write, marker.data(), m);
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
