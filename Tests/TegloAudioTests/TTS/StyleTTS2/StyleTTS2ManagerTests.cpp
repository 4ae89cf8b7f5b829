#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "TegloAudio/TTS/Shared/PhonemeChunker.hpp"
#include "TegloAudio/TTS/StyleTTS2/Pipeline/Tokenizer/StyleTTS2TextCleaner.hpp"
#include "TegloAudio/TTS/StyleTTS2/StyleTTS2Manager.hpp"
#include "TegloAudioTests/TTS/StyleTTS2/EnglishFrontEndOnHub.hpp"
#include "TegloAudioTests/TTS/StyleTTS2/SyntheticStyleTTS2.hpp"

namespace teglo {
namespace styletts2_manager_tests {

namespace fs = std::filesystem;
namespace Cleaner = StyleTTS2TextCleaner;

constexpr const char* notInitializedText = "StyleTTS2 manager has not been initialized. Call initialize() first.";

std::vector<int32_t> asIds(const std::vector<double>& values) { return {values.begin(), values.end()}; }

/// The synthetic models and the English front end on the fake hub, the default cache root in
/// a home folder of the test's own, and a half-second reference recording.
class StyleTTS2ManagerTest : public ::testing::Test {
protected:
    StyleTTS2ManagerTest() {
        fixture.hub.env.set("HOME", home.path().c_str());
        fixture.hub.env.set("CI", nullptr);
        models.writeAll(fixture.hubRepository(Repo::styletts2) / *subPath(Repo::styletts2));
        testing::publishEnglishFrontEnd(fixture);
        writeReference(reference, 12000);
    }
    static void writeReference(const fs::path& file, int64_t samples) {
        std::ofstream out(file, std::ios::binary);
        testing::writePcm16WavHeader(out, samples, 24000);
        for (int64_t i = 0; i < samples; ++i) {
            const auto value = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 220 * static_cast<double>(i) / 24000));
            out.write(reinterpret_cast<const char*>(&value), 2);
        }
    }
    void initialize() { fixture.run([&] { manager.initialize(); return 0; }); }
    std::vector<int32_t> encodedTokens() const { return asIds(models.inputsOf("text_encoder").at("tokens")); }
    template <class Body>
    static std::string failure(Body body) { return testing::styleTTS2Failure(body); }

    testing::ModelHubFixture fixture;
    testing::TestAudioFolder home;
    testing::SyntheticStyleTTS2 models;
    fs::path reference = home.path() / "voice.wav";
    StyleTTS2Manager manager{std::nullopt, MLComputeUnits::all, fixture.options()};
};

TEST_F(StyleTTS2ManagerTest, EveryEntryNeedsInitializeAndCleanupReturnsThere) {
    const std::vector<std::pair<const char*, std::function<void()>>> entries = {
        {"text", [&] { manager.synthesize("hello", reference); }},
        {"ipa", [&] { manager.synthesizeIPA("h\u0259lo\u028A", reference); }},
        {"ids", [&] { manager.synthesize(std::vector<int32_t>{1, 2}, reference); }},
        {"mel", [&] { manager.synthesize(std::vector<int32_t>{1, 2}, std::vector<float>(80, 0.0f), 1); }},
        {"referenceMel", [&] { manager.referenceMel(reference); }},
    };
    const auto allRefuse = [&](const char* when) {
        for (const auto& [name, call] : entries) EXPECT_EQ(failure(call), notInitializedText) << when << ": " << name;
    };
    EXPECT_FALSE(manager.isAvailable());
    allRefuse("before initialize");

    initialize();
    EXPECT_TRUE(manager.isAvailable());
    EXPECT_EQ(fixture.logged("StyleTTS2 ready (compute units: all)").size(), 1u);
    EXPECT_EQ(fixture.logged("Loaded Misaki lexicon cache: 2 lower entries, 3 case-sensitive entries").size(), 1u);
    EXPECT_FALSE(manager.synthesize("hello", reference).empty());

    const auto requests = fixture.targets().size();
    initialize();  // ready: nothing happens
    EXPECT_EQ(fixture.logged("StyleTTS2 phonemizer mirrors Kokoro").size(), 1u);
    EXPECT_TRUE(manager.isAvailable());

    manager.cleanup();
    EXPECT_FALSE(manager.isAvailable());
    allRefuse("after cleanup");
    initialize();
    EXPECT_TRUE(manager.isAvailable());
    EXPECT_EQ(fixture.targets().size(), requests) << "the files stayed on disk";
    EXPECT_EQ(fixture.logged("StyleTTS2 ready").size(), 2u);
}

TEST_F(StyleTTS2ManagerTest, ShortPhonemesGoWholeLongOnesAreCutAndJoinedWithoutGaps) {
    initialize();
    // The whole phoneme string is encoded, with the letter-name and lexicon words and the mark.
    const auto once = manager.synthesize("Hello there, AI.", reference);
    const std::string phonemes = "h\u0259lo\u028A \u00F0\u025B\u0279 , e\u026A a\u026A .";
    EXPECT_EQ(encodedTokens(), Cleaner::encode(phonemes, true));
    EXPECT_EQ(once, manager.synthesizeIPA(phonemes, reference));

    // Spaces at either end of a short IPA string are kept; an empty one is the pad alone.
    manager.synthesizeIPA(" h\u0259 ", reference);
    EXPECT_EQ(encodedTokens(), Cleaner::encode(" h\u0259 ", true));
    manager.synthesizeIPA("", reference);
    EXPECT_EQ(encodedTokens(), std::vector<int32_t>{0});
    manager.synthesize("   ", reference);
    EXPECT_EQ(encodedTokens(), std::vector<int32_t>{0}) << "blank text gives no phonemes and no pieces";

    // About 330 phoneme characters: two pieces, each spoken with a pad of its own.
    models.controls->logit = -100.0f;
    std::string text, longPhonemes;
    for (int i = 0; i < 30; ++i) {
        text += "hello there, ";
        longPhonemes += std::string(i ? " " : "") + "h\u0259lo\u028A \u00F0\u025B\u0279 ,";
    }
    const auto pieces = PhonemeChunker::chunk(longPhonemes, 255);
    ASSERT_EQ(pieces.size(), 2u);
    std::vector<float> joined;
    for (const auto& piece : pieces) {
        const auto samples = manager.synthesizeIPA(piece, reference);
        joined.insert(joined.end(), samples.begin(), samples.end());
    }
    EXPECT_EQ(manager.synthesize(text, reference), joined);
    EXPECT_EQ(encodedTokens(), Cleaner::encode(pieces.back(), true));
}

TEST_F(StyleTTS2ManagerTest, TokenIdsAPrecomputedMelAndTheSeed) {
    initialize();
    const std::vector<int32_t> ids{0, 50, 83, 54};
    const auto mel = manager.referenceMel(reference);
    EXPECT_EQ(mel.frames, 41);
    const auto fromFile = manager.synthesize(ids, reference, 0.3f, 0.7f, 11);
    EXPECT_EQ(encodedTokens(), ids) << "no pad is added to ready ids";
    const auto noise = models.inputsOf("fused_diffusion_sampler").at("noise_init");
    EXPECT_EQ(models.inputsOf("ref_encoder").at("mel").size(), 80u * 41);

    EXPECT_EQ(manager.synthesize(ids, mel.mel, mel.frames, 0.3f, 0.7f, 11), fromFile);
    EXPECT_EQ(models.inputsOf("fused_diffusion_sampler").at("noise_init"), noise) << "same seed, same noise";
    manager.synthesize(ids, mel.mel, mel.frames, 0.3f, 0.7f, 12);
    EXPECT_NE(models.inputsOf("fused_diffusion_sampler").at("noise_init"), noise);
    EXPECT_EQ(failure([&] { manager.synthesize(std::vector<int32_t>{}, mel.mel, mel.frames); }),
              "StyleTTS2 tokens tensor shape mismatch: expected at least 1 token, got 0 tokens");
}

TEST_F(StyleTTS2ManagerTest, ReferenceRecordings) {
    initialize();
    // A recording without samples still makes one mel frame and is spoken with it.
    const fs::path empty = home.path() / "empty.wav";
    writeReference(empty, 0);
    EXPECT_EQ(manager.referenceMel(empty).frames, 1);
    EXPECT_FALSE(manager.synthesizeIPA("h\u0259", empty).empty());
    EXPECT_EQ(models.inputsOf("ref_encoder").at("mel").size(), 80u);

    const fs::path text = home.path() / "notes.wav";
    std::ofstream(text) << "not audio at all";
    for (const auto& file : {text, home.path() / "missing.wav"}) {
        const auto message = failure([&] { manager.synthesize("hello", file); });
        EXPECT_EQ(message.rfind("StyleTTS2 reference audio could not be loaded: ", 0), 0u) << message;
        EXPECT_GT(message.size(), std::string("StyleTTS2 reference audio could not be loaded: ").size()) << message;
    }
}

TEST_F(StyleTTS2ManagerTest, AnUnreadableLexiconLeavesTheG2PModelToSpeak) {
    testing::publishEnglishFrontEnd(fixture, "{\"lower\": [1, 2]}");
    initialize();
    EXPECT_TRUE(manager.isAvailable());
    const auto warnings = fixture.logged("Lexicon cache load failed (");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("); falling back to G2P-only path"), std::string::npos) << warnings[0];
    manager.synthesize("cat dog", reference);
    EXPECT_EQ(encodedTokens(), Cleaner::encode("k\u00E6t d\u0254\u0261", true));
}

TEST_F(StyleTTS2ManagerTest, ACleanupDuringASynthesisStopsItAtTheNextModel) {
    initialize();
    std::vector<std::string> stages;
    models.controls->duringRun = [&](const std::string& stage) {
        stages.push_back(stage);
        if (stage == "text_encoder") manager.cleanup();
    };
    EXPECT_EQ(failure([&] { manager.synthesizeIPA("h\u0259", reference); }), notInitializedText);
    models.controls->duringRun = nullptr;
    EXPECT_EQ(stages, std::vector<std::string>{"text_encoder"});
    EXPECT_FALSE(manager.isAvailable());
}

TEST_F(StyleTTS2ManagerTest, AModelFolderOfTheCallersOwnLeavesTheG2PFilesWhereTheG2PModelReads) {
    StyleTTS2Manager custom(fixture.models(), MLComputeUnits::all, fixture.options());
    fixture.run([&] { custom.initialize(); return 0; });
    EXPECT_TRUE(custom.isAvailable());
    EXPECT_TRUE(fs::exists(fixture.models() / "styletts2" / ModelNames::StyleTTS2::textEncoderFile));
    for (const auto& name : ModelNames::G2P::requiredModels())
        EXPECT_TRUE(fs::exists(home.path() / ".cache/tegloaudio/Models/kokoro" / name)) << name;
    EXPECT_FALSE(fs::exists(fixture.models() / "kokoro"));
    EXPECT_EQ(custom.synthesize("cat", reference), custom.synthesizeIPA("k\u00E6t", reference));
}

TEST_F(StyleTTS2ManagerTest, DownloadAndCreateGivesAReadyManagerOrTheFailure) {
    auto ready = fixture.run([&] { return StyleTTS2Manager::downloadAndCreate(std::nullopt, MLComputeUnits::cpuOnly, fixture.options()); });
    EXPECT_TRUE(ready->isAvailable());
    EXPECT_EQ(fixture.logged("StyleTTS2 ready (compute units: cpuOnly)").size(), 1u);

    fs::remove_all(fixture.hubRepository(Repo::styletts2));
    const auto message = failure([&] {
        fixture.run([&] { return StyleTTS2Manager::downloadAndCreate(fixture.models(), MLComputeUnits::all, fixture.options()); });
    });
    EXPECT_EQ(message.rfind("StyleTTS2 download failed: ", 0), 0u) << message;
}

}  // namespace styletts2_manager_tests
}  // namespace teglo
