#include "TegloAudio/TTS/ZivuvoDuz/G2P/Japanese/JapaneseG2P.hpp"

#include <cerrno>
#include <system_error>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/Japanese/JapaneseCutlet.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzError.hpp"
#include "TegloPlatform/Files/FileManager.hpp"

namespace teglo {

namespace Text = daxel::Text;

namespace {

std::string readWordList(const std::filesystem::path& file) {
    std::string bytes = FileManager::contents(file);
    if (!Text::isValidUTF8(bytes)) throw std::system_error(EILSEQ, std::generic_category(), "Not UTF-8 text: " + file.string());
    return bytes;
}

}  // namespace

JapaneseG2P::JapaneseG2P(const std::filesystem::path& directory)
    : tokenizer_{std::make_shared<const JapaneseMecabDictionary>(directory)},
      dictionaryWords_(wordList(readWordList(directory / "ja_words.txt"))) {}

std::set<std::string> JapaneseG2P::wordList(std::string_view text) {
    std::set<std::string> words;
    std::size_t start = 0;
    for (std::size_t offset = 0; offset < text.size();) {
        const std::size_t at = offset;
        const char32_t c = Text::decodeCodePoint(text, offset);
        if (!Text::isLineBreak(c)) continue;
        if (at > start) words.emplace(Text::trimmingSpacesAndTabs(text.substr(start, at - start)));
        start = offset;
    }
    if (text.size() > start) words.emplace(Text::trimmingSpacesAndTabs(text.substr(start)));
    return words;
}

std::string JapaneseG2P::phonemize(std::string_view text) const {
    const std::string_view trimmed = Text::trimmingWhiteSpace(text);
    if (trimmed.empty()) throw ZivuvoDuzError::inputProcessingFailed("Japanese G2P received empty text.");
    std::string result = JapaneseCutlet::phonemize(trimmed, tokenizer_, dictionaryWords_);
    if (result.empty())
        throw ZivuvoDuzError::inputProcessingFailed("Japanese G2P produced no phonemes for '" + std::string(text) + "'.");
    return result;
}

std::vector<JapaneseTokenizer::Word> JapaneseG2P::tokens(std::string_view text) const { return tokenizer_.tokenize(text); }

}  // namespace teglo
