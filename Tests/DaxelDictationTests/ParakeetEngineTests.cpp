#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "DaxelDictation/Parakeet/ParakeetEngine.hpp"
#include "DaxelDictation/Speech/DictationError.hpp"
#include "Support/ModelBundles.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrModels.hpp"
#include "TegloAudioTests/Support/ModelHubFixture.hpp"

using namespace daxel;
using namespace daxel::dictation;

namespace {

namespace fs = std::filesystem;

/// 80 ms frames holding `value` (the synthetic set reads round(value) − 1 as a token id).
void appendFrames(std::vector<float>& samples, int frames, float value) {
    samples.insert(samples.end(), static_cast<size_t>(frames) * 1280, value);
}

/// The synthetic Parakeet v3 set on the fake hub, the model cache in a folder of its own.
class ParakeetEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        f.hub.env.set("XDG_DATA_HOME", (f.local.path() / "data").c_str());
        parakeet.writeFolder(f.hubRepository(teglo::Repo::parakeetV3));
    }
    std::size_t fileRequests() { return f.fileTargets().size(); }

    teglo::testing::ModelHubFixture f;
    teglo::testing::SyntheticParakeetV3 parakeet;
    std::shared_ptr<ParakeetEngine> engine = ParakeetEngine::make();
};

TEST_F(ParakeetEngineTest, DownloadsOnPrepareThenTranscribes) {
    EXPECT_EQ(engine->modelState(), SpeechModelState::notDownloaded());
    try {
        engine->makeSession(Locale{"en_US"}, {});
        ADD_FAILURE();
    } catch (const DictationError& e) {
        EXPECT_EQ(e, DictationError::modelNotReady());
    }
    // An empty recording answers the empty text without loading anything.
    EXPECT_EQ(ParakeetSession(engine).finish({}), "");
    EXPECT_EQ(fileRequests(), 0u);

    std::vector<double> progress;
    engine->prepare([&](double fraction) { progress.push_back(fraction); });
    ASSERT_FALSE(progress.empty());
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    EXPECT_EQ(engine->modelState(), SpeechModelState::ready());
    EXPECT_TRUE(fs::exists(ParakeetEngine::modelFolder()));

    // Loaded: a second prepare returns at once, without progress.
    progress.clear();
    engine->prepare([&](double fraction) { progress.push_back(fraction); });
    EXPECT_TRUE(progress.empty());

    // 0.5 s of speech is padded to 1.1 s; a session ignores the live buffers and cancel.
    std::vector<float> half;
    appendFrames(half, 3, 101);
    appendFrames(half, 3, 201);
    half.resize(8000, 0.0f);
    const auto padded = ParakeetEngine::padded(half);
    ASSERT_EQ(padded.size(), 17'600u);
    EXPECT_TRUE(std::all_of(padded.begin() + 8000, padded.end(), [](float v) { return v == 0.0f; }));
    auto session = engine->makeSession(Locale{"de_DE"}, {});
    session->cancel();
    EXPECT_EQ(session->finish(half), "w100 w200");
}

TEST_F(ParakeetEngineTest, TwoPreparesShareOneDownload) {
    // How many file requests one download makes, in a cache of its own.
    {
        teglo::testing::TestAudioFolder other;
        teglo::testing::ScopedEnvironment env;
        env.set("XDG_DATA_HOME", (other.path() / "data").c_str());
        ParakeetEngine::make()->prepare({});
    }
    const std::size_t single = fileRequests();
    ASSERT_GT(single, 0u);

    std::atomic<int> firstReports{0}, secondReports{0};
    auto first = std::async(std::launch::async, [&] { engine->prepare([&](double) { ++firstReports; }); });
    auto second = std::async(std::launch::async, [&] { engine->prepare([&](double) { ++secondReports; }); });
    first.get();
    second.get();
    EXPECT_EQ(fileRequests(), 2 * single);
    // Whichever started first did the download; the other waited for it and heard nothing.
    EXPECT_TRUE((firstReports > 0) != (secondReports > 0));
    EXPECT_EQ(engine->modelState(), SpeechModelState::ready());
}

TEST_F(ParakeetEngineTest, PresentFilesReadReadyAndAFailedLoadReadsFailedUntilTheNextTry) {
    {
        // Files present but not loaded: ready; the first transcription loads them.
        teglo::AsrModels::download();
        auto fresh = ParakeetEngine::make();
        EXPECT_EQ(fresh->modelState(), SpeechModelState::ready());
        std::vector<float> speech;
        appendFrames(speech, 3, 101);
        EXPECT_EQ(fresh->transcribe(speech), "w100");
    }
    // A damaged set fails to load: failed with the error's description, though files are there.
    fs::remove_all(ParakeetEngine::modelFolder());
    fs::remove_all(f.hubRepository(teglo::Repo::parakeetV3));
    auto broken = ParakeetEngine::make();
    EXPECT_ANY_THROW(broken->prepare({}));
    const auto state = broken->modelState();
    ASSERT_TRUE(std::holds_alternative<SpeechModelState::Failed>(state.value));
    EXPECT_FALSE(std::get<SpeechModelState::Failed>(state.value).message.empty());
    // The next attempt clears it and works.
    parakeet.writeFolder(f.hubRepository(teglo::Repo::parakeetV3));
    broken->prepare({});
    EXPECT_EQ(broken->modelState(), SpeechModelState::ready());
}

}  // namespace
