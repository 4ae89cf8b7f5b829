#pragma once
// One arbitrary JSON value, the strict parser and the exact writer. Every stored and sent JSON
// form of the system is parsed and written here.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace daxel {

class JSONValue;

/// How a JSON text is written.
struct JSONWriteOptions {
    bool prettyPrinted = false;        ///< "key" : value, two-space indent, one member a line
    bool sortedKeys = true;            ///< keys in code-point order (objects are kept sorted anyway)
    bool escapeSlashes = true;         ///< "/" written as "\/" (the platform writer's default)
};

class JSONValue {
public:
    enum class Kind { null = 0, boolean = 1, number = 2, string = 3, array = 4, object = 5 };
    using Array = std::vector<JSONValue>;
    using Object = std::map<std::string, JSONValue, std::less<>>;

    JSONValue() noexcept : storage_(std::monostate{}) {}
    JSONValue(std::nullptr_t) noexcept : storage_(std::monostate{}) {}
    JSONValue(bool b) noexcept : storage_(b) {}
    JSONValue(double d) noexcept : storage_(Number{d, 0, false, nullptr}) {}
    JSONValue(float d) noexcept : storage_(Number{static_cast<double>(d), 0, false, nullptr}) {}
    template <class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool> &&
                                            !std::is_same_v<I, char>,
                                        int> = 0>
    JSONValue(I i) noexcept : storage_(makeInteger(i)) {}
    JSONValue(const char* s) : storage_(std::string(s)) {}
    JSONValue(std::string s) noexcept : storage_(std::move(s)) {}
    JSONValue(std::string_view s) : storage_(std::string(s)) {}
    JSONValue(Array a) noexcept : storage_(std::move(a)) {}
    JSONValue(Object o) noexcept : storage_(std::move(o)) {}

    /// An object from key-value pairs; a repeated key keeps its last value.
    static JSONValue object(std::initializer_list<std::pair<std::string, JSONValue>> members);
    static JSONValue array(std::initializer_list<JSONValue> elements);
    static JSONValue emptyObject() { return JSONValue(Object{}); }
    static JSONValue emptyArray() { return JSONValue(Array{}); }

    Kind kind() const noexcept { return static_cast<Kind>(storageIndexToKind(storage_.index())); }
    bool isNull() const noexcept { return kind() == Kind::null; }
    bool isBool() const noexcept { return kind() == Kind::boolean; }
    bool isNumber() const noexcept { return kind() == Kind::number; }
    bool isString() const noexcept { return kind() == Kind::string; }
    bool isArray() const noexcept { return kind() == Kind::array; }
    bool isObject() const noexcept { return kind() == Kind::object; }

    // Accessors: none (nullopt / nullptr) when the value is of another case.
    std::optional<bool> boolValue() const noexcept;
    std::optional<double> doubleValue() const noexcept;
    /// The number as an exact 64-bit integer, when it is one (integral and in range).
    std::optional<int64_t> int64Value() const noexcept;
    const std::string* stringValue() const noexcept { return std::get_if<std::string>(&storage_); }
    const Array* arrayValue() const noexcept { return std::get_if<Array>(&storage_); }
    const Object* objectValue() const noexcept { return std::get_if<Object>(&storage_); }
    std::string* mutableString() noexcept { return std::get_if<std::string>(&storage_); }
    Array* mutableArray() noexcept { return std::get_if<Array>(&storage_); }
    Object* mutableObject() noexcept { return std::get_if<Object>(&storage_); }

    /// The member under `key` of an object; nullptr for a missing key or a non-object.
    const JSONValue* find(std::string_view key) const noexcept;
    /// Lookup by key, none (nullopt) for a missing key and for every non-object value.
    std::optional<JSONValue> operator[](std::string_view key) const;

    /// Parses one JSON document (strict RFC 8259; any value may stand at the top). Malformed
    /// input throws CodingError of kind dataCorrupted.
    static JSONValue parse(std::string_view utf8);

    /// Reads one JSON document as strictly as `parse` (malformed input throws the same errors)
    /// without building its values: each member of a top-level object goes to `member` with its
    /// key and the text of its value, which `parse` and these readers then read as they need it.
    /// What it keeps beyond the text is one key, however large the document. The document's kind;
    /// `member` is called only for an object.
    static Kind forEachMember(std::string_view utf8,
                              const std::function<void(const std::string& key, std::string_view value)>& member);
    /// The same for the elements of a top-level array, each element's text in order.
    static Kind forEachElement(std::string_view utf8, const std::function<void(std::string_view element)>& element);
    /// `parse` of a document whose arrays and objects matter only by their kind: an array or
    /// object comes back empty (its contents checked but not built), anything else as `parse`
    /// reads it.
    static JSONValue parseShallow(std::string_view utf8);

    /// Writes the JSON text. A non-finite number throws CodingError of kind invalidValue.
    std::string serialized(const JSONWriteOptions& options = {}) const;
    /// Writes in the compact default form but with "/" left alone, and keys sorted.
    std::string compact() const { return serialized({false, true, false}); }

    friend bool operator==(const JSONValue& a, const JSONValue& b) noexcept;
    friend bool operator!=(const JSONValue& a, const JSONValue& b) noexcept { return !(a == b); }
    size_t hashValue() const noexcept;

private:
    struct Number {
        double value;
        int64_t exact;   // the exact integer when `hasExact`
        bool hasExact;
        // The digits as read, for an integer literal too large for `exact`: written back
        // unchanged, so an identifier such as 123456789012345678901 survives a round trip.
        std::shared_ptr<const std::string> literal;
    };
    template <class I>
    static Number makeInteger(I i) noexcept {
        if constexpr (std::is_signed_v<I> || sizeof(I) < sizeof(int64_t)) {
            return Number{static_cast<double>(i), static_cast<int64_t>(i), true, nullptr};
        } else {
            if (i <= static_cast<uint64_t>(INT64_MAX))
                return Number{static_cast<double>(i), static_cast<int64_t>(i), true, nullptr};
            return Number{static_cast<double>(i), 0, false, nullptr};
        }
    }
    static int storageIndexToKind(size_t index) noexcept { return static_cast<int>(index); }

    friend class JSONParser;
    friend class JSONWriter;
    static JSONValue fromExactInteger(int64_t v, double approx) {
        JSONValue j;
        j.storage_ = Number{approx, v, true, nullptr};
        return j;
    }
    static JSONValue fromIntegerLiteral(std::string_view digits, double approx) {
        JSONValue j;
        j.storage_ = Number{approx, 0, false, std::make_shared<const std::string>(digits)};
        return j;
    }

    std::variant<std::monostate, bool, Number, std::string, Array, Object> storage_;
};

/// Writes a double the way the platform's JSON writer does: integral values without a fraction,
/// others in the shortest form that reads back to the same double.
std::string formatJSONNumber(double value);

}  // namespace daxel

template <>
struct std::hash<daxel::JSONValue> {
    size_t operator()(const daxel::JSONValue& v) const noexcept { return v.hashValue(); }
};
