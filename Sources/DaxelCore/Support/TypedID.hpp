#pragma once
// Identifiers of records, tagged with the kind of record they name. At run time and in every
// stored form an identifier is only its text.

#include <ostream>
#include <string>
#include <string_view>

#include "DaxelCore/Support/Coding.hpp"

namespace daxel {

/// A fresh random (version 4) UUID in lower-case canonical text.
std::string makeUUIDString();
/// The same UUID text in upper case (the form some stored documents use).
std::string uppercasedUUID(std::string_view uuid);
/// True when the text is a canonical UUID in either letter case.
bool isUUIDText(std::string_view text);

template <class Record>
struct TypedID {
    std::string rawValue;

    TypedID() = default;
    explicit TypedID(std::string raw) : rawValue(std::move(raw)) {}
    explicit TypedID(const char* raw) : rawValue(raw) {}

    static TypedID make() { return TypedID(makeUUIDString()); }

    const std::string& description() const noexcept { return rawValue; }

    friend bool operator==(const TypedID& a, const TypedID& b) = default;
    friend auto operator<=>(const TypedID& a, const TypedID& b) = default;
    friend std::ostream& operator<<(std::ostream& os, const TypedID& id) { return os << id.rawValue; }
};

template <class Record>
size_t hashValue(const TypedID<Record>& id) {
    return std::hash<std::string>{}(id.rawValue);
}

template <class Record>
struct Coder<TypedID<Record>> {
    static JSONValue encode(const TypedID<Record>& v, CodingContext&) { return JSONValue(v.rawValue); }
    static TypedID<Record> decode(const JSONValue& j, CodingContext& c) {
        if (auto s = j.stringValue()) return TypedID<Record>(*s);
        failType(c, "String", j);
    }
};

}  // namespace daxel
