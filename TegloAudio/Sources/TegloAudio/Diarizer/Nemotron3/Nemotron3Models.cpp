#include "TegloAudio/Diarizer/Nemotron3/Nemotron3Models.hpp"

#include <cblas.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>

#include "TegloAudio/Diarizer/Sortformer/SortformerTypes.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"
#include "TegloPlatform/Files/FileManager.hpp"
#include "TegloPlatform/ModelRuntime/MLFeatureProvider.hpp"

namespace teglo {

namespace {
using DT = MLMultiArrayDataType;
namespace fs = std::filesystem;
constexpr int64_t kD = Nemotron3Config::preEncoderDims;

const AppLogger& modelsLogger() {
    static const AppLogger log("Nemotron3Models");
    return log;
}

double nemotron3Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void writeNemotron3Length(MLMultiArray& array, int64_t value, const char* name) {
    if (value < INT32_MIN || value > INT32_MAX)
        throw Nemotron3Error::invalidState(std::string(name) + " " + std::to_string(value) + " does not fit 32 bits");
    array[0] = static_cast<double>(static_cast<int32_t>(value));
}

std::optional<std::vector<char>> readNemotron3Asset(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

std::vector<float> nemotron3Floats(const std::vector<char>& bytes) {
    std::vector<float> out(bytes.size() / 4);
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    return out;
}

/// The element type the model declares for `name`, 16-bit float when it declares none.
DT nemotron3OutputType(const MLModel& model, const std::string& name) {
    for (const auto& output : model.modelDescription().outputs)
        if (output.name == name && output.type == MLFeatureType::multiArray) return output.multiArrayConstraint.dataType;
    return DT::float16;
}

int64_t nemotron3EncoderLength(int64_t melLength) {
    return (melLength + Nemotron3Config::subsamplingFactor - 1) / Nemotron3Config::subsamplingFactor;
}
}  // namespace

Nemotron3Models::Nemotron3Models(const Nemotron3Config& config, std::shared_ptr<MLModel> loaded,
                                 std::vector<float> silence, std::optional<std::vector<float>> projection,
                                 double duration)
    : model(std::move(loaded)), silenceEmbedding(std::move(silence)), preEncodeProjection(std::move(projection)),
      compilationDuration(duration), memoryOptimizer(std::make_shared<ANEMemoryOptimizer>()),
      predictionOptions(std::make_shared<MLPredictionOptions>()) {
    chunkArray = memoryOptimizer->createAlignedArray({1, config.chunkMelFrames(), config.melFeatures}, DT::float32);
    spkcacheArray = memoryOptimizer->createAlignedArray({1, config.spkcacheLen, kD}, DT::float32);
    fifoArray = memoryOptimizer->createAlignedArray({1, config.fifoLen, kD}, DT::float32);
    chunkLengthArray = memoryOptimizer->createAlignedArray({1}, DT::int32);
    spkcacheLengthArray = memoryOptimizer->createAlignedArray({1}, DT::int32);
    fifoLengthArray = memoryOptimizer->createAlignedArray({1}, DT::int32);
    const int64_t packed = config.packedFrames();
    if (config.splitGraph) {
        packedArray = memoryOptimizer->createAlignedArray({1, packed, kD}, DT::float32);
        attnBiasArray = MLMultiArray::make({1, 1, 1, packed}, DT::float32);
        outputMaskArray = MLMultiArray::make({1, packed, 1}, DT::float32);
    }
    const int64_t speakers = Nemotron3Config::numSpeakers;
    predsBacking = MLMultiArray::make({1, packed, speakers}, nemotron3OutputType(*model, "speaker_preds"));
    hiresBacking = MLMultiArray::make({1, packed * Nemotron3Config::upsampleFactor, speakers},
                                      nemotron3OutputType(*model, "speaker_preds_10ms"));
    predictionOptions->outputBackings = {{"speaker_preds", predsBacking}, {"speaker_preds_10ms", hiresBacking}};
    if (!config.splitGraph) {
        embsBacking = MLMultiArray::make({1, config.chunkEncFrames(), kD}, nemotron3OutputType(*model, "chunk_pre_encode_embs"));
        predictionOptions->outputBackings["chunk_pre_encode_embs"] = embsBacking;
    }
}

void Nemotron3Models::discardStaleCache(const fs::path& folder) {
    if (!fs::exists(folder)) return;
    const auto marker = readNemotron3Asset(folder / ModelNames::Nemotron3::weightsVersionFile);
    std::optional<std::string> text;
    if (marker) {
        std::string trimmed(marker->begin(), marker->end());
        const auto first = trimmed.find_first_not_of(" \t\r\n\v\f");
        const auto last = trimmed.find_last_not_of(" \t\r\n\v\f");
        text = first == std::string::npos ? std::string() : trimmed.substr(first, last - first + 1);
        if (*text == ModelNames::Nemotron3::weightsVersion) return;
    }
    modelsLogger().info("Cached Nemotron 3 models are from " + (text ? *text : std::string("an earlier release")) +
                        "; replacing with " + ModelNames::Nemotron3::weightsVersion + ".");
    fs::remove_all(folder);
}

Nemotron3Models Nemotron3Models::loadFromHuggingFace(const Nemotron3Config& config,
                                                     std::optional<fs::path> cacheDirectory, MLComputeUnits computeUnits,
                                                     const DownloadProgressHandler& progressHandler) {
    const auto base = cacheDirectory ? *cacheDirectory : MLModelConfigurationUtils::defaultModelsDirectory();
    const auto repository = base / "nemotron-3-diarization";
    const std::string subPath = config.hubSubdirectory() + "/" + config.modelFileName;
    const auto location = repository / subPath;
    discardStaleCache(repository);
    const DownloadConfig download{1800, 1048576, 120, 4};
    if (!fs::exists(location / "coremldata.bin")) {
        modelsLogger().info("Downloading " + subPath + " from " + remotePath(Repo::nemotron3Diarization) + "...");
        ModelHub::download(Repo::nemotron3Diarization, subPath, repository, download, progressHandler);
    }
    std::vector<std::string> missing;
    std::vector<std::string> required{ModelNames::Nemotron3::silenceEmbeddingFile};
    if (config.splitGraph) required.emplace_back(ModelNames::Nemotron3::preEncodeProjectionFile);
    for (const auto& asset : required)
        if (!fs::exists(repository / asset)) missing.push_back(asset);
    if (!missing.empty())
        ModelHub::download(Repo::nemotron3Diarization, "", repository, download, {}, [missing](const std::string& path) {
            return std::find(missing.begin(), missing.end(), path) == missing.end();
        });
    try {
        FileManager::writeAtomically(repository / ModelNames::Nemotron3::weightsVersionFile,
                                     std::string(ModelNames::Nemotron3::weightsVersion) + "\n");
    } catch (const std::exception&) {
        // The marker only spares a later check; the models are usable without it.
    }
    return load(config, location, repository, computeUnits);
}

Nemotron3Models Nemotron3Models::load(const Nemotron3Config& config, const fs::path& directory,
                                      MLComputeUnits computeUnits) {
    return load(config, directory / config.modelFileName, directory, computeUnits);
}

Nemotron3Models Nemotron3Models::load(const Nemotron3Config& config, const fs::path& modelLocation,
                                      const fs::path& assetsFolder, MLComputeUnits computeUnits) {
    const auto start = std::chrono::steady_clock::now();
    MLModelConfiguration configuration;
    configuration.computeUnits = computeUnits;
    std::shared_ptr<MLModel> loaded;
    if (fs::exists(modelLocation)) {
        loaded = MLModel::load(modelLocation, configuration);
    } else {
        auto package = modelLocation;
        package.replace_extension(".mlpackage");
        if (!fs::exists(package))
            throw Nemotron3Error::modelLoadFailed("Neither " + config.modelFileName + " nor its .mlpackage found at " +
                                                  modelLocation.parent_path().string());
        loaded = MLModel::load(MLModel::compileModel(package), configuration);
    }
    const auto silenceBytes = readNemotron3Asset(assetsFolder / "learnable_sil_emb.bin");
    if (!silenceBytes) throw Nemotron3Error::modelLoadFailed("Missing learnable_sil_emb.bin in " + assetsFolder.string());
    auto silence = nemotron3Floats(*silenceBytes);
    if (static_cast<int64_t>(silence.size()) != kD)
        throw Nemotron3Error::modelLoadFailed("learnable_sil_emb.bin has " + std::to_string(silence.size()) +
                                              " floats, expected " + std::to_string(kD));
    std::optional<std::vector<float>> projection;
    if (config.splitGraph) {
        const auto bytes = readNemotron3Asset(assetsFolder / "pre_encode_proj_t.bin");
        if (!bytes || static_cast<int64_t>(bytes->size()) != projectionRows * projectionColumns * 4)
            throw Nemotron3Error::modelLoadFailed(
                "Split-graph mode requires pre_encode_proj_t.bin ([1024,512] fp32) in " + assetsFolder.string());
        projection = nemotron3Floats(*bytes);
    }
    const double duration = nemotron3Seconds(start);
    modelsLogger().info("Loaded Nemotron 3 diarization model in " + formatSeconds("%.2f", duration) + "s");
    return Nemotron3Models(config, std::move(loaded), std::move(silence), std::move(projection), duration);
}

std::shared_ptr<MLFeatureProvider> Nemotron3Models::predict(const MLFeatureProvider& inputs) const {
    try {
        return model->prediction(inputs, *predictionOptions);
    } catch (const std::exception& error) {
        if (predictionOptions->outputBackings.empty()) throw;
        modelsLogger().warning(std::string("Output backings rejected (") + error.what() + "); retrying without them");
        predictionOptions->outputBackings.clear();
    }
    return model->prediction(inputs, *predictionOptions);
}

std::vector<float> Nemotron3Models::floats(const MLMultiArray& array) {
    std::vector<float> out(static_cast<size_t>(array.count()));
    if (array.dataType() == DT::float32 && array.isContiguous()) {
        if (!out.empty()) std::memcpy(out.data(), array.dataPointer(), out.size() * sizeof(float));
        return out;
    }
    for (int64_t i = 0; i < array.count(); ++i) out[static_cast<size_t>(i)] = static_cast<float>(array[i]);
    return out;
}

void Nemotron3Models::readOutputs(const MLFeatureProvider& result, Output& output, bool withEmbeddings) const {
    const auto take = [&](const char* name, const MLArray& backing) -> MLArray {
        if (auto array = result.multiArray(name)) return array;
        // Without backings the result carries every output; with them, the backing holds it.
        return predictionOptions->outputBackings.count(name) ? backing : nullptr;
    };
    const auto preds = take("speaker_preds", predsBacking);
    const auto hires = take("speaker_preds_10ms", hiresBacking);
    if (!preds) throw Nemotron3Error::inferenceFailed("Missing speaker_preds output");
    if (!hires) throw Nemotron3Error::inferenceFailed("Missing speaker_preds_10ms output");
    output.predictions = floats(*preds);
    output.highResPredictions = floats(*hires);
    if (withEmbeddings) {
        const auto embs = take("chunk_pre_encode_embs", embsBacking);
        if (!embs) throw Nemotron3Error::inferenceFailed("Missing chunk_pre_encode_embs output");
        output.chunkEmbeddings = floats(*embs);
    }
}

Nemotron3Models::Output Nemotron3Models::run(std::span<const float> chunk, int64_t chunkLength,
                                             const Nemotron3StreamingState& state, const Nemotron3Config&) const {
    const auto start = std::chrono::steady_clock::now();
    Output output;
    memoryOptimizer->optimizedCopy(chunk, *chunkArray, 0, true);
    memoryOptimizer->optimizedCopy(state.spkcache, *spkcacheArray, 0, true);
    memoryOptimizer->optimizedCopy(state.fifo, *fifoArray, 0, true);
    writeNemotron3Length(*chunkLengthArray, chunkLength, "chunk_lengths");
    writeNemotron3Length(*spkcacheLengthArray, state.spkcacheLength, "spkcache_lengths");
    writeNemotron3Length(*fifoLengthArray, state.fifoLength, "fifo_lengths");
    const MLDictionaryFeatureProvider inputs(MLArrayMap{{"chunk", chunkArray},
                                                        {"chunk_lengths", chunkLengthArray},
                                                        {"spkcache", spkcacheArray},
                                                        {"spkcache_lengths", spkcacheLengthArray},
                                                        {"fifo", fifoArray},
                                                        {"fifo_lengths", fifoLengthArray}});
    output.inputPrepSeconds = nemotron3Seconds(start);
    const auto predictStart = std::chrono::steady_clock::now();
    const auto result = predict(inputs);
    output.predictSeconds = nemotron3Seconds(predictStart);
    const auto readStart = std::chrono::steady_clock::now();
    readOutputs(*result, output, true);
    output.chunkLength = nemotron3EncoderLength(chunkLength);
    output.readbackSeconds = nemotron3Seconds(readStart);
    return output;
}

std::vector<float> Nemotron3Models::project(std::span<const float> chunk, int64_t rows, std::span<const float> projection) {
    std::vector<float> out(static_cast<size_t>(rows * projectionColumns), 0.0f);
    if (rows < 1) return out;
    // A shorter chunk is read as if padded with zeros.
    std::vector<float> padded;
    const float* a = chunk.data();
    if (static_cast<int64_t>(chunk.size()) < rows * projectionRows) {
        padded.assign(static_cast<size_t>(rows * projectionRows), 0.0f);
        std::copy(chunk.begin(), chunk.end(), padded.begin());
        a = padded.data();
    }
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, static_cast<int>(rows), static_cast<int>(projectionColumns),
                static_cast<int>(projectionRows), 1.0f, a, static_cast<int>(projectionRows), projection.data(),
                static_cast<int>(projectionColumns), 0.0f, out.data(), static_cast<int>(projectionColumns));
    return out;
}

Nemotron3Models::Output Nemotron3Models::runSplit(std::span<const float> chunk, int64_t chunkLength,
                                                  const Nemotron3StreamingState& state,
                                                  const Nemotron3Config& config) const {
    if (!packedArray || !attnBiasArray || !outputMaskArray || !preEncodeProjection)
        throw Nemotron3Error::invalidState("runSplit called on a non-split configuration");
    const auto start = std::chrono::steady_clock::now();
    Output output;
    output.chunkEmbeddings = project(chunk, config.chunkEncFrames(), *preEncodeProjection);
    const int64_t encLength = std::min(nemotron3EncoderLength(chunkLength), config.chunkEncFrames());
    std::vector<float> packed;
    packed.reserve(static_cast<size_t>(config.packedFrames() * kD));
    const auto append = [&](const std::vector<float>& rowsOf, int64_t count) {
        packed.insert(packed.end(), rowsOf.begin(), rowsOf.begin() + count * kD);
    };
    append(state.spkcache, state.spkcacheLength);
    append(state.fifo, state.fifoLength);
    append(output.chunkEmbeddings, encLength);
    const int64_t n = static_cast<int64_t>(packed.size()) / kD;
    memoryOptimizer->optimizedCopy(packed, *packedArray, 0, true);
    for (int64_t i = 0; i < config.packedFrames(); ++i) {
        (*attnBiasArray)[i] = i < n ? 0.0 : -30000.0;
        (*outputMaskArray)[i] = i < n ? 1.0 : 0.0;
    }
    const MLDictionaryFeatureProvider inputs(
        MLArrayMap{{"packed", packedArray}, {"attn_bias", attnBiasArray}, {"output_mask", outputMaskArray}});
    output.inputPrepSeconds = nemotron3Seconds(start);
    const auto predictStart = std::chrono::steady_clock::now();
    const auto result = predict(inputs);
    output.predictSeconds = nemotron3Seconds(predictStart);
    const auto readStart = std::chrono::steady_clock::now();
    readOutputs(*result, output, false);
    output.chunkLength = encLength;
    output.readbackSeconds = nemotron3Seconds(readStart);
    return output;
}

}  // namespace teglo
