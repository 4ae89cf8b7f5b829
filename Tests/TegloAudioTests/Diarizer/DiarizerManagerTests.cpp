#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <sstream>

#include "../Streaming/ScriptedStreamingModels.hpp"
#include "../Support/TestAudio.hpp"
#include "AmplitudeTurnsFixture.hpp"
#include "TegloAudio/Diarizer/DiarizationDER.hpp"
#include "TegloAudio/Diarizer/DiarizerError.hpp"
#include "TegloAudio/Diarizer/DiarizerManager.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using DT = MLMultiArrayDataType;
using testing::feature;

using testing::fixtureTurns;
using testing::hypothesisOf;
using testing::paint;
using testing::referenceOf;
constexpr int64_t kStandInFrames = testing::kTurnFrames;
constexpr int64_t kSamplesPerFrame = testing::kTurnSamplesPerFrame;  // 16.875 ms at 16 kHz
constexpr int64_t kChunkSamples = testing::kTurnChunkSamples;

// The loudness bands the stand-in networks know: silence, A, B, C, and A with B at once.
int loudnessBand(double meanAbs) {
    if (meanAbs < 0.05) return 0;
    if (meanAbs < 0.15) return 1;
    if (meanAbs < 0.25) return 2;
    if (meanAbs < 0.35) return 3;
    return 4;
}

double frameLoudness(const MLMultiArray& audio, int64_t rowOffset, int64_t frame) {
    double sum = 0;
    for (int64_t k = 0; k < kSamplesPerFrame; ++k) sum += std::abs(audio[rowOffset + frame * kSamplesPerFrame + k]);
    return sum / kSamplesPerFrame;
}

// Deterministic stand-ins with known answers. Segmentation: each frame's mean absolute amplitude
// picks a powerset class by band (A → slot 0, B → slot 1, C → slot 2, A with B → slots 0 and 1).
// Embedding: the masked frames' mean amplitude picks one of three unit vectors.
struct AmplitudeDiarizerModels {
    explicit AmplitudeDiarizerModels(const fs::path& folder, std::string segmentsName = "segments") {
        const MLModelDescription segmentation{{feature("audio", DT::float32, {1, 1, kChunkSamples})},
                                              {feature(segmentsName, DT::float32, {1, kStandInFrames, 7})}};
        models.write(folder, "pyannote_segmentation.mlmodelc", segmentation, [this, segmentsName](const MLArrayMap& in) {
            const auto& audio = *in.at("audio");
            seenChunks.push_back(testing::elements(audio));
            auto out = MLMultiArray::make({1, kStandInFrames, 7}, DT::float32);
            for (int64_t f = 0; f < kStandInFrames; ++f) (*out)[f * 7 + loudnessBand(frameLoudness(audio, 0, f))] = 1.0;
            return MLArrayMap{{segmentsName, out}};
        });
        const MLModelDescription embedding{
            {feature("waveform", DT::float32, {3, kChunkSamples}), feature("mask", DT::float32, {3, kStandInFrames})},
            {feature("embedding", DT::float32, {3, 256})}};
        models.write(folder, "wespeaker_v2.mlmodelc", embedding, [](const MLArrayMap& in) {
            const auto& waveform = *in.at("waveform");
            const auto& mask = *in.at("mask");
            auto out = MLMultiArray::make({3, 256}, DT::float32);
            for (int64_t row = 0; row < 3; ++row) {
                double weighted = 0, weights = 0;
                for (int64_t f = 0; f < kStandInFrames; ++f) {
                    const double w = mask[row * kStandInFrames + f];
                    weighted += w * frameLoudness(waveform, row * kChunkSamples, f);
                    weights += w;
                }
                const int band = weights > 0 ? loudnessBand(weighted / weights) : 0;
                if (band >= 1 && band <= 3) (*out)[row * 256 + band - 1] = 1.0;
            }
            return MLArrayMap{{"embedding", out}};
        });
        loaded.segmentationModel = MLModel::load(folder / "pyannote_segmentation.mlmodelc");
        loaded.embeddingModel = MLModel::load(folder / "wespeaker_v2.mlmodelc");
        loaded.compilationDuration = 0.25;
    }

    testing::ScriptedModelSet models;
    DiarizerModels loaded;
    std::vector<std::vector<double>> seenChunks;
};

std::vector<float> speakerVector(int band) {
    std::vector<float> v(256, 0.0f);
    v[static_cast<size_t>(band - 1)] = 1.0f;
    return v;
}

struct PipelineFixture {
    testing::TestAudioFolder folder;
    AmplitudeDiarizerModels standIns{folder.path()};
    daxel::FixedWallClock clock{daxel::Date(500)};

    std::unique_ptr<DiarizerManager> make(DiarizerConfig config = DiarizerConfig::defaultConfig()) {
        auto manager = std::make_unique<DiarizerManager>(config, clock);
        manager->initialize(standIns.loaded);
        return manager;
    }
};

TEST(DiarizerManager, SixtySecondFixtureReproducesItsReference) {
    PipelineFixture f;
    const auto turns = fixtureTurns();
    ASSERT_EQ(turns.size(), 15u);
    std::vector<float> audio(static_cast<size_t>(6 * kChunkSamples), 0.0f);
    for (const auto& turn : turns) paint(audio, turn);
    const auto reference = referenceOf(turns, 6);

    auto manager = f.make();
    const auto result = manager->performCompleteDiarization(audio);
    const auto hypothesis = hypothesisOf(result);
    ASSERT_EQ(hypothesis.size(), reference.size());

    const DERResult score = DiarizationDER::compute(reference, hypothesis, 0.01, 0.0);
    EXPECT_EQ(score.der, 0.0);
    EXPECT_EQ(score.mapping, (std::map<std::string, std::string>{{"1", "A"}, {"2", "B"}, {"3", "C"}}));
    EXPECT_NEAR(score.totalRefSpeech, 2678 * 0.016875, 0.05);  // the fixture's speaker-frames
    // Turn for turn, in the pipeline's order (chunk by chunk, by start time). Both sides are
    // single-precision times computed along different paths, so an optimised build may round
    // them a step apart: they agree within four float steps, far below the 16.875 ms frame.
    std::multiset<std::tuple<std::string, double, double>> want, got;
    for (const auto& r : reference) want.insert({r.speaker, r.start, r.end});
    const std::map<std::string, std::string> label = {{"1", "A"}, {"2", "B"}, {"3", "C"}};
    for (const auto& h : hypothesis) got.insert({label.at(h.speaker), h.start, h.end});
    ASSERT_EQ(got.size(), want.size());
    const auto within = [](double seconds) {
        return 4.0 * std::numeric_limits<float>::epsilon() * std::max(1.0, std::abs(seconds));
    };
    for (auto g = got.begin(), w = want.begin(); w != want.end(); ++g, ++w) {
        SCOPED_TRACE(::testing::Message() << std::get<0>(*w) << " from " << std::get<1>(*w) << " s");
        EXPECT_EQ(std::get<0>(*g), std::get<0>(*w));
        EXPECT_NEAR(std::get<1>(*g), std::get<1>(*w), within(std::get<1>(*w)));
        EXPECT_NEAR(std::get<2>(*g), std::get<2>(*w), within(std::get<2>(*w)));
    }
    for (size_t i = 1; i < result.segments.size(); ++i) {
        const auto chunkOf = [&](size_t k) { return static_cast<int64_t>(result.segments[k].startTimeSeconds() / 10); };
        if (chunkOf(i) == chunkOf(i - 1)) {
            EXPECT_LE(result.segments[i - 1].startTimeSeconds(), result.segments[i].startTimeSeconds());
        }
    }
    EXPECT_EQ(manager->speakerManager.speakerIds(), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_FALSE(result.timings);
    EXPECT_FALSE(result.speakerDatabase);

    // A second manager fed the same audio as two buffers keeps the identifiers across calls.
    auto streaming = f.make();
    const std::span<const float> all(audio);
    auto first = hypothesisOf(streaming->performCompleteDiarization(all.first(3 * kChunkSamples)));
    const auto second = hypothesisOf(streaming->performCompleteDiarization(all.subspan(3 * kChunkSamples), 16000, 30.0));
    first.insert(first.end(), second.begin(), second.end());
    const DERResult streamed = DiarizationDER::compute(reference, first, 0.01, 0.0);
    EXPECT_EQ(streamed.der, 0.0);
    EXPECT_EQ(streamed.mapping, score.mapping);
}

TEST(DiarizerManager, ChunkingRoundsAndPadsAndReportsProgress) {
    struct Row {
        float duration, overlap;
        double seconds;
        std::vector<double> progress;
        size_t chunks;
    };
    const std::vector<Row> rows = {
        {10.0f, 0.0f, 25.0, {0.4, 0.8, 1.0, 1.0}, 3},
        {9.5f, 0.4f, 25.0, {0.4, 0.8, 1.0, 1.0}, 3},
        {10.0f, 2.0f, 25.0, {8.0 / 25, 16.0 / 25, 24.0 / 25, 1.0, 1.0}, 4},
        {20.0f, 0.0f, 25.0, {0.8, 1.0, 1.0}, 2},
        {10.0f, 0.0f, 0.0, {1.0}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.duration << " s chunks, " << row.overlap << " s overlap");
        PipelineFixture f;
        DiarizerConfig config;
        config.chunkDuration = row.duration;
        config.chunkOverlap = row.overlap;
        auto manager = f.make(config);
        std::vector<float> audio(static_cast<size_t>(row.seconds * 16000), 0.5f);
        std::vector<double> progress;
        manager->performCompleteDiarization(audio, 16000, 0, [&](double p) { progress.push_back(p); });
        ASSERT_EQ(progress.size(), row.progress.size());
        for (size_t i = 0; i < progress.size(); ++i) EXPECT_DOUBLE_EQ(progress[i], row.progress[i]);
        ASSERT_EQ(f.standIns.seenChunks.size(), row.chunks);
        for (const auto& seen : f.standIns.seenChunks) EXPECT_EQ(seen.size(), static_cast<size_t>(kChunkSamples));
    }
    // The short last chunk of 25 s in 10 s chunks is zero-padded; 5 s chunks pad every input.
    PipelineFixture f;
    auto manager = f.make();
    manager->performCompleteDiarization(std::vector<float>(25 * 16000, 0.5f));
    EXPECT_EQ(f.standIns.seenChunks[2][79999], 0.5);
    EXPECT_EQ(f.standIns.seenChunks[2][80000], 0.0);
    EXPECT_EQ(f.standIns.seenChunks[1][159999], 0.5);
    PipelineFixture g;
    DiarizerConfig five;
    five.chunkDuration = 5.0f;
    auto fiveSeconds = g.make(five);
    fiveSeconds->performCompleteDiarization(std::vector<float>(10 * 16000, 0.5f));
    ASSERT_EQ(g.standIns.seenChunks.size(), 2u);
    EXPECT_EQ(g.standIns.seenChunks[1][79999], 0.5);
    EXPECT_EQ(g.standIns.seenChunks[1][80000], 0.0);
}

TEST(DiarizerManager, RefusesWithoutModelsOrWithAStepBelowOneSample) {
    PipelineFixture f;
    DiarizerManager bare(DiarizerConfig::defaultConfig(), f.clock);
    EXPECT_FALSE(bare.isAvailable());
    EXPECT_FALSE(bare.segmentationModel());
    const std::vector<float> audio(16000, 0.1f);
    const auto kindOf = [](const auto& call) {
        try {
            call();
        } catch (const DiarizerError& e) {
            return e.kind();
        }
        return DiarizerError::Kind::invalidArrayBounds;  // stands for "nothing thrown"
    };
    EXPECT_EQ(kindOf([&] { bare.performCompleteDiarization(audio); }), DiarizerError::Kind::notInitialized);
    EXPECT_EQ(kindOf([&] { bare.extractSpeakerEmbedding(audio); }), DiarizerError::Kind::notInitialized);

    auto manager = f.make();
    EXPECT_TRUE(manager->isAvailable());
    manager->cleanup();
    EXPECT_FALSE(manager->isAvailable());
    EXPECT_EQ(kindOf([&] { manager->performCompleteDiarization(audio); }), DiarizerError::Kind::notInitialized);

    struct Row {
        float duration, overlap;
        int64_t sampleRate;
    };
    for (const auto& row : std::vector<Row>{{10, 10, 16000}, {10, 9.6f, 16000}, {10, 0, 0}, {10, 12, 16000}, {0.4f, 0, 16000}}) {
        SCOPED_TRACE(::testing::Message() << row.duration << "/" << row.overlap << "/" << row.sampleRate);
        DiarizerConfig config;
        config.chunkDuration = row.duration;
        config.chunkOverlap = row.overlap;
        auto stuck = f.make(config);
        EXPECT_EQ(kindOf([&] { stuck->performCompleteDiarization(audio, row.sampleRate); }),
                  DiarizerError::Kind::processingFailed);
    }
}

TEST(DiarizerManager, SlotActivityMasksAndSegmentTimes) {
    // Speaker A in frames 100-199 alone, B only under A's overlap, offset by 100 s.
    PipelineFixture f;
    auto manager = f.make();
    std::vector<float> audio(static_cast<size_t>(kChunkSamples), 0.0f);
    paint(audio, {0, 100, 200, "A"});
    paint(audio, {0, 300, 400, "AB"});
    const auto result = manager->performCompleteDiarization(audio, 16000, 100.0);
    ASSERT_EQ(result.segments.size(), 2u);
    EXPECT_EQ(result.segments[0].speakerId(), "1");
    EXPECT_FLOAT_EQ(result.segments[0].startTimeSeconds(), 101.6875f);
    EXPECT_FLOAT_EQ(result.segments[0].endTimeSeconds(), 103.375f);
    // A's activity (200 frames) over the run's 100 frames, damped by the unit embedding's length.
    EXPECT_FLOAT_EQ(result.segments[0].qualityScore(), 2.0f * 0.1f);
    EXPECT_FLOAT_EQ(result.segments[1].startTimeSeconds(), 105.0625f);
    EXPECT_EQ(result.segments[1].speakerId(), "1");
    EXPECT_EQ(manager->speakerManager.speakerCount(), 1);  // B's mask is empty: no embedding, no speaker

    // A run reaching the last frame ends at the end of the frame grid.
    std::vector<float> toTheEnd(static_cast<size_t>(kChunkSamples), 0.0f);
    paint(toTheEnd, {0, 400, kStandInFrames, "C"});
    const auto last = manager->performCompleteDiarization(toTheEnd);
    ASSERT_EQ(last.segments.size(), 1u);
    EXPECT_EQ(last.segments[0].speakerId(), "2");
    EXPECT_FLOAT_EQ(last.segments[0].endTimeSeconds(), static_cast<float>(kStandInFrames * 0.016875));
}

TEST(DiarizerManager, ShortSlotsUpdateKnownSpeakersWithoutSegments) {
    struct Row {
        int64_t frames;
        bool assigned;
    };
    for (const auto& row : std::vector<Row>{{10, false}, {11, true}, {50, true}}) {
        SCOPED_TRACE(row.frames);
        PipelineFixture f;
        auto manager = f.make();
        manager->initializeKnownSpeakers({Speaker("A", std::nullopt, speakerVector(1), 5.0f, std::nullopt, std::nullopt,
                                                 false, f.clock)});
        std::vector<float> audio(static_cast<size_t>(kChunkSamples), 0.0f);
        paint(audio, {0, 0, row.frames, "A"});
        const auto result = manager->performCompleteDiarization(audio);
        EXPECT_TRUE(result.segments.empty());
        EXPECT_EQ(manager->speakerManager.speakerCount(), 1);  // too short to found a speaker
        const float expected = 5.0f + (row.assigned ? static_cast<float>(row.frames) * 0.016875f : 0.0f);
        EXPECT_FLOAT_EQ(manager->speakerManager.getSpeaker("A")->duration, expected);
    }
}

TEST(DiarizerManager, DatabaseLivesAcrossCallsAndDebugModeReportsIt) {
    PipelineFixture f;
    DiarizerConfig config;
    config.debugMode = true;
    auto manager = f.make(config);
    std::vector<float> a(static_cast<size_t>(kChunkSamples), 0.0f), b = a;
    paint(a, {0, 0, 200, "A"});
    paint(b, {0, 0, 200, "B"});

    EXPECT_EQ(manager->performCompleteDiarization(a).segments.at(0).speakerId(), "1");
    EXPECT_EQ(manager->performCompleteDiarization(b).segments.at(0).speakerId(), "2");
    const auto again = manager->performCompleteDiarization(a);
    EXPECT_EQ(again.segments.at(0).speakerId(), "1");
    ASSERT_TRUE(again.speakerDatabase);
    EXPECT_EQ(again.speakerDatabase->size(), 2u);  // B was not heard this time but is known
    EXPECT_EQ(again.speakerDatabase->at("2"), speakerVector(2));
    ASSERT_TRUE(again.timings);
    EXPECT_EQ(again.timings->modelCompilationSeconds, 0.25);
    EXPECT_EQ(again.timings->audioLoadingSeconds, 0.0);

    manager->speakerManager.reset();
    EXPECT_EQ(manager->performCompleteDiarization(b).segments.at(0).speakerId(), "1");
}

TEST(DiarizerManager, SingleClipEmbedding) {
    PipelineFixture f;
    auto manager = f.make();
    std::vector<float> clip(static_cast<size_t>(kChunkSamples), 0.0f);
    paint(clip, {0, 0, kStandInFrames, "C"});
    EXPECT_EQ(manager->extractSpeakerEmbedding(clip), speakerVector(3));
    EXPECT_TRUE(manager->validateEmbedding(speakerVector(3)));
    EXPECT_FALSE(manager->validateEmbedding(std::vector<float>(256, 0.0f)));
    EXPECT_TRUE(manager->validateAudio(clip).isValid);

    testing::TestAudioFolder other;
    AmplitudeDiarizerModels renamed(other.path(), "scores");
    DiarizerManager blind(DiarizerConfig::defaultConfig(), f.clock);
    blind.initialize(renamed.loaded);
    try {
        blind.extractSpeakerEmbedding(clip);
        FAIL() << "no error";
    } catch (const DiarizerError& e) {
        EXPECT_EQ(e.kind(), DiarizerError::Kind::processingFailed);
        EXPECT_EQ(e.payload(), "Cannot determine segmentation frame count from model output shape");
    }
}

TEST(DiarizerManager, ThresholdsFollowTheClusteringThreshold) {
    PipelineFixture f;
    const auto manager = f.make();
    EXPECT_FLOAT_EQ(manager->speakerManager.speakerThreshold, 0.84f);
    EXPECT_FLOAT_EQ(manager->speakerManager.embeddingThreshold, 0.56f);
    EXPECT_FLOAT_EQ(manager->speakerManager.minSpeechDuration, 1.0f);
    EXPECT_FLOAT_EQ(manager->speakerManager.minEmbeddingUpdateDuration, 2.0f);
}

}  // namespace
}  // namespace teglo
