#pragma once
// The bridge from the synthesis front ends to the text normalisation library's spoken-form
// grammars of seven languages: the library's result, or the text unchanged when it gives none.

#include <optional>
#include <string>
#include <string_view>

#include "DaxelCore/Support/Coding.hpp"

namespace teglo {

namespace NemoTextNormalizer {

enum class Language { english, mandarin, japanese, french, spanish, german, hindi };
DAXEL_ENUM(Language, (english, "en"), (mandarin, "zh"), (japanese, "ja"), (french, "fr"), (spanish, "es"),
           (german, "de"), (hindi, "hi"))

/// The library's spoken form (ill-formed UTF-8 read as U+FFFD), also when it equals the text;
/// the text itself when the library gives nothing or the text holds a NUL character.
std::string normalize(std::string_view text, Language language);
/// Always true: the library is part of the program.
inline constexpr bool isAvailable = true;

/// The two-letter code.
inline std::string_view rawValue(Language language) { return daxel::enumText(language); }
/// Exact match of the code ("EN" names no language).
inline std::optional<Language> languageFromRawValue(std::string_view code) { return daxel::parseEnum<Language>(code); }
}  // namespace NemoTextNormalizer

}  // namespace teglo
