#include <gtest/gtest.h>

#include <fstream>

#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/TTS/Morvane/Assets/MorvaneModelStore.hpp"
#include "TegloAudio/TTS/Morvane/Assets/MorvaneResourceDownloader.hpp"
#include "TegloAudioTests/Support/ModelHubFixture.hpp"
#include "TegloAudioTests/TTS/Morvane/SyntheticMorvane.hpp"

namespace teglo {
namespace morvane_store_tests {

namespace fs = std::filesystem;
namespace Names = ModelNames::Morvane;

constexpr const char* notInitializedText = "Morvane backend is not initialized; call initialize() first.";

/// Both variants' synthetic sets on the fake hub, the default cache root in a home of its own.
class MorvaneModelStoreTest : public ::testing::Test {
protected:
    MorvaneModelStoreTest() {
        fixture.hub.env.set("HOME", home.path().c_str());
        micro.writeAll(fixture.hubRepository(Repo::morvaneMicro) / *subPath(Repo::morvaneMicro));
        nano.writeAll(fixture.hubRepository(Repo::morvaneNano) / *subPath(Repo::morvaneNano));
    }
    fs::path folderOf(MorvaneVariant variant) const {
        return fixture.models() / "morvane-v2-coreml" / std::string(rawValue(variant));
    }
    void load(MorvaneModelStore& store) { fixture.run([&] { store.loadIfNeeded(); return 0; }); }
    template <class Body>
    static std::string failure(Body body) { return testing::morvaneFailure(body); }

    testing::ModelHubFixture fixture;
    testing::TestAudioFolder home;
    testing::SyntheticMorvane micro{MorvaneVariant::micro};
    testing::SyntheticMorvane nano{MorvaneVariant::nano};
};

TEST_F(MorvaneModelStoreTest, DownloadsAVariantOnceIntoItsFolderThenFindsItInTheCache) {
    for (const auto variant : allMorvaneVariants()) {
        SCOPED_TRACE(std::string(rawValue(variant)));
        MorvaneModelStore store(variant, fixture.models(), MLComputeUnits::cpuAndGPU, fixture.options());
        EXPECT_EQ(failure([&] { store.encoder(); }), notInitializedText);
        EXPECT_EQ(failure([&] { store.synthesizer(100); }), notInitializedText) << "no folder known yet";
        load(store);
        for (const auto& name : Names::requiredModels()) EXPECT_TRUE(fs::exists(folderOf(variant) / name)) << name;
        EXPECT_EQ(store.encoder()->configuration().computeUnits, MLComputeUnits::cpuAndGPU);
        EXPECT_EQ(fixture.logged("Morvane " + std::string(rawValue(variant)) + " encoder loaded from " +
                                 folderOf(variant).string()).size(), 1u);
    }
    EXPECT_EQ(fixture.logged("Downloading Morvane micro CoreML models from HuggingFace\u2026").size(), 1u);
    EXPECT_EQ(fixture.logged("Downloading Morvane nano CoreML models from HuggingFace\u2026").size(), 1u);
    EXPECT_FALSE(fs::exists(home.path() / ".cache")) << "a given folder leaves the default root alone";

    const auto requests = fixture.targets().size();
    HFClient::setOfflineMode(true);
    MorvaneModelStore again(MorvaneVariant::micro, fixture.models(), MLComputeUnits::all, fixture.options());
    load(again);
    EXPECT_EQ(fixture.targets().size(), requests);
    EXPECT_EQ(fixture.logged("Morvane micro models found in cache at " + folderOf(MorvaneVariant::micro).string()).size(), 1u);

    // One file gone: the variant's set is fetched again, and without the network that fails.
    fs::remove_all(folderOf(MorvaneVariant::micro) / Names::synthesizerFile(640));
    MorvaneModelStore missing(MorvaneVariant::micro, fixture.models(), MLComputeUnits::all, fixture.options());
    const auto message = failure([&] { load(missing); });
    EXPECT_EQ(message.rfind("Morvane model download failed: ", 0), 0u) << message;
    EXPECT_EQ(failure([&] { missing.encoder(); }), notInitializedText);
}

TEST_F(MorvaneModelStoreTest, TheDefaultRootIsTheSynthesisCache) {
    const auto folder = fixture.run([&] {
        return MorvaneResourceDownloader::ensureModels(MorvaneVariant::nano, std::nullopt, {}, fixture.options());
    });
    EXPECT_EQ(folder, home.path() / ".cache/tegloaudio/Models/morvane-v2-coreml/nano");
    EXPECT_TRUE(fs::exists(folder / Names::encoderFile));
}

TEST_F(MorvaneModelStoreTest, FrameCountsPickTheSmallestBucketLoadedOnce) {
    MorvaneModelStore store(MorvaneVariant::micro, fixture.models(), MLComputeUnits::all, fixture.options());
    load(store);
    struct Case { int64_t frames; int64_t bucket; };
    const Case cases[] = {{-5, 256}, {0, 256}, {1, 256}, {256, 256}, {257, 384}, {897, 1024}, {1025, 2048}, {2048, 2048}};
    for (const auto& c : cases) {
        const auto found = store.synthesizer(c.frames);
        EXPECT_EQ(found.bucket, c.bucket) << c.frames;
        EXPECT_NE(found.model, nullptr) << c.frames;
    }
    EXPECT_EQ(fixture.logged("Morvane micro synthesizer bucket f256 loaded").size(), 1u);
    EXPECT_EQ(fixture.logged("Morvane micro synthesizer bucket f2048 loaded").size(), 1u);
    EXPECT_EQ(fixture.logged("synthesizer bucket f").size(), 4u);
    EXPECT_EQ(failure([&] { store.synthesizer(2049); }),
              "Predicted duration 2049 frames exceeds the largest bucket (2048); shorten the input chunk.");

    // A loaded bucket is not looked for on disk again; one never loaded is, and names its file.
    fs::remove_all(folderOf(MorvaneVariant::micro) / Names::synthesizerFile(256));
    fs::remove_all(folderOf(MorvaneVariant::micro) / Names::synthesizerFile(512));
    EXPECT_EQ(store.synthesizer(200).bucket, 256);
    EXPECT_EQ(failure([&] { store.synthesizer(500); }), "Morvane model file not found: synthesizer_f512.mlmodelc");

    const fs::path broken = folderOf(MorvaneVariant::micro) / Names::synthesizerFile(640);
    fs::remove_all(broken);
    fs::create_directories(broken);
    std::ofstream(broken / "manifest.json") << "not a manifest";
    const auto message = failure([&] { store.synthesizer(600); });
    EXPECT_EQ(message.rfind("Morvane model synthesizer_f640.mlmodelc failed to load: ", 0), 0u) << message;

    store.unload();
    EXPECT_EQ(failure([&] { store.encoder(); }), notInitializedText);
    EXPECT_NE(store.synthesizer(300).model, nullptr) << "the folder is kept, so a bucket loads again";
}

}  // namespace morvane_store_tests
}  // namespace teglo
