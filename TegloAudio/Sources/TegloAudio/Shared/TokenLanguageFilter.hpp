#pragma once
// Languages the recogniser can be told, their scripts, and the filter that keeps a decoder's
// top-K candidates to the preferred script.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "DaxelCore/Support/Coding.hpp"

namespace teglo {

enum class Script { latin, cyrillic, greek };

enum class Language {
    english, spanish, french, german, italian, portuguese, romanian, dutch, danish, swedish, finnish,
    hungarian, estonian, latvian, lithuanian, maltese, polish, czech, slovak, slovenian, croatian, bosnian,
    russian, ukrainian, belarusian, bulgarian, serbian, greek,
};
DAXEL_ENUM(Language, (english, "en"), (spanish, "es"), (french, "fr"), (german, "de"), (italian, "it"),
           (portuguese, "pt"), (romanian, "ro"), (dutch, "nl"), (danish, "da"), (swedish, "sv"), (finnish, "fi"),
           (hungarian, "hu"), (estonian, "et"), (latvian, "lv"), (lithuanian, "lt"), (maltese, "mt"), (polish, "pl"),
           (czech, "cs"), (slovak, "sk"), (slovenian, "sl"), (croatian, "hr"), (bosnian, "bs"), (russian, "ru"),
           (ukrainian, "uk"), (belarusian, "be"), (bulgarian, "bg"), (serbian, "sr"), (greek, "el"))

Script script(Language language);

namespace TokenLanguageFilter {

struct Choice {
    int tokenId = 0;
    float probability = 0;
    bool operator==(const Choice&) const = default;
};

/// True when every scalar of the text is allowed in the script; an empty text matches any.
bool matches(std::string_view text, Script script);

/// The best of the top-K candidates whose piece (word-start marks removed) is empty or in the
/// preferred script, with its softmax probability over the K logits; none when no candidate fits.
std::optional<Choice> filterTopK(const std::vector<int>& topKIds, const std::vector<float>& topKLogits,
                                 const std::unordered_map<int, std::string>& vocabulary, Script preferredScript);

}  // namespace TokenLanguageFilter

}  // namespace teglo
