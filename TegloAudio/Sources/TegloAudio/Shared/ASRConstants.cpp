#include "TegloAudio/Shared/ASRConstants.hpp"

#include <cmath>
#include <string_view>

#include "DaxelCore/Support/Text.hpp"

namespace teglo::ASRConstants {

const std::vector<int>& punctuationTokens() {
    static const std::vector<int> tokens{7883, 7956, 8020};
    return tokens;
}

const std::set<std::string>& sentenceFinalPunctuation() {
    static const std::set<std::string> marks{".", "?", "!", "\u3002", "\uFF1F", "\uFF01"};
    return marks;
}

int calculateEncoderFrames(int samples) {
    return static_cast<int>(std::ceil(static_cast<double>(samples) / samplesPerEncoderFrame));
}

int minimumRequiredSamples(int rate) { return static_cast<int>(static_cast<double>(rate) * 0.3); }

std::set<int> punctuationTokenIds(const std::unordered_map<int, std::string>& vocabulary) {
    const std::string_view mark = sentencePieceWordBoundary;
    std::set<int> ids;
    for (const auto& [id, piece] : vocabulary) {
        std::string_view rest = piece;
        if (rest.starts_with(mark))
            rest.remove_prefix(mark.size());
        else if (rest.starts_with(' '))
            rest.remove_prefix(1);
        if (sentenceFinalPunctuation().contains(daxel::Text::normalized(rest, daxel::Text::NormalizationForm::nfc)))
            ids.insert(id);
    }
    return ids;
}

}  // namespace teglo::ASRConstants
