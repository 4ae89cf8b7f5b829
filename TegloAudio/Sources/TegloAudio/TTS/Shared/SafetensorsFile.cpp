#include "TegloAudio/TTS/Shared/SafetensorsFile.hpp"

#include <cmath>
#include <limits>
#include <optional>

#include "DaxelCore/Support/JSONValue.hpp"

namespace teglo {

SafetensorsParseError::SafetensorsParseError(Kind kind, std::string key, int64_t expected, int64_t actual,
                                             std::string detail)
    : kind(kind), key(std::move(key)), expected(expected), actual(actual), detail(std::move(detail)),
      text_("safetensors: " + this->key + " " + this->detail) {}

namespace {

using Kind = SafetensorsParseError::Kind;
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();

/// A JSON number as an integer, a fraction cut toward zero; none when it does not fit 64 bits.
std::optional<int64_t> integerOf(const daxel::JSONValue& value) {
    if (auto exact = value.int64Value()) return exact;
    auto real = value.doubleValue();
    if (!real || !std::isfinite(*real)) return std::nullopt;
    double cut = std::trunc(*real);
    if (cut >= 9223372036854775808.0 || cut < -9223372036854775808.0) return std::nullopt;
    return static_cast<int64_t>(cut);
}

}  // namespace

std::map<std::string, SafetensorsTensor> parseSafetensors(std::string_view file, bool nonObjectEntriesMalformed) {
    const auto fileLength = static_cast<int64_t>(file.size());
    if (fileLength < 8) throw SafetensorsParseError(Kind::tooSmall, {}, 8, fileLength);
    uint64_t headerLength = 0;
    for (int k = 7; k >= 0; --k) headerLength = headerLength << 8 | static_cast<uint8_t>(file[static_cast<std::size_t>(k)]);
    if (headerLength > static_cast<uint64_t>(kInt64Max)) {
        SafetensorsParseError error(Kind::headerTooLong, {}, kInt64Max, fileLength);
        error.headerLength = headerLength;
        throw error;
    }
    const auto n = static_cast<int64_t>(headerLength);
    if (n > fileLength - 8) throw SafetensorsParseError(Kind::headerOverflow, {}, fileLength, n);

    daxel::JSONValue header;
    try {
        header = daxel::JSONValue::parse(file.substr(8, static_cast<std::size_t>(n)));
    } catch (const std::exception& error) {
        throw SafetensorsParseError(Kind::headerJSON, {}, 0, 0, error.what());
    }
    const auto* object = header.objectValue();
    if (!object) throw SafetensorsParseError(Kind::headerNotObject, {}, 0, 0);

    const int64_t dataStart = 8 + n;
    std::map<std::string, SafetensorsTensor> tensors;
    for (const auto& [key, value] : *object) {
        if (key == "__metadata__") continue;
        if (!value.isObject()) {
            if (nonObjectEntriesMalformed) throw SafetensorsParseError(Kind::malformedEntry, key, 0, 0);
            continue;
        }
        const auto* dtype = value.find("dtype");
        const auto* shape = value.find("shape");
        const auto* offsets = value.find("data_offsets");
        if (!dtype || !dtype->isString() || !shape || !shape->isArray() || !offsets || !offsets->isArray() ||
            offsets->arrayValue()->size() != 2)
            throw SafetensorsParseError(Kind::malformedEntry, key, 0, 0);
        SafetensorsTensor tensor{*dtype->stringValue(), {}, 0, 0};
        for (const auto& dimension : *shape->arrayValue()) {
            auto size = dimension.isNumber() ? integerOf(dimension) : std::nullopt;
            if (!size) throw SafetensorsParseError(Kind::badShape, key, 0, 0);
            tensor.shape.push_back(*size);
        }
        const auto& pair = *offsets->arrayValue();
        if (!pair[0].isNumber() || !pair[1].isNumber()) throw SafetensorsParseError(Kind::badOffsets, key, 0, 0);
        auto begin = integerOf(pair[0]);
        auto end = integerOf(pair[1]);
        if (!begin || !end) throw SafetensorsParseError(Kind::offsetsOutOfRange, key, 0, 0);
        if (*end < *begin) throw SafetensorsParseError(Kind::negativeSpan, key, *begin, *end);
        if (*begin < 0) throw SafetensorsParseError(Kind::negativeBegin, key, 0, *begin);
        // begin ≥ 0 and end ≥ begin, so end − begin fits; dataStart + end must fit too.
        if (*end > kInt64Max - dataStart) throw SafetensorsParseError(Kind::offsetsOutOfRange, key, 0, 0);
        if (dataStart + *end > fileLength)
            throw SafetensorsParseError(Kind::overflowsFile, key, fileLength, dataStart + *end);
        tensor.byteOffset = dataStart + *begin;
        tensor.byteCount = *end - *begin;
        tensors.emplace(key, std::move(tensor));
    }
    return tensors;
}

std::string bracketedList(const std::vector<int64_t>& values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) out += (i ? ", " : "") + std::to_string(values[i]);
    return out + "]";
}

}  // namespace teglo
