#pragma once
// Text with SSML phoneme, sub and say-as elements as plain text for the phonemizer: a sub
// becomes its alias, a say-as its words, a phoneme its own text, with its phoneme string kept
// as an override for that word. Every other markup passes through unchanged.

#include <string_view>

#include "TegloAudio/TTS/SSML/SSMLTypes.hpp"

namespace teglo::SSMLProcessor {

SSMLProcessingResult process(std::string_view text);

}  // namespace teglo::SSMLProcessor
