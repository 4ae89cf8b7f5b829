// The whitelist class of spoken-form normalisation: fixed abbreviations ("Dr." → "doctor") and
// dotted initials ("U.S.A." → "USA").

#include <array>
#include <unordered_map>

#include "tn/en/Classes.hpp"
#include "tn/en/Reading.hpp"

namespace textnorm::tn::en {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 41> kWhitelistRows = {{
    {"Dr.", "doctor"},         {"Dr", "doctor"},          {"Mrs.", "misses"},       {"Mrs", "misses"},
    {"Mr.", "mister"},         {"Mr", "mister"},          {"Ms.", "miss"},          {"Ms", "miss"},
    {"St.", "saint"},          {"St", "saint"},           {"Prof.", "professor"},   {"Jr.", "junior"},
    {"Sr.", "senior"},         {"Gen.", "general"},       {"Gov.", "governor"},     {"Sgt.", "sergeant"},
    {"Capt.", "captain"},      {"Lt.", "lieutenant"},     {"Rev.", "reverend"},     {"e.g.", "for example"},
    {"i.e.", "that is"},       {"etc.", "et cetera"},     {"vs.", "versus"},        {"vs", "versus"},
    {"ft.", "feet"},           {"in.", "inches"},         {"oz.", "ounces"},        {"lb.", "pounds"},
    {"lbs.", "pounds"},        {"Ave.", "avenue"},        {"Blvd.", "boulevard"},   {"Dept.", "department"},
    {"Inc.", "incorporated"},  {"Corp.", "corporation"},  {"Ltd.", "limited"},      {"Co.", "company"},
    {"No.", "number"},         {"approx.", "approximately"}, {"tv", "TV"},         {"ssn", "SSN"},
    {"401(k)", "four oh one k"},
}};

using Whitelist = std::unordered_map<std::string_view, std::string_view>;

const Whitelist& whitelist_table() {
    static const Whitelist table(kWhitelistRows.begin(), kWhitelistRows.end());
    return table;
}

std::optional<std::string> merge_initials(std::string_view text) {
    std::string letters;
    std::size_t pieces = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '.' && text[i] != ' ') continue;
        const std::string_view piece = text.substr(start, i - start);
        start = i + 1;
        if (piece.empty()) continue;
        if (piece.size() != 1 || piece.front() < 'A' || piece.front() > 'Z') return std::nullopt;
        letters += piece.front();
        ++pieces;
    }
    if (pieces < 2) return std::nullopt;
    return letters;
}

}  // namespace

namespace whitelist {

std::optional<std::string> parse(std::string_view text) {
    const std::string_view t = trim(text);
    if (const auto found = whitelist_table().find(t); found != whitelist_table().end())
        return std::string(found->second);
    if (t.find('.') == std::string_view::npos) return std::nullopt;
    return merge_initials(t);
}

}  // namespace whitelist
}  // namespace textnorm::tn::en
