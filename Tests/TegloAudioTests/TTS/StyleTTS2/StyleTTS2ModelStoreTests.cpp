#include <gtest/gtest.h>

#include <fstream>

#include "Support/ModelBundles.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/TTS/StyleTTS2/Assets/StyleTTS2ModelStore.hpp"
#include "TegloAudio/TTS/StyleTTS2/Assets/StyleTTS2ResourceDownloader.hpp"
#include "TegloAudio/TTS/StyleTTS2/StyleTTS2Error.hpp"
#include "TegloAudioTests/Support/ModelHubFixture.hpp"
#include "TegloAudioTests/TTS/StyleTTS2/SyntheticStyleTTS2.hpp"

namespace teglo {
namespace styletts2_store_tests {

namespace fs = std::filesystem;
namespace Names = ModelNames::StyleTTS2;
using Stage = StyleTTS2ModelStore::Stage;

/// Every StyleTTS2 bundle on the fake hub, each a scripted stand-in the store can load.
class StyleTTS2ModelStoreTest : public ::testing::Test {
protected:
    StyleTTS2ModelStoreTest() {
        fixture.hub.env.set("HOME", home.path().c_str());
        for (const auto& name : Names::allModels()) writeBundle(hubFolder() / name);
    }
    fs::path hubFolder() const { return fixture.hubRepository(Repo::styletts2) / *subPath(Repo::styletts2); }
    void writeBundle(const fs::path& bundle) {
        testing::writeScriptedBundle(bundle, stub.name(),
                                     MLModelDescription({testing::feature("x", MLMultiArrayDataType::float32, {1})},
                                                        {testing::feature("y", MLMultiArrayDataType::float32, {1})}));
    }
    fs::path modelFolder() const { return fixture.models() / "styletts2"; }
    template <class Body>
    auto run(Body body) { return fixture.run(body); }
    template <class Body>
    static std::string failure(Body body) { return testing::styleTTS2Failure(body); }

    testing::ModelHubFixture fixture;
    testing::TestAudioFolder home;
    testing::ScriptedModelRegistration stub{"StyleTTS2StoreStub",
                                            ScriptedModel{MLModelDescription({testing::feature("x", MLMultiArrayDataType::float32, {1})},
                                                                             {testing::feature("y", MLMultiArrayDataType::float32, {1})}),
                                                          [](const MLArrayMap& in) { return MLArrayMap{{"y", in.at("x")}}; },
                                                          {}}};
};

TEST_F(StyleTTS2ModelStoreTest, DownloadsTheDefaultsOnceThenFindsThemInTheCache) {
    StyleTTS2ModelStore store(fixture.models(), MLComputeUnits::all, fixture.options());
    EXPECT_EQ(failure([&] { store.textEncoder(); }), "StyleTTS2 manager has not been initialized. Call initialize() first.");
    EXPECT_EQ(failure([&] { store.repoDir(); }), "StyleTTS2 manager has not been initialized. Call initialize() first.");
    run([&] { store.loadIfNeeded(); return 0; });
    EXPECT_EQ(store.repoDir(), modelFolder());
    EXPECT_EQ(fixture.logged("Downloading StyleTTS2 LibriTTS models (iteration_3) from HuggingFace\u2026").size(), 1u);
    EXPECT_EQ(fixture.logged("Loaded ").size(), 8u);
    EXPECT_EQ(fixture.logged("StyleTTS2 default models loaded in ").size(), 1u);
    for (const auto& name : Names::requiredModels()) EXPECT_TRUE(fs::exists(modelFolder() / name)) << name;
    EXPECT_FALSE(fs::exists(modelFolder() / Names::bertT64File)) << "buckets come only when needed";
    EXPECT_FALSE(fs::exists(home.path() / ".cache")) << "an explicit folder leaves the default root alone";

    const auto requests = fixture.targets().size();
    run([&] { store.loadIfNeeded(); return 0; });  // loaded: returns at once
    StyleTTS2ModelStore again(fixture.models(), MLComputeUnits::all, fixture.options());
    HFClient::setOfflineMode(true);
    run([&] { again.loadIfNeeded(); return 0; });
    EXPECT_EQ(fixture.targets().size(), requests);
    EXPECT_EQ(fixture.logged("StyleTTS2 default models found in cache at " + modelFolder().string()).size(), 1u);
}

TEST_F(StyleTTS2ModelStoreTest, ComputeUnitsPerStage) {
    struct Case { MLComputeUnits store; std::array<MLComputeUnits, 8> stages; MLComputeUnits buckets; };
    using U = MLComputeUnits;
    const Case cases[] = {
        {U::all, {U::cpuOnly, U::all, U::cpuAndGPU, U::all, U::cpuOnly, U::cpuOnly, U::cpuAndNeuralEngine, U::cpuOnly}, U::all},
        {U::cpuOnly, {U::cpuOnly, U::cpuOnly, U::cpuOnly, U::cpuOnly, U::cpuOnly, U::cpuOnly, U::cpuOnly, U::cpuOnly}, U::cpuOnly},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.store));
        StyleTTS2ModelStore store(fixture.models(), c.store, fixture.options());
        run([&] { store.loadIfNeeded(); return 0; });
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ(store.model(static_cast<Stage>(i))->configuration().computeUnits, c.stages[i]) << i;
        EXPECT_EQ(run([&] { return store.bertModel(100); })->configuration().computeUnits, c.buckets);
    }
}

TEST_F(StyleTTS2ModelStoreTest, TokenCountsSelectTheirBucket) {
    StyleTTS2ModelStore store(fixture.models(), MLComputeUnits::all, fixture.options());
    run([&] { store.loadIfNeeded(); return 0; });
    struct Case { int64_t tokens; int64_t bucket; };
    const Case cases[] = {{-1, 0}, {0, 0}, {57, 0}, {58, 64}, {64, 64}, {65, 128}, {128, 128}, {129, 256}, {256, 256}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tokens);
        const auto bert = run([&] { return store.bertModel(c.tokens); });
        const auto sampler = run([&] { return store.samplerModel(c.tokens); });
        if (c.bucket == 0) {
            EXPECT_EQ(bert, store.bert());
            EXPECT_EQ(sampler, store.fusedDiffusionSampler());
        } else {
            EXPECT_EQ(StyleTTS2ModelStore::resolveBucket(c.tokens), c.bucket);
            EXPECT_NE(bert, store.bert());
            EXPECT_NE(sampler, store.fusedDiffusionSampler());
            EXPECT_NE(bert, sampler);
            EXPECT_EQ(bert, run([&] { return store.bertModel(c.bucket); })) << "loaded once per bucket";
        }
    }
    EXPECT_EQ(fixture.logged("Fetching StyleTTS2 bucket T=").size(), 3u);
    for (const char* file : {Names::bertT64File, Names::fusedDiffusionSamplerT256File})
        EXPECT_TRUE(fs::exists(modelFolder() / file)) << file;

    // Loaded buckets are not looked for on disk again.
    fs::remove_all(modelFolder() / Names::bertT128File);
    const auto requests = fixture.targets().size();
    EXPECT_NE(run([&] { return store.bertModel(100); }), nullptr);
    EXPECT_EQ(fixture.targets().size(), requests);

    EXPECT_EQ(failure([&] { store.bertModel(257); }),
              "No StyleTTS2 token-axis bucket fits 257 tokens (max bucket = 256).");
    EXPECT_EQ(failure([&] { store.samplerModel(1000); }),
              "No StyleTTS2 token-axis bucket fits 1000 tokens (max bucket = 256).");

    store.unload();
    EXPECT_EQ(failure([&] { store.bertModel(10); }), "StyleTTS2 manager has not been initialized. Call initialize() first.");
    EXPECT_EQ(store.repoDir(), modelFolder());
}

TEST_F(StyleTTS2ModelStoreTest, AnUnloadableModelNamesItselfAndKeepsTheEarlierOnes) {
    for (const auto& name : Names::requiredModels()) writeBundle(modelFolder() / name);
    const fs::path broken = modelFolder() / Names::fusedDiffusionSamplerFile;
    fs::remove_all(broken);
    fs::create_directories(broken);
    std::ofstream(broken / "manifest.json") << "not a manifest";
    StyleTTS2ModelStore store(fixture.models(), MLComputeUnits::all, fixture.options());
    const auto message = failure([&] { run([&] { store.loadIfNeeded(); return 0; }); });
    EXPECT_EQ(message.rfind("StyleTTS2 model appears corrupted: fused_diffusion_sampler_fp16.mlmodelc (", 0), 0u) << message;
    EXPECT_TRUE(fixture.targets().empty()) << "every file was present";
    EXPECT_NE(store.textEncoder(), nullptr);
    EXPECT_NE(store.refEncoder(), nullptr);
    EXPECT_EQ(failure([&] { store.fusedDiffusionSampler(); }),
              "StyleTTS2 manager has not been initialized. Call initialize() first.");
    EXPECT_EQ(failure([&] { store.decoderUpsample(); }),
              "StyleTTS2 manager has not been initialized. Call initialize() first.");
}

TEST_F(StyleTTS2ModelStoreTest, AFileTheHubLacksFailsTheDownload) {
    fs::remove_all(hubFolder() / Names::decoderUpsampleFile);
    for (const auto& name : Names::requiredModels())
        if (name != Names::decoderUpsampleFile) writeBundle(modelFolder() / name);
    StyleTTS2ModelStore store(fixture.models(), MLComputeUnits::all, fixture.options());
    EXPECT_EQ(failure([&] { run([&] { store.loadIfNeeded(); return 0; }); }),
              "StyleTTS2 download failed: Model file not found: decoder_upsample_fp16.mlmodelc");
    EXPECT_FALSE(fs::exists(modelFolder() / Names::decoderUpsampleFile));
}

TEST_F(StyleTTS2ModelStoreTest, BucketDownloadsFetchOnlyWhatIsMissing) {
    fs::create_directories(modelFolder());
    EXPECT_EQ(failure([&] { StyleTTS2ResourceDownloader::ensureBucket(100, modelFolder(), fixture.options()); }),
              "No StyleTTS2 token-axis bucket fits 100 tokens (max bucket = 256).");
    EXPECT_TRUE(fixture.targets().empty());

    writeBundle(modelFolder() / Names::bertT64File);
    run([&] { StyleTTS2ResourceDownloader::ensureBucket(64, modelFolder(), fixture.options()); return 0; });
    EXPECT_EQ(fixture.logged("Fetching StyleTTS2 bucket T=64 (1 bundles)").size(), 1u);
    EXPECT_TRUE(fs::exists(modelFolder() / Names::fusedDiffusionSamplerT64File));
    EXPECT_FALSE(fs::exists(modelFolder() / Names::bertT128File));

    const auto requests = fixture.targets().size();
    run([&] { StyleTTS2ResourceDownloader::ensureBucket(64, modelFolder(), fixture.options()); return 0; });
    EXPECT_EQ(fixture.targets().size(), requests);

    HFClient::setOfflineMode(true);
    const auto message = failure([&] { run([&] { StyleTTS2ResourceDownloader::ensureBucket(128, modelFolder(), fixture.options()); return 0; }); });
    EXPECT_EQ(message.rfind("StyleTTS2 download failed: bucket T=128 \u2014 ", 0), 0u) << message;
}

TEST_F(StyleTTS2ModelStoreTest, G2PAssetsAndLexiconGoToTheKokoroFolders) {
    for (const auto& name : ModelNames::G2P::requiredModels())
        fixture.publish(Repo::kokoro, name + (name.ends_with(".json") ? "" : "/weights/weight.bin"), "{}");
    run([&] { StyleTTS2ResourceDownloader::ensureG2PAssets(fixture.models(), {}, fixture.options()); return 0; });
    for (const auto& name : ModelNames::G2P::requiredModels())
        EXPECT_TRUE(fs::exists(fixture.models() / "kokoro" / name)) << name;
    EXPECT_EQ(fixture.logged("Downloading kokoro G2P CoreML assets (g2p-only variant) from HuggingFace\u2026").size(), 1u);
    run([&] { StyleTTS2ResourceDownloader::ensureG2PAssets(fixture.models(), {}, fixture.options()); return 0; });
    EXPECT_EQ(fixture.logged("Downloading kokoro G2P CoreML assets").size(), 1u);

    // The lexicon always lives under the default root, whatever folder the models use.
    fixture.publish(Repo::kokoro, "us_lexicon_cache.json", "{\"hello\": \"h\u0259lo\u028a\"}");
    const auto folder = run([] { return StyleTTS2ResourceDownloader::ensureLexiconCache(); });
    EXPECT_EQ(folder, home.path() / ".cache/tegloaudio/Models/kokoro");
    EXPECT_EQ(testing::contentOf(folder / "us_lexicon_cache.json"), "{\"hello\": \"h\u0259lo\u028a\"}");
    EXPECT_FALSE(fs::exists(fixture.models() / "kokoro" / "us_lexicon_cache.json"));

    fs::remove(folder / "us_lexicon_cache.json");
    fs::remove(fixture.hubRepository(Repo::kokoro) / "us_lexicon_cache.json");
    const auto message = failure([&] { run([] { return StyleTTS2ResourceDownloader::ensureLexiconCache(); }); });
    EXPECT_EQ(message.rfind("StyleTTS2 download failed: us_lexicon_cache.json: ", 0), 0u) << message;
}

}  // namespace styletts2_store_tests
}  // namespace teglo
