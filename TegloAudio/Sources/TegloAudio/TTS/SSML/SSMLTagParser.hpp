#pragma once
// Finds the phoneme, sub and say-as elements of a text. An element without attributes, without
// its required attribute, or holding other markup is not recognised and stays as text.

#include <string_view>
#include <vector>

#include "TegloAudio/TTS/SSML/SSMLTypes.hpp"

namespace teglo::SSMLTagParser {

/// Every recognised element, the last in the text first.
std::vector<SSMLParsedTag> parse(std::string_view text);

}  // namespace teglo::SSMLTagParser
