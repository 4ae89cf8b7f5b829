#pragma once
// Small helpers shared by the record tests.

#include <gtest/gtest.h>

#include <string>

#include "DaxelCore/Support/Coding.hpp"

namespace daxel::testing {

template <class T>
T roundTrip(const T& value, const CodingOptions& options = {}) {
    return decodeFromString<T>(encodeToString(value, options), options);
}

/// Expects decoding `json` as T to fail as a one-key payload enumeration does.
template <class T>
void expectInvalidNumberOfKeys(const std::string& json) {
    try {
        (void)decodeFromString<T>(json);
        ADD_FAILURE() << "decoded: " << json;
    } catch (const CodingError& e) {
        EXPECT_EQ(e.kind(), CodingError::Kind::typeMismatch) << json;
        EXPECT_EQ(e.debugDescription(), "Invalid number of keys found, expected one.") << json;
    }
}

/// Expects decoding `json` as T to fail with the given kind.
template <class T>
void expectDecodingFails(const std::string& json, CodingError::Kind kind) {
    try {
        (void)decodeFromString<T>(json);
        ADD_FAILURE() << "decoded: " << json;
    } catch (const CodingError& e) {
        EXPECT_EQ(e.kind(), kind) << json << ": " << e.what();
    }
}

}  // namespace daxel::testing
