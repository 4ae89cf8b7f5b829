// The model runtime's costs beside the work underneath: the scripted backend's overhead per
// prediction beside calling its function directly; one LSTM step on [2, 1, 640] and one joint
// call (1,024 + 640 inputs, 8,193-way arg-max with top-K) through the runtime beside the same
// TorchScript modules called directly, on 1 and 4 threads at once; and an MLMultiArray transfer
// of [1, 1024, 188] between padded and contiguous layouts beside memcpy of the same bytes.

#include <benchmark/benchmark.h>

#include <ATen/Parallel.h>
#include <torch/script.h>

#include <cstring>
#include <random>

#include "BenchmarkSupport.hpp"
#include "Support/ModelBundles.hpp"
#include "Support/TinyNetworks.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"
#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"
#include "TegloTorchScript/TorchScriptBackend.hpp"

namespace {

using namespace teglo;
using DT = MLMultiArrayDataType;

// MARK: - Scripted backend

const MLModelDescription kCopyDescription{
    {testing::feature("a", DT::float32, {1, 16}), testing::feature("b", DT::int32, {1}),
     testing::feature("c", DT::float32, {2, 1, 8})},
    {testing::feature("a_out", DT::float32, {1, 16}), testing::feature("b_out", DT::int32, {1}),
     testing::feature("c_out", DT::float32, {2, 1, 8})}};

MLArrayMap copyThree(const MLArrayMap& in) {
    MLArrayMap out;
    for (const char* name : {"a", "b", "c"}) {
        const auto& from = *in.at(name);
        auto to = MLMultiArray::make(from.shape(), from.dataType());
        from.transfer(*to);
        out.emplace(std::string(name) + "_out", std::move(to));
    }
    return out;
}

MLArrayMap copyInputs() {
    return {{"a", MLMultiArray::make({1, 16}, DT::float32)}, {"b", MLMultiArray::make({1}, DT::int32)},
            {"c", MLMultiArray::make({2, 1, 8}, DT::float32)}};
}

void BM_ScriptedCopyFunctionDirect(benchmark::State& state) {
    const auto inputs = copyInputs();
    for (auto _ : state) benchmark::DoNotOptimize(copyThree(inputs));
}
BENCHMARK(BM_ScriptedCopyFunctionDirect);

void BM_ScriptedCopyThroughRuntime(benchmark::State& state) {
    static testing::ScriptedModelRegistration registration("bench/copy", {kCopyDescription, copyThree, nullptr});
    const auto bundle = daxel::bench::temporaryFolder("teglo-bench-models-") / "Copy.mlmodelc";
    testing::writeScriptedBundle(bundle, registration.name(), kCopyDescription);
    auto model = MLModel::load(bundle);
    const MLDictionaryFeatureProvider input(copyInputs());
    MLPredictionOptions options;
    options.outputBackings = {{"a_out", MLMultiArray::make({1, 16}, DT::float32)},
                              {"b_out", MLMultiArray::make({1}, DT::int32)},
                              {"c_out", MLMultiArray::make({2, 1, 8}, DT::float32)}};
    for (auto _ : state) benchmark::DoNotOptimize(model->prediction(input, options));
}
BENCHMARK(BM_ScriptedCopyThroughRuntime);

// MARK: - TorchScript

struct TorchCase {
    testing::TinyNetwork network;
    std::shared_ptr<MLModel> model;
    torch::jit::Module module;
};

TorchCase& torchCase(bool joint) {
    static TorchCase* cases[2] = {nullptr, nullptr};
    static std::once_flag once;
    std::call_once(once, [] {
        TorchScript::install();
        const auto folder = daxel::bench::temporaryFolder("teglo-bench-models-");
        int i = 0;
        for (auto network : {testing::lstmStep(8193), testing::jointDecision(1024, 640, 640, 8193, 64)}) {
            const auto bundle = folder / (network.name + ".mlmodelc");
            ModelBundle::write(bundle, {"torchscript", network.name, network.description});
            TorchScript::writeModule(bundle / "model.pt", network.torchScript, network.parameters);
            auto model = MLModel::load(bundle);
            auto module = torch::jit::load((bundle / "model.pt").string());
            module.eval();
            cases[i++] = new TorchCase{std::move(network), std::move(model), std::move(module)};
        }
    });
    return *cases[joint ? 1 : 0];
}

at::ScalarType scalar(DT type) { return type == DT::int32 ? at::kInt : at::kFloat; }

void runtimePrediction(benchmark::State& state, bool joint) {
    auto& c = torchCase(joint);
    std::mt19937 random(static_cast<unsigned>(state.thread_index()) + 1);
    const MLDictionaryFeatureProvider input(c.network.sampleInputs(random));
    MLPredictionOptions options;
    for (const auto& f : c.network.description.outputs)
        options.outputBackings[f.name] = MLMultiArray::make(f.multiArrayConstraint.shape, f.multiArrayConstraint.dataType);
    for (auto _ : state) benchmark::DoNotOptimize(c.model->prediction(input, options));
}

void directForward(benchmark::State& state, bool joint) {
    auto& c = torchCase(joint);
    std::mt19937 random(static_cast<unsigned>(state.thread_index()) + 1);
    const auto inputs = c.network.sampleInputs(random);
    std::vector<c10::IValue> arguments;
    for (const auto& f : c.network.description.inputs) {
        const auto& a = *inputs.at(f.name);
        arguments.emplace_back(torch::from_blob(a.dataPointer(), a.shape(), torch::TensorOptions().dtype(scalar(a.dataType()))));
    }
    for (auto _ : state) {
        c10::InferenceMode inference;
        benchmark::DoNotOptimize(c.module.forward(arguments));
    }
}

void BM_LSTMStepThroughRuntime(benchmark::State& state) { runtimePrediction(state, false); }
void BM_LSTMStepDirectLibtorch(benchmark::State& state) { directForward(state, false); }
void BM_JointThroughRuntime(benchmark::State& state) { runtimePrediction(state, true); }
void BM_JointDirectLibtorch(benchmark::State& state) { directForward(state, true); }
BENCHMARK(BM_LSTMStepThroughRuntime)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_LSTMStepDirectLibtorch)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_JointThroughRuntime)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_JointDirectLibtorch)->Threads(1)->Threads(4)->UseRealTime();

// MARK: - Array transfer

// [1, 1024, 188] float32 with rows padded to 192 elements, as aligned arrays are laid out.
struct Layouts {
    std::vector<float> padded = std::vector<float>(1024 * 192);
    MLMultiArray paddedArray{padded.data(), {1, 1024, 188}, DT::float32, {1024 * 192, 192, 1}};
    MLMultiArray contiguous{{1, 1024, 188}, DT::float32};
};

template <class Copy>
void timeCopy(benchmark::State& state, Copy copy) {
    Layouts l;
    for (auto _ : state) {
        copy(l);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(l.contiguous.byteCount()));
}

void BM_TransferPaddedToContiguous(benchmark::State& state) {
    timeCopy(state, [](Layouts& l) { l.paddedArray.transfer(l.contiguous); });
}
void BM_TransferContiguousToPadded(benchmark::State& state) {
    timeCopy(state, [](Layouts& l) { l.contiguous.transfer(l.paddedArray); });
}
void BM_MemcpySameBytes(benchmark::State& state) {
    timeCopy(state, [](Layouts& l) { std::memcpy(l.contiguous.dataPointer(), l.padded.data(), l.contiguous.byteCount()); });
}
BENCHMARK(BM_TransferPaddedToContiguous);
BENCHMARK(BM_TransferContiguousToPadded);
BENCHMARK(BM_MemcpySameBytes);

}  // namespace

BENCHMARK_MAIN();
