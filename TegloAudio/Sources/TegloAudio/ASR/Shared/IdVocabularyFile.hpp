#pragma once
// Token vocabularies stored as "vocab.json": a JSON array of texts (position = id) or an object
// of decimal ids (optionally signed) to texts, other keys skipped.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace teglo {

/// The id-to-text table of the file. Read errors pass through; anything but an array of
/// strings or an object of strings fails with ASRError (processingFailed) "Failed to parse
/// vocab.json (expected array or dict)".
std::map<int64_t, std::string> readIdVocabularyFile(const std::filesystem::path& file);

}  // namespace teglo
