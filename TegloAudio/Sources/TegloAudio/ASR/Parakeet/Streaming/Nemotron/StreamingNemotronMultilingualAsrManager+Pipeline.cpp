// One chunk through the multilingual recogniser: readiness, the loudness gate, features with the
// cached tail, the encoder (or the result encoded ahead), the next chunk's encoding beside the
// decode, the decode path, and the end of chunk every path shares.

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "DaxelCore/Support/Task.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"
#include "TegloPlatform/Accelerate/VectorOps.hpp"

namespace teglo {

namespace {

using DT = MLMultiArrayDataType;

uint64_t pipelineNow() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

std::shared_ptr<MLMultiArray> pipelineInt32(int64_t value) {
    auto array = MLMultiArray::make({1}, DT::int32);
    static_cast<int32_t*>(array->dataPointer())[0] = static_cast<int32_t>(value);
    return array;
}

/// Quiet: empty, or a root mean square strictly below the threshold (not-a-number is loud).
bool pipelineQuiet(const std::vector<float>& samples, float threshold) {
    if (samples.empty()) return true;
    const float rms = vector::rmsqv(samples.data(), samples.size());
    return rms < threshold;
}

struct PrefetchedEncoding {
    std::shared_ptr<MLMultiArray> encoded, encoderProj, cacheChannel, cacheTime, cacheLen, newMelCache;
};

/// What the next chunk's encoding works from, copied when it starts.
struct PrefetchInputs {
    std::optional<std::vector<float>> samples;
    bool stateful = false;
    std::shared_ptr<MLMultiArray> cacheChannel, cacheTime, cacheLen, melCache;
    std::optional<NemotronMelExtractor> extractor;
    int64_t promptId = 0, totalMelFrames = 0, melFeatures = 0, preEncodeCache = 0;
    std::shared_ptr<MLModel> encoder;
};

std::optional<PrefetchedEncoding> encodeNextChunk(const PrefetchInputs& in) {
    if (std::getenv("TEGLOAUDIO_DISABLE_TRIPLE_STAGE") || in.stateful || !in.samples || !in.cacheChannel || !in.cacheTime || !in.cacheLen ||
        !in.extractor || !in.encoder)
        return std::nullopt;
    const float threshold = StreamingNemotronMultilingualAsrManager::vadRmsThreshold();
    if (threshold > 0 && pipelineQuiet(*in.samples, threshold)) return std::nullopt;
    const auto mel = in.extractor->melSpectrogram(*in.samples);
    const MLDictionaryFeatureProvider input(MLArrayMap{
        {"mel", StreamingNemotronMultilingualAsrManager::prependMelCachePure(in.melCache, *mel, in.totalMelFrames, in.melFeatures, in.preEncodeCache)},
        {"mel_length", pipelineInt32(in.totalMelFrames)},
        {"prompt_id", pipelineInt32(in.promptId)},
        {"cache_channel", in.cacheChannel},
        {"cache_time", in.cacheTime},
        {"cache_len", in.cacheLen}});
    const auto output = in.encoder->prediction(input, MLPredictionOptions{});
    PrefetchedEncoding result{output->multiArray("encoded"), output->multiArray("encoder_proj"), output->multiArray("cache_channel_out"),
                              output->multiArray("cache_time_out"), output->multiArray("cache_len_out"), nullptr};
    if (!result.encoded || !result.cacheChannel || !result.cacheTime || !result.cacheLen) return std::nullopt;
    result.newMelCache = StreamingNemotronMultilingualAsrManager::extractMelCachePure(*mel, in.melFeatures, in.preEncodeCache);
    return result;
}

}  // namespace

void StreamingNemotronMultilingualAsrManager::processChunk(const std::vector<float>& samples, const std::optional<std::vector<float>>& nextChunkSamples) {
    std::lock_guard lock(mutex_);
    processChunkLocked(samples, nextChunkSamples);
}

bool StreamingNemotronMultilingualAsrManager::speculativeAllowed() {
    const char* value = std::getenv("TEGLOAUDIO_ENABLE_SMART_SPECULATIVE");
    if (!value) return true;
    const std::string lowered = daxel::Text::lowercased(value);
    return lowered != "0" && lowered != "false" && lowered != "no";
}

void StreamingNemotronMultilingualAsrManager::processChunkLocked(const std::vector<float>& samples,
                                                                 const std::optional<std::vector<float>>& nextChunkSamples) {
    if (!s_.melExtractor || !s_.encoder || !s_.cacheChannel || !s_.cacheTime || !s_.cacheLen || !s_.hState || !s_.cState || !s_.tokenizer)
        throw ASRError::notInitialized();
    ChunkDecode work{s_.hState, s_.cState, s_.lastToken, {}};
    s_.chunkCount += 1;

    if (const float threshold = vadRmsThreshold(); threshold > 0) {
        if (!pipelineQuiet(samples, threshold)) {
            s_.vadConsecutiveLowChunks = 0;
        } else if (++s_.vadConsecutiveLowChunks >= vadHangoverChunks()) {
            s_.vadSkipCount += 1;
            s_.absoluteFrameBase += static_cast<int64_t>(samples.size()) / 1280;
            return;
        }
    }

    const uint64_t t0 = pipelineNow();
    std::shared_ptr<MLMultiArray> encoded, encoderProj;
    if (s_.prefetchedEncoded) {
        encoded = std::move(s_.prefetchedEncoded);
        encoderProj = std::move(s_.prefetchedEncoderProj);
        s_.prefetchedEncoded.reset();
        s_.prefetchedEncoderProj.reset();
        s_.prepNanos += pipelineNow() - t0;
    } else {
        const auto mel = s_.melExtractor->melSpectrogram(samples);
        s_.prepNanos += pipelineNow() - t0;
        const uint64_t tEnc = pipelineNow();
        const bool stateful = s_.encoderState != nullptr;
        MLArrayMap inputs{{"mel", prependMelCache(*mel)},
                          {"mel_length", pipelineInt32(s_.config.totalMelFrames)},
                          {"cache_len", s_.cacheLen},
                          {"prompt_id", pipelineInt32(s_.currentPromptId)}};
        if (!stateful) {
            inputs["cache_channel"] = s_.cacheChannel;
            inputs["cache_time"] = s_.cacheTime;
        }
        const MLPredictionOptions& options = s_.encoderPredictionOptions ? *s_.encoderPredictionOptions : MLPredictionOptions{};
        const auto output = stateful ? s_.encoder->prediction(MLDictionaryFeatureProvider(inputs), *s_.encoderState, options)
                                     : s_.encoder->prediction(MLDictionaryFeatureProvider(inputs), options);
        if (!stateful) {
            if (auto next = output->multiArray("cache_channel_out")) s_.cacheChannel = std::move(next);
            if (auto next = output->multiArray("cache_time_out")) s_.cacheTime = std::move(next);
        }
        if (auto next = output->multiArray("cache_len_out")) s_.cacheLen = std::move(next);
        encoded = output->multiArray("encoded");
        if (!encoded) throw ASRError::processingFailed("Encoder failed to produce output");
        encoderProj = output->multiArray("encoder_proj");
        s_.encNanos += pipelineNow() - tEnc;
        s_.melCache = extractMelCache(*mel);
    }
    if (encoded->shape().size() < 3)
        throw ASRError::processingFailed("Encoder output \"encoded\" has no frame axis: " + describeShape(encoded->shape()));

    PrefetchInputs captured{nextChunkSamples, s_.encoderState != nullptr, s_.cacheChannel, s_.cacheTime, s_.cacheLen, s_.melCache,
                            s_.prefetchMelExtractor, s_.currentPromptId, s_.config.totalMelFrames, s_.config.melFeatures,
                            s_.config.preEncodeCache, s_.encoder};
    // Dropping the task on any way out stops and awaits it, and its result goes with it.
    daxel::Task<std::optional<PrefetchedEncoding>> prefetch([captured = std::move(captured)](std::stop_token) { return encodeNextChunk(captured); });

    const uint64_t tDec = pipelineNow();
    const int64_t frames = encoded->shape()[2];
    if (speculativeAllowed() && s_.jointNoEncProjBatched && s_.decoder && encoderProj) {
        runSpeculativeBlankDecodeV2(*encoded, *encoderProj, frames, *s_.decoder, *s_.jointNoEncProjBatched, work);
    } else if (frames > 0) {
        perFrameDecodeLocked(*encoded, encoderProj.get(), work);
    }

    s_.decNanos += pipelineNow() - tDec;
    s_.lastToken = work.currentToken;
    s_.hState = std::move(work.currentH);
    s_.cState = std::move(work.currentC);
    if (!work.newTokens.empty() && s_.partialCallback) s_.partialCallback(s_.tokenizer->decode(s_.accumulatedTokenIds).text);
    if (auto next = prefetch.value()) {
        s_.prefetchedEncoded = std::move(next->encoded);
        s_.prefetchedEncoderProj = std::move(next->encoderProj);
        s_.cacheChannel = std::move(next->cacheChannel);
        s_.cacheTime = std::move(next->cacheTime);
        s_.cacheLen = std::move(next->cacheLen);
        s_.melCache = std::move(next->newMelCache);
    }
    s_.absoluteFrameBase += frames;
    s_.processedChunks += 1;
}

}  // namespace teglo
