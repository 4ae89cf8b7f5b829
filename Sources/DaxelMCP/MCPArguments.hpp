#pragma once
// Typed readers over the "arguments" object of one tool call. Each reader looks only at its own
// key, treats absent and null alike, and refuses a wrong type or range with MCPToolError and
// its fixed message.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelCore/Support/JSONValue.hpp"
#include "DaxelMCP/MCPTool.hpp"

namespace daxel {

class MCPArguments {
public:
    MCPArguments() = default;
    explicit MCPArguments(JSONValue::Object values) : values_(std::move(values)) {}

    const JSONValue::Object& values() const noexcept { return values_; }

    /// Trimmed of white space and line breaks; blank counts as absent.
    std::optional<std::string> string(std::string_view key) const;
    std::string requiredString(std::string_view key) const;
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
    /// The member under `key`, none when it is absent or null.
    const JSONValue* present(std::string_view key) const;

    JSONValue::Object values_;
};

}  // namespace daxel
