#include "TegloAudio/TTS/StyleTTS2/Pipeline/Tokenizer/StyleTTS2TextCleaner.hpp"

#include "DaxelCore/Support/Text.hpp"

namespace teglo::StyleTTS2TextCleaner {

const std::vector<std::string>& symbols() {
    static const std::vector<std::string> table = [] {
        std::vector<std::string> out{std::string(padSymbol)};
        for (std::string_view part : {punctuation, letters, ipaLetters})
            for (std::string_view character : daxel::Text::graphemes(part)) out.emplace_back(character);
        return out;
    }();
    return table;
}

const std::map<std::string, int32_t, std::less<>>& dictionary() {
    static const std::map<std::string, int32_t, std::less<>> table = [] {
        std::map<std::string, int32_t, std::less<>> out;
        const auto& all = symbols();
        for (size_t i = 0; i < all.size(); ++i) out.emplace(all[i], static_cast<int32_t>(i));
        return out;
    }();
    return table;
}

int64_t vocabularySize() { return static_cast<int64_t>(symbols().size()); }

std::vector<int32_t> encode(std::string_view phonemes, bool prependPad) {
    std::vector<int32_t> ids;
    if (prependPad) ids.push_back(0);
    const auto& table = dictionary();
    for (std::string_view character : daxel::Text::graphemes(phonemes))
        if (const auto found = table.find(character); found != table.end()) ids.push_back(found->second);
    return ids;
}

}  // namespace teglo::StyleTTS2TextCleaner
