#pragma once
// Building blocks of the tools' input schemas.

#include <string>
#include <vector>

#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/JSONValue.hpp"

namespace daxel::ToolSchema {

/// The stored texts of every case of E, in declaration order.
template <HasEnumTexts E>
JSONValue enumTexts() {
    JSONValue::Array out;
    for (E value : allCases<E>()) out.emplace_back(enumText(value));
    return JSONValue(std::move(out));
}

/// {"type": "array", "items": {"type": "string"}} with the description when one is given.
JSONValue stringArray(const std::string& description);
/// {"type": "integer", "minimum", "maximum", "default"} and the description when one is given.
JSONValue integer(int64_t minimum, int64_t maximum, int64_t defaultValue, const std::string& description = {});
/// {"type": "string", "description"}.
JSONValue string(const std::string& description);
/// The sentinel times that no capture can reach.
inline constexpr double distantPastSeconds = -63114076800.0;
inline constexpr double distantFutureSeconds = 63113904000.0;

}  // namespace daxel::ToolSchema
