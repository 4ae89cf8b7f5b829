#pragma once
// A recognition language: a locale identifier ("en_US", "de-DE") and its name in itself.

#include <string>

namespace daxel::dictation {

struct Locale {
    std::string identifier;

    /// The user's current locale.
    static Locale current();
    /// The locale's name in its own language ("Deutsch (Deutschland)"), or the identifier when
    /// there is no such name.
    std::string displayName() const;
    /// The language part in lower case ("de" of "de-DE").
    std::string languageCode() const;
    bool operator==(const Locale&) const = default;
};

}  // namespace daxel::dictation
