// One chunk through the English Nemotron models, and the load-time probe of its encoder.

#include <algorithm>

#include "TegloAudio/ASR/Parakeet/Streaming/EncoderCacheManager.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/Nemotron/StreamingNemotronAsrManager.hpp"
#include "TegloAudio/Shared/ANEMemoryUtils.hpp"

namespace teglo {

namespace {

using DT = MLMultiArrayDataType;

/// Element offset of (0, i, t) of an array with at least three axes.
int64_t nemotronOffset(const MLMultiArray& array, int64_t i, int64_t t) { return i * array.strides()[1] + t * array.strides()[2]; }

const float* nemotronFloats(const MLMultiArray& array) { return static_cast<const float*>(array.dataPointer()); }

std::shared_ptr<MLMultiArray> nemotronInt32(int32_t value, std::vector<int64_t> shape) {
    auto array = MLMultiArray::make(std::move(shape), DT::int32);
    static_cast<int32_t*>(array->dataPointer())[0] = value;
    return array;
}

/// The index of the greatest element in storage order, the first one on ties.
int64_t nemotronArgmax(const MLMultiArray& logits) {
    if (logits.dataType() == DT::float32 && logits.isContiguous()) {
        const float* values = nemotronFloats(logits);
        return std::max_element(values, values + logits.count()) - values;
    }
    int64_t best = 0;
    double bestValue = logits[0];
    for (int64_t i = 1; i < logits.count(); ++i)
        if (logits[i] > bestValue) {
            bestValue = logits[i];
            best = i;
        }
    return best;
}

}  // namespace

std::shared_ptr<MLMultiArray> StreamingNemotronAsrManager::prependMelCache(const MLMultiArray& mel) const {
    const int64_t frames = mel.shape()[2];
    const int64_t bins = config_.melFeatures;
    const int64_t total = config_.totalMelFrames;
    auto out = MLMultiArray::make({1, bins, total}, DT::float32);
    resetData(*out, 0);
    auto* destination = static_cast<float*>(out->dataPointer());
    if (melCache_) {
        const int64_t carried = std::min(melCache_->shape()[2], total);
        const float* cache = nemotronFloats(*melCache_);
        for (int64_t m = 0; m < bins; ++m)
            for (int64_t j = 0; j < carried; ++j) destination[m * total + j] = cache[nemotronOffset(*melCache_, m, j)];
    }
    const int64_t room = std::min(total - config_.preEncodeCache, frames);
    const float* source = nemotronFloats(mel);
    for (int64_t m = 0; m < bins; ++m)
        for (int64_t j = 0; j < room; ++j) destination[m * total + config_.preEncodeCache + j] = source[nemotronOffset(mel, m, j)];
    return out;
}

std::shared_ptr<MLMultiArray> StreamingNemotronAsrManager::extractMelCache(const MLMultiArray& mel) const {
    const int64_t frames = mel.shape()[2];
    const int64_t bins = config_.melFeatures;
    const int64_t carried = std::min(frames, config_.preEncodeCache);
    auto out = MLMultiArray::make({1, bins, carried}, DT::float32);
    auto* destination = static_cast<float*>(out->dataPointer());
    const float* source = nemotronFloats(mel);
    for (int64_t m = 0; m < bins; ++m)
        for (int64_t j = 0; j < carried; ++j) destination[m * carried + j] = source[nemotronOffset(mel, m, frames - carried + j)];
    return out;
}

std::shared_ptr<MLMultiArray> StreamingNemotronAsrManager::extractEncoderStep(const MLMultiArray& encoded, int64_t timeIndex) {
    const int64_t width = encoded.shape()[1];
    auto out = MLMultiArray::make({1, width, 1}, DT::float32);
    auto* destination = static_cast<float*>(out->dataPointer());
    const float* source = nemotronFloats(encoded);
    for (int64_t d = 0; d < width; ++d) destination[d] = source[nemotronOffset(encoded, d, timeIndex)];
    return out;
}

std::shared_ptr<MLMultiArray> StreamingNemotronAsrManager::sliceDecoderOutput(const MLMultiArray& decoderOut) {
    return extractEncoderStep(decoderOut, 0);
}

void StreamingNemotronAsrManager::processChunk(const std::vector<float>& samples) {
    if (!melExtractor_ || !encoder_ || !decoder_ || !joint_ || !cacheChannel_ || !cacheTime_ || !cacheLen_ || !hState_ || !cState_)
        throw ASRError::notInitialized();
    StreamingChunkTimer timer(stats_);
    int32_t token = lastToken_;
    std::shared_ptr<MLMultiArray> h = hState_;
    std::shared_ptr<MLMultiArray> c = cState_;

    const auto mel = melExtractor_->melSpectrogram(samples);
    const auto output = stats_.predict(*encoder_, MLDictionaryFeatureProvider(MLArrayMap{
        {"mel", prependMelCache(*mel)},
        {"mel_length", nemotronInt32(static_cast<int32_t>(config_.totalMelFrames), {1})},
        {"cache_channel", cacheChannel_},
        {"cache_time", cacheTime_},
        {"cache_len", cacheLen_},
    }));
    if (auto next = output->multiArray("cache_channel_out")) cacheChannel_ = std::move(next);
    if (auto next = output->multiArray("cache_time_out")) cacheTime_ = std::move(next);
    if (auto next = output->multiArray("cache_len_out")) cacheLen_ = std::move(next);
    const auto encoded = output->multiArray("encoded");
    if (!encoded) throw ASRError::processingFailed("Encoder failed to produce output");
    melCache_ = extractMelCache(*mel);

    const int64_t frames = encoded->shape()[2];
    bool emitted = false;
    for (int64_t t = 0; t < frames; ++t) {
        const auto step = extractEncoderStep(*encoded, t);
        for (int symbols = 0; symbols < maxSymbolsPerFrame;) {
            auto tokenInput = nemotronInt32(token, {1, 1});
            auto tokenLength = nemotronInt32(1, {1});
            std::shared_ptr<MLMultiArray> logits, hOut, cOut;
            if (decoderJoint_) {
                ++decoderModelCalls_;
                const auto fused = stats_.predict(*decoderJoint_, MLDictionaryFeatureProvider(MLArrayMap{
                    {"token", tokenInput}, {"token_length", tokenLength}, {"h_in", h}, {"c_in", c}, {"encoder", step}}));
                logits = fused->multiArray("logits");
                hOut = fused->multiArray("h_out");
                cOut = fused->multiArray("c_out");
                if (!logits || !hOut || !cOut) throw ASRError::processingFailed("Fused decoder_joint failed");
            } else {
                ++decoderModelCalls_;
                const auto predicted = stats_.predict(*decoder_, MLDictionaryFeatureProvider(
                    MLArrayMap{{"token", tokenInput}, {"token_length", tokenLength}, {"h_in", h}, {"c_in", c}}));
                const auto decoderOut = predicted->multiArray("decoder_out");
                hOut = predicted->multiArray("h_out");
                cOut = predicted->multiArray("c_out");
                if (!decoderOut || !hOut || !cOut) throw ASRError::processingFailed("Decoder failed");
                ++decoderModelCalls_;
                const auto scored = stats_.predict(
                    *joint_, MLDictionaryFeatureProvider(MLArrayMap{{"encoder", step}, {"decoder", sliceDecoderOutput(*decoderOut)}}));
                logits = scored->multiArray("logits");
                if (!logits) throw ASRError::processingFailed("Joint failed");
            }
            const int64_t best = nemotronArgmax(*logits);
            if (best == config_.blankIdx) break;
            emitted = true;
            accumulatedTokenIds_.push_back(best);
            const double start = static_cast<double>(absoluteFrameBase_ + t) * frameSeconds;
            accumulatedTokenTimings_.push_back(
                {tokenizer_ ? tokenizer_->rawToken(best).value_or("") : "", best, start, start + frameSeconds, 1.0f});
            h = std::move(hOut);
            c = std::move(cOut);
            token = static_cast<int32_t>(best);
            ++symbols;
        }
    }
    absoluteFrameBase_ += frames;
    lastToken_ = token;
    hState_ = std::move(h);
    cState_ = std::move(c);
    if (emitted && partialCallback_ && tokenizer_) partialCallback_(tokenizer_->decode(accumulatedTokenIds_));
    processedChunks_ += 1;
    stats_.chunks += 1;
    stats_.audioSamples += config_.chunkSamples();
}

bool StreamingNemotronAsrManager::encoderProducesNonZeroOutput() {
    if (!encoder_ || !cacheChannel_ || !cacheTime_ || !cacheLen_) throw ASRError::notInitialized();
    auto mel = MLMultiArray::make({1, config_.melFeatures, config_.totalMelFrames}, DT::float32);
    auto* values = static_cast<float*>(mel->dataPointer());
    for (int64_t i = 0; i < mel->count(); ++i) values[i] = static_cast<float>(i % 17) * 0.01f + 0.1f;
    const auto output = encoder_->prediction(MLDictionaryFeatureProvider(MLArrayMap{
        {"mel", mel},
        {"mel_length", nemotronInt32(static_cast<int32_t>(config_.totalMelFrames), {1})},
        {"cache_channel", cacheChannel_},
        {"cache_time", cacheTime_},
        {"cache_len", cacheLen_},
    }));
    const auto encoded = output->multiArray("encoded");
    if (!encoded) throw ASRError::processingFailed("Encoder probe produced no `encoded` output");
    for (int64_t i = 0; i < encoded->count(); ++i)
        if ((*encoded)[i] != 0) return true;
    return false;
}

}  // namespace teglo
