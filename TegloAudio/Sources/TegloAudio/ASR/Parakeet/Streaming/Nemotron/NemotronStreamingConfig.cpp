#include "TegloAudio/ASR/Parakeet/Streaming/Nemotron/NemotronStreamingConfig.hpp"

#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

#include "DaxelCore/Support/JSONValue.hpp"
#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"

namespace teglo {

namespace fs = std::filesystem;

namespace NemotronChunkSizes {

const std::vector<NemotronChunkSize>& allCases() {
    static const std::vector<NemotronChunkSize> cases{NemotronChunkSize::ms2240, NemotronChunkSize::ms1120, NemotronChunkSize::ms560};
    return cases;
}

std::optional<NemotronChunkSize> fromRawValue(int64_t milliseconds) {
    for (NemotronChunkSize size : allCases())
        if (rawValue(size) == milliseconds) return size;
    return std::nullopt;
}

Repo repo(NemotronChunkSize size) {
    switch (size) {
        case NemotronChunkSize::ms2240: return Repo::nemotronStreaming2240;
        case NemotronChunkSize::ms1120: return Repo::nemotronStreaming1120;
        case NemotronChunkSize::ms560: return Repo::nemotronStreaming560;
    }
    return Repo::nemotronStreaming2240;
}

std::string subdirectory(NemotronChunkSize size) { return "nemotron_coreml_" + std::to_string(rawValue(size)) + "ms"; }

}  // namespace NemotronChunkSizes

namespace NemotronMetadata {

daxel::JSONValue readObject(const fs::path& metadataFile, const std::string& invalidFormatMessage) {
    std::ifstream in(metadataFile, std::ios::binary);
    if (!in) throw fs::filesystem_error("Cannot read metadata", metadataFile, std::make_error_code(std::errc::no_such_file_or_directory));
    std::ostringstream bytes;
    bytes << in.rdbuf();
    daxel::JSONValue json = daxel::JSONValue::parse(bytes.str());
    if (!json.isObject()) throw ASRError::processingFailed(invalidFormatMessage);
    return json;
}

std::optional<int64_t> integer(const daxel::JSONValue& object, std::string_view key) {
    const daxel::JSONValue* value = object.find(key);
    if (!value || !value->isNumber()) return std::nullopt;
    return value->int64Value();
}

std::optional<std::vector<int64_t>> integers(const daxel::JSONValue& object, std::string_view key) {
    const daxel::JSONValue* value = object.find(key);
    if (!value || !value->arrayValue()) return std::nullopt;
    std::vector<int64_t> list;
    for (const auto& element : *value->arrayValue()) {
        if (!element.isNumber() || !element.int64Value()) return std::nullopt;
        list.push_back(*element.int64Value());
    }
    return list;
}

}  // namespace NemotronMetadata

namespace {

int64_t metadataInteger(const daxel::JSONValue& object, std::string_view key, int64_t fallback) {
    return NemotronMetadata::integer(object, key).value_or(fallback);
}

std::vector<int64_t> metadataShape(const daxel::JSONValue& object, std::string_view key, std::vector<int64_t> fallback) {
    return NemotronMetadata::integers(object, key).value_or(std::move(fallback));
}

}  // namespace

NemotronStreamingConfig NemotronStreamingConfig::load(const fs::path& metadataFile) {
    const daxel::JSONValue json = NemotronMetadata::readObject(metadataFile, "Invalid metadata.json format");
    NemotronStreamingConfig config;
    config.sampleRate = metadataInteger(json, "sample_rate", 16000);
    config.melFeatures = metadataInteger(json, "mel_features", 128);
    config.chunkMelFrames = metadataInteger(json, "chunk_mel_frames", 112);
    config.chunkMs = metadataInteger(json, "chunk_ms", 1120);
    config.preEncodeCache = metadataInteger(json, "pre_encode_cache", 9);
    config.totalMelFrames = metadataInteger(json, "total_mel_frames", 121);
    config.vocabSize = metadataInteger(json, "vocab_size", 1024);
    config.blankIdx = metadataInteger(json, "blank_idx", 1024);
    config.encoderDim = metadataInteger(json, "encoder_dim", 1024);
    config.decoderHidden = metadataInteger(json, "decoder_hidden", 640);
    config.decoderLayers = metadataInteger(json, "decoder_layers", 2);
    config.cacheChannelShape = metadataShape(json, "cache_channel_shape", {1, 24, 70, 1024});
    config.cacheTimeShape = metadataShape(json, "cache_time_shape", {1, 24, 1024, 8});
    return config;
}

void NemotronStreamingConfig::validateForStreaming() const {
    // A chunk of no samples would never leave the buffer, and the carried frames must fit the
    // encoder's input.
    if (chunkMelFrames < 1) throw ASRError::processingFailed("metadata.json: chunk_mel_frames must be at least 1");
    if (preEncodeCache < 0 || totalMelFrames < preEncodeCache)
        throw ASRError::processingFailed("metadata.json: total_mel_frames must be at least pre_encode_cache");
    if (blankIdx < std::numeric_limits<int32_t>::min() || blankIdx > std::numeric_limits<int32_t>::max())
        throw ASRError::processingFailed("metadata.json: blank_idx must fit in 32 bits");
}

NemotronMelExtractor NemotronMelExtractor::english(int64_t nMels) {
    auto front = std::make_shared<AudioMelSpectrogram>(16000, static_cast<int>(nMels), 512, 160, 400, 0.97f, 1, 5.9604645e-8f,
                                                       AudioMelSpectrogram::LogFloorMode::additive, false);
    return {std::move(front), nMels, 160};
}

std::shared_ptr<MLMultiArray> NemotronMelExtractor::melSpectrogram(std::span<const float> samples) const {
    const AudioMelSpectrogram::Flat flat = mel->computeFlatTransposed(samples, 0, AudioMelSpectrogram::PaddingMode::center);
    const int64_t frames = flat.numFrames;
    auto out = MLMultiArray::make({1, nMels, frames}, MLMultiArrayDataType::float32);
    auto* destination = static_cast<float*>(out->dataPointer());
    for (int64_t t = 0; t < frames; ++t)
        for (int64_t m = 0; m < nMels; ++m) destination[m * frames + t] = flat.mel[static_cast<size_t>(t * nMels + m)];
    return out;
}

}  // namespace teglo
