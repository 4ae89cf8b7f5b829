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

const JSONValue* MCPArguments::present(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end() || it->second.isNull()) return nullptr;
    return &it->second;
}

std::optional<std::string> MCPArguments::string(std::string_view key) const {
    const JSONValue* value = present(key);
    if (!value) return std::nullopt;
    const std::string* text = value->stringValue();
    if (!text) throw MCPToolError(quoted(key) + " must be a string.");
    std::string_view trimmed = Text::trimmingWhiteSpace(*text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

std::string MCPArguments::requiredString(std::string_view key) const {
    auto text = string(key);
    if (!text) throw MCPToolError(quoted(key) + " is required.");
    return std::move(*text);
}

int64_t MCPArguments::integer(std::string_view key, int64_t defaultValue, int64_t lower, int64_t upper) const {
    const JSONValue* value = present(key);
    if (!value) return defaultValue;
    if (!value->isNumber()) throw MCPToolError(quoted(key) + " must be an integer.");
    auto whole = value->int64Value();
    if (!whole || *whole < lower || *whole > upper)
        throw MCPToolError(quoted(key) + " must be an integer between " + std::to_string(lower) + " and " +
                           std::to_string(upper) + ".");
    return *whole;
}

std::optional<double> MCPArguments::number(std::string_view key, double lower, double upper) const {
    const JSONValue* value = present(key);
    if (!value) return std::nullopt;
    auto number = value->doubleValue();
    if (!number) throw MCPToolError(quoted(key) + " must be a number.");
    if (!(*number >= lower && *number <= upper))
        throw MCPToolError(quoted(key) + " must be between " + decimalText(lower) + " and " + decimalText(upper) + ".");
    return *number;
}

bool MCPArguments::boolean(std::string_view key, bool defaultValue) const {
    const JSONValue* value = present(key);
    if (!value) return defaultValue;
    auto flag = value->boolValue();
    if (!flag) throw MCPToolError(quoted(key) + " must be true or false.");
    return *flag;
}

std::optional<std::vector<std::string>> MCPArguments::strings(std::string_view key) const {
    const JSONValue* value = present(key);
    if (!value) return std::nullopt;
    if (const std::string* single = value->stringValue()) return std::vector<std::string>{*single};
    const JSONValue::Array* array = value->arrayValue();
    if (!array) throw MCPToolError(quoted(key) + " must be an array of strings.");
    std::vector<std::string> out;
    out.reserve(array->size());
    for (const auto& element : *array) {
        const std::string* text = element.stringValue();
        if (!text) throw MCPToolError(quoted(key) + " must be an array of strings.");
        out.push_back(*text);
    }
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
