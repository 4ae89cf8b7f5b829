#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>

#include "../../Support/ModelFolder.hpp"
#include "../../Support/ModelHubFixture.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "Support/ModelBundles.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "LuxTtsTestSupport.hpp"
#include "TegloAudio/TTS/LuxTts/LuxTtsError.hpp"
#include "TegloAudio/TTS/LuxTts/LuxTtsModelStore.hpp"
#include "TegloAudio/TTS/LuxTts/LuxTtsSynthesizer.hpp"

namespace teglo {
namespace luxtts_model_store_tests {

namespace fs = std::filesystem;

using testing::luxFailureOf;

using testing::LuxTtsStoreFixture;

TEST_F(LuxTtsStoreFixture, BothVariantsDownloadAndLoadWithTheirComputeUnits) {
    struct Case { std::string variant; std::optional<MLComputeUnits> override_; MLComputeUnits models, vocoders; };
    const Case cases[] = {
        {"gpu", std::nullopt, MLComputeUnits::cpuAndGPU, MLComputeUnits::cpuAndGPU},
        {"ane", std::nullopt, MLComputeUnits::cpuAndNeuralEngine, MLComputeUnits::cpuAndGPU},
        {"ane", MLComputeUnits::cpuOnly, MLComputeUnits::cpuOnly, MLComputeUnits::cpuOnly},
        {"ANE", std::nullopt, MLComputeUnits::cpuAndGPU, MLComputeUnits::cpuAndGPU},  // compared exactly
    };
    writeRepository(fixture.hubRepository(Repo::luxtts), "ANE");
    for (const auto& c : cases) {
        fs::remove_all(fixture.models());
        LuxTtsModelStore store(fixture.models(), c.variant, c.override_);
        load(store);
        EXPECT_EQ(units["TextEncoder"], c.models) << c.variant;
        EXPECT_EQ(units["FmDecoder"], c.models) << c.variant;
        EXPECT_EQ(store.tokenizer()->vocabSize(), 2);
        store.vocoder(282);
        EXPECT_EQ(units["Vocoder282"], c.vocoders) << c.variant;
    }
    EXPECT_EQ(fixture.logged("Downloading LuxTTS CoreML assets (ane/) from HuggingFace\u2026").size(), 2u);
    EXPECT_EQ(fixture.logged("Loaded ane/TextEncoder.mlmodelc").size(), 2u);
    EXPECT_EQ(fixture.logged("Loaded gpu/FmDecoder.mlmodelc").size(), 1u);
    EXPECT_FALSE(fs::exists(home.path() / ".cache")) << "an explicit folder leaves the default root alone";
}

TEST_F(LuxTtsStoreFixture, AFullCacheIsUsedAndAMissingConfigStartsADownload) {
    writeRepository(repoDir(), "gpu");
    {
        LuxTtsModelStore store(fixture.models(), "gpu");
        load(store);
        EXPECT_TRUE(fixture.targets().empty());
        EXPECT_EQ(fixture.logged("LuxTTS assets found in cache at " + repoDir().string()).size(), 1u);
        EXPECT_EQ(fixture.logged("LuxTTS models loaded in ").size(), 1u);
    }
    fs::remove(repoDir() / "config.json");
    LuxTtsModelStore store(fixture.models(), "gpu");
    load(store);
    EXPECT_FALSE(fixture.targets().empty());
    EXPECT_TRUE(fs::exists(repoDir() / "config.json"));
}

TEST_F(LuxTtsStoreFixture, VocodersLoadOncePerRequestedBucket) {
    LuxTtsModelStore store(fixture.models(), "gpu");
    EXPECT_EQ(luxFailureOf([&] { store.vocoder(282); }), "LuxTTS is not initialized. Call initialize() first.");
    load(store);
    const auto first = store.vocoder(282);
    EXPECT_EQ(store.vocoder(282), first);
    EXPECT_EQ(loads["Vocoder282"], 1);
    const auto other = store.vocoder(400);
    EXPECT_NE(other, first);
    EXPECT_EQ(store.vocoder(400), other);
    EXPECT_EQ(loads["Vocoder555"], 1);
    store.vocoder(555);
    EXPECT_EQ(loads["Vocoder555"], 2) << "kept under the requested number, so 555 loads its own";

    store.unload();
    EXPECT_EQ(luxFailureOf([&] { store.tokenizer(); }), "LuxTTS is not initialized. Call initialize() first.");
    EXPECT_EQ(luxFailureOf([&] { store.textEncoder(); }), "LuxTTS is not initialized. Call initialize() first.");
    store.vocoder(282);
    EXPECT_EQ(loads["Vocoder282"], 2) << "the folder stays known after unloading";
}

TEST_F(LuxTtsStoreFixture, FailuresNameTheFile) {
    writeRepository(repoDir(), "gpu");
    fs::remove_all(repoDir() / "vocoder/Vocoder555.mlmodelc");
    testing::writeFile(repoDir() / "vocoder/Vocoder555.mlmodelc", "x");  // present, but not a model folder
    LuxTtsModelStore store(fixture.models(), "gpu");
    load(store);
    const auto failure = luxFailureOf([&] { store.vocoder(555); });
    EXPECT_EQ(failure.rfind("LuxTTS model vocoder/Vocoder555.mlmodelc failed to load: ", 0), 0u) << failure;

    fs::remove_all(repoDir() / "vocoder/Vocoder555.mlmodelc");
    fs::remove_all(repoDir() / "gpu");
    fs::remove_all(fixture.hubRepository(Repo::luxtts));
    LuxTtsModelStore missing(fixture.models(), "gpu");
    const auto downloadFailure = luxFailureOf([&] { load(missing); });
    EXPECT_EQ(downloadFailure.rfind("LuxTTS model download failed: ", 0), 0u) << downloadFailure;
    EXPECT_EQ(luxFailureOf([&] { missing.textEncoder(); }), "LuxTTS is not initialized. Call initialize() first.");
}

TEST_F(LuxTtsStoreFixture, AFailureAfterTheEncoderKeepsIt) {
    writeRepository(repoDir(), "gpu");
    testing::writeFile(repoDir() / "tokens.txt", "a\t1\n");
    LuxTtsModelStore store(fixture.models(), "gpu");
    EXPECT_EQ(luxFailureOf([&] { load(store); }), "LuxTTS tokenizer failure: tokens.txt has no pad token '_'");
    EXPECT_NO_THROW(store.textEncoder());
    EXPECT_NO_THROW(load(store));
    EXPECT_EQ(luxFailureOf([&] { store.tokenizer(); }), "LuxTTS is not initialized. Call initialize() first.");
}

}  // namespace luxtts_model_store_tests
}  // namespace teglo

namespace teglo {
namespace luxtts_model_store_tests {

TEST_F(LuxTtsStoreFixture, WithoutAFolderTheSynthesisCacheRootIsUsed) {
    const auto folder = fixture.run([&] { return LuxTtsResourceDownloader::ensureModels(std::nullopt, "gpu", {}, fixture.options()); });
    EXPECT_EQ(folder, home.path() / ".cache/tegloaudio/Models/luxtts");
    for (const auto& file : ModelNames::LuxTts::requiredFiles(std::string("gpu"))) EXPECT_TRUE(fs::exists(folder / file)) << file;
}

}  // namespace luxtts_model_store_tests
}  // namespace teglo

namespace teglo {
namespace luxtts_model_store_tests {

class LuxTtsPassTest : public LuxTtsStoreFixture {
protected:
    LuxTtsPassTest() {
        writeRepository(repoDir(), "gpu");
        store = std::make_shared<LuxTtsModelStore>(fixture.models(), "gpu");
    }
    static std::vector<float> tone(std::size_t count, float amplitude) {
        std::vector<float> samples(count);
        for (std::size_t i = 0; i < count; ++i) samples[i] = amplitude * std::sqrt(2.0f) * std::sin(0.3f * static_cast<float>(i));
        return samples;
    }
    LuxTtsSynthesisResult pass(int64_t promptTokens, int64_t textTokens, float speed, std::size_t samples = 24000,
                               float promptRms = 0.2f) {
        if (!loaded) load(*store), loaded = true;
        return LuxTtsSynthesizer(store).synthesize(std::vector<int64_t>(static_cast<std::size_t>(promptTokens), 1),
                                                   std::vector<int64_t>(static_cast<std::size_t>(textTokens), 2),
                                                   tone(samples, promptRms), speed, 0);
    }
    std::shared_ptr<LuxTtsModelStore> store;
    bool loaded = false;
};

TEST_F(LuxTtsPassTest, LengthsBucketsAndKeptSamples) {
    struct Case { int64_t promptTokens, textTokens; float speed; std::size_t samples; int64_t frames, generated, bucket; };
    const Case cases[] = {
        {20, 30, 1.0f, 24000, 94, 141, 282},
        {20, 30, 2.0f, 24000, 94, 71, 282},
        {1, 1, 1.0f, 72064, 282, 282, 282},  // exactly the small bucket
        {1, 1, 1.0f, 72320, 283, 283, 555},
    };
    for (const auto& c : cases) {
        const auto result = pass(c.promptTokens, c.textTokens, c.speed, c.samples);
        EXPECT_EQ(result.promptFrames, c.frames);
        EXPECT_EQ(result.generatedFrames, c.generated);
        EXPECT_EQ(result.featuresLength, c.frames + c.generated);
        EXPECT_EQ(result.sampleRate, 48000);
        EXPECT_EQ(result.samples.size(), static_cast<std::size_t>((c.generated - 1) * 512));
        EXPECT_EQ(loads[c.bucket == 282 ? "Vocoder282" : "Vocoder555"] > 0, true);
    }
    EXPECT_EQ(fixture.logged("LuxTTS synth: prompt 94 frames, generated 141 frames (bucket 282), 71680 samples @48kHz").size(), 1u);
}

TEST_F(LuxTtsPassTest, EveryFrameCarriesItsTokensEmbedding) {
    pass(2, 1, 1.0f, 2400);  // 9 prompt frames, 5 generated: D = 14, 4 frames a token, 2 on the pad slot
    ASSERT_EQ(lastTextCondition.size(), 1024u * 100u);
    const double expected[] = {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 0, 0, 0};
    for (int f = 0; f < 15; ++f) EXPECT_EQ(lastTextCondition[static_cast<std::size_t>(f * 100 + 7)], expected[f]) << f;
}

TEST_F(LuxTtsPassTest, AQuietPromptIsRaisedAndTheOutputLoweredAgain) {
    const auto quiet = pass(20, 30, 1.0f, 24000, 0.05f);
    const auto loud = pass(20, 30, 1.0f, 24000, 0.2f);
    ASSERT_EQ(quiet.samples.size(), loud.samples.size());
    EXPECT_NEAR(loud.samples[31], 0.5f * std::sin(0.05f * 31), 1e-6);
    for (std::size_t i = 0; i < loud.samples.size(); i += 997) EXPECT_NEAR(quiet.samples[i], loud.samples[i] * 0.5f, 1e-5) << i;
    const auto longPrompt = pass(30, 10, 1.0f, 200000);
    EXPECT_EQ(longPrompt.promptFrames, 469) << "only the first 120000 samples are used";
}

TEST_F(LuxTtsPassTest, FailuresBeforeAnyModelRuns) {
    load(*store);
    loaded = true;
    const auto run = [&](std::vector<int64_t> prompt, std::vector<int64_t> text, std::vector<float> audio, float speed) {
        return luxFailureOf([&] { LuxTtsSynthesizer(store).synthesize(prompt, text, audio, speed, 1); });
    };
    const std::vector<float> second = tone(24000, 0.2f);
    EXPECT_EQ(run({}, {1}, second, 1), "LuxTTS tokenizer failure: prompt produced no tokens");
    EXPECT_EQ(run({1}, {}, second, 1), "LuxTTS tokenizer failure: text produced no tokens");
    EXPECT_EQ(run({1}, {1}, {}, 1), "LuxTTS prompt audio invalid: no samples");
    EXPECT_EQ(run({1}, {1}, second, 0), "LuxTTS prompt audio invalid: speed must be > 0 (got 0)");
    EXPECT_EQ(run({1}, {1}, second, -0.5f), "LuxTTS prompt audio invalid: speed must be > 0 (got -0.5)");
    EXPECT_EQ(run({1}, {1}, std::vector<float>(500, 0.0f), 1), "LuxTTS prompt audio invalid: prompt audio is silent");
    EXPECT_EQ(run({1}, {1}, tone(100, 0.2f), 1), "LuxTTS prompt audio invalid: prompt too short for one mel frame");
    EXPECT_EQ(run(std::vector<int64_t>(200, 1), std::vector<int64_t>(56, 1), second, 1),
              "LuxTTS input exceeds the fixed CoreML shape bucket: prompt + text tokens 256 + pad slot > 256");
    EXPECT_EQ(run(std::vector<int64_t>(20, 1), std::vector<int64_t>(30, 1), second, 0.25f),
              "LuxTTS input exceeds the fixed CoreML shape bucket: generated frames 564 exceed the largest vocoder bucket (555)");
    EXPECT_EQ(run({1}, std::vector<int64_t>(20, 1), second, 1),
              "LuxTTS input exceeds the fixed CoreML shape bucket: features length 1974 > 1024 frames (shorter text or shorter prompt required)");
    EXPECT_EQ(run(std::vector<int64_t>(94, 1), {1}, second, 1),
              "LuxTTS tokenizer failure: estimated only 1 generated frames \u2014 text too short");
    EXPECT_EQ(run({1, 4294967296}, {1}, second, 1),
              "LuxTTS tokenizer failure: token id 4294967296 does not fit a 32-bit integer");
    EXPECT_EQ(loads["FmDecoder"], 1) << "only the load, no prediction";

    const auto unloaded = std::make_shared<LuxTtsModelStore>(fixture.models(), "gpu");
    EXPECT_EQ(luxFailureOf([&] { LuxTtsSynthesizer(unloaded).synthesize({1}, {1, 1}, second, 1, 1); }),
              "LuxTTS is not initialized. Call initialize() first.");
}

TEST(LuxTtsCopyRows, RefusesALayoutItCannotRead) {
    const auto wide = testing::makeArray({1, 3, 4}, MLMultiArrayDataType::float32, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    std::vector<float> rows(6);
    LuxTtsSynthesizer::copyRows(*wide, rows.data(), 2, 3, "TextEncoder");
    EXPECT_EQ(rows, (std::vector<float>{0, 1, 2, 4, 5, 6}));
    EXPECT_EQ(luxFailureOf([&] { LuxTtsSynthesizer::copyRows(*wide, rows.data(), 4, 3, "TextEncoder"); }),
              "LuxTTS inference failed at TextEncoder: unexpected output layout: shape [1, 3, 4] strides [12, 4, 1] "
              "dtype 65568 for 4\u00D73 read");
    const auto halves = testing::makeArray({1, 3, 4}, MLMultiArrayDataType::float16);
    EXPECT_EQ(luxFailureOf([&] { LuxTtsSynthesizer::copyRows(*halves, rows.data(), 1, 3, "Vocoder282"); }),
              "LuxTTS inference failed at Vocoder282: unexpected output layout: shape [1, 3, 4] strides [12, 4, 1] "
              "dtype 65552 for 1\u00D73 read");
}

}  // namespace luxtts_model_store_tests
}  // namespace teglo

namespace teglo {
namespace luxtts_model_store_tests {

TEST_F(LuxTtsPassTest, AStopBeforeThePassRunsNoModel) {
    load(*store);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(LuxTtsSynthesizer(store).synthesize({1}, {1, 1}, tone(24000, 0.2f), 1, 1, stop.get_token()),
                 daxel::CancellationError);
    EXPECT_TRUE(fixture.logged("LuxTTS synth:").empty());
}

}  // namespace luxtts_model_store_tests
}  // namespace teglo
