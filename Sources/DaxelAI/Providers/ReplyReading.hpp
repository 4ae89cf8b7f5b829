#pragma once
// Small readings of provider replies, where a member may be missing or of another type.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/JSONValue.hpp"

namespace daxel::ReplyReading {

/// The most text (answer and thinking together) one reply may bring, and the most a tool call's
/// arguments may hold. The app asks for at most 32,000 output tokens and no model it reaches
/// writes more than 128,000 in one reply; at a few bytes a token an honest reply stays well
/// under these. Beyond them the reply fails with `tooLong`.
inline constexpr size_t maxReplyTextBytes = 2u << 20;
inline constexpr size_t maxToolInputBytes = 1u << 20;

/// The failure of a reply beyond its limit (or a body beyond the transport's): unusable output.
DaxelError tooLong(std::string_view provider);
/// Throws `tooLong` when `held` and `adding` bytes together pass `limit`.
void checkLength(size_t held, size_t adding, size_t limit, std::string_view provider);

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
