#pragma once
// The one encoder and decoder of the document files: keys sorted, pretty printed, "/" left
// unescaped, instants as ISO 8601 in whole seconds with "Z".

#include <string>
#include <string_view>

#include "DaxelCore/Support/Coding.hpp"

namespace daxel::DocumentCoding {

inline constexpr CodingOptions kOptions{DateCodingStrategy::iso8601};
inline constexpr JSONWriteOptions kWriteOptions{true, true, false};

template <class T>
std::string encode(const T& value) {
    return encodeToString(value, kOptions, kWriteOptions);
}

/// Throws CodingError when the bytes are not JSON or do not decode as T.
template <class T>
T decode(std::string_view bytes) {
    return decodeFromString<T>(bytes, kOptions);
}

}  // namespace daxel::DocumentCoding
