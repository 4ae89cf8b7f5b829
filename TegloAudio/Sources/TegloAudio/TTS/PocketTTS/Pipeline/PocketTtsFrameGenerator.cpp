#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsFrameGenerator.hpp"

#include <algorithm>
#include <thread>

#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsConditioning.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsContext.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsEmbeddings.hpp"
#include "TegloAudio/TTS/PocketTTS/PocketTTSError.hpp"

namespace teglo::PocketTtsSynthesizer {

void generateChunkFrames(const FrameLoop& loop, KVCacheState& state, int64_t estimatedFrames, int64_t framesAfterEos,
                         const std::string& eosLog, const std::function<void(int64_t, std::vector<float>)>& deliver,
                         std::stop_token stop) {
    constexpr int64_t capacityLimit = PocketTtsConstants::kvCacheMaxLen;
    const int64_t p = kvCachePosition(state);
    const int64_t capacity = std::max<int64_t>(0, capacityLimit - p);
    const int64_t maxFrames = std::min(capacity, estimatedFrames);
    const int64_t tail = framesAfterEos + PocketTtsConstants::extraFramesAfterDetection;
    auto sequence = loop.flowlmLayerKeys.vCacheKeys ? createSequenceFromLatent(loop.bosLatent) : createNaNSequence();

    std::optional<int64_t> eosStep;
    for (int64_t step = 0; step < maxFrames; ++step) {
        if (stop.stop_requested()) return;
        const auto result = runFlowLMStep(sequence, loop.bosEmb, state, loop.stepModel, loop.flowlmLayerKeys);
        if (result.eosLogit > PocketTtsConstants::eosThreshold && !eosStep) {
            eosStep = step;
            logger().info(eosLog + std::to_string(step));
        }
        if (eosStep && step >= *eosStep + tail) break;
        const auto latent = flowDecode(*result.transformerOut, loop.temperature, loop.flowModel, loop.rng);
        deliver(step, runMimiDecoder(latent, loop.mimiState, loop.mimiModel, loop.mimiKeys));
        sequence = createSequenceFromLatent(latent);
    }
    if (stop.stop_requested()) return;
    failWhenCacheRanOut(p, capacity, maxFrames, eosStep, tail);
}

void failWhenCacheRanOut(int64_t position, int64_t capacity, int64_t maxFrames, std::optional<int64_t> eosStep, int64_t tail) {
    if (maxFrames == capacity && (!eosStep || capacity < *eosStep + tail))
        throw PocketTTSError::processingFailed(
            "PocketTTS generation exhausted the KV cache before completing the text: conditioning ended at position " +
            std::to_string(position) + ", capacity " + std::to_string(PocketTtsConstants::kvCacheMaxLen));
}

void StreamingGenerator::generate(const std::function<void(AudioFrame)>& deliver, std::stop_token stop) {
    const FrameLoop loop{*stepModel, *flowModel, *mimiModel, flowlmLayerKeys, mimiKeys, bosEmb, constants.bosEmbedding,
                         temperature, rng, mimiState};
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const auto& chunk = chunks[i];
        const auto number = std::to_string(i + 1);
        const auto normalized = normalizeText(chunk.text, chunk.isMidSentence, language);
        logger().info("Stream chunk " + number + "/" + std::to_string(chunkCount) + ": '" + normalized.text + "'");
        const auto rows = embedTokens(constants.tokenizer.encode(normalized.text), constants);
        auto state = prefillKVCache(voiceData, rows, constants.bosBeforeVoice, *condModel, condLayerKeys, *condPrefillModel,
                                    condPrefillLayerKeys, useCondPrefill);
        const auto index = static_cast<int64_t>(i);
        generateChunkFrames(loop, state, estimateMaxFrames(chunk.text), normalized.framesAfterEos,
                            "Stream chunk " + number + " EOS at step ",
                            [&](int64_t step, std::vector<float> samples) {
                                deliver({std::move(samples), step, index, chunkCount, std::nullopt});
                            },
                            stop);
        if (stop.stop_requested()) return;
    }
}

daxel::AsyncStream<AudioFrame> makeStream(std::shared_ptr<StreamingGenerator> generator) {
    auto made = daxel::AsyncStream<AudioFrame>::makeStream();
    std::stop_source stop;
    made.continuation.onTermination([stop](daxel::StreamTermination) mutable { stop.request_stop(); });
    // The task owns the generator and ends by itself once the stream is finished.
    std::thread(Context::inheritingBinding([generator = std::move(generator), continuation = made.continuation,
                                            token = stop.get_token()] {
        try {
            generator->generate([&](AudioFrame frame) { continuation.yield(std::move(frame)); }, token);
            continuation.finish();
        } catch (...) {
            continuation.finish(std::current_exception());
        }
    })).detach();
    return std::move(made.stream);
}

}  // namespace teglo::PocketTtsSynthesizer
