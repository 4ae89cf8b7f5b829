#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <thread>
#include <vector>

#include "../Support/LogCapture.hpp"
#include "../Support/ModelHubFixture.hpp"
#include "../Support/TemporaryFolder.hpp"
#include "../Support/TestAudio.hpp"
#include "OfflineSortformerRecording.hpp"
#include "TegloAudio/Diarizer/Sortformer/Offline/OfflineSortformerDiarizer.hpp"
#include "TegloAudio/Diarizer/Sortformer/SortformerTypes.hpp"
#include "TimelineSpans.hpp"

namespace teglo {
namespace {

using testing::SyntheticOfflineSortformer;
using OfflineOptions = SyntheticOfflineSortformer::Options;

/// Samples that the front end turns into exactly `melFrames` frames (at least 2).
std::vector<float> silenceOfMelFrames(int64_t melFrames) {
    return std::vector<float>(static_cast<size_t>((melFrames - 1) * 160 - 112), 0.0f);
}

struct OfflineStand {
    testing::TemporaryFolder folder{"offline-sortformer"};
    testing::LogCapture log;
    SyntheticOfflineSortformer model;
    OfflineSortformerDiarizer diarizer;

    explicit OfflineStand(OfflineOptions options = testing::calibratedOfflineOptions(),
                          OfflineSortformerConfig config = OfflineSortformerConfig::offlineV2_1,
                          std::optional<DiarizerTimelineConfig> timelineConfig = std::nullopt)
        : model("synthetic-offline-sortformer", folder.path / "Offline.mlpackage", options),
          diarizer(config, timelineConfig) {
        diarizer.initialize(folder.path / "Offline.mlpackage", MLComputeUnits::cpuOnly);
    }
    std::vector<std::string> logged(const std::string& text) const { return log.log->messagesContaining(text); }
};

/// The segments of three frames or more: a burst's edge mixes noise and silence in one output
/// frame, which the stand-in may give to the other slot for a frame.
std::vector<testing::TimelineSpan> turnsOf(const DiarizerTimeline& timeline) {
    auto spans = testing::finalizedSpans(timeline);
    std::erase_if(spans, [](const testing::TimelineSpan& s) { return std::get<2>(s) - std::get<1>(s) < 3; });
    return spans;
}

std::vector<float> melValues(const MLMultiArray& array) {
    std::vector<float> out;
    for (int64_t i = 0; i < array.count(); ++i) out.push_back(static_cast<float>(array[i]));
    return out;
}

TEST(OfflineSortformerModels, WindowIsTransposedAndFullyRewritten) {
    testing::TemporaryFolder folder{"offline-sortformer-models"};
    testing::LogCapture log;
    SyntheticOfflineSortformer model("synthetic-offline-sortformer", folder.path / "Offline.mlpackage");
    const auto models = OfflineSortformerModels::load({}, folder.path / "Offline.mlpackage", MLComputeUnits::cpuAndGPU);
    EXPECT_EQ(models.melArray->shape(), (std::vector<int64_t>{1, 128, 3072}));
    EXPECT_EQ(models.melLengthArray->shape(), (std::vector<int64_t>{1}));
    EXPECT_EQ(models.mainModel->configuration().computeUnits, MLComputeUnits::cpuAndGPU);
    EXPECT_EQ(log.log->messagesContaining("Loaded offline Sortformer model in ").size(), 1u);
    EXPECT_EQ(log.log->messagesContaining("s (computeUnits=1)").size(), 1u);

    const auto expectWindow = [&](int64_t frames) {
        const auto mel = melValues(*models.melArray);
        for (int64_t j = 0; j < 128; ++j)
            for (int64_t i = 0; i < 3072; ++i)
                ASSERT_EQ(mel[static_cast<size_t>(j * 3072 + i)], i < frames ? static_cast<float>(i * 128 + j) : 0.0f)
                    << "band " << j << " frame " << i;
        EXPECT_EQ((*models.melLengthArray)[0], static_cast<double>(frames));
    };
    std::vector<float> features(3100 * 128);
    for (size_t v = 0; v < features.size(); ++v) features[v] = static_cast<float>(v);

    EXPECT_EQ(models.runOffline(std::span(features).first(10 * 128), 10).size(), 384u * 4);
    expectWindow(10);
    // A later, shorter window leaves nothing of the earlier one.
    models.runOffline(std::span(features).first(3 * 128), 3);
    expectWindow(3);
    // More frames than a window holds: the window is full.
    models.runOffline(features, 3100);
    expectWindow(3072);
    // Frames the features do not hold are not read.
    models.runOffline(std::span(features).first(5 * 128), 40);
    expectWindow(5);
}

TEST(OfflineSortformerModels, CompiledFoldersLoadAsTheyAreAndOutputsAreChecked) {
    testing::TemporaryFolder folder{"offline-sortformer-outputs"};
    SyntheticOfflineSortformer plain("synthetic-offline-plain", folder.path / "Offline.mlmodelc");
    const auto models = OfflineSortformerModels::load({}, folder.path / "Offline.mlmodelc", MLComputeUnits::all);
    EXPECT_TRUE(std::filesystem::exists(folder.path / "Offline.mlmodelc"));
    EXPECT_EQ(models.runOffline(std::vector<float>(8 * 128, -1.0f), 8).size(), 384u * 4);

    OfflineOptions missing;
    missing.withoutPredictions = true;
    OfflineOptions half;
    half.halfPredictions = true;
    for (const auto& options : {missing, half}) {
        SyntheticOfflineSortformer broken("synthetic-offline-broken", folder.path / "Broken.mlmodelc", options);
        const auto loaded = OfflineSortformerModels::load({}, folder.path / "Broken.mlmodelc", MLComputeUnits::all);
        try {
            loaded.runOffline(std::vector<float>(8 * 128, -1.0f), 8);
            ADD_FAILURE();
        } catch (const SortformerError& e) {
            EXPECT_EQ(e.kind(), SortformerError::Kind::inferenceFailed);
            EXPECT_STREQ(e.what(), "Inference failed: Missing speaker_preds");
        }
    }
}

TEST(OfflineSortformerModels, FetchesThePrecisionsBundleFromTheHubOnce) {
    testing::ModelHubFixture f;
    const std::string name = "v3/fp16/SortformerOffline_v2.1.mlmodelc";
    EXPECT_EQ(ModelNames::Sortformer::offlineBundle(ModelNames::Sortformer::ModelPrecision::fp16), name);
    EXPECT_EQ(ModelNames::Sortformer::offlineBundle(ModelNames::Sortformer::ModelPrecision::palettized),
              "v3/palettized/SortformerOffline_v2.1.mlmodelc");
    SyntheticOfflineSortformer model("synthetic-offline-hub", f.hubRepository(Repo::sortformer) / name);

    const auto load = [&] {
        return f.run([&] {
            return OfflineSortformerModels::loadFromHuggingFace({}, f.models(), MLComputeUnits::cpuOnly, f.recorder());
        });
    };
    const auto models = load();
    EXPECT_EQ(models.runOffline(std::vector<float>(8 * 128, -1.0f), 8).size(), 384u * 4);
    EXPECT_TRUE(std::filesystem::exists(f.folderOf(Repo::sortformer) / name));
    EXPECT_EQ(f.logged("Downloading offline Sortformer model: " + name + "...").size(), 1u);
    EXPECT_EQ(f.logged("Offline Sortformer model loaded from HuggingFace in ").size(), 1u);
    EXPECT_FALSE(f.progress().empty());

    // Cached now: loads with the hub's copy gone.
    std::filesystem::remove_all(f.hubRepository(Repo::sortformer));
    OfflineSortformerDiarizer diarizer;
    diarizer.initialize(load());
    EXPECT_TRUE(diarizer.isAvailable());
}

TEST(OfflineSortformerDiarizer, DefaultsAndUninitialisedUse) {
    const OfflineSortformerDiarizer diarizer;
    EXPECT_FALSE(diarizer.isAvailable());
    EXPECT_EQ(diarizer.config(), OfflineSortformerConfig(ModelNames::Sortformer::ModelPrecision::fp16, 100));
    EXPECT_EQ(diarizer.config().windowMelFrames(), 3072);
    EXPECT_EQ(OfflineSortformerConfig::frameDurationSeconds(), 0.08f);
    EXPECT_EQ(diarizer.timelineConfig(), DiarizerTimelineConfig::makeDefault(4, 0.08f));
    EXPECT_EQ(diarizer.timelineConfig(), DiarizerTimelineConfig::sortformerDefault);

    OfflineSortformerDiarizer idle;
    try {
        idle.processComplete(std::vector<float>(16000, 0.1f));
        ADD_FAILURE();
    } catch (const SortformerError& e) {
        EXPECT_EQ(e.kind(), SortformerError::Kind::notInitialized);
        EXPECT_STREQ(e.what(), "Sortformer diarizer not initialized. Call initialize() first.");
    }
}

TEST(OfflineSortformerDiarizer, WindowsStepByTheOverlap) {
    struct Case {
        int64_t overlap;
        int64_t melFrames;
        std::vector<int64_t> windows;
        int64_t frames;
    };
    const Case cases[] = {
        {100, 1000, {1000}, 125},
        // A recording of exactly one window still gets a second: the end test is strict.
        {100, 3072, {3072, 800}, 384},
        {100, 5344, {3072, 3072, 800}, 668},
        // An overlap of a whole window or more steps by one output frame.
        {384, 3080, {3072, 3072, 3064}, 385},
        {1000, 3080, {3072, 3072, 3064}, 385},
        // Abutting windows.
        {0, 6144, {3072, 3072}, 768},
        {-5, 6145, {3072, 3072, 1}, 769},
    };
    for (const auto& c : cases) {
        OfflineStand f(testing::calibratedOfflineOptions(), {ModelNames::Sortformer::ModelPrecision::fp16, c.overlap});
        const auto timeline = f.diarizer.processComplete(silenceOfMelFrames(c.melFrames));
        EXPECT_EQ(*f.model.calls, c.windows) << c.overlap << " / " << c.melFrames;
        EXPECT_EQ(timeline->numFinalizedFrames(), c.frames) << c.melFrames;
        EXPECT_EQ(timeline->numTentativeFrames(), 0);
        EXPECT_EQ(f.logged("Offline diarization: " + std::to_string(c.windows.size()) + " window(s), " +
                           std::to_string(c.frames) + " frames")
                      .size(),
                  1u)
            << c.melFrames;
    }
}

TEST(OfflineSortformerDiarizer, EmptyAudioGivesAnEmptyTimelineWithoutTheModel) {
    OfflineStand f;
    const auto first = f.diarizer.processComplete(std::vector<float>{});
    const auto second = f.diarizer.processComplete(std::vector<float>{}, 16000.0);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->numFrames(), 0);
    EXPECT_TRUE(first->speakers().empty());
    EXPECT_EQ(first->config(), f.diarizer.timelineConfig());
    EXPECT_TRUE(f.model.calls->empty());
}

// The minute of turns through the stand-in: the stitched timeline holds the turns in their
// slots, and windows whose slots the model numbers differently stitch to the very same
// probabilities.
TEST(OfflineSortformerDiarizer, PermutedWindowsStitchToTheSameRecording) {
    const auto audio = testing::offlineTwoSpeakerRecording();
    OfflineStand plain;
    const auto reference = plain.diarizer.processComplete(audio);
    EXPECT_EQ(*plain.model.calls, (std::vector<int64_t>{3072, 3072, 1457}));
    EXPECT_EQ(reference->numFinalizedFrames(), 751);
    const auto spans = turnsOf(*reference);
    ASSERT_EQ(spans.size(), testing::offlineTurns().size());
    for (size_t i = 0; i < spans.size(); ++i) {
        const auto& turn = testing::offlineTurns()[i];
        EXPECT_EQ(std::get<0>(spans[i]), turn.slot) << i;
        EXPECT_NEAR(static_cast<double>(std::get<1>(spans[i])), turn.start / 0.08, 2.0) << i;
        EXPECT_NEAR(static_cast<double>(std::get<2>(spans[i])), turn.end / 0.08, 2.0) << i;
    }

    using Order = std::array<int64_t, 4>;
    const std::vector<std::vector<Order>> orders{
        {{0, 1, 2, 3}, {1, 0, 2, 3}, {2, 3, 1, 0}},
        {{0, 1, 2, 3}, {3, 2, 0, 1}, {1, 0, 3, 2}},
    };
    for (const auto& order : orders) {
        auto options = testing::calibratedOfflineOptions();
        options.permutations = order;
        OfflineStand permuted(options);
        const auto timeline = permuted.diarizer.processComplete(audio);
        EXPECT_EQ(timeline->finalizedPredictions(), reference->finalizedPredictions());
        EXPECT_EQ(testing::finalizedSpans(*timeline), testing::finalizedSpans(*reference));
    }
}

TEST(OfflineSortformerDiarizer, FailuresLeaveTheDiarizerUsable) {
    // A model that answers with 100 frames where the window holds 125.
    OfflineOptions shortOutput = testing::calibratedOfflineOptions();
    shortOutput.outputFrames = 100;
    OfflineStand f(shortOutput);
    try {
        f.diarizer.processComplete(silenceOfMelFrames(1000));
        ADD_FAILURE();
    } catch (const SortformerError& e) {
        EXPECT_EQ(e.kind(), SortformerError::Kind::inferenceFailed);
        EXPECT_STREQ(e.what(), "Inference failed: Missing speaker_preds values: 500 > 400");
    }
    EXPECT_TRUE(f.diarizer.isAvailable());
    EXPECT_EQ(f.diarizer.processComplete(silenceOfMelFrames(800))->numFinalizedFrames(), 100);

    // 125 frames of four slots do not split into frames of three.
    auto three = DiarizerTimelineConfig::makeDefault(3, 0.08f);
    OfflineStand g(testing::calibratedOfflineOptions(), OfflineSortformerConfig::offlineV2_1, three);
    EXPECT_THROW(g.diarizer.processComplete(silenceOfMelFrames(1000)), DiarizerTimelineError);
    // Three frames of four slots do: twelve values, four frames of three.
    EXPECT_EQ(g.diarizer.processComplete(silenceOfMelFrames(24))->numFinalizedFrames(), 4);
}

TEST(OfflineSortformerDiarizer, OtherRatesAndFilesAreConverted) {
    const auto audio = testing::twoSpeakerRecording();
    OfflineStand f;
    const auto direct = f.diarizer.processComplete(audio);
    EXPECT_EQ(f.diarizer.processComplete(audio, 16000.0)->finalizedPredictions(), direct->finalizedPredictions());
    const auto spans = turnsOf(*direct);
    ASSERT_EQ(spans.size(), 3u);

    const auto slotsOf = [](const std::vector<testing::TimelineSpan>& all) {
        std::vector<int64_t> slots;
        for (const auto& s : all) slots.push_back(std::get<0>(s));
        return slots;
    };
    std::vector<float> tripled;
    for (float v : audio) tripled.insert(tripled.end(), 3, v);
    const auto converted = f.diarizer.processComplete(tripled, 48000.0);
    EXPECT_NEAR(static_cast<double>(converted->numFinalizedFrames()), static_cast<double>(direct->numFinalizedFrames()), 1.0);
    EXPECT_EQ(slotsOf(turnsOf(*converted)), slotsOf(spans));

    const auto wav = f.folder.path / "turns.wav";
    {
        std::ofstream out(wav, std::ios::binary);
        testing::writePcm16WavHeader(out, static_cast<int64_t>(audio.size()), 16000);
        for (float v : audio) {
            const auto q = static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
            out.write(reinterpret_cast<const char*>(&q), 2);
        }
    }
    const auto fromFile = f.diarizer.processComplete(wav);
    EXPECT_EQ(fromFile->numFinalizedFrames(), direct->numFinalizedFrames());
    EXPECT_EQ(slotsOf(turnsOf(*fromFile)), slotsOf(spans));
}

TEST(OfflineSortformerDiarizer, ConcurrentCallsRunOneAfterTheOther) {
    OfflineStand f;
    const auto audio = silenceOfMelFrames(3072);
    std::vector<std::shared_ptr<DiarizerTimeline>> results(2);
    std::thread other([&] { results[0] = f.diarizer.processComplete(audio); });
    results[1] = f.diarizer.processComplete(audio);
    other.join();
    EXPECT_EQ(*f.model.calls, (std::vector<int64_t>{3072, 800, 3072, 800}));
    EXPECT_NE(results[0], results[1]);
    EXPECT_EQ(results[0]->finalizedPredictions(), results[1]->finalizedPredictions());
}

}  // namespace
}  // namespace teglo
