#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "TegloAudio/TTS/Shared/TtsTypes.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzError.hpp"
#include "TegloAudioTests/Support/ScopedEnvironment.hpp"
#include "TegloAudioTests/Support/TemporaryFolder.hpp"

namespace teglo {
namespace {

using P = TtsComputeUnitPreset;

TEST(TtsComputeUnitPresetTest, CommandLineValuesAreLowerCasedButNeverTrimmed) {
    struct Case {
        const char* text;
        std::optional<P> preset;
    };
    const Case cases[] = {
        {"default", P::default_},     {"ALL-ANE", P::allAne},       {"Ane", P::allAne},
        {"Neural-Engine", P::allAne}, {"cpu-and-gpu", P::cpuAndGpu}, {"CpuAndGpu", P::cpuAndGpu},
        {"gpu", P::cpuAndGpu},        {"cpu", P::cpuOnly},          {"cpuOnly", P::cpuOnly},
        {"cpu-only", P::cpuOnly},     {"m5", P::aneTailGpu},        {"ANE-TAIL-GPU", P::aneTailGpu},
        {"anetailgpu", P::aneTailGpu}, {" cpu", std::nullopt},      {"cpu ", std::nullopt},
        {"", std::nullopt},           {"allAne ", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(presetFromCliValue(c.text), c.preset) << c.text;
}

TEST(TtsComputeUnitPresetTest, RawValuesAreTheCodeNames) {
    struct Case {
        P preset;
        const char* raw;
        const char* cli;
        std::optional<MLComputeUnits> units;
    };
    const Case cases[] = {
        {P::default_, "default", "default", std::nullopt},
        {P::allAne, "allAne", "all-ane", MLComputeUnits::cpuAndNeuralEngine},
        {P::cpuAndGpu, "cpuAndGpu", "cpu-and-gpu", MLComputeUnits::cpuAndGPU},
        {P::cpuOnly, "cpuOnly", "cpu-only", MLComputeUnits::cpuOnly},
        {P::aneTailGpu, "aneTailGpu", "ane-tail-gpu", std::nullopt},
    };
    std::vector<P> order;
    for (const auto& c : cases) {
        order.push_back(c.preset);
        EXPECT_EQ(rawValue(c.preset), c.raw);
        EXPECT_EQ(presetFromRawValue(c.raw), c.preset);
        EXPECT_EQ(cliValue(c.preset), c.cli);
        EXPECT_EQ(presetFromCliValue(c.cli), c.preset);
        EXPECT_EQ(uniformUnits(c.preset), c.units) << c.raw;
    }
    EXPECT_EQ(allTtsComputeUnitPresets(), order);
    EXPECT_EQ(presetFromRawValue("cpu-only"), std::nullopt);
    EXPECT_EQ(presetFromRawValue("cpuonly"), std::nullopt);
    EXPECT_EQ(presetFromRawValue("CpuOnly"), std::nullopt);
}

TEST(TTSErrorTest, DescriptionsCarryTheirPayloadAsGiven) {
    EXPECT_STREQ(TTSError::modelNotFound("x").what(), "Model x not found");
    EXPECT_EQ(TTSError::corruptedModel("Vocoder").errorDescription(), "Model Vocoder is corrupted");
    EXPECT_EQ(TTSError::downloadFailed("timed out").errorDescription(), "Download failed: timed out");
    EXPECT_EQ(TTSError::processingFailed("").errorDescription(), "Processing failed: ");
    EXPECT_EQ(TTSError::processingFailed("").kind(), TTSError::Kind::processingFailed);
    EXPECT_EQ(TtsConstants::recommendedVoice, std::string("af_heart"));
}

TEST(TtsCacheDirectoryTest, MakesTheFolderOnceUnderHomeAndTakesWhatIsThere) {
    testing::TemporaryFolder home("tts-home");
    testing::ScopedEnvironment environment;
    environment.set("HOME", home.path.c_str());
    const auto expected = home.path / ".cache" / "tegloaudio";
    EXPECT_EQ(TtsCacheDirectory::ensure(), expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected));
    std::filesystem::create_directories(expected / "Models");
    EXPECT_EQ(TtsCacheDirectory::ensure(), expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected / "Models")) << "a second call changes nothing";

    // A file where the folder should be is returned as it is.
    testing::TemporaryFolder other("tts-home-file");
    environment.set("HOME", other.path.c_str());
    std::filesystem::create_directories(other.path / ".cache");
    other.write(".cache/tegloaudio", "not a folder");
    EXPECT_EQ(TtsCacheDirectory::ensure(), other.path / ".cache" / "tegloaudio");

    // A parent that is a file makes the creation fail with the file system's error.
    testing::TemporaryFolder blocked("tts-home-blocked");
    environment.set("HOME", blocked.path.c_str());
    blocked.write(".cache", "a file");
    EXPECT_THROW(TtsCacheDirectory::ensure(), std::filesystem::filesystem_error);
}

TEST(ZivuvoDuzErrorTest, EveryCaseHasItsFixedMessage) {
    using E = ZivuvoDuzError;
    struct Case {
        E error;
        const char* description;
    };
    const Case cases[] = {
        {E(E::ModelNotLoaded{"vocab.json"}), "ZivuvoDuz model 'vocab.json' not loaded. Call initialize() first."},
        {E(E::DownloadFailed{"checksum"}), "ZivuvoDuz download failed: checksum"},
        {E(E::VocabMissing{"/m/vocab.json"}), "ZivuvoDuz vocab.json not found at /m/vocab.json."},
        {E(E::VocabParseFailed{"/m/vocab.json", "bad"}), "ZivuvoDuz vocab.json at /m/vocab.json is malformed: bad"},
        {E(E::VoicePackMissing{"/m/af.bin"}), "ZivuvoDuz voice pack not found at /m/af.bin."},
        {E(E::VoiceNotFound{"zz", ZivuvoDuzVariant::japanese, {"jf_alpha", "jm_kumo"}}),
         "ZivuvoDuz voice 'zz' is not available for the japanese variant. Available: jf_alpha, jm_kumo"},
        {E(E::VoiceNotFound{"zz", ZivuvoDuzVariant::french, {}}),
         "ZivuvoDuz voice 'zz' is not available for the french variant. Available: "},
        {E(E::InvalidVoicePack{"short"}), "ZivuvoDuz voice pack is invalid: short"},
        {E(E::PhonemeSequenceTooLong{900}), "ZivuvoDuz phoneme sequence has 900 characters (max 510)."},
        {E(E::InputProcessingFailed{"(empty input)"}), "ZivuvoDuz input processing failed: (empty input)"},
        {E(E::AcousticFramesExceedCap{5000, 4096}),
         "ZivuvoDuz PostAlbert produced T_a=5000 frames > MAX_FRAMES=4096. Chunk the input."},
        {E(E::PredictionFailed{"Vocoder", std::make_exception_ptr(std::runtime_error("shape mismatch"))}),
         "ZivuvoDuz stage 'Vocoder' failed: shape mismatch"},
        {E(E::UnexpectedOutputShape{"Albert", "[1, 512]", "[1, 2]"}),
         "ZivuvoDuz stage 'Albert' returned unexpected shape (expected [1, 512], got [1, 2])."},
        {E(E::NonFiniteModelOutput{"Tail", "audio"}),
         "ZivuvoDuz stage 'Tail' returned non-finite values in 'audio'. The CoreML runtime mis-executed the model "
         "on this OS (seen on iOS 27 betas)."},
        {E(E::AudioConversionFailed{"wav"}), "ZivuvoDuz audio conversion failed: wav"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.error.errorDescription(), c.description);
    // Copies share the underlying error.
    const E original(E::PredictionFailed{"Noise", std::make_exception_ptr(std::runtime_error("x"))});
    const E copy = original;
    EXPECT_EQ(copy.as<E::PredictionFailed>()->underlying, original.as<E::PredictionFailed>()->underlying);
}

TEST(ZivuvoDuzVariantTest, RawValuesAreTheCaseNames) {
    const std::vector<std::pair<ZivuvoDuzVariant, const char*>> cases = {
        {ZivuvoDuzVariant::english, "english"}, {ZivuvoDuzVariant::mandarin, "mandarin"},
        {ZivuvoDuzVariant::japanese, "japanese"}, {ZivuvoDuzVariant::spanish, "spanish"},
        {ZivuvoDuzVariant::french, "french"}};
    std::vector<ZivuvoDuzVariant> order;
    for (const auto& [variant, raw] : cases) {
        order.push_back(variant);
        EXPECT_EQ(rawValue(variant), raw);
        EXPECT_EQ(variantFromRawValue(raw), variant);
    }
    EXPECT_EQ(daxel::allCases<ZivuvoDuzVariant>(), order);
    EXPECT_EQ(variantFromRawValue("English"), std::nullopt);
}

}  // namespace
}  // namespace teglo
