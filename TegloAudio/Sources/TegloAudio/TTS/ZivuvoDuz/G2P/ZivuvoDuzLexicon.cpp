#include "TegloAudio/TTS/ZivuvoDuz/G2P/ZivuvoDuzLexicon.hpp"

#include "DaxelCore/Support/CodingError.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzError.hpp"
#include "TegloPlatform/Files/FileManager.hpp"

namespace teglo {

using daxel::CodingError;
using daxel::JSONValue;

WordTokenTable LexiconFile::decodeTable(const JSONValue& top, std::string_view member, bool required) {
    const std::string key(member);
    const auto* object = top.objectValue();
    if (object == nullptr) throw CodingError(CodingError::Kind::typeMismatch, {}, "Expected to decode a dictionary.");
    const JSONValue* value = top.find(member);
    if (value == nullptr || value->isNull()) {
        if (required) throw CodingError(CodingError::Kind::keyNotFound, {}, "No value associated with key \"" + key + "\".");
        return {};
    }
    const auto* words = value->objectValue();
    if (words == nullptr) throw CodingError(CodingError::Kind::typeMismatch, {key}, "Expected to decode a dictionary.");
    WordTokenTable table;
    table.reserve(words->size());
    for (const auto& [word, tokens] : *words) {
        const auto* array = tokens.arrayValue();
        if (array == nullptr) throw CodingError(CodingError::Kind::typeMismatch, {key, word}, "Expected to decode an array.");
        std::vector<std::string> list;
        list.reserve(array->size());
        for (const auto& token : *array) {
            const auto* text = token.stringValue();
            if (text == nullptr)
                throw CodingError(CodingError::Kind::typeMismatch, {key, word}, "Expected to decode a string.");
            list.push_back(*text);
        }
        table.emplace(word, std::move(list));
    }
    return table;
}

namespace {

std::unordered_map<std::string, std::string> joinedTable(const WordTokenTable& table) {
    std::unordered_map<std::string, std::string> joined;
    joined.reserve(table.size());
    for (const auto& [word, tokens] : table) {
        std::string phonemes;
        for (const auto& token : tokens) phonemes += token;
        joined.emplace(word, std::move(phonemes));
    }
    return joined;
}

}  // namespace

ZivuvoDuzLexicon ZivuvoDuzLexicon::load(const std::filesystem::path& file) {
    try {
        const JSONValue top = JSONValue::parse(FileManager::contents(file));
        ZivuvoDuzLexicon lexicon;
        lexicon.lower = joinedTable(LexiconFile::decodeTable(top, "lower", true));
        lexicon.caseSensitive = joinedTable(LexiconFile::decodeTable(top, "caseSensitive", false));
        if (const JSONValue* words = top.find("hAspire"); words != nullptr && !words->isNull()) {
            const auto* array = words->arrayValue();
            if (array == nullptr) throw CodingError(CodingError::Kind::typeMismatch, {"hAspire"}, "Expected to decode an array.");
            for (const auto& word : *array) {
                const auto* text = word.stringValue();
                if (text == nullptr)
                    throw CodingError(CodingError::Kind::typeMismatch, {"hAspire"}, "Expected to decode a string.");
                lexicon.hAspireWords.insert(*text);
            }
        }
        return lexicon;
    } catch (...) {
        throw ZivuvoDuzError::inputProcessingFailed("Failed to load lexicon cache " + file.filename().string() + ": " +
                                                    daxel::localizedDescription(std::current_exception()));
    }
}

const ZivuvoDuzLexicon& ZivuvoDuzLexicon::empty() {
    static const ZivuvoDuzLexicon lexicon;
    return lexicon;
}

const std::string* ZivuvoDuzLexicon::lookup(std::string_view word) const {
    if (auto exact = caseSensitive.find(std::string(word)); exact != caseSensitive.end()) return &exact->second;
    if (auto lowered = lower.find(daxel::Text::lowercased(word)); lowered != lower.end()) return &lowered->second;
    return nullptr;
}

}  // namespace teglo
