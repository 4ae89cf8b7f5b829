#pragma once
// A readable excerpt of bounded length from a long captured text, placed around the words
// retrieval matched or, when those cannot be found, on the stretch that holds most of the
// question's words. Lengths are counted in characters (extended grapheme clusters).

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

namespace daxel::PassageWindow {

/// Words of a question that never steer the window.
const std::set<std::string, std::less<>>& fillerWords();

/// A retrieved snippet without the highlight marks « and » around its matched words.
std::string removingHighlights(std::string_view snippet);

/// The passage with its white space collapsed; when it is longer than `maxCharacters` (and
/// `maxCharacters` is at least 3), a window of it cut at word boundaries, with "…" at each cut end.
std::string excerpt(std::string_view passage, std::string_view snippet, std::string_view focus,
                    std::size_t maxCharacters);

}  // namespace daxel::PassageWindow
