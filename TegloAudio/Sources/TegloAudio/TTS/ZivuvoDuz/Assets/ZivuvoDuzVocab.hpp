#pragma once
// The phoneme vocabulary of a Kokoro model repository ("vocab.json"): one character to one
// token id. Encodings are framed by the start and end ids and measured in Unicode scalars.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace teglo {

class ZivuvoDuzVocab {
public:
    using Map = std::unordered_map<std::string, int32_t>;

    explicit ZivuvoDuzVocab(Map map);

    /// Members whose key is one character and whose value is an integer number become entries;
    /// every other member, and an integer outside signed 32 bits, is skipped. Throws
    /// ZivuvoDuzError::VocabMissing before any read when no file is there, VocabParseFailed when
    /// the top level is not an object, and passes read and JSON errors on.
    static ZivuvoDuzVocab load(const std::filesystem::path& url);

    /// The number of Unicode scalars: the length every limit of the engine counts in.
    static int64_t phonemeLength(std::string_view phonemes);

    /// 0, the id of each scalar found (a scalar not in the map is skipped), 0. Throws
    /// ZivuvoDuzError::PhonemeSequenceTooLong above 510 scalars, mapped or not.
    std::vector<int32_t> encode(std::string_view phonemes) const;

    const Map& map() const noexcept { return map_; }

private:
    Map map_;
    /// The entries whose key is a single scalar: the only ones an encoding can reach.
    std::unordered_map<char32_t, int32_t> scalarIds_;
};

}  // namespace teglo
