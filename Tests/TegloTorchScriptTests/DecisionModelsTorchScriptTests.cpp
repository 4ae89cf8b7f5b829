#include <gtest/gtest.h>

#include "Support/ModelBundles.hpp"
#include "TegloAudio/Decision/SelvoraS1Forms/SelvoraS1FormsManager.hpp"
#include "TegloAudio/Enhancement/Dunmere/DunmereStream.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/VAD/Fsmn/FsmnVadManager.hpp"
#include "TegloAudio/VAD/VadManager.hpp"
#include "TegloAudioTests/Support/TestAudio.hpp"
#include "TegloPlatform/ModelRuntime/MLModelError.hpp"
#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"
#include "TegloTorchScript/TorchScriptBackend.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using DT = MLMultiArrayDataType;
using testing::feature;

// Small TorchScript networks with the decision models' feature contracts, written as compiled
// bundles or as packages of the same files.
class DecisionNetworks : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TorchScript::install(); }

    fs::path write(const std::string& bundleName, const MLModelDescription& description, const std::string& source) {
        const auto bundle = folder.path() / bundleName;
        const auto stem = fs::path(bundleName).stem().string();
        ModelBundle::write(bundle, {std::string(ModelBundle::torchScriptBackend), stem, description});
        TorchScript::writeModule(bundle / std::string(ModelBundle::torchScriptFileName), source, {});
        return bundle;
    }

    testing::TestAudioFolder folder;
};

TEST_F(DecisionNetworks, VoiceActivityCarriesTheRecurrentStateThroughTheNetwork) {
    const MLModelDescription description{
        {feature("audio_input", DT::float32, {1, 4160}), feature("hidden_state", DT::float32, {1, 128}),
         feature("cell_state", DT::float32, {1, 128})},
        {feature("vad_output", DT::float32, {1, 1}), feature("new_hidden_state", DT::float32, {1, 128}),
         feature("new_cell_state", DT::float32, {1, 128})}};
    const auto bundle = write(ModelNames::VAD::sileroVadFile, description, R"(
def forward(self, audio_input: Tensor, hidden_state: Tensor, cell_state: Tensor):
    return {"vad_output": audio_input.narrow(1, 64, 1), "new_hidden_state": hidden_state + 1.0,
            "new_cell_state": cell_state + audio_input.narrow(1, 0, 1)}
)");
    VadManager vad(VadConfig::default_(), MLModel::load(bundle));
    std::vector<float> audio;
    for (float p : {0.1f, 0.9f, 0.9f, 0.1f, 0.1f, 0.1f, 0.1f}) audio.insert(audio.end(), 4096, p);
    const auto results = vad.processAudioSamples(audio);
    ASSERT_EQ(results.size(), 7u);
    EXPECT_EQ(results.back().outputState.hiddenState[0], 7.0f);
    EXPECT_FLOAT_EQ(results[1].probability, 0.9f);
    EXPECT_FLOAT_EQ(results[2].outputState.cellState[5], 0.1f + 0.9f);  // the contexts the network saw
    auto state = vad.makeStreamState();
    std::vector<int64_t> events;
    for (size_t b = 0; b < 7; ++b) {
        const auto step = vad.processStreamingChunk(std::span(audio).subspan(b * 4096, 4096), state);
        if (step.event) events.push_back(step.event->sampleIndex);
        state = step.state;
    }
    EXPECT_EQ(events, (std::vector<int64_t>{4096 - 1600, 12288 + 1600}));
}

TEST_F(DecisionNetworks, DunmereDelayLineIsCompensatedSampleForSample) {
    for (int64_t n : {256, 4096}) {
        const MLModelDescription description{
            {feature("mic", DT::float32, {1, n}), feature("ref", DT::float32, {1, n}), feature("in_buf", DT::float32, {1, 256})},
            {feature("enhanced", DT::float32, {1, n}), feature("out_buf", DT::float32, {1, 256})}};
        const auto bundle = write("delay" + std::to_string(n) + ".mlmodelc", description, R"(
def forward(self, mic: Tensor, ref: Tensor, in_buf: Tensor):
    line = torch.cat([in_buf, mic - ref], 1)
    return {"enhanced": line.narrow(1, 0, )" + std::to_string(n) + R"(), "out_buf": line.narrow(1, )" + std::to_string(n) + R"(, 256)}
)");
        const DunmereConfig config{DunmereVariant::v13, n == 256 ? DunmereChunk::realtime16ms : DunmereChunk::batch256ms,
                                   MLComputeUnits::cpuOnly};
        DunmereManager manager(config, MLModel::load(bundle));
        std::vector<float> mic(10000), ref(10000);
        for (size_t i = 0; i < mic.size(); ++i) {
            mic[i] = static_cast<float>(i % 977) / 977.0f;
            ref[i] = static_cast<float>(i % 13) / 64.0f;
        }
        const auto out = manager.process(mic, ref);
        ASSERT_EQ(out.size(), mic.size()) << n;
        for (size_t i = 0; i < mic.size(); ++i) ASSERT_FLOAT_EQ(out[i], mic[i] - ref[i]) << n << " sample " << i;
        auto stream = manager.makeStream();
        EXPECT_EQ(stream->enhance(std::span(mic).first(static_cast<size_t>(n)), std::span(ref).first(static_cast<size_t>(n))).size(),
                  static_cast<size_t>(n - 256));
    }
}

TEST_F(DecisionNetworks, FsmnModelsLoadFromPackagesThroughCompilation) {
    write("FsmnVadPreprocessor.mlpackage",
          {{feature("waveform", DT::float32, {1, -1})}, {feature("features", DT::float32, {1, -1, 400})}}, R"(
def forward(self, waveform: Tensor):
    frames = waveform.size(1) // 160
    first = waveform.narrow(1, 0, frames * 160).view(1, frames, 160).narrow(2, 0, 1)
    return {"features": torch.cat([first, torch.zeros(1, frames, 399)], 2)}
)");
    write("FsmnVad.mlpackage", {{feature("feats", DT::float32, {1, -1, 400})}, {feature("scores", DT::float32, {1, -1, 2})}}, R"(
def forward(self, feats: Tensor):
    silence = feats.narrow(2, 0, 1) / 32768.0
    return {"scores": torch.cat([silence, 1.0 - silence], 2)}
)");
    FsmnVadManager manager(FsmnVadModels::load(folder.path()));
    std::vector<float> audio(500 * 160, 1.0f);
    std::fill(audio.begin() + 100 * 160, audio.begin() + 200 * 160, 0.0f);
    EXPECT_EQ(manager.detect(audio), (std::vector<FsmnVadSegment>{{790, 2130}}));

    // A package without its network does not compile.
    fs::remove(folder.path() / "FsmnVad.mlpackage" / std::string(ModelBundle::torchScriptFileName));
    EXPECT_THROW(FsmnVadModels::load(folder.path()), MLModelError);
}

TEST_F(DecisionNetworks, SelvoraScoresFromIntegerInputs) {
    const MLModelDescription description{
        {feature("context_ids", DT::int32, {1, 224}), feature("option_ids", DT::int32, {1, 32, 96}), feature("option_mask", DT::int32, {1, 32})},
        {feature("logits", DT::float32, {1, 32}), feature("probabilities", DT::float32, {1, 32})}};
    const std::string source = R"(
def forward(self, context_ids: Tensor, option_ids: Tensor, option_mask: Tensor):
    mask = option_mask.float()
    first = option_ids.select(2, 0).float()
    match = torch.eq(first, context_ids.narrow(1, 0, 1).float()).float()
    return {"logits": match * 10.0 * mask, "probabilities": mask / mask.sum()}
)";
    write("selvora.mlmodelc", description, source);
    write("selvora.mlpackage", description, source);
    for (const char* name : {"selvora.mlmodelc", "selvora.mlpackage"}) {
        const auto manager = SelvoraS1FormsManager::load(folder.path() / name, MLComputeUnits::cpuOnly);
        const auto result = manager->score("meeting notes", {"agenda", "minutes", "email"});
        EXPECT_EQ(result.selectedOption, "minutes") << name;
        EXPECT_EQ(result.rawProbabilities.size(), 3u);
        EXPECT_GT(result.probabilities[1], 0.99f);
    }
}

}  // namespace
}  // namespace teglo
