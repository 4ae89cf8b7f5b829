#pragma once
// English text made ready for the phonemizer: Roman-numeral list markers read as numbers, then
// the spoken form of the text normalisation library, and only when that changes nothing the
// front end's own passes for times, decades, decimals, ordinals, leading zeros, years and
// cardinals. Pure; the patterns are compiled once.

#include <set>
#include <string>
#include <string_view>

namespace teglo {

namespace EnglishTextNormalizer {
std::string normalizeForFrontend(std::string_view text);
}

namespace EnglishInitialisms {
/// Words always read by their letter names: "AI", "US".
const std::set<std::string, std::less<>>& letterNameOverrides();
}

}  // namespace teglo
