#pragma once
// Long texts cut for embedding: white space normalised, then sentences packed into chunks of a
// bounded number of characters (user-perceived characters), at most a given number of chunks.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace daxel::TextChunker {

std::vector<std::string> chunks(std::string_view text, int64_t maxCharacters, int64_t maxChunks);
/// Pieces ending after ".", "!", "?" or a lone line feed, spaces and tabs trimmed, empty
/// pieces dropped; the terminator stays with its sentence.
std::vector<std::string> sentences(std::string_view text);

}  // namespace daxel::TextChunker
