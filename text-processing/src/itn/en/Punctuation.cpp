// Spoken names of punctuation marks: "question mark" gives "?".

#include <array>
#include <utility>

#include "itn/en/Classes.hpp"
#include "itn/en/Words.hpp"

namespace textnorm::itn::en::punctuation {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 38> kMarks{{
    {"exclamation point", "!"}, {"exclamation mark", "!"}, {"question mark", "?"},
    {"open parenthesis", "("},  {"close parenthesis", ")"}, {"left parenthesis", "("},
    {"right parenthesis", ")"}, {"open bracket", "["},     {"close bracket", "]"},
    {"left bracket", "["},      {"right bracket", "]"},    {"open brace", "{"},
    {"close brace", "}"},       {"left brace", "{"},       {"right brace", "}"},
    {"double quote", "\""},     {"single quote", "'"},     {"forward slash", "/"},
    {"back slash", "\\"},       {"period", "."},           {"dot", "."},
    {"comma", ","},             {"colon", ":"},            {"semicolon", ";"},
    {"hyphen", "-"},            {"dash", "-"},             {"ellipsis", "..."},
    {"ampersand", "&"},         {"asterisk", "*"},         {"at sign", "@"},
    {"hash", "#"},              {"percent", "%"},          {"plus", "+"},
    {"equals", "="},            {"tilde", "~"},            {"underscore", "_"},
    {"pipe", "|"},              {"slash", "/"},
}};

}  // namespace

std::optional<std::string> parse(std::string_view text) {
    const std::string lowered = words::lower(text);
    const std::string_view name = words::trim(lowered);
    for (const auto& [spoken, mark] : kMarks)
        if (name == spoken) return std::string(mark);
    return std::nullopt;
}

}  // namespace textnorm::itn::en::punctuation
