#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <mutex>

#include "Support/TorchScriptParakeet.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrManager.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"
#include "TegloPlatform/ModelRuntime/ModelBackend.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using testing::SyntheticParakeetV3;
using testing::TorchScriptParakeetV3;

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

    fs::path folder_;
};

TEST_F(ParakeetOnTorchScript, AWindowDecodesWithThePredictionNetworkWritingIntoTheCallersState) {
    TorchScriptParakeetV3::writeFolder(folder_);
    auto models = AsrModels::loadLocal(folder_);
    auto recorder = std::make_unique<RecordingPredictionNetwork>(models.decoder);
    const auto* recording = recorder.get();
    models.decoder = std::make_shared<MLModel>(models.decoder->modelDescription(), models.decoder->configuration(),
                                               std::move(recorder));
    AsrManager manager;
    manager.loadModels(models);

    // 2 s of audio; tokens 300, 1200 and 4000 held for one frame each at frames 3, 8 and 14.
    const auto samples = TorchScriptParakeetV3::audio(32000, {{3, 300}, {8, 1200}, {14, 4000}});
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
