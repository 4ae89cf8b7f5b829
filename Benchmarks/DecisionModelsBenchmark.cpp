// The voice-activity, enhancement and option-classifier runners' own cost beside the model call
// underneath: one 4160-sample detector block through VadManager beside the bare prediction of the
// same TorchScript network; segmentation of one hour of block probabilities (14063 blocks); one
// 256-sample Dunmere enhance call beside the bare prediction of its delay-line network; and the
// encoding plus output checks of one 32-option Selvora request (no model).

#include <benchmark/benchmark.h>

#include <random>

#include "BenchmarkSupport.hpp"
#include "Support/ModelBundles.hpp"
#include "TegloAudio/Decision/SelvoraS1Forms/SelvoraS1FormsManager.hpp"
#include "TegloAudio/Enhancement/Dunmere/DunmereStream.hpp"
#include "TegloAudio/VAD/VadManager.hpp"
#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"
#include "TegloTorchScript/TorchScriptBackend.hpp"

namespace {

using namespace teglo;
using DT = MLMultiArrayDataType;
using testing::feature;

std::shared_ptr<MLModel> torchModel(const std::string& name, const MLModelDescription& description, const std::string& source) {
    TorchScript::install();
    const auto bundle = daxel::bench::temporaryFolder("decision-models") / (name + ".mlmodelc");
    ModelBundle::write(bundle, {std::string(ModelBundle::torchScriptBackend), name, description});
    TorchScript::writeModule(bundle / std::string(ModelBundle::torchScriptFileName), source, {});
    return MLModel::load(bundle);
}

std::shared_ptr<MLModel> vadNetwork() {
    static const auto model = torchModel(
        "vad",
        {{feature("audio_input", DT::float32, {1, 4160}), feature("hidden_state", DT::float32, {1, 128}),
          feature("cell_state", DT::float32, {1, 128})},
         {feature("vad_output", DT::float32, {1, 1}), feature("new_hidden_state", DT::float32, {1, 128}),
          feature("new_cell_state", DT::float32, {1, 128})}},
        R"(
def forward(self, audio_input: Tensor, hidden_state: Tensor, cell_state: Tensor):
    return {"vad_output": audio_input.narrow(1, 64, 1), "new_hidden_state": hidden_state + 1.0,
            "new_cell_state": cell_state + audio_input.narrow(1, 0, 1)}
)");
    return model;
}

std::shared_ptr<MLModel> delayNetwork() {
    static const auto model = torchModel(
        "delay",
        {{feature("mic", DT::float32, {1, 256}), feature("ref", DT::float32, {1, 256}), feature("in_buf", DT::float32, {1, 256})},
         {feature("enhanced", DT::float32, {1, 256}), feature("out_buf", DT::float32, {1, 256})}},
        R"(
def forward(self, mic: Tensor, ref: Tensor, in_buf: Tensor):
    line = torch.cat([in_buf, mic - ref], 1)
    return {"enhanced": line.narrow(1, 0, 256), "out_buf": line.narrow(1, 256, 256)}
)");
    return model;
}

std::vector<float> noise(size_t count) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-0.5f, 0.5f);
    std::vector<float> out(count);
    for (auto& v : out) v = value(random);
    return out;
}

void BM_VadBlockThroughManager(benchmark::State& state) {
    VadManager vad(VadConfig::default_(), vadNetwork());
    const auto block = noise(4096);
    auto carried = VadState::initial();
    for (auto _ : state) {
        auto result = vad.processChunk(block, carried);
        carried = std::move(result.outputState);
        benchmark::DoNotOptimize(result.probability);
    }
}
BENCHMARK(BM_VadBlockThroughManager);

void BM_VadBlockBarePrediction(benchmark::State& state) {
    const auto model = vadNetwork();
    const auto audio = MLMultiArray::make({1, 4160}, DT::float32);
    const MLDictionaryFeatureProvider input(MLArrayMap{{"audio_input", audio},
                                                       {"hidden_state", MLMultiArray::make({1, 128}, DT::float32)},
                                                       {"cell_state", MLMultiArray::make({1, 128}, DT::float32)}});
    for (auto _ : state) benchmark::DoNotOptimize(model->prediction(input));
}
BENCHMARK(BM_VadBlockBarePrediction);

void BM_SegmentOneHourOfProbabilities(benchmark::State& state) {
    // Speech of 2 to 20 s with pauses of 0.3 to 3 s, in 256 ms blocks.
    std::mt19937 random(11);
    std::vector<float> probabilities;
    while (probabilities.size() < 14063) {
        const int speech = std::uniform_int_distribution<int>(8, 78)(random);
        const int pause = std::uniform_int_distribution<int>(1, 12)(random);
        for (int i = 0; i < speech; ++i) probabilities.push_back(std::uniform_real_distribution<float>(0.86f, 1.0f)(random));
        for (int i = 0; i < pause; ++i) probabilities.push_back(std::uniform_real_distribution<float>(0.0f, 0.6f)(random));
    }
    probabilities.resize(14063);
    const auto config = VadSegmentationConfig::default_();
    for (auto _ : state)
        benchmark::DoNotOptimize(VadSegmentation::detectSpeechSampleRanges(probabilities, 14063 * 4096, 0.85f, config));
}
BENCHMARK(BM_SegmentOneHourOfProbabilities)->Unit(benchmark::kMillisecond);

void BM_DunmereEnhance256(benchmark::State& state) {
    DunmereStream stream(delayNetwork(), 256);
    const auto mic = noise(256);
    const std::vector<float> reference(256, 0.0f);
    for (auto _ : state) benchmark::DoNotOptimize(stream.enhance(mic, reference));
}
BENCHMARK(BM_DunmereEnhance256);

void BM_DunmereBarePrediction(benchmark::State& state) {
    const auto model = delayNetwork();
    const MLDictionaryFeatureProvider input(MLArrayMap{{"mic", MLMultiArray::make({1, 256}, DT::float32)},
                                                       {"ref", MLMultiArray::make({1, 256}, DT::float32)},
                                                       {"in_buf", MLMultiArray::make({1, 256}, DT::float32)}});
    for (auto _ : state) benchmark::DoNotOptimize(model->prediction(input));
}
BENCHMARK(BM_DunmereBarePrediction);

void BM_SelvoraEncodeAndCheck32Options(benchmark::State& state) {
    const std::string context(300, 'c');
    std::vector<std::string> options;
    for (int i = 0; i < 32; ++i) options.push_back("option number " + std::to_string(i) + std::string(static_cast<size_t>(i * 3), 'x'));
    std::vector<float> logits(32), raw(32, 1.0f / 32);
    for (int i = 0; i < 32; ++i) logits[static_cast<size_t>(i)] = static_cast<float>(i % 7);
    for (auto _ : state) {
        const SelvoraS1FormsInput input(context, options);
        const SelvoraS1FormsOutput output(logits, raw, 32);
        benchmark::DoNotOptimize(input.optionIds.data());
        benchmark::DoNotOptimize(output.selectedIndex);
    }
}
BENCHMARK(BM_SelvoraEncodeAndCheck32Options);

}  // namespace

BENCHMARK_MAIN();
