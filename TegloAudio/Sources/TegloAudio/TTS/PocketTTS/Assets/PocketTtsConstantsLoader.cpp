#include "TegloAudio/TTS/PocketTTS/Assets/PocketTtsConstantsLoader.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/TTS/PocketTTS/PocketTtsConstants.hpp"
#include "TegloAudio/TTS/Shared/DecimalInteger.hpp"
#include "TegloAudio/TTS/Shared/SafetensorsFile.hpp"
#include "TegloPlatform/Files/FileManager.hpp"

namespace teglo::PocketTtsConstantsLoader {

namespace {

namespace fs = std::filesystem;

const AppLogger& logger() {
    static const AppLogger log("PocketTtsConstantsLoader");
    return log;
}

struct Describe {
    std::string operator()(const LoadError::FileNotFound& c) const { return "fileNotFound(" + c.what + ")"; }
    std::string operator()(const LoadError::InvalidSize& c) const {
        return "invalidSize(" + c.name + ", expected: " + std::to_string(c.expected) +
               ", actual: " + std::to_string(c.actual) + ")";
    }
    std::string operator()(const LoadError::Malformed& c) const { return "malformed(" + c.message + ")"; }
    std::string operator()(const LoadError::TokenizerLoadFailed& c) const {
        return "tokenizerLoadFailed(" + c.description + ")";
    }
};

[[noreturn]] void fail(LoadError::Case value) { throw LoadError(std::move(value)); }

bool fileExists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

/// Raw little-endian floats; trailing bytes short of a whole float are ignored.
std::vector<float> floatsOf(std::string_view bytes) {
    std::vector<float> values(bytes.size() / 4);
    if (!values.empty()) std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}

std::vector<float> readFloats(const fs::path& path, const std::string& name) {
    if (!fileExists(path)) fail(LoadError::FileNotFound{name});
    return floatsOf(FileManager::contents(path));
}

std::optional<std::vector<float>> loadBosBeforeVoiceIfPresent(const fs::path& dir) {
    const fs::path path = dir / "bos_before_voice.bin";
    if (!fileExists(path)) {
        logger().debug("PocketTTS constants_bin/bos_before_voice.bin not present; cloned-voice v1 prefill will fail "
                       "until the language pack is updated");
        return std::nullopt;
    }
    auto values = readFloats(path, "bos_before_voice");
    if (values.size() != static_cast<std::size_t>(PocketTtsConstants::embeddingDim))
        fail(LoadError::InvalidSize{"bos_before_voice", PocketTtsConstants::embeddingDim,
                                    static_cast<int64_t>(values.size())});
    return values;
}

std::map<std::string, SafetensorsTensor> parseContainer(std::string_view file, const std::string& label) {
    using Kind = SafetensorsParseError::Kind;
    const std::string prefix = label + ".safetensors: ";
    try {
        return parseSafetensors(file);
    } catch (const SafetensorsParseError& e) {
        const std::string quoted = "'" + e.key + "'";
        switch (e.kind) {
            case Kind::tooSmall: fail(LoadError::InvalidSize{prefix + "too small", e.expected, e.actual});
            case Kind::headerTooLong:
                fail(LoadError::InvalidSize{prefix + "header length " + std::to_string(e.headerLength) + " exceeds Int.max",
                                            e.expected, e.actual});
            case Kind::headerOverflow: fail(LoadError::InvalidSize{prefix + "header overflow", e.expected, e.actual});
            case Kind::headerJSON: fail(LoadError::Malformed{prefix + "header JSON parse failed: " + e.detail});
            case Kind::headerNotObject: fail(LoadError::Malformed{prefix + "header is not a JSON object"});
            case Kind::malformedEntry: fail(LoadError::Malformed{prefix + "malformed entry " + quoted});
            case Kind::badShape: fail(LoadError::Malformed{prefix + "bad shape for " + quoted});
            case Kind::badOffsets: fail(LoadError::Malformed{prefix + "bad offsets for " + quoted});
            case Kind::negativeSpan:
                fail(LoadError::InvalidSize{prefix + "negative span for " + quoted, e.expected, e.actual});
            case Kind::negativeBegin: fail(LoadError::Malformed{prefix + "negative begin offset for " + quoted});
            case Kind::offsetsOutOfRange: fail(LoadError::Malformed{prefix + "offsets out of range for " + quoted});
            case Kind::overflowsFile:
                fail(LoadError::InvalidSize{prefix + "tensor " + quoted + " overflows file", e.expected, e.actual});
        }
        throw;
    }
}

/// The layer number of "transformer.layers.<n>.self_attn/cache" or "…/offset"; none otherwise.
std::optional<std::pair<int64_t, bool>> layerEntry(const std::string& name) {
    static const std::string prefix = "transformer.layers.";
    if (name.rfind(prefix, 0) != 0) return std::nullopt;
    const auto dot = name.find('.', prefix.size());
    if (dot == std::string::npos) return std::nullopt;
    auto number = parseDecimalInteger(std::string_view(name).substr(prefix.size(), dot - prefix.size()));
    if (!number) return std::nullopt;
    const int64_t value = *number;
    const std::string rest = name.substr(dot);
    if (rest == ".self_attn/cache") return std::pair{value, true};
    if (rest == ".self_attn/offset") return std::pair{value, false};
    return std::nullopt;
}

std::string layerList(const std::map<int64_t, SafetensorsTensor>& layers) {
    std::vector<int64_t> keys;
    for (const auto& entry : layers) keys.push_back(entry.first);
    return bracketedList(keys);
}

PocketTtsVoiceCacheSnapshot loadVoiceSnapshot(const fs::path& path, const std::string& label) {
    const std::string file = FileManager::contents(path);
    const auto tensors = parseContainer(file, label);
    const std::string prefix = label + ".safetensors: ";
    std::map<int64_t, SafetensorsTensor> caches, offsets;
    for (const auto& [name, tensor] : tensors) {
        if (auto entry = layerEntry(name)) (entry->second ? caches : offsets)[entry->first] = tensor;
    }
    if (caches.empty()) fail(LoadError::InvalidSize{prefix + "no transformer.layers.*.self_attn/cache entries", 1, 0});
    bool sameLayers = caches.size() == offsets.size() &&
                      std::equal(caches.begin(), caches.end(), offsets.begin(),
                                 [](const auto& a, const auto& b) { return a.first == b.first; });
    if (!sameLayers)
        fail(LoadError::Malformed{prefix + "cache/offset layer indices differ (caches: " + layerList(caches) +
                                  ", offsets: " + layerList(offsets) + ")"});
    int64_t k = 0;
    for (const auto& entry : caches) {
        if (entry.first != k)
            fail(LoadError::InvalidSize{prefix + "layer indices not contiguous (gap at " + std::to_string(k) + ")", k,
                                        entry.first});
        ++k;
    }
    const auto& reference = caches.at(0).shape;
    if (reference.size() != 5 || reference[0] != 2 || reference[1] != 1 || reference[3] != 16 || reference[4] != 64)
        fail(LoadError::Malformed{prefix + "unexpected cache shape " + bracketedList(reference)});

    PocketTtsVoiceCacheSnapshot snapshot;
    snapshot.cacheSeqLen = reference[2];
    for (const auto& [n, cache] : caches) {
        const std::string layer = std::to_string(n);
        if (cache.shape != reference)
            fail(LoadError::Malformed{prefix + "cache shape mismatch at layer " + layer + " (" +
                                      bracketedList(cache.shape) + " vs " + bracketedList(reference) + ")"});
        if (cache.dtype != "F32")
            fail(LoadError::Malformed{prefix + "layer " + layer + " cache dtype " + cache.dtype + " (want F32)"});
        const auto& offset = offsets.at(n);
        if (offset.dtype != "I64" || offset.shape != std::vector<int64_t>{1})
            fail(LoadError::Malformed{prefix + "layer " + layer + " offset shape/dtype unexpected (" +
                                      bracketedList(offset.shape) + ", " + offset.dtype + ")"});
        if (offset.byteCount < 8)
            fail(LoadError::Malformed{prefix + "layer " + layer + " offset span of " + std::to_string(offset.byteCount) +
                                      " bytes (want 8)"});
        PocketTtsVoiceCacheSnapshot::LayerCache entry;
        entry.cache = floatsOf(std::string_view(file).substr(static_cast<std::size_t>(cache.byteOffset),
                                                             static_cast<std::size_t>(cache.byteCount)));
        std::memcpy(&entry.offset, file.data() + offset.byteOffset, 8);
        snapshot.layers.push_back(std::move(entry));
    }
    return snapshot;
}

}  // namespace

LoadError::LoadError(Case value) : DescribedError(std::move(value), Describe{}) {}

std::string sanitizedVoiceName(const std::string& voice) {
    std::string out;
    for (char32_t scalar : daxel::Text::codePoints(voice)) {
        if (scalar == U'_' || daxel::Text::isLetter(scalar) || daxel::Text::isNumber(scalar))
            daxel::Text::appendCodePoint(out, scalar);
    }
    return out;
}

PocketTtsConstantsBundle load(const fs::path& languageRoot) {
    const fs::path dir = languageRoot / "constants_bin";
    auto bos = readFloats(dir / "bos_emb.bin", "bos_emb");
    if (bos.size() != static_cast<std::size_t>(PocketTtsConstants::latentDim))
        fail(LoadError::InvalidSize{"bos_emb", PocketTtsConstants::latentDim, static_cast<int64_t>(bos.size())});
    auto table = readFloats(dir / "text_embed_table.bin", "text_embed_table");
    if (table.empty() || table.size() % static_cast<std::size_t>(PocketTtsConstants::embeddingDim) != 0)
        fail(LoadError::InvalidSize{"text_embed_table", PocketTtsConstants::embeddingDim,
                                    static_cast<int64_t>(table.size())});
    const fs::path tokenizerPath = dir / "tokenizer.model";
    if (!fileExists(tokenizerPath)) fail(LoadError::FileNotFound{"tokenizer.model"});
    const std::string modelData = FileManager::contents(tokenizerPath);
    std::optional<SentencePieceTokenizer> tokenizer;
    try {
        tokenizer.emplace(modelData);
    } catch (const SentencePieceProto::ParseError& error) {
        fail(LoadError::TokenizerLoadFailed{error.what()});
    }
    auto bosBeforeVoice = loadBosBeforeVoiceIfPresent(dir);
    logger().info("Loaded PocketTTS constants from " + languageRoot.filename().string());
    return {std::move(bos), std::move(table), std::move(*tokenizer), std::move(bosBeforeVoice)};
}

PocketTtsVoiceData loadVoice(const std::string& voice, const fs::path& languageRoot) {
    const std::string name = sanitizedVoiceName(voice);
    if (name.empty()) fail(LoadError::FileNotFound{"invalid voice name: " + voice});
    const fs::path path = languageRoot / "constants_bin" / (name + ".safetensors");
    if (!fileExists(path)) fail(LoadError::FileNotFound{name + ".safetensors"});
    auto snapshot = loadVoiceSnapshot(path, name);
    logger().info("Loaded PocketTTS voice '" + name + "' from safetensors (" + std::to_string(snapshot.layers.size()) +
                  " layers, seq=" + std::to_string(snapshot.cacheSeqLen) + ")");
    return {{}, 0, std::move(snapshot)};
}

}  // namespace teglo::PocketTtsConstantsLoader
