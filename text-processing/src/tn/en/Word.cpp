// The word class of spoken-form normalisation: one token mixing letters, digits and symbols
// made speakable ("C#" → "C hash", "covid19" → "covid one nine").

#include "tn/en/Classes.hpp"
#include "tn/en/NumberWords.hpp"
#include "tn/en/Reading.hpp"
#include "tn/en/SymbolNames.hpp"

namespace textnorm::tn::en {

namespace word {

std::optional<std::string> numbered(std::string_view text) {
    // "#1" is a rank or a place in a list: "number one".
    const std::string_view t = trim(text);
    if (t.size() < 2 || t[0] != '#' || !all_ascii_digits(t.substr(1))) return std::nullopt;
    const auto number = cardinal::parse(t.substr(1));
    if (!number) return std::nullopt;
    return "number " + *number;
}

std::optional<std::string> parse(std::string_view text) {
    const std::string_view t = trim(text);
    if (t.empty() || split_words(t).size() != 1) return std::nullopt;
    if (ascii_lower(t) == "and/or") return std::nullopt;
    if (auto number = numbered(t)) return number;

    std::string out;
    bool symbol = false, letters = false, digits = false, lower = false;
    std::size_t i = 0;
    const auto add = [&out](std::string_view piece) {
        if (!out.empty()) out += ' ';
        out += piece;
    };
    while (i < t.size()) {
        const std::size_t start = i;
        if (ascii_letter(t[i])) {
            while (i < t.size() && ascii_letter(t[i])) {
                lower = lower || (t[i] >= 'a' && t[i] <= 'z');
                ++i;
            }
            letters = true;
            add(t.substr(start, i - start));
            continue;
        }
        if (ascii_digit(t[i])) {
            while (i < t.size() && ascii_digit(t[i])) ++i;
            digits = true;
            add(spell_digits(t.substr(start, i - start)));
            continue;
        }
        bool matched = false;
        for (const auto& [written, spoken] : kSymbolNames) {
            if (!t.substr(i).starts_with(written)) continue;
            add(spoken);
            i += written.size();
            matched = symbol = true;
            break;
        }
        if (!matched) return std::nullopt;
    }
    if (!symbol && !(letters && digits && lower)) return std::nullopt;
    if (out == t) return std::nullopt;
    return out;
}

}  // namespace word
}  // namespace textnorm::tn::en
