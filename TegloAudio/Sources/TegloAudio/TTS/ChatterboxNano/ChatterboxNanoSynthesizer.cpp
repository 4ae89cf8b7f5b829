#include "TegloAudio/TTS/ChatterboxNano/ChatterboxNanoSynthesizer.hpp"

#include <chrono>

#include "TegloAudio/TTS/Chatterbox/ChatterboxError.hpp"
#include "TegloAudio/TTS/Chatterbox/Pipeline/ChatterboxFlowStages.hpp"
#include "TegloAudio/TTS/ChatterboxNano/ChatterboxNanoConstants.hpp"
#include "TegloAudio/TTS/ChatterboxNano/ChatterboxNanoGeneration.hpp"

namespace teglo {

namespace {

namespace Nano = ChatterboxNanoConstants;
using SynthesisClock = std::chrono::steady_clock;

double nanoElapsedSince(SynthesisClock::time_point start) {
    return std::chrono::duration<double>(SynthesisClock::now() - start).count();
}

}  // namespace

ChatterboxNanoSynthesizer::Result ChatterboxNanoSynthesizer::synthesize(std::string_view text, float temperature, int64_t topK,
                                                                        float topP, float repetitionPenalty, uint64_t seed,
                                                                        daxel::FifoMutex* isolationLock) const {
    PredictionIsolation isolation(isolationLock);
    const auto encoded = models.tokenizer->encode(ChatterboxNanoTokenizer::puncNorm(text));
    const std::vector<int32_t> textIds(encoded.begin(), encoded.end());
    const auto t = static_cast<int64_t>(textIds.size());
    const int64_t c = models.voice->condEmb.rows;
    const int64_t prefillRows = c + t + 1;
    if (prefillRows > Nano::prefillLength) throw ChatterboxError::textTooLong(t, Nano::prefillLength - 1 - c);

    SplitMix64 rng(seed);
    const auto promptTokens = static_cast<int64_t>(models.voice->promptTokens.size());
    const auto generation = ChatterboxNanoGeneration::generate(
        *models.prefill, *models.decode, *models.tables, *models.voice, textIds, {temperature, topK, topP, repetitionPenalty},
        ChatterboxNanoGeneration::stepLimit(prefillRows), generationBudget(models.capacity, promptTokens), rng, isolation);
    if (generation.speechTokens.empty()) throw ChatterboxError::processingFailed("no speech tokens generated");

    std::vector<int32_t> speechTokens = generation.speechTokens;
    speechTokens.insert(speechTokens.end(), Nano::silenceTokenCount, Nano::silenceToken);
    const auto n = static_cast<int64_t>(speechTokens.size());
    const ChatterboxFlowStages::Buckets buckets{flowTokenBucket(models.capacity), melFrameBucket(models.capacity)};

    Result result;
    auto start = SynthesisClock::now();
    const auto mel = ChatterboxFlowStages::runFlow(*models.flow, *models.voice, speechTokens, buckets, rng, isolation);
    result.flowSeconds = nanoElapsedSince(start);
    start = SynthesisClock::now();
    result.samples = ChatterboxFlowStages::runVocoder(*models.vocoder, *models.voice, *mel, 2 * n, buckets, rng, isolation);
    result.vocoderSeconds = nanoElapsedSince(start);
    result.speechTokenCount = n;
    result.prefillSeconds = generation.prefillSeconds;
    result.decodeSeconds = generation.decodeSeconds;
    result.generatedTokenCount = generation.generatedCount;
    return result;
}

}  // namespace teglo
