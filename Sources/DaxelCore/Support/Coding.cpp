#include "DaxelCore/Support/Coding.hpp"

#include <charconv>
#include <cmath>

namespace daxel {

std::string describeJSONType(const JSONValue& v) {
    switch (v.kind()) {
        case JSONValue::Kind::null: return "null";
        case JSONValue::Kind::boolean: return "bool";
        case JSONValue::Kind::number: return "number";
        case JSONValue::Kind::string: return "a string";
        case JSONValue::Kind::array: return "an array";
        case JSONValue::Kind::object: return "a dictionary";
    }
    return "a value";
}

void failType(CodingContext& c, std::string_view expected, const JSONValue& found) {
    if (found.isNull())
        c.fail(CodingError::Kind::valueNotFound,
               "Expected " + std::string(expected) + " value but found null instead.");
    c.fail(CodingError::Kind::typeMismatch,
           "Expected to decode " + std::string(expected) + " but found " + describeJSONType(found) + " instead.");
}

double widenedForWriting(float value) {
    if (!std::isfinite(value)) return static_cast<double>(value);
    char text[32];
    auto written = std::to_chars(text, text + sizeof text, value);
    double wide = static_cast<double>(value);
    std::from_chars(text, written.ptr, wide);
    return wide;
}

JSONValue Coder<Date>::encode(Date v, CodingContext& c) {
    switch (c.options().dates) {
        case DateCodingStrategy::secondsSince2001: return JSONValue(v.secondsSince2001);
        case DateCodingStrategy::iso8601: return JSONValue(DateText::iso8601(v));
        case DateCodingStrategy::databaseText: return JSONValue(DateText::database(v));
        case DateCodingStrategy::secondsSince1970: return JSONValue(v.unixSeconds());
        case DateCodingStrategy::millisecondsSince1970: return JSONValue(v.unixSeconds() * 1000.0);
    }
    return JSONValue(v.secondsSince2001);
}

Date Coder<Date>::decode(const JSONValue& j, CodingContext& c) {
    switch (c.options().dates) {
        case DateCodingStrategy::secondsSince2001:
        case DateCodingStrategy::secondsSince1970:
        case DateCodingStrategy::millisecondsSince1970: {
            auto d = j.doubleValue();
            if (!d) failType(c, "Double", j);
            if (!std::isfinite(*d)) c.fail(CodingError::Kind::dataCorrupted, "Date value is not finite.");
            if (c.options().dates == DateCodingStrategy::secondsSince2001) return Date(*d);
            if (c.options().dates == DateCodingStrategy::secondsSince1970) return Date::fromUnixSeconds(*d);
            return Date::fromUnixSeconds(*d / 1000.0);
        }
        case DateCodingStrategy::iso8601: {
            auto s = j.stringValue();
            if (!s) failType(c, "String", j);
            if (auto d = DateText::parseISO8601(*s)) return *d;
            c.fail(CodingError::Kind::dataCorrupted, "Expected date string to be ISO8601-formatted.");
        }
        case DateCodingStrategy::databaseText: {
            auto s = j.stringValue();
            if (!s) failType(c, "String", j);
            if (auto d = DateText::parseDatabase(*s)) return *d;
            c.fail(CodingError::Kind::dataCorrupted, "Expected date string in the database form.");
        }
    }
    failType(c, "Date", j);
}

namespace {
constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
int b64Index(char ch) {
    if (ch >= 'A' && ch <= 'Z') return ch - 'A';
    if (ch >= 'a' && ch <= 'z') return ch - 'a' + 26;
    if (ch >= '0' && ch <= '9') return ch - '0' + 52;
    if (ch == '+') return 62;
    if (ch == '/') return 63;
    return -1;
}
}  // namespace

std::string base64Encode(const std::vector<uint8_t>& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t n = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        out += kB64[n >> 18];
        out += kB64[(n >> 12) & 63];
        out += kB64[(n >> 6) & 63];
        out += kB64[n & 63];
    }
    if (i < bytes.size()) {
        uint32_t n = uint32_t(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= uint32_t(bytes[i + 1]) << 8;
        out += kB64[n >> 18];
        out += kB64[(n >> 12) & 63];
        out += (i + 1 < bytes.size()) ? kB64[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::vector<uint8_t>> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            char ch = text[i + static_cast<size_t>(k)];
            if (ch == '=' && i + 4 == text.size() && k >= 2) {
                v[k] = 0;
                ++pad;
            } else {
                if (pad) return std::nullopt;
                v[k] = b64Index(ch);
                if (v[k] < 0) return std::nullopt;
            }
        }
        uint32_t n = (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) | uint32_t(v[3]);
        out.push_back(static_cast<uint8_t>(n >> 16));
        if (pad < 2) out.push_back(static_cast<uint8_t>((n >> 8) & 0xFF));
        if (pad < 1) out.push_back(static_cast<uint8_t>(n & 0xFF));
    }
    return out;
}

}  // namespace daxel
