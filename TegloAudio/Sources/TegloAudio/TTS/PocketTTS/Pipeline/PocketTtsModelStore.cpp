#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsModelStore.hpp"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/TTS/PocketTTS/Assets/PocketTtsResourceDownloader.hpp"
#include "TegloAudio/TTS/PocketTTS/PocketTTSError.hpp"
#include "TegloPlatform/Files/FileManager.hpp"

namespace teglo {

namespace fs = std::filesystem;
namespace PocketTtsNames = ModelNames::PocketTTS;
namespace Downloader = PocketTtsResourceDownloader;

namespace {

constexpr std::size_t projectionFloats = 32768;

using Clock = std::chrono::steady_clock;

std::string seconds(Clock::time_point start) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", std::chrono::duration<double>(Clock::now() - start).count());
    return text;
}

MLModelConfiguration configuration(MLComputeUnits units, std::optional<std::string> functionName = std::nullopt) {
    MLModelConfiguration config;
    config.computeUnits = units;
    config.functionName = std::move(functionName);
    return config;
}

std::string conditionerFile(PocketTtsModelPlacement placement) {
    return placement == PocketTtsModelPlacement::ane ? PocketTtsNames::condPrefillAneFile : PocketTtsNames::condPrefillFile;
}

std::string flowLMFile(PocketTtsModelPlacement placement, PocketTtsPrecision precision) {
    return placement == PocketTtsModelPlacement::ane ? std::string(PocketTtsNames::flowlmStepAneFile) : PocketTtsNames::flowlmStepFile(precision);
}

}  // namespace

PocketTtsModelStore::PocketTtsModelStore(PocketTtsLanguage language, std::optional<fs::path> directory,
                                         PocketTtsPrecision precision, PocketTtsModelPlacement placement,
                                         PocketTtsComputeUnits computeUnits, HubCallOptions hubOptions)
    : logger_("vir.erorodorav.izi", "PocketTtsModelStore"),
      language_(language),
      directory_(std::move(directory)),
      precision_(precision),
      placement_(placement),
      computeUnits_(computeUnits),
      hubOptions_(std::move(hubOptions)) {}

template <class T>
T PocketTtsModelStore::require(const std::optional<T>& field, const char* message) const {
    std::lock_guard lock(mutex_);
    if (!field) throw PocketTTSError::modelNotFound(message);
    return *field;
}

PocketTtsModelStore::Model PocketTtsModelStore::requireModel(const Model& field, const char* message) const {
    std::lock_guard lock(mutex_);
    if (!field) throw PocketTTSError::modelNotFound(message);
    return field;
}

// Every item the placement needs, so that a load that failed part-way is taken up again.
bool PocketTtsModelStore::loaded() const {
    const bool common = mimiDecoderModel_ && mimiDecoderKeysCache_ && constantsBundle_;
    if (placement_ == PocketTtsModelPlacement::aneState) return common && stateModelsStore_;
    return common && condStepModel_ && flowlmStepModel_ && flowDecoderModel_ && condLayerKeys_ && flowlmLayerKeys_;
}

void PocketTtsModelStore::loadIfNeeded() {
    {
        std::lock_guard lock(mutex_);
        if (loaded()) return;
    }
    const fs::path root = Downloader::ensureModels(language_, directory_, precision_, placement_, {}, hubOptions_);
    {
        std::lock_guard lock(mutex_);
        languageRootDirectory_ = root;
    }
    logger_.info("Loading PocketTTS CoreML models (language=" + std::string(rawValue(language_)) +
                 ", precision=" + std::string(name(precision_)) + ")...");
    // The runtime here always supports model states and multifunction bundles.
    if (placement_ == PocketTtsModelPlacement::aneState) loadStatePipeline(root);
    else loadChain(root);

    bool haveConstants;
    {
        std::lock_guard lock(mutex_);
        haveConstants = constantsBundle_.has_value();
    }
    if (!haveConstants) {
        auto bundle = PocketTtsConstantsLoader::load(root);
        std::lock_guard lock(mutex_);
        constantsBundle_ = std::move(bundle);
    }
    logger_.info("PocketTTS constants loaded");
}

PocketTtsModelStore::Model PocketTtsModelStore::loadModel(const fs::path& root, const std::string& file,
                                                          MLModelConfiguration config) const {
    return MLModel::load(root / file, config);
}

void PocketTtsModelStore::loadChain(const fs::path& root) {
    const auto start = Clock::now();
    Chain chain;
    {
        std::lock_guard lock(mutex_);
        if (condStepModel_ && flowlmStepModel_ && flowDecoderModel_ && mimiDecoderModel_)
            chain = {condStepModel_, flowlmStepModel_, flowDecoderModel_, mimiDecoderModel_};
    }
    if (!chain.conditioner) {
        const auto units = computeUnits_.resolved(placement_);
        const auto loadLogged = [&](const std::string& file, MLComputeUnits u) {
            auto model = loadModel(root, file, configuration(u));
            logger_.info("Loaded " + file + " (computeUnits=" + pocketTtsLabel(model->configuration().computeUnits) + ")");
            return model;
        };
        chain.conditioner = loadLogged(conditionerFile(placement_), units.conditioner);
        chain.flowLM = loadLogged(flowLMFile(placement_, precision_), units.flowLM);
        chain.flowDecoder = loadLogged(PocketTtsNames::flowDecoderFusedFile, units.flowDecoder);
        chain.mimiDecoder = loadLogged(PocketTtsNames::mimiDecoderFile, units.mimiDecoder);
        std::lock_guard lock(mutex_);
        condStepModel_ = chain.conditioner;
        condPrefillModel_ = chain.conditioner;
        flowlmStepModel_ = chain.flowLM;
        flowDecoderModel_ = chain.flowDecoder;
        mimiDecoderModel_ = chain.mimiDecoder;
    }

    const int64_t layers = transformerLayers(language_);
    using Kind = PocketTtsLayerKeys::ModelKind;
    bool haveLayerKeys;
    {
        std::lock_guard lock(mutex_);
        haveLayerKeys = condLayerKeys_ && flowlmLayerKeys_;
    }
    if (!haveLayerKeys) {
        if (placement_ == PocketTtsModelPlacement::gpu) {
            auto cond = PocketTtsLayerKeys::discover(chain.conditioner->modelDescription(), Kind::conditioner, layers,
                                                     PocketTtsNames::condPrefill);
            {
                std::lock_guard lock(mutex_);
                condLayerKeys_ = cond;
            }
            auto flow = PocketTtsLayerKeys::discover(chain.flowLM->modelDescription(), Kind::flowLM, layers, PocketTtsNames::flowlmStep);
            std::lock_guard lock(mutex_);
            flowlmLayerKeys_ = std::move(flow);
            condPrefillLayerKeys_ = std::move(cond);
        } else {
            std::lock_guard lock(mutex_);
            condLayerKeys_ = PocketTtsLayerKeys::aneKeys(layers, Kind::conditioner);
            flowlmLayerKeys_ = PocketTtsLayerKeys::aneKeys(layers, Kind::flowLM);
            condPrefillLayerKeys_ = condLayerKeys_;
        }
    }
    bool haveMimiKeys;
    {
        std::lock_guard lock(mutex_);
        haveMimiKeys = mimiDecoderKeysCache_.has_value();
    }
    if (!haveMimiKeys) {
        auto keys = PocketTtsMimiKeys::discover(chain.mimiDecoder->modelDescription());
        std::lock_guard lock(mutex_);
        mimiDecoderKeysCache_ = std::move(keys);
    }
    logger_.info("All PocketTTS models loaded in " + seconds(start) + "s");
}

void PocketTtsModelStore::loadStatePipeline(const fs::path& languageRoot) {
    const auto start = Clock::now();
    const MLComputeUnits units = computeUnits_.flowLM.value_or(MLComputeUnits::cpuAndNeuralEngine);
    std::optional<PocketTtsStateModels> state;
    Model mimi;
    {
        std::lock_guard lock(mutex_);
        state = stateModelsStore_;
        mimi = mimiDecoderModel_;
    }
    if (!state) {
        auto prefill = loadModel(languageRoot, PocketTtsNames::pocketStateFile, configuration(units, PocketTtsNames::StateFunction::prefill));
        auto generate = loadModel(languageRoot, PocketTtsNames::pocketStateFile, configuration(units, PocketTtsNames::StateFunction::generate));
        state = PocketTtsStateModels{prefill, generate};
        {
            std::lock_guard lock(mutex_);
            stateModelsStore_ = state;
        }
        logger_.info(std::string("Loaded ") + PocketTtsNames::pocketStateFile + " (functions: prefill, generate; computeUnits=" +
                     pocketTtsLabel(generate->configuration().computeUnits) + ")");
    }
    if (!mimi) {
        mimi = loadModel(languageRoot, PocketTtsNames::mimiDecoderFile,
                         configuration(computeUnits_.mimiDecoder.value_or(MLComputeUnits::cpuOnly)));
        std::lock_guard lock(mutex_);
        mimiDecoderModel_ = mimi;
    }
    bool haveMimiKeys;
    {
        std::lock_guard lock(mutex_);
        haveMimiKeys = mimiDecoderKeysCache_.has_value();
    }
    if (!haveMimiKeys) {
        auto keys = PocketTtsMimiKeys::discover(mimi->modelDescription());
        std::lock_guard lock(mutex_);
        mimiDecoderKeysCache_ = std::move(keys);
    }
    logger_.info(std::string("Loaded ") + PocketTtsNames::mimiDecoderFile + " (computeUnits=" +
                 pocketTtsLabel(mimi->configuration().computeUnits) + ")");
    logger_.info("PocketTTS state-pipeline models loaded in " + seconds(start) + "s");
}

PocketTtsStateModels PocketTtsModelStore::stateModels() const {
    return require(stateModelsStore_, "PocketTTS state models not loaded");
}

PocketTtsModelStore::Model PocketTtsModelStore::condStep() const {
    return requireModel(condStepModel_, "PocketTTS cond_step model not loaded");
}

PocketTtsModelStore::Model PocketTtsModelStore::condPrefill() const {
    return requireModel(condPrefillModel_, "PocketTTS cond_prefill model not loaded");
}

bool PocketTtsModelStore::hasCondPrefill() const {
    std::lock_guard lock(mutex_);
    return condPrefillModel_ != nullptr;
}

std::optional<PocketTtsLayerKeys> PocketTtsModelStore::condPrefillStepLayerKeys() const {
    std::lock_guard lock(mutex_);
    return condPrefillLayerKeys_;
}

PocketTtsModelStore::Model PocketTtsModelStore::flowlmStep() const {
    return requireModel(flowlmStepModel_, "PocketTTS flowlm_step model not loaded");
}

PocketTtsModelStore::Model PocketTtsModelStore::flowDecoder() const {
    return requireModel(flowDecoderModel_, "PocketTTS flow_decoder model not loaded");
}

PocketTtsModelStore::Model PocketTtsModelStore::mimiDecoder() const {
    return requireModel(mimiDecoderModel_, "PocketTTS mimi_decoder model not loaded");
}

PocketTtsConstantsBundle PocketTtsModelStore::constants() const {
    return require(constantsBundle_, "PocketTTS constants not loaded");
}

PocketTtsLayerKeys PocketTtsModelStore::condStepLayerKeys() const {
    return require(condLayerKeys_, "PocketTTS cond_step layer keys not discovered");
}

PocketTtsLayerKeys PocketTtsModelStore::flowLMStepLayerKeys() const {
    return require(flowlmLayerKeys_, "PocketTTS flowlm_step layer keys not discovered");
}

PocketTtsMimiKeys PocketTtsModelStore::mimiDecoderKeys() const {
    return require(mimiDecoderKeysCache_, "PocketTTS mimi_decoder keys not discovered");
}

fs::path PocketTtsModelStore::repoDir() const {
    return require(languageRootDirectory_, "PocketTTS repository not loaded");
}

PocketTtsVoiceData PocketTtsModelStore::voiceData(const std::string& voice) {
    fs::path root;
    {
        std::lock_guard lock(mutex_);
        auto cached = voiceCache_.find(voice);
        if (cached != voiceCache_.end()) return cached->second;
        if (!languageRootDirectory_) throw PocketTTSError::modelNotFound("PocketTTS repository not loaded");
        root = *languageRootDirectory_;
    }
    auto data = Downloader::ensureVoice(voice, language_, root, hubOptions_.token);
    std::lock_guard lock(mutex_);
    voiceCache_[voice] = data;
    return data;
}

void PocketTtsModelStore::loadMimiEncoderIfNeeded() {
    {
        std::lock_guard lock(mutex_);
        if (mimiEncoderModel_) return;
    }
    const auto config = configuration(computeUnits_.mimiEncoder.value_or(MLComputeUnits::cpuAndGPU));
    const auto install = [&](const fs::path& folder, bool packLocal) {
        const auto start = Clock::now();
        auto model = MLModel::load(folder, config);
        {
            std::lock_guard lock(mutex_);
            mimiEncoderModel_ = std::move(model);
            mimiEncoderIsPackLocal_ = packLocal;
        }
        logger_.info("Mimi encoder loaded in " + seconds(start) + "s");
    };
    if (language_ != PocketTtsLanguage::english) {
        if (auto folder = Downloader::ensurePackMimiEncoder(language_, directory_, hubOptions_)) {
            logger_.info("Loading pack-local Mimi encoder (" + std::string(rawValue(language_)) + ")...");
            install(*folder, true);
            return;
        }
    }
    const fs::path folder = Downloader::ensureMimiEncoder(directory_, hubOptions_);
    logger_.info("Loading Mimi encoder for voice cloning...");
    install(folder, false);
}

PocketTtsModelStore::Model PocketTtsModelStore::mimiEncoder() const {
    return requireModel(mimiEncoderModel_, "Mimi encoder not loaded. Call loadMimiEncoderIfNeeded() first.");
}

bool PocketTtsModelStore::mimiEncoderIsPackLocal() const {
    std::lock_guard lock(mutex_);
    return mimiEncoderIsPackLocal_;
}

bool PocketTtsModelStore::isMimiEncoderAvailable() const {
    std::optional<fs::path> root;
    {
        std::lock_guard lock(mutex_);
        root = languageRootDirectory_;
    }
    if (!root) return false;
    if (FileManager::fileExists(*root / PocketTtsNames::mimiEncoderV3File)) return true;
    return FileManager::fileExists(root->parent_path().parent_path() / PocketTtsNames::mimiEncoderFile);
}

std::optional<std::vector<float>> PocketTtsModelStore::loadFloatBin(const fs::path& file, std::size_t expectedCount) const {
    std::string bytes;
    try {
        bytes = FileManager::contents(file);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (bytes.size() != expectedCount * 4) {
        logger_.warning("PocketTTS projection file " + file.filename().string() + " has " + std::to_string(bytes.size()) +
                        " bytes, expected " + std::to_string(expectedCount * 4) + "; ignoring.");
        return std::nullopt;
    }
    std::vector<float> values(expectedCount);
    std::memcpy(values.data(), bytes.data(), bytes.size());
    return values;
}

namespace {

/// The encoder and, for a shared encoder, the projection; the projection is looked up before any
/// audio is read.
template <class Source>
PocketTtsVoiceData cloneWith(PocketTtsModelStore& store, const std::shared_ptr<MLModel>& encoder, const Source& source) {
    if (!encoder) throw PocketTTSError::modelNotFound("Mimi encoder not loaded. Call loadMimiEncoderIfNeeded() first.");
    const auto projection = store.mimiEncoderIsPackLocal() ? std::nullopt : store.loadSpeakerProjection();
    return PocketTtsVoiceCloner::cloneVoice(source, *encoder, projection);
}

}  // namespace

PocketTtsVoiceData PocketTtsModelStore::cloneVoice(const fs::path& audioFile) {
    Model encoder;
    {
        std::lock_guard lock(mutex_);
        encoder = mimiEncoderModel_;
    }
    return cloneWith(*this, encoder, audioFile);
}

PocketTtsVoiceData PocketTtsModelStore::cloneVoice(std::span<const float> samples) {
    Model encoder;
    {
        std::lock_guard lock(mutex_);
        encoder = mimiEncoderModel_;
    }
    return cloneWith(*this, encoder, samples);
}

std::optional<PocketTtsVoiceCloner::SpeakerProjection> PocketTtsModelStore::loadSpeakerProjection() {
    std::optional<fs::path> root;
    {
        std::lock_guard lock(mutex_);
        if (speakerProjectionCache_) return speakerProjectionCache_;
        root = languageRootDirectory_;
    }
    if (!root) return std::nullopt;
    auto pinv = loadFloatBin(root->parent_path().parent_path() / PocketTtsNames::encoderRecoverPinvFile, projectionFloats);
    std::optional<std::vector<float>> target;
    if (pinv) target = loadFloatBin(*root / PocketTtsNames::constantsBinDir / PocketTtsNames::speakerProjWeightFile, projectionFloats);
    if (pinv && target) {
        PocketTtsVoiceCloner::SpeakerProjection projection{std::move(*pinv), std::move(*target)};
        std::lock_guard lock(mutex_);
        speakerProjectionCache_ = projection;
        return projection;
    }
    const std::string language(rawValue(language_));
    if (transformerLayers(language_) == 24) {
        logger_.warning("PocketTTS speaker projection assets missing for " + language +
                        " (need encoder_recover_pinv.bin at repo root and speaker_proj_weight.bin in constants_bin). Live "
                        "voice cloning will not place the voice correctly until they are available.");
    } else if (language_ != PocketTtsLanguage::english) {
        logger_.warning("PocketTTS live voice cloning for the " + language +
                        " (6-layer) pack requires the pack-local mimi_encoderv3.mlmodelc, which is unavailable \u2014 the "
                        "shared-encoder fallback produces garbled/truncated output for this pack. Retry once the encoder "
                        "can be downloaded, or use the 24-layer variant (" +
                        language + "_24l).");
    }
    return std::nullopt;
}

}  // namespace teglo
