#include "TegloAudio/ASR/Shared/IdVocabularyFile.hpp"

#include <fstream>
#include <optional>
#include <sstream>

#include "DaxelCore/Support/JSONValue.hpp"
#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"

namespace teglo {

std::map<int64_t, std::string> readIdVocabularyFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::filesystem::filesystem_error("Cannot read vocabulary", file, std::make_error_code(std::errc::no_such_file_or_directory));
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const auto malformed = [] { return ASRError::processingFailed("Failed to parse vocab.json (expected array or dict)"); };
    std::optional<daxel::JSONValue> json;
    try {
        json = daxel::JSONValue::parse(bytes.str());
    } catch (const std::exception&) {
        throw malformed();
    }
    std::map<int64_t, std::string> vocabulary;
    if (const auto* array = json->arrayValue()) {
        for (size_t i = 0; i < array->size(); ++i) {
            const auto* text = (*array)[i].stringValue();
            if (!text) throw malformed();
            vocabulary[static_cast<int64_t>(i)] = *text;
        }
        return vocabulary;
    }
    const auto* object = json->objectValue();
    if (!object) throw malformed();
    for (const auto& [key, value] : *object) {
        const auto* text = value.stringValue();
        if (!text) throw malformed();
        if (const auto id = parseSignedDecimal(key)) vocabulary[*id] = *text;
    }
    return vocabulary;
}

}  // namespace teglo
