#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>

#include "../../Support/ModelFolder.hpp"
#include "../../Support/ModelHubFixture.hpp"
#include "Support/ModelBundles.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/TTS/Kestrin/Assets/KestrinModelStore.hpp"
#include "KestrinFailure.hpp"
#include "TegloAudio/TTS/Kestrin/KestrinError.hpp"

namespace teglo {
namespace kestrin_model_store_tests {

namespace fs = std::filesystem;
using T = MLMultiArrayDataType;

using testing::kestrinFailureOf;

// Scripted stand-ins for the two models (loads counted, units kept) in both variants'
// folders of the fake hub's repository.
class KestrinStoreFixture : public ::testing::Test {
protected:
    KestrinStoreFixture() {
        using testing::feature;
        add("KestrinText", {{feature("input_ids", T::int32, {1, -1})},
                            {feature("duration", T::float32, {1, -1}), feature("d", T::float32, {1, 224, -1}),
                             feature("asr_tok", T::float32, {1, 512, -1})}});
        add("KestrinAcoustic", {{feature("en", T::float32, {1, 224, -1}), feature("asr", T::float32, {1, 512, -1}),
                                 feature("noise", T::float32, {1, 1, -1})},
                                {feature("audio", T::float32, {1, -1})}});
        fixture.hub.env.set("HOME", home.path().c_str());
        for (KestrinVariant variant : allKestrinVariants())
            writeRepository(fixture.hubRepository(repo(variant)) / std::string(subdirectory(variant)));
    }

    void add(const std::string& name, MLModelDescription description) {
        ScriptedModel model{description, [](const MLArrayMap&) { return MLArrayMap{}; },
                            [this, name](const fs::path&, const MLModelConfiguration& configuration) {
                                ++loads[name];
                                units[name] = configuration.computeUnits;
                            }};
        registrations.push_back(std::make_unique<testing::ScriptedModelRegistration>("KestrinTest." + name, model));
    }

    static void writeRepository(const fs::path& folder) {
        for (const char* name : {"KestrinText", "KestrinAcoustic"})
            testing::writeScriptedBundle(folder / (std::string(name) + ".mlmodelc"), std::string("KestrinTest.") + name,
                                         ScriptedModels::find(std::string("KestrinTest.") + name)->description);
        testing::writeFile(folder / "vocab.json", R"({"a": 1, "b": 2, ".": 3, "ab": 4})");
    }

    fs::path folder(KestrinVariant variant) const { return fixture.folderOf(repo(variant)); }
    void load(KestrinModelStore& store) {
        fixture.run([&] { store.loadIfNeeded(fixture.options()); });
    }

    testing::ModelHubFixture fixture;
    testing::TestAudioFolder home;
    std::vector<std::unique_ptr<testing::ScriptedModelRegistration>> registrations;
    std::map<std::string, std::atomic<int>> loads;
    std::map<std::string, MLComputeUnits> units;
};

TEST_F(KestrinStoreFixture, BothVariantsDownloadIntoTheirFoldersAndLoadWithTheUnitsGiven) {
    const std::pair<KestrinVariant, MLComputeUnits> cases[] = {{KestrinVariant::int8, MLComputeUnits::cpuOnly},
                                                               {KestrinVariant::fp32, MLComputeUnits::cpuAndNeuralEngine}};
    for (const auto& [variant, computeUnits] : cases) {
        KestrinModelStore store(variant, fixture.models(), computeUnits);
        load(store);
        const std::string raw(rawValue(variant));
        EXPECT_EQ(fixture.logged("Downloading Kestrin " + raw + " CoreML models from HuggingFace\u2026").size(), 1u);
        EXPECT_TRUE(fs::exists(folder(variant) / "KestrinAcoustic.mlmodelc"));
        EXPECT_EQ(folder(variant), fixture.models() / "kestrin-8m-coreml" / raw);
        EXPECT_EQ(units["KestrinText"], computeUnits);
        EXPECT_EQ(units["KestrinAcoustic"], computeUnits);
        EXPECT_EQ(store.vocabulary()->map().size(), 3u) << "only one-character keys";
        EXPECT_NO_THROW(store.models());
        EXPECT_EQ(fixture.logged("Kestrin " + raw + " loaded from " + folder(variant).string() + " (" +
                                 std::string(*name(computeUnits)) + ")")
                      .size(),
                  1u);
    }
    EXPECT_FALSE(fs::exists(home.path() / ".cache")) << "an explicit folder leaves the default root alone";
}

TEST_F(KestrinStoreFixture, TheCacheCheckCoversAllThreeFiles) {
    writeRepository(folder(KestrinVariant::int8));
    {
        KestrinModelStore store(KestrinVariant::int8, fixture.models(), MLComputeUnits::cpuOnly);
        load(store);
        EXPECT_TRUE(fixture.targets().empty());
        EXPECT_TRUE(fixture.logged("Downloading Kestrin").empty());
        load(store);
        EXPECT_EQ(loads["KestrinText"], 1) << "a loaded store returns at once";
    }
    fs::remove(folder(KestrinVariant::int8) / "vocab.json");
    KestrinModelStore store(KestrinVariant::int8, fixture.models(), MLComputeUnits::cpuOnly);
    load(store);
    EXPECT_FALSE(fixture.fileTargets().empty());
    EXPECT_TRUE(fs::exists(folder(KestrinVariant::int8) / "vocab.json"));
}

TEST_F(KestrinStoreFixture, UnitsWithTheGPUAreRefusedBeforeAnythingIsFetched) {
    writeRepository(folder(KestrinVariant::int8));
    const std::pair<MLComputeUnits, std::string> cases[] = {
        {MLComputeUnits::cpuAndGPU, "cpuAndGPU"}, {MLComputeUnits::all, "all"}, {static_cast<MLComputeUnits>(9), "unknown"}};
    for (const auto& [computeUnits, shown] : cases) {
        KestrinModelStore store(KestrinVariant::fp32, fixture.models(), computeUnits);
        EXPECT_EQ(kestrinFailureOf([&] { load(store); }), "Kestrin does not support compute units " + shown +
                                                       ": the LSTMs abort on the GPU. Use .cpuOnly or .cpuAndNeuralEngine.");
        KestrinModelStore cached(KestrinVariant::int8, fixture.models(), computeUnits);
        EXPECT_NE(kestrinFailureOf([&] { load(cached); }), "ok") << "even with every file cached";
    }
    EXPECT_TRUE(fixture.targets().empty());
    EXPECT_EQ(loads["KestrinText"], 0);
}

TEST_F(KestrinStoreFixture, TheAccessorsNeedALoadAndUnloadingKeepsTheFiles) {
    KestrinModelStore store(KestrinVariant::int8, fixture.models(), MLComputeUnits::cpuOnly);
    const std::string notInitialized = "Kestrin backend is not initialized; call initialize() first.";
    EXPECT_EQ(kestrinFailureOf([&] { store.models(); }), notInitialized);
    EXPECT_EQ(kestrinFailureOf([&] { store.vocabulary(); }), notInitialized);
    load(store);
    store.unload();
    EXPECT_EQ(kestrinFailureOf([&] { store.models(); }), notInitialized);
    EXPECT_EQ(kestrinFailureOf([&] { store.vocabulary(); }), notInitialized);
    const auto requests = fixture.targets().size();
    load(store);
    EXPECT_EQ(fixture.targets().size(), requests) << "the files on disk are used again";
    EXPECT_EQ(loads["KestrinText"], 2);
}

TEST_F(KestrinStoreFixture, FailuresNameTheFileAndKeepWhatLoadedBefore) {
    const fs::path local = folder(KestrinVariant::int8);
    writeRepository(local);
    testing::writeFile(local / "vocab.json", "[1, 2]");
    KestrinModelStore store(KestrinVariant::int8, fixture.models(), MLComputeUnits::cpuOnly);
    const auto vocabFailure = kestrinFailureOf([&] { load(store); });
    EXPECT_EQ(vocabFailure.rfind("Kestrin model file not found: vocab.json: ", 0), 0u) << vocabFailure;
    EXPECT_EQ(kestrinFailureOf([&] { store.vocabulary(); }), "Kestrin backend is not initialized; call initialize() first.");
    EXPECT_NO_THROW(store.models()) << "both models stay loaded";
    testing::writeFile(local / "vocab.json", R"({"a": 1})");
    load(store);
    EXPECT_EQ(loads["KestrinText"], 2) << "an incomplete set loads all three again";

    fs::remove_all(local / "KestrinAcoustic.mlmodelc");
    testing::writeFile(local / "KestrinAcoustic.mlmodelc", "x");  // present, but not a model folder
    KestrinModelStore damaged(KestrinVariant::int8, fixture.models(), MLComputeUnits::cpuOnly);
    const auto loadFailure = kestrinFailureOf([&] { load(damaged); });
    EXPECT_EQ(loadFailure.rfind("Kestrin model KestrinAcoustic.mlmodelc failed to load: ", 0), 0u) << loadFailure;

    fs::remove_all(fixture.hubRepository(Repo::kestrinFp32));
    KestrinModelStore missing(KestrinVariant::fp32, fixture.models(), MLComputeUnits::cpuOnly);
    const auto downloadFailure = kestrinFailureOf([&] { load(missing); });
    EXPECT_EQ(downloadFailure.rfind("Kestrin model download failed: ", 0), 0u) << downloadFailure;
}

TEST_F(KestrinStoreFixture, WithoutAFolderTheModelsGoBelowTheSynthesisCacheRoot) {
    KestrinModelStore store(KestrinVariant::fp32, std::nullopt, MLComputeUnits::cpuAndNeuralEngine);
    load(store);
    EXPECT_TRUE(fs::exists(home.path() / ".cache/tegloaudio/Models/kestrin-8m-coreml/fp32/KestrinText.mlmodelc"));
}

}  // namespace kestrin_model_store_tests
}  // namespace teglo
