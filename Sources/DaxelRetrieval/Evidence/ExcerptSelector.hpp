#pragma once
// A long passage cut down to a number of characters around the words that match the query's
// terms, at word boundaries, with "…" where text was cut. Characters are what the user sees
// (extended grapheme clusters).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace daxel::ExcerptSelector {

/// The passage with its white space collapsed, cut to at most `maxCharacters` characters (plus
/// up to two ellipses) around the best window of matching words; whole when it fits or the
/// limit is 0 or less.
std::string excerpt(std::string_view passage, const std::vector<std::string>& terms, int64_t maxCharacters);

/// The pieces between runs of white space and line breaks, joined by single spaces.
std::string collapseWhitespace(std::string_view text);

}  // namespace daxel::ExcerptSelector
