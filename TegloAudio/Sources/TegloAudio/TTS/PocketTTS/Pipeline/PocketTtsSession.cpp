#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsSession.hpp"

#include <algorithm>
#include <thread>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsConditioning.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsEmbeddings.hpp"
#include "TegloAudio/TTS/PocketTTS/PocketTTSError.hpp"

namespace teglo {

namespace S = PocketTtsSynthesizer;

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

void PocketTtsSession::start() {
    {
        std::lock_guard lock(mutex_);
        if (started_) return;
        started_ = running_ = true;
    }
    // The thread keeps the session for as long as the loop runs.
    std::thread([self = shared_from_this()] {
        self->generateLoop();
        std::lock_guard lock(self->mutex_);
        self->running_ = false;
        self->ended_.notify_all();
    }).detach();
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

}  // namespace teglo
