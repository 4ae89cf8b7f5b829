#include "TegloPlatform/ModelRuntime/MLModel.hpp"

#include <cstdlib>
#include <map>
#include <mutex>

#include "DaxelCore/Support/Cancellation.hpp"
#include "TegloPlatform/ModelRuntime/MLModelError.hpp"
#include "TegloPlatform/ModelRuntime/ModelBackend.hpp"
#include "TegloPlatform/ModelRuntime/ScriptedModels.hpp"

namespace teglo {

namespace {

using Code = MLModelError::Code;

std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, ModelBackendLoader, std::less<>>& backends() {
    static std::map<std::string, ModelBackendLoader, std::less<>> table;
    return table;
}
std::map<std::string, ScriptedModel, std::less<>>& scripted() {
    static std::map<std::string, ScriptedModel, std::less<>> table;
    return table;
}

class ScriptedBackend : public ModelBackend {
public:
    explicit ScriptedBackend(std::function<MLArrayMap(const MLArrayMap&)> run) : run_(std::move(run)) {}
    MLArrayMap predict(const MLArrayMap& inputs) const override { return run_(inputs); }

private:
    std::function<MLArrayMap(const MLArrayMap&)> run_;
};

std::unique_ptr<ModelBackend> loadScripted(const std::filesystem::path& bundle, const ModelBundle::Manifest& manifest,
                                           const MLModelConfiguration& configuration) {
    auto model = ScriptedModels::find(manifest.model);
    if (!model)
        throw MLModelError(Code::generic, "Model bundle " + bundle.filename().string() + " names the scripted model '" +
                                              manifest.model + "', which this process has not registered");
    if (model->description != manifest.description)
        throw MLModelError(Code::generic, "Model bundle " + bundle.filename().string() +
                                              " describes other features than the scripted model '" + manifest.model + "'");
    if (model->willLoad) model->willLoad(bundle, configuration);
    return std::make_unique<ScriptedBackend>(std::move(model->predict));
}

std::string typeAndShape(MLMultiArrayDataType type, const std::vector<int64_t>& shape) {
    return std::string(name(type)) + " " + describeShape(shape);
}

}  // namespace

void registerModelBackend(std::string name, ModelBackendLoader loader) {
    std::lock_guard lock(registryMutex());
    backends()[std::move(name)] = std::move(loader);
}

namespace ScriptedModels {
void add(const std::string& name, ScriptedModel model) {
    std::lock_guard lock(registryMutex());
    scripted()[name] = std::move(model);
}
void remove(const std::string& name) {
    std::lock_guard lock(registryMutex());
    scripted().erase(name);
}
std::optional<ScriptedModel> find(const std::string& name) {
    std::lock_guard lock(registryMutex());
    auto it = scripted().find(name);
    if (it == scripted().end()) return std::nullopt;
    return it->second;
}
}  // namespace ScriptedModels

std::filesystem::path MLModel::compileModel(const std::filesystem::path& source) {
    const auto manifest = ModelBundle::read(source);
    if (manifest.backend != ModelBundle::scriptedBackend) {
        std::lock_guard lock(registryMutex());
        if (backends().find(manifest.backend) == backends().end())
            throw MLModelError(Code::generic, "Model " + source.filename().string() + " needs the '" + manifest.backend +
                                                  "' backend, which this program does not have");
    }
    if (manifest.backend == ModelBundle::torchScriptBackend) {
        std::error_code missing;
        if (!std::filesystem::is_regular_file(source / std::string(ModelBundle::torchScriptFileName), missing))
            throw MLModelError(Code::generic, "Model package " + source.filename().string() + " lacks its " +
                                                  std::string(ModelBundle::torchScriptFileName));
    }
    std::error_code error;
    const auto temporary = std::filesystem::temp_directory_path(error);
    if (error) throw MLModelError(Code::io, "No temporary folder to compile " + source.filename().string() + " into");
    std::string pattern = (temporary / "teglo-compiled-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw MLModelError(Code::io, "Could not create a folder to compile " + source.filename().string() + " into");
    const std::filesystem::path compiled = std::filesystem::path(pattern) / (source.stem().string() + ".mlmodelc");
    std::filesystem::copy(source, compiled, std::filesystem::copy_options::recursive, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove_all(pattern, ignored);
        throw MLModelError(Code::io, "Could not compile " + source.filename().string() + ": " + error.message());
    }
    return compiled;
}

std::shared_ptr<MLModel> MLModel::load(const std::filesystem::path& bundle, const MLModelConfiguration& configuration) {
    auto manifest = ModelBundle::read(bundle);
    if (configuration.functionName) {
        auto function = manifest.function(*configuration.functionName);
        if (!function)
            throw MLModelError(Code::generic, "Model bundle " + bundle.filename().string() + " has no function '" +
                                                  *configuration.functionName + "'");
        manifest = std::move(*function);
    }
    ModelBackendLoader loader;
    if (manifest.backend == ModelBundle::scriptedBackend) {
        loader = loadScripted;
    } else {
        std::lock_guard lock(registryMutex());
        auto it = backends().find(manifest.backend);
        if (it != backends().end()) loader = it->second;
    }
    if (!loader)
        throw MLModelError(Code::generic, "Model bundle " + bundle.filename().string() + " needs the '" + manifest.backend +
                                              "' backend, which this program does not have");
    auto backend = loader(bundle, manifest, configuration);
    auto model = std::make_shared<MLModel>(std::move(manifest.description), configuration, std::move(backend));
    // The functions of one bundle share their states: each load of it names the same scope.
    std::error_code ignored;
    const auto canonical = std::filesystem::weakly_canonical(bundle, ignored);
    model->stateScope_ = (canonical.empty() ? bundle : canonical).string();
    return model;
}

MLModel::MLModel(MLModelDescription description, MLModelConfiguration configuration, std::unique_ptr<ModelBackend> backend)
    : description_(std::move(description)), configuration_(configuration), backend_(std::move(backend)) {}

MLModel::~MLModel() = default;

std::shared_ptr<MLState> MLModel::makeState() const {
    return std::shared_ptr<MLState>(new MLState(this, stateScope_, configuration_.functionName, description_.states));
}

std::shared_ptr<MLFeatureProvider> MLModel::prediction(const MLFeatureProvider& input, const MLPredictionOptions& options,
                                                       const std::stop_token& stop) const {
    if (!description_.states.empty())
        throw MLModelError(Code::featureType, "The model keeps state between predictions: predict with a state made by the model");
    return predict(input, nullptr, options, stop);
}

std::shared_ptr<MLFeatureProvider> MLModel::prediction(const MLFeatureProvider& input, MLState& state, const MLPredictionOptions& options,
                                                       const std::stop_token& stop) const {
    // Another function of the same bundle shares the state; another load of the same function does not.
    const bool sibling = !stateScope_.empty() && state.scope_ == stateScope_ &&
                         state.function_ != configuration_.functionName && state.states_ == description_.states;
    if (state.owner_ != this && !sibling) throw MLModelError(Code::featureType, "The state was made by another model");
    return predict(input, &state, options, stop);
}

std::shared_ptr<MLFeatureProvider> MLModel::predict(const MLFeatureProvider& input, MLState* state, const MLPredictionOptions& options,
                                                    const std::stop_token& stop) const {
    daxel::checkCancellation(stop);

    MLArrayMap inputs;
    for (const auto& feature : description_.inputs) {
        auto array = input.multiArray(feature.name);
        if (!array)
            throw MLModelError(Code::featureType, "Feature " + feature.name + " is required but not specified.");
        const auto& want = feature.multiArrayConstraint;
        if (!want.accepts(*array))
            throw MLModelError(Code::featureType, "Feature " + feature.name + " is " +
                                                      typeAndShape(array->dataType(), array->shape()) +
                                                      ", the model takes " + typeAndShape(want.dataType, want.shape));
        inputs.emplace(feature.name, std::move(array));
    }
    if (state)
        for (const auto& [name, tensor] : state->tensors_) inputs.emplace(name, tensor);
    for (const auto& [name, backing] : options.outputBackings) {
        const auto* feature = description_.output(name);
        if (!feature)
            throw MLModelError(Code::featureType, "Output backing " + name + " is not an output of the model");
        if (!backing) throw MLModelError(Code::featureType, "Output backing " + name + " holds no array");
        if (!feature->multiArrayConstraint.accepts(*backing))
            throw MLModelError(Code::featureType, "Output backing " + name + " is " +
                                                      typeAndShape(backing->dataType(), backing->shape()) +
                                                      ", the output is " +
                                                      typeAndShape(feature->multiArrayConstraint.dataType,
                                                                   feature->multiArrayConstraint.shape));
    }

    MLArrayMap produced = backend_->predict(inputs);
    inputs.clear();

    MLArrayMap outputs;
    for (const auto& feature : description_.outputs) {
        auto it = produced.find(feature.name);
        if (it == produced.end() || !it->second)
            throw MLModelError(Code::generic, "The model did not produce its output " + feature.name);
        const auto& array = *it->second;
        const auto& want = feature.multiArrayConstraint;
        if (!want.accepts(array))
            throw MLModelError(Code::generic, "The model produced " + feature.name + " as " +
                                                  typeAndShape(array.dataType(), array.shape()) + ", it declares " +
                                                  typeAndShape(want.dataType, want.shape));
        auto backing = options.outputBackings.find(feature.name);
        if (backing != options.outputBackings.end() && backing->second->shape() != array.shape())
            throw MLModelError(Code::featureType, "Output backing " + feature.name + " is " +
                                                      describeShape(backing->second->shape()) + ", the output is " +
                                                      describeShape(array.shape()));
        outputs.emplace(feature.name, it->second);
    }
    MLArrayMap newStates;
    if (state) {
        for (const auto& feature : description_.states) {
            auto it = produced.find(feature.name);
            if (it == produced.end() || !it->second)
                throw MLModelError(Code::generic, "The model did not give the new value of its state " + feature.name);
            if (!feature.multiArrayConstraint.accepts(*it->second))
                throw MLModelError(Code::generic, "The model gave its state " + feature.name + " as " +
                                                      typeAndShape(it->second->dataType(), it->second->shape()) + ", it declares " +
                                                      typeAndShape(feature.multiArrayConstraint.dataType, feature.multiArrayConstraint.shape));
            newStates.emplace(feature.name, it->second);
        }
    }
    daxel::checkCancellation(stop);

    // The state takes its new values first: an output may be the state's own tensor.
    for (auto& [name, value] : newStates) {
        auto& kept = state->tensors_.at(name);
        if (value.get() == kept.get()) continue;
        if (value->overlaps(*kept)) {
            auto copy = MLMultiArray::make(value->shape(), value->dataType());
            value->transfer(*copy);
            value = std::move(copy);
        }
        value->transfer(*kept);
    }

    // An output that shares memory with some backing (it may be an input the backing aliases)
    // is set aside before the first backing is written.
    for (auto& [name, array] : outputs) {
        for (const auto& [backedName, backing] : options.outputBackings) {
            if (backing.get() != array.get() && backing->overlaps(*array)) {
                auto copy = MLMultiArray::make(array->shape(), array->dataType());
                array->transfer(*copy);
                array = std::move(copy);
                break;
            }
        }
    }
    for (auto& [name, array] : outputs) {
        auto backing = options.outputBackings.find(name);
        if (backing == options.outputBackings.end()) continue;
        array->transfer(*backing->second);
        array = backing->second;
    }
    return std::make_shared<MLDictionaryFeatureProvider>(outputs);
}

std::vector<std::shared_ptr<MLFeatureProvider>> MLModel::predictions(std::span<const MLFeatureProvider* const> inputs,
                                                                     const MLPredictionOptions& options, const std::stop_token& stop) const {
    std::vector<std::shared_ptr<MLFeatureProvider>> outputs;
    outputs.reserve(inputs.size());
    for (const MLFeatureProvider* input : inputs) outputs.push_back(prediction(*input, options, stop));
    return outputs;
}

}  // namespace teglo
