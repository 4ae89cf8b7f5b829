#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsSessionSetup.hpp"

#include <random>

#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsConditioning.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsEmbeddings.hpp"
#include "TegloAudio/TTS/PocketTTS/PocketTTSError.hpp"

namespace teglo::PocketTtsSynthesizer {

namespace {
thread_local PocketTtsModelStore* boundStore = nullptr;
}  // namespace

PocketTtsModelStore* Context::modelStore() { return boundStore; }

PocketTtsModelStore& Context::requireModelStore() {
    if (!boundStore) throw PocketTTSError::processingFailed("PocketTtsSynthesizer requires a model store context.");
    return *boundStore;
}

void Context::bindModelStore(PocketTtsModelStore* store) { boundStore = store; }

uint64_t seedOrRandom(std::optional<uint64_t> seed) {
    if (seed) return *seed;
    std::random_device source;
    return (static_cast<uint64_t>(source()) << 32) ^ source();
}

std::shared_ptr<PocketTtsSession> makeStateSession(const PocketTtsVoiceData& voiceData, float temperature,
                                                   std::optional<uint64_t> seed, PocketTtsLanguage language,
                                                   int64_t maxTokensPerChunk) {
    auto& store = Context::requireModelStore();
    // The runtime here always supports model states and multifunction models.
    const auto constants = store.constants();
    const auto stateModels = store.stateModels();
    const auto mimiModel = store.mimiDecoder();
    const auto mimiKeys = store.mimiDecoderKeys();
    const auto root = store.repoDir();
    auto mimiState = loadMimiInitialState(root, mimiKeys);
    auto bosEmb = createBosEmbedding(constants.bosEmbedding);
    auto session = std::make_shared<PocketTtsSession>(stateModels, voiceData, std::move(mimiState), constants, mimiModel,
                                                      mimiKeys, std::move(bosEmb), temperature, seedOrRandom(seed), language,
                                                      maxTokensPerChunk);
    session->start();
    return session;
}

std::shared_ptr<PocketTtsSession> makeSession(const PocketTtsVoiceData& voiceData, float temperature,
                                              std::optional<uint64_t> seed, PocketTtsLanguage language) {
    auto& store = Context::requireModelStore();
    if (store.placement() == PocketTtsModelPlacement::aneState)
        return makeStateSession(voiceData, temperature, seed, language, PocketTtsConstants::maxTokensPerChunk);
    // Read in the store's order, failing at the first required item that is missing.
    const auto constants = store.constants();
    const auto condModel = store.condStep();
    const bool hasPrefill = store.hasCondPrefill();
    const auto flowlmModel = store.flowlmStep();
    const auto flowModel = store.flowDecoder();
    const auto mimiModel = store.mimiDecoder();
    const auto condKeys = store.condStepLayerKeys();
    const auto prefillKeys = store.condPrefillStepLayerKeys();
    const bool useCondPrefill = hasPrefill && prefillKeys.has_value();
    const auto prefillModel = useCondPrefill ? store.condPrefill() : condModel;
    const auto flowlmKeys = store.flowLMStepLayerKeys();
    const auto mimiKeys = store.mimiDecoderKeys();
    const auto root = store.repoDir();

    auto mimiState = loadMimiInitialState(root, mimiKeys);
    auto bosEmb = createBosEmbedding(constants.bosEmbedding);
    const uint64_t chosenSeed = seedOrRandom(seed);

    auto voice = prefillKVCache(voiceData, {}, constants.bosBeforeVoice, *condModel, condKeys, *prefillModel, prefillKeys,
                                useCondPrefill);
    const auto position = voice.positions.empty() ? 0 : static_cast<int64_t>((*voice.positions.front())[0]);
    logger().info("Session voice prefill at position " + std::to_string(position));

    auto session = std::make_shared<PocketTtsSession>(
        std::move(voice), std::move(mimiState), constants, condModel, prefillModel, useCondPrefill, flowlmModel, flowModel,
        mimiModel, condKeys, prefillKeys, flowlmKeys, mimiKeys, std::move(bosEmb), temperature, chosenSeed, language,
        PocketTtsConstants::maxTokensPerChunk);
    session->start();
    return session;
}

}  // namespace teglo::PocketTtsSynthesizer
