#include "TegloTorchScript/TorchScriptBackend.hpp"

#include <ATen/Parallel.h>
#include <torch/script.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "TegloPlatform/ModelRuntime/MLModelError.hpp"
#include "TegloPlatform/ModelRuntime/ModelBackend.hpp"

// OpenBLAS, when it is the system's BLAS under libtorch, runs its own thread pool beside
// libtorch's; declared weak, it is simply absent with another BLAS.
extern "C" void openblas_set_num_threads(int threads) __attribute__((weak));

namespace teglo::TorchScript {

namespace {

using Code = MLModelError::Code;

at::ScalarType scalarType(MLMultiArrayDataType type) {
    switch (type) {
    case MLMultiArrayDataType::float16: return at::kHalf;
    case MLMultiArrayDataType::float32: return at::kFloat;
    case MLMultiArrayDataType::float64: return at::kDouble;
    case MLMultiArrayDataType::int32: return at::kInt;
    }
    return at::kFloat;
}

// libtorch's messages carry a backtrace after the first lines; the first line says what failed,
// except for errors raised inside a running module, whose cause is the last line.
std::string firstLine(const char* what) {
    std::string text(what ? what : "");
    if (text.rfind("The following operation failed in the TorchScript interpreter", 0) == 0) {
        while (!text.empty() && text.back() == '\n') text.pop_back();
        text = text.substr(text.rfind('\n') + 1);
        if (text.rfind("RuntimeError: ", 0) == 0) text = text.substr(14);
        return text;
    }
    auto end = text.find('\n');
    return end == std::string::npos ? text : text.substr(0, end);
}

std::string reason(const std::exception& e) {
    if (const auto* error = dynamic_cast<const c10::Error*>(&e)) return firstLine(error->what_without_backtrace());
    return firstLine(e.what());
}

at::Tensor tensorOver(const MLMultiArray& array) {
    return torch::from_blob(array.dataPointer(), array.shape(), array.strides(),
                            torch::TensorOptions().dtype(scalarType(array.dataType())));
}

bool sharesMemory(const at::Tensor& tensor, const MLArrayMap& inputs) {
    const auto* start = static_cast<const std::byte*>(tensor.storage().data());
    const auto* end = start + tensor.storage().nbytes();
    for (const auto& [name, array] : inputs) {
        const auto* a = static_cast<const std::byte*>(array->dataPointer());
        if (start < a + array->byteCount() && a < end) return true;
    }
    return false;
}

class TorchScriptModel : public ModelBackend {
public:
    TorchScriptModel(torch::jit::Module module, std::string method, ModelBundle::Manifest manifest, std::string bundleName)
        : module_(std::move(module)),
          method_(std::move(method)),
          manifest_(std::move(manifest)),
          bundleName_(std::move(bundleName)) {}

    MLArrayMap predict(const MLArrayMap& inputs) const override {
        try {
            c10::InferenceMode inference;
            std::vector<c10::IValue> arguments;
            arguments.reserve(manifest_.description.inputs.size());
            for (const auto& feature : manifest_.description.inputs) arguments.emplace_back(tensorOver(*inputs.at(feature.name)));
            // A stateful module takes its state tensors after the inputs.
            for (const auto& feature : manifest_.description.states) arguments.emplace_back(tensorOver(*inputs.at(feature.name)));
            // A module's methods may run from many threads at once; they keep no state of ours.
            c10::IValue result = const_cast<torch::jit::Module&>(module_).get_method(method_)(std::move(arguments));
            return outputs(result, inputs);
        } catch (const MLModelError&) {
            throw;
        } catch (const std::exception& e) {
            throw MLModelError(Code::generic, "TorchScript model " + bundleName_ + " failed: " + reason(e));
        }
    }

private:
    MLArrayMap outputs(const c10::IValue& result, const MLArrayMap& inputs) const {
        // The outputs, then the new values of the states under their names.
        std::vector<MLFeatureDescription> described = manifest_.description.outputs;
        described.insert(described.end(), manifest_.description.states.begin(), manifest_.description.states.end());
        std::vector<std::pair<std::string, at::Tensor>> tensors;
        auto take = [&](const std::string& name, const c10::IValue& value) {
            if (!value.isTensor())
                throw MLModelError(Code::generic, "TorchScript model " + bundleName_ + " returned " + name + " as " +
                                                      value.tagKind() + ", not a tensor");
            tensors.emplace_back(name, value.toTensor());
        };
        if (result.isGenericDict()) {
            auto dict = result.toGenericDict();
            for (const auto& feature : described) {
                auto it = dict.find(c10::IValue(feature.name));
                if (it != dict.end()) take(feature.name, it->value());
            }
        } else if (result.isTuple()) {
            const auto& elements = result.toTupleRef().elements();
            const auto& tupleType = result.type()->expectRef<c10::TupleType>();
            if (tupleType.schema()) {  // a named tuple: by field name
                const auto& fields = tupleType.schema()->arguments();
                for (const auto& feature : described)
                    for (size_t i = 0; i < fields.size() && i < elements.size(); ++i)
                        if (fields[i].name() == feature.name) take(feature.name, elements[i]);
            } else {
                for (size_t i = 0; i < described.size() && i < elements.size(); ++i) take(described[i].name, elements[i]);
            }
        } else if (described.size() == 1) {
            take(described[0].name, result);
        }
        MLArrayMap out;
        for (auto& [name, tensor] : tensors) {
            const auto* feature = manifest_.description.output(name);
            if (!feature) feature = manifest_.description.state(name);
            const auto type = feature->multiArrayConstraint.dataType;
            at::Tensor t = tensor.to(scalarType(type));
            if (t.dim() == 0) t = t.reshape({1});
            // An output over an input's memory must not keep pointing there.
            if (sharesMemory(t, inputs)) t = t.clone();
            t = t.contiguous();
            std::vector<int64_t> shape(t.sizes().begin(), t.sizes().end());
            auto holder = std::make_shared<at::Tensor>(t);
            out.emplace(name, std::make_shared<MLMultiArray>(t.data_ptr(), shape, type, contiguousStrides(shape),
                                                             [holder](void*) mutable { holder.reset(); }));
        }
        return out;
    }

    torch::jit::Module module_;
    /// "forward", or the method of the function the bundle was loaded for.
    std::string method_;
    ModelBundle::Manifest manifest_;
    std::string bundleName_;
};

void capThreads() {
    static std::once_flag once;
    std::call_once(once, [] {
        at::set_num_threads(intraOpThreads());
        // Matrix products of one decoding step are small: they run on the calling thread, so
        // concurrent predictions do not queue for one shared BLAS pool.
        if (openblas_set_num_threads) openblas_set_num_threads(1);
    });
}

std::unique_ptr<ModelBackend> load(const std::filesystem::path& bundle, const ModelBundle::Manifest& manifest,
                                   const MLModelConfiguration& configuration) {
    const std::string bundleName = bundle.filename().string();
    const auto file = bundle / std::string(ModelBundle::torchScriptFileName);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        throw MLModelError(Code::io, "Model bundle " + bundleName + " has no model.pt");
    capThreads();
    torch::jit::Module module;
    try {
        module = torch::jit::load(file.string(), torch::kCPU);
    } catch (const std::exception& e) {
        throw MLModelError(Code::generic, "Model bundle " + bundleName + " cannot be loaded: model.pt is not a "
                                                                         "TorchScript module (" + reason(e) + ")");
    }
    module.eval();
    // A function of a multifunction bundle is the module's method of the same name.
    const std::string method = configuration.functionName.value_or("forward");
    auto forward = module.find_method(method);
    if (!forward)
        throw MLModelError(Code::generic, "Model bundle " + bundleName + " cannot be loaded: model.pt has no " + method +
                                              " method");
    const size_t takes = forward->function().getSchema().arguments().size() - 1;  // less self
    const size_t declared = manifest.description.inputs.size() + manifest.description.states.size();
    if (takes != declared)
        throw MLModelError(Code::generic, "Model bundle " + bundleName + " cannot be loaded: " + method + " takes " +
                                              std::to_string(takes) + " inputs, the manifest declares " +
                                              std::to_string(declared));
    return std::make_unique<TorchScriptModel>(std::move(module), method, manifest, bundleName);
}

}  // namespace

void install() { registerModelBackend(std::string(ModelBundle::torchScriptBackend), load); }

ModelBackendLoader loader() { return load; }

int intraOpThreads() {
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()) / 4);
}

void writeModule(const std::filesystem::path& path, std::string_view source,
                 const std::vector<std::pair<std::string, std::shared_ptr<MLMultiArray>>>& parameters) {
    try {
        torch::jit::Module module("__torch__.TegloModel");
        for (const auto& [name, array] : parameters) module.register_parameter(name, tensorOver(*array).clone(), false);
        module.define(std::string(source));
        module.save(path.string());
    } catch (const std::exception& e) {
        throw std::runtime_error("TorchScript module not written: " + reason(e));
    }
}

}  // namespace teglo::TorchScript
