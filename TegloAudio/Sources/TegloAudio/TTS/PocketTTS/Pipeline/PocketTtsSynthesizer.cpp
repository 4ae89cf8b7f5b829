#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsSynthesizer.hpp"

#include <chrono>
#include <cstdio>

#include "TegloAudio/Shared/AudioConverter.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsConditioning.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsEmbeddings.hpp"
#include "TegloAudio/TTS/PocketTTS/PocketTTSError.hpp"
#include "TegloAudio/TTS/Shared/AudioPostProcessor.hpp"

namespace teglo::PocketTtsSynthesizer {

namespace {

constexpr float deEssAmount = -3.0f;

std::string twoDecimals(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

}  // namespace

daxel::AsyncStream<AudioFrame> synthesizeStreaming(const std::string& text, const PocketTtsVoiceData& voiceData,
                                                   float temperature, std::optional<uint64_t> seed, int64_t maxTokensPerChunk,
                                                   PocketTtsLanguage language) {
    auto& store = Context::requireModelStore();
    logger().info("PocketTTS streaming synthesis with custom voice: '" + text + "'");
    const int64_t position = voiceCachePosition(voiceData);
    const int64_t budget = effectiveMaxTokensPerChunk(maxTokensPerChunk, position);

    if (store.placement() == PocketTtsModelPlacement::aneState) {
        // The session trims and splits the text itself.
        auto session = makeStateSession(voiceData, temperature, seed, language, budget);
        session->enqueue(text);
        session->finish();
        return std::move(session->frames());
    }

    auto generator = std::make_shared<StreamingGenerator>(StreamingGenerator{store.constants()});
    generator->chunks = chunkTextWithMetadata(text, generator->constants.tokenizer, budget, std::min<int64_t>(budget, 50),
                                              position, language);
    generator->condModel = store.condStep();
    generator->stepModel = store.flowlmStep();
    generator->flowModel = store.flowDecoder();
    generator->mimiModel = store.mimiDecoder();
    generator->condLayerKeys = store.condStepLayerKeys();
    generator->condPrefillLayerKeys = store.condPrefillStepLayerKeys();
    generator->useCondPrefill = store.hasCondPrefill() && generator->condPrefillLayerKeys.has_value();
    generator->condPrefillModel = generator->useCondPrefill ? store.condPrefill() : generator->condModel;
    generator->flowlmLayerKeys = store.flowLMStepLayerKeys();
    generator->mimiKeys = store.mimiDecoderKeys();
    const auto root = store.repoDir();

    generator->mimiState = loadMimiInitialState(root, generator->mimiKeys);
    generator->bosEmb = createBosEmbedding(generator->constants.bosEmbedding);
    generator->rng = SeededRNG(seedOrRandom(seed));
    generator->voiceData = voiceData;
    generator->chunkCount = static_cast<int64_t>(generator->chunks.size());
    generator->temperature = temperature;
    generator->language = language;
    return makeStream(std::move(generator));
}

daxel::AsyncStream<AudioFrame> synthesizeStreaming(const std::string& text, const std::string& voice, float temperature,
                                                   std::optional<uint64_t> seed, int64_t maxTokensPerChunk,
                                                   PocketTtsLanguage language) {
    const auto voiceData = Context::requireModelStore().voiceData(voice);
    return synthesizeStreaming(text, voiceData, temperature, seed, maxTokensPerChunk, language);
}

SynthesisResult synthesize(const std::string& text, const PocketTtsVoiceData& voiceData, float temperature,
                           std::optional<uint64_t> seed, bool deEss, int64_t maxTokensPerChunk, PocketTtsLanguage language,
                           std::stop_token stop) {
    logger().info("PocketTTS synthesizing with custom voice: '" + text + "'");
    const auto start = std::chrono::steady_clock::now();
    auto stream = synthesizeStreaming(text, voiceData, temperature, seed, maxTokensPerChunk, language);
    SynthesisResult result;
    while (auto frame = stream.next(stop)) {
        result.samples.insert(result.samples.end(), frame->samples.begin(), frame->samples.end());
        ++result.frameCount;
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    logger().info("Generated " + std::to_string(result.frameCount) + " frames in " + twoDecimals(elapsed) + "s");
    constexpr auto rate = static_cast<float>(PocketTtsConstants::audioSampleRate);
    if (deEss) AudioPostProcessor::applyTtsPostProcessing(result.samples, rate, deEssAmount, false);
    result.audio = AudioWAV::data(result.samples, rate, true);
    logger().info("Audio duration: " + twoDecimals(static_cast<double>(result.samples.size()) / rate) + "s");
    return result;
}

SynthesisResult synthesize(const std::string& text, const std::string& voice, float temperature, std::optional<uint64_t> seed,
                           bool deEss, int64_t maxTokensPerChunk, PocketTtsLanguage language, std::stop_token stop) {
    const auto voiceData = Context::requireModelStore().voiceData(voice);
    return synthesize(text, voiceData, temperature, seed, deEss, maxTokensPerChunk, language, std::move(stop));
}

}  // namespace teglo::PocketTtsSynthesizer
