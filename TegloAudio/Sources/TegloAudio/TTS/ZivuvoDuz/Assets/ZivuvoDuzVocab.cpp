#include "TegloAudio/TTS/ZivuvoDuz/Assets/ZivuvoDuzVocab.hpp"

#include <limits>

#include "DaxelCore/Support/JSONValue.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzConstants.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzError.hpp"
#include "TegloPlatform/Files/FileManager.hpp"

namespace teglo {

ZivuvoDuzVocab::ZivuvoDuzVocab(Map map) : map_(std::move(map)) {
    scalarIds_.reserve(map_.size());
    for (const auto& [key, id] : map_) {
        std::size_t offset = 0;
        const char32_t scalar = daxel::Text::decodeCodePoint(key, offset);
        if (offset == key.size() && daxel::Text::isValidUTF8(key)) scalarIds_.emplace(scalar, id);
    }
}

ZivuvoDuzVocab ZivuvoDuzVocab::load(const std::filesystem::path& url) {
    if (!FileManager::fileExists(url)) throw ZivuvoDuzError(ZivuvoDuzError::VocabMissing{url});
    const auto top = daxel::JSONValue::parse(FileManager::contents(url));
    const auto* members = top.objectValue();
    if (members == nullptr)
        throw ZivuvoDuzError(ZivuvoDuzError::VocabParseFailed{url, "expected top-level JSON object"});
    Map map;
    map.reserve(members->size());
    for (const auto& [key, value] : *members) {
        if (key.empty() || daxel::Text::graphemeCount(key) != 1) continue;
        const auto id = value.int64Value();
        if (!id || *id < std::numeric_limits<int32_t>::min() || *id > std::numeric_limits<int32_t>::max()) continue;
        map.emplace(key, static_cast<int32_t>(*id));
    }
    return ZivuvoDuzVocab(std::move(map));
}

int64_t ZivuvoDuzVocab::phonemeLength(std::string_view phonemes) {
    int64_t count = 0;
    for (std::size_t offset = 0; offset < phonemes.size(); ++count) daxel::Text::decodeCodePoint(phonemes, offset);
    return count;
}

std::vector<int32_t> ZivuvoDuzVocab::encode(std::string_view phonemes) const {
    const int64_t count = phonemeLength(phonemes);
    if (count > ZivuvoDuzConstants::maxPhonemeLength)
        throw ZivuvoDuzError(ZivuvoDuzError::PhonemeSequenceTooLong{count});
    std::vector<int32_t> ids;
    ids.reserve(static_cast<std::size_t>(count) + 2);
    ids.push_back(ZivuvoDuzConstants::bosTokenId);
    for (std::size_t offset = 0; offset < phonemes.size();) {
        const auto found = scalarIds_.find(daxel::Text::decodeCodePoint(phonemes, offset));
        if (found != scalarIds_.end()) ids.push_back(found->second);
    }
    ids.push_back(ZivuvoDuzConstants::eosTokenId);
    return ids;
}

}  // namespace teglo
