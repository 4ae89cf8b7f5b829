#pragma once
// The reference-style engine's symbol inventory and the encoder from a phoneme string to its
// models' token ids. The table is walked by characters (extended grapheme clusters): a symbol
// followed by a combining mark is one character.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace teglo::StyleTTS2TextCleaner {

inline constexpr std::string_view padSymbol = "$";
/// Ids 1 to 16, in order; the last is the space.
inline constexpr std::string_view punctuation = ";:,.!?\u00A1\u00BF\u2014\u2026\"\u00AB\u00BB\u201C\u201D ";
inline constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
/// Ids 69 to 176: 109 code points, 108 characters (an apostrophe with U+0329 is one).
inline constexpr std::string_view ipaLetters = "ɑɐɒæɓʙβɔɕçɗɖðʤəɘɚɛɜɝɞɟʄɡɠɢʛɦɧħɥʜɨɪʝɭɬɫɮʟɱɯɰŋɳɲɴøɵɸθœɶʘɹɺɾɻʀʁɽʂʃʈʧʉʊʋⱱʌɣɤʍχʎʏʑʐʒʔʡʕʢǀǁǂǃˈˌːˑʼʴʰʱʲʷˠˤ˞↓↑→↗↘'̩'ᵻ";

/// The pad, then the characters of the punctuation, the letters and the IPA letters: 177.
const std::vector<std::string>& symbols();
/// Each symbol to its position in `symbols()`.
const std::map<std::string, int32_t, std::less<>>& dictionary();
int64_t vocabularySize();

/// The id of each character the table holds, in order, after a leading 0 when `prependPad`;
/// other characters are skipped.
std::vector<int32_t> encode(std::string_view phonemes, bool prependPad = true);

}  // namespace teglo::StyleTTS2TextCleaner
