// The street-address class of spoken-form normalisation ("221 5th Ave, New York, NY 10001" →
// "two twenty one fifth Avenue, New York, New York one zero zero zero one").

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "tn/en/Classes.hpp"
#include "tn/en/DateWords.hpp"
#include "tn/en/NumberWords.hpp"
#include "tn/en/Reading.hpp"

namespace textnorm::tn::en {

namespace {

using WordMap = std::unordered_map<std::string_view, std::string_view>;

const WordMap& suffixes() {
    static const WordMap map{{"st", "Street"},     {"ave", "Avenue"},  {"blvd", "Boulevard"}, {"rd", "Road"},
                             {"dr", "Drive"},      {"ln", "Lane"},     {"ct", "Court"},       {"pl", "Place"},
                             {"ter", "Terrace"},   {"cir", "Circle"},  {"way", "Way"},        {"pkwy", "Parkway"},
                             {"hwy", "Highway"},   {"expy", "Expressway"}, {"sq", "Square"},  {"trl", "Trail"}};
    return map;
}

const WordMap& directions() {
    static const WordMap map{{"N", "North"},     {"S", "South"},     {"E", "East"},      {"W", "West"},
                             {"NE", "Northeast"}, {"NW", "Northwest"}, {"SE", "Southeast"}, {"SW", "Southwest"}};
    return map;
}

const WordMap& states() {
    static const WordMap map{
        {"AL", "Alabama"},      {"AK", "Alaska"},        {"AZ", "Arizona"},       {"AR", "Arkansas"},
        {"CA", "California"},   {"CO", "Colorado"},      {"CT", "Connecticut"},   {"DE", "Delaware"},
        {"FL", "Florida"},      {"GA", "Georgia"},       {"HI", "Hawaii"},        {"ID", "Idaho"},
        {"IL", "Illinois"},     {"IN", "Indiana"},       {"IA", "Iowa"},          {"KS", "Kansas"},
        {"KY", "Kentucky"},     {"LA", "Louisiana"},     {"ME", "Maine"},         {"MD", "Maryland"},
        {"MA", "Massachusetts"}, {"MI", "Michigan"},     {"MN", "Minnesota"},     {"MS", "Mississippi"},
        {"MO", "Missouri"},     {"MT", "Montana"},       {"NE", "Nebraska"},      {"NV", "Nevada"},
        {"NH", "New Hampshire"}, {"NJ", "New Jersey"},   {"NM", "New Mexico"},    {"NY", "New York"},
        {"NC", "North Carolina"}, {"ND", "North Dakota"}, {"OH", "Ohio"},         {"OK", "Oklahoma"},
        {"OR", "Oregon"},       {"PA", "Pennsylvania"},  {"RI", "Rhode Island"},  {"SC", "South Carolina"},
        {"SD", "South Dakota"}, {"TN", "Tennessee"},     {"TX", "Texas"},         {"UT", "Utah"},
        {"VT", "Vermont"},      {"VA", "Virginia"},      {"WA", "Washington"},    {"WV", "West Virginia"},
        {"WI", "Wisconsin"},    {"WY", "Wyoming"}};
    return map;
}

std::optional<std::string_view> lookup(const WordMap& map, std::string_view key) {
    const auto found = map.find(key);
    if (found == map.end()) return std::nullopt;
    return found->second;
}

/// The house number read like a year, with every "oh" said "zero" ("nineteen zero five").
std::string read_house_number(std::uint32_t number) {
    const std::string year = verbalize_year(number);
    std::string out;
    for (const std::string_view word : split_words(year)) {
        if (!out.empty()) out += ' ';
        out += word == "oh" ? "zero" : word;
    }
    return out;
}

/// A capitalised word of small letters that may name a street ("Main"), not one that begins a
/// sentence or a phrase ("The", "On").
bool is_street_name(std::string_view word) {
    static constexpr std::string_view notNames[] = {"The", "A",    "An",   "In",    "On",    "At",   "To",
                                                    "Of",  "From", "By",   "For",   "With",  "And",  "Or",
                                                    "This", "That", "My",  "Your",  "Our",   "Their", "His",
                                                    "Her", "Its",  "Visit", "See",  "Near"};
    if (word.size() < 2 || word[0] < 'A' || word[0] > 'Z') return false;
    for (const char c : word.substr(1))
        if (c < 'a' || c > 'z') return false;
    for (const std::string_view name : notNames)
        if (word == name) return false;
    return true;
}

}  // namespace

namespace address {

std::optional<std::string> parse(std::string_view text) {
    std::string_view t = trim(text);
    // The full stop of an abbreviated type is the type's ("Main St. and 3rd Ave."); where it also
    // ends the sentence, the sentence search keeps it.
    if (t.size() > 1 && t.back() == '.') {
        const std::size_t space = t.find_last_of(' ');
        const std::string_view last = t.substr(space == std::string_view::npos ? 0 : space + 1);
        if (space != std::string_view::npos && lookup(suffixes(), ascii_lower(last.substr(0, last.size() - 1))))
            t.remove_suffix(1);
    }
    if (!t.empty()) {
        const char last = t.back();
        if (!((last >= 'a' && last <= 'z') || (last >= 'A' && last <= 'Z') || (last >= '0' && last <= '9')))
            return std::nullopt;
    }
    std::string spaced;
    for (const char c : t) {
        if (c == ',') {
            spaced += " , ";
        } else {
            spaced += c;
        }
    }
    const std::vector<std::string_view> tokens = split_words(spaced);
    if (tokens.size() < 2) return std::nullopt;
    // A street named by a capitalised word without a house number: "Main St" Main Street (after
    // a word that begins a sentence or phrase "St" is a saint: "The St Lawrence"; the same words
    // as the grammars' en/not_street_names.tsv).
    if (tokens.size() == 2 && tokens[1] == "St" && is_street_name(tokens[0])) return std::string(tokens[0]) + " Street";
    // A numbered street without a house number: "5th St" fifth Street, "42nd Ave".
    if (tokens.size() == 2 && !all_ascii_digits(tokens[0])) {
        const auto type = lookup(suffixes(), ascii_lower(tokens[1]));
        auto ordinal = type ? ordinal::parse(tokens[0]) : std::nullopt;
        if (!ordinal) return std::nullopt;
        return *ordinal + " " + std::string(*type);
    }
    const auto house = digits_to_u32(tokens[0]);
    if (!house) return std::nullopt;

    std::vector<std::string> items{read_house_number(*house)};
    std::size_t next = 1;
    if (const auto direction = lookup(directions(), tokens[1])) {
        items.emplace_back(*direction);
        next = 2;
    }
    if (next >= tokens.size()) return std::nullopt;
    bool typed = false;
    while (next < tokens.size() && !typed) {
        const std::string_view token = tokens[next++];
        if (token == ",") return std::nullopt;
        if (const auto type = lookup(suffixes(), ascii_lower(token))) {
            items.emplace_back(*type);
            typed = true;
        } else if (auto ordinal = ordinal::parse(token)) {
            items.push_back(std::move(*ordinal));
        } else {
            items.emplace_back(token);
        }
    }
    if (!typed) return std::nullopt;
    if (next < tokens.size() && tokens[next] != ",") return std::nullopt;
    for (; next < tokens.size(); ++next) {
        const std::string_view token = tokens[next];
        if (const auto state = lookup(states(), token)) {
            items.emplace_back(*state);
        } else if (token.size() == 5 && all_ascii_digits(token)) {
            items.push_back(spell_digits(token));
        } else {
            items.emplace_back(token);
        }
    }
    std::string out;
    for (const std::string& item : items) {
        if (item != "," && !out.empty()) out += ' ';
        out += item;
    }
    return out;
}

}  // namespace address
}  // namespace textnorm::tn::en
