#include "TegloAudio/ASR/Parakeet/Streaming/Nemotron/NemotronMultilingualStreamingConfig.hpp"

#include <limits>

#include "DaxelCore/Support/JSONValue.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/Nemotron/NemotronStreamingConfig.hpp"

namespace teglo {

namespace {

std::optional<std::map<std::string, int64_t, std::less<>>> multilingualPromptTable(const daxel::JSONValue& object) {
    const daxel::JSONValue* value = object.find("prompt_dictionary");
    if (!value || !value->objectValue()) return std::nullopt;
    std::map<std::string, int64_t, std::less<>> table;
    for (const auto& [code, id] : *value->objectValue()) {
        const auto number = NemotronMetadata::integer(*value, code);
        if (!number) return std::nullopt;
        table.emplace(code, *number);
    }
    return table;
}

}  // namespace

NemotronMultilingualStreamingConfig::NemotronMultilingualStreamingConfig(const std::filesystem::path& metadataFile) {
    const daxel::JSONValue json = NemotronMetadata::readObject(metadataFile, "Invalid multilingual metadata.json format");
    const auto read = [&](std::string_view key, int64_t fallback) { return NemotronMetadata::integer(json, key).value_or(fallback); };
    sampleRate = read("sample_rate", 16000);
    melFeatures = read("mel_features", 128);
    chunkMelFrames = read("chunk_mel_frames", 112);
    chunkMs = read("chunk_ms", chunkMelFrames * 10);
    preEncodeCache = read("pre_encode_cache", 9);
    totalMelFrames = read("total_mel_frames", chunkMelFrames + 9);
    const auto vocab = NemotronMetadata::integer(json, "vocab_size");
    vocabSize = vocab.value_or(13087);
    blankIdx = read("blank_idx", vocab.value_or(13087));
    encoderDim = read("encoder_dim", 1024);
    decoderHidden = read("decoder_hidden", 640);
    decoderLayers = read("decoder_layers", 2);
    cacheChannelShape = NemotronMetadata::integers(json, "cache_channel_shape").value_or(cacheChannelShape);
    cacheTimeShape = NemotronMetadata::integers(json, "cache_time_shape").value_or(cacheTimeShape);
    numPrompts = read("num_prompts", 128);
    defaultPromptId = read("default_prompt_id", 101);
    if (auto table = multilingualPromptTable(json)) promptDictionary = std::move(*table);
    if (auto tags = NemotronMetadata::integers(json, "lang_tag_token_ids")) langTagTokenIds = std::set<int64_t>(tags->begin(), tags->end());
}

int64_t NemotronMultilingualStreamingConfig::promptId(std::optional<std::string_view> language) const {
    if (!language || language->empty()) return defaultPromptId;
    const auto lookup = [&](std::string_view code) -> std::optional<int64_t> {
        auto it = promptDictionary.find(code);
        if (it == promptDictionary.end()) return std::nullopt;
        return it->second;
    };
    if (auto id = lookup(*language)) return *id;
    std::string dashed(*language);
    for (char& c : dashed)
        if (c == '_') c = '-';
    if (auto id = lookup(dashed)) return *id;
    // One split at the first "-", empty parts dropped.
    std::vector<std::string> parts;
    const size_t dash = dashed.find('-');
    if (dash == std::string::npos) {
        if (!dashed.empty()) parts.push_back(dashed);
    } else {
        if (dash > 0) parts.push_back(dashed.substr(0, dash));
        if (dash + 1 < dashed.size()) parts.push_back(dashed.substr(dash + 1));
    }
    if (parts.size() == 2)
        if (auto id = lookup(daxel::Text::lowercased(parts[0]) + "-" + daxel::Text::uppercased(parts[1]))) return *id;
    if (!parts.empty())
        if (auto id = lookup(daxel::Text::lowercased(parts[0]))) return *id;
    return defaultPromptId;
}

bool NemotronMultilingualStreamingConfig::fits32Bits(int64_t value) {
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

void NemotronMultilingualStreamingConfig::validateForRecogniser() const {
    if (!fits32Bits(blankIdx)) throw ASRError::processingFailed("metadata.json: blank_idx must fit in 32 bits");
    if (!fits32Bits(defaultPromptId)) throw ASRError::processingFailed("metadata.json: default_prompt_id must fit in 32 bits");
    // A chunk of no frames never leaves the audio buffer.
    if (chunkMelFrames < 1) throw ASRError::processingFailed("metadata.json: chunk_mel_frames must be at least 1");
    // The encoder input holds the feature cache in front of the chunk.
    if (preEncodeCache < 0 || totalMelFrames < preEncodeCache)
        throw ASRError::processingFailed("metadata.json: total_mel_frames must be at least pre_encode_cache");
    if (melFeatures < 1) throw ASRError::processingFailed("metadata.json: mel_features must be at least 1");
}

}  // namespace teglo
