#include "TegloAudio/ASR/Parakeet/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/EncoderCacheManager.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"
#include "TegloPlatform/Accelerate/VectorOps.hpp"
#include "TegloPlatform/Log/LogSystem.hpp"

namespace teglo {

namespace fs = std::filesystem;
using DT = MLMultiArrayDataType;

namespace {

std::shared_ptr<MLMultiArray> multilingualInt32Array(std::vector<int64_t> shape, int64_t value) {
    auto array = EncoderCacheManager::createZeroArray(std::move(shape), DT::int32);
    (*array)[0] = static_cast<double>(value);
    return array;
}

std::shared_ptr<MLMultiArray> multilingualZeros(std::vector<int64_t> shape) { return EncoderCacheManager::createZeroArray(std::move(shape), DT::float32); }

std::optional<std::string> multilingualVariable(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

/// A float in its shortest round-trip form, always with a fraction ("5.0", "-3.25").
std::string multilingualTraceNumber(float value) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, error == std::errc() ? end : buffer);
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

/// Dimension 1 of the model's "encoder_proj" input, when it has one of at least 1.
std::optional<int64_t> multilingualBatchedJointK(const MLModel& model) {
    const MLFeatureDescription* input = model.modelDescription().input("encoder_proj");
    if (!input || input->type != MLFeatureType::multiArray) return std::nullopt;
    const auto& shape = input->multiArrayConstraint.shape;
    if (shape.size() < 2 || shape[1] < 1) return std::nullopt;
    return shape[1];
}

}  // namespace

StreamingNemotronMultilingualAsrManager::StreamingNemotronMultilingualAsrManager(std::optional<MLModelConfiguration> configuration)
    : audioConverter_(16000.0) {
    s_.mlConfiguration = configuration.value_or(MLModelConfigurationUtils::defaultConfiguration(MLComputeUnits::cpuAndNeuralEngine));
    s_.lastToken = static_cast<int32_t>(s_.config.blankIdx);
    s_.currentPromptId = static_cast<int32_t>(s_.config.defaultPromptId);
}

StreamingNemotronMultilingualAsrManager::~StreamingNemotronMultilingualAsrManager() = default;

NemotronMultilingualStreamingConfig StreamingNemotronMultilingualAsrManager::config() const {
    std::lock_guard lock(mutex_);
    return s_.config;
}

MLModelConfiguration StreamingNemotronMultilingualAsrManager::mlConfiguration() const {
    std::lock_guard lock(mutex_);
    return s_.mlConfiguration;
}

StreamingNemotronMultilingualAsrManager::State StreamingNemotronMultilingualAsrManager::snapshot() const {
    std::lock_guard lock(mutex_);
    return s_;
}

// MARK: - Language, prompt and forced prefix

void StreamingNemotronMultilingualAsrManager::setLanguage(const std::optional<std::string>& language) {
    std::lock_guard lock(mutex_);
    const int64_t id = s_.config.promptId(language ? std::optional<std::string_view>(*language) : std::nullopt);
    // The table's ids were not checked on reading; one beyond 32 bits cannot reach the encoder.
    if (!NemotronMultilingualStreamingConfig::fits32Bits(id)) {
        logger_.error("Prompt id " + std::to_string(id) + " for language " + language.value_or("auto") + " does not fit in 32 bits; ignoring");
        return;
    }
    s_.currentPromptId = static_cast<int32_t>(id);
    s_.currentLanguageCode = language;
    logger_.info("Prompt id set to " + std::to_string(id) + " for language " + language.value_or("auto"));
    seedForcedPrefixLogged();
}

void StreamingNemotronMultilingualAsrManager::setPromptId(int64_t id) {
    std::lock_guard lock(mutex_);
    if (!NemotronMultilingualStreamingConfig::fits32Bits(id)) throw ASRError::processingFailed("Prompt id " + std::to_string(id) + " does not fit in 32 bits");
    s_.currentPromptId = static_cast<int32_t>(id);
}

int64_t StreamingNemotronMultilingualAsrManager::promptId() const {
    std::lock_guard lock(mutex_);
    return s_.currentPromptId;
}

void StreamingNemotronMultilingualAsrManager::setForcedPrefix(bool enabled) {
    std::lock_guard lock(mutex_);
    s_.useForcedPrefix = enabled;
    logger_.info(std::string("Forced prefix ") + (enabled ? "enabled" : "disabled"));
    if (enabled) seedForcedPrefixLogged();
}

bool StreamingNemotronMultilingualAsrManager::forcedPrefixEnabled() const {
    std::lock_guard lock(mutex_);
    return s_.useForcedPrefix;
}

void StreamingNemotronMultilingualAsrManager::setPartialCallback(std::function<void(const std::string&)> callback) {
    std::lock_guard lock(mutex_);
    s_.partialCallback = std::move(callback);
}

void StreamingNemotronMultilingualAsrManager::setAppendTerminalPunctuation(bool append) {
    std::lock_guard lock(mutex_);
    s_.appendTerminalPunctuation = append;
}

bool StreamingNemotronMultilingualAsrManager::appendTerminalPunctuation() const {
    std::lock_guard lock(mutex_);
    return s_.appendTerminalPunctuation;
}

std::optional<std::string> StreamingNemotronMultilingualAsrManager::detectedLanguage() const {
    std::lock_guard lock(mutex_);
    return s_.firstDetectedLanguage;
}

void StreamingNemotronMultilingualAsrManager::seedForcedPrefixLogged() {
    try {
        applyForcedPrefixIfNeeded();
    } catch (const std::exception& e) {
        logger_.error(std::string("Forced prefix seeding failed: ") + e.what());
    }
}

void StreamingNemotronMultilingualAsrManager::applyForcedPrefixIfNeeded() {
    if (!s_.useForcedPrefix || !s_.currentLanguageCode || !s_.tokenizer || !s_.decoder || !s_.hState || !s_.cState) return;
    const std::string& code = *s_.currentLanguageCode;
    const auto tag = s_.tokenizer->langTagTokenId(code);
    if (!tag) {
        logger_.info("Forced prefix: no lang-tag token for " + code + "; skipping seed");
        return;
    }
    if (!NemotronMultilingualStreamingConfig::fits32Bits(*tag)) throw ASRError::processingFailed("Language tag id " + std::to_string(*tag) + " does not fit in 32 bits");
    const MLDictionaryFeatureProvider input(MLArrayMap{
        {"token", multilingualInt32Array({1, 1}, *tag)}, {"token_length", multilingualInt32Array({1}, 1)}, {"h_in", s_.hState}, {"c_in", s_.cState}});
    const auto output = s_.decoder->prediction(input, MLPredictionOptions{});
    auto h = output->multiArray("h_out");
    auto c = output->multiArray("c_out");
    if (!h || !c) {
        logger_.warning("Forced prefix: decoder did not return h_out/c_out; skipping");
        return;
    }
    s_.hState = std::move(h);
    s_.cState = std::move(c);
    s_.lastToken = static_cast<int32_t>(*tag);
    if (!s_.firstDetectedLanguage) s_.firstDetectedLanguage = code;
    logger_.info("Forced prefix: seeded decoder with lang-tag token id " + std::to_string(*tag) + " for " + code);
}

// MARK: - Stream state

void StreamingNemotronMultilingualAsrManager::resetStates() {
    std::lock_guard lock(mutex_);
    resetStatesLocked();
}

void StreamingNemotronMultilingualAsrManager::resetStatesLocked() {
    resetStatesForRescue();
    resetRescueState();
}

void StreamingNemotronMultilingualAsrManager::reset() noexcept {
    std::lock_guard lock(mutex_);
    resetLocked();
}

void StreamingNemotronMultilingualAsrManager::resetLocked() noexcept {
    s_.audioBuffer.clear();
    s_.accumulatedTokenIds.clear();
    s_.accumulatedTokenTimings.clear();
    s_.lastFinishTokenTimings.clear();
    s_.processedChunks = 0;
    s_.absoluteFrameBase = 0;
    s_.audioBufferOffset = 0;
    s_.firstDetectedLanguage.reset();
    if (s_.vocabularyBias) s_.vocabularyBias->resetMatchState();
    try {
        resetStatesLocked();
    } catch (const std::exception& e) {
        logger_.error(std::string("Failed to reset states: ") + e.what());
    }
    seedForcedPrefixLogged();
}

void StreamingNemotronMultilingualAsrManager::cleanup() noexcept {
    std::lock_guard lock(mutex_);
    resetLocked();
    s_.melExtractor.reset();
    s_.prefetchMelExtractor.reset();
    s_.encoder.reset();
    s_.decoder.reset();
    s_.joint.reset();
    s_.tokenizer.reset();
    s_.cacheChannel.reset();
    s_.cacheTime.reset();
    s_.cacheLen.reset();
    s_.melCache.reset();
    s_.hState.reset();
    s_.cState.reset();
    logger_.info("StreamingNemotronMultilingualAsrManager resources cleaned up");
}

// MARK: - Model bundles, compute units, prediction options

fs::path StreamingNemotronMultilingualAsrManager::locateModelBundle(const fs::path& folder, const std::string& compiled,
                                                                    const std::string& uncompiled, const AppLogger& logger) {
    std::error_code error;
    if (fs::exists(folder / compiled, error)) return folder / compiled;
    if (!fs::exists(folder / uncompiled, error))
        throw ASRError::processingFailed("Could not find " + compiled + " or " + uncompiled + " in " + folder.string());
    const std::string cacheName = fs::path(uncompiled).stem().string() + ".mlmodelc";
    const fs::path cache = folder / cacheName;
    if (fs::exists(cache, error)) return cache;
    logger.info("Compiling " + uncompiled + " to .mlmodelc (first run only)...");
    const fs::path temporary = MLModel::compileModel(folder / uncompiled);
    // The compiled copy goes into the folder under a name of its own and is renamed into place
    // in one step, so a recogniser loading the same folder meanwhile never sees half a bundle;
    // when another one got there first, its bundle is used.
    std::string pattern = (folder / ("." + cacheName + ".partial-XXXXXX")).string();
    std::string why;
    if (!::mkdtemp(pattern.data())) {
        why = std::error_code(errno, std::generic_category()).message();
    } else {
        const fs::path staging = fs::path(pattern) / cacheName;
        fs::copy(temporary, staging, fs::copy_options::recursive, error);
        if (!error) fs::rename(staging, cache, error);
        const bool placed = !error;
        std::error_code probe;
        const bool lost = error && fs::exists(cache, probe);
        if (error) why = error.message();
        std::error_code ignored;
        fs::remove_all(pattern, ignored);
        if (placed || lost) {
            fs::remove_all(temporary.parent_path(), ignored);
            return cache;
        }
    }
    logger.warning("Could not cache compiled model next to .mlpackage (" + why + "); using temp path.");
    return temporary;
}

MLModelConfiguration StreamingNemotronMultilingualAsrManager::computeUnitOverride(std::string_view name, const MLModelConfiguration& base,
                                                                                  const AppLogger& logger) {
    const auto value = multilingualVariable(std::string(name).c_str());
    if (!value) return base;
    const std::string upper = daxel::Text::uppercased(*value);
    struct Choice {
        std::string_view text;
        MLComputeUnits units;
    };
    static constexpr Choice choices[] = {{"CPU", MLComputeUnits::cpuOnly},
                                         {"CPU_ONLY", MLComputeUnits::cpuOnly},
                                         {"CPU_AND_GPU", MLComputeUnits::cpuAndGPU},
                                         {"ALL", MLComputeUnits::all},
                                         {"CPU_AND_NE", MLComputeUnits::cpuAndNeuralEngine}};
    for (const auto& choice : choices) {
        if (choice.text != upper) continue;
        MLModelConfiguration configuration;
        configuration.computeUnits = choice.units;
        logger.info(std::string(name) + "=" + upper + " \u2192 MLComputeUnits." + std::to_string(static_cast<int64_t>(choice.units)));
        return configuration;
    }
    logger.warning("Unknown value for " + std::string(name) + ": " + upper + "; ignoring");
    return base;
}

const std::set<std::string, std::less<>>& StreamingNemotronMultilingualAsrManager::loopbackOutputNames() {
    static const std::set<std::string, std::less<>> names{"h_out", "c_out", "cache_channel_out", "cache_time_out", "cache_len_out",
                                                          "mel_cache_out"};
    return names;
}

std::optional<MLPredictionOptions> StreamingNemotronMultilingualAsrManager::makePredictionOptions(const std::shared_ptr<MLModel>& model) {
    if (!model) return std::nullopt;
    MLPredictionOptions options;
    for (const auto& output : model->modelDescription().outputs) {
        if (loopbackOutputNames().contains(output.name) || output.type != MLFeatureType::multiArray) continue;
        const auto& shape = output.multiArrayConstraint.shape;
        bool fixed = true;
        for (int64_t d : shape) fixed = fixed && d >= 1;
        if (!fixed) continue;
        try {
            options.outputBackings.emplace(output.name, MLMultiArray::make(shape, output.multiArrayConstraint.dataType));
        } catch (const std::exception&) {
        }
    }
    if (options.outputBackings.empty()) return std::nullopt;
    return options;
}

// MARK: - Vocabulary bias

bool StreamingNemotronMultilingualAsrManager::biasLogFlag(const std::optional<std::string>& value) {
    return value && !value->empty() && *value != "0" && daxel::Text::lowercased(*value) != "false";
}

bool StreamingNemotronMultilingualAsrManager::nemotronBiasLogEnabled() {
    static const bool enabled = biasLogFlag(multilingualVariable("TEGLOAUDIO_BIAS_LOG"));
    return enabled;
}

void StreamingNemotronMultilingualAsrManager::setCustomVocabulary(std::vector<CustomVocabularyTerm> terms) {
    std::lock_guard lock(mutex_);
    s_.vocabularyTerms = std::move(terms);
    rebuildVocabularyBias();
}

bool StreamingNemotronMultilingualAsrManager::vocabularyBiasPrefersLogits() const {
    std::lock_guard lock(mutex_);
    return s_.vocabularyBias && (s_.decoderJoint || (s_.decoder && s_.joint));
}

void StreamingNemotronMultilingualAsrManager::rebuildVocabularyBias() {
    if (s_.vocabularyTerms.empty() || !s_.tokenizer) {
        s_.vocabularyBias.reset();
        return;
    }
    if (!s_.decoderJointNoEncProj && s_.decoderJointArgmax && !s_.decoderJoint && !(s_.decoder && s_.joint)) {
        loadLogitsStepDecoderForVocabulary();
        if (!s_.decoderJoint) {
            s_.vocabularyBias.reset();
            logger_.error(
                "Custom vocabulary requires a logits-producing step decoder, but only the fused-argmax (decoder_joint_argmax) asset is "
                "loaded. Vocabulary biasing is DISABLED. Ship the decoder_joint_noencproj or decoder_joint asset to enable it.");
            return;
        }
    }
    int64_t heavy = 0;
    for (const auto& term : s_.vocabularyTerms)
        if (term.weight() && *term.weight() > 6.0f) ++heavy;
    if (heavy > 0)
        logger_.warning("Custom vocabulary: " + std::to_string(heavy) +
                        " term(s) with weight > 6.0 use the 4.5 default instead (a weight that large is a CTC rescoring value, not a "
                        "per-token logit bonus)");
    std::map<int64_t, std::string> pieces;
    for (const auto& [id, piece] : s_.tokenizer->base().vocabulary())
        if (id >= 0 && id < s_.config.vocabSize) pieces.emplace(id, piece);
    s_.vocabularyBias = NemotronVocabularyBias::make(s_.vocabularyTerms, pieces, defaultBoost);
    if (!s_.vocabularyBias) {
        logger_.warning("Custom vocabulary: no usable terms after length/weight guards");
        return;
    }
    if (!s_.decoderJointNoEncProj && s_.decoderJointArgmax)
        logger_.info(
            "Custom vocabulary active: preferring the logits-producing step decoder over the fused-argmax (decoder_joint_argmax) asset "
            "so emissions can be biased");
}

void StreamingNemotronMultilingualAsrManager::loadLogitsStepDecoderForVocabulary() {
    if (s_.decoderJoint || !s_.modelDirectory) return;
    const fs::path& folder = *s_.modelDirectory;
    std::error_code error;
    if (!fs::exists(folder / "decoder_joint.mlmodelc", error) && !fs::exists(folder / "decoder_joint.mlpackage", error)) return;
    try {
        const fs::path bundle = locateModelBundle(folder, "decoder_joint.mlmodelc", "decoder_joint.mlpackage", logger_);
        s_.decoderJoint = MLModel::load(bundle, s_.mlConfiguration);
        logger_.info("Loaded decoder_joint for custom vocabulary \u2014 the fused-argmax (B2) path exposes no logits, so biased decoding uses B1");
    } catch (const std::exception& e) {
        logger_.warning("Custom vocabulary: failed to load decoder_joint from " + folder.string() + ": " + e.what());
    }
}

int64_t StreamingNemotronMultilingualAsrManager::selectToken(const MLMultiArray& logits) {
    // The logits are read in place when they are one dense float block, as models give them.
    std::vector<float> gathered;
    const float* values = nullptr;
    const auto n = static_cast<size_t>(logits.count());
    if (logits.dataType() == DT::float32 && logits.isContiguous()) {
        values = static_cast<const float*>(logits.dataPointer());
    } else {
        gathered.resize(n);
        for (size_t i = 0; i < n; ++i) gathered[i] = static_cast<float>(logits[static_cast<int64_t>(i)]);
        values = gathered.data();
    }
    return selectTokenFromValues(values, n);
}

int64_t StreamingNemotronMultilingualAsrManager::selectTokenFromValues(const float* values, size_t n) {
    float largest = 0;
    size_t argmax = 0;
    vector::maxvi(values, n, largest, argmax);
    const auto a = static_cast<int64_t>(argmax);
    if (!s_.vocabularyBias) return a;
    const auto& candidates = s_.vocabularyBias->candidates();
    if (candidates.empty()) return a;
    float best = n > 0 ? values[argmax] : largest;
    int64_t chosen = a;
    for (const auto& candidate : candidates) {
        if (candidate.tokenId < 0 || static_cast<size_t>(candidate.tokenId) >= n) continue;
        const float v = values[candidate.tokenId] + candidate.boost;
        if (best < v) {
            best = v;
            chosen = candidate.tokenId;
        }
    }
    if (chosen == a) return a;
    if (nemotronBiasLogEnabled()) {
        const auto label = [&](int64_t id) {
            if (!s_.tokenizer) return std::string("?");
            return s_.tokenizer->rawToken(id).value_or("?");
        };
        const std::string from = a == s_.config.blankIdx ? "<blank>" : label(a);
        LogSystem::current()->writeStandardError("bias-flip: '" + from + "'(" + multilingualTraceNumber(values[argmax]) + ") -> '" + label(chosen) +
                                                 "'(" + multilingualTraceNumber(values[chosen]) + ")\n");
    }
    return chosen;
}

// MARK: - Loading

void StreamingNemotronMultilingualAsrManager::loadModels(const fs::path& folder) {
    std::lock_guard lock(mutex_);
    loadFolder(folder);
}

void StreamingNemotronMultilingualAsrManager::loadFolder(const fs::path& folder) {
    const std::string path = folder.string();
    logger_.info("Loading Nemotron multilingual CoreML models from " + path + "...");
    const fs::path metadata = folder / "metadata.json";
    std::error_code error;
    if (!fs::exists(metadata, error)) {
        s_.modelDirectory = folder;
        throw ASRError::processingFailed("metadata.json not found at " + metadata.string() +
                                         ". The multilingual variant requires it for prompt_dictionary and lang_tag_token_ids.");
    }
    const NemotronMultilingualStreamingConfig loaded = [&] {
        try {
            return NemotronMultilingualStreamingConfig(metadata);
        } catch (...) {
            s_.modelDirectory = folder;
            throw;
        }
    }();
    // Metadata this recogniser cannot run is refused before anything changes.
    loaded.validateForRecogniser();
    s_.modelDirectory = folder;
    // A second load starts from no models: none of an earlier folder may decode with this one's.
    s_.encoder.reset();
    s_.decoder.reset();
    s_.joint.reset();
    s_.decoderJoint.reset();
    s_.decoderJointArgmax.reset();
    s_.decoderJointNoEncProj.reset();
    s_.jointNoEncProjBatched.reset();
    s_.encoderState.reset();
    s_.jointNoEncProjBatchedK = State().jointNoEncProjBatchedK;
    s_.config = loaded;
    s_.lastToken = static_cast<int32_t>(s_.config.blankIdx);
    s_.currentPromptId = static_cast<int32_t>(s_.config.defaultPromptId);
    logger_.info("Loaded multilingual config: " + std::to_string(s_.config.chunkMs) + "ms chunks, vocab=" +
                 std::to_string(s_.config.vocabSize) + ", " + std::to_string(s_.config.numPrompts) +
                 " prompts, default=" + std::to_string(s_.config.defaultPromptId));
    s_.melExtractor = NemotronMelExtractor::english(s_.config.melFeatures);
    s_.prefetchMelExtractor = NemotronMelExtractor::english(s_.config.melFeatures);

    const fs::path encoderBundle = locateModelBundle(folder, "encoder.mlmodelc", "encoder.mlpackage", logger_);
    s_.encoder = MLModel::load(encoderBundle, computeUnitOverride("TEGLOAUDIO_ENCODER_CU", s_.mlConfiguration, logger_));
    checkEncoderWidths(s_.config, *s_.encoder);
    if (!s_.encoder->modelDescription().states.empty()) {
        s_.encoderState = s_.encoder->makeState();
        logger_.info("Loaded stateful encoder (MLState cache) \u2014 using ANE-resident cache path");
    }

    const auto optional = [&](std::shared_ptr<MLModel>& slot, const std::string& name, const char* variable,
                              std::string_view logLine) {
        const std::string compiled = name + ".mlmodelc", package = name + ".mlpackage";
        if (!fs::exists(folder / compiled, error) && !fs::exists(folder / package, error)) return;
        const fs::path bundle = locateModelBundle(folder, compiled, package, logger_);
        slot = MLModel::load(bundle, variable ? computeUnitOverride(variable, s_.mlConfiguration, logger_) : s_.mlConfiguration);
        if (!logLine.empty()) logger_.info(logLine);
    };
    optional(s_.decoder, "decoder", "TEGLOAUDIO_DECODER_CU", "");
    optional(s_.joint, "joint", "TEGLOAUDIO_JOINT_CU", "");
    optional(s_.decoderJointArgmax, "decoder_joint_argmax", "TEGLOAUDIO_DECODERJOINT_CU",
             "Loaded decoder_joint_argmax \u2014 using triple-fusion inner-loop path");
    if (!s_.decoderJointArgmax)
        optional(s_.decoderJointNoEncProj, "decoder_joint_noencproj", nullptr,
                 "Loaded decoder_joint_noencproj \u2014 using B3+B1 inner-loop path");
    if (!s_.decoderJointArgmax && !s_.decoderJointNoEncProj)
        optional(s_.decoderJoint, "decoder_joint", nullptr, "Loaded decoder_joint \u2014 using merged inner-loop path");
    optional(s_.jointNoEncProjBatched, "joint_noencproj_batched", "TEGLOAUDIO_JOINT_BATCHED_CU",
             "Loaded joint_noencproj_batched \u2014 smart speculative-blank path available");

    if (s_.jointNoEncProjBatched)
        if (const auto k = multilingualBatchedJointK(*s_.jointNoEncProjBatched)) {
            s_.jointNoEncProjBatchedK = *k;
            logger_.info("Speculative blanks K = " + std::to_string(*k) + " (from joint_noencproj_batched encoder_proj input shape)");
        }

    const auto speculative = multilingualVariable("TEGLOAUDIO_ENABLE_SMART_SPECULATIVE");
    const std::string lowered = speculative ? daxel::Text::lowercased(*speculative) : "";
    if (speculative && (lowered == "0" || lowered == "false" || lowered == "no")) {
        logger_.info("Speculative blanks: explicitly disabled via TEGLOAUDIO_ENABLE_SMART_SPECULATIVE=" + *speculative);
    } else if (!s_.jointNoEncProjBatched) {
        const std::string line = "Speculative blanks: assets missing (joint_noencproj_batched.mlpackage); falling back to legacy inner loop";
        if (speculative) logger_.warning(line);
        else logger_.info(line);
    } else {
        logger_.info("Speculative blanks: enabled (default-on; assets present; K=" + std::to_string(s_.jointNoEncProjBatchedK) + ")");
    }

    s_.tokenizer = std::make_shared<const NemotronMultilingualTokenizer>(folder / "tokenizer.json", s_.config.langTagTokenIds);
    rebuildVocabularyBias();
    resetStatesLocked();
    makePredictionOptionsAndStepBuffers();
    warmupModelsLocked();
    logger_.info("Nemotron multilingual models loaded successfully (" + std::to_string(s_.config.chunkMs) + "ms chunks).");
}

void StreamingNemotronMultilingualAsrManager::makePredictionOptionsAndStepBuffers() {
    s_.encoderPredictionOptions = makePredictionOptions(s_.encoder);
    s_.decoderPredictionOptions = makePredictionOptions(s_.decoder);
    s_.jointPredictionOptions = makePredictionOptions(s_.joint);
    s_.decoderJointPredictionOptions = makePredictionOptions(s_.decoderJoint);
    s_.decoderJointArgmaxPredictionOptions = makePredictionOptions(s_.decoderJointArgmax);
    s_.decoderJointNoEncProjPredictionOptions = makePredictionOptions(s_.decoderJointNoEncProj);
    s_.jointNoEncProjBatchedPredictionOptions = makePredictionOptions(s_.jointNoEncProjBatched);
    const auto attempt = [](const std::function<std::shared_ptr<MLMultiArray>()>& make) -> std::shared_ptr<MLMultiArray> {
        try {
            return make();
        } catch (const std::exception&) {
            return nullptr;
        }
    };
    s_.encoderStepBuf = attempt([&] { return multilingualZeros({1, s_.config.encoderDim, 1}); });
    s_.encoderProjStepBuf = attempt([] { return multilingualZeros({1, 1, projectionWidth}); });
    if (auto token = attempt([] { return multilingualInt32Array({1, 1}, 0); })) s_.tokenInputBuf = std::move(token);
    if (auto length = attempt([] { return multilingualInt32Array({1}, 1); })) s_.tokenLenBuf = std::move(length);
}

// MARK: - Warm-up

void StreamingNemotronMultilingualAsrManager::warmupModels() {
    std::lock_guard lock(mutex_);
    warmupModelsLocked();
}

void StreamingNemotronMultilingualAsrManager::warmupModelsLocked() {
    if (!s_.encoder || !s_.cacheChannel || !s_.cacheTime || !s_.cacheLen || !s_.hState || !s_.cState) return;
    const auto quietly = [](const std::function<void()>& step) {
        try {
            step();
        } catch (const std::exception&) {
        }
    };
    quietly([&] {
        const MLDictionaryFeatureProvider input(MLArrayMap{{"mel", multilingualZeros({1, s_.config.melFeatures, s_.config.totalMelFrames})},
                                                           {"mel_length", multilingualInt32Array({1}, s_.config.totalMelFrames)},
                                                           {"prompt_id", multilingualInt32Array({1}, s_.currentPromptId)},
                                                           {"cache_channel", s_.cacheChannel},
                                                           {"cache_time", s_.cacheTime},
                                                           {"cache_len", s_.cacheLen}});
        s_.encoder->prediction(input, MLPredictionOptions{});
    });
    std::shared_ptr<MLMultiArray> token, length, encoderStep;
    try {
        token = multilingualInt32Array({1, 1}, s_.config.blankIdx);
        length = multilingualInt32Array({1}, 1);
        encoderStep = multilingualZeros({1, s_.config.encoderDim, 1});
    } catch (const std::exception&) {
        return;
    }
    const MLArrayMap step{{"token", token}, {"token_length", length}, {"h_in", s_.hState}, {"c_in", s_.cState}, {"encoder", encoderStep}};
    if (s_.decoderJointArgmax || s_.decoderJoint) {
        const auto& fused = s_.decoderJointArgmax ? s_.decoderJointArgmax : s_.decoderJoint;
        quietly([&] { fused->prediction(MLDictionaryFeatureProvider(step), MLPredictionOptions{}); });
    } else if (s_.decoder && s_.joint) {
        quietly([&] { s_.decoder->prediction(MLDictionaryFeatureProvider(step), MLPredictionOptions{}); });
        quietly([&] {
            s_.joint->prediction(MLDictionaryFeatureProvider(MLArrayMap{{"encoder", encoderStep}, {"decoder", multilingualZeros({1, projectionWidth, 1})}}),
                                 MLPredictionOptions{});
        });
    }
    if (s_.jointNoEncProjBatched) {
        quietly([&] {
            const MLDictionaryFeatureProvider input(MLArrayMap{{"encoder_proj", multilingualZeros({1, s_.jointNoEncProjBatchedK, projectionWidth})},
                                                               {"decoder", multilingualZeros({1, projectionWidth, 1})}});
            s_.jointNoEncProjBatched->prediction(input, s_.jointNoEncProjBatchedPredictionOptions.value_or(MLPredictionOptions{}));
        });
    }
    logger_.info("Model warm-up complete");
}

// MARK: - Audio intake and segment results

void StreamingNemotronMultilingualAsrManager::appendAudio(const PCMBuffer& buffer) {
    std::lock_guard lock(mutex_);
    StreamingAsrUtils::appendAudio(buffer, audioConverter_, s_.audioBuffer);
}

std::string StreamingNemotronMultilingualAsrManager::process(const PCMBuffer& audioBuffer) {
    std::lock_guard lock(mutex_);
    return processLocked(audioConverter_.resampleBuffer(audioBuffer));
}

std::string StreamingNemotronMultilingualAsrManager::process(const std::vector<float>& samples) {
    std::lock_guard lock(mutex_);
    return processLocked(samples);
}

void StreamingNemotronMultilingualAsrManager::requireDecodePath() const {
    if (!s_.melExtractor || !s_.encoder || !(s_.decoderJoint || s_.decoderJointNoEncProj || s_.decoderJointArgmax || (s_.decoder && s_.joint)))
        throw ASRError::notInitialized();
}

std::string StreamingNemotronMultilingualAsrManager::processLocked(const std::vector<float>& samples) {
    requireDecodePath();
    s_.audioBuffer.insert(s_.audioBuffer.end(), samples.begin(), samples.end());
    const auto n = static_cast<size_t>(s_.config.chunkSamples());
    while (s_.audioBuffer.size() - static_cast<size_t>(s_.audioBufferOffset) >= n) {
        const auto at = s_.audioBuffer.begin() + static_cast<std::ptrdiff_t>(s_.audioBufferOffset);
        const std::vector<float> chunk(at, at + static_cast<std::ptrdiff_t>(n));
        std::optional<std::vector<float>> next;
        if (s_.audioBuffer.size() - static_cast<size_t>(s_.audioBufferOffset) >= 2 * n)
            next.emplace(at + static_cast<std::ptrdiff_t>(n), at + static_cast<std::ptrdiff_t>(2 * n));
        decodeTrackedChunk(chunk, next);
        s_.audioBufferOffset += static_cast<int64_t>(n);
        // The consumed head is dropped in one move once more than sixteen chunks of it collected.
        if (static_cast<size_t>(s_.audioBufferOffset) > 16 * n) {
            s_.audioBuffer.erase(s_.audioBuffer.begin(), s_.audioBuffer.begin() + static_cast<std::ptrdiff_t>(s_.audioBufferOffset));
            s_.audioBufferOffset = 0;
        }
    }
    return "";
}

void StreamingNemotronMultilingualAsrManager::decodeTrackedChunk(const std::vector<float>& chunk, const std::optional<std::vector<float>>& next) {
    const bool tracking = blankRescueEnabled() && rescueRmsThreshold() > 0 && !s_.inBlankRescue;
    const int64_t start = s_.rescueFrameCursor;
    processChunkLocked(chunk, next);
    if (!tracking) return;
    s_.rescueFrameCursor += static_cast<int64_t>(chunk.size()) / 1280;
    updateRescueSpans(chunk, start);
}

std::string StreamingNemotronMultilingualAsrManager::getPartialTranscript() {
    std::lock_guard lock(mutex_);
    if (!s_.tokenizer) return "";
    auto decoded = s_.tokenizer->decode(s_.accumulatedTokenIds);
    if (!s_.firstDetectedLanguage) s_.firstDetectedLanguage = decoded.detectedLanguage;
    return std::move(decoded.text);
}

std::string StreamingNemotronMultilingualAsrManager::finish() {
    std::lock_guard lock(mutex_);
    return finishLocked();
}

StreamingNemotronMultilingualAsrManager::FinishedSegment StreamingNemotronMultilingualAsrManager::finishWithTokenTimings() {
    std::lock_guard lock(mutex_);
    std::string text = finishLocked();
    return {std::move(text), s_.lastFinishTokenTimings};
}

std::string StreamingNemotronMultilingualAsrManager::finishLocked() {
    requireDecodePath();
    if (!s_.tokenizer) throw ASRError::notInitialized();
    // Every whole chunk still waiting (after appendAudio, or a process call that failed) is
    // decoded before the padded rest, so no appended speech is dropped.
    processLocked({});
    const auto n = static_cast<size_t>(s_.config.chunkSamples());
    const size_t remaining = s_.audioBuffer.size() - static_cast<size_t>(s_.audioBufferOffset);
    if (remaining > 0) {
        s_.audioBuffer.resize(static_cast<size_t>(s_.audioBufferOffset) + n, 0.0f);
        const auto at = s_.audioBuffer.begin() + static_cast<std::ptrdiff_t>(s_.audioBufferOffset);
        decodeTrackedChunk(std::vector<float>(at, at + static_cast<std::ptrdiff_t>(n)), std::nullopt);
        s_.audioBuffer.clear();
        s_.audioBufferOffset = 0;
    }
    if (blankRescueEnabled() && rescueRmsThreshold() > 0 && s_.rescueSpanOpen) closeSpanAndMaybeRescue();
    auto decoded = s_.tokenizer->decode(s_.accumulatedTokenIds);
    if (!s_.firstDetectedLanguage) s_.firstDetectedLanguage = decoded.detectedLanguage;
    s_.lastFinishTokenCount = static_cast<int64_t>(s_.accumulatedTokenIds.size());
    s_.lastFinishDetectedLanguage = s_.firstDetectedLanguage;
    s_.lastFinishProcessedChunks = s_.processedChunks;
    s_.lastFinishTokenTimings = s_.accumulatedTokenTimings;
    s_.accumulatedTokenIds.clear();
    s_.accumulatedTokenTimings.clear();
    if (s_.vocabularyBias) s_.vocabularyBias->resetMatchState();
    if (s_.appendTerminalPunctuation) return tidyTerminalPunctuation(decoded.text, s_.lastFinishDetectedLanguage);
    return std::move(decoded.text);
}

std::vector<TokenTiming> StreamingNemotronMultilingualAsrManager::getTokenTimings() {
    std::lock_guard lock(mutex_);
    return s_.accumulatedTokenTimings;
}

StreamingNemotronMultilingualAsrManager::DecodeStats StreamingNemotronMultilingualAsrManager::lastDecodeStats() const {
    std::lock_guard lock(mutex_);
    return {s_.lastFinishTokenCount, s_.lastFinishDetectedLanguage, s_.lastFinishProcessedChunks};
}

std::string StreamingNemotronMultilingualAsrManager::tidyTerminalPunctuation(std::string_view text, const std::optional<std::string>& language) {
    const std::string_view trimmed = daxel::Text::trimmingWhiteSpace(text);
    if (trimmed.empty()) return std::string(text);
    const std::string_view first = daxel::Text::graphemePrefix(trimmed, 1);
    std::string tidied = daxel::Text::uppercased(first);
    tidied.append(trimmed.substr(first.size()));
    const auto characters = daxel::Text::graphemes(tidied);
    static constexpr std::string_view endings[] = {".", "!", "?", "\u3002", "\uFF01", "\uFF1F", "\u2026"};
    if (std::find(std::begin(endings), std::end(endings), characters.back()) != std::end(endings)) return tidied;
    const bool cjk = language && (language->starts_with("zh") || language->starts_with("ja"));
    tidied += cjk ? "\u3002" : ".";
    return tidied;
}

}  // namespace teglo
