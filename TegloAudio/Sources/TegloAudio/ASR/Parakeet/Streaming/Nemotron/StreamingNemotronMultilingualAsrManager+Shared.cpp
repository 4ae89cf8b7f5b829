// The shared preloaded model set and the download of a language variant.

#include <fstream>
#include <mutex>
#include <sstream>

#include "DaxelCore/Support/JSONValue.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/EncoderCacheManager.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"

namespace teglo {

namespace fs = std::filesystem;

namespace {

/// Loads a package compiled afresh into a temporary folder, removed once the model is in.
std::shared_ptr<MLModel> multilingualCompileAndLoad(const fs::path& package, const MLModelConfiguration& configuration) {
    const fs::path compiled = MLModel::compileModel(package);
    std::error_code ignored;
    try {
        auto model = MLModel::load(compiled, configuration);
        fs::remove_all(compiled.parent_path(), ignored);
        return model;
    } catch (...) {
        fs::remove_all(compiled.parent_path(), ignored);
        throw;
    }
}

std::shared_ptr<MLModel> multilingualLoadShared(const fs::path& directory, const std::string& compiledName, const std::string& packageName,
                                    const MLModelConfiguration& configuration) {
    std::error_code error;
    if (fs::exists(directory / compiledName, error)) return MLModel::load(directory / compiledName, configuration);
    if (fs::exists(directory / packageName, error)) return multilingualCompileAndLoad(directory / packageName, configuration);
    throw ASRError::processingFailed("Neither " + compiledName + " nor " + packageName + " found in " + directory.string());
}

}  // namespace

// MARK: - Preload

SharedNemotronMultilingualModels StreamingNemotronMultilingualAsrManager::preloadShared(const fs::path& directory,
                                                                                        const std::optional<MLModelConfiguration>& configuration) {
    const AppLogger logger("NemotronMultilingualStreaming");
    SharedNemotronMultilingualModels set;
    set.mlConfiguration = configuration.value_or(MLModelConfigurationUtils::defaultConfiguration(MLComputeUnits::cpuAndNeuralEngine));
    const std::string path = directory.string();
    logger.info("Preloading shared Nemotron multilingual models from " + path + "...");
    const fs::path metadata = directory / "metadata.json";
    std::error_code error;
    if (!fs::exists(metadata, error)) throw ASRError::processingFailed("metadata.json not found at " + metadata.string() + ".");
    set.config = NemotronMultilingualStreamingConfig(metadata);
    set.config.validateForRecogniser();
    logger.info("Loaded multilingual config: " + std::to_string(set.config.chunkMs) + "ms chunks, vocab=" +
                std::to_string(set.config.vocabSize) + ", " + std::to_string(set.config.numPrompts) + " prompts");

    set.encoder = multilingualLoadShared(directory, "encoder.mlmodelc", "encoder.mlpackage", set.mlConfiguration);
    checkEncoderWidths(set.config, *set.encoder);
    set.encoderIsStateful = !set.encoder->modelDescription().states.empty();
    if (set.encoderIsStateful) logger.info("Encoder has MLState \u2014 per-stream state will be allocated on consumer init");

    const auto optional = [&](std::shared_ptr<MLModel>& slot, const std::string& name, const MLModelConfiguration& units) {
        const std::string compiled = name + ".mlmodelc", package = name + ".mlpackage";
        if (fs::exists(directory / compiled, error)) {
            slot = MLModel::load(directory / compiled, units);
            logger.info("Loaded shared " + compiled);
        } else if (fs::exists(directory / package, error)) {
            slot = multilingualCompileAndLoad(directory / package, units);
            logger.info("Compiled + loaded shared " + package);
        }
    };
    optional(set.decoder, "decoder", set.mlConfiguration);
    optional(set.joint, "joint", set.mlConfiguration);
    optional(set.decoderJointArgmax, "decoder_joint_argmax", set.mlConfiguration);
    optional(set.decoderJointNoEncProj, "decoder_joint_noencproj", set.mlConfiguration);
    optional(set.decoderJoint, "decoder_joint", set.mlConfiguration);
    const MLModelConfiguration batchedUnits = computeUnitOverride("TEGLOAUDIO_JOINT_BATCHED_CU", set.mlConfiguration, logger);
    optional(set.jointNoEncProjBatched, "joint_noencproj_batched", batchedUnits);

    const bool fused = set.decoderJoint || set.decoderJointArgmax || set.decoderJointNoEncProj;
    const bool barePair = set.decoder && set.joint;
    if (!fused && !barePair)
        throw ASRError::processingFailed("No decode path in " + path +
                                         ": provide a fused decoder_joint (B1/B3) or both bare decoder.mlmodelc + joint.mlmodelc.");
    if (set.jointNoEncProjBatched && !barePair)
        throw ASRError::processingFailed(
            "Speculative-blank asset joint_noencproj_batched present but bare decoder/joint missing \u2014 K=4 needs both. Either add them or "
            "remove the speculative-blank asset.");
    if (!set.jointNoEncProjBatched && !set.decoder && !set.joint)
        logger.info("Lean B1 ship: bare decoder/joint omitted; using fused decode path only.");

    set.tokenizer = std::make_shared<const NemotronMultilingualTokenizer>(directory / "tokenizer.json", set.config.langTagTokenIds);
    logger.info("Shared models preload complete \u2014 ready for N consumers");
    return set;
}

// MARK: - Adoption

void StreamingNemotronMultilingualAsrManager::loadFromShared(const SharedNemotronMultilingualModels& models) {
    std::lock_guard lock(mutex_);
    // A set whose ids do not fit this recogniser's 32-bit fields is refused before anything changes.
    models.config.validateForRecogniser();
    if (!models.encoder) throw ASRError::processingFailed("The shared model set has no encoder");
    s_.mlConfiguration = models.mlConfiguration;
    s_.config = models.config;
    s_.lastToken = static_cast<int32_t>(s_.config.blankIdx);
    s_.currentPromptId = static_cast<int32_t>(s_.config.defaultPromptId);
    s_.melExtractor = NemotronMelExtractor::english(s_.config.melFeatures);
    s_.prefetchMelExtractor = NemotronMelExtractor::english(s_.config.melFeatures);
    s_.encoder = models.encoder;
    s_.decoder = models.decoder;
    s_.joint = models.joint;
    s_.decoderJoint = models.decoderJoint;
    s_.decoderJointArgmax = models.decoderJointArgmax;
    s_.decoderJointNoEncProj = models.decoderJointNoEncProj;
    s_.jointNoEncProjBatched = models.jointNoEncProjBatched;
    s_.tokenizer = models.tokenizer;
    if (s_.jointNoEncProjBatched) {
        const MLFeatureDescription* input = s_.jointNoEncProjBatched->modelDescription().input("encoder_proj");
        if (input && input->multiArrayConstraint.shape.size() >= 2 && input->multiArrayConstraint.shape[1] > 0)
            s_.jointNoEncProjBatchedK = input->multiArrayConstraint.shape[1];
    }
    // A state of an earlier set's encoder cannot serve this one.
    s_.encoderState = models.encoderIsStateful ? s_.encoder->makeState() : nullptr;
    resetStatesLocked();
    makePredictionOptionsAndStepBuffers();
    logger_.info("Nemotron multilingual manager initialized from shared models (" + std::to_string(s_.config.chunkMs) + "ms chunks).");
}

// MARK: - Variants

bool StreamingNemotronMultilingualAsrManager::tokenizerHasCorruptBlankEntry(const fs::path& tokenizerPath, const fs::path& metadataPath) noexcept {
    try {
        const NemotronMultilingualStreamingConfig config(metadataPath);
        std::ifstream in(tokenizerPath, std::ios::binary);
        if (!in) return false;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const daxel::JSONValue json = daxel::JSONValue::parse(bytes.str());
        const auto* object = json.objectValue();
        if (!object) return false;
        bool corrupt = false;
        for (const auto& [key, value] : *object) {
            const std::string* piece = value.stringValue();
            if (!piece) return false;
            if (*piece != "<blank>") continue;
            const auto id = Tokenizer::parseTokenId(key);
            if (id && *id != config.blankIdx) corrupt = true;
        }
        return corrupt;
    } catch (const std::exception&) {
        return false;
    }
}


std::string StreamingNemotronMultilingualAsrManager::languageDirectory(std::string_view languageCode) {
    const std::string lower = daxel::Text::lowercased(languageCode);
    for (std::string_view prefix : {"en", "es", "fr", "it", "pt", "de"})
        if (lower.starts_with(prefix)) return "latin";
    return "multilingual";
}

fs::path StreamingNemotronMultilingualAsrManager::downloadVariant(std::string_view languageCode, int64_t chunkMs,
                                                                  const std::optional<fs::path>& to,
                                                                  const DownloadProgressHandler& progressHandler,
                                                                  const ModelHub::CallOptions& options) {
    const AppLogger logger("NemotronMultilingualStreaming");
    const std::string subPath = languageDirectory(languageCode) + "/" + std::to_string(chunkMs) + "ms";
    fs::path root;
    if (to) {
        root = *to;
    } else {
        const fs::path support = daxel::DaxelPaths::applicationSupportDirectory(daxel::DaxelPaths::processEnvironment());
        if (!support.is_absolute())
            throw ASRError::processingFailed("No Application Support folder for the user to keep the multilingual models in");
        root = MLModelConfigurationUtils::defaultModelsDirectory();
    }
    const fs::path repository = root / std::string(folderName(Repo::nemotronMultilingual));
    const fs::path variant = repository / languageDirectory(languageCode) / (std::to_string(chunkMs) + "ms");
    const auto fetch = [&] {
        ModelHub::download(Repo::nemotronMultilingual, subPath, repository, DownloadConfig::default_, progressHandler,
                           [](const std::string& file) { return file.find(".mlpackage") != std::string::npos; }, options);
    };
    std::error_code error;
    if (!fs::exists(variant / "metadata.json", error)) {
        logger.info("Downloading multilingual variant " + subPath + " (.mlmodelc only)...");
        fetch();
        return variant;
    }
    const fs::path tokenizer = variant / "tokenizer.json";
    if (!tokenizerHasCorruptBlankEntry(tokenizer, variant / "metadata.json")) {
        logger.info("Using cached multilingual variant at " + variant.string());
        return variant;
    }
    logger.warning("Cached tokenizer.json at " + tokenizer.string() +
                   " has a corrupt duplicate '<blank>' entry \u2014 re-downloading the fixed file");
    const fs::path backup = variant / "tokenizer.json.corrupt";
    std::error_code ignored;
    fs::remove_all(backup, ignored);
    fs::rename(tokenizer, backup);
    try {
        fetch();
    } catch (const std::exception& e) {
        fs::rename(backup, tokenizer, ignored);
        logger.warning(std::string("Could not re-download tokenizer.json (") + e.what() + "); keeping the cached copy");
        return variant;
    }
    fs::remove_all(backup, ignored);
    logger.info("Repaired tokenizer.json for " + subPath);
    return variant;
}

SharedNemotronMultilingualModels StreamingNemotronMultilingualAsrManager::downloadAndPreloadShared(
    std::string_view languageCode, int64_t chunkMs, const std::optional<fs::path>& to, const std::optional<MLModelConfiguration>& configuration,
    const DownloadProgressHandler& progressHandler, const ModelHub::CallOptions& options) {
    const fs::path variant = downloadVariant(languageCode, chunkMs, to, progressHandler, options);
    return preloadShared(variant, configuration);
}

}  // namespace teglo
