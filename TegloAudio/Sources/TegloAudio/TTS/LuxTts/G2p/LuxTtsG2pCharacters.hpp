#pragma once
// Character tests of the LuxTTS converter, each on one character (an extended grapheme cluster)
// and decided by its first code point where a property is asked.

#include <string>
#include <string_view>

namespace teglo::LuxTtsG2pCharacters {

/// One of the 19 vowel characters of the phoneme alphabet.
bool isVowel(std::string_view character);
/// "ˈ" or "ˌ".
bool isStressMark(std::string_view character);
bool isLetter(std::string_view character);
bool isUppercase(std::string_view character);
bool isLowercase(std::string_view character);
/// Lower-cased, with every "’" made "'".
std::string plainLowercased(std::string_view word);

}  // namespace teglo::LuxTtsG2pCharacters
