#pragma once
// Reads a language pack's "constants_bin" folder: the begin-of-sequence latent, the text
// embedding table, the tokenizer and the optional embedding that goes before a voice; and the
// pack's built-in voices, safetensors files of per-layer key-value caches.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "TegloAudio/TTS/Shared/DescribedError.hpp"
#include "TegloAudio/TTS/PocketTTS/Tokenizer/SentencePieceTokenizer.hpp"

namespace teglo {

struct PocketTtsVoiceCacheSnapshot {
    struct LayerCache {
        std::vector<float> cache;  ///< [2, 1, S, 16, 64] in the file's order
        int64_t offset = 0;
        bool operator==(const LayerCache&) const = default;
    };
    std::vector<LayerCache> layers;  ///< layer 0 first
    int64_t cacheSeqLen = 0;
    bool operator==(const PocketTtsVoiceCacheSnapshot&) const = default;
};

struct PocketTtsVoiceData {
    std::vector<float> audioPrompt;
    int64_t promptLength = 0;
    std::optional<PocketTtsVoiceCacheSnapshot> cacheSnapshot;
    bool operator==(const PocketTtsVoiceData&) const = default;
};

struct PocketTtsConstantsBundle {
    std::vector<float> bosEmbedding;
    std::vector<float> textEmbedTable;
    SentencePieceTokenizer tokenizer;
    std::optional<std::vector<float>> bosBeforeVoice;
};

namespace PocketTtsConstantsLoader {

struct LoadErrorCases {
    struct FileNotFound { std::string what; };
    struct InvalidSize { std::string name; int64_t expected; int64_t actual; };
    struct Malformed { std::string message; };
    struct TokenizerLoadFailed { std::string description; };
    using Case = std::variant<FileNotFound, InvalidSize, Malformed, TokenizerLoadFailed>;
};

/// Carries only its payloads; `what()` writes the case with them, for logs and test output.
class LoadError : public LoadErrorCases, public DescribedError<LoadErrorCases::Case> {
public:
    using Case = LoadErrorCases::Case;
    explicit LoadError(Case value);
};

PocketTtsConstantsBundle load(const std::filesystem::path& languageRoot);
PocketTtsVoiceData loadVoice(const std::string& voice, const std::filesystem::path& languageRoot);

/// Letters, digits (Unicode classes) and "_" of the name, everything else dropped.
std::string sanitizedVoiceName(const std::string& voice);

}  // namespace PocketTtsConstantsLoader

}  // namespace teglo
