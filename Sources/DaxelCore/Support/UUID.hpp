#pragma once
// A universally unique identifier: 16 bytes, written as the canonical 36-character text in upper
// case and read from that text in either letter case.

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "DaxelCore/Support/Coding.hpp"

namespace daxel {

struct UUID {
    std::array<uint8_t, 16> bytes{};

    /// A fresh random (version 4) identifier.
    static UUID make();
    /// The identifier written in `text` (canonical form, either letter case); none otherwise.
    static std::optional<UUID> parse(std::string_view text);

    /// The canonical text in upper case, e.g. "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
    std::string uuidString() const;
    /// The canonical text in lower case.
    std::string lowercasedString() const;

    friend bool operator==(const UUID&, const UUID&) = default;
    friend auto operator<=>(const UUID&, const UUID&) = default;
};

inline size_t hashValue(const UUID& id) { return hashOf(std::string_view(reinterpret_cast<const char*>(id.bytes.data()), id.bytes.size())); }

template <>
struct Coder<UUID> {
    static JSONValue encode(const UUID& v, CodingContext&) { return JSONValue(v.uuidString()); }
    static UUID decode(const JSONValue& j, CodingContext& c) {
        auto s = j.stringValue();
        if (!s) failType(c, "String", j);
        if (auto id = UUID::parse(*s)) return *id;
        c.fail(CodingError::Kind::dataCorrupted, "Attempted to decode UUID from invalid UUID string.");
    }
};

}  // namespace daxel
