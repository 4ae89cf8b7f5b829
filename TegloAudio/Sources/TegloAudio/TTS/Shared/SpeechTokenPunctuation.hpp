#pragma once
// The punctuation clean-up the speech-token engines share before their own ending rules: a
// lowercase first character made uppercase, white space collapsed to single blanks, the
// engine's replacements made in order, and trailing blanks removed.

#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace teglo::SpeechTokenPunctuation {

using Replacement = std::pair<std::string_view, std::string_view>;

std::string tidied(std::string_view text, std::span<const Replacement> replacements);

}  // namespace teglo::SpeechTokenPunctuation
