#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "../TegloAudioTests/Support/LogCapture.hpp"
#include "../TegloAudioTests/Support/ScopedEnvironment.hpp"
#include "../TegloAudioTests/Support/TemporaryFolder.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/Pipeline/ZivuvoDuzModelStore.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/Pipeline/ZivuvoDuzSynthesizer.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/V3/ZivuvoDuzV3Assets.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzError.hpp"
#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"
#include "TegloPlatform/ModelRuntime/ScriptedModels.hpp"
#include "TegloTorchScript/SyntheticKokoro.hpp"
#include "TegloTorchScript/TorchScriptBackend.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
namespace SK = SyntheticKokoro;
using CU = ZivuvoDuzComputeUnits;
using V = ZivuvoDuzVariant;

double chainPitchX5(const std::vector<float>& samples) {
    double best = 0, bestHz = 0;
    const std::size_t n = std::min<std::size_t>(samples.size(), 24000);
    for (double hz = 60; hz <= 500; hz += 1) {
        double re = 0, im = 0;
        for (std::size_t k = 0; k < n; ++k) {
            re += samples[k] * std::cos(2 * M_PI * hz * static_cast<double>(k) / 24000);
            im -= samples[k] * std::sin(2 * M_PI * hz * static_cast<double>(k) / 24000);
        }
        if (std::hypot(re, im) > best) best = std::hypot(re, im), bestHz = hz;
    }
    return bestHz;
}

std::string kokoroMessageX5(const std::function<void()>& body) {
    try {
        body();
    } catch (const ZivuvoDuzError& error) {
        return error.errorDescription();
    } catch (const daxel::CancellationError&) {
        return "(cancelled)";
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(no error)";
}

class KokoroStoreOnTorchScript : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TorchScript::install(); }
    KokoroStoreOnTorchScript() {
        environment.set("HOME", home.path.c_str());
        environment.set("CI", nullptr);
        environment.set("REGISTRY_URL", "http://127.0.0.1:9");
        ModelHub::setOfflineMode(true);
    }
    ~KokoroStoreOnTorchScript() override {
        ModelHub::setOfflineMode(false);
        ZivuvoDuzV3Pins::install(std::nullopt);
    }
    fs::path models() const { return home.path / "models"; }
    fs::path legacyRepository() const { return models() / "kokoro-82m-coreml/ANE"; }
    void writeLegacy(const SK::Options& options = {}) {
        SK::writeLegacyRepository(legacyRepository(), options, {"af_heart", "af_bella"});
    }
    void writeV3(const SK::Options& options = {}) {
        const auto pins = SK::writeV3AssetRoot(models(), "en", options, {"af_heart"});
        ZivuvoDuzV3Pins::install(ZivuvoDuzV3Pins{pins.assetRevision, pins.baseRevision, pins.englishManifestSha256,
                                                 pins.mandarinManifestSha256, pins.japaneseManifestSha256,
                                                 pins.englishVocabSha256});
    }
    std::unique_ptr<ZivuvoDuzModelStore> store(ZivuvoDuzVersion version = ZivuvoDuzVersion::legacy, V variant = V::english,
                                               CU units = CU::defaultUnits()) {
        return std::make_unique<ZivuvoDuzModelStore>(models(), units, variant, version);
    }
    ZivuvoDuzSynthesisResult chain(ZivuvoDuzModelStore& s, const std::vector<int32_t>& ids, const std::stop_token& stop = {}) {
        const auto slice = s.voicePack("af_heart")->slice(static_cast<int64_t>(ids.size()) - 2);
        return ZivuvoDuzSynthesizer::synthesize(ids, slice.styleS, slice.styleTimbre, 1.0f, s, stop);
    }

    testing::TemporaryFolder home{"kokoro-store"};
    testing::ScopedEnvironment environment;
    testing::LogCapture logs;
};

TEST_F(KokoroStoreOnTorchScript, LegacyLoadIsSharedAndTheChainSpeaksAtTheF0) {
    writeLegacy();
    auto s = store();
    EXPECT_EQ(kokoroMessageX5([&] { s->voicePack("af_heart"); }),
              "ZivuvoDuz model 'voice pack (repo not initialized)' not loaded. Call initialize() first.");
    EXPECT_EQ(kokoroMessageX5([&] { s->vocabulary(); }), "ZivuvoDuz model 'vocab.json' not loaded. Call initialize() first.");
    std::thread other([&] { s->loadIfNeeded(); });
    s->loadIfNeeded();
    other.join();
    s->loadIfNeeded();
    EXPECT_TRUE(s->isLoaded());
    EXPECT_EQ(logs.log->messagesContaining("Loading 7 ZivuvoDuz CoreML models from ").size(), 1u);
    EXPECT_EQ(logs.log->messagesContaining("All 7 ZivuvoDuz models loaded in ").size(), 1u);
    EXPECT_EQ(logs.log->messagesContaining("  loaded KokoroTail_v2.mlmodelc in ").size(), 1u);
    EXPECT_EQ(logs.log->messagesContaining("Loaded voice pack 'af_heart'").size(), 1u);
    s->voicePack("af_heart");
    EXPECT_EQ(logs.log->messagesContaining("Loaded voice pack 'af_heart'").size(), 1u);
    EXPECT_EQ(kokoroMessageX5([&] { s->synthesizeV3({0, 5, 0}, std::vector<float>(128), std::vector<float>(128), 1); }),
              "ZivuvoDuz model 'ANE-v3' not loaded. Call initialize() first.");

    std::vector<int32_t> ids(40, 7);
    ids.front() = ids.back() = 0;
    const auto result = chain(*s, ids);
    EXPECT_EQ(result.acousticFrames, 120);
    EXPECT_EQ(result.samples.size(), 120u * 600);
    EXPECT_EQ(chainPitchX5(result.samples), 200);
    EXPECT_FALSE(result.usedFastVocoder);
    const auto& t = result.timings;
    for (double ms : {t.albert, t.postAlbert, t.alignment, t.prosody, t.noise, t.vocoder, t.tail}) EXPECT_GT(ms, 0);
    EXPECT_EQ(t.nativeSource + t.decoder + t.generator, 0);
    EXPECT_DOUBLE_EQ(t.totalMs(), t.albert + t.postAlbert + t.alignment + t.prosody + t.noise + t.vocoder + t.tail);

    // Cancelled before the chain starts: nothing comes back.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(kokoroMessageX5([&] { chain(*s, ids, stop.get_token()); }), "(cancelled)");
    EXPECT_EQ(kokoroMessageX5([&] {
                  ZivuvoDuzSynthesizer::synthesize(ids, std::vector<float>(256), std::vector<float>(128), 1, *s);
              }),
              "ZivuvoDuz voice pack is invalid: style_s must be length 128, got 256");

    s->cleanup();
    EXPECT_FALSE(s->isLoaded());
    s->loadIfNeeded();
    EXPECT_TRUE(s->isLoaded());
}

TEST_F(KokoroStoreOnTorchScript, ChainDurations) {
    EXPECT_EQ(ZivuvoDuzSynthesizer::predictedDurations({0.4f, 1.5f, 2.5f, 2500.0f, -3.2f}),
              (std::vector<int32_t>{1, 2, 3, 2000, 1}));
    SK::Options options;
    options.durationOfToken = {{0, 1}, {11, 0.4f}, {12, 1.5f}, {13, 2.5f}, {14, 2500}, {15, std::numeric_limits<float>::quiet_NaN()},
                               {16, 998}};
    writeLegacy(options);
    auto s = store();
    s->loadIfNeeded();
    EXPECT_EQ(kokoroMessageX5([&] { chain(*s, {0, 11, 12, 13, 14, 0}); }),
              "ZivuvoDuz PostAlbert produced T_a=2008 frames > MAX_FRAMES=2000. Chunk the input.");
    EXPECT_EQ(kokoroMessageX5([&] { chain(*s, {0, 11, 15, 0}); }),
              "ZivuvoDuz stage 'postAlbert' returned non-finite values in 'duration'. The CoreML runtime mis-executed the model on "
              "this OS (seen on iOS 27 betas).");
    const auto exact = chain(*s, {0, 16, 16, 0});  // 1 + 998 + 998 + 1: exactly 1998
    EXPECT_EQ(exact.acousticFrames, 1998);
    EXPECT_EQ(exact.predictedDurations, (std::vector<int32_t>{1, 998, 998, 1}));
}

TEST_F(KokoroStoreOnTorchScript, LoadFailuresCommitNothing) {
    writeLegacy();
    fs::remove_all(legacyRepository() / "KokoroTail_v2.mlmodelc");
    auto s = store();
    // The download that would fetch the missing bundle cannot run offline.
    EXPECT_EQ(kokoroMessageX5([&] { s->loadIfNeeded(); }), "TegloAudio offline mode: download(kokoro-82m-coreml/ANE) blocked");
    EXPECT_FALSE(s->isLoaded());
    writeLegacy();
    s->loadIfNeeded();
    EXPECT_TRUE(s->isLoaded());

    // cleanup() while a load runs (from inside the load of the last stage): the load ends
    // cancelled and commits nothing; the next one loads.
    const fs::path tail = legacyRepository() / "KokoroTail_v2.mlmodelc";
    const auto description = MLModel::load(tail)->modelDescription();
    auto interrupted = store();
    ScriptedModels::add("TailThatCleansUp", {description, [](const MLArrayMap&) { return MLArrayMap{}; },
                                             [&](const fs::path&, const MLModelConfiguration&) { interrupted->cleanup(); }});
    ModelBundle::write(tail, {std::string(ModelBundle::scriptedBackend), "TailThatCleansUp", description});
    EXPECT_EQ(kokoroMessageX5([&] { interrupted->loadIfNeeded(); }), "(cancelled)");
    EXPECT_FALSE(interrupted->isLoaded());
    ScriptedModels::remove("TailThatCleansUp");
    writeLegacy();
    interrupted->loadIfNeeded();
    EXPECT_TRUE(interrupted->isLoaded());
}

TEST_F(KokoroStoreOnTorchScript, V3ChecksInOrderThenSpeaksThroughThePipeline) {
    {
        ScopedOperatingSystemMajorVersion macOS14(14);
        EXPECT_EQ(kokoroMessageX5([&] { store(ZivuvoDuzVersion::v3, V::spanish, CU::cpuOnly())->loadIfNeeded(); }),
                  "ZivuvoDuz input processing failed: ANE-v3 requires macOS 15 / iOS 18 or newer");
    }
    EXPECT_EQ(kokoroMessageX5([&] { store(ZivuvoDuzVersion::v3, V::spanish, CU::cpuOnly())->loadIfNeeded(); }),
              "ZivuvoDuz input processing failed: ANE-v3 currently supports English, Japanese and Mandarin");
    EXPECT_EQ(kokoroMessageX5([&] { store(ZivuvoDuzVersion::v3, V::english, CU::cpuOnly())->loadIfNeeded(); }),
              "ZivuvoDuz input processing failed: ANE-v3 uses its validated hybrid ANE/GPU routing; use default compute units");

    SK::Options options;
    options.f0StartHz = options.f0EndHz = 180;
    writeV3(options);
    auto s = store(ZivuvoDuzVersion::v3, V::english, CU::aneTailGpu());
    s->loadIfNeeded();
    EXPECT_TRUE(s->isLoaded());
    EXPECT_EQ(logs.log->messagesContaining("Loaded voice pack").size(), 0u);
    std::vector<int32_t> ids(30, 9);
    ids.front() = ids.back() = 0;
    const auto slice = s->voicePack("af_heart")->slice(28);
    const auto fast = s->synthesizeV3(ids, slice.styleS, slice.styleTimbre, 1.0f);
    EXPECT_TRUE(fast.usedFastVocoder);
    EXPECT_EQ(fast.encoderTokens, 30);
    EXPECT_EQ(fast.acousticFrames, 90);
    EXPECT_EQ(chainPitchX5(fast.samples), 180);
    EXPECT_GT(fast.timings.nativeSource, 0);
    EXPECT_GT(fast.timings.decoder, 0);
    EXPECT_GT(fast.timings.generator, 0);
    std::vector<int32_t> longer(80, 9);
    longer.front() = longer.back() = 0;
    const auto fallback = s->synthesizeV3(longer, slice.styleS, slice.styleTimbre, 1.0f);
    EXPECT_FALSE(fallback.usedFastVocoder);
    EXPECT_EQ(chainPitchX5(fallback.samples), 180);
    EXPECT_GT(fallback.timings.noise, 0);
}

TEST(ZivuvoDuzV3TimingsTest, BucketKeysAreSummed) {
    const auto a = ZivuvoDuzModelStore::v3Timings({{"Albert_32", 5}, {"Decoder_120", 7}, {"PostAlbert", 1}, {"SourceGenerator", 2}});
    EXPECT_EQ(a.albert, 5);
    EXPECT_EQ(a.decoder, 7);
    EXPECT_EQ(a.postAlbert, 1);
    EXPECT_EQ(a.generator, 2);
    const auto b = ZivuvoDuzModelStore::v3Timings({{"Albert", 3}, {"Noise", 4}});
    EXPECT_EQ(b.albert, 3);
    EXPECT_EQ(b.decoder, 0);
    EXPECT_EQ(b.noise, 4);
}

}  // namespace
}  // namespace teglo

#include <fstream>
#include <future>

#include "../TegloAudioTests/Support/ModelHubFixture.hpp"

namespace teglo {
namespace {

TEST(KokoroStoreOnTheFakeHub, TwoLoadsStartedTogetherMakeOneDownload) {
    TorchScript::install();
    testing::ModelHubFixture f;
    // The synthetic repository, served by the hub under the English repository's path.
    testing::TemporaryFolder tree("kokoro-hub-tree");
    SyntheticKokoro::writeLegacyRepository(tree.path, {}, {"af_heart"});
    for (const auto& entry : fs::recursive_directory_iterator(tree.path))
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            f.publish(Repo::zivuvoDuz, "ANE/" + fs::relative(entry.path(), tree.path).generic_string(),
                      std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
        }
    ZivuvoDuzModelStore store(f.models(), ZivuvoDuzComputeUnits::defaultUnits(), ZivuvoDuzVariant::english,
                              ZivuvoDuzVersion::legacy);
    const auto load = [&] {
        try {
            store.loadIfNeeded();
            return std::string();
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
    };
    auto first = std::async(std::launch::async, load);
    auto second = std::async(std::launch::async, load);
    EXPECT_EQ(first.get(), "");
    EXPECT_EQ(second.get(), "");
    EXPECT_TRUE(store.isLoaded());
    EXPECT_EQ(f.logged("Downloading Kokoro models (english) from HuggingFace...").size(), 1u);
    EXPECT_EQ(f.logged("Loading 7 ZivuvoDuz CoreML models from ").size(), 1u);
    const auto requests = f.targets().size();
    store.loadIfNeeded();
    EXPECT_EQ(f.targets().size(), requests);
}

}  // namespace
}  // namespace teglo
