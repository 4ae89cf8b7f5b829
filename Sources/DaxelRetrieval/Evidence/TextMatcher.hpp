#pragma once
// Word sets: the folded words of a text, for whole-word matching of names against texts.

#include <string>
#include <string_view>
#include <unordered_set>

namespace daxel::TextMatcher {

/// The folded words of the text, without order or repeats.
std::unordered_set<std::string> wordSet(std::string_view text);

}  // namespace daxel::TextMatcher
