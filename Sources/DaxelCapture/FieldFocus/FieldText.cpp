#include "DaxelCapture/FieldFocus/FieldText.hpp"

#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Support/Text.hpp"

#include <algorithm>
#include <array>

namespace daxel {

namespace {

constexpr std::string_view markerOpening = "[REDACTED:";
constexpr size_t labelLimit = 120;

/// The first code point of a character.
char32_t firstScalar(std::string_view character) {
    size_t offset = 0;
    return Text::decodeCodePoint(character, offset);
}

bool endsWithLabelMark(std::string_view text) {
    static constexpr std::array<std::string_view, 4> marks = {":", "*", "\uFF1A", "\u2217"};
    for (auto mark : marks)
        if (text.ends_with(mark)) return true;
    return false;
}

std::vector<std::string_view> phraseWords(std::string_view phrase) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (start <= phrase.size()) {
        size_t end = phrase.find(' ', start);
        if (end == std::string_view::npos) end = phrase.size();
        if (end > start) out.push_back(phrase.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

}  // namespace

const std::set<std::string, std::less<>>& FieldText::genericIdentifierWords() {
    static const std::set<std::string, std::less<>> words = {
        "input", "field", "text", "textfield", "textarea", "textbox", "form", "control", "mat",   "mui",
        "el",    "r",     "ember", "react",    "id",       "x",       "ng",   "value",   "editor", "box"};
    return words;
}

std::vector<std::string> FieldText::words(std::string_view text) {
    std::vector<std::string> out;
    std::string current;
    bool previousLower = false;
    for (auto character : Text::graphemes(text)) {
        const char32_t scalar = firstScalar(character);
        if (!Text::isAlphabetic(scalar)) {
            if (!current.empty()) out.push_back(std::exchange(current, {}));
            previousLower = false;
            continue;
        }
        const bool upper = Text::isUppercase(scalar);
        if (upper && previousLower && !current.empty()) out.push_back(std::exchange(current, {}));
        current += Text::lowercased(character);
        previousLower = Text::isLowercase(scalar);
    }
    if (!current.empty()) out.push_back(std::move(current));
    return out;
}

bool FieldText::contains(const std::vector<std::string>& words, std::string_view phrase) {
    const auto parts = phraseWords(phrase);
    if (parts.empty() || parts.size() > words.size()) return false;
    for (size_t start = 0; start + parts.size() <= words.size(); ++start) {
        size_t i = 0;
        while (i < parts.size() && words[start + i] == parts[i]) ++i;
        if (i == parts.size()) return true;
    }
    return false;
}

std::string FieldText::collapseWhitespace(std::string_view text) {
    std::string out;
    for (auto piece : Text::splitOnWhiteSpace(text)) {
        if (!out.empty()) out += ' ';
        out += piece;
    }
    return out;
}

std::optional<std::string> FieldText::prefix(const std::optional<std::string>& text, int64_t limit) {
    if (!text) return std::nullopt;
    return std::string(Text::graphemePrefix(*text, static_cast<size_t>(std::max<int64_t>(limit, 0))));
}

std::string FieldText::cutKeepingMarkers(std::string_view redacted, size_t limit) {
    if (Text::graphemeCount(redacted) <= limit) return std::string(redacted);
    std::string_view cut = Text::graphemePrefix(redacted, limit);
    // The cut ends inside a marker when what follows its last "[" is the start of a marker's
    // opening, or a whole opening without the closing bracket.
    if (size_t bracket = cut.rfind('['); bracket != std::string_view::npos) {
        const std::string_view tail = cut.substr(bracket);
        if (markerOpening.starts_with(tail) || (tail.starts_with(markerOpening) && tail.find(']') == std::string_view::npos))
            cut = cut.substr(0, bracket);
    }
    return std::string(cut);
}

std::string FieldText::redactedPrefix(std::string_view text, size_t limit) {
    return cutKeepingMarkers(CredentialRedactor::shared().redact(text).text, limit);
}

std::optional<std::string> FieldText::cleanLabel(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string label = collapseWhitespace(*text);
    while (endsWithLabelMark(label)) {
        const auto characters = Text::graphemes(label);
        label.resize(label.size() - characters.back().size());
        label = std::string(Text::trimmingSpacesAndTabs(label));
    }
    if (label.empty()) return std::nullopt;
    // Redacted before the cut: a secret straddling the limit must not leave as a fragment the
    // redactor no longer recognises.
    label = std::string(Text::trimmingSpacesAndTabs(redactedPrefix(label, labelLimit)));
    if (label.empty()) return std::nullopt;
    return label;
}

std::optional<std::string> FieldText::labelFromIdentifier(const std::optional<std::string>& identifier) {
    if (!identifier) return std::nullopt;
    const auto parts = words(*identifier);
    bool qualifies = false;
    for (const auto& word : parts)
        if (Text::graphemeCount(word) > 1 && !genericIdentifierWords().contains(word)) qualifies = true;
    if (!qualifies) return std::nullopt;
    std::string joined;
    for (const auto& word : parts) joined += (joined.empty() ? "" : " ") + word;
    return cleanLabel(joined);
}

const std::vector<std::string_view>& FieldSensitivityHeuristics::phrases() {
    static const std::vector<std::string_view> list = {
        "password",       "passwd",         "pwd",           "passcode",        "passphrase",
        "pin",            "pin code",       "otp",           "one time code",   "one time password",
        "verification code", "security code", "auth code",   "authentication code", "2fa",
        "mfa",            "totp",           "cvc",           "cvv",             "cvv2",
        "csc",            "cid",            "card number",   "credit card",     "debit card",
        "cc number",      "cc num",         "ccnum",         "cardnumber",      "card no",
        "expiry",         "expiration",     "exp date",      "cc exp",          "iban",
        "routing number", "account number", "sort code",     "ssn",             "social security",
        "tax id",         "secret",         "token",         "api key",         "apikey",
        "access token",   "private key",    "recovery code", "seed phrase",     "mnemonic"};
    return list;
}

bool FieldSensitivityHeuristics::isSensitive(const std::vector<std::optional<std::string>>& texts) {
    for (const auto& text : texts) {
        if (!text) continue;
        const auto words = FieldText::words(*text);
        if (words.empty()) continue;
        const std::string lower = Text::lowercased(*text);
        for (auto phrase : phrases()) {
            const bool hasDigit = phrase.find_first_of("0123456789") != std::string_view::npos;
            if (hasDigit ? lower.find(phrase) != std::string::npos : FieldText::contains(words, phrase)) return true;
        }
    }
    return false;
}

}  // namespace daxel
