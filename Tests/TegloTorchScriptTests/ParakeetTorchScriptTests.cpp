#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <random>

#include "Support/ModelBundles.hpp"
#include "Support/TinyNetworks.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrManager.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"
#include "TegloPlatform/ModelRuntime/ModelBackend.hpp"
#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"
#include "TegloTorchScript/TorchScriptBackend.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using testing::SyntheticParakeetV3;

constexpr int kSamplesPerFrame = 1280;  // one 80 ms encoder frame at 16 kHz

// The front end keeps the level of each 80 ms frame: the preprocessor's band 0 holds the mean
// of every 10 ms, the encoder's feature 0 every eighth of those.
const char* const kPreprocessorSource = R"(
def forward(self, audio_signal: Tensor, audio_length: Tensor):
    n = audio_signal.size(1)
    frames = n // 160 + 1
    padded = torch.cat([audio_signal.view(-1), torch.zeros([frames * 160 - n])])
    means = padded.view(frames, 160).mean(1)
    mel = torch.cat([means.view(1, 1, -1), torch.zeros([1, 127, frames])], 1)
    return {"mel": mel, "mel_length": audio_length // 160 + 1}
)";

const char* const kEncoderSource = R"(
def forward(self, mel: Tensor, mel_length: Tensor):
    picked = mel[0, 0].index_select(0, torch.arange(0, mel.size(2), 8))
    encoder = torch.cat([picked.view(1, 1, -1), torch.zeros([1, 1023, picked.size(0)])], 1)
    return {"encoder": encoder, "encoder_length": (mel_length + 7) // 8}
)";

// A frame of level k + 1 scores token k best, level 0 the blank, four logits ahead of the
// neighbours; the prediction network's output moves every logit by at most a few hundredths, so
// it takes part in every decision without changing one. Duration class 1 throughout.
const char* const kJointSource = R"(
def forward(self, encoder_step: Tensor, decoder_step: Tensor):
    distance = encoder_step.view(-1).narrow(0, 0, 1) - self.levels
    logits = -4.0 * distance * distance + 0.01 * torch.matmul(self.dec, decoder_step.view(-1))
    prob, token = torch.max(torch.softmax(logits, 0), 0)
    duration = torch.argmax(self.duration_logits, 0)
    top_logits, top_ids = torch.topk(logits, 64, 0)
    return {"token_id": token.view(1, 1, 1), "token_prob": prob.view(1, 1, 1), "duration": duration.view(1, 1, 1),
            "top_k_ids": top_ids.view(1, 1, 1, -1), "top_k_logits": top_logits.view(1, 1, 1, -1)}
)";

std::vector<float> valuesOf(const MLMultiArray& array) {
    std::vector<float> values(static_cast<size_t>(array.count()));
    for (int64_t i = 0; i < array.count(); ++i) values[static_cast<size_t>(i)] = static_cast<float>(array[i]);
    return values;
}

// The prediction network as the decoder sees it, passing every call on to the TorchScript
// model and keeping what went in and came out.
class RecordingPredictionNetwork : public ModelBackend {
public:
    struct Step {
        int token;
        const MLMultiArray* hIn;
        const MLMultiArray* cIn;
        std::vector<float> hInValues, cInValues, hOut, cOut;
    };

    explicit RecordingPredictionNetwork(std::shared_ptr<MLModel> inner) : inner_(std::move(inner)) {}

    MLArrayMap predict(const MLArrayMap& inputs) const override {
        const auto& h = inputs.at("h_in");
        const auto& c = inputs.at("c_in");
        Step step{static_cast<int>((*inputs.at("targets"))[0]), h.get(), c.get(), valuesOf(*h), valuesOf(*c), {}, {}};
        const auto output = inner_->prediction(MLDictionaryFeatureProvider(inputs));
        MLArrayMap result;
        for (const auto& feature : inner_->modelDescription().outputs) result[feature.name] = output->multiArray(feature.name);
        step.hOut = valuesOf(*result.at("h_out"));
        step.cOut = valuesOf(*result.at("c_out"));
        std::lock_guard lock(mutex_);
        steps_.push_back(std::move(step));
        return result;
    }

    std::vector<Step> steps() const {
        std::lock_guard lock(mutex_);
        return steps_;
    }

private:
    std::shared_ptr<MLModel> inner_;
    mutable std::mutex mutex_;
    mutable std::vector<Step> steps_;
};

class ParakeetOnTorchScript : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TorchScript::install(); }
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("teglo-parakeet-torch-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // The synthetic set's vocabulary and feature layout, every network a TorchScript module.
    void writeModelSet() {
        SyntheticParakeetV3().writeFolder(folder_);
        std::mt19937 random(5);
        auto levels = MLMultiArray::make({SyntheticParakeetV3::blankId + 1}, MLMultiArrayDataType::float32);
        for (int k = 0; k < SyntheticParakeetV3::blankId; ++k) (*levels)[k] = k + 1;
        (*levels)[SyntheticParakeetV3::blankId] = 0;
        auto dec = MLMultiArray::make({SyntheticParakeetV3::blankId + 1, 640}, MLMultiArrayDataType::float32);
        std::normal_distribution<float> normal(0.0f, 1.0f / 25.0f);
        for (int64_t i = 0; i < dec->count(); ++i) (*dec)[i] = normal(random);
        auto durations = testing::makeArray({5}, MLMultiArrayDataType::float32, {0, 1, 0, 0, 0});
        const auto lstm = testing::lstmStep(SyntheticParakeetV3::blankId + 1);
        const std::tuple<std::string, std::string, std::vector<std::pair<std::string, std::shared_ptr<MLMultiArray>>>>
            networks[] = {{"Preprocessor.mlmodelc", kPreprocessorSource, {}},
                          {"Encoder.mlmodelc", kEncoderSource, {}},
                          {"Decoder.mlmodelc", lstm.torchScript, lstm.parameters},
                          {"JointDecisionv3.mlmodelc", kJointSource,
                           {{"levels", levels}, {"dec", dec}, {"duration_logits", durations}}}};
        for (const auto& [bundleName, source, parameters] : networks) {
            const auto bundle = folder_ / bundleName;
            fs::remove_all(bundle);
            ModelBundle::write(bundle, {"torchscript", bundleName, SyntheticParakeetV3::description(bundleName)});
            TorchScript::writeModule(bundle / "model.pt", source, parameters);
        }
    }

    fs::path folder_;
};

TEST_F(ParakeetOnTorchScript, AWindowDecodesWithThePredictionNetworkWritingIntoTheCallersState) {
    writeModelSet();
    auto models = AsrModels::loadLocal(folder_);
    auto recorder = std::make_unique<RecordingPredictionNetwork>(models.decoder);
    const auto* recording = recorder.get();
    models.decoder = std::make_shared<MLModel>(models.decoder->modelDescription(), models.decoder->configuration(),
                                               std::move(recorder));
    AsrManager manager;
    manager.loadModels(models);

    // 2 s of audio; tokens 300, 1200 and 4000 held for one frame each at frames 3, 8 and 14.
    std::vector<float> samples(32000, 0.0f);
    for (const auto& [frame, token] : {std::pair{3, 300}, {8, 1200}, {14, 4000}})
        std::fill_n(samples.begin() + frame * kSamplesPerFrame, kSamplesPerFrame, static_cast<float>(token + 1));
    auto state = TdtDecoderState::make(2);
    const auto hidden = state.hiddenState, cell = state.cellState;

    const auto result = manager.transcribe(samples, state);
    EXPECT_EQ(result.text, "w300 w1200 w4000");
    ASSERT_TRUE(result.tokenTimings);
    EXPECT_EQ(result.tokenTimings->size(), 3u);
    EXPECT_GT(result.confidence, 0.9f);
    EXPECT_EQ(state.lastToken, 4000);

    // Primed with the blank, then each emitted token fed back. Every step reads the state's own
    // arrays and its outputs land in them: what one step produced is what the next one reads.
    const auto steps = recording->steps();
    ASSERT_EQ(steps.size(), 4u);
    const int fed[] = {SyntheticParakeetV3::blankId, 300, 1200, 4000};
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(steps[i].token, fed[i]);
        EXPECT_EQ(steps[i].hIn, hidden.get());
        EXPECT_EQ(steps[i].cIn, cell.get());
        if (i == 0) {
            EXPECT_EQ(steps[i].hInValues, std::vector<float>(1280, 0.0f));
            EXPECT_EQ(steps[i].cInValues, std::vector<float>(1280, 0.0f));
        } else {
            EXPECT_EQ(steps[i].hInValues, steps[i - 1].hOut);
            EXPECT_EQ(steps[i].cInValues, steps[i - 1].cOut);
        }
        EXPECT_NE(steps[i].hOut, steps[i].hInValues);
    }
    EXPECT_EQ(state.hiddenState, hidden);
    EXPECT_EQ(state.cellState, cell);
    EXPECT_EQ(valuesOf(*hidden), steps.back().hOut);
    EXPECT_EQ(valuesOf(*cell), steps.back().cOut);
}

}  // namespace
}  // namespace teglo
