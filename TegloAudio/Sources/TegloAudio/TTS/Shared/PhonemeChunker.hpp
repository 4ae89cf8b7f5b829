#pragma once
// Cuts a long phoneme (or text) string into pieces of at most a given number of units, after the
// last blank or boundary punctuation mark near the end of each window, hard at the limit when
// the window holds neither. Units are characters, or Unicode scalars when asked.

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace teglo::PhonemeChunker {

/// ",", ".", ";", ":", "!", "?", "…" and "—".
const std::set<std::string, std::less<>>& defaultBoundaryPunctuation();

/// The pieces in order, each trimmed of white space and never empty. `maxLength` must be at
/// least 1; a smaller value stops the process.
std::vector<std::string> chunk(std::string_view text, int maxLength,
                               const std::set<std::string, std::less<>>& boundaryPunctuation = defaultBoundaryPunctuation(),
                               bool countsUnicodeScalars = false);

}  // namespace teglo::PhonemeChunker
