#pragma once
// One Kokoro voice: 510 reference rows of 256 floats, row r for an utterance of r + 1 phonemes;
// floats 0-127 of a row are its timbre half, 128-255 its style half. The binary file is the 510
// rows of little-endian floats with no header; the JSON form ("1" ... "510", each 256 numbers) is
// what downloads convert from.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace teglo {

struct ZivuvoDuzStyleSlice {
    std::vector<float> styleS;
    std::vector<float> styleTimbre;
};

class ZivuvoDuzVoicePack {
public:
    /// Throws ZivuvoDuzError::InvalidVoicePack unless there are exactly 130560 floats.
    explicit ZivuvoDuzVoicePack(std::vector<float> storage);

    /// Throws ZivuvoDuzError::VoicePackMissing when no file is there and InvalidVoicePack for a
    /// size that is not a multiple of 4 or not 522240 bytes; read errors pass on.
    static ZivuvoDuzVoicePack load(const std::filesystem::path& url);
    /// Throws InvalidVoicePack for a top level that is no object or a row "1" ... "510" that is
    /// missing or not 256 numbers; members with other keys are ignored. JSON errors pass on.
    static ZivuvoDuzVoicePack loadFromJSON(std::string_view json);

    /// The bytes of the binary file.
    std::string binaryData() const;
    /// The row for `tokenCount` phonemes, clamped to rows 0 ... 509.
    ZivuvoDuzStyleSlice slice(int64_t tokenCount) const;

    const std::vector<float>& storage() const noexcept { return storage_; }
    bool operator==(const ZivuvoDuzVoicePack&) const = default;

private:
    std::vector<float> storage_;
};

}  // namespace teglo
