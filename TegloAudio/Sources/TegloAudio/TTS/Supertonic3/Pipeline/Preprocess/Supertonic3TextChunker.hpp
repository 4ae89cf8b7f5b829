#pragma once
// Cuts text into chunks of at most a given number of characters: paragraphs first (never
// merged), then sentences, then comma-separated pieces, then words; a word is never split.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace teglo::Supertonic3TextChunker {

/// The chunks in text order, each trimmed and never empty; lengths count characters (grapheme
/// clusters).
std::vector<std::string> chunk(std::string_view text, int64_t maxLen);

}  // namespace teglo::Supertonic3TextChunker
