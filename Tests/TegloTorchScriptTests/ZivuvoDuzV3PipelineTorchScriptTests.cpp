#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../TegloAudioTests/Support/TemporaryFolder.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/V3/ZivuvoDuzV3Error.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/V3/ZivuvoDuzV3Pipeline.hpp"
#include "TegloTorchScript/SyntheticKokoro.hpp"
#include "TegloTorchScript/TorchScriptBackend.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
namespace SK = SyntheticKokoro;
using Pipeline = ZivuvoDuzV3Pipeline;

/// The strongest frequency of `samples` between `low` and `high`, in 1 Hz steps.
double pitchOfX5(const std::vector<float>& samples, double low = 60, double high = 500) {
    double best = 0, bestHz = 0;
    for (double hz = low; hz <= high; hz += 1) {
        double re = 0, im = 0;
        for (std::size_t k = 0; k < samples.size(); ++k) {
            const double angle = 2 * M_PI * hz * static_cast<double>(k) / 24000;
            re += samples[k] * std::cos(angle);
            im -= samples[k] * std::sin(angle);
        }
        if (std::hypot(re, im) > best) best = std::hypot(re, im), bestHz = hz;
    }
    return bestHz;
}

std::vector<float> styleX5() {
    std::vector<float> style(256);
    for (std::size_t i = 0; i < style.size(); ++i) style[i] = 0.01f * static_cast<float>(i % 13);
    return style;
}

/// Token ids framed by 0, `n` in all.
std::vector<int32_t> idsX5(std::size_t n, int32_t inner = 5) {
    std::vector<int32_t> ids(n, inner);
    ids.front() = 0;
    ids.back() = 0;
    return ids;
}

std::string v3MessageX5(const std::function<void()>& body) {
    try {
        body();
    } catch (const ZivuvoDuzV3Error& error) {
        return error.errorDescription();
    }
    return "(no v3 error)";
}

class V3PipelineOnTorchScript : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TorchScript::install(); }

    std::unique_ptr<Pipeline> make(const SK::Options& options = {}) {
        SK::writeV3Folders(folder.path, options);
        return open();
    }
    std::unique_ptr<Pipeline> open() {
        return std::make_unique<Pipeline>(folder.path / "base", folder.path / "fast", folder.path / "decoder");
    }

    testing::TemporaryFolder folder{"kokoro-v3"};
};

TEST_F(V3PipelineOnTorchScript, RefusesBadInputsBeforeAnyModelRuns) {
    auto pipeline = make();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto nanStyle = styleX5();
    nanStyle[40] = nan;
    struct BadInputX5 {
        const char* what;
        std::vector<int32_t> ids;
        std::vector<float> style;
        float speed;
    };
    auto withId = [](int32_t id) {
        auto ids = idsX5(6);
        ids[2] = id;
        return ids;
    };
    const BadInputX5 rows[] = {
        {"one id", {0}, styleX5(), 1},
        {"513 ids", idsX5(513), styleX5(), 1},
        {"id 178", withId(178), styleX5(), 1},
        {"id -1", withId(-1), styleX5(), 1},
        {"255 style values", idsX5(6), std::vector<float>(255, 0.1f), 1},
        {"NaN style", idsX5(6), nanStyle, 1},
        {"speed 0", idsX5(6), styleX5(), 0},
        {"negative speed", idsX5(6), styleX5(), -1},
        {"speed 70000", idsX5(6), styleX5(), 70000},
        {"speed 1e-8", idsX5(6), styleX5(), 1e-8f},
        {"NaN speed", idsX5(6), styleX5(), nan},
    };
    for (const auto& row : rows) {
        const auto message = v3MessageX5([&] { pipeline->synthesize(row.ids, row.style, row.speed); });
        EXPECT_EQ(message, "Expected 2...512 valid tokens, finite 256-value style and positive speed") << row.what;
        EXPECT_EQ(message.size(), 72u) << row.what;
    }
}

TEST_F(V3PipelineOnTorchScript, BucketsAndPathsFollowTheLengths) {
    SK::Options options;
    options.f0StartHz = options.f0EndHz = 200;
    auto pipeline = make(options);
    EXPECT_EQ(pipeline->albertBuckets(), (std::vector<int64_t>{32, 64}));
    EXPECT_EQ(pipeline->decoderBuckets(), (std::vector<int64_t>{120, 200}));

    struct PathRowX5 {
        std::size_t n;
        float framesPerToken;
        const char* albertKey;
        const char* decoderKey;  // empty: the fallback chain
    };
    const PathRowX5 rows[] = {
        {32, 3, "Albert_32", "Decoder_120"},  // n equals a bucket: no padding; T = 96
        {40, 3, "Albert_64", "Decoder_120"},  // T = 120 equals a decoder bucket
        {65, 3, "Albert", "Decoder_200"},     // one above the largest Albert bucket; T = 195
        {70, 3, "Albert", ""},                // T = 210 above the largest decoder bucket
    };
    for (const auto& row : rows) {
        const auto result = pipeline->synthesize(idsX5(row.n), styleX5(), 1.0f);
        const auto t = static_cast<int64_t>(row.n) * 3;
        EXPECT_EQ(result.acousticFrames, t) << row.n;
        EXPECT_EQ(result.samples.size(), static_cast<std::size_t>(600 * t)) << row.n;
        EXPECT_EQ(result.predictedDurations, std::vector<int32_t>(row.n, 3)) << row.n;
        EXPECT_TRUE(result.timings.contains(row.albertKey)) << row.n;
        const bool fast = *row.decoderKey != '\0';
        EXPECT_EQ(result.usedFastVocoder, fast) << row.n;
        for (const char* key : {"PostAlbert", "Alignment", "Prosody"}) EXPECT_TRUE(result.timings.contains(key)) << key;
        if (fast) {
            for (const char* key : {row.decoderKey, "NativeSource", "SourceGenerator"}) EXPECT_TRUE(result.timings.contains(key)) << key;
            EXPECT_FALSE(result.timings.contains("Noise"));
            EXPECT_FALSE(result.timings.contains("Tail"));
        } else {
            for (const char* key : {"Noise", "Vocoder", "Tail"}) EXPECT_TRUE(result.timings.contains(key)) << key;
            EXPECT_FALSE(result.timings.contains("NativeSource"));
        }
        // The audio's pitch is the Prosody F0 on both paths.
        EXPECT_EQ(pitchOfX5(std::vector<float>(result.samples.begin(), result.samples.begin() + 24000)), 200) << row.n;
    }
}

TEST_F(V3PipelineOnTorchScript, DurationsRoundAwayFromZeroAndAreBounded) {
    SK::Options options;
    options.durationOfToken = {{0, 1}, {11, 0.4f}, {12, 1.5f}, {13, 2.5f}, {14, -0.0f}, {15, 2000}};
    auto pipeline = make(options);
    const auto result = pipeline->synthesize({0, 11, 12, 13, 14, 0}, styleX5(), 1.0f);
    EXPECT_EQ(result.predictedDurations, (std::vector<int32_t>{1, 1, 2, 3, 1, 1}));
    EXPECT_EQ(result.acousticFrames, 9);
    // Speed divides the durations.
    EXPECT_EQ(pipeline->synthesize({0, 13, 13, 0}, styleX5(), 0.5f).predictedDurations, (std::vector<int32_t>{2, 5, 5, 2}));
    // 2000 frames in all pass; one more fails.
    options.durationOfToken = {{0, 1}, {20, 1998}, {21, 1999}};
    pipeline = make(options);
    EXPECT_EQ(pipeline->synthesize({0, 20, 0}, styleX5(), 1.0f).samples.size(), 1200000u);
    EXPECT_EQ(v3MessageX5([&] { pipeline->synthesize({0, 21, 0}, styleX5(), 1.0f); }), "Audio exceeds 2000-frame limit");

    for (float bad : {-0.1f, 2000.5f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        options.durationOfToken = {{9, bad}};
        pipeline = make(options);
        EXPECT_EQ(v3MessageX5([&] { pipeline->synthesize({0, 9, 0}, styleX5(), 1.0f); }), "Invalid predicted durations") << bad;
    }
}

TEST_F(V3PipelineOnTorchScript, SourceGeneratorForms) {
    struct GeneratorRowX5 {
        const char* output;
        SK::GeneratorInputs inputs;
    };
    const GeneratorRowX5 rows[] = {
        {"waveform", SK::GeneratorInputs::features},
        {"x_pre", SK::GeneratorInputs::features},
        {"audio", SK::GeneratorInputs::referenceStyle},
        {"audio", SK::GeneratorInputs::referenceStyleWeightsLast},
        {"audio", SK::GeneratorInputs::referenceStyleWeightsMiddle},
    };
    for (const auto& row : rows) {
        SK::Options options;
        options.f0StartHz = options.f0EndHz = 150;
        options.generatorOutput = row.output;
        options.generatorInputs = row.inputs;
        auto pipeline = make(options);
        const auto result = pipeline->synthesize(idsX5(30), styleX5(), 1.0f);
        EXPECT_TRUE(result.usedFastVocoder) << row.output;
        EXPECT_EQ(result.timings.contains("Tail"), std::string(row.output) == "x_pre") << row.output;
        EXPECT_EQ(result.samples.size(), 600u * 90) << row.output;
        EXPECT_EQ(pitchOfX5(std::vector<float>(result.samples.begin(), result.samples.begin() + 24000)), 150) << row.output;
    }
}

TEST_F(V3PipelineOnTorchScript, ModelsThatBreakTheirContractFail) {
    SK::Options shortAudio;
    shortAudio.audioTrim = 1;
    auto pipeline = make(shortAudio);
    EXPECT_EQ(v3MessageX5([&] { pipeline->synthesize(idsX5(10), styleX5(), 1.0f); }), "Invalid audio output");  // fast path
    EXPECT_EQ(v3MessageX5([&] { pipeline->synthesize(idsX5(70), styleX5(), 1.0f); }), "Invalid audio output");  // fallback
    // The pipeline stays usable after a failure (the lock is released).
    EXPECT_EQ(v3MessageX5([&] { pipeline->synthesize(idsX5(10), styleX5(), 1.0f); }), "Invalid audio output");

    SK::Options extraF0;
    extraF0.f0Extra = 3;
    pipeline = make(extraF0);
    const auto message = v3MessageX5([&] { pipeline->synthesize(idsX5(10), styleX5(), 1.0f); });
    EXPECT_NE(message, "(no v3 error)");

    // A stop requested before the run ends it with the cancellation error.
    std::stop_source stop;
    stop.request_stop();
    pipeline = make();
    EXPECT_THROW(pipeline->synthesize(idsX5(10), styleX5(), 1.0f, stop.get_token()), daxel::CancellationError);
}

TEST_F(V3PipelineOnTorchScript, FoldersAndBuckets) {
    SK::writeV3Folders(folder.path, {});
    // Bucket discovery: package and compiled folder count once; odd names are ignored.
    fs::create_directories(folder.path / "fast" / "KokoroAlbert_32.mlmodelc");
    for (const char* odd : {"KokoroAlbert_.mlpackage", "KokoroAlbert_x7.mlpackage", "KokoroAlbert_48.bin", "KokoroAlbert_16"})
        fs::create_directories(folder.path / "fast" / odd);
    fs::remove_all(folder.path / "fast" / "KokoroAlbert_32.mlmodelc");
    EXPECT_EQ(Pipeline::buckets(folder.path / "fast", "KokoroAlbert_"), (std::vector<int64_t>{32, 64}));

    // A package is compiled once into its compiled folder, which a later construction loads.
    EXPECT_FALSE(fs::exists(folder.path / "fast" / "KokoroAlbert_32.mlmodelc"));
    open();
    EXPECT_TRUE(fs::exists(folder.path / "fast" / "KokoroAlbert_32.mlmodelc" / "model.pt"));
    EXPECT_EQ(Pipeline::buckets(folder.path / "fast", "KokoroAlbert_"), (std::vector<int64_t>{32, 64}));
    fs::remove_all(folder.path / "fast" / "KokoroAlbert_32.mlpackage");
    for (const auto& entry : fs::directory_iterator(folder.path / "fast"))
        EXPECT_EQ(entry.path().filename().string().find(".mlmodelc."), std::string::npos) << "staging left behind";
    EXPECT_EQ(open()->synthesize(idsX5(20), styleX5(), 1.0f).samples.size(), 600u * 60);

    // Missing pieces.
    fs::remove_all(folder.path / "base" / "KokoroProsody_v2.mlmodelc");
    EXPECT_EQ(v3MessageX5([&] { open(); }), "KokoroProsody_v2");
    SK::writeV3Folders(folder.path, {});
    for (const auto& entry : fs::directory_iterator(folder.path / "decoder")) fs::remove_all(entry.path());
    EXPECT_EQ(v3MessageX5([&] { open(); }), "Static buckets");
}

TEST(ZivuvoDuzV3ResizeTest, CropsPadsAndRefuses) {
    auto array = MLMultiArray::make({1, 2, 3}, MLMultiArrayDataType::float16);
    for (int i = 0; i < 6; ++i) (*array)[i] = i + 1;
    const auto padded = Pipeline::resizeTime(*array, 5);
    EXPECT_EQ(padded->shape(), (std::vector<int64_t>{1, 2, 5}));
    std::vector<double> values;
    for (int i = 0; i < 10; ++i) values.push_back((*padded)[i]);
    EXPECT_EQ(values, (std::vector<double>{1, 2, 3, 0, 0, 4, 5, 6, 0, 0}));
    const auto cropped = Pipeline::resizeTime(*array, 2);
    EXPECT_EQ((std::vector<double>{(*cropped)[0], (*cropped)[1], (*cropped)[2], (*cropped)[3]}), (std::vector<double>{1, 2, 4, 5}));
    auto flat = MLMultiArray::make({1, 3}, MLMultiArrayDataType::float16);
    (*flat)[2] = 7;
    EXPECT_EQ((*Pipeline::resizeTime(*flat, 4))[2], 7);
    for (const auto& bad : {MLMultiArray::make({1, 3}, MLMultiArrayDataType::float32), MLMultiArray::make({2, 3}, MLMultiArrayDataType::float16),
                            MLMultiArray::make({3}, MLMultiArrayDataType::float16)})
        EXPECT_EQ(v3MessageX5([&] { Pipeline::resizeTime(*bad, 4); }), "Invalid resize shape");
    EXPECT_EQ(v3MessageX5([&] { Pipeline::resizeTime(*flat, 0); }), "Invalid resize shape");
}

}  // namespace
}  // namespace teglo
