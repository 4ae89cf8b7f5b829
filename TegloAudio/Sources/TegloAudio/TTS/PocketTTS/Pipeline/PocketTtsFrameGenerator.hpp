#pragma once
// The autoregressive loop: for every chunk a cache conditioned afresh on the voice and the
// chunk's tokens, then per frame a flow language model step, a flow decoding and a Mimi decoding,
// each frame delivered as soon as it exists. A chunk ends a fixed tail of frames after the end
// of speech, or when its frame budget is spent. The noise generator and the Mimi state run on
// across chunks.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "DaxelCore/Support/AsyncStream.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsFlowDecoding.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsKVCacheState.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsMimiDecoding.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsTextChunking.hpp"

namespace teglo::PocketTtsSynthesizer {

struct AudioFrame {
    std::vector<float> samples;
    int64_t frameIndex = 0;
    int64_t chunkIndex = 0;
    int64_t chunkCount = 0;
    std::optional<int64_t> utteranceIndex;
    bool operator==(const AudioFrame&) const = default;
};

/// What the frame loop of one chunk uses, shared by the generator and the streaming session.
struct FrameLoop {
    const MLModel& stepModel;
    const MLModel& flowModel;
    const MLModel& mimiModel;
    const PocketTtsLayerKeys& flowlmLayerKeys;
    const PocketTtsMimiKeys& mimiKeys;
    const std::shared_ptr<MLMultiArray>& bosEmb;
    const std::vector<float>& bosLatent;
    float temperature;
    SeededRNG& rng;
    MimiState& mimiState;
};

/// The frames of one chunk whose text is already in `state`: at most the smaller of the room
/// left in the cache and `estimatedFrames`, ending `framesAfterEos` + 2 steps after the end of
/// speech. Each frame goes to `deliver` with its step; `eosLog` + the step is logged at the end
/// of speech. A stop, seen before every step, ends it quietly; a cache too small for the text
/// fails with the exhaustion error.
void generateChunkFrames(const FrameLoop& loop, KVCacheState& state, int64_t estimatedFrames, int64_t framesAfterEos,
                         const std::string& eosLog, const std::function<void(int64_t, std::vector<float>)>& deliver,
                         std::stop_token stop);

/// The exhaustion error when the cache, not the estimate, bounded a chunk conditioned up to
/// `position` and its end-of-speech tail did not fit.
void failWhenCacheRanOut(int64_t position, int64_t capacity, int64_t maxFrames, std::optional<int64_t> eosStep, int64_t tail);

/// Made complete by the synthesis driver from the constants; serves one stream.
struct StreamingGenerator {
    PocketTtsConstantsBundle constants;
    PocketTtsVoiceData voiceData{};
    std::vector<TextChunk> chunks{};
    std::shared_ptr<MLModel> condModel{};
    std::shared_ptr<MLModel> condPrefillModel{};
    bool useCondPrefill = false;
    std::shared_ptr<MLModel> stepModel{};
    std::shared_ptr<MLModel> flowModel{};
    std::shared_ptr<MLModel> mimiModel{};
    PocketTtsLayerKeys condLayerKeys{};
    std::optional<PocketTtsLayerKeys> condPrefillLayerKeys{};
    PocketTtsLayerKeys flowlmLayerKeys{};
    PocketTtsMimiKeys mimiKeys{};
    MimiState mimiState{};
    std::shared_ptr<MLMultiArray> bosEmb{};
    SeededRNG rng{0};
    int64_t chunkCount = 0;
    float temperature = 0.7f;
    PocketTtsLanguage language = PocketTtsLanguage::english;

    /// Runs every chunk, handing each frame to `deliver`; a stop is noticed before every step and
    /// after every chunk and ends the run quietly. Errors are thrown.
    void generate(const std::function<void(AudioFrame)>& deliver, std::stop_token stop);
};

/// A stream (unbounded) fed by `generator` on a thread of its own; the consumer leaving stops it.
daxel::AsyncStream<AudioFrame> makeStream(std::shared_ptr<StreamingGenerator> generator);

}  // namespace teglo::PocketTtsSynthesizer
