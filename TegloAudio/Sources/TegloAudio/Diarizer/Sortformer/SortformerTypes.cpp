#include "TegloAudio/Diarizer/Sortformer/SortformerTypes.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "TegloAudio/Shared/AudioMelFeatures.hpp"
#include "TegloPlatform/ModelRuntime/MLMultiArray.hpp"

namespace teglo {

SortformerStreamingState::SortformerStreamingState(const SortformerConfig& config)
    : meanSilenceEmbedding(static_cast<size_t>(config.preEncoderDims), 0.0f) {
    spkcache.reserve(static_cast<size_t>((config.spkcacheLen + config.spkcacheUpdatePeriod) * config.preEncoderDims));
    fifo.reserve(static_cast<size_t>((config.fifoLen + config.chunkLen) * config.preEncoderDims));
}

void SortformerStreamingState::cleanup() {
    std::vector<float>().swap(spkcache);
    std::vector<float>().swap(fifo);
    std::vector<float>().swap(meanSilenceEmbedding);
    spkcacheLength = 0;
    fifoLength = 0;
    silenceFrameCount = 0;
    spkcachePreds.reset();
    fifoPreds.reset();
}

std::vector<float> sortformerScalars(const MLMultiArray& array) {
    std::vector<float> out(static_cast<size_t>(array.count()));
    if (array.dataType() == MLMultiArrayDataType::float32 && array.isContiguous()) {
        std::memcpy(out.data(), array.dataPointer(), out.size() * sizeof(float));
        return out;
    }
    for (int64_t i = 0; i < array.count(); ++i) out[static_cast<size_t>(i)] = static_cast<float>(array[i]);
    return out;
}

std::string formatSeconds(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::unique_ptr<AudioMelSpectrogram> makeSortformerMelSpectrogram(int64_t sampleRate, int64_t melFeatures,
                                                                  int64_t melStride, int64_t melWindow) {
    return std::make_unique<AudioMelSpectrogram>(static_cast<int>(sampleRate), static_cast<int>(melFeatures), 512,
                                                 static_cast<int>(melStride), static_cast<int>(melWindow), 0.97f, 1,
                                                 5.9604645e-8f, AudioMelSpectrogram::LogFloorMode::additive, false);
}

std::unique_ptr<AudioMelSpectrogram> makeSortformerMelSpectrogram(const SortformerConfig& config) {
    return makeSortformerMelSpectrogram(config.sampleRate, config.melFeatures, config.melStride, config.melWindow);
}

SortformerFeatureLoader::SortformerFeatureLoader(const SortformerConfig& config, std::span<const float> audio)
    : lc_(config.chunkLeftContext * config.subsamplingFactor),
      rc_(config.chunkRightContext * config.subsamplingFactor),
      chunkLen_(config.chunkLen * config.subsamplingFactor),
      melFeatures_(config.melFeatures) {
    auto mel = makeSortformerMelSpectrogram(config);
    auto features = mel->computeFlatTransposed(audio, 0.0f, AudioMelSpectrogram::PaddingMode::center);
    featLength_ = features.melLength;
    featSeqLength_ = features.melLength;
    featSeq_ = std::move(features.mel);
    featSeq_.resize(static_cast<size_t>(featSeqLength_ * melFeatures_));
    numChunks_ = std::max<int64_t>(0, (featLength_ - rc_) / chunkLen_);
}

std::optional<SortformerFeatureLoader::Window> SortformerFeatureLoader::next() {
    endFeat_ = std::min(featLength_, startFeat_ + chunkLen_);
    if (startFeat_ >= endFeat_) return std::nullopt;
    if (endFeat_ + rc_ > featLength_) return std::nullopt;
    Window window;
    window.leftOffset = std::min(lc_, startFeat_);
    const int64_t from = startFeat_ - window.leftOffset;
    const int64_t to = endFeat_ + rc_;
    window.chunkFeatures.assign(featSeq_.begin() + from * melFeatures_, featSeq_.begin() + to * melFeatures_);
    window.chunkLength = std::max<int64_t>(0, std::min(to - from, featSeqLength_ - startFeat_ + window.leftOffset));
    window.rightOffset = rc_;
    startFeat_ = endFeat_;
    return window;
}

namespace {
std::string describe(SortformerError::Kind kind, const std::string& payload) {
    using K = SortformerError::Kind;
    switch (kind) {
        case K::modelLoadFailed: return "Failed to load Sortformer model: " + payload;
        case K::preprocessorFailed: return "Preprocessor failed: " + payload;
        case K::inferenceFailed: return "Inference failed: " + payload;
        case K::invalidState: return "Invalid state: " + payload;
        case K::configurationError: return "Configuration error: " + payload;
        case K::insufficientChunkLength: return "Insufficient chunk length: " + payload;
        case K::insufficientPredsLength: return "Insufficient preds length: " + payload;
        case K::notInitialized: return "Sortformer diarizer not initialized. Call initialize() first.";
        case K::invalidAudioData: return "Invalid audio data provided.";
    }
    return {};
}
}  // namespace

SortformerError::SortformerError(Kind kind, std::string payload)
    : kind_(kind), payload_(std::move(payload)), description_(describe(kind_, payload_)) {}

}  // namespace teglo
