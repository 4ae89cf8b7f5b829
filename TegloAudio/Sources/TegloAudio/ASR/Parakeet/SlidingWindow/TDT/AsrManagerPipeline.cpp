#include <cmath>
#include <cstdio>

#include "DaxelCore/Support/Cancellation.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrManager.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtDecoderV3.hpp"
#include "TegloAudio/Shared/ANEMemoryUtils.hpp"

namespace teglo {

namespace {

constexpr int64_t samplesPerFrame = 1280;
constexpr int64_t maxAlignedFrames = 187;
constexpr int64_t rescueMinimumSamples = 32000;
constexpr float rescueMinimumRMS = 0.003f;
constexpr int64_t trimmedTailSamples = 3200;

int64_t framesFor(int64_t samples) { return (samples + samplesPerFrame - 1) / samplesPerFrame; }

std::string versionName(AsrModelVersion version) {
    switch (version) {
        case AsrModelVersion::v2: return "v2";
        case AsrModelVersion::v3: return "v3";
        case AsrModelVersion::redux: return "redux";
        case AsrModelVersion::ultra: return "ultra";
        case AsrModelVersion::vemrol2: return "vemrol2";
        case AsrModelVersion::tdtCtc110m: return "tdtCtc110m";
        case AsrModelVersion::tdtJa: return "tdtJa";
    }
    return {};
}

/// Hands an array back to the shared cache when the scope ends, however it ends.
struct ReturnToCache {
    std::shared_ptr<MLMultiArray> array;
    ~ReturnToCache() {
        if (array) sharedMLArrayCache().returnArray(std::move(array));
    }
};

}  // namespace

std::string AsrManager::InferenceLengthPolicy::description() const {
    std::string text;
    auto add = [&](int option, const char* name) {
        if (!contains(option)) return;
        if (!text.empty()) text += "+";
        text += name;
    };
    add(encoderFull, "encoderFull");
    add(preprocessorFull, "preprocessorFull");
    add(trimmedTail, "trimmedTail");
    return text.empty() ? "actual" : text;
}

const std::vector<AsrManager::InferenceLengthPolicy>& AsrManager::emptyDecodeRecoveryPolicies() {
    static const std::vector<InferenceLengthPolicy> policies{{1}, {2}, {4}, {5}, {6}};
    return policies;
}

std::pair<std::vector<float>, int64_t> AsrManager::frameAlignedAudio(std::vector<float> samples, bool allowAlignment) {
    const auto count = static_cast<int64_t>(samples.size());
    if (!allowAlignment) return {std::move(samples), count};
    const int64_t frames = framesFor(count);
    if (count < frames * samplesPerFrame && frames <= maxAlignedFrames) {
        samples.resize(static_cast<size_t>(frames * samplesPerFrame), 0.0f);
        return {std::move(samples), frames * samplesPerFrame};
    }
    return {std::move(samples), count};
}

bool AsrManager::shouldRecoverEmptyDecode(const std::vector<float>& samples, int64_t actualLength) {
    const int64_t n = std::min(static_cast<int64_t>(samples.size()), actualLength);
    if (n < rescueMinimumSamples) return false;
    double sum = 0;
    for (int64_t i = 0; i < n; ++i) {
        const float v = samples[static_cast<size_t>(i)];
        sum += static_cast<double>(v * v);
    }
    return std::sqrt(sum / static_cast<double>(n)) >= static_cast<double>(rescueMinimumRMS);
}

bool AsrManager::recoveryIsCredible(const TdtHypothesis& hypothesis) {
    if (hypothesis.ySequence.size() <= 1 || hypothesis.tokenConfidences.empty()) return false;
    float sum = 0;
    for (float c : hypothesis.tokenConfidences) sum += c;
    return sum / static_cast<float>(hypothesis.tokenConfidences.size()) >= 0.7f;
}

std::shared_ptr<MLFeatureProvider> AsrManager::declaringFullMelLength(const std::shared_ptr<MLFeatureProvider>& provider) {
    auto mel = provider->multiArray("mel");
    auto melLength = provider->multiArray("mel_length");
    if (!mel || !melLength || mel->shape().size() != 3) return provider;
    auto full = MLMultiArray::make(melLength->shape(), melLength->dataType());
    (*full)[0] = static_cast<double>(mel->shape()[2]);
    MLDictionaryFeatureProvider::Dictionary table;
    for (const auto& name : provider->featureNames())
        if (auto value = provider->featureValue(name)) table[name] = *value;
    table["mel_length"] = MLFeatureValue(full);
    return std::make_shared<MLDictionaryFeatureProvider>(std::move(table));
}

std::shared_ptr<MLFeatureProvider> AsrManager::prepareEncoderInput(const MLModel& encoder,
                                                                   const std::shared_ptr<MLFeatureProvider>& preprocessorOutput,
                                                                   const MLFeatureProvider& originalInput) {
    const auto inputs = encoder.modelDescription().inputDescriptionsByName();
    bool complete = true;
    for (const auto& [name, description] : inputs)
        if (!preprocessorOutput->featureValue(name)) complete = false;
    if (complete) return preprocessorOutput;
    auto joinedNames = [](const MLFeatureProvider& p) {
        std::string text;
        for (const auto& name : p.featureNames()) text += (text.empty() ? "" : ", ") + name;  // sets are sorted
        return text;
    };
    MLDictionaryFeatureProvider::Dictionary table;
    for (const auto& [name, description] : inputs) {
        if (auto value = preprocessorOutput->featureValue(name)) table[name] = *value;
        else if (auto fallback = originalInput.featureValue(name)) table[name] = *fallback;
        else
            throw ASRError::processingFailed("Missing required encoder input: " + name + ". Available inputs: " +
                                             joinedNames(*preprocessorOutput) + ", " + "fallback inputs: " +
                                             joinedNames(originalInput));
    }
    return std::make_shared<MLDictionaryFeatureProvider>(std::move(table));
}

AsrManager::WindowResult AsrManager::runInference(const std::vector<float>& given, const WindowRequest& request,
                                                  InferenceLengthPolicy policy, TdtDecoderState& decoderState,
                                                  const std::stop_token& stop) {
    const auto count = static_cast<int64_t>(given.size());
    const int64_t actualLength = request.originalLength.value_or(count);
    const std::vector<float>* samples = &given;
    std::vector<float> trimmedCopy;
    int64_t effectiveLength = actualLength;
    int64_t trimmed = 0;
    if (policy.contains(InferenceLengthPolicy::trimmedTail)) {
        trimmed = std::max(actualLength - trimmedTailSamples, rescueMinimumSamples) / samplesPerFrame * samplesPerFrame;
        if (trimmed < count) {
            trimmedCopy = given;
            std::fill(trimmedCopy.begin() + trimmed, trimmedCopy.begin() + std::min(actualLength, count), 0.0f);
            samples = &trimmedCopy;
        }
        effectiveLength = trimmed;
    }
    const Loaded loaded = snapshot();
    auto input = preparePreprocessorInput(*samples, policy.contains(InferenceLengthPolicy::preprocessorFull)
                                                        ? std::nullopt
                                                        : std::optional<int64_t>(effectiveLength));
    ReturnToCache audioSignal{input.audioSignal};
    if (!loaded.preprocessor) throw ASRError::notInitialized();
    daxel::checkCancellation(stop);
    std::shared_ptr<MLFeatureProvider> encoded = loaded.preprocessor->prediction(*input.provider, *predictionOptions_, stop);
    if (loaded.encoder) {
        auto encoderInput = prepareEncoderInput(*loaded.encoder, encoded, *input.provider);
        if (policy.contains(InferenceLengthPolicy::encoderFull)) encoderInput = declaringFullMelLength(encoderInput);
        daxel::checkCancellation(stop);
        encoded = loaded.encoder->prediction(*encoderInput, *predictionOptions_, stop);
    }
    auto encoderOutput = encoded->multiArray("encoder");
    if (!encoderOutput) throw ASRError::processingFailed("Invalid encoder output");
    auto encoderLength = encoded->multiArray("encoder_length");
    if (!encoderLength) throw ASRError::processingFailed("Invalid encoder output length");
    const auto encoderSequenceLength = static_cast<int64_t>((*encoderLength)[0]);
    int64_t frames = 0;
    if (policy.contains(InferenceLengthPolicy::trimmedTail)) frames = framesFor(trimmed);
    else if (request.actualAudioFrames) frames = *request.actualAudioFrames;
    else frames = framesFor(actualLength);
    if (!loaded.models || !loaded.decoder || !loaded.joint) throw ASRError::notInitialized();

    const AsrModelVersion version = loaded.models->version;
    ASRConfig decoderConfig = config_;
    decoderConfig.tdtConfig.blankId = blankId(version);
    decoderConfig.encoderHiddenSize = encoderHiddenSize(version);
    TdtDecoderV3::Window window;
    window.encoderOutput = encoderOutput;
    window.encoderSequenceLength = encoderSequenceLength;
    window.actualAudioFrames = frames;
    window.contextFrameAdjustment = request.contextFrameAdjustment;
    window.isLastChunk = request.isLastChunk;
    window.globalFrameOffset = request.globalFrameOffset;
    window.punctuationTokenIds = loaded.punctuation;
    window.emitTokensAfterGlobalFrame = request.emitTokensAfterGlobalFrame;
    window.initialTimeIndexOverride = request.initialTimeIndexOverride;
    if (isV3Family(version)) {
        window.language = request.language;
        window.vocabulary = &loaded.vocabulary;
    } else if (version == AsrModelVersion::tdtJa) {
        if (request.language)
            logger_.debug("Ignoring `language` hint for tdtJa: TokenLanguageFilter currently supports Latin/Cyrillic "
                          "only; Japanese output is always kept.");
    } else {
        if (request.language)
            logger_.debug("Ignoring `language` hint: script filtering requires the v3 joint decoder; loaded model is " +
                          versionName(version) + ".");
        decoderConfig = TdtDecoderV2(decoderConfig).config;
    }
    TdtDecoderV3 decoder(decoderConfig);
    auto hypothesis = decoder.decodeWithTimings(window, *loaded.decoder, *loaded.joint, decoderState, stop);
    return {std::move(hypothesis), encoderSequenceLength};
}

AsrManager::WindowResult AsrManager::executeMLInferenceWithTimings(const std::vector<float>& samples,
                                                                   const WindowRequest& request,
                                                                   TdtDecoderState& decoderState,
                                                                   const std::stop_token& stop) {
    const int64_t actualLength = request.originalLength.value_or(static_cast<int64_t>(samples.size()));
    std::optional<TdtDecoderState> snapshotState;
    if (auto models = asrModels(); models && isV3Family(models->version) && shouldRecoverEmptyDecode(samples, actualLength))
        snapshotState = TdtDecoderState::copyOf(decoderState);
    WindowResult first = runInference(samples, request, InferenceLengthPolicy{}, decoderState, stop);
    if (!first.hypothesis.ySequence.empty() || !first.hypothesis.suppressedTokens.empty() || !snapshotState) return first;
    for (const InferenceLengthPolicy& policy : emptyDecodeRecoveryPolicies()) {
        TdtDecoderState working = TdtDecoderState::copyOf(*snapshotState);
        WindowResult attempt = runInference(samples, request, policy, working, stop);
        if (!recoveryIsCredible(attempt.hypothesis)) continue;
        decoderState = working;
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(actualLength) / 16000.0);
        logger_.info("Empty decode of " + std::string(seconds) + " s of speech recovered with the " + policy.description() +
                     " length policy: " + std::to_string(attempt.hypothesis.ySequence.size()) + " tokens");
        return attempt;
    }
    return first;
}

}  // namespace teglo
