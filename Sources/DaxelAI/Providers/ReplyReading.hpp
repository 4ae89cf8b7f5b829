#pragma once
// Small readings of provider replies, where a member may be missing or of another type.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "DaxelCore/Support/JSONValue.hpp"

namespace daxel::ReplyReading {

/// The JSON value of the text; none when it is not JSON.
std::optional<JSONValue> parsed(std::string_view text);
/// The member of an object; none for a missing member or no object.
const JSONValue* member(const JSONValue* object, std::string_view key);
/// The member's text when it is a string.
const std::string* stringMember(const JSONValue* object, std::string_view key);
/// The integer part of a numeric member; none when it is missing, not a number, not finite or
/// beyond a signed 64-bit integer.
std::optional<int64_t> integerMember(const JSONValue& object, std::string_view key);
/// a + b, held at the limits of a signed 64-bit integer instead of overflowing.
int64_t saturatingSum(int64_t a, int64_t b);

}  // namespace daxel::ReplyReading
