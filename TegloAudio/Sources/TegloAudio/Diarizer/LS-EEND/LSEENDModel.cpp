#include "TegloAudio/Diarizer/LS-EEND/LSEENDModel.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"

namespace teglo {

namespace {
using DT = MLMultiArrayDataType;

const AppLogger& modelLogger() {
    static const AppLogger log("LS-EEND Model");
    return log;
}

/// "chunk_size" -> "chunkSize": the first word lower-cased, every further word capitalised.
/// A key without underscores is kept as it is.
std::string camelCaseKey(const std::string& key) {
    if (key.find('_') == std::string::npos) return key;
    std::string out;
    bool first = true;
    size_t start = 0;
    while (start <= key.size()) {
        const size_t end = std::min(key.find('_', start), key.size());
        std::string word = key.substr(start, end - start);
        for (auto& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!word.empty()) {
            if (!first) word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
            out += word;
            first = false;
        }
        start = end + 1;
    }
    return out;
}

float* floats(const MLArray& array) { return static_cast<float*>(array->dataPointer()); }

/// Zeroes every element an array's layout reaches, padding included.
void zeroFill(const MLArray& array) { std::memset(array->dataPointer(), 0, array->byteCount()); }

void copyInto(MLMultiArray& array, std::span<const float> values) {
    if (static_cast<int64_t>(values.size()) != array.count())
        throw LSEENDError::invalidInputSize("Input size mismatch: new=" + std::to_string(values.size()) +
                                            " expected=" + std::to_string(array.count()));
    if (array.isContiguous()) {
        if (!values.empty()) std::memcpy(array.dataPointer(), values.data(), values.size() * sizeof(float));
        return;
    }
    for (int64_t i = 0; i < array.count(); ++i) array[i] = values[static_cast<size_t>(i)];
}

constexpr const char* stateOutputSuffix = "_new";
}  // namespace

LSEENDError::LSEENDError(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {
    switch (kind_) {
        case Kind::initializationFailed: description_ = message_; break;
        case Kind::inferenceFailed: description_ = message_; break;
        case Kind::invalidInputSize: description_ = message_; break;
        case Kind::notInitialized: description_ = "LS-EEND diarizer is not initialized"; break;
    }
}

int64_t LSEENDMetadata::nFFT() const noexcept {
    if (winLength <= 0) return 0;
    int64_t n = 1;
    while (n < winLength) n <<= 1;
    return n;
}

void LSEENDMetadata::validate() const {
    const std::pair<const char*, int64_t> positive[] = {
        {"chunkSize", chunkSize},     {"maxSpeakers", maxSpeakers}, {"sampleRate", sampleRate},
        {"maxNspks", maxNspks},       {"hopLength", hopLength},     {"winLength", winLength},
        {"nMels", nMels},             {"subsampling", subsampling}, {"convDelay", convDelay},
        {"nUnits", nUnits},           {"nHeads", nHeads},           {"encNLayers", encNLayers},
        {"decNLayers", decNLayers},   {"convKernelSize", convKernelSize}};
    for (const auto& [name, value] : positive)
        if (value <= 0)
            throw LSEENDError::initializationFailed(std::string("Invalid LS-EEND metadata: ") + name + " must be positive, got " +
                                                    std::to_string(value));
    if (contextSize < 0)
        throw LSEENDError::initializationFailed("Invalid LS-EEND metadata: contextSize must not be negative, got " +
                                                std::to_string(contextSize));
    if (headDim() < 1)
        throw LSEENDError::initializationFailed("Invalid LS-EEND metadata: nUnits " + std::to_string(nUnits) +
                                                " gives no head dimension over " + std::to_string(nHeads) + " heads");
}

LSEENDMetadata LSEENDMetadata::decode(std::string_view json) {
    daxel::JSONValue value = daxel::JSONValue::parse(json);
    if (auto* object = value.mutableObject()) {
        daxel::JSONValue::Object converted;
        for (auto& [key, member] : *object) converted[camelCaseKey(key)] = std::move(member);
        *object = std::move(converted);
    }
    auto metadata = daxel::decodeFromJSON<LSEENDMetadata>(value);
    metadata.validate();
    return metadata;
}

LSEENDState::LSEENDState(MLArray encRetKv, MLArray encRetScale, MLArray encConvCache, MLArray cnnWindow, MLArray decRetKv,
                         MLArray decRetScale)
    : encRetKv(std::move(encRetKv)), encRetScale(std::move(encRetScale)), encConvCache(std::move(encConvCache)),
      cnnWindow(std::move(cnnWindow)), decRetKv(std::move(decRetKv)), decRetScale(std::move(decRetScale)) {}

LSEENDState::LSEENDState(const LSEENDMetadata& m) {
    m.validate();
    const int64_t head = m.headDim();
    const auto make = [](std::vector<int64_t> shape) {
        auto array = ANEMemoryUtils::createAlignedArray(shape, DT::float32, true);
        zeroFill(array);
        return array;
    };
    encRetKv = make({m.encNLayers, 1, m.nHeads, head, head});
    encRetScale = make({m.encNLayers, 1});
    encConvCache = make({m.encNLayers, 1, m.convKernelSize, m.nUnits});
    cnnWindow = make({1, m.nUnits, 2 * m.convDelay});
    decRetKv = make({m.decNLayers, m.maxNspks, m.nHeads, head, head});
    decRetScale = make({m.decNLayers, 1});
}

std::vector<std::pair<std::string_view, MLArray>> LSEENDState::named() const {
    return {{"enc_kv", encRetKv},       {"enc_scale", encRetScale}, {"enc_conv_cache", encConvCache},
            {"cnn_window", cnnWindow}, {"dec_kv", decRetKv},       {"dec_scale", decRetScale}};
}

void LSEENDState::reset() {
    for (const auto& [name, array] : named()) zeroFill(array);
}

LSEENDState LSEENDState::copy() const {
    const auto duplicate = [](const MLArray& source) {
        auto array = ANEMemoryUtils::createAlignedArray(source->shape(), source->dataType(), true);
        ANEMemoryUtils::strideAwareCopy(*source, *array);
        return array;
    };
    return LSEENDState(duplicate(encRetKv), duplicate(encRetScale), duplicate(encConvCache), duplicate(cnnWindow),
                       duplicate(decRetKv), duplicate(decRetScale));
}

void LSEENDState::copy(LSEENDState& target) const {
    const auto sources = named();
    const auto targets = target.named();
    for (size_t i = 0; i < sources.size(); ++i) ANEMemoryUtils::strideAwareCopy(*sources[i].second, *targets[i].second);
}

LSEENDInput::LSEENDInput(const LSEENDMetadata& metadata, std::optional<LSEENDState> state)
    : state_(state ? std::move(*state) : LSEENDState(metadata)) {
    melFeatures = MLMultiArray::make({1, metadata.melFrames(), metadata.nMels}, DT::float32);
    decoderMask = MLMultiArray::make({metadata.chunkSize}, DT::float32);
    outputProbs = ANEMemoryUtils::createAlignedArray({1, metadata.chunkSize, metadata.maxSpeakers}, DT::float32, false);
    refreshOutputBackings();
}

void LSEENDInput::setState(LSEENDState state) {
    state_ = std::move(state);
    refreshOutputBackings();
}

void LSEENDInput::refreshOutputBackings() {
    MLArrayMap backings{{"probs", outputProbs}};
    for (const auto& [name, array] : state_.named()) backings[std::string(name) + stateOutputSuffix] = array;
    predictionOptions.outputBackings = std::move(backings);
}

std::set<std::string> LSEENDInput::featureNames() const {
    std::set<std::string> names{"features", "valid_mask"};
    for (const auto& [name, array] : state_.named()) names.emplace(name);
    return names;
}

std::optional<MLFeatureValue> LSEENDInput::featureValue(std::string_view name) const {
    if (name == "features") return MLFeatureValue(melFeatures);
    if (name == "valid_mask") return MLFeatureValue(decoderMask);
    for (const auto& [stateName, array] : state_.named())
        if (stateName == name) return MLFeatureValue(array);
    return std::nullopt;
}

void LSEENDInput::loadInputs(std::span<const float> mel, std::span<const float> mask, std::optional<int64_t> warmup) {
    copyInto(*decoderMask, mask);
    copyInto(*melFeatures, mel);
    warmupFrames = warmup ? *warmup : std::count_if(mask.begin(), mask.end(), [](float v) { return v == 0.0f; });
}

LSEENDModel::LSEENDModel(const std::filesystem::path& modelURL, MLComputeUnits computeUnits) {
    MLModelConfiguration configuration;
    configuration.computeUnits = computeUnits;
    model_ = MLModel::load(modelURL, configuration);
    const auto& creator = model_->modelDescription().creatorDefinedMetadata;
    const auto config = creator ? creator->find("config") : decltype(creator->find("config")){};
    if (!creator || config == creator->end())
        throw LSEENDError::initializationFailed("No `config` found in model metadata");
    metadata_ = LSEENDMetadata::decode(config->second);
}

std::unique_ptr<LSEENDModel> LSEENDModel::loadFromHuggingFace(ModelNames::LSEEND::Variant variant,
                                                              ModelNames::LSEEND::StepSize stepSize,
                                                              std::optional<std::filesystem::path> cacheDirectory,
                                                              MLComputeUnits computeUnits,
                                                              const DownloadProgressHandler& progressHandler) {
    const auto base = cacheDirectory ? *cacheDirectory : MLModelConfigurationUtils::defaultModelsDirectory();
    std::filesystem::create_directories(base);
    const Repo repo = ModelNames::LSEEND::repo(variant);
    const auto repoFolder = base / folderName(repo);
    const auto fileName = ModelNames::LSEEND::fileName(variant, stepSize);
    const auto sub = subPath(repo);
    const std::string relative = sub && !sub->empty() ? *sub + "/" + fileName : fileName;
    const auto location = repoFolder / relative;
    if (!std::filesystem::exists(location)) {
        modelLogger().info("Models not found in cache at " + location.string() + "; downloading " + relative + "\u2026");
        ModelHub::download(repo, relative, repoFolder, DownloadConfig{1800, 1048576, 120, 4}, progressHandler);
    }
    if (!std::filesystem::exists(location))
        throw LSEENDError::initializationFailed("HF download completed but mlmodelc missing at " + location.string() +
                                                ". Expected HF path: " + relative);
    return std::make_unique<LSEENDModel>(location, computeUnits);
}

std::vector<float> LSEENDModel::predict(LSEENDInput& input) const {
    const std::lock_guard guard(lock_);
    model_->prediction(input, input.predictionOptions);
    // A negative warm-up would read rows before the output's first.
    if (input.warmupFrames < 0)
        throw LSEENDError::invalidInputSize("Warm-up frames must not be negative, got " + std::to_string(input.warmupFrames));
    const int64_t rows = metadata_.chunkSize - input.warmupFrames;
    const int64_t columns = metadata_.maxSpeakers;
    if (rows < 1 || columns < 1) return {};
    const auto& strides = input.outputProbs->strides();
    if (strides.empty() || strides.back() != 1) {
        std::string list = "[";
        for (size_t i = 0; i < strides.size(); ++i) list += (i ? ", " : "") + std::to_string(strides[i]);
        throw LSEENDError::inferenceFailed("Probs innermost stride must be 1. CoreML model produced strides: " + list + "].");
    }
    const int64_t rowStride = strides.size() > 1 ? strides[1] : columns;
    std::vector<float> out(static_cast<size_t>(rows * columns));
    const float* source = floats(input.outputProbs) + input.warmupFrames * rowStride;
    for (int64_t r = 0; r < rows; ++r)
        std::memcpy(out.data() + r * columns, source + r * rowStride, static_cast<size_t>(columns) * sizeof(float));
    return out;
}

}  // namespace teglo
