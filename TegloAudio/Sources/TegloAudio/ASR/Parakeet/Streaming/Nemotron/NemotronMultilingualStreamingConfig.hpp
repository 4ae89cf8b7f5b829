#pragma once
// The fixed description of one multilingual streaming variant, read from its "metadata.json":
// the chunk's audio and feature geometry, the encoder cache and decoder state sizes, the
// vocabulary and blank id, the language-to-prompt table and the language-tag token ids. The
// built-in defaults describe the 1120 ms variant.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace teglo {

struct NemotronMultilingualStreamingConfig {
    int64_t sampleRate = 16000;
    int64_t melFeatures = 128;
    int64_t chunkMelFrames = 112;
    int64_t chunkMs = 1120;
    int64_t preEncodeCache = 9;
    int64_t totalMelFrames = 121;
    int64_t vocabSize = 13087;
    int64_t blankIdx = 13087;
    int64_t encoderDim = 1024;
    int64_t decoderHidden = 640;
    int64_t decoderLayers = 2;
    std::vector<int64_t> cacheChannelShape{1, 24, 56, 1024};
    std::vector<int64_t> cacheTimeShape{1, 24, 1024, 8};
    int64_t numPrompts = 128;
    int64_t defaultPromptId = 101;
    std::map<std::string, int64_t, std::less<>> promptDictionary{{"auto", 101}};
    std::set<int64_t> langTagTokenIds;

    NemotronMultilingualStreamingConfig() = default;
    /// Reads a "metadata.json": read and parse errors pass through; a top level that is not an
    /// object is ASRError.processingFailed "Invalid multilingual metadata.json format". Every key
    /// that is missing or not of its form (an exact integer, a list of them, an object of them)
    /// takes its default; chunk_ms, total_mel_frames and blank_idx default from the values read.
    explicit NemotronMultilingualStreamingConfig(const std::filesystem::path& metadataFile);

    /// Samples of new audio per chunk: chunkMelFrames × 160.
    int64_t chunkSamples() const { return chunkMelFrames * 160; }

    /// The prompt of a language code: the code as given, with "_" as "-", as lower-case
    /// language "-" upper-case region, as the lower-case language alone; else defaultPromptId.
    int64_t promptId(std::optional<std::string_view> language) const;

    /// The recogniser keeps the blank and default prompt ids in 32 bits and cuts audio into
    /// chunks of at least one frame: ASRError.processingFailed for metadata that breaks either.
    void validateForRecogniser() const;
    /// The recogniser's prompt, blank and token fields are signed 32-bit.
    static bool fits32Bits(int64_t value);

    bool operator==(const NemotronMultilingualStreamingConfig&) const = default;
};

}  // namespace teglo
