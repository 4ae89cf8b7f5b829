// The encoder's "mel" input built from the cached feature tail and a chunk, the new cache cut
// from a chunk, the per-frame copies into the decoder's step inputs, and the loudness gate's two
// process-wide settings.
//
// Every copy goes through the source's own strides (batch index 0). Sizes are checked before a
// copy: metadata that does not match the models is reported instead of read past an array.

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <locale.h>

#include "TegloAudio/ASR/Parakeet/Streaming/EncoderCacheManager.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"
#include "TegloPlatform/Accelerate/Float16.hpp"

namespace teglo {

namespace {

using DT = MLMultiArrayDataType;

[[noreturn]] void buffersFail(const std::string& message) { throw ASRError::processingFailed(message); }

void buffersRequireRank3(const MLMultiArray& array, const char* what) {
    if (array.shape().size() < 3) buffersFail(std::string(what) + " must have three dimensions, got " + describeShape(array.shape()));
    if (array.dataType() != DT::float32 && array.dataType() != DT::float16)
        buffersFail(std::string(what) + " must hold float32 values, got " + std::string(name(array.dataType())));
}

/// Copies `n` elements of `source` starting at element offset `base`, `stride` apart, into
/// `destination` as float32.
void buffersReadStrided(const MLMultiArray& source, int64_t base, int64_t stride, int64_t n, float* destination) {
    if (source.dataType() == DT::float32) {
        const float* values = static_cast<const float*>(source.dataPointer()) + base;
        if (stride == 1) {
            std::memcpy(destination, values, static_cast<size_t>(n) * sizeof(float));
            return;
        }
        for (int64_t i = 0; i < n; ++i) destination[i] = values[i * stride];
        return;
    }
    const uint16_t* halves = static_cast<const uint16_t*>(source.dataPointer()) + base;
    for (int64_t i = 0; i < n; ++i) vector::convertFromHalf(halves + i * stride, destination + i, 1);
}

/// Copies band rows [0, bands) × frames [from, from + n) of `source` into `destination` rows
/// of `rowLength` floats, starting at column `at`.
void buffersCopyFrames(const MLMultiArray& source, int64_t bands, int64_t from, int64_t n, float* destination, int64_t rowLength, int64_t at) {
    const int64_t bandStride = source.strides()[1], frameStride = source.strides()[2];
    for (int64_t f = 0; f < bands; ++f)
        buffersReadStrided(source, f * bandStride + from * frameStride, frameStride, n, destination + f * rowLength + at);
}

/// One frame of `source` along `frameAxis` (the other of axes 1 and 2 holds the channels),
/// written to the first channels of `destination`'s storage.
void buffersCopyStep(const MLMultiArray& source, int64_t frameAxis, int64_t timeIndex, MLMultiArray& destination, const char* what) {
    buffersRequireRank3(source, what);
    const int64_t channelAxis = frameAxis == 2 ? 1 : 2;
    const int64_t channels = source.shape()[channelAxis];
    if (timeIndex < 0 || timeIndex >= source.shape()[frameAxis])
        buffersFail(std::string(what) + " has no frame " + std::to_string(timeIndex) + " (shape " + describeShape(source.shape()) + ")");
    if (destination.dataType() != DT::float32 || destination.count() < channels)
        buffersFail(std::string(what) + " width " + std::to_string(channels) + " does not fit the step buffer " +
                    describeShape(destination.shape()));
    buffersReadStrided(source, timeIndex * source.strides()[frameAxis], source.strides()[channelAxis], channels,
                static_cast<float*>(destination.dataPointer()));
}

std::optional<std::string> buffersVariable(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

}  // namespace

std::shared_ptr<MLMultiArray> StreamingNemotronMultilingualAsrManager::prependMelCachePure(const std::shared_ptr<MLMultiArray>& melCache,
                                                                                         const MLMultiArray& chunkMel, int64_t totalMelFrames,
                                                                                         int64_t melFeatures, int64_t preEncodeCache) {
    if (totalMelFrames < preEncodeCache || preEncodeCache < 0 || melFeatures < 1)
        buffersFail("Feature cache sizes do not fit: total_mel_frames " + std::to_string(totalMelFrames) + ", pre_encode_cache " +
                    std::to_string(preEncodeCache) + ", mel_features " + std::to_string(melFeatures));
    buffersRequireRank3(chunkMel, "Chunk features");
    if (chunkMel.shape()[1] < melFeatures)
        buffersFail("Chunk features have " + std::to_string(chunkMel.shape()[1]) + " bands, the model needs " + std::to_string(melFeatures));
    if (melCache) {
        buffersRequireRank3(*melCache, "Feature cache");
        if (melCache->shape()[1] < melFeatures || melCache->shape()[2] > preEncodeCache)
            buffersFail("Feature cache " + describeShape(melCache->shape()) + " does not fit " + std::to_string(melFeatures) +
                        " bands and " + std::to_string(preEncodeCache) + " frames");
    }
    auto input = EncoderCacheManager::createZeroArray({1, melFeatures, totalMelFrames}, DT::float32);
    auto* destination = static_cast<float*>(input->dataPointer());
    if (melCache) buffersCopyFrames(*melCache, melFeatures, 0, melCache->shape()[2], destination, totalMelFrames, 0);
    const int64_t used = std::min(totalMelFrames - preEncodeCache, chunkMel.shape()[2]);
    buffersCopyFrames(chunkMel, melFeatures, 0, used, destination, totalMelFrames, preEncodeCache);
    return input;
}

std::shared_ptr<MLMultiArray> StreamingNemotronMultilingualAsrManager::extractMelCachePure(const MLMultiArray& chunkMel, int64_t melFeatures,
                                                                                         int64_t preEncodeCache) {
    buffersRequireRank3(chunkMel, "Chunk features");
    if (chunkMel.shape()[1] < melFeatures || melFeatures < 1)
        buffersFail("Chunk features have " + std::to_string(chunkMel.shape()[1]) + " bands, the model needs " + std::to_string(melFeatures));
    const int64_t frames = chunkMel.shape()[2];
    const int64_t kept = std::min(frames, std::max<int64_t>(preEncodeCache, 0));
    auto cache = MLMultiArray::make({1, melFeatures, kept}, DT::float32);
    buffersCopyFrames(chunkMel, melFeatures, frames - kept, kept, static_cast<float*>(cache->dataPointer()), kept, 0);
    return cache;
}

std::shared_ptr<MLMultiArray> StreamingNemotronMultilingualAsrManager::prependMelCache(const MLMultiArray& chunkMel) const {
    return prependMelCachePure(s_.melCache, chunkMel, s_.config.totalMelFrames, s_.config.melFeatures, s_.config.preEncodeCache);
}

std::shared_ptr<MLMultiArray> StreamingNemotronMultilingualAsrManager::extractMelCache(const MLMultiArray& chunkMel) const {
    return extractMelCachePure(chunkMel, s_.config.melFeatures, s_.config.preEncodeCache);
}

void StreamingNemotronMultilingualAsrManager::fillEncoderStep(MLMultiArray& into, const MLMultiArray& from, int64_t timeIndex) {
    buffersCopyStep(from, 2, timeIndex, into, "Encoder output");
}

std::shared_ptr<MLMultiArray> StreamingNemotronMultilingualAsrManager::extractEncoderStep(const MLMultiArray& from, int64_t timeIndex) {
    buffersRequireRank3(from, "Encoder output");
    auto step = MLMultiArray::make({1, from.shape()[1], 1}, DT::float32);
    buffersCopyStep(from, 2, timeIndex, *step, "Encoder output");
    return step;
}

void StreamingNemotronMultilingualAsrManager::fillEncoderProjStep(MLMultiArray& into, const MLMultiArray& from, int64_t timeIndex) {
    buffersCopyStep(from, 1, timeIndex, into, "Projected encoder output");
}

std::shared_ptr<MLMultiArray> StreamingNemotronMultilingualAsrManager::extractEncoderProjStep(const MLMultiArray& from, int64_t timeIndex) {
    buffersRequireRank3(from, "Projected encoder output");
    auto step = MLMultiArray::make({1, 1, from.shape()[2]}, DT::float32);
    buffersCopyStep(from, 1, timeIndex, *step, "Projected encoder output");
    return step;
}

std::shared_ptr<MLMultiArray> StreamingNemotronMultilingualAsrManager::sliceDecoderOutput(const MLMultiArray& decoderOut) {
    buffersRequireRank3(decoderOut, "Decoder output");
    auto slice = MLMultiArray::make({1, decoderOut.shape()[1], 1}, DT::float32);
    buffersCopyStep(decoderOut, 2, 0, *slice, "Decoder output");
    return slice;
}

void StreamingNemotronMultilingualAsrManager::checkEncoderWidths(const NemotronMultilingualStreamingConfig& config, const MLModel& encoder) {
    const auto width = [&](std::string_view output, size_t axis) -> std::optional<int64_t> {
        const MLFeatureDescription* described = encoder.modelDescription().output(output);
        if (!described || described->multiArrayConstraint.shape.size() <= axis) return std::nullopt;
        const int64_t size = described->multiArrayConstraint.shape[axis];
        return size > 0 ? std::optional(size) : std::nullopt;
    };
    if (const auto d = width("encoded", 1); d && *d != config.encoderDim)
        buffersFail("Encoder output width " + std::to_string(*d) + " does not match encoder_dim " + std::to_string(config.encoderDim));
    if (const auto p = width("encoder_proj", 2); p && *p != projectionWidth)
        buffersFail("Projected encoder width " + std::to_string(*p) + " is not " + std::to_string(projectionWidth));
}

std::optional<float> StreamingNemotronMultilingualAsrManager::parseWholeFloat(const std::optional<std::string>& value) {
    if (!value || value->empty()) return std::nullopt;
    const unsigned char first = static_cast<unsigned char>((*value)[0]);
    if (first == '\0' || std::isspace(first)) return std::nullopt;
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    char* end = nullptr;
    const float parsed = strtof_l(value->c_str(), &end, cLocale);
    if (end != value->c_str() + value->size() || end == value->c_str()) return std::nullopt;
    return parsed;
}

float StreamingNemotronMultilingualAsrManager::parseVadRmsThreshold(const std::optional<std::string>& value) {
    const float parsed = parseWholeFloat(value).value_or(0);
    return parsed > 0 && parsed < 1 ? parsed : 0;
}

int64_t StreamingNemotronMultilingualAsrManager::parseVadHangoverChunks(const std::optional<std::string>& value) {
    constexpr int64_t fallback = 2;
    if (!value || value->empty()) return fallback;
    std::string_view text = *value;
    // A negative value parses but is below 1 either way.
    const bool negative = text.front() == '-';
    if (text.front() == '+' || negative) text.remove_prefix(1);
    if (text.empty()) return fallback;
    int64_t parsed = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return fallback;
        const int digit = c - '0';
        if (!negative && parsed > (std::numeric_limits<int64_t>::max() - digit) / 10) return fallback;
        if (!negative) parsed = parsed * 10 + digit;
    }
    if (negative) return fallback;
    return parsed < 1 ? fallback : parsed;
}

float StreamingNemotronMultilingualAsrManager::vadRmsThreshold() {
    static const float threshold = parseVadRmsThreshold(buffersVariable("TEGLOAUDIO_VAD_RMS_THRESHOLD"));
    return threshold;
}

int64_t StreamingNemotronMultilingualAsrManager::vadHangoverChunks() {
    static const int64_t chunks = parseVadHangoverChunks(buffersVariable("TEGLOAUDIO_VAD_HANGOVER_CHUNKS"));
    return chunks;
}

}  // namespace teglo
