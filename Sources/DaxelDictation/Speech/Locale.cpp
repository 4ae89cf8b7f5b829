#include "DaxelDictation/Speech/Locale.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace daxel::dictation {

namespace {

icu::Locale icuLocale(const std::string& identifier) {
    std::string id = identifier;
    std::replace(id.begin(), id.end(), '-', '_');
    return icu::Locale::createCanonical(id.c_str());
}

}  // namespace

Locale Locale::current() { return Locale{icu::Locale::getDefault().getName()}; }

std::string Locale::displayName() const {
    const icu::Locale locale = icuLocale(identifier);
    if (locale.isBogus() || std::string(locale.getLanguage()).empty()) return identifier;
    icu::UnicodeString name;
    locale.getDisplayName(locale, name);
    std::string out;
    name.toUTF8String(out);
    // ICU answers the bare code when it has no name for the language.
    if (out.empty() || out == locale.getName() || out == locale.getLanguage()) return identifier;
    return out;
}

std::string Locale::languageCode() const {
    const icu::Locale locale = icuLocale(identifier);
    return locale.isBogus() ? std::string() : std::string(locale.getLanguage());
}

}  // namespace daxel::dictation
