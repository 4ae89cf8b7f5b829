#include "TegloAudio/TTS/LuxTts/G2p/LuxTtsG2pCharacters.hpp"

#include <algorithm>
#include <array>

#include "DaxelCore/Support/Text.hpp"

namespace teglo::LuxTtsG2pCharacters {

namespace {

char32_t luxFirstScalar(std::string_view character) {
    if (character.empty()) return 0;
    std::size_t offset = 0;
    return daxel::Text::decodeCodePoint(character, offset);
}

}  // namespace

bool isVowel(std::string_view character) {
    static constexpr std::array<std::string_view, 19> vowels{
        "a", "e", "i", "o", "u", "\u00E6", "\u0251", "\u0250", "\u0254", "\u0259",
        "\u025B", "\u025C", "\u026A", "\u028A", "\u028C", "\u0289", "\u0252", "\u025A", "\u1D7B"};
    return std::find(vowels.begin(), vowels.end(), character) != vowels.end();
}

bool isStressMark(std::string_view character) { return character == "\u02C8" || character == "\u02CC"; }

bool isLetter(std::string_view character) { return daxel::Text::isAlphabetic(luxFirstScalar(character)); }

bool isUppercase(std::string_view character) { return daxel::Text::isUppercase(luxFirstScalar(character)); }

bool isLowercase(std::string_view character) { return daxel::Text::isLowercase(luxFirstScalar(character)); }

std::string plainLowercased(std::string_view word) {
    std::string plain = daxel::Text::lowercased(word);
    for (std::size_t at; (at = plain.find("\u2019")) != std::string::npos;) plain.replace(at, 3, "'");
    return plain;
}

}  // namespace teglo::LuxTtsG2pCharacters
