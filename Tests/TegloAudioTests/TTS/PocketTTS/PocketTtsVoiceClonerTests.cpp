#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "Support/ModelBundles.hpp"
#include "Support/PocketTtsPacks.hpp"
#include "TegloAudio/Shared/AudioConverter.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsVoiceCloner.hpp"
#include "TegloAudioTests/Support/PocketTtsFailures.hpp"
#include "TegloAudioTests/Support/TemporaryFolder.hpp"
#include "TegloPlatform/Accelerate/Float16.hpp"

namespace teglo {
namespace {
namespace voicecloner {

namespace C = PocketTtsVoiceCloner;
namespace fs = std::filesystem;
using DT = MLMultiArrayDataType;
using testing::feature;

/// The synthetic pack's encoder: row f is frame f's mean plus d / 1024 at value d.
struct Encoder {
    Encoder() {
        testing::SyntheticPocketPack::writeEncoder(folder.path / "mimi_encoder.mlmodelc");
        model = MLModel::load(folder.path / "mimi_encoder.mlmodelc");
    }
    testing::SyntheticPocketPack pack;
    testing::TemporaryFolder folder{"pocket-encoder"};
    std::shared_ptr<MLModel> model;
};

std::vector<float> ramp(std::size_t n) {
    std::vector<float> samples(n);
    for (std::size_t i = 0; i < n; ++i) samples[i] = static_cast<float>(i / 1920) * 0.01f;
    return samples;
}

void writeBytes(const fs::path& file, std::size_t count) {
    std::ofstream(file, std::ios::binary) << std::string(count, '\x01');
}

TEST(PocketTtsVoiceCloner, TheRecordingIsPaddedOrCutToTenSecondsAndKeepsTheFramesItCovers) {
    Encoder encoder;
    struct Case {
        std::size_t samples;
        int64_t frames;
        std::string failure;
    };
    const std::vector<Case> cases{
        {24000, 13, ""},
        {23999, 0, "Audio too short for voice cloning: 1.0s (minimum 1.0s required)"},
        {0, 0, "Audio too short for voice cloning: 0.0s (minimum 1.0s required)"},
        {12000, 0, "Audio too short for voice cloning: 0.5s (minimum 1.0s required)"},
        {300000, 125, ""},
        {240001, 125, ""},
    };
    for (const auto& c : cases) {
        const auto samples = ramp(c.samples);
        if (!c.failure.empty()) {
            EXPECT_EQ(testing::pocketTtsFailure<PocketTTSError::ProcessingFailed>(
                          [&] { C::cloneVoice(std::span<const float>(samples), *encoder.model, std::nullopt); }),
                      c.failure);
            continue;
        }
        const auto voice = C::cloneVoice(std::span<const float>(samples), *encoder.model, std::nullopt);
        EXPECT_EQ(voice.promptLength, c.frames) << c.samples;
        ASSERT_EQ(voice.audioPrompt.size(), static_cast<std::size_t>(c.frames) * 1024);
        EXPECT_FALSE(voice.cacheSnapshot.has_value());
        // Frame 12 of a 24000-sample recording holds 960 samples of 0.12 and 960 of padding.
        const std::size_t last = static_cast<std::size_t>(c.frames - 1) * 1024;
        const float expectedMean = c.samples == 24000 ? 0.06f : 0.01f * static_cast<float>(c.frames - 1);
        EXPECT_NEAR(voice.audioPrompt[last], expectedMean, 1e-5) << c.samples;
        EXPECT_NEAR(voice.audioPrompt[last + 512], expectedMean + 0.5f, 1e-5) << c.samples;
    }
}

TEST(PocketTtsVoiceCloner, TheProjectionMapsEveryFrameThroughThirtyTwoLatentValues) {
    Encoder encoder;
    const auto samples = ramp(48000);
    // Identity on the first 32 values: those are kept, the rest become zero.
    std::vector<float> identity(32768, 0.0f);
    for (int k = 0; k < 32; ++k) identity[static_cast<std::size_t>(k * 32 + k)] = 1.0f;
    const auto plain = C::cloneVoice(std::span<const float>(samples), *encoder.model, std::nullopt);
    const auto kept = C::cloneVoice(std::span<const float>(samples), *encoder.model, C::SpeakerProjection{identity, identity});
    ASSERT_EQ(kept.audioPrompt.size(), plain.audioPrompt.size());
    for (std::size_t f = 0; f < static_cast<std::size_t>(kept.promptLength); ++f)
        for (std::size_t k : {0u, 31u, 32u, 1023u})
            EXPECT_NEAR(kept.audioPrompt[f * 1024 + k], k < 32 ? plain.audioPrompt[f * 1024 + k] : 0.0f, 1e-6);

    const auto zeros = C::cloneVoice(std::span<const float>(samples), *encoder.model,
                                     C::SpeakerProjection{std::vector<float>(32768, 0.0f), identity});
    EXPECT_TRUE(std::all_of(zeros.audioPrompt.begin(), zeros.audioPrompt.end(), [](float v) { return v == 0.0f; }));
}

TEST(PocketTtsVoiceCloner, AStridedHalfPrecisionOutputGivesTheValuesOfItsContiguousForm) {
    // Both encoders answer value f + d / 1024 at (f, d) for 20 frames; the float16 one lays its
    // frames 2048 apart and its values 2 apart, in a buffer of its own.
    const auto value = [](int64_t f, int64_t d) { return static_cast<float>(f) + static_cast<float>(d) / 1024.0f; };
    const MLModelDescription d32{{feature("audio", DT::float32, {1, 1, 240000})}, {feature("conditioning", DT::float32, {1, 20, 1024})}};
    auto contiguous = testing::functionModel(d32, [&](const MLArrayMap&) {
        auto out = MLMultiArray::make({1, 20, 1024}, DT::float32);
        for (int64_t f = 0; f < 20; ++f)
            for (int64_t k = 0; k < 1024; ++k) (*out)[f * 1024 + k] = value(f, k);
        return MLArrayMap{{"conditioning", out}};
    });
    const MLModelDescription d16{{feature("audio", DT::float32, {1, 1, 240000})}, {feature("conditioning", DT::float16, {1, 20, 1024})}};
    auto strided = testing::functionModel(d16, [&](const MLArrayMap&) {
        auto* bytes = new uint16_t[20 * 2048]();
        for (int64_t f = 0; f < 20; ++f)
            for (int64_t k = 0; k < 1024; ++k) {
                const float v = value(f, k);
                vector::convertToHalf(&v, &bytes[f * 2048 + k * 2], 1);
            }
        auto out = std::make_shared<MLMultiArray>(bytes, std::vector<int64_t>{1, 20, 1024}, DT::float16,
                                                  std::vector<int64_t>{20 * 2048, 2048, 2},
                                                  [](void* p) { delete[] static_cast<uint16_t*>(p); });
        return MLArrayMap{{"conditioning", out}};
    });
    const auto samples = ramp(36000);  // 1.5 s: 19 frames of the 20
    const auto a = C::cloneVoice(std::span<const float>(samples), *contiguous, std::nullopt);
    const auto b = C::cloneVoice(std::span<const float>(samples), *strided, std::nullopt);
    EXPECT_EQ(a.promptLength, 19);
    ASSERT_EQ(a.audioPrompt.size(), b.audioPrompt.size());
    for (std::size_t i = 0; i < a.audioPrompt.size(); ++i) {
        uint16_t half = 0;
        vector::convertToHalf(&a.audioPrompt[i], &half, 1);
        float widened = 0;
        vector::convertFromHalf(&half, &widened, 1);
        ASSERT_EQ(b.audioPrompt[i], widened) << i;
    }

    const MLModelDescription silent{{feature("audio", DT::float32, {1, 1, 240000})}, {feature("latents", DT::float32, {1, 20, 1024})}};
    auto wrong = testing::functionModel(silent, [](const MLArrayMap&) {
        return MLArrayMap{{"latents", MLMultiArray::make({1, 20, 1024}, DT::float32)}};
    });
    EXPECT_EQ(testing::pocketTtsFailure<PocketTTSError::ProcessingFailed>(
                  [&] { C::cloneVoice(std::span<const float>(samples), *wrong, std::nullopt); }),
              "Failed to get conditioning output from encoder");
}

TEST(PocketTtsVoiceCloner, ARecordingFileIsReadAt24kHzMono) {
    Encoder encoder;
    testing::TemporaryFolder folder("pocket-clone-file");
    const auto wav = AudioWAV::data(ramp(36000), 24000, false);
    std::ofstream(folder.path / "voice.wav", std::ios::binary).write(reinterpret_cast<const char*>(wav.data()),
                                                                     static_cast<std::streamsize>(wav.size()));
    EXPECT_EQ(C::cloneVoice(folder.path / "voice.wav", *encoder.model, std::nullopt).promptLength, 19);
    const auto message = testing::pocketTtsFailure<PocketTTSError::ProcessingFailed>(
        [&] { C::cloneVoice(folder.path / "missing.wav", *encoder.model, std::nullopt); });
    EXPECT_EQ(message.rfind("Failed to load audio file: ", 0), 0u) << message;
}

TEST(PocketTtsVoiceCloner, AVoiceFileHoldsThePromptBitForBitAndIsReplacedWhole) {
    testing::TemporaryFolder folder("pocket-voice-file");
    std::vector<float> prompt(25 * 1024);
    for (std::size_t i = 0; i < prompt.size(); ++i) prompt[i] = static_cast<float>(i) * 1e-3f - 7.0f;
    prompt[5] = -0.0f;
    const fs::path file = folder.path / "mine.voice";
    C::saveVoice({prompt, 25, std::nullopt}, file);
    EXPECT_EQ(fs::file_size(file), 102400u);
    const auto loaded = C::loadVoice(file);
    EXPECT_EQ(loaded.promptLength, 25);
    ASSERT_EQ(loaded.audioPrompt.size(), prompt.size());
    EXPECT_EQ(std::memcmp(loaded.audioPrompt.data(), prompt.data(), prompt.size() * sizeof(float)), 0);
    unsigned char first[4];
    std::ifstream(file, std::ios::binary).read(reinterpret_cast<char*>(first), 4);
    uint32_t bits = 0;
    std::memcpy(&bits, &prompt[0], 4);
    EXPECT_EQ(first[0], bits & 0xFF) << "little-endian";

    // A shorter voice saved over it leaves exactly its own bytes, and nothing else in the folder.
    C::saveVoice({std::vector<float>(1024, 1.0f), 1, std::nullopt}, file);
    EXPECT_EQ(fs::file_size(file), 4096u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 1);
    // A write that cannot happen leaves the voice there as it was.
    fs::create_directory(folder.path / "taken");
    writeBytes(folder.path / "taken" / "inside", 1);
    EXPECT_ANY_THROW(C::saveVoice({prompt, 25, std::nullopt}, folder.path / "taken"));
    EXPECT_EQ(C::loadVoice(file).audioPrompt, std::vector<float>(1024, 1.0f));
}

TEST(PocketTtsVoiceCloner, VoiceFilesOfPartialOrTooManyFramesAreRefused) {
    testing::TemporaryFolder folder("pocket-voice-sizes");
    struct Case {
        std::size_t bytes;
        int64_t frames;
        std::string failure;
    };
    const std::vector<Case> cases{
        {0, 0, "Invalid voice file size: 0 bytes (not divisible by embedding dim 1024)"},
        {3, 0, "Invalid voice file size: 3 bytes (not divisible by embedding dim 1024)"},
        {4095, 0, "Invalid voice file size: 4095 bytes (not divisible by embedding dim 1024)"},
        {5000, 0, "Invalid voice file size: 5000 bytes (not divisible by embedding dim 1024)"},
        {4096, 1, ""},
        {4097, 1, ""},
        {512000, 125, ""},
        {516096, 0, "Voice file too large: 126 frames (max 125)"},
    };
    for (const auto& c : cases) {
        const fs::path file = folder.path / ("v" + std::to_string(c.bytes));
        writeBytes(file, c.bytes);
        if (c.failure.empty()) {
            const auto voice = C::loadVoice(file);
            EXPECT_EQ(voice.promptLength, c.frames) << c.bytes;
            EXPECT_EQ(voice.audioPrompt.size(), static_cast<std::size_t>(c.frames) * 1024) << c.bytes;
        } else {
            EXPECT_EQ(testing::pocketTtsFailure<PocketTTSError::ProcessingFailed>([&] { C::loadVoice(file); }), c.failure);
        }
    }
}

}  // namespace voicecloner
}  // namespace
}  // namespace teglo
