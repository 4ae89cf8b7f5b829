#include <gtest/gtest.h>

#include <limits>

#include "TegloAudio/TTS/Morvane/MorvaneManager.hpp"
#include "TegloAudio/TTS/Shared/PhonemeChunker.hpp"
#include "TegloAudioTests/TTS/Morvane/SyntheticMorvane.hpp"
#include "TegloAudioTests/TTS/StyleTTS2/EnglishFrontEndOnHub.hpp"

namespace teglo {
namespace morvane_manager_tests {

namespace fs = std::filesystem;

constexpr const char* notInitializedText = "Morvane backend is not initialized; call initialize() first.";

std::vector<float> joined(const std::vector<float>& first, size_t silence, const std::vector<float>& second) {
    std::vector<float> out(first);
    out.insert(out.end(), silence, 0.0f);
    out.insert(out.end(), second.begin(), second.end());
    return out;
}

/// The synthetic micro set and the English front end on the fake hub, the default cache root in
/// a home folder of the test's own.
class MorvaneManagerTest : public ::testing::Test {
protected:
    MorvaneManagerTest() {
        fixture.hub.env.set("HOME", home.path().c_str());
        fixture.hub.env.set("CI", nullptr);
        models.writeAll(fixture.hubRepository(Repo::morvaneMicro) / *subPath(Repo::morvaneMicro));
        testing::publishEnglishFrontEnd(fixture);
    }
    void initialize() { fixture.run([&] { manager.initialize(); return 0; }); }
    template <class Body>
    static std::string failure(Body body) { return testing::morvaneFailure(body); }

    testing::ModelHubFixture fixture;
    testing::TestAudioFolder home;
    testing::SyntheticMorvane models;
    MorvaneManager manager{MorvaneVariant::micro, std::nullopt, MLComputeUnits::all, 0.667f, 1.0f, fixture.options()};
};

TEST_F(MorvaneManagerTest, LifecycleAndDefaults) {
    EXPECT_FALSE(manager.isAvailable());
    EXPECT_EQ(failure([&] { manager.synthesize("hello"); }), notInitializedText);
    EXPECT_EQ(failure([&] { manager.synthesizeIPA("h\u0259lo\u028A"); }), notInitializedText);

    initialize();
    EXPECT_TRUE(manager.isAvailable());
    EXPECT_EQ(fixture.logged("Morvane micro ready \u2014 lexicon 2 entries, compute all").size(), 1u);
    EXPECT_FALSE(manager.synthesize("hello there").empty());
    initialize();
    EXPECT_EQ(fixture.logged("Morvane micro ready").size(), 1u) << "a second initialize does nothing";

    const auto requests = fixture.targets().size();
    manager.cleanup();
    EXPECT_FALSE(manager.isAvailable());
    EXPECT_EQ(failure([&] { manager.synthesizeIPA("h\u0259"); }), notInitializedText);
    EXPECT_EQ(failure([&] { manager.synthesize("hello"); }), notInitializedText);
    initialize();
    EXPECT_TRUE(manager.isAvailable());
    EXPECT_EQ(fixture.targets().size(), requests) << "the files stayed on disk";

    const auto created = fixture.run([&] {
        return MorvaneManager::downloadAndCreate(MorvaneVariant::micro, std::nullopt, MLComputeUnits::cpuOnly, fixture.options());
    });
    EXPECT_TRUE(created->isAvailable());
    EXPECT_FLOAT_EQ(created->noiseScale(), 0.667f);
    EXPECT_EQ(created->speed(), 1.0f);
    EXPECT_EQ(MorvaneManager::sampleRate, 24000);
}

TEST_F(MorvaneManagerTest, TextGoesThroughThePhonemizerAndFailuresAreNamed) {
    initialize();
    EXPECT_EQ(manager.synthesize("Hello there.", 4), manager.synthesizeIPA("h\u0259lo\u028A \u00F0\u025B\u0279 .", 4));
    const auto message = failure([&] { manager.synthesize("xyz"); });
    EXPECT_EQ(message.rfind("Morvane phonemization failed: StyleTTS2 phonemization failed: ", 0), 0u) << message;

    EXPECT_EQ(failure([&] { manager.synthesizeIPA(""); }), "Morvane input processing failed: no speakable phonemes in input");
    EXPECT_EQ(failure([&] { manager.synthesizeIPA(" \t\n "); }), "Morvane input processing failed: no speakable phonemes in input");
    EXPECT_EQ(failure([&] { manager.synthesizeIPA("123456"); }), "Morvane input processing failed: synthesis produced no audio");
}

TEST_F(MorvaneManagerTest, ChunksAreSeededInTurnAndJoinedBySilencesOfTheirLastMark) {
    initialize();
    const std::string tail(100, 'b');
    struct Case { const char* mark; size_t silence; };
    const Case cases[] = {{"?", 6720}, {"!", 5760}, {".", 5280}, {";", 3840}, {":", 3120},
                          {",", 2160}, {"x", 1920}, {"\u2026", 1920}, {"\u2014", 1920}};
    for (const auto& c : cases) {
        const std::string head = std::string(200, 'a') + c.mark;
        const std::string ipa = head + " " + tail;
        ASSERT_EQ(PhonemeChunker::chunk(ipa, 240), (std::vector<std::string>{head, tail})) << c.mark;
        EXPECT_EQ(manager.synthesizeIPA(ipa, 10), joined(manager.synthesizeIPA(head, 10), c.silence, manager.synthesizeIPA(tail, 11)))
            << c.mark;
    }

    // The seed wraps: after the largest comes 0. The same input and seed repeat exactly.
    const std::string ipa = std::string(200, 'a') + ". " + tail;
    const uint64_t largest = std::numeric_limits<uint64_t>::max();
    const auto wrapped = manager.synthesizeIPA(ipa, largest);
    EXPECT_EQ(wrapped, joined(manager.synthesizeIPA(std::string(200, 'a') + ".", largest), 5280, manager.synthesizeIPA(tail, 0)));
    EXPECT_EQ(manager.synthesizeIPA(ipa, largest), wrapped);

    // A first chunk with no symbol is skipped, but its silence still comes before the second.
    EXPECT_EQ(manager.synthesizeIPA(std::string(200, '1') + " " + tail, 10), joined({}, 1920, manager.synthesizeIPA(tail, 11)));
}

TEST_F(MorvaneManagerTest, AFrontEndThatCannotComeUpLeavesIPAWorking) {
    fs::remove(fixture.hubRepository(Repo::kokoro) / "us_lexicon_cache.json");
    initialize();
    EXPECT_TRUE(manager.isAvailable());
    const auto warnings = fixture.logged("English frontend load failed (");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("); text synthesis unavailable, use synthesize(ipa:). Detail: "), std::string::npos) << warnings[0];
    EXPECT_FALSE(manager.synthesizeIPA("h\u0259lo\u028A").empty());
    // Without a lexicon words go to the G2P model.
    EXPECT_EQ(manager.synthesize("cat", 2), manager.synthesizeIPA("k\u00E6t", 2));
}

TEST_F(MorvaneManagerTest, ACleanupDuringASynthesisStopsItAtTheNextChunk) {
    initialize();
    int encoderRuns = 0;
    models.controls->duringRun = [&](const std::string& stage) {
        if (stage == "encoder" && ++encoderRuns == 1) manager.cleanup();
    };
    const std::string ipa = std::string(200, 'a') + ". " + std::string(100, 'b');
    EXPECT_EQ(failure([&] { manager.synthesizeIPA(ipa); }), notInitializedText);
    EXPECT_EQ(encoderRuns, 1) << "the first chunk finished, the second never reached the encoder";
    models.controls->duringRun = nullptr;
    EXPECT_FALSE(manager.isAvailable());
}

TEST_F(MorvaneManagerTest, AModelFolderOfTheCallersOwnLeavesTheG2PFilesWhereTheG2PModelReads) {
    MorvaneManager custom(MorvaneVariant::micro, fixture.models(), MLComputeUnits::all, 0.667f, 1.0f, fixture.options());
    fixture.run([&] { custom.initialize(); return 0; });
    EXPECT_EQ(fixture.logged("English frontend load failed").size(), 0u);
    EXPECT_TRUE(fs::exists(fixture.models() / "morvane-v2-coreml/micro/encoder.mlmodelc"));
    EXPECT_TRUE(fs::exists(home.path() / ".cache/tegloaudio/Models/kokoro/G2PEncoder.mlmodelc"));
    EXPECT_FALSE(fs::exists(fixture.models() / "kokoro"));
}

TEST_F(MorvaneManagerTest, AFailedModelLoadLeavesTheManagerUninitialized) {
    fs::remove_all(fixture.hubRepository(Repo::morvaneMicro));
    const auto message = failure([&] { initialize(); });
    EXPECT_EQ(message.rfind("Morvane model download failed: ", 0), 0u) << message;
    EXPECT_FALSE(manager.isAvailable());
    EXPECT_EQ(failure([&] { manager.synthesizeIPA("h\u0259"); }), notInitializedText);
}

}  // namespace morvane_manager_tests
}  // namespace teglo
