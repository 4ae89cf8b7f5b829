#pragma once
// The safetensors container: an unsigned 64-bit little-endian header length, that many bytes of
// a JSON object naming each tensor with its "dtype", "shape" and "data_offsets" (relative to the
// data section that follows), then the data. The parser checks every span against the file and
// reports what is wrong as a typed failure; each reader words its own messages from it.

#include <cstdint>
#include <exception>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace teglo {

struct SafetensorsTensor {
    std::string dtype;
    std::vector<int64_t> shape;
    int64_t byteOffset = 0;  ///< from the start of the file
    int64_t byteCount = 0;
    bool operator==(const SafetensorsTensor&) const = default;
};

class SafetensorsParseError : public std::exception {
public:
    enum class Kind {
        tooSmall,          ///< under 8 bytes; actual = file length
        headerTooLong,     ///< header length above 2^63 − 1; actual = file length, headerLength set
        headerOverflow,    ///< header past the end; expected = file length, actual = header length
        headerJSON,        ///< the header is not JSON; detail = the parser's text
        headerNotObject,
        malformedEntry,    ///< key set
        badShape,          ///< key set
        badOffsets,        ///< key set
        negativeSpan,      ///< key set; expected = begin, actual = end
        negativeBegin,     ///< key set; actual = begin
        offsetsOutOfRange, ///< key set: an offset beyond the signed 64-bit range
        overflowsFile,     ///< key set; expected = file length, actual = data start + end
    };
    SafetensorsParseError(Kind kind, std::string key, int64_t expected, int64_t actual, std::string detail = {});
    const char* what() const noexcept override { return text_.c_str(); }

    Kind kind;
    std::string key;
    int64_t expected;
    int64_t actual;
    uint64_t headerLength = 0;
    std::string detail;

private:
    std::string text_;
};

/// The tensors of the file by name ("__metadata__" skipped; entries that are not objects skipped
/// too, or refused as malformed when `nonObjectEntriesMalformed` is set).
std::map<std::string, SafetensorsTensor> parseSafetensors(std::string_view file, bool nonObjectEntriesMalformed = false);

/// "[a, b, c]".
std::string bracketedList(const std::vector<int64_t>& values);

}  // namespace teglo
