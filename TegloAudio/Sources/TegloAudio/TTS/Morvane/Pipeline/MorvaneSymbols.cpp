#include "TegloAudio/TTS/Morvane/Pipeline/MorvaneSymbols.hpp"

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/TTS/StyleTTS2/Pipeline/Tokenizer/StyleTTS2TextCleaner.hpp"

namespace teglo::MorvaneSymbols {

namespace Text = daxel::Text;

const std::vector<char32_t>& symbols() {
    static const std::vector<char32_t> all = [] {
        std::vector<char32_t> out{U'_'};
        for (std::string_view part : {StyleTTS2TextCleaner::punctuation, StyleTTS2TextCleaner::letters,
                                      StyleTTS2TextCleaner::ipaLetters})
            for (char32_t scalar : Text::codePoints(part)) out.push_back(scalar);
        return out;
    }();
    return all;
}

const std::unordered_map<char32_t, int32_t>& scalarToID() {
    static const std::unordered_map<char32_t, int32_t> table = [] {
        std::unordered_map<char32_t, int32_t> out;
        const auto& all = symbols();
        for (size_t i = 0; i < all.size(); ++i) out[all[i]] = static_cast<int32_t>(i);
        return out;
    }();
    return table;
}

std::vector<int32_t> sequence(std::string_view text) {
    const auto& table = scalarToID();
    std::vector<int32_t> ids;
    for (char32_t scalar : Text::codePoints(text))
        if (const auto found = table.find(scalar); found != table.end()) ids.push_back(found->second);
    return ids;
}

std::vector<int32_t> intersperse(const std::vector<int32_t>& ids) {
    std::vector<int32_t> out(2 * ids.size() + 1, blankId);
    for (size_t i = 0; i < ids.size(); ++i) out[2 * i + 1] = ids[i];
    return out;
}

}  // namespace teglo::MorvaneSymbols
