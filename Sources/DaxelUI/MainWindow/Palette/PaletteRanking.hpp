#pragma once
// The palette's fuzzy matcher. Both texts are folded (case and diacritics, no locale) and
// trimmed; then an exact match scores 1000, a prefix 800, a word prefix 600, a contained piece
// 400 and a subsequence 100, each less the text's length in characters (capped at 200, 99 for
// subsequences). Pure functions without state.

#include "DaxelUI/MainWindow/Palette/PaletteItem.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace daxel::ui::PaletteRanking {

/// How well the text matches the query; none when it does not match at all; 0 for a query
/// that is empty once trimmed.
std::optional<int> score(std::string_view text, std::string_view query);
/// The matching items, best first; equal scores keep their input order. A subtitle scores half.
std::vector<PaletteItem> rank(const std::vector<PaletteItem>& items, std::string_view query);
/// Whether the needle's characters, white space removed, appear in order in the haystack.
bool isSubsequence(std::string_view needle, std::string_view haystack);

}  // namespace daxel::ui::PaletteRanking
