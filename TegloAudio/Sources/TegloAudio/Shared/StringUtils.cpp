#include "TegloAudio/Shared/StringUtils.hpp"

#include <string>

#include "DaxelCore/Support/Text.hpp"

namespace teglo {

namespace {
std::vector<std::string> characters(std::string_view text) {
    std::vector<std::string> out;
    for (auto cluster : daxel::Text::graphemes(text))
        out.push_back(daxel::Text::normalized(cluster, daxel::Text::NormalizationForm::nfc));
    return out;
}
}  // namespace

int StringUtils::levenshteinDistance(std::string_view a, std::string_view b) {
    return levenshteinDistance(characters(a), characters(b));
}

}  // namespace teglo
