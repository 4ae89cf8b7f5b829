#pragma once
// A long-lived streaming front: texts pushed over time, each one utterance, spoken chunk by chunk
// into one stream of frames. Every chunk starts from a copy of a cache conditioned once on the
// voice; the noise generator and the Mimi state run on across chunks and utterances, so the audio
// is continuous. One generation thread per session; the input and output are unbounded.
//
// The model-state flavour runs the flow language model as a state engine instead: the voice is
// conditioned on the first chunk into a half-precision snapshot, and every chunk restores it.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "DaxelCore/Support/AsyncStream.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsFrameGenerator.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsStateEngine.hpp"

namespace teglo {

class PocketTtsSession : public std::enable_shared_from_this<PocketTtsSession> {
public:
    using AudioFrame = PocketTtsSynthesizer::AudioFrame;

    /// The key-value-cache session. Fails with the error of the chunk budget when the voice
    /// leaves no room for a chunk.
    PocketTtsSession(PocketTtsSynthesizer::KVCacheState voiceKVSnapshot, PocketTtsSynthesizer::MimiState mimiState,
                     PocketTtsConstantsBundle constants, std::shared_ptr<MLModel> condModel,
                     std::shared_ptr<MLModel> condPrefillModel, bool useCondPrefill, std::shared_ptr<MLModel> stepModel,
                     std::shared_ptr<MLModel> flowModel, std::shared_ptr<MLModel> mimiModel,
                     std::optional<PocketTtsLayerKeys> condLayerKeys, std::optional<PocketTtsLayerKeys> condPrefillLayerKeys,
                     std::optional<PocketTtsLayerKeys> flowlmLayerKeys, PocketTtsMimiKeys mimiKeys,
                     std::shared_ptr<MLMultiArray> bosEmb, float temperature, uint64_t seed, PocketTtsLanguage language,
                     int64_t maxTokensPerChunk);
    /// The model-state session: the engine and the voice snapshot are made on the first chunk.
    /// Fails with the error of the chunk budget when the voice leaves no room for a chunk.
    PocketTtsSession(PocketTtsStateModels stateModels, PocketTtsVoiceData voiceData, PocketTtsSynthesizer::MimiState mimiState,
                     PocketTtsConstantsBundle constants, std::shared_ptr<MLModel> mimiModel, PocketTtsMimiKeys mimiKeys,
                     std::shared_ptr<MLMultiArray> bosEmb, float temperature, uint64_t seed, PocketTtsLanguage language,
                     int64_t maxTokensPerChunk);
    PocketTtsSession(const PocketTtsSession&) = delete;
    PocketTtsSession& operator=(const PocketTtsSession&) = delete;

    /// The output, read by one consumer; stopping a `next` ends the session like `cancel`.
    daxel::AsyncStream<AudioFrame>& frames() { return frames_; }
    /// Queues one text; dropped once the input is closed.
    void enqueue(const std::string& text) { textContinuation_.yield(text); }
    /// Closes the input: queued texts are still spoken, then `frames` ends.
    void finish() { textContinuation_.finish(); }
    /// Stops the generation at its next check (the step under way delivers its frame), closes
    /// the input and returns once the generation has ended.
    void cancel();
    /// Starts the generation; called once by the creator.
    void start();

    int64_t voiceCachePosition() const { return voiceCachePosition_; }
    int64_t maxTokensPerChunk() const { return maxTokensPerChunk_; }

private:
    void generateLoop();
    void generateChunk(const std::string& text, bool isMidSentence, int64_t chunkIndex, int64_t chunkCount,
                       int64_t utteranceIndex);
    void requestStop();
    void generateChunkStateful(const std::string& text, bool isMidSentence, int64_t chunkIndex, int64_t chunkCount,
                               int64_t utteranceIndex);
    PocketTtsStateEngine& stateEngine();
    const PocketTtsStateEngine::Fp16Snapshot& stateVoiceFp16Snapshot(PocketTtsStateEngine& engine);

    /// Both ends of the output and of the input queue, made together.
    struct Streams {
        daxel::AsyncStream<AudioFrame>::Made output = daxel::AsyncStream<AudioFrame>::makeStream();
        daxel::AsyncStream<std::string>::Made input = daxel::AsyncStream<std::string>::makeStream();
    };
    Streams streams_;
    daxel::AsyncStream<AudioFrame>& frames_ = streams_.output.stream;
    const daxel::AsyncStream<std::string>::Continuation& textContinuation_ = streams_.input.continuation;
    daxel::AsyncStream<std::string>& textStream_ = streams_.input.stream;
    const daxel::AsyncStream<AudioFrame>::Continuation& frameContinuation_ = streams_.output.continuation;

    std::shared_ptr<MLModel> condModel_, condPrefillModel_;
    bool useCondPrefill_ = false;
    std::shared_ptr<MLModel> stepModel_, flowModel_, mimiModel_;
    std::optional<PocketTtsLayerKeys> condLayerKeys_, condPrefillLayerKeys_, flowlmLayerKeys_;
    PocketTtsMimiKeys mimiKeys_;
    std::optional<PocketTtsSynthesizer::KVCacheState> voiceKVSnapshot_;
    PocketTtsConstantsBundle constants_;
    std::shared_ptr<MLMultiArray> bosEmb_;
    float temperature_ = 0.7f;
    PocketTtsLanguage language_ = PocketTtsLanguage::english;
    int64_t maxTokensPerChunk_ = 0;
    int64_t voiceCachePosition_ = 0;
    PocketTtsSynthesizer::MimiState mimiState_;
    PocketTtsSynthesizer::SeededRNG rng_;
    std::optional<PocketTtsStateModels> stateModels_;
    std::optional<PocketTtsVoiceData> stateVoiceData_;
    std::unique_ptr<PocketTtsStateEngine> stateEngineRef_;
    std::optional<PocketTtsStateEngine::Fp16Snapshot> stateVoiceSnapshotRef_;

    std::stop_source stop_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool started_ = false;
    bool running_ = false;
};

}  // namespace teglo
