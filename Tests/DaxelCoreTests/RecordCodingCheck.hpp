#pragma once
// One check of a record's stored form: the exact JSON it writes, that the JSON reads back to an
// equal value with an equal hash, and strict reading of every key.

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Support/Coding.hpp"

namespace daxel::testing {

inline JSONValue withoutKey(JSONValue object, const std::string& key) {
    object.mutableObject()->erase(key);
    return object;
}
inline JSONValue withKey(JSONValue object, const std::string& key, JSONValue value) {
    (*object.mutableObject())[key] = std::move(value);
    return object;
}
/// A value of another JSON type than `v` (a number for a string, a string for anything else).
inline JSONValue ofAnotherType(const JSONValue& v) { return v.isString() ? JSONValue(7) : JSONValue("wrong"); }

inline CodingError::Kind decodingFailureKind(const std::function<void()>& decode) {
    try {
        decode();
    } catch (const CodingError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "decoding did not fail";
    return CodingError::Kind::invalidValue;
}

/// `golden` is the record's compact, key-sorted form with every field present. Keys named in
/// `optionalKeys` may be missing or null; every other key is required.
template <class T>
void checkRecordCoding(const T& value, std::string_view golden, std::initializer_list<std::string> optionalKeys = {}) {
    SCOPED_TRACE(std::string(golden));
    EXPECT_EQ(encodeToString(value), golden);
    JSONValue json = JSONValue::parse(golden);
    T back = decodeFromJSON<T>(json);
    EXPECT_EQ(back, value);
    EXPECT_EQ(std::hash<T>{}(back), std::hash<T>{}(value));
    EXPECT_EQ(decodeFromJSON<T>(withKey(json, "someUnknownKey", JSONValue("x"))), value);

    auto optional = [&](const std::string& key) {
        return std::find(optionalKeys.begin(), optionalKeys.end(), key) != optionalKeys.end();
    };
    for (const auto& entry : *json.objectValue()) {
        const auto& key = entry.first;
        const auto& member = entry.second;
        SCOPED_TRACE(key);
        if (optional(key)) {
            // Missing and null both read as absent, and absent is left out when written.
            EXPECT_EQ(encodeToJSON(decodeFromJSON<T>(withoutKey(json, key))), withoutKey(json, key));
            EXPECT_EQ(encodeToJSON(decodeFromJSON<T>(withKey(json, key, JSONValue()))), withoutKey(json, key));
        } else {
            EXPECT_EQ(decodingFailureKind([&] { decodeFromJSON<T>(withoutKey(json, key)); }),
                      CodingError::Kind::keyNotFound);
            EXPECT_EQ(decodingFailureKind([&] { decodeFromJSON<T>(withKey(json, key, JSONValue())); }),
                      CodingError::Kind::valueNotFound);
        }
        EXPECT_EQ(decodingFailureKind([&] { decodeFromJSON<T>(withKey(json, key, ofAnotherType(member))); }),
                  CodingError::Kind::typeMismatch);
    }
}

template <class T>
T roundTrip(const T& value, const CodingOptions& options = {}) {
    return decodeFromString<T>(encodeToString(value, options), options);
}

/// Expects decoding `json` as T to fail with the given kind.
template <class T>
void expectDecodingFails(const std::string& json, CodingError::Kind kind) {
    SCOPED_TRACE(json);
    EXPECT_EQ(decodingFailureKind([&] { (void)decodeFromString<T>(json); }), kind);
}

/// Expects decoding `json` as T to fail as a one-key payload enumeration does without exactly
/// one case key.
template <class T>
void expectInvalidNumberOfKeys(const std::string& json) {
    try {
        (void)decodeFromString<T>(json);
        ADD_FAILURE() << "decoded: " << json;
    } catch (const CodingError& e) {
        EXPECT_EQ(e.kind(), CodingError::Kind::typeMismatch) << json;
        EXPECT_EQ(e.debugDescription(), kInvalidNumberOfKeys) << json;
    }
}

}  // namespace daxel::testing
