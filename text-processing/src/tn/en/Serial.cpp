// The serial-code class of spoken-form normalisation: model names and part numbers ("RTX-4090"
// → "RTX-four thousand ninety", "A1B22C333" → "A one B twenty two C three three three").

#include <algorithm>
#include <array>

#include "tn/en/Classes.hpp"
#include "tn/en/NumberWords.hpp"
#include "tn/en/Reading.hpp"

namespace textnorm::tn::en {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kSymbols = {{
    {"#", "hash"},    {"$", "dollar"},  {"%", "percent"},     {"&", "and"},
    {"*", "asterisk"}, {"+", "plus"},   {"=", "equals"},      {"@", "at"},
    {"\u00A3", "pound"}, {"\u00A5", "yen"}, {"\u20A9", "won"}, {"\u20AC", "euro"},
}};


/// The symbol that opens the text, if any.
const std::pair<std::string_view, std::string_view>* symbol_at(std::string_view text) {
    for (const auto& symbol : kSymbols)
        if (text.starts_with(symbol.first)) return &symbol;
    return nullptr;
}

void append_piece(std::string& output, std::string_view piece) {
    if (!output.empty() && output.back() != '-' && output.back() != '/') output += ' ';
    output += piece;
}

bool render_segment(std::string_view segment, std::string& output) {
    const bool has_letters = std::any_of(segment.begin(), segment.end(), ascii_letter);
    for (std::size_t i = 0; i < segment.size();) {
        const std::size_t start = i;
        if (ascii_letter(segment[i])) {
            while (i < segment.size() && ascii_letter(segment[i])) ++i;
            append_piece(output, segment.substr(start, i - start));
            continue;
        }
        if (ascii_digit(segment[i])) {
            while (i < segment.size() && ascii_digit(segment[i])) ++i;
            const std::string_view run = segment.substr(start, i - start);
            bool as_number = false;
            if (run.front() != '0') {
                if (!has_letters) {
                    as_number = run.size() <= 4;
                } else {
                    as_number = run.size() <= 2 || std::all_of(run.begin() + 1, run.end(), [](char c) { return c == '0'; });
                }
            }
            if (!as_number) {
                append_piece(output, spell_digits(run));
                continue;
            }
            const auto value = parse_i64(run);
            if (!value) return false;
            append_piece(output, number_to_words(*value));
            continue;
        }
        const auto* symbol = symbol_at(segment.substr(i));
        if (symbol == nullptr) return false;
        append_piece(output, symbol->second);
        i += symbol->first.size();
    }
    return true;
}

bool allowed(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (ascii_letter(c) || ascii_digit(c) || c == '-' || c == '/') {
            ++i;
        } else if (const auto* symbol = symbol_at(text.substr(i))) {
            i += symbol->first.size();
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

namespace serial {

std::optional<std::string> parse(std::string_view text) {
    const std::string_view t = trim(text);
    if (t.empty() || !allowed(t) || std::none_of(t.begin(), t.end(), ascii_digit)) return std::nullopt;
    if (auto number = word::numbered(t)) return number;
    // Capitals followed by 0, 1 or 2 ("CO2", "A1") are no code.
    if (t.size() >= 2 && std::all_of(t.begin(), t.end() - 1, [](char c) { return c >= 'A' && c <= 'Z'; }) &&
        (t.back() == '0' || t.back() == '1' || t.back() == '2')) {
        return std::nullopt;
    }
    const std::size_t slash = t.find('/');
    if (slash != std::string_view::npos && slash > 0 && all_ascii_digits(t.substr(0, slash)) &&
        t.size() == slash + 2 && ascii_letter(t.back())) {
        const auto value = parse_i64(t.substr(0, slash));
        if (!value) return std::nullopt;
        const char letter = t.back() >= 'a' ? static_cast<char>(t.back() - 'a' + 'A') : t.back();
        return number_to_words(*value) + " per " + std::string(1, letter);
    }
    std::string output;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= t.size(); ++i) {
        if (i < t.size() && t[i] != '-' && t[i] != '/') continue;
        if (!render_segment(t.substr(start, i - start), output)) return std::nullopt;
        if (i < t.size()) output += t[i];
        start = i + 1;
    }
    if (output == t) return std::nullopt;
    return output;
}

}  // namespace serial
}  // namespace textnorm::tn::en
