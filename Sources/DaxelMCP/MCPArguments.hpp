#pragma once
// Typed readers over the "arguments" object of one tool call. Each reader looks only at its own
// key, treats absent and null alike, and refuses a wrong type or range with MCPToolError and
// its fixed message.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelCore/Support/JSONValue.hpp"
#include "DaxelMCP/MCPTool.hpp"

namespace daxel {

class MCPArguments {
public:
    /// Members an arguments object may hold: a tool reads a handful.
    static constexpr size_t mostMembers = 256;
    /// Values a list argument may hold.
    static constexpr size_t mostListValues = 1000;

    MCPArguments() = default;
    explicit MCPArguments(const JSONValue::Object& values);
    /// The arguments as the request's text of one JSON object, kept as it came: each reader
    /// reads its own member's text when asked, so that what an argument costs is its text, and
    /// an argument no reader asks for costs nothing. More than `mostMembers` members are
    /// refused; text that is not one object throws CodingError.
    static MCPArguments fromText(std::string text);

    /// The most characters of a question a tool reads: a longer one is refused.
    static constexpr size_t longestQuestion = 4000;

    /// Trimmed of white space and line breaks; blank counts as absent. One of more than
    /// `longestCharacters` characters once trimmed is refused.
    std::optional<std::string> string(std::string_view key, size_t longestCharacters = SIZE_MAX) const;
    std::string requiredString(std::string_view key, size_t longestCharacters = SIZE_MAX) const;
    /// A whole number (5.0 included) within `lower`...`upper`; the default when absent.
    int64_t integer(std::string_view key, int64_t defaultValue, int64_t lower, int64_t upper) const;
    std::optional<double> number(std::string_view key, double lower, double upper) const;
    bool boolean(std::string_view key, bool defaultValue) const;
    /// A single string as a list of one; an array of strings in order; untrimmed.
    std::optional<std::vector<std::string>> strings(std::string_view key) const;
    std::optional<Date> date(std::string_view key) const;

    /// The strings of `strings(key)`, each the exact stored text of one case.
    template <HasEnumTexts E>
    std::optional<std::set<E>> enumValues(std::string_view key) const {
        auto texts = strings(key);
        if (!texts) return std::nullopt;
        std::set<E> out;
        for (const auto& text : *texts) {
            auto value = parseEnum<E>(text);
            if (!value) throw MCPToolError("'" + text + "' is not a valid value for '" + std::string(key) + "'.");
            out.insert(*value);
        }
        return out;
    }

private:
    /// The text of the member under `key`, none when it is absent or null.
    std::optional<std::string_view> present(std::string_view key) const;
    /// That member's value, its arrays and objects read only for their kind.
    std::optional<JSONValue> scalar(std::string_view key) const;

    std::string text_ = "{}";
    /// Where each member's value lies in `text_` (a repeated key, its last): its offset and size.
    std::map<std::string, std::pair<size_t, size_t>, std::less<>> members_;
};

}  // namespace daxel
