#include "DaxelCore/Support/JSONValue.hpp"

#include <functional>

#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>

#include "DaxelCore/Support/CodingError.hpp"
#include "DaxelCore/Support/Hashing.hpp"

namespace daxel {

// MARK: - Values

JSONValue JSONValue::object(std::initializer_list<std::pair<std::string, JSONValue>> members) {
    Object o;
    for (const auto& [k, v] : members) o.insert_or_assign(k, v);
    return JSONValue(std::move(o));
}

JSONValue JSONValue::array(std::initializer_list<JSONValue> elements) { return JSONValue(Array(elements)); }

std::optional<bool> JSONValue::boolValue() const noexcept {
    if (auto* b = std::get_if<bool>(&storage_)) return *b;
    return std::nullopt;
}

std::optional<double> JSONValue::doubleValue() const noexcept {
    if (auto* n = std::get_if<Number>(&storage_)) return n->value;
    return std::nullopt;
}

std::optional<int64_t> JSONValue::int64Value() const noexcept {
    auto* n = std::get_if<Number>(&storage_);
    if (!n) return std::nullopt;
    if (n->hasExact) return n->exact;
    double v = n->value;
    if (!std::isfinite(v) || std::trunc(v) != v) return std::nullopt;
    // 2^63 is exactly representable; anything at or above it does not fit.
    if (v >= 9223372036854775808.0 || v < -9223372036854775808.0) return std::nullopt;
    return static_cast<int64_t>(v);
}

const JSONValue* JSONValue::find(std::string_view key) const noexcept {
    auto* o = objectValue();
    if (!o) return nullptr;
    auto it = o->find(key);
    return it == o->end() ? nullptr : &it->second;
}

std::optional<JSONValue> JSONValue::operator[](std::string_view key) const {
    if (auto* v = find(key)) return *v;
    return std::nullopt;
}

bool operator==(const JSONValue& a, const JSONValue& b) noexcept {
    if (a.storage_.index() != b.storage_.index()) return false;
    switch (a.kind()) {
        case JSONValue::Kind::null: return true;
        case JSONValue::Kind::boolean: return std::get<bool>(a.storage_) == std::get<bool>(b.storage_);
        case JSONValue::Kind::number:
            return std::get<JSONValue::Number>(a.storage_).value == std::get<JSONValue::Number>(b.storage_).value;
        case JSONValue::Kind::string: return *a.stringValue() == *b.stringValue();
        case JSONValue::Kind::array: return *a.arrayValue() == *b.arrayValue();
        case JSONValue::Kind::object: return *a.objectValue() == *b.objectValue();
    }
    return false;
}

size_t JSONValue::hashValue() const noexcept {
    size_t h = static_cast<size_t>(kind());
    switch (kind()) {
        case Kind::null: break;
        case Kind::boolean: hashCombine(h, *boolValue()); break;
        case Kind::number: hashCombine(h, *doubleValue()); break;
        case Kind::string: hashCombine(h, *stringValue()); break;
        case Kind::array:
            for (const auto& e : *arrayValue()) hashCombine(h, e.hashValue());
            break;
        case Kind::object:
            for (const auto& [k, v] : *objectValue()) {
                hashCombine(h, k);
                hashCombine(h, v.hashValue());
            }
            break;
    }
    return h;
}

// MARK: - Parser

class JSONParser {
public:
    explicit JSONParser(std::string_view text) : s_(text) {}

    JSONValue parseDocument() {
        if (s_.size() >= 3 && std::memcmp(s_.data(), "\xEF\xBB\xBF", 3) == 0) pos_ = 3;
        skipSpace();
        if (pos_ >= s_.size()) fail("The given data was not valid JSON: it is empty.");
        JSONValue v = parseValue(0);
        skipSpace();
        if (pos_ != s_.size()) fail("Unexpected character after the top-level value");
        return v;
    }

    /// The document's top-level object's members (or array's elements, with no key) handed to
    /// `each` as their text, every value checked as strictly as `parseDocument` does but none
    /// built. The document's kind.
    JSONValue::Kind scanDocument(const std::function<void(const std::string&, std::string_view)>& each, bool members) {
        if (s_.size() >= 3 && std::memcmp(s_.data(), "\xEF\xBB\xBF", 3) == 0) pos_ = 3;
        skipSpace();
        if (pos_ >= s_.size()) fail("The given data was not valid JSON: it is empty.");
        const char open = s_[pos_];
        JSONValue::Kind kind = JSONValue::Kind::null;
        if (open == (members ? '{' : '[')) {
            kind = members ? JSONValue::Kind::object : JSONValue::Kind::array;
            scanContainer(0, &each);
        } else {
            switch (open) {
                case '{': kind = JSONValue::Kind::object; break;
                case '[': kind = JSONValue::Kind::array; break;
                case '"': kind = JSONValue::Kind::string; break;
                case 't':
                case 'f': kind = JSONValue::Kind::boolean; break;
                case 'n': kind = JSONValue::Kind::null; break;
                default: kind = JSONValue::Kind::number;
            }
            skipValue(0);
        }
        skipSpace();
        if (pos_ != s_.size()) fail("Unexpected character after the top-level value");
        return kind;
    }

private:
    static constexpr int kMaxDepth = 512;
    std::string_view s_;
    size_t pos_ = 0;

    [[noreturn]] void fail(const std::string& why) const {
        throw CodingError(CodingError::Kind::dataCorrupted, {},
                          "The given data was not valid JSON. " + why + " at offset " + std::to_string(pos_) + ".");
    }

    void skipSpace() {
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') ++pos_;
            else break;
        }
    }

    bool consumeLiteral(std::string_view lit) {
        if (s_.substr(pos_, lit.size()) == lit) {
            pos_ += lit.size();
            return true;
        }
        return false;
    }

    JSONValue parseValue(int depth) {
        if (depth > kMaxDepth) fail("Too many nested arrays or objects");
        if (pos_ >= s_.size()) fail("Unexpected end of data");
        char c = s_[pos_];
        switch (c) {
            case 'n':
                if (consumeLiteral("null")) return JSONValue();
                break;
            case 't':
                if (consumeLiteral("true")) return JSONValue(true);
                break;
            case 'f':
                if (consumeLiteral("false")) return JSONValue(false);
                break;
            case '"': return JSONValue(parseString());
            case '[': return parseArray(depth);
            case '{': return parseObject(depth);
            default:
                if (c == '-' || (c >= '0' && c <= '9')) return parseNumber();
        }
        fail(std::string("Invalid value"));
    }

    /// Checks one value as `parseValue` does, building no array or object.
    void skipValue(int depth) {
        if (depth > kMaxDepth) fail("Too many nested arrays or objects");
        if (pos_ >= s_.size()) fail("Unexpected end of data");
        const char c = s_[pos_];
        if (c == '[' || c == '{') scanContainer(depth, nullptr);
        else if (c == '"') readString(nullptr);
        else if (c == '-' || (c >= '0' && c <= '9')) skipNumber();
        else (void)parseValue(depth);
    }

    /// Checks a number as `parseNumber` does; one short enough to be any double's, without an
    /// exponent, needs no reading.
    void skipNumber() {
        const size_t start = pos_;
        bool exponent = false;
        readNumberText(exponent);
        if (pos_ - start <= 15 && !exponent) return;
        pos_ = start;
        (void)parseNumber();
    }

    /// Checks the array or object at `pos_`, handing each element or member to `each` when given.
    void scanContainer(int depth, const std::function<void(const std::string&, std::string_view)>* each) {
        const bool object = s_[pos_] == '{';
        const char close = object ? '}' : ']';
        ++pos_;
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == close) {
            ++pos_;
            return;
        }
        const std::string noKey;
        for (;;) {
            skipSpace();
            std::string key;
            if (object) {
                if (pos_ >= s_.size() || s_[pos_] != '"') fail("Expected a string key in an object");
                key = parseString();
                skipSpace();
                if (pos_ >= s_.size() || s_[pos_] != ':') fail("Expected ':' after an object key");
                ++pos_;
                skipSpace();
            }
            const size_t start = pos_;
            skipValue(depth + 1);
            if (each) (*each)(object ? key : noKey, s_.substr(start, pos_ - start));
            skipSpace();
            if (pos_ >= s_.size()) fail(object ? "Unexpected end of data in an object" : "Unexpected end of data in an array");
            if (s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (s_[pos_] == close) {
                ++pos_;
                return;
            }
            fail(object ? "Expected ',' or '}' in an object" : "Expected ',' or ']' in an array");
        }
    }

    JSONValue parseArray(int depth) {
        ++pos_;  // [
        JSONValue::Array out;
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == ']') {
            ++pos_;
            return JSONValue(std::move(out));
        }
        for (;;) {
            skipSpace();
            out.push_back(parseValue(depth + 1));
            skipSpace();
            if (pos_ >= s_.size()) fail("Unexpected end of data in an array");
            if (s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (s_[pos_] == ']') {
                ++pos_;
                return JSONValue(std::move(out));
            }
            fail("Expected ',' or ']' in an array");
        }
    }

    JSONValue parseObject(int depth) {
        ++pos_;  // {
        JSONValue::Object out;
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == '}') {
            ++pos_;
            return JSONValue(std::move(out));
        }
        for (;;) {
            skipSpace();
            if (pos_ >= s_.size() || s_[pos_] != '"') fail("Expected a string key in an object");
            std::string key = parseString();
            skipSpace();
            if (pos_ >= s_.size() || s_[pos_] != ':') fail("Expected ':' after an object key");
            ++pos_;
            skipSpace();
            JSONValue v = parseValue(depth + 1);
            out.insert_or_assign(std::move(key), std::move(v));
            skipSpace();
            if (pos_ >= s_.size()) fail("Unexpected end of data in an object");
            if (s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (s_[pos_] == '}') {
                ++pos_;
                return JSONValue(std::move(out));
            }
            fail("Expected ',' or '}' in an object");
        }
    }

    unsigned hex4() {
        if (pos_ + 4 > s_.size()) fail("Incomplete \\u escape");
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            char c = s_[pos_++];
            v <<= 4;
            if (c >= '0' && c <= '9') v |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') v |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') v |= static_cast<unsigned>(c - 'A' + 10);
            else fail("Invalid hex digit in a \\u escape");
        }
        return v;
    }

    static void appendUTF8(std::string& out, uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Checks one UTF-8 sequence starting at pos_ and copies it.
    void copyUTF8Sequence(std::string& out) {
        auto b0 = static_cast<unsigned char>(s_[pos_]);
        size_t len;
        uint32_t cp;
        if (b0 < 0xC2) fail("Invalid UTF-8");
        else if (b0 < 0xE0) { len = 2; cp = b0 & 0x1F; }
        else if (b0 < 0xF0) { len = 3; cp = b0 & 0x0F; }
        else if (b0 < 0xF5) { len = 4; cp = b0 & 0x07; }
        else fail("Invalid UTF-8");
        if (pos_ + len > s_.size()) fail("Invalid UTF-8");
        for (size_t i = 1; i < len; ++i) {
            auto b = static_cast<unsigned char>(s_[pos_ + i]);
            if ((b & 0xC0) != 0x80) fail("Invalid UTF-8");
            cp = (cp << 6) | (b & 0x3F);
        }
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            fail("Invalid UTF-8");
        out.append(s_.data() + pos_, len);
        pos_ += len;
    }

    std::string parseString() {
        std::string out;
        // A long string is given its room at once: no room of a smaller size is left behind.
        if (const size_t quote = s_.find('"', pos_ + 1); quote != std::string_view::npos && quote - pos_ > 4096)
            out.reserve(quote - pos_);
        readString(&out);
        return out;
    }

    /// Reads the string at `pos_` into `into`, or only checks it without one.
    void readString(std::string* into) {
        ++pos_;  // opening quote
        std::string scratch;
        std::string& out = into ? *into : scratch;
        for (;;) {
            if (!into) out.clear();  // checked only: nothing kept
            if (pos_ >= s_.size()) fail("Unterminated string");
            auto c = static_cast<unsigned char>(s_[pos_]);
            if (c == '"') {
                ++pos_;
                return;
            }
            if (c < 0x20) fail("Unescaped control character in a string");
            if (c == '\\') {
                ++pos_;
                if (pos_ >= s_.size()) fail("Unterminated escape");
                char e = s_[pos_++];
                switch (e) {
                    case '"': out += '"'; break;
                    case '\\': out += '\\'; break;
                    case '/': out += '/'; break;
                    case 'b': out += '\b'; break;
                    case 'f': out += '\f'; break;
                    case 'n': out += '\n'; break;
                    case 'r': out += '\r'; break;
                    case 't': out += '\t'; break;
                    case 'u': {
                        uint32_t cp = hex4();
                        if (cp >= 0xD800 && cp <= 0xDBFF) {
                            if (pos_ + 2 > s_.size() || s_[pos_] != '\\' || s_[pos_ + 1] != 'u')
                                fail("Unable to convert a \\u escape: no low surrogate");
                            pos_ += 2;
                            uint32_t lo = hex4();
                            if (lo < 0xDC00 || lo > 0xDFFF) fail("Unable to convert a \\u escape: invalid low surrogate");
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                            fail("Unable to convert a \\u escape: lone low surrogate");
                        }
                        appendUTF8(out, cp);
                        break;
                    }
                    default: fail("Invalid escape sequence");
                }
                continue;
            }
            if (c < 0x80) {
                out += static_cast<char>(c);
                ++pos_;
            } else {
                copyUTF8Sequence(out);
            }
        }
    }

    /// Moves past a number's text as the grammar has it, failing where it breaks the grammar.
    /// True for an integer (no fraction, no exponent); `exponent` tells whether it has one.
    bool readNumberText(bool& exponent) {
        exponent = false;
        if (s_[pos_] == '-') ++pos_;
        if (pos_ >= s_.size()) fail("Invalid number");
        if (s_[pos_] == '0') {
            ++pos_;
        } else if (s_[pos_] >= '1' && s_[pos_] <= '9') {
            while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
        } else {
            fail("Invalid number");
        }
        bool integral = true;
        if (pos_ < s_.size() && s_[pos_] == '.') {
            integral = false;
            ++pos_;
            size_t d = pos_;
            while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
            if (pos_ == d) fail("Invalid number: no digits after the decimal point");
        }
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            integral = false;
            exponent = true;
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
            size_t d = pos_;
            while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
            if (pos_ == d) fail("Invalid number: no digits in the exponent");
        }
        return integral;
    }

    JSONValue parseNumber() {
        const size_t start = pos_;
        bool exponent = false;
        const bool integral = readNumberText(exponent);
        const char* first = s_.data() + start;
        const char* last = s_.data() + pos_;
        double d = 0;
        auto [p, ec] = std::from_chars(first, last, d);
        if (ec == std::errc::result_out_of_range) {
            // Underflow reads as zero; overflow cannot be represented.
            bool tiny = false;
            for (const char* q = first; q < last; ++q)
                if (*q == 'e' || *q == 'E') tiny = (q + 1 < last && q[1] == '-');
            if (!tiny) fail("Number " + std::string(first, last) + " is not representable");
            d = (*first == '-') ? -0.0 : 0.0;
        } else if (ec != std::errc() || p != last) {
            fail("Invalid number");
        }
        if (integral) {
            int64_t exact = 0;
            auto [pi, eci] = std::from_chars(first, last, exact);
            if (eci == std::errc() && pi == last && !(exact == 0 && *first == '-'))
                return JSONValue::fromExactInteger(exact, d);
            if (eci == std::errc::result_out_of_range) return JSONValue::fromIntegerLiteral({first, pos_ - start}, d);
        }
        return JSONValue(d);
    }
};

JSONValue JSONValue::parse(std::string_view utf8) { return JSONParser(utf8).parseDocument(); }

JSONValue::Kind JSONValue::forEachMember(std::string_view utf8,
                                         const std::function<void(const std::string&, std::string_view)>& member) {
    return JSONParser(utf8).scanDocument(member, true);
}

JSONValue::Kind JSONValue::forEachElement(std::string_view utf8, const std::function<void(std::string_view)>& element) {
    return JSONParser(utf8).scanDocument([&](const std::string&, std::string_view text) { element(text); }, false);
}

JSONValue JSONValue::parseShallow(std::string_view utf8) {
    switch (forEachMember(utf8, [](const std::string&, std::string_view) {})) {
        case Kind::object: return emptyObject();
        case Kind::array: return emptyArray();
        default: return parse(utf8);
    }
}

// MARK: - Writer

std::string formatJSONNumber(double value) {
    char buf[64];
    if (value == 0) return "0";
    if (std::trunc(value) == value && std::fabs(value) < 9007199254740992.0) {
        auto [p, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(value));
        return std::string(buf, p);
    }
    // Shortest round-trip digits in scientific form, then laid out as the platform prints doubles:
    // plain decimals, except for magnitudes below 1e-4 or at least 2^53.
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, p);
    size_t epos = sci.find('e');
    std::string mant = sci.substr(0, epos);
    int exp10 = std::stoi(sci.substr(epos + 1));
    bool negative = !mant.empty() && mant[0] == '-';
    if (negative) mant.erase(0, 1);
    std::string digits;
    for (char c : mant)
        if (c != '.') digits += c;
    std::string out = negative ? "-" : "";
    if (exp10 < -4 || std::fabs(value) >= 9007199254740992.0) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1, std::string::npos);
        }
        char eb[16];
        std::snprintf(eb, sizeof eb, "e%c%02d", exp10 < 0 ? '-' : '+', exp10 < 0 ? -exp10 : exp10);
        out += eb;
        return out;
    }
    if (exp10 < 0) {
        out += "0.";
        out.append(static_cast<size_t>(-exp10 - 1), '0');
        out += digits;
    } else if (static_cast<size_t>(exp10) + 1 >= digits.size()) {
        out += digits;
        out.append(static_cast<size_t>(exp10) + 1 - digits.size(), '0');
    } else {
        out.append(digits, 0, static_cast<size_t>(exp10) + 1);
        out += '.';
        out.append(digits, static_cast<size_t>(exp10) + 1, std::string::npos);
    }
    return out;
}

class JSONWriter {
public:
    explicit JSONWriter(const JSONWriteOptions& o) : opts_(o) {}

    void write(const JSONValue& v, int depth, std::vector<std::string>& path) {
        switch (v.kind()) {
            case JSONValue::Kind::null: out += "null"; break;
            case JSONValue::Kind::boolean: out += *v.boolValue() ? "true" : "false"; break;
            case JSONValue::Kind::number: writeNumber(std::get<JSONValue::Number>(v.storage_), path); break;
            case JSONValue::Kind::string: writeString(*v.stringValue()); break;
            case JSONValue::Kind::array: {
                const auto& a = *v.arrayValue();
                out += '[';
                open(depth);
                for (size_t i = 0; i < a.size(); ++i) {
                    if (i) separator(depth);
                    path.push_back(std::to_string(i));
                    write(a[i], depth + 1, path);
                    path.pop_back();
                }
                close(depth);
                out += ']';
                break;
            }
            case JSONValue::Kind::object: {
                const auto& o = *v.objectValue();
                out += '{';
                open(depth);
                bool first = true;
                for (const auto& [k, val] : o) {
                    if (!first) separator(depth);
                    first = false;
                    writeString(k);
                    out += opts_.prettyPrinted ? " : " : ":";
                    path.push_back(k);
                    write(val, depth + 1, path);
                    path.pop_back();
                }
                close(depth);
                out += '}';
                break;
            }
        }
    }

    std::string out;

private:
    const JSONWriteOptions& opts_;

    void indent(int depth) { out.append(static_cast<size_t>(depth) * 2, ' '); }
    void open(int depth) {
        if (!opts_.prettyPrinted) return;
        out += '\n';
        indent(depth + 1);
    }
    void separator(int depth) {
        out += ',';
        if (!opts_.prettyPrinted) return;
        out += '\n';
        indent(depth + 1);
    }
    void close(int depth) {
        if (!opts_.prettyPrinted) return;
        // An empty container keeps the platform writer's look: the opening line, an empty line,
        // then the closing bracket at the container's own indent.
        while (!out.empty() && out.back() == ' ') out.pop_back();
        out += '\n';
        indent(depth);
    }

    void writeNumber(const JSONValue::Number& n, const std::vector<std::string>& path) {
        if (n.hasExact) {
            out += std::to_string(n.exact);
            return;
        }
        if (n.literal) {
            out += *n.literal;
            return;
        }
        if (!std::isfinite(n.value))
            throw CodingError(CodingError::Kind::invalidValue, path,
                              "Unable to encode " + std::string(std::isnan(n.value) ? "NaN" : "infinity") +
                                  " directly in JSON.");
        out += formatJSONNumber(n.value);
    }

    void writeString(const std::string& s) {
        out += '"';
        static const char* hex = "0123456789abcdef";
        for (char ch : s) {
            auto c = static_cast<unsigned char>(ch);
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '/':
                    if (opts_.escapeSlashes) out += "\\/";
                    else out += '/';
                    break;
                case '\b': out += "\\b"; break;
                case '\f': out += "\\f"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default:
                    if (c < 0x20) {
                        out += "\\u00";
                        out += hex[c >> 4];
                        out += hex[c & 0xF];
                    } else {
                        out += ch;
                    }
            }
        }
        out += '"';
    }
};

std::string JSONValue::serialized(const JSONWriteOptions& options) const {
    JSONWriter w(options);
    std::vector<std::string> path;
    w.write(*this, 0, path);
    return std::move(w.out);
}

}  // namespace daxel
