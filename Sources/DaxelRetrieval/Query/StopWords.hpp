#pragma once
// The English words that question analysis skips: function words, what the tokenizer leaves of
// contractions, and the verbs and fillers people phrase questions to an assistant with.

#include <string>
#include <unordered_set>

namespace daxel::StopWords {

/// 212 folded words, built once on first use.
const std::unordered_set<std::string>& english();

}  // namespace daxel::StopWords
