#include "TegloAudio/Decision/SelvoraS1Forms/SelvoraS1FormsManager.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/UUID.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"
#include "TegloAudio/Shared/SystemInfo.hpp"

namespace teglo {

namespace {

namespace fs = std::filesystem;
using DT = MLMultiArrayDataType;

constexpr int64_t selvoraMinimumOptions = 2;

const std::vector<std::pair<std::string, std::vector<int64_t>>>& selvoraInputs() {
    static const std::vector<std::pair<std::string, std::vector<int64_t>>> inputs{
        {"context_ids", {1, SelvoraS1FormsManager::contextByteLimit}},
        {"option_ids", {1, SelvoraS1FormsManager::maximumOptions, SelvoraS1FormsManager::optionByteLimit}},
        {"option_mask", {1, SelvoraS1FormsManager::maximumOptions}}};
    return inputs;
}

std::shared_ptr<MLMultiArray> selvoraArray(const std::vector<int32_t>& values, std::vector<int64_t> shape) {
    auto array = MLMultiArray::make(std::move(shape), DT::int32);
    std::memcpy(array->dataPointer(), values.data(), values.size() * sizeof(int32_t));
    return array;
}

std::vector<float> selvoraReadOutput(const MLFeatureProvider& prediction, const std::string& name) {
    const auto array = prediction.multiArray(name);
    if (!array || array->dataType() != DT::float32 ||
        array->shape() != std::vector<int64_t>{1, SelvoraS1FormsManager::maximumOptions})
        throw SelvoraS1FormsError::invalidOutput(name + " must be float32 [1, 32]");
    std::vector<float> out(static_cast<size_t>(SelvoraS1FormsManager::maximumOptions));
    for (int64_t i = 0; i < SelvoraS1FormsManager::maximumOptions; ++i) out[static_cast<size_t>(i)] = static_cast<float>((*array)[i]);
    return out;
}

void selvoraCopyResolvingLinks(const fs::path& from, const fs::path& to, const std::vector<fs::path>& ancestors) {
    const fs::path resolved = fs::canonical(from);
    if (fs::is_directory(resolved)) {
        if (std::find(ancestors.begin(), ancestors.end(), resolved) != ancestors.end())
            throw SelvoraS1FormsError::invalidModel("Package contains a symbolic-link cycle");
        fs::create_directory(to);
        auto inner = ancestors;
        inner.push_back(resolved);
        for (const auto& entry : fs::directory_iterator(from)) selvoraCopyResolvingLinks(entry.path(), to / entry.path().filename(), inner);
        return;
    }
    fs::copy_file(resolved, to);
}

}  // namespace

SelvoraS1FormsError::SelvoraS1FormsError(Kind kind, int64_t number, std::string message, std::string description)
    : kind_(kind), number_(number), message_(std::move(message)), description_(std::move(description)) {}
SelvoraS1FormsError SelvoraS1FormsError::invalidOptionCount(int64_t count) {
    return SelvoraS1FormsError(Kind::invalidOptionCount, count, {},
                               "SELVORA-S1-FORMS requires 2\u201332 options; received " + std::to_string(count) + ".");
}
SelvoraS1FormsError SelvoraS1FormsError::emptyOption(int64_t index) {
    return SelvoraS1FormsError(Kind::emptyOption, index, {}, "SELVORA-S1-FORMS option " + std::to_string(index) + " is empty.");
}
SelvoraS1FormsError SelvoraS1FormsError::invalidModel(std::string message) {
    std::string description = "Invalid SELVORA-S1-FORMS model: " + message;
    return SelvoraS1FormsError(Kind::invalidModel, 0, std::move(message), std::move(description));
}
SelvoraS1FormsError SelvoraS1FormsError::invalidOutput(std::string message) {
    std::string description = "Invalid SELVORA-S1-FORMS output: " + message;
    return SelvoraS1FormsError(Kind::invalidOutput, 0, std::move(message), std::move(description));
}
SelvoraS1FormsError SelvoraS1FormsError::emptyContext() {
    return SelvoraS1FormsError(Kind::emptyContext, 0, {}, "SELVORA-S1-FORMS requires a nonempty context.");
}

SelvoraS1FormsInput::SelvoraS1FormsInput(std::string_view context, const std::vector<std::string>& options)
    : contextIds(static_cast<size_t>(SelvoraS1FormsManager::contextByteLimit), 0),
      optionIds(static_cast<size_t>(SelvoraS1FormsManager::maximumOptions * SelvoraS1FormsManager::optionByteLimit), 0),
      optionMask(static_cast<size_t>(SelvoraS1FormsManager::maximumOptions), 0) {
    if (context.empty()) throw SelvoraS1FormsError::emptyContext();
    const auto count = static_cast<int64_t>(options.size());
    if (count < selvoraMinimumOptions || count > SelvoraS1FormsManager::maximumOptions) throw SelvoraS1FormsError::invalidOptionCount(count);
    const auto contextBytes = std::min<size_t>(context.size(), SelvoraS1FormsManager::contextByteLimit);
    for (size_t k = 0; k < contextBytes; ++k) contextIds[k] = static_cast<int32_t>(static_cast<unsigned char>(context[k])) + 1;
    contextWasTruncated = static_cast<int64_t>(context.size()) > SelvoraS1FormsManager::contextByteLimit;
    for (int64_t i = 0; i < count; ++i) {
        const auto& option = options[static_cast<size_t>(i)];
        if (option.empty()) throw SelvoraS1FormsError::emptyOption(i);
        if (static_cast<int64_t>(option.size()) > SelvoraS1FormsManager::optionByteLimit) truncatedOptionIndices.push_back(i);
        const auto bytes = std::min<size_t>(option.size(), SelvoraS1FormsManager::optionByteLimit);
        for (size_t k = 0; k < bytes; ++k)
            optionIds[static_cast<size_t>(i * SelvoraS1FormsManager::optionByteLimit) + k] =
                static_cast<int32_t>(static_cast<unsigned char>(option[k])) + 1;
        optionMask[static_cast<size_t>(i)] = 1;
    }
}

SelvoraS1FormsOutput::SelvoraS1FormsOutput(const std::vector<float>& allLogits, const std::vector<float>& raw, int64_t optionCount) {
    const auto slots = static_cast<size_t>(SelvoraS1FormsManager::maximumOptions);
    if (optionCount < selvoraMinimumOptions || optionCount > SelvoraS1FormsManager::maximumOptions || allLogits.size() != slots ||
        raw.size() != slots)
        throw SelvoraS1FormsError::invalidOutput("Unexpected output size");
    for (size_t i = 0; i < slots; ++i)
        if (!std::isfinite(allLogits[i]) || !std::isfinite(raw[i]))
            throw SelvoraS1FormsError::invalidOutput("Model outputs contain a nonfinite value");
    for (float p : raw)
        if (p < 0 || p > 1) throw SelvoraS1FormsError::invalidOutput("Probabilities must be between zero and one");
    const auto m = static_cast<size_t>(optionCount);
    for (size_t i = m; i < slots; ++i)
        if (raw[i] != 0.0f) throw SelvoraS1FormsError::invalidOutput("Padded options received probability mass");
    logits.assign(allLogits.begin(), allLogits.begin() + static_cast<std::ptrdiff_t>(m));
    rawProbabilities.assign(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(m));
    const double maximum = *std::max_element(logits.begin(), logits.end());
    std::vector<double> e(m);
    double sum = 0;
    for (size_t i = 0; i < m; ++i) sum += e[i] = std::exp(static_cast<double>(logits[i]) - maximum);
    probabilities.resize(m);
    for (size_t i = 0; i < m; ++i) probabilities[i] = static_cast<float>(e[i] / sum);
    selectedIndex = std::max_element(probabilities.begin(), probabilities.end()) - probabilities.begin();
}

SelvoraS1FormsPackage SelvoraS1FormsPackage::prepare(const fs::path& location) {
    const fs::path resolved = fs::canonical(location);
    bool hasLink = false;
    std::error_code failure;
    for (fs::recursive_directory_iterator it(resolved, failure), end; !failure && it != end; it.increment(failure)) {
        if (it->is_symlink()) {
            hasLink = true;
            break;
        }
    }
    if (!hasLink) return SelvoraS1FormsPackage{resolved, std::nullopt};
    const fs::path temporary = fs::temp_directory_path() / daxel::UUID::make().uuidString();
    fs::create_directories(temporary);
    const fs::path copy = temporary / location.filename();
    try {
        selvoraCopyResolvingLinks(location, copy, {});
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(temporary, ignored);
        throw;
    }
    return SelvoraS1FormsPackage{copy, temporary};
}

void SelvoraS1FormsPackage::cleanup() const noexcept {
    if (!temporaryDirectory) return;
    std::error_code ignored;
    fs::remove_all(*temporaryDirectory, ignored);
}

void SelvoraS1FormsManager::validateModel(const MLModel& model) {
    const auto& description = model.modelDescription();
    std::set<std::string> names;
    for (const auto& input : description.inputs) names.insert(input.name);
    if (names != std::set<std::string>{"context_ids", "option_ids", "option_mask"})
        throw SelvoraS1FormsError::invalidModel("Unexpected input names");
    for (const auto& [name, shape] : selvoraInputs()) {
        const auto* input = description.input(name);
        if (input->multiArrayConstraint.dataType != DT::int32 || input->multiArrayConstraint.shape != shape)
            throw SelvoraS1FormsError::invalidModel("Unexpected shape or type for " + name);
    }
    for (const char* name : {"logits", "probabilities"}) {
        const auto* output = description.output(name);
        if (!output || output->multiArrayConstraint.dataType != DT::float32 ||
            output->multiArrayConstraint.shape != std::vector<int64_t>{1, maximumOptions})
            throw SelvoraS1FormsError::invalidModel(std::string("Unexpected shape or type for ") + name);
    }
}

SelvoraS1FormsManager::SelvoraS1FormsManager(std::shared_ptr<MLModel> model) : model_(std::move(model)) {
    if (!model_) throw SelvoraS1FormsError::invalidModel("No model");
    validateModel(*model_);
}

std::unique_ptr<SelvoraS1FormsManager> SelvoraS1FormsManager::load(const std::optional<fs::path>& cacheDirectory, MLComputeUnits computeUnits,
                                                                   const DownloadProgressHandler& progressHandler,
                                                                   const ModelHub::CallOptions& options) {
    const fs::path folder = cacheDirectory.value_or(MLModelConfigurationUtils::defaultModelsDirectory());
    SystemInfo::logOnce(ModelHub::logger());
    const std::string name = ModelNames::SelvoraS1Forms::modelFile;
    auto loaded = ModelHub::loadModels(Repo::selvoraS1Forms, {name}, folder, computeUnits, std::nullopt, DownloadConfig::default_,
                                       progressHandler, options);
    const auto found = loaded.find(name);
    if (found == loaded.end() || !found->second) throw SelvoraS1FormsError::invalidModel("Downloaded model is missing " + name);
    return std::make_unique<SelvoraS1FormsManager>(found->second);
}

std::unique_ptr<SelvoraS1FormsManager> SelvoraS1FormsManager::load(const fs::path& from, MLComputeUnits computeUnits) {
    MLModelConfiguration configuration;
    configuration.computeUnits = computeUnits;
    const auto extension = from.extension().string();
    std::shared_ptr<MLModel> model;
    if (extension == ".mlpackage") {
        const auto package = SelvoraS1FormsPackage::prepare(from);
        fs::path compiled;
        try {
            compiled = MLModel::compileModel(package.url);
        } catch (...) {
            package.cleanup();
            throw;
        }
        package.cleanup();
        struct RemoveCompiled {
            fs::path folder;
            ~RemoveCompiled() {
                std::error_code ignored;
                fs::remove_all(folder, ignored);
            }
        } removeCompiled{compiled.parent_path()};
        model = MLModel::load(compiled, configuration);
    } else if (extension == ".mlmodelc") {
        model = MLModel::load(from, configuration);
    } else {
        throw SelvoraS1FormsError::invalidModel("Expected a .mlpackage or .mlmodelc URL");
    }
    return std::make_unique<SelvoraS1FormsManager>(std::move(model));
}

SelvoraS1FormsResult SelvoraS1FormsManager::score(std::string_view context, const std::vector<std::string>& options, std::stop_token stop) {
    std::lock_guard lock(mutex_);
    daxel::checkCancellation(stop);
    const SelvoraS1FormsInput input(context, options);
    const MLDictionaryFeatureProvider features(
        MLArrayMap{{"context_ids", selvoraArray(input.contextIds, {1, contextByteLimit})},
                   {"option_ids", selvoraArray(input.optionIds, {1, maximumOptions, optionByteLimit})},
                   {"option_mask", selvoraArray(input.optionMask, {1, maximumOptions})}});
    const auto prediction = model_->prediction(features);
    const auto logits = selvoraReadOutput(*prediction, "logits");
    const auto raw = selvoraReadOutput(*prediction, "probabilities");
    const SelvoraS1FormsOutput output(logits, raw, static_cast<int64_t>(options.size()));
    return SelvoraS1FormsResult{output.selectedIndex,
                                options[static_cast<size_t>(output.selectedIndex)],
                                output.probabilities,
                                output.rawProbabilities,
                                output.logits,
                                input.contextWasTruncated,
                                input.truncatedOptionIndices};
}

}  // namespace teglo
