#include <gtest/gtest.h>

#include <functional>

#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/TTS/Supertonic3/Assets/Supertonic3ModelStore.hpp"
#include "TegloAudio/TTS/Supertonic3/Assets/Supertonic3ResourceDownloader.hpp"
#include "TegloAudio/TTS/Supertonic3/Supertonic3Error.hpp"
#include "TegloAudioTests/Support/ModelHubFixture.hpp"
#include "TegloAudioTests/TTS/Supertonic3/SyntheticSupertonic3.hpp"

namespace teglo {
namespace supertonic3_store_tests {

namespace fs = std::filesystem;
using Q = Supertonic3Quantization;
using VE = Supertonic3VectorEstimator;

const auto failureOf = testing::supertonic3Failure;

const std::string notInitialized = "Supertonic3 manager has not been initialized. Call initialize() first.";

class Supertonic3StoreTest : public ::testing::Test {
protected:
    Supertonic3StoreTest() {
        fixture.hub.env.set("HOME", home.path().c_str());
        models.writeRepository(fixture.hubRepository(Repo::supertonic3), {"M1", "F1"});
    }
    fs::path repoDir() const { return fixture.models() / "supertonic-3"; }
    std::shared_ptr<Supertonic3ModelStore> makeStore(VE option, MLComputeUnits units = MLComputeUnits::all) {
        return std::make_shared<Supertonic3ModelStore>(fixture.models(), units, option, fixture.options());
    }
    void load(Supertonic3ModelStore& store) {
        fixture.run([&] { store.loadIfNeeded(); });
    }
    fs::path ensure(const std::optional<std::string>& variant) {
        return fixture.run([&] { return Supertonic3ResourceDownloader::ensureModels(fixture.models(), variant, {}, fixture.options()); });
    }

    testing::ModelHubFixture fixture;
    testing::TestAudioFolder home;
    testing::SyntheticSupertonic3 models;
};

TEST_F(Supertonic3StoreTest, EnsureModelsDownloadsOnlyWhatAVariantLacks) {
    EXPECT_EQ(ensure("ane-int4"), repoDir());
    EXPECT_EQ(fixture.logged("Downloading Supertonic-3 CoreML assets from HuggingFace\u2026").size(), 1u);
    for (const auto& file : ModelNames::Supertonic3::requiredFiles(std::string("ane-int4")))
        EXPECT_TRUE(fs::exists(repoDir() / file)) << file;
    EXPECT_FALSE(fs::exists(repoDir() / "VectorEstimatorVariants/VectorEstimator_int8.mlmodelc"));

    const auto requests = fixture.targets().size();
    EXPECT_EQ(ensure("ane-int4"), repoDir());
    EXPECT_EQ(fixture.targets().size(), requests) << "a complete cache makes no request";
    EXPECT_EQ(fixture.logged("Supertonic-3 assets found in cache at " + repoDir().string()).size(), 1u);

    ensure("dyn-int8");
    EXPECT_TRUE(fs::exists(repoDir() / "VectorEstimatorVariants/VectorEstimator_int8.mlmodelc"));
    ensure("ane-int8");  // the dynamic set lacks the three buckets
    EXPECT_EQ(fixture.logged("Downloading Supertonic-3 CoreML assets").size(), 3u);
    EXPECT_TRUE(fs::exists(repoDir() / "VectorEstimatorVariants/VectorEstimator_L256_int8.mlmodelc"));

    // No variant, or one of neither prefix, needs the base estimator.
    for (const auto& variant : {std::optional<std::string>{}, std::optional<std::string>{"fp16"}}) {
        fs::remove_all(repoDir() / "VectorEstimator.mlmodelc");
        ensure(variant);
        EXPECT_TRUE(fs::exists(repoDir() / "VectorEstimator.mlmodelc"));
    }
    EXPECT_FALSE(fs::exists(home.path() / ".cache")) << "an explicit folder leaves the default root alone";
}

TEST_F(Supertonic3StoreTest, WithoutAFolderTheSynthesisCacheRootIsUsed) {
    const auto folder = fixture.run(
        [&] { return Supertonic3ResourceDownloader::ensureModels(std::nullopt, "dyn-int4", {}, fixture.options()); });
    EXPECT_EQ(folder, home.path() / ".cache/tegloaudio/Models/supertonic-3");
    EXPECT_TRUE(fs::exists(folder / "VectorEstimatorVariants/VectorEstimator_int4.mlmodelc"));
    const auto voice = fixture.run([&] {
        return Supertonic3ResourceDownloader::downloadVoiceStyle(Supertonic3Voice::f1, std::nullopt, {}, fixture.options());
    });
    EXPECT_EQ(voice, folder / "voice_styles/F1.json");
}

TEST_F(Supertonic3StoreTest, DownloadFailuresAreWrapped) {
    fs::remove_all(fixture.hubRepository(Repo::supertonic3));
    const auto failure = failureOf([&] { ensure("dyn-int4"); });
    EXPECT_EQ(failure.rfind("Supertonic3 download failed: ", 0), 0u) << failure;
}

TEST_F(Supertonic3StoreTest, LoadsTheOptionsModelsWithTheirComputeUnits) {
    using U = MLComputeUnits;
    struct Case { VE option; U store; std::string estimatorFile; std::optional<U> estimator; };
    const Case cases[] = {
        {VE::dynamic(Q::int8), U::cpuOnly, "VectorEstimator_int8.mlmodelc", U::cpuOnly},
        {VE::dynamic(Q::int8), U::cpuAndNeuralEngine, "VectorEstimator_int8.mlmodelc", U::cpuAndGPU},
        {VE::dynamic(Q::int6), U::all, "VectorEstimator_int6.mlmodelc", U::cpuAndGPU},
        {VE::fp16Dynamic(), U::cpuAndNeuralEngine, "VectorEstimator.mlmodelc", U::cpuAndNeuralEngine},
        {VE::aneBucketed(Q::int4), U::all, "", std::nullopt},
    };
    for (const auto& c : cases) {
        testing::SyntheticSupertonic3 fresh;  // counts this case's loads alone
        auto store = makeStore(c.option, c.store);
        load(*store);
        EXPECT_EQ(fresh.unitsOf("TextEncoder.mlmodelc"), c.store);
        EXPECT_EQ(fresh.unitsOf("Vocoder.mlmodelc"), c.store);
        if (c.estimator) {
            EXPECT_EQ(fresh.loads(c.estimatorFile), 1) << c.estimatorFile;
            EXPECT_EQ(fresh.unitsOf(c.estimatorFile), *c.estimator) << c.estimatorFile;
        } else {
            EXPECT_EQ(fresh.loads("VectorEstimator_L128_int4.mlmodelc"), 0) << "buckets load on first use";
        }
        EXPECT_EQ(Supertonic3ModelStore::vectorEstimatorUnits(c.option, c.store),
                  c.estimator.value_or(c.store == U::cpuOnly ? U::cpuOnly : U::cpuAndNeuralEngine));
        // A second load touches nothing.
        load(*store);
        EXPECT_EQ(fresh.loads("TextEncoder.mlmodelc"), 1);
    }
    EXPECT_EQ(fixture.logged("Loaded TextEncoder.mlmodelc").size(), 5u);
    EXPECT_EQ(fixture.logged("Loaded VectorEstimatorVariants/VectorEstimator_int8.mlmodelc").size(), 2u);
    EXPECT_EQ(fixture.logged("Supertonic-3 models loaded in ").size(), 5u);
    EXPECT_EQ(fixture.logged("Loading Supertonic-3 CoreML models from " + repoDir().string() + "\u2026").size(), 5u);
}

TEST_F(Supertonic3StoreTest, BucketsLoadOncePerBucketAndRefuseLongLatents) {
    auto store = makeStore(VE::aneBucketed(Q::int8));
    const std::string tooLong =
        "Supertonic3 vector_estimator inference failed: latent length 513 exceeds largest ANE bucket 512; use a dynamic "
        "VectorEstimator";
    EXPECT_EQ(failureOf([&] { store->vectorEstimator(513); }), tooLong) << "refused even before loading";
    EXPECT_EQ(failureOf([&] { store->vectorEstimator(300); }), notInitialized);
    load(*store);

    struct Case { int64_t length, padded; };
    const Case cases[] = {{300, 512}, {400, 512}, {0, 128}, {-4, 128}, {128, 128}, {129, 256}, {512, 512}};
    for (const auto& c : cases) EXPECT_EQ(store->vectorEstimator(c.length).paddedLength, c.padded) << c.length;
    EXPECT_EQ(store->vectorEstimator(300).model, store->vectorEstimator(400).model);
    EXPECT_EQ(models.loads("VectorEstimator_L512_int8.mlmodelc"), 1);
    EXPECT_EQ(models.loads("VectorEstimator_L128_int8.mlmodelc"), 1);
    EXPECT_EQ(models.unitsOf("VectorEstimator_L512_int8.mlmodelc"), MLComputeUnits::cpuAndNeuralEngine);
    EXPECT_EQ(fixture.logged("Loaded VectorEstimatorVariants/VectorEstimator_L512_int8.mlmodelc").size(), 1u);
    EXPECT_EQ(failureOf([&] { store->vectorEstimator(513); }), tooLong);

    // A bucket file that fails to load caches nothing and names the file.
    auto int6 = makeStore(VE::aneBucketed(Q::int6));
    load(*int6);
    fs::remove_all(repoDir() / "VectorEstimatorVariants/VectorEstimator_L256_int6.mlmodelc");
    EXPECT_EQ(failureOf([&] { int6->vectorEstimator(200); }),
              "Supertonic3 model file not found: VectorEstimatorVariants/VectorEstimator_L256_int6.mlmodelc");
    testing::writeFile(repoDir() / "VectorEstimatorVariants/VectorEstimator_L256_int6.mlmodelc", "x");
    const auto corrupted = failureOf([&] { int6->vectorEstimator(200); });
    EXPECT_EQ(corrupted.rfind("Supertonic3 model appears corrupted: VectorEstimatorVariants/VectorEstimator_L256_int6.mlmodelc (", 0), 0u)
        << corrupted;

    // The dynamic estimator takes any length as it is.
    auto dynamic = makeStore(VE::dynamic(Q::int4));
    load(*dynamic);
    EXPECT_EQ(dynamic->vectorEstimator(5000).paddedLength, 5000);
}

TEST_F(Supertonic3StoreTest, ConfigurationComesFromTtsJsonWhenItDecodes) {
    struct Case { std::optional<std::string> ttsJson; Supertonic3Config config; bool warns; };
    const Case cases[] = {
        {R"({"ae":{"sample_rate":44100,"base_chunk_size":512},"ttl":{"chunk_compress_factor":6,"latent_dim":32}})",
         {{44100, 512}, {6, 32}}, false},
        {"not json", Supertonic3Config::defaults(), true},
        {R"({"ae":{"sample_rate":16000,"base_chunk_size":512},"ttl":{"chunk_compress_factor":6}})",
         Supertonic3Config::defaults(), true},
        // A frame of no samples would divide by zero.
        {R"({"ae":{"sample_rate":16000,"base_chunk_size":0},"ttl":{"chunk_compress_factor":6,"latent_dim":24}})",
         Supertonic3Config::defaults(), true},
        // Values no such model has would ask for gigabytes (35 GB for two seconds at 100,000).
        {R"({"ae":{"sample_rate":44100,"base_chunk_size":512},"ttl":{"chunk_compress_factor":6,"latent_dim":100000}})",
         Supertonic3Config::defaults(), true},
        {R"({"ae":{"sample_rate":2120512058,"base_chunk_size":512},"ttl":{"chunk_compress_factor":6,"latent_dim":24}})",
         Supertonic3Config::defaults(), true},
        {R"({"ae":{"sample_rate":44100,"base_chunk_size":512},"ttl":{"chunk_compress_factor":64,"latent_dim":1024}})",
         Supertonic3Config::defaults(), true},
        {R"({"ae":{"sample_rate":192000,"base_chunk_size":8192},"ttl":{"chunk_compress_factor":64,"latent_dim":64}})",
         {{192000, 8192}, {64, 64}}, false},
    };
    ensure("dyn-int8");
    int warnings = 0;
    for (const auto& c : cases) {
        testing::writeFile(repoDir() / "tts.json", *c.ttsJson);
        auto store = makeStore(VE::dynamic(Q::int8));
        EXPECT_EQ(store->config(), Supertonic3Config::defaults());
        load(*store);
        EXPECT_EQ(store->config(), c.config) << *c.ttsJson;
        warnings += c.warns;
        EXPECT_EQ(fixture.logged("Failed to decode tts.json (").size(), static_cast<std::size_t>(warnings)) << *c.ttsJson;
    }
    EXPECT_EQ(fixture.logged("Failed to decode tts.json (base_chunk_size 0 is outside 1-8192); using compile-time defaults").size(), 1u);
    EXPECT_EQ(fixture.logged("Failed to decode tts.json (latent_dim 100000 is outside 1-1024)").size(), 1u);
    EXPECT_EQ(fixture.logged("Failed to decode tts.json (sample_rate 2120512058 is outside 8000-192000)").size(), 1u);
    EXPECT_EQ(fixture.logged("Failed to decode tts.json (latent channels (latent_dim x chunk_compress_factor) 65536 is outside 1-4096)").size(), 1u);
    EXPECT_EQ(fixture.logged("); using compile-time defaults").size(), 6u);
}

TEST_F(Supertonic3StoreTest, AccessorsBeforeLoadingAfterAFailureAndAfterUnloading) {
    auto store = makeStore(VE::dynamic(Q::int8));
    EXPECT_EQ(failureOf([&] { store->textEncoder(); }), notInitialized);
    EXPECT_EQ(failureOf([&] { store->unicodeIndexerURL(); }), notInitialized);
    EXPECT_EQ(failureOf([&] { store->repoDir(); }), notInitialized);

    // The vocoder vanishes after the cache check: the two models before it stay loaded, and
    // since the text encoder is there a second load returns at once.
    models.onLoad = [&](const std::string& file) {
        if (file == "DurationPredictor.mlmodelc") fs::remove_all(repoDir() / "Vocoder.mlmodelc");
    };
    EXPECT_EQ(failureOf([&] { load(*store); }), "Supertonic3 model file not found: Vocoder.mlmodelc");
    models.onLoad = nullptr;
    EXPECT_NO_THROW(store->textEncoder());
    EXPECT_NO_THROW(store->durationPredictor());
    EXPECT_EQ(failureOf([&] { store->vocoder(); }), notInitialized);
    EXPECT_EQ(failureOf([&] { store->vectorEstimator(10); }), notInitialized);
    EXPECT_EQ(store->unicodeIndexerURL(), repoDir() / "unicode_indexer.json");

    auto loaded = makeStore(VE::dynamic(Q::int8));
    load(*loaded);
    loaded->unload();
    EXPECT_EQ(failureOf([&] { loaded->durationPredictor(); }), notInitialized);
    EXPECT_EQ(failureOf([&] { loaded->vectorEstimator(10); }), notInitialized);
    EXPECT_EQ(loaded->repoDir(), repoDir());
    load(*loaded);
    EXPECT_EQ(models.loads("TextEncoder.mlmodelc"), 3) << "a load after unloading runs in full";
}

TEST_F(Supertonic3StoreTest, VoiceStylesDownloadOneFileAndLoad) {
    const auto requests = fixture.targets().size();
    const auto m1 = fixture.run([&] {
        return Supertonic3ResourceDownloader::loadVoiceStyle(Supertonic3Voice::m1, fixture.models(), {}, fixture.options());
    });
    EXPECT_EQ(m1.name, "M1");
    EXPECT_EQ(m1.ttlValues.size(), 12800u);
    EXPECT_GT(fixture.targets().size(), requests);
    EXPECT_EQ(fixture.logged("Downloading Supertonic-3 voice M1 from HuggingFace…").size(), 1u);
    EXPECT_TRUE(fs::exists(repoDir() / "voice_styles/M1.json"));
    EXPECT_FALSE(fs::exists(repoDir() / "voice_styles/F1.json")) << "only the asked voice is fetched";

    const auto again = fixture.targets().size();
    EXPECT_EQ(fixture.run([&] {
                  return Supertonic3ResourceDownloader::downloadVoiceStyle(Supertonic3Voice::m1, fixture.models(), {},
                                                                           fixture.options());
              }),
              repoDir() / "voice_styles/M1.json");
    EXPECT_EQ(fixture.targets().size(), again);
    EXPECT_EQ(fixture.logged("Supertonic-3 voice M1 found in cache").size(), 1u);

    EXPECT_EQ(failureOf([&] {
                  fixture.run([&] {
                      return Supertonic3ResourceDownloader::downloadVoiceStyle(Supertonic3Voice::f3, fixture.models(), {},
                                                                               fixture.options());
                  });
              }),
              "Supertonic3 download failed: voice F3 missing after download");
}

}  // namespace supertonic3_store_tests
}  // namespace teglo
