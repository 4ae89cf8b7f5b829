#include "DaxelMCP/MCPArguments.hpp"

#include <cmath>
#include <cstdio>

#include "DaxelCore/Support/Text.hpp"
#include "DaxelMCP/MCPDates.hpp"

namespace daxel {

namespace {

std::string quoted(std::string_view key) { return "'" + std::string(key) + "'"; }

// A bound of a number range as a decimal with at least one digit after the point: 0.0, 2160.0.
std::string decimalText(double value) {
    std::string text = formatJSONNumber(value);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

}  // namespace

MCPArguments::MCPArguments(const JSONValue::Object& values) : MCPArguments(fromText(JSONValue(values).compact())) {}

MCPArguments MCPArguments::fromText(std::string text) {
    MCPArguments out;
    out.text_ = std::move(text);
    const auto kind = JSONValue::forEachMember(out.text_, [&](const std::string& key, std::string_view value) {
        out.members_.insert_or_assign(key, std::pair(static_cast<size_t>(value.data() - out.text_.data()), value.size()));
        if (out.members_.size() > mostMembers)
            throw MCPToolError("The arguments hold more than " + std::to_string(mostMembers) + " members.");
    });
    if (kind != JSONValue::Kind::object) throw MCPToolError("arguments must be an object.");
    return out;
}

std::optional<std::string_view> MCPArguments::present(std::string_view key) const {
    auto it = members_.find(key);
    if (it == members_.end()) return std::nullopt;
    const std::string_view text = std::string_view(text_).substr(it->second.first, it->second.second);
    if (text == "null") return std::nullopt;
    return text;
}

std::optional<JSONValue> MCPArguments::scalar(std::string_view key) const {
    const auto text = present(key);
    if (!text) return std::nullopt;
    return JSONValue::parseShallow(*text);
}

std::optional<std::string> MCPArguments::string(std::string_view key, size_t longestCharacters) const {
    const auto value = scalar(key);
    if (!value) return std::nullopt;
    const std::string* text = value->stringValue();
    if (!text) throw MCPToolError(quoted(key) + " must be a string.");
    std::string_view trimmed = Text::trimmingWhiteSpace(*text);
    if (trimmed.empty()) return std::nullopt;
    if (longestCharacters != SIZE_MAX) {
        size_t characters = 0;
        for (const char c : trimmed) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (characters > longestCharacters)
            throw MCPToolError(quoted(key) + " must be at most " + std::to_string(longestCharacters) + " characters.");
    }
    return std::string(trimmed);
}

std::string MCPArguments::requiredString(std::string_view key, size_t longestCharacters) const {
    auto text = string(key, longestCharacters);
    if (!text) throw MCPToolError(quoted(key) + " is required.");
    return std::move(*text);
}

int64_t MCPArguments::integer(std::string_view key, int64_t defaultValue, int64_t lower, int64_t upper) const {
    const auto value = scalar(key);
    if (!value) return defaultValue;
    if (!value->isNumber()) throw MCPToolError(quoted(key) + " must be an integer.");
    auto whole = value->int64Value();
    if (!whole || *whole < lower || *whole > upper)
        throw MCPToolError(quoted(key) + " must be an integer between " + std::to_string(lower) + " and " +
                           std::to_string(upper) + ".");
    return *whole;
}

std::optional<double> MCPArguments::number(std::string_view key, double lower, double upper) const {
    const auto value = scalar(key);
    if (!value) return std::nullopt;
    auto number = value->doubleValue();
    if (!number) throw MCPToolError(quoted(key) + " must be a number.");
    if (!(*number >= lower && *number <= upper))
        throw MCPToolError(quoted(key) + " must be between " + decimalText(lower) + " and " + decimalText(upper) + ".");
    return *number;
}

bool MCPArguments::boolean(std::string_view key, bool defaultValue) const {
    const auto value = scalar(key);
    if (!value) return defaultValue;
    auto flag = value->boolValue();
    if (!flag) throw MCPToolError(quoted(key) + " must be true or false.");
    return *flag;
}

std::optional<std::vector<std::string>> MCPArguments::strings(std::string_view key) const {
    const auto text = present(key);
    if (!text) return std::nullopt;
    if (text->front() == '"') return std::vector<std::string>{*JSONValue::parse(*text).stringValue()};
    if (text->front() != '[') throw MCPToolError(quoted(key) + " must be an array of strings.");
    // One element at a time: a long list is refused before it is all read.
    std::vector<std::string> out;
    JSONValue::forEachElement(*text, [&](std::string_view element) {
        if (element.front() != '"') throw MCPToolError(quoted(key) + " must be an array of strings.");
        if (out.size() == mostListValues)
            throw MCPToolError(quoted(key) + " may hold at most " + std::to_string(mostListValues) + " values.");
        out.push_back(std::move(*JSONValue::parse(element).mutableString()));
    });
    return out;
}

std::optional<Date> MCPArguments::date(std::string_view key) const {
    auto text = string(key);
    if (!text) return std::nullopt;
    auto parsed = MCPDates::parse(*text);
    if (!parsed)
        throw MCPToolError(quoted(key) + " must be an ISO 8601 date such as 2026-10-12 or 2026-10-12T09:30:00Z.");
    return parsed;
}

}  // namespace daxel
