// The greedy decoder's own cost per token, with scripted networks that do no work, beside the
// bare calls of the same networks (the floor: one prediction-network and one joint call per
// token through the model runtime).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "Support/ModelBundles.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtDecoderV3.hpp"

namespace {

using namespace teglo;
using DT = MLMultiArrayDataType;
constexpr int frames = 188;

/// A prediction network and a joint that answer from arrays made once: every frame decides a
/// token (a new one each frame) of duration class 1.
struct ZeroCostNetworks {
    ZeroCostNetworks() {
        folder = std::filesystem::temp_directory_path() / ("tdt-bench-" + std::to_string(::getpid()));
        decoderOut = MLMultiArray::make({1, 640, 1}, DT::float32);
        hOut = MLMultiArray::make({2, 1, 640}, DT::float32);
        cOut = MLMultiArray::make({2, 1, 640}, DT::float32);
        MLModelDescription dec{{testing::feature("targets", DT::int32, {1, 1}), testing::feature("target_length", DT::int32, {1}),
                                testing::feature("h_in", DT::float32, {2, 1, 640}), testing::feature("c_in", DT::float32, {2, 1, 640})},
                               {testing::feature("decoder", DT::float32, {1, 640, 1}), testing::feature("h_out", DT::float32, {2, 1, 640}),
                                testing::feature("c_out", DT::float32, {2, 1, 640})}};
        MLModelDescription joint{{testing::feature("encoder_step", DT::float32, {1, 1024, 1}),
                                  testing::feature("decoder_step", DT::float32, {1, 640, 1})},
                                 {testing::feature("token_id", DT::int32, {1, 1, 1}), testing::feature("token_prob", DT::float32, {1, 1, 1}),
                                  testing::feature("duration", DT::int32, {1, 1, 1})}};
        tokenId = testing::makeArray({1, 1, 1}, DT::int32, {0});
        prob = testing::makeArray({1, 1, 1}, DT::float32, {0.9});
        duration = testing::makeArray({1, 1, 1}, DT::int32, {1});
        decReg = std::make_unique<testing::ScriptedModelRegistration>(
            "bench-tdt-decoder", ScriptedModel{dec, [this](const MLArrayMap&) {
                return MLArrayMap{{"decoder", decoderOut}, {"h_out", hOut}, {"c_out", cOut}};
            }, {}});
        jointReg = std::make_unique<testing::ScriptedModelRegistration>(
            "bench-tdt-joint", ScriptedModel{joint, [this](const MLArrayMap& in) {
                // The frame index rides in feature 0 of the encoder step: a new token each frame.
                *static_cast<int32_t*>(tokenId->dataPointer()) = static_cast<int32_t>((*in.at("encoder_step"))[0]) + 1;
                return MLArrayMap{{"token_id", tokenId}, {"token_prob", prob}, {"duration", duration}};
            }, {}});
        testing::writeScriptedBundle(folder / "Decoder.mlmodelc", "bench-tdt-decoder", dec);
        testing::writeScriptedBundle(folder / "Joint.mlmodelc", "bench-tdt-joint", joint);
        decoder = MLModel::load(folder / "Decoder.mlmodelc");
        jointModel = MLModel::load(folder / "Joint.mlmodelc");
        encoder = MLMultiArray::make({1, 1024, frames}, DT::float32);
        for (int f = 0; f < frames; ++f) (*encoder)[f] = f;
    }
    ~ZeroCostNetworks() { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
    std::shared_ptr<MLMultiArray> decoderOut, hOut, cOut, tokenId, prob, duration, encoder;
    std::unique_ptr<testing::ScriptedModelRegistration> decReg, jointReg;
    std::shared_ptr<MLModel> decoder, jointModel;
};

ZeroCostNetworks& networks() {
    static ZeroCostNetworks n;
    return n;
}

void BM_DecodeWindow(benchmark::State& state) {
    auto& n = networks();
    ASRConfig config;
    config.tdtConfig.maxTokensPerChunk = 1000;
    TdtDecoderV3 decoder(config);
    TdtDecoderV3::Window w;
    w.encoderOutput = n.encoder;
    w.encoderSequenceLength = frames;
    w.actualAudioFrames = frames;
    int64_t tokens = 0;
    for (auto _ : state) {
        TdtDecoderState s = TdtDecoderState::make(2);
        auto h = decoder.decodeWithTimings(w, *n.decoder, *n.jointModel, s);
        tokens += static_cast<int64_t>(h.ySequence.size());
        benchmark::DoNotOptimize(h);
    }
    state.counters["tokens/s"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
    state.counters["tokens/window"] = static_cast<double>(tokens) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DecodeWindow)->Unit(benchmark::kMicrosecond);

/// The floor: per token one prediction-network call and one joint call, inputs built once.
void BM_BareNetworkCalls(benchmark::State& state) {
    auto& n = networks();
    auto targets = MLMultiArray::make({1, 1}, DT::int32);
    auto length = testing::makeArray({1}, DT::int32, {1});
    auto h = MLMultiArray::make({2, 1, 640}, DT::float32);
    auto c = MLMultiArray::make({2, 1, 640}, DT::float32);
    MLDictionaryFeatureProvider decoderInput(MLArrayMap{{"targets", targets}, {"target_length", length}, {"h_in", h}, {"c_in", c}});
    MLDictionaryFeatureProvider jointInput(MLArrayMap{{"encoder_step", MLMultiArray::make({1, 1024, 1}, DT::float32)},
                                                      {"decoder_step", MLMultiArray::make({1, 640, 1}, DT::float32)}});
    const int perWindow = frames - 1;
    int64_t tokens = 0;
    for (auto _ : state) {
        for (int i = 0; i < perWindow; ++i) {
            benchmark::DoNotOptimize(n.jointModel->prediction(jointInput));
            benchmark::DoNotOptimize(n.decoder->prediction(decoderInput));
        }
        tokens += perWindow;
    }
    state.counters["tokens/s"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareNetworkCalls)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
