#include <gtest/gtest.h>

#include <limits>

#include "../TegloAudioTests/Support/ModelFolder.hpp"
#include "../TegloAudioTests/Support/ModelHubFixture.hpp"
#include "../TegloAudioTests/TTS/Kestrin/KestrinFailure.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "Support/TorchScriptG2P.hpp"
#include "TegloAudio/TTS/Kestrin/KestrinManager.hpp"
#include "TegloAudio/TTS/Kestrin/Pipeline/KestrinSynthesizer.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/Assets/ZivuvoDuzVocab.hpp"
#include "TegloTorchScript/SyntheticKestrin.hpp"
#include "TegloTorchScript/TorchScriptBackend.hpp"

namespace teglo {
namespace kestrin_manager_torchscript_tests {

namespace fs = std::filesystem;
using testing::kestrinFailureOf;

/// Words the engine's lexicon knows, one of them with a glottal stop and one with a flap.
const char* const lexiconJSON = R"({
    "lower": {"one": ["w", "ˈ", "ʌ", "n"], "two": ["t", "ˈ", "u", "ː"], "three": ["θ", "ɹ", "ˈ", "i", "ː"],
              "data": ["d", "ˈ", "e", "ɪ", "ɾ", "ə"], "uhoh": ["ˈ", "ʌ", "ʔ", "o", "ʊ"]},
    "caseSensitive": {"US": ["j", "ˈ", "u", "ː", "ɛ", "s"]}})";

// Both variants of the synthetic pair on the fake hub; the shared G2P model and the lexicon
// already in the synthesis cache of a home folder of the test's own. Every token lasts two
// frames and the audio is the noise itself, so each chunk's seed can be read back.
class KestrinOnTorchScript : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TorchScript::install(); }
    KestrinOnTorchScript() {
        fixture.hub.env.set("HOME", home.path().c_str());
        fixture.hub.env.set("CI", nullptr);
        for (KestrinVariant variant : allKestrinVariants())
            SyntheticKestrin::writeRepository(fixture.hubRepository(repo(variant)) / std::string(subdirectory(variant)));
        testing::TorchScriptG2P::writeFolder(kokoro(), testing::TorchScriptG2P::spellingTable());
        testing::writeFile(kokoro() / "us_lexicon_cache.json", lexiconJSON);
    }

    fs::path kokoro() const { return home.path() / ".cache/tegloaudio/Models/kokoro"; }
    void initialize(KestrinManager& manager) {
        fixture.run([&] { manager.initialize(fixture.options()); });
    }
    /// Samples of one chunk of the phoneme string: two frames for each of its ids.
    std::size_t chunkSamples(const std::string& phonemes) const {
        return static_cast<std::size_t>(ZivuvoDuzVocab::phonemeLength(phonemes) + 2) * 2 * 600;
    }
    static std::vector<float> joined(std::initializer_list<std::pair<uint64_t, std::size_t>> seedsAndLengths) {
        std::vector<float> out;
        for (const auto& [seed, length] : seedsAndLengths) {
            const auto noise = KestrinSynthesizer::noise(seed, static_cast<int64_t>(length));
            out.insert(out.end(), noise.begin(), noise.end());
        }
        return out;
    }
    std::size_t logged(const std::string& text) { return fixture.logged(text).size(); }

    testing::ModelHubFixture fixture;
    testing::TestAudioFolder home;
};

TEST_F(KestrinOnTorchScript, BothVariantsDownloadAndSpeakTextAndPhonemesAlike) {
    for (KestrinVariant variant : allKestrinVariants()) {
        KestrinManager manager(variant, std::nullopt, MLComputeUnits::cpuOnly);
        initialize(manager);
        EXPECT_TRUE(manager.isAvailable());
        EXPECT_TRUE(fs::exists(home.path() / ".cache/tegloaudio/Models" / folderName(repo(variant)) / "vocab.json"));
        const auto spoken = manager.synthesize("Two", 1.0f, 3);
        EXPECT_EQ(manager.phonemes("Two"), "tˈuː");
        EXPECT_EQ(spoken, joined({{3, chunkSamples("tˈuː")}}));
        EXPECT_EQ(manager.synthesizeFromPhonemes("tˈuː", 1.0f, 3), spoken);
        EXPECT_EQ(manager.synthesize("Two", 1.0f, 3), spoken) << "equal seeds give equal samples";
        EXPECT_NE(manager.synthesize("Two", 1.0f, 4), spoken);
    }
    EXPECT_EQ(logged("Downloading Kestrin int8 CoreML models from HuggingFace\u2026"), 1u);
    EXPECT_EQ(logged("Downloading Kestrin fp32 CoreML models from HuggingFace\u2026"), 1u);
}

TEST_F(KestrinOnTorchScript, EachTokensFeaturesAreHeldOverItsFramesWhateverTheShapeOfD) {
    // Audio of the features alone: each token's id held over its frames' samples.
    SyntheticKestrin::Options options;
    options.noiseGain = 0;
    options.featureGain = 1;
    options.durationOfToken = {{0, 1}};
    std::vector<float> expected;
    for (bool batched : {true, false}) {
        options.batchedProsody = batched;
        const fs::path root = home.path() / (batched ? "batched" : "flat");
        SyntheticKestrin::writeRepository(root / folderName(Repo::kestrinInt8), options);
        KestrinManager manager(KestrinVariant::int8, root, MLComputeUnits::cpuOnly);
        initialize(manager);
        const auto audio = manager.synthesizeFromPhonemes("tˈuː", 1.0f, 9);
        if (expected.empty()) {
            ZivuvoDuzVocab vocabulary = ZivuvoDuzVocab::load(root / folderName(Repo::kestrinInt8) / "vocab.json");
            const auto ids = vocabulary.encode("tˈuː");
            for (std::size_t k = 0; k < ids.size(); ++k)
                expected.insert(expected.end(), ids[k] == 0 ? 600 : 1200, static_cast<float>(ids[k]));
        }
        EXPECT_EQ(audio, expected) << (batched ? "[1, 224, N]" : "[224, N]");
    }
}

TEST_F(KestrinOnTorchScript, EachSentenceIsItsOwnChunkWithTheNextSeed) {
    KestrinManager manager(KestrinVariant::int8, std::nullopt, MLComputeUnits::cpuAndNeuralEngine);
    initialize(manager);
    EXPECT_EQ(manager.synthesize("One. Two. Three.", 1.0f, 5),
              joined({{5, chunkSamples("wˈʌn.")}, {6, chunkSamples("tˈuː.")}, {7, chunkSamples("θɹˈiː.")}}));

    // The phonemes of a text come in one pass; spoken as they are they make one chunk.
    const std::string both = manager.phonemes("One. Two");
    EXPECT_EQ(both, "wˈʌn. tˈuː");
    EXPECT_EQ(manager.synthesizeFromPhonemes(both, 1.0f, 5), joined({{5, chunkSamples(both)}}));

    // The seed after the largest one wraps to 0.
    const uint64_t largest = std::numeric_limits<uint64_t>::max();
    EXPECT_EQ(manager.synthesize("One. Two", 1.0f, largest), joined({{largest, chunkSamples("wˈʌn.")}, {0, chunkSamples("tˈuː")}}));

    // Speed 2 halves the two frames of every token.
    EXPECT_EQ(manager.synthesize("Two", 2.0f, 5).size(), chunkSamples("tˈuː") / 2);
}

TEST_F(KestrinOnTorchScript, AChunkWithoutKnownPhonemesIsSkippedButUsesUpItsIndex) {
    KestrinManager manager(KestrinVariant::int8, std::nullopt, MLComputeUnits::cpuOnly);
    initialize(manager);
    // Three chunks of 500 scalars; the middle one only of a symbol the vocabulary lacks.
    const std::string first(500, 'a'), unknown = [] {
        std::string s;
        for (int i = 0; i < 500; ++i) s += "\u00A7";
        return s;
    }(), last(500, 'b');
    EXPECT_EQ(manager.synthesizeFromPhonemes(first + " " + unknown + " " + last, 1.0f, 10),
              joined({{10, chunkSamples(first)}, {12, chunkSamples(last)}}));

    const std::string none = "Kestrin input processing failed: no speakable phonemes in input";
    EXPECT_EQ(kestrinFailureOf([&] { manager.synthesizeFromPhonemes(unknown); }), none);
    EXPECT_EQ(kestrinFailureOf([&] { manager.synthesize(""); }), none);
    EXPECT_EQ(kestrinFailureOf([&] { manager.synthesize(" \n\t "); }), none);

    // A stop already requested ends the call before its first chunk.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(manager.synthesize("One.", 1.0f, 0, stop.get_token()), daxel::CancellationError);
}

TEST_F(KestrinOnTorchScript, FlapsAndGlottalStopsAreRewrittenOnTheTextRouteOnly) {
    KestrinManager manager(KestrinVariant::int8, std::nullopt, MLComputeUnits::cpuOnly);
    initialize(manager);
    EXPECT_EQ(manager.phonemes("data"), "dˈeɪTə");
    EXPECT_EQ(manager.phonemes("uhoh"), "ˈʌtoʊ");
    EXPECT_EQ(manager.synthesize("data", 1.0f, 1), manager.synthesizeFromPhonemes("dˈeɪTə", 1.0f, 1));
    // The phoneme route speaks "ɾ" as the vocabulary has it.
    EXPECT_EQ(manager.synthesizeFromPhonemes("dˈeɪɾə", 1.0f, 1).size(), chunkSamples("dˈeɪɾə"));
}

TEST_F(KestrinOnTorchScript, CleanupReleasesTheModelsAndASecondInitialiseLoadsFromDisk) {
    KestrinManager manager(KestrinVariant::fp32, std::nullopt, MLComputeUnits::cpuOnly);
    initialize(manager);
    const auto before = manager.synthesize("One.", 1.0f, 2);
    manager.cleanup();
    EXPECT_FALSE(manager.isAvailable());
    const std::string notInitialized = "Kestrin backend is not initialized; call initialize() first.";
    EXPECT_EQ(kestrinFailureOf([&] { manager.synthesizeFromPhonemes("wˈʌn."); }), notInitialized);
    EXPECT_EQ(kestrinFailureOf([&] { manager.synthesize("One."); }), notInitialized);
    EXPECT_EQ(logged("English lexicon unavailable ("), 1u) << "the phonemiser was rebuilt without a vocabulary";

    const auto requests = fixture.targets().size();
    initialize(manager);
    EXPECT_EQ(fixture.targets().size(), requests);
    EXPECT_TRUE(manager.isAvailable());
    EXPECT_EQ(manager.synthesize("One.", 1.0f, 2), before);
}

TEST_F(KestrinOnTorchScript, WithoutALexiconEveryWordGoesToTheNeuralModel) {
    fs::remove(kokoro() / "us_lexicon_cache.json");
    KestrinManager manager(KestrinVariant::int8, std::nullopt, MLComputeUnits::cpuOnly);
    initialize(manager);
    EXPECT_EQ(manager.phonemes("cat"), "kæt");
    EXPECT_FALSE(manager.synthesize("cat dog.").empty());
    EXPECT_GE(logged("English lexicon cache unavailable ("), 1u);

    // A lexicon that does not decode is warned about each time, since that phonemiser is not kept.
    testing::writeFile(kokoro() / "us_lexicon_cache.json", "not json");
    KestrinManager other(KestrinVariant::int8, std::nullopt, MLComputeUnits::cpuOnly);
    initialize(other);
    EXPECT_EQ(other.phonemes("cat"), "kæt");
    EXPECT_EQ(other.phonemes("dog"), "dɔɡ");
    EXPECT_EQ(logged("English lexicon unavailable ("), 2u);
}

TEST_F(KestrinOnTorchScript, AFailedFrontEndStepIsRetriedByTheNextInitialise) {
    const fs::path kept = home.path() / "g2p-kept";
    fs::rename(kokoro(), kept);
    KestrinManager manager(KestrinVariant::int8, std::nullopt, MLComputeUnits::cpuOnly);
    EXPECT_NE(kestrinFailureOf([&] { initialize(manager); }), "ok") << "the hub has no G2P assets";
    EXPECT_TRUE(manager.isAvailable()) << "the models loaded first";
    EXPECT_EQ(kestrinFailureOf([&] { manager.synthesize("One."); }),
              "Kestrin backend is not initialized; call initialize() first.");
    fs::remove_all(kokoro());
    fs::rename(kept, kokoro());
    initialize(manager);
    EXPECT_FALSE(manager.synthesize("One.").empty());
}

}  // namespace kestrin_manager_torchscript_tests
}  // namespace teglo
