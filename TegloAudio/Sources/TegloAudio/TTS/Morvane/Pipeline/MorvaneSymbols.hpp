#pragma once
// The Morvane engine's symbols: the blank "_" and then, scalar by scalar, the punctuation, the
// letters and the IPA letters of the reference-style engine's table, so that ids 1 to 173 agree
// with it; a phoneme string becomes the ids of its known scalars, with the blank between them.

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace teglo::MorvaneSymbols {

inline constexpr int32_t blankId = 0;

/// 178 scalars; the apostrophe stands twice.
const std::vector<char32_t>& symbols();
/// Each scalar to its last position in `symbols()`: 177 keys.
const std::unordered_map<char32_t, int32_t>& scalarToID();
/// The ids of the text's scalars that are symbols, in order; the others are skipped.
std::vector<int32_t> sequence(std::string_view text);
/// The blank before, between and after the ids: n ids give 2n + 1.
std::vector<int32_t> intersperse(const std::vector<int32_t>& ids);

}  // namespace teglo::MorvaneSymbols
