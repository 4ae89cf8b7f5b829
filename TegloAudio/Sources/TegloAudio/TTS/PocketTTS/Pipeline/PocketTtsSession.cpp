#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsSession.hpp"

#include <algorithm>
#include <thread>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsConditioning.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsContext.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsEmbeddings.hpp"
#include "TegloAudio/TTS/PocketTTS/PocketTTSError.hpp"

namespace teglo {

namespace S = PocketTtsSynthesizer;
namespace Context = PocketTtsSynthesizer::Context;

namespace {

const AppLogger& sessionLogger() {
    static const AppLogger log("PocketTtsSession");
    return log;
}

int64_t firstCounter(const S::KVCacheState& state) {
    return state.positions.empty() ? 0 : static_cast<int64_t>((*state.positions.front())[0]);
}

}  // namespace

PocketTtsSession::PocketTtsSession(S::KVCacheState voiceKVSnapshot, S::MimiState mimiState, PocketTtsConstantsBundle constants,
                                   std::shared_ptr<MLModel> condModel, std::shared_ptr<MLModel> condPrefillModel,
                                   bool useCondPrefill, std::shared_ptr<MLModel> stepModel, std::shared_ptr<MLModel> flowModel,
                                   std::shared_ptr<MLModel> mimiModel, std::optional<PocketTtsLayerKeys> condLayerKeys,
                                   std::optional<PocketTtsLayerKeys> condPrefillLayerKeys,
                                   std::optional<PocketTtsLayerKeys> flowlmLayerKeys, PocketTtsMimiKeys mimiKeys,
                                   std::shared_ptr<MLMultiArray> bosEmb, float temperature, uint64_t seed,
                                   PocketTtsLanguage language, int64_t maxTokensPerChunk)
    : condModel_(std::move(condModel)),
      condPrefillModel_(std::move(condPrefillModel)),
      useCondPrefill_(useCondPrefill),
      stepModel_(std::move(stepModel)),
      flowModel_(std::move(flowModel)),
      mimiModel_(std::move(mimiModel)),
      condLayerKeys_(std::move(condLayerKeys)),
      condPrefillLayerKeys_(std::move(condPrefillLayerKeys)),
      flowlmLayerKeys_(std::move(flowlmLayerKeys)),
      mimiKeys_(std::move(mimiKeys)),
      voiceKVSnapshot_(std::move(voiceKVSnapshot)),
      constants_(std::move(constants)),
      bosEmb_(std::move(bosEmb)),
      temperature_(temperature),
      language_(language),
      voiceCachePosition_(firstCounter(*voiceKVSnapshot_)),
      mimiState_(std::move(mimiState)),
      rng_(seed) {
    maxTokensPerChunk_ = S::effectiveMaxTokensPerChunk(maxTokensPerChunk, voiceCachePosition_);
}

PocketTtsSession::PocketTtsSession(PocketTtsStateModels stateModels, PocketTtsVoiceData voiceData, S::MimiState mimiState,
                                   PocketTtsConstantsBundle constants, std::shared_ptr<MLModel> mimiModel,
                                   PocketTtsMimiKeys mimiKeys, std::shared_ptr<MLMultiArray> bosEmb, float temperature,
                                   uint64_t seed, PocketTtsLanguage language, int64_t maxTokensPerChunk)
    : mimiModel_(std::move(mimiModel)),
      mimiKeys_(std::move(mimiKeys)),
      constants_(std::move(constants)),
      bosEmb_(std::move(bosEmb)),
      temperature_(temperature),
      language_(language),
      voiceCachePosition_(S::voiceCachePosition(voiceData)),
      mimiState_(std::move(mimiState)),
      rng_(seed),
      stateModels_(std::move(stateModels)),
      stateVoiceData_(std::move(voiceData)) {
    maxTokensPerChunk_ = S::effectiveMaxTokensPerChunk(maxTokensPerChunk, voiceCachePosition_);
}

void PocketTtsSession::start() {
    {
        std::lock_guard lock(mutex_);
        if (started_) return;
        started_ = running_ = true;
    }
    // The thread keeps the session for as long as the loop runs.
    std::thread(Context::inheritingBinding([self = shared_from_this()] {
        self->generateLoop();
        std::lock_guard lock(self->mutex_);
        self->running_ = false;
        self->ended_.notify_all();
    })).detach();
    // However the output ends (finished, failed, or the consumer gone), the generation stops
    // and the input closes, so later texts are dropped.
    frameContinuation_.onTermination([weak = weak_from_this()](daxel::StreamTermination) {
        if (auto self = weak.lock()) self->requestStop();
    });
}

void PocketTtsSession::requestStop() {
    stop_.request_stop();
    textContinuation_.finish();
}

void PocketTtsSession::cancel() {
    requestStop();
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [&] { return !running_; });
}

void PocketTtsSession::generateLoop() {
    const auto stop = stop_.get_token();
    int64_t utterance = 0;
    try {
        while (auto text = textStream_.next()) {
            if (stop.stop_requested()) break;
            const std::string trimmed(daxel::Text::trimmingWhiteSpace(*text));
            if (trimmed.empty()) continue;
            const auto chunks = S::chunkTextWithMetadata(trimmed, constants_.tokenizer, maxTokensPerChunk_,
                                                         std::min<int64_t>(maxTokensPerChunk_, 50), voiceCachePosition_,
                                                         language_);
            sessionLogger().info("Session enqueued '" + trimmed + "', " + std::to_string(chunks.size()) + " chunk(s)");
            const auto count = static_cast<int64_t>(chunks.size());
            for (int64_t i = 0; i < count && !stop.stop_requested(); ++i)
                generateChunk(chunks[static_cast<std::size_t>(i)].text, chunks[static_cast<std::size_t>(i)].isMidSentence, i,
                              count, utterance);
            ++utterance;
        }
        frameContinuation_.finish();
    } catch (...) {
        frameContinuation_.finish(std::current_exception());
    }
}

void PocketTtsSession::generateChunk(const std::string& text, bool isMidSentence, int64_t chunkIndex, int64_t chunkCount,
                                     int64_t utteranceIndex) {
    // The runtime here always supports model states.
    if (stateModels_) return generateChunkStateful(text, isMidSentence, chunkIndex, chunkCount, utteranceIndex);
    if (!condModel_ || !stepModel_ || !flowModel_ || !mimiModel_ || !condLayerKeys_ || !flowlmLayerKeys_ || !voiceKVSnapshot_)
        throw PocketTTSError::processingFailed("PocketTTS session misconfigured: IO models missing");
    const auto normalized = S::normalizeText(text, isMidSentence, language_);
    sessionLogger().info("Session chunk " + std::to_string(chunkIndex) + ": '" + normalized.text + "'");
    const auto rows = S::embedTokens(constants_.tokenizer.encode(normalized.text), constants_);

    auto state = S::cloneKVCacheState(*voiceKVSnapshot_);
    const auto& prefillModel = condPrefillModel_ ? *condPrefillModel_ : *condModel_;
    S::prefillText(rows, state, *condModel_, *condLayerKeys_, prefillModel, condPrefillLayerKeys_, useCondPrefill_);

    const S::FrameLoop loop{*stepModel_, *flowModel_, *mimiModel_, *flowlmLayerKeys_, mimiKeys_, bosEmb_,
                            constants_.bosEmbedding, temperature_, rng_, mimiState_};
    S::generateChunkFrames(loop, state, S::estimateMaxFrames(text), normalized.framesAfterEos,
                           "Session chunk " + std::to_string(chunkIndex) + " EOS at step ",
                           [&](int64_t step, std::vector<float> samples) {
                               frameContinuation_.yield({std::move(samples), step, chunkIndex, chunkCount, utteranceIndex});
                           },
                           stop_.get_token());
}

PocketTtsStateEngine& PocketTtsSession::stateEngine() {
    if (stateEngineRef_) return *stateEngineRef_;
    if (!stateModels_) throw PocketTTSError::processingFailed("PocketTTS state session missing multifunction models");
    stateEngineRef_ = std::make_unique<PocketTtsStateEngine>(*stateModels_, transformerLayers(language_));
    return *stateEngineRef_;
}

const PocketTtsStateEngine::Fp16Snapshot& PocketTtsSession::stateVoiceFp16Snapshot(PocketTtsStateEngine& engine) {
    if (stateVoiceSnapshotRef_) return *stateVoiceSnapshotRef_;
    if (!stateVoiceData_) throw PocketTTSError::processingFailed("PocketTTS state session missing voice data");
    const auto& voice = *stateVoiceData_;
    constexpr int64_t width = PocketTtsConstants::embeddingDim;
    PocketTtsStateEngine::Fp16Snapshot snapshot;
    if (voice.cacheSnapshot) {
        snapshot = PocketTtsStateEngine::fp16Snapshot(*voice.cacheSnapshot, transformerLayers(language_));
    } else if (voice.promptLength < 1) {
        engine.resetToZero();
        snapshot = engine.captureSnapshot();
    } else {
        if (!constants_.bosBeforeVoice)
            throw PocketTTSError::processingFailed(
                "PocketTTS cloned-voice prefill requires bos_before_voice constant. Re-download the language pack.");
        // A voice value is open to any caller: a prompt shorter than its frame count would be read past its end.
        if (static_cast<int64_t>(voice.audioPrompt.size()) < voice.promptLength * width)
            throw PocketTTSError::processingFailed("voice prompt has " + std::to_string(voice.audioPrompt.size()) +
                                                   " floats, expected " + std::to_string(voice.promptLength * width) + " for " +
                                                   std::to_string(voice.promptLength) + " frames");
        if (static_cast<int64_t>(constants_.bosBeforeVoice->size()) != width)
            throw PocketTTSError::processingFailed("bos_before_voice has " + std::to_string(constants_.bosBeforeVoice->size()) +
                                                   " floats, expected " + std::to_string(width));
        std::vector<float> flat(constants_.bosBeforeVoice->begin(), constants_.bosBeforeVoice->end());
        flat.insert(flat.end(), voice.audioPrompt.begin(), voice.audioPrompt.begin() + voice.promptLength * width);
        engine.resetToZero();
        engine.prefill(flat, voice.promptLength + 1);
        snapshot = engine.captureSnapshot();
    }
    stateVoiceSnapshotRef_ = std::move(snapshot);
    sessionLogger().info("Session state voice snapshot ready at position " +
                         std::to_string(static_cast<int64_t>(stateVoiceSnapshotRef_->position)));
    return *stateVoiceSnapshotRef_;
}

void PocketTtsSession::generateChunkStateful(const std::string& text, bool isMidSentence, int64_t chunkIndex,
                                             int64_t chunkCount, int64_t utteranceIndex) {
    auto& engine = stateEngine();
    const auto& snapshot = stateVoiceFp16Snapshot(engine);
    const auto normalized = S::normalizeText(text, isMidSentence, language_);
    sessionLogger().info("Session chunk " + std::to_string(chunkIndex) + " (state): '" + normalized.text + "'");
    const auto rows = S::embedTokens(constants_.tokenizer.encode(normalized.text), constants_);
    std::vector<float> flat;
    flat.reserve(rows.size() * static_cast<std::size_t>(PocketTtsConstants::embeddingDim));
    for (const auto& row : rows) flat.insert(flat.end(), row.begin(), row.end());

    engine.reset(snapshot);
    engine.prefill(flat, static_cast<int64_t>(rows.size()));
    const auto p = static_cast<int64_t>(engine.position());
    sessionLogger().info("State KV prefilled to position " + std::to_string(p));

    constexpr int64_t capacityLimit = PocketTtsConstants::kvCacheMaxLen;
    const int64_t capacity = std::max<int64_t>(0, capacityLimit - p);
    const int64_t maxFrames = std::min(capacity, S::estimateMaxFrames(text));
    const int64_t tail = normalized.framesAfterEos + PocketTtsConstants::extraFramesAfterDetection;
    const auto stop = stop_.get_token();

    std::vector<float> sequence = constants_.bosEmbedding;
    std::optional<int64_t> eosStep;
    for (int64_t step = 0; step < maxFrames; ++step) {
        if (stop.stop_requested()) return;
        const auto noise = S::frameNoise(temperature_, rng_);
        auto [latent, eosLogit] = engine.generateFrame(sequence, noise);
        if (eosLogit > PocketTtsConstants::eosThreshold && !eosStep) {
            eosStep = step;
            sessionLogger().info("Session chunk " + std::to_string(chunkIndex) + " (state) EOS at step " + std::to_string(step));
        }
        if (eosStep && step >= *eosStep + tail) break;
        frameContinuation_.yield(
            {S::runMimiDecoder(latent, mimiState_, *mimiModel_, mimiKeys_), step, chunkIndex, chunkCount, utteranceIndex});
        sequence = std::move(latent);
    }
    if (stop.stop_requested()) return;
    S::failWhenCacheRanOut(p, capacity, maxFrames, eosStep, tail);
}

}  // namespace teglo
