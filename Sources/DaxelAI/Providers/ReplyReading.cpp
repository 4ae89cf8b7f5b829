#include "DaxelAI/Providers/ReplyReading.hpp"

#include <cmath>
#include <limits>

#include "DaxelCore/Support/CodingError.hpp"

namespace daxel::ReplyReading {

DaxelError tooLong(std::string_view provider) {
    return DaxelError::invalidModelOutput(std::string(provider) + " sent a reply larger than this app accepts.");
}

void checkLength(size_t held, size_t adding, size_t limit, std::string_view provider) {
    if (held > limit || adding > limit - held) throw tooLong(provider);
}

std::optional<JSONValue> parsed(std::string_view text) {
    try {
        return JSONValue::parse(text);
    } catch (const CodingError&) {
        return std::nullopt;
    }
}

const JSONValue* member(const JSONValue* object, std::string_view key) { return object ? object->find(key) : nullptr; }

const std::string* stringMember(const JSONValue* object, std::string_view key) {
    const JSONValue* value = member(object, key);
    return value ? value->stringValue() : nullptr;
}

std::optional<int64_t> integerMember(const JSONValue& object, std::string_view key) {
    const JSONValue* value = object.find(key);
    if (!value) return std::nullopt;
    if (auto exact = value->int64Value()) return exact;
    const auto number = value->doubleValue();
    if (!number || !std::isfinite(*number)) return std::nullopt;
    const double whole = std::trunc(*number);
    if (whole >= 9223372036854775808.0 || whole < -9223372036854775808.0) return std::nullopt;
    return static_cast<int64_t>(whole);
}

int64_t saturatingSum(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

}  // namespace daxel::ReplyReading
