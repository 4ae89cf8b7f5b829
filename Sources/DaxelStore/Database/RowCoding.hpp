#pragma once
// The encodings every row of the store shares: JSON columns, stored enumeration texts, the
// provenance header kept in `provenance_json`, LIKE patterns and the normalised web host.
// Dates, flags, identifiers and optionals bind through DatabaseValue.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Models/Memory/Provenance.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/CodingError.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/TypedID.hpp"

namespace daxel {

/// The part of a provenance that lives in a row; its evidence lives in `evidence_refs`.
struct ProvenanceHeader {
    ProvenanceOrigin origin = ProvenanceOrigin::system;
    std::string producer;
    Date recordedAt;

    static ProvenanceHeader of(const Provenance& p) { return {p.origin, p.producer, p.recordedAt}; }
    Provenance withEvidence(std::vector<EvidenceRef> evidence) const {
        return Provenance{origin, producer, recordedAt, std::move(evidence)};
    }
    bool operator==(const ProvenanceHeader&) const = default;
};
DAXEL_RECORD(ProvenanceHeader, origin, producer, recordedAt)

/// The name a JSON column's value type carries in the corrupt-column message. Owners of other
/// column types specialise it beside their type.
template <class T>
struct JSONColumnTypeName;
template <>
struct JSONColumnTypeName<ProvenanceHeader> {
    static constexpr std::string_view value = "ProvenanceHeader";
};
template <>
struct JSONColumnTypeName<std::map<std::string, std::string>> {
    static constexpr std::string_view value = "Dictionary<String, String>";
};
template <>
struct JSONColumnTypeName<std::vector<std::string>> {
    static constexpr std::string_view value = "Array<String>";
};
template <class R>
struct JSONColumnTypeName<std::vector<TypedID<R>>> {
    static constexpr std::string_view value = "Array<String>";
};

namespace JSONColumn {

/// Checks that encoded JSON is UTF-8 (throws DaxelError.storage otherwise) and returns it.
std::string checkedUTF8(std::string json);
[[noreturn]] void failCorrupt(std::string_view typeName, const CodingError& error);

/// Compact JSON with sorted keys, "/" escaped, dates as seconds since 2001.
template <class T>
std::string encode(const T& value) {
    return checkedUTF8(encodeToJSON(value).serialized(JSONWriteOptions{false, true, true}));
}

/// Decodes a column's text; a failure throws DaxelError.storage "Corrupt JSON column for
/// <type name>: <decoder's description>".
template <class T>
T decode(std::string_view text) {
    try {
        return decodeFromString<T>(text);
    } catch (const CodingError& e) {
        failCorrupt(JSONColumnTypeName<T>::value, e);
    }
}

}  // namespace JSONColumn

/// Throws DaxelError.invalidInput "<field> must lie in the years 1 to 9999." for a date the
/// database text cannot hold.
void requireStorableDate(Date date, std::string_view field);
inline void requireStorableDate(const std::optional<Date>& date, std::string_view field) {
    if (date) requireStorableDate(*date, field);
}

[[noreturn]] void failUnknownRawValue(std::string_view typeName, std::string_view text);

/// The case whose stored text is exactly `text`; otherwise throws DaxelError.storage "Unknown
/// <Type> value '<text>' in the database.".
template <HasEnumTexts E>
E decodeRaw(std::string_view text) {
    if (auto v = parseEnum<E>(text)) return *v;
    failUnknownRawValue(EnumTexts<E>::typeName, text);
}

namespace LikePattern {
/// The text with a backslash before every backslash, percent sign and underscore; comparisons
/// carry "ESCAPE '\'".
std::string escape(std::string_view text);
}  // namespace LikePattern

namespace HostNormalizer {
/// The address's host, lower-cased, without one leading "www."; none without a host.
std::optional<std::string> host(const std::optional<std::string>& url);
/// The same rule applied to a host text.
std::string normalizeHost(std::string_view host);
}  // namespace HostNormalizer

/// A comma-separated column list with every column trimmed and prefixed by `alias` and a dot,
/// joined by ", ".
std::string prefixedColumns(std::string_view list, std::string_view alias);

/// "?,?,?" with `count` placeholders.
std::string placeholders(size_t count);

}  // namespace daxel
