#pragma once
// The record codec. Every record of every module encodes to and decodes from JSON through the
// `Coder<T>` specialisations declared here and beside each record:
//
//   struct Foo { std::string name; std::optional<int64_t> count; bool operator==(const Foo&) const = default; };
//   DAXEL_RECORD(Foo, name, count)          // keys are the member names; hashValue() too
//
//   enum class Kind { screen, importedFile };
//   DAXEL_ENUM(Kind, (screen, "screen"), (importedFile, "import"))
//
//   struct Storage { static constexpr std::string_view caseName = "storage"; std::string _0; ... };
//   using Reason = std::variant<Storage, ...>;   // one-key payload enum: {"storage":{"_0":"..."}}
//
// Rules: an absent optional member is left out and a missing or null key reads as absent; every
// other key is required; unknown keys are ignored; maps keyed by strings (or integers) are
// objects, maps keyed by anything else are flat arrays alternating key and value; sets are
// arrays; dates follow the context's date strategy.

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "DaxelCore/Support/CodingError.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelCore/Support/Hashing.hpp"
#include "DaxelCore/Support/JSONValue.hpp"

namespace daxel {

// MARK: - Context

enum class DateCodingStrategy {
    secondsSince2001,       ///< a number: seconds since 2001-01-01 UTC (the default)
    iso8601,                ///< "yyyy-MM-ddTHH:mm:ssZ", whole seconds
    databaseText,           ///< "yyyy-MM-dd HH:mm:ss.SSS", UTC
    secondsSince1970,       ///< a number: Unix seconds
    millisecondsSince1970,  ///< a number: Unix milliseconds
};

struct CodingOptions {
    DateCodingStrategy dates = DateCodingStrategy::secondsSince2001;
};

class CodingContext {
public:
    explicit CodingContext(CodingOptions options = {}) : options_(options) {}

    const CodingOptions& options() const noexcept { return options_; }
    const std::vector<std::string>& path() const noexcept { return path_; }

    [[noreturn]] void fail(CodingError::Kind kind, std::string debugDescription) const {
        throw CodingError(kind, path_, std::move(debugDescription));
    }

    /// Pushes a path component for the lifetime of the guard.
    class PathGuard {
    public:
        PathGuard(CodingContext& c, std::string component) : c_(c) { c_.path_.push_back(std::move(component)); }
        ~PathGuard() { c_.path_.pop_back(); }
        PathGuard(const PathGuard&) = delete;
        PathGuard& operator=(const PathGuard&) = delete;

    private:
        CodingContext& c_;
    };

private:
    CodingOptions options_;
    std::vector<std::string> path_;
};

/// Names the JSON type of a value the way decoding errors do ("a number", "a string", ...).
std::string describeJSONType(const JSONValue& v);
/// Fails with the type-mismatch (or, for null, value-not-found) error for an expected type.
[[noreturn]] void failType(CodingContext& c, std::string_view expected, const JSONValue& found);

template <class T, class Enable = void>
struct Coder;  // specialised per type

template <class T>
JSONValue encodeValue(const T& value, CodingContext& c) {
    return Coder<T>::encode(value, c);
}
template <class T>
T decodeValue(const JSONValue& json, CodingContext& c) {
    return Coder<T>::decode(json, c);
}

// MARK: - Entry points

template <class T>
JSONValue encodeToJSON(const T& value, const CodingOptions& options = {}) {
    CodingContext c(options);
    return encodeValue(value, c);
}
template <class T>
T decodeFromJSON(const JSONValue& json, const CodingOptions& options = {}) {
    CodingContext c(options);
    return decodeValue<T>(json, c);
}
template <class T>
std::string encodeToString(const T& value, const CodingOptions& options = {}, const JSONWriteOptions& write = {}) {
    return encodeToJSON(value, options).serialized(write);
}
template <class T>
T decodeFromString(std::string_view text, const CodingOptions& options = {}) {
    return decodeFromJSON<T>(JSONValue::parse(text), options);
}

// MARK: - Traits

namespace detail {
template <class T>
struct IsOptionalT : std::false_type {};
template <class T>
struct IsOptionalT<std::optional<T>> : std::true_type {};

template <class T, class = void>
struct HasCaseName : std::false_type {};
template <class T>
struct HasCaseName<T, std::void_t<decltype(T::caseName)>> : std::true_type {};
}  // namespace detail

/// Tag type used to find a type's coding functions by argument-dependent lookup, so that the
/// macros below work in any namespace.
template <class T>
struct CodingTag {};

/// Raw-text enumerations: DAXEL_ENUM declares `daxelEnumTable(CodingTag<E>)`.
template <class E>
concept HasEnumTexts = std::is_enum_v<E> && requires { daxelEnumTable(CodingTag<E>{}); };

template <class E>
struct EnumTexts {
    static constexpr std::string_view typeName = decltype(daxelEnumTable(CodingTag<E>{}))::typeName;
    static constexpr const auto& table = decltype(daxelEnumTable(CodingTag<E>{}))::table;
};

/// The stored text of an enumeration value.
template <HasEnumTexts E>
std::string_view enumText(E value) {
    for (const auto& [v, t] : EnumTexts<E>::table)
        if (v == value) return t;
    return {};
}
/// The value whose stored text is `text`, if any.
template <HasEnumTexts E>
std::optional<E> parseEnum(std::string_view text) {
    for (const auto& [v, t] : EnumTexts<E>::table)
        if (t == text) return v;
    return std::nullopt;
}
/// Every value in declaration order.
template <HasEnumTexts E>
std::vector<E> allCases() {
    std::vector<E> out;
    for (const auto& [v, t] : EnumTexts<E>::table) out.push_back(v);
    return out;
}

/// Maps keyed by K encode as objects when K opts in with DAXEL_OBJECT_KEYED (keys written as
/// K's string form).
template <class K>
concept ObjectKeyedKey = requires { daxelObjectKeyed(CodingTag<K>{}); };

/// Types coded by functions found through argument-dependent lookup (the record macros).
template <class T>
concept AdlCodable = requires(const T& v, CodingContext& c, const JSONValue& j) {
    { daxelEncode(v, c) } -> std::same_as<JSONValue>;
    { daxelDecode(CodingTag<T>{}, j, c) } -> std::same_as<T>;
};

template <AdlCodable T>
struct Coder<T, void> {
    static JSONValue encode(const T& v, CodingContext& c) { return daxelEncode(v, c); }
    static T decode(const JSONValue& j, CodingContext& c) { return daxelDecode(CodingTag<T>{}, j, c); }
};

// MARK: - Scalars

template <>
struct Coder<bool> {
    static JSONValue encode(bool v, CodingContext&) { return JSONValue(v); }
    static bool decode(const JSONValue& j, CodingContext& c) {
        if (auto b = j.boolValue()) return *b;
        failType(c, "Bool", j);
    }
};

template <class I>
struct Coder<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
    static JSONValue encode(I v, CodingContext&) { return JSONValue(v); }
    static I decode(const JSONValue& j, CodingContext& c) {
        if (!j.isNumber()) failType(c, "Int", j);
        if constexpr (std::is_unsigned_v<I> && sizeof(I) == 8) {
            double d = *j.doubleValue();
            if (auto e = j.int64Value(); e && *e >= 0) return static_cast<I>(*e);
            if (d >= 0 && d < 18446744073709551616.0 && static_cast<double>(static_cast<I>(d)) == d)
                return static_cast<I>(d);
        } else if (auto e = j.int64Value()) {
            if (*e >= static_cast<int64_t>(std::numeric_limits<I>::min()) &&
                *e <= static_cast<int64_t>(std::numeric_limits<I>::max()))
                return static_cast<I>(*e);
        }
        c.fail(CodingError::Kind::dataCorrupted,
               "Parsed JSON number <" + formatJSONNumber(*j.doubleValue()) + "> does not fit in Int.");
    }
};

/// The double whose shortest text is the float's own shortest text, so 0.1f writes "0.1" as the
/// platform writer does (not "0.10000000149011612"); reading it back gives the same float.
double widenedForWriting(float value);

template <class F>
struct Coder<F, std::enable_if_t<std::is_floating_point_v<F>>> {
    static JSONValue encode(F v, CodingContext&) {
        if constexpr (std::is_same_v<F, float>) return JSONValue(widenedForWriting(v));
        else return JSONValue(static_cast<double>(v));
    }
    static F decode(const JSONValue& j, CodingContext& c) {
        if (auto d = j.doubleValue()) return static_cast<F>(*d);
        failType(c, "Double", j);
    }
};

template <>
struct Coder<std::string> {
    static JSONValue encode(const std::string& v, CodingContext&) { return JSONValue(v); }
    static std::string decode(const JSONValue& j, CodingContext& c) {
        if (auto s = j.stringValue()) return *s;
        failType(c, "String", j);
    }
};

template <>
struct Coder<JSONValue> {
    static JSONValue encode(const JSONValue& v, CodingContext&) { return v; }
    static JSONValue decode(const JSONValue& j, CodingContext&) { return j; }
};

template <>
struct Coder<Date> {
    static JSONValue encode(Date v, CodingContext& c);
    static Date decode(const JSONValue& j, CodingContext& c);
};

/// Bytes, coded as base64 text.
struct Data {
    std::vector<uint8_t> bytes;
    bool operator==(const Data&) const = default;
};
inline size_t hashValue(const Data& d) { return hashOf(d.bytes); }
std::string base64Encode(const std::vector<uint8_t>& bytes);
std::optional<std::vector<uint8_t>> base64Decode(std::string_view text);

template <>
struct Coder<Data> {
    static JSONValue encode(const Data& v, CodingContext&) { return JSONValue(base64Encode(v.bytes)); }
    static Data decode(const JSONValue& j, CodingContext& c) {
        auto s = j.stringValue();
        if (!s) failType(c, "String", j);
        auto bytes = base64Decode(*s);
        if (!bytes) c.fail(CodingError::Kind::dataCorrupted, "Encountered Data is not valid Base64.");
        return Data{std::move(*bytes)};
    }
};

template <class E>
struct Coder<E, std::enable_if_t<HasEnumTexts<E>>> {
    static JSONValue encode(E v, CodingContext&) { return JSONValue(std::string(enumText(v))); }
    static E decode(const JSONValue& j, CodingContext& c) {
        auto s = j.stringValue();
        if (!s) failType(c, "String", j);
        if (auto v = parseEnum<E>(*s)) return *v;
        c.fail(CodingError::Kind::dataCorrupted, "Cannot initialize " + std::string(EnumTexts<E>::typeName) +
                                                     " from invalid String value " + *s);
    }
};

// MARK: - Optionals and collections

template <class T>
struct Coder<std::optional<T>> {
    static JSONValue encode(const std::optional<T>& v, CodingContext& c) {
        return v ? encodeValue(*v, c) : JSONValue();
    }
    static std::optional<T> decode(const JSONValue& j, CodingContext& c) {
        if (j.isNull()) return std::nullopt;
        return decodeValue<T>(j, c);
    }
};

namespace detail {
template <class Seq>
JSONValue encodeSequence(const Seq& seq, CodingContext& c) {
    JSONValue::Array out;
    out.reserve(seq.size());
    size_t i = 0;
    for (const auto& e : seq) {
        CodingContext::PathGuard g(c, std::to_string(i++));
        out.push_back(encodeValue(e, c));
    }
    return JSONValue(std::move(out));
}
template <class T, class Insert>
void decodeSequence(const JSONValue& j, CodingContext& c, Insert insert) {
    auto a = j.arrayValue();
    if (!a) failType(c, "Array", j);
    for (size_t i = 0; i < a->size(); ++i) {
        CodingContext::PathGuard g(c, std::to_string(i));
        insert(decodeValue<T>((*a)[i], c));
    }
}
}  // namespace detail

template <class T, class A>
struct Coder<std::vector<T, A>> {
    static JSONValue encode(const std::vector<T, A>& v, CodingContext& c) { return detail::encodeSequence(v, c); }
    static std::vector<T, A> decode(const JSONValue& j, CodingContext& c) {
        std::vector<T, A> out;
        detail::decodeSequence<T>(j, c, [&](T&& e) { out.push_back(std::move(e)); });
        return out;
    }
};

template <class T, class Cmp, class A>
struct Coder<std::set<T, Cmp, A>> {
    static JSONValue encode(const std::set<T, Cmp, A>& v, CodingContext& c) { return detail::encodeSequence(v, c); }
    static std::set<T, Cmp, A> decode(const JSONValue& j, CodingContext& c) {
        std::set<T, Cmp, A> out;
        detail::decodeSequence<T>(j, c, [&](T&& e) { out.insert(std::move(e)); });
        return out;
    }
};

template <class T, class H, class Eq, class A>
struct Coder<std::unordered_set<T, H, Eq, A>> {
    static JSONValue encode(const std::unordered_set<T, H, Eq, A>& v, CodingContext& c) {
        // Written in a stable order so equal sets write equal text.
        std::vector<JSONValue> items;
        for (const auto& e : v) items.push_back(encodeValue(e, c));
        std::sort(items.begin(), items.end(),
                  [](const JSONValue& a, const JSONValue& b) { return a.compact() < b.compact(); });
        return JSONValue(JSONValue::Array(std::move(items)));
    }
    static std::unordered_set<T, H, Eq, A> decode(const JSONValue& j, CodingContext& c) {
        std::unordered_set<T, H, Eq, A> out;
        detail::decodeSequence<T>(j, c, [&](T&& e) { out.insert(std::move(e)); });
        return out;
    }
};

namespace detail {
template <class K>
constexpr bool kStringKey = std::is_same_v<K, std::string>;
template <class K>
constexpr bool kIntegerKey = std::is_integral_v<K> && !std::is_same_v<K, bool>;

template <class K>
std::string keyText(const K& k, CodingContext& c) {
    if constexpr (kStringKey<K>) return k;
    else if constexpr (kIntegerKey<K>) return std::to_string(k);
    else {
        JSONValue j = encodeValue(k, c);
        if (auto s = j.stringValue()) return *s;
        c.fail(CodingError::Kind::invalidValue, "A map key of this type must encode as a string.");
    }
}
template <class K>
K keyFromText(const std::string& s, CodingContext& c) {
    if constexpr (kStringKey<K>) return s;
    else if constexpr (kIntegerKey<K>) {
        JSONValue parsed;
        try {
            parsed = JSONValue::parse(s);
        } catch (const CodingError&) {
            c.fail(CodingError::Kind::dataCorrupted, "Expected Int key but found \"" + s + "\" instead.");
        }
        return decodeValue<K>(parsed, c);
    } else {
        return decodeValue<K>(JSONValue(s), c);
    }
}

template <class Map>
JSONValue encodeMap(const Map& m, CodingContext& c) {
    using K = typename Map::key_type;
    if constexpr (kStringKey<K> || kIntegerKey<K> || ObjectKeyedKey<K>) {
        JSONValue::Object o;
        for (const auto& [k, v] : m) {
            std::string key = keyText(k, c);
            CodingContext::PathGuard g(c, key);
            o.insert_or_assign(std::move(key), encodeValue(v, c));
        }
        return JSONValue(std::move(o));
    } else {
        // Flat array alternating key and value, in a stable key order.
        std::vector<std::pair<JSONValue, JSONValue>> pairs;
        for (const auto& [k, v] : m) {
            CodingContext::PathGuard g(c, std::to_string(pairs.size() * 2));
            JSONValue kj = encodeValue(k, c);
            pairs.emplace_back(std::move(kj), encodeValue(v, c));
        }
        if constexpr (!std::is_same_v<Map, std::map<K, typename Map::mapped_type, typename Map::key_compare,
                                                     typename Map::allocator_type>>) {
            std::sort(pairs.begin(), pairs.end(),
                      [](const auto& a, const auto& b) { return a.first.compact() < b.first.compact(); });
        }
        JSONValue::Array out;
        for (auto& [k, v] : pairs) {
            out.push_back(std::move(k));
            out.push_back(std::move(v));
        }
        return JSONValue(std::move(out));
    }
}

template <class Map>
Map decodeMap(const JSONValue& j, CodingContext& c) {
    using K = typename Map::key_type;
    using V = typename Map::mapped_type;
    Map out;
    if constexpr (kStringKey<K> || kIntegerKey<K> || ObjectKeyedKey<K>) {
        auto o = j.objectValue();
        if (!o) failType(c, "Dictionary", j);
        for (const auto& [k, v] : *o) {
            CodingContext::PathGuard g(c, k);
            out.insert_or_assign(keyFromText<K>(k, c), decodeValue<V>(v, c));
        }
    } else {
        auto a = j.arrayValue();
        if (!a) failType(c, "Array", j);
        if (a->size() % 2 != 0)
            c.fail(CodingError::Kind::dataCorrupted,
                   "Expected collection of key-value pairs; encountered odd-length array instead.");
        for (size_t i = 0; i < a->size(); i += 2) {
            K key = [&] {
                CodingContext::PathGuard g(c, std::to_string(i));
                return decodeValue<K>((*a)[i], c);
            }();
            CodingContext::PathGuard g(c, std::to_string(i + 1));
            out.insert_or_assign(std::move(key), decodeValue<V>((*a)[i + 1], c));
        }
    }
    return out;
}
}  // namespace detail

template <class K, class V, class Cmp, class A>
struct Coder<std::map<K, V, Cmp, A>> {
    using Map = std::map<K, V, Cmp, A>;
    static JSONValue encode(const Map& m, CodingContext& c) { return detail::encodeMap(m, c); }
    static Map decode(const JSONValue& j, CodingContext& c) { return detail::decodeMap<Map>(j, c); }
};

template <class K, class V, class H, class Eq, class A>
struct Coder<std::unordered_map<K, V, H, Eq, A>> {
    using Map = std::unordered_map<K, V, H, Eq, A>;
    static JSONValue encode(const Map& m, CodingContext& c) { return detail::encodeMap(m, c); }
    static Map decode(const JSONValue& j, CodingContext& c) { return detail::decodeMap<Map>(j, c); }
};

// MARK: - Records

/// Writes the members of one record object.
class ObjectEncoder {
public:
    explicit ObjectEncoder(CodingContext& c) : c_(c) {}

    /// Encodes `value` under `key`; an empty optional is left out.
    template <class T>
    ObjectEncoder& field(std::string_view key, const T& value) {
        if constexpr (detail::IsOptionalT<T>::value) {
            if (!value) return *this;
        }
        CodingContext::PathGuard g(c_, std::string(key));
        object_.insert_or_assign(std::string(key), encodeValue(value, c_));
        return *this;
    }
    /// Encodes `value` under `key`, writing null for an empty optional.
    template <class T>
    ObjectEncoder& fieldWritingNull(std::string_view key, const T& value) {
        CodingContext::PathGuard g(c_, std::string(key));
        object_.insert_or_assign(std::string(key), encodeValue(value, c_));
        return *this;
    }
    ObjectEncoder& raw(std::string_view key, JSONValue value) {
        object_.insert_or_assign(std::string(key), std::move(value));
        return *this;
    }
    CodingContext& context() { return c_; }
    JSONValue finish() { return JSONValue(std::move(object_)); }

private:
    CodingContext& c_;
    JSONValue::Object object_;
};

/// Reads the members of one record object; the constructor fails unless the value is an object.
class ObjectDecoder {
public:
    ObjectDecoder(const JSONValue& json, CodingContext& c) : c_(c) {
        object_ = json.objectValue();
        if (!object_) failType(c, "Dictionary", json);
    }

    bool contains(std::string_view key) const { return object_->find(key) != object_->end(); }
    /// The member under `key` when present and not null.
    const JSONValue* find(std::string_view key) const {
        auto it = object_->find(key);
        if (it == object_->end() || it->second.isNull()) return nullptr;
        return &it->second;
    }
    const JSONValue::Object& object() const { return *object_; }

    /// A required value (or, for an optional target, one that may be missing or null).
    template <class T>
    T get(std::string_view key) {
        auto it = object_->find(key);
        if constexpr (detail::IsOptionalT<T>::value) {
            if (it == object_->end() || it->second.isNull()) return std::nullopt;
            CodingContext::PathGuard g(c_, std::string(key));
            return decodeValue<T>(it->second, c_);
        } else {
            if (it == object_->end())
                c_.fail(CodingError::Kind::keyNotFound,
                        "No value associated with key \"" + std::string(key) + "\".");
            CodingContext::PathGuard g(c_, std::string(key));
            return decodeValue<T>(it->second, c_);
        }
    }
    template <class T>
    ObjectDecoder& field(std::string_view key, T& out) {
        out = get<T>(key);
        return *this;
    }
    /// A value that falls back to `fallback` when the key is missing or null.
    template <class T>
    T getOr(std::string_view key, T fallback) {
        auto it = object_->find(key);
        if (it == object_->end() || it->second.isNull()) return fallback;
        CodingContext::PathGuard g(c_, std::string(key));
        return decodeValue<T>(it->second, c_);
    }
    CodingContext& context() { return c_; }

private:
    CodingContext& c_;
    const JSONValue::Object* object_;
};

// MARK: - One-key payload enumerations

namespace detail {
template <class... Ts>
constexpr bool kAllHaveCaseName = (HasCaseName<Ts>::value && ...);
}

inline constexpr std::string_view kInvalidNumberOfKeys = "Invalid number of keys found, expected one.";

/// A variant whose alternatives each name their case: {"caseName": {payload labels}}.
template <class... Ts>
struct Coder<std::variant<Ts...>, std::enable_if_t<detail::kAllHaveCaseName<Ts...>>> {
    using V = std::variant<Ts...>;
    static JSONValue encode(const V& v, CodingContext& c) {
        return std::visit(
            [&](const auto& alt) {
                using A = std::decay_t<decltype(alt)>;
                std::string name(A::caseName);
                CodingContext::PathGuard g(c, name);
                JSONValue::Object o;
                o.emplace(name, encodeValue(alt, c));
                return JSONValue(std::move(o));
            },
            v);
    }
    static V decode(const JSONValue& j, CodingContext& c) {
        auto o = j.objectValue();
        if (!o) failType(c, "Dictionary", j);
        const std::string* found = nullptr;
        size_t count = 0;
        for (const auto& [k, val] : *o) {
            if (((k == Ts::caseName) || ...)) {
                ++count;
                found = &k;
            }
        }
        if (count != 1) c.fail(CodingError::Kind::typeMismatch, std::string(kInvalidNumberOfKeys));
        const JSONValue& payload = o->find(*found)->second;
        CodingContext::PathGuard g(c, *found);
        std::optional<V> out;
        ((!out && *found == Ts::caseName ? (out.emplace(std::in_place_type<Ts>, decodeValue<Ts>(payload, c)), 0) : 0),
         ...);
        return std::move(*out);
    }
};

}  // namespace daxel

// MARK: - Macros



#define DAXEL_CODER_ENC_FIELD(m) e.field(#m, v.m);
#define DAXEL_CODER_DEC_FIELD(m) d.field(#m, v.m);

/// Coding of a record over the named members, with keys equal to the member names. Use in the
/// record's own namespace, after the record.
#define DAXEL_CODABLE(Type, ...)                                                                  \
    template <std::same_as<Type> Self_>                                                           \
    [[maybe_unused]] ::daxel::JSONValue daxelEncode(const Self_& v, ::daxel::CodingContext& c) {  \
        (void)v;                                                                                  \
        ::daxel::ObjectEncoder e(c);                                                              \
        DAXEL_PP_FOR_EACH(DAXEL_CODER_ENC_FIELD, __VA_ARGS__)                                     \
        return e.finish();                                                                        \
    }                                                                                             \
    template <std::same_as<Type> Self_>                                                           \
    [[maybe_unused]] Self_ daxelDecode(::daxel::CodingTag<Self_>, const ::daxel::JSONValue& j,    \
                                       ::daxel::CodingContext& c) {                               \
        ::daxel::ObjectDecoder d(j, c);                                                           \
        Self_ v{};                                                                                \
        DAXEL_PP_FOR_EACH(DAXEL_CODER_DEC_FIELD, __VA_ARGS__)                                     \
        (void)d;                                                                                  \
        return v;                                                                                 \
    }

/// Both coding and hashing.
#define DAXEL_RECORD(Type, ...)            \
    DAXEL_CODABLE(Type, __VA_ARGS__)       \
    DAXEL_HASHABLE(Type, __VA_ARGS__)

/// A case of a payload enumeration whose single payload has no label: coded as {"_0": member}.
#define DAXEL_SINGLE_PAYLOAD(Type, member)                                                        \
    template <std::same_as<Type> Self_>                                                           \
    [[maybe_unused]] ::daxel::JSONValue daxelEncode(const Self_& v, ::daxel::CodingContext& c) {  \
        ::daxel::ObjectEncoder e(c);                                                              \
        e.field("_0", v.member);                                                                  \
        return e.finish();                                                                        \
    }                                                                                             \
    template <std::same_as<Type> Self_>                                                           \
    [[maybe_unused]] Self_ daxelDecode(::daxel::CodingTag<Self_>, const ::daxel::JSONValue& j,    \
                                       ::daxel::CodingContext& c) {                               \
        ::daxel::ObjectDecoder d(j, c);                                                           \
        Self_ v{};                                                                                \
        d.field("_0", v.member);                                                                  \
        return v;                                                                                 \
    }                                                                                             \
    DAXEL_HASHABLE(Type, member)

/// A wrapper struct holding a payload variant in member `value` codes as that variant.
#define DAXEL_PAYLOAD_ENUM(Type)                                                                  \
    template <std::same_as<Type> Self_>                                                           \
    [[maybe_unused]] ::daxel::JSONValue daxelEncode(const Self_& v, ::daxel::CodingContext& c) {  \
        return ::daxel::encodeValue(v.value, c);                                                  \
    }                                                                                             \
    template <std::same_as<Type> Self_>                                                           \
    [[maybe_unused]] Self_ daxelDecode(::daxel::CodingTag<Self_>, const ::daxel::JSONValue& j,    \
                                       ::daxel::CodingContext& c) {                               \
        return Self_{::daxel::decodeValue<decltype(Self_::value)>(j, c)};                         \
    }                                                                                             \
    template <std::same_as<Type> Self_>                                                           \
    [[maybe_unused]] size_t hashValue(const Self_& v) { return ::daxel::hashOf(v.value); }

#define DAXEL_ENUM_ENTRY_(name, text) std::pair<Self, std::string_view>{Self::name, text},
#define DAXEL_ENUM_ENTRY(pair) DAXEL_ENUM_ENTRY_ pair

/// Stored texts of a raw-value enumeration, in declaration order:
///   DAXEL_ENUM(SourceKind, (screen, "screen"), (importFile, "import"))
/// Use in the enumeration's own namespace, after it.
#define DAXEL_ENUM(Type, ...)                                                                     \
    struct DaxelEnumTable_##Type {                                                                \
        using Self = Type;                                                                        \
        static constexpr std::string_view typeName = #Type;                                       \
        static constexpr std::array table{DAXEL_PP_FOR_EACH(DAXEL_ENUM_ENTRY, __VA_ARGS__)};       \
    };                                                                                            \
    [[maybe_unused]] inline DaxelEnumTable_##Type daxelEnumTable(::daxel::CodingTag<Type>) { return {}; }

/// Maps keyed by this type encode as JSON objects keyed by its string form.
#define DAXEL_OBJECT_KEYED(Type) \
    [[maybe_unused]] inline std::true_type daxelObjectKeyed(::daxel::CodingTag<Type>) { return {}; }
