#include "TegloAudio/Diarizer/Sortformer/SortformerModels.hpp"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TegloAudio/Diarizer/Sortformer/SortformerTypes.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"
#include "TegloPlatform/ModelRuntime/MLFeatureProvider.hpp"

namespace teglo {

namespace {
using DT = MLMultiArrayDataType;

const AppLogger& modelsLogger() {
    static const AppLogger log("SortformerModels");
    return log;
}

double elapsedSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// Copies the first values of `source` into a float array and zeroes the rest.
void fillInput(MLMultiArray& array, std::span<const float> source) {
    if (array.dataType() != DT::float32) return;
    const auto count = std::min<int64_t>(static_cast<int64_t>(source.size()), array.count());
    if (array.isContiguous()) {
        auto* data = static_cast<float*>(array.dataPointer());
        if (count > 0) std::memcpy(data, source.data(), static_cast<size_t>(count) * sizeof(float));
        std::memset(data + count, 0, static_cast<size_t>(array.count() - count) * sizeof(float));
        return;
    }
    for (int64_t i = 0; i < array.count(); ++i) array[i] = i < count ? source[static_cast<size_t>(i)] : 0.0f;
}

std::shared_ptr<MLMultiArray> typedOutput(const MLFeatureProvider& provider, const char* name, DT type) {
    auto array = provider.multiArray(name);
    return array && array->dataType() == type ? array : nullptr;
}

std::optional<int64_t> parseGeometryValue(const std::string& text) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        if (!digits.empty() && digits.front() == '-') return std::nullopt;
    }
    if (digits.empty()) return std::nullopt;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

bool isHighContext(ModelNames::Sortformer::Variant variant) {
    return variant == ModelNames::Sortformer::Variant::highContextV2 ||
           variant == ModelNames::Sortformer::Variant::highContextV2_1;
}

const char* caseName(ModelNames::Sortformer::Variant variant) {
    using V = ModelNames::Sortformer::Variant;
    switch (variant) {
        case V::fastV2: return "fastV2";
        case V::fastV2_1: return "fastV2_1";
        case V::balancedV2: return "balancedV2";
        case V::balancedV2_1: return "balancedV2_1";
        case V::highContextV2: return "highContextV2";
        case V::highContextV2_1: return "highContextV2_1";
        case V::efficientV2_1: return "efficientV2_1";
    }
    return "";
}
}  // namespace

SortformerModels::SortformerModels(const SortformerConfig& config, std::shared_ptr<MLModel> main,
                                   double compilationDuration)
    : mainModel(std::move(main)), compilationDuration(compilationDuration),
      memoryOptimizer(std::make_shared<ANEMemoryOptimizer>()) {
    chunkArray = memoryOptimizer->createAlignedArray({1, config.chunkMelFrames(), config.melFeatures}, DT::float32);
    chunkLengthArray = memoryOptimizer->createAlignedArray({1}, DT::int32);
    fifoArray = memoryOptimizer->createAlignedArray({1, config.fifoLen, config.preEncoderDims}, DT::float32);
    fifoLengthArray = memoryOptimizer->createAlignedArray({1}, DT::int32);
    spkcacheArray = memoryOptimizer->createAlignedArray({1, config.spkcacheLen, config.preEncoderDims}, DT::float32);
    spkcacheLengthArray = memoryOptimizer->createAlignedArray({1}, DT::int32);
}

SortformerModels::MainModelOutput SortformerModels::runMainModel(std::span<const float> chunk, int64_t chunkLength,
                                                                 std::span<const float> spkcache,
                                                                 int64_t spkcacheLength, std::span<const float> fifo,
                                                                 int64_t fifoLength, const SortformerConfig&,
                                                                 const std::stop_token& stop) const {
    fillInput(*chunkArray, chunk);
    fillInput(*fifoArray, fifo);
    fillInput(*spkcacheArray, spkcache);
    (*chunkLengthArray)[0] = static_cast<double>(static_cast<int32_t>(chunkLength));
    (*fifoLengthArray)[0] = static_cast<double>(static_cast<int32_t>(fifoLength));
    (*spkcacheLengthArray)[0] = static_cast<double>(static_cast<int32_t>(spkcacheLength));

    const MLDictionaryFeatureProvider inputs(MLArrayMap{{"chunk", chunkArray},
                                                        {"chunk_lengths", chunkLengthArray},
                                                        {"spkcache", spkcacheArray},
                                                        {"spkcache_lengths", spkcacheLengthArray},
                                                        {"fifo", fifoArray},
                                                        {"fifo_lengths", fifoLengthArray}});
    const auto outputs = mainModel->prediction(inputs, {}, stop);

    MainModelOutput result;
    auto preds = typedOutput(*outputs, "speaker_preds_out", DT::float32);
    if (!preds) preds = typedOutput(*outputs, "speaker_preds", DT::float32);
    if (!preds) throw SortformerError::inferenceFailed("Missing speaker_preds or speaker_preds_out");
    result.predictions = sortformerScalars(*preds);

    auto lengths = typedOutput(*outputs, "chunk_pre_encoder_lengths_out", DT::int32);
    if (!lengths || lengths->count() == 0) lengths = typedOutput(*outputs, "chunk_pre_encoder_lengths", DT::int32);
    if (!lengths || lengths->count() == 0)
        throw SortformerError::inferenceFailed("Missing chunk_pre_encoder_lengths or chunk_pre_encoder_lengths_out");
    result.chunkLength = static_cast<int64_t>((*lengths)[0]);

    auto embeddings = typedOutput(*outputs, "chunk_pre_encoder_embs_out", DT::float32);
    if (!embeddings) embeddings = typedOutput(*outputs, "chunk_pre_encoder_embs", DT::float32);
    // Half-precision embeddings are widened; the runtime always offers them.
    if (!embeddings) embeddings = typedOutput(*outputs, "chunk_pre_encoder_embs_out", DT::float16);
    if (!embeddings) throw SortformerError::inferenceFailed("Missing chunk_pre_encoder_embs_out");
    result.chunkEmbeddings = sortformerScalars(*embeddings);
    return result;
}

std::optional<SortformerModels::EmbeddedConfig> SortformerModels::embeddedConfig() const {
    const auto& metadata = mainModel->modelDescription().creatorDefinedMetadata;
    if (!metadata) return std::nullopt;
    const char* keys[] = {"chunk_len", "chunk_left_context", "chunk_right_context", "fifo_len", "spkcache_len"};
    int64_t values[5];
    for (size_t i = 0; i < 5; ++i) {
        auto it = metadata->find(keys[i]);
        if (it == metadata->end()) return std::nullopt;
        auto value = parseGeometryValue(it->second);
        if (!value) return std::nullopt;
        values[i] = *value;
    }
    return EmbeddedConfig{values[0], values[1], values[2], values[3], values[4]};
}

MLComputeUnits SortformerModels::recommendedComputeUnits(const SortformerConfig& config, const HostFacts& host) {
    if (!config.modelVariant || !isHighContext(*config.modelVariant) ||
        config.precision != ModelNames::Sortformer::ModelPrecision::fp16)
        return MLComputeUnits::all;
    const double gib = static_cast<double>(host.physicalMemoryBytes()) / 1073741824.0;
    if (!(gib < 8.0)) return MLComputeUnits::all;
    modelsLogger().warning(std::string("Loading large fp16 ") + caseName(*config.modelVariant) + " head on a " +
                     formatSeconds("%.1f", gib) +
                     "GB device with .cpuOnly to avoid the multi-minute ANE compile hang. Use "
                     "SortformerConfig.precision = .palettized for an ANE-friendly ~330MB build, or pass "
                     "computeUnits explicitly to override.");
    return MLComputeUnits::cpuOnly;
}

MLModelConfiguration SortformerModels::defaultConfiguration() {
    return {std::getenv("CI") ? MLComputeUnits::cpuAndNeuralEngine : MLComputeUnits::all, true};
}

SortformerModels SortformerModels::load(const SortformerConfig& config, const std::filesystem::path& mainModelPath,
                                        std::optional<MLComputeUnits> computeUnits, const HostFacts& host) {
    modelsLogger().info("Loading Sortformer models from local paths (combined pipeline mode)");
    const auto start = std::chrono::steady_clock::now();
    modelsLogger().info("Compiling main model...");
    const auto compiled = MLModel::compileModel(mainModelPath);
    MLModelConfiguration configuration;
    configuration.computeUnits = computeUnits ? *computeUnits : recommendedComputeUnits(config, host);
    std::shared_ptr<MLModel> model;
    try {
        model = MLModel::load(compiled, configuration);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove_all(compiled.parent_path(), ignored);
        throw;
    }
    std::error_code ignored;
    std::filesystem::remove_all(compiled.parent_path(), ignored);
    modelsLogger().info("Loaded main Sortformer model (computeUnits=" +
                  std::to_string(static_cast<int64_t>(configuration.computeUnits)) + ")");
    const double elapsed = elapsedSince(start);
    modelsLogger().info("Models loaded in " + formatSeconds("%.2f", elapsed) + "s");
    return SortformerModels(config, std::move(model), elapsed);
}

SortformerModels SortformerModels::loadFromHuggingFace(const SortformerConfig& config,
                                                       std::optional<std::filesystem::path> cacheDirectory,
                                                       std::optional<MLComputeUnits> computeUnits,
                                                       const DownloadProgressHandler& progressHandler,
                                                       const HostFacts& host) {
    modelsLogger().info("Loading Sortformer models from HuggingFace...");
    const auto start = std::chrono::steady_clock::now();
    const auto base = cacheDirectory ? *cacheDirectory : MLModelConfigurationUtils::defaultModelsDirectory();
    if (!config.modelVariant) throw SortformerError::modelLoadFailed("Unsupported Sortformer configuration");
    const auto name = ModelNames::Sortformer::fileName(*config.modelVariant, config.precision);
    modelsLogger().info("Downloading Sortformer models from HuggingFace from bundle: " + name + "...");
    const auto units = computeUnits ? *computeUnits : recommendedComputeUnits(config, host);
    auto models = ModelHub::loadModels(Repo::sortformer, {name}, base, units, std::nullopt, DownloadConfig::default_,
                                       progressHandler);
    auto it = models.find(name);
    if (it == models.end() || !it->second)
        throw SortformerError::modelLoadFailed("Failed to load Sortformer models from HuggingFace");
    const double elapsed = elapsedSince(start);
    modelsLogger().info("Sortformer models loaded from HuggingFace in " + formatSeconds("%.2f", elapsed) + "s");
    return SortformerModels(config, it->second, elapsed);
}

}  // namespace teglo
