#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "../Support/LogCapture.hpp"
#include "../Support/ScopedEnvironment.hpp"
#include "../Support/TestAudio.hpp"
#include "../Support/VoicedRunParakeet.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrManager.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/ChunkProcessor.hpp"

namespace teglo {
namespace {

using testing::VoicedRunParakeet;
using Call = VoicedRunParakeet::Call;

/// Sample i holds i × 10⁻⁶ up to `speechEnd`, zeros after: each window's first sample names it.
std::vector<float> ramp(int64_t count, int64_t speechEnd) {
    std::vector<float> samples(static_cast<size_t>(count), 0.0f);
    for (int64_t i = 0; i < speechEnd; ++i) samples[static_cast<size_t>(i)] = static_cast<float>(static_cast<double>(i) * 1e-6);
    return samples;
}

/// Square-wave runs of `level` over the given frame ranges, silence elsewhere.
std::vector<float> runs(int64_t count, std::vector<std::pair<int64_t, int64_t>> frames, float level = 0.1f) {
    std::vector<float> samples(static_cast<size_t>(count), 0.0f);
    for (auto [begin, end] : frames)
        for (int64_t i = begin * 1280; i < std::min(end * 1280, count); ++i) samples[static_cast<size_t>(i)] = i % 2 ? -level : level;
    return samples;
}

double secondsNow() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

ASRConfig configWith(int64_t concurrency, std::optional<bool> melContext = std::nullopt, bool dualDecode = false,
                     bool repair = true) {
    return ASRConfig(16000, TdtConfig{}, 1024, concurrency, true, 480000, melContext, dualDecode, repair, 1.5);
}

std::vector<Call> sortedCalls(const VoicedRunParakeet& set) {
    auto calls = set.calls();
    std::sort(calls.begin(), calls.end(), [](const Call& a, const Call& b) { return a.firstSample < b.firstSample; });
    return calls;
}

struct DriverRun {
    std::vector<double> progress;
    ASRResult result;
};

DriverRun processAll(AsrManager& manager, std::vector<float> samples, const std::stop_token& stop = {}) {
    DriverRun run;
    run.result = ChunkProcessor::over(std::make_shared<ArrayAudioSampleSource>(std::move(samples)))
                     .process(manager, secondsNow(), [&](double p) { run.progress.push_back(p); }, std::nullopt, stop);
    return run;
}

TEST(LongAudioDriverTest, RegularWindowsOfV2WithoutMelContext) {
    VoicedRunParakeet set(AsrModelVersion::v2);
    AsrManager manager(configWith(4, false), set.models());
    const DriverRun run = processAll(manager, ramp(1000000, 1000000));
    EXPECT_EQ(sortedCalls(set), (std::vector<Call>{{0, 239360}, {207360, 239360}, {414720, 239360}, {622080, 239360},
                                                   {829440, 170560}}));
    EXPECT_EQ(run.progress, (std::vector<double>{0.23936, 0.44672, 0.65408, 0.86144}));
    EXPECT_DOUBLE_EQ(run.result.duration, 62.5);
}

TEST(LongAudioDriverTest, TdtJaTrimsSilenceAndLooksBackFromTheLastWindow) {
    VoicedRunParakeet set(AsrModelVersion::tdtJa);
    AsrManager manager(configWith(1), set.models());
    ASSERT_TRUE(manager.melChunkContext());
    const DriverRun run = processAll(manager, ramp(600000, 500160));
    // The second window has one frame of left context; the third looks back 149,760 samples.
    EXPECT_EQ(set.calls(), (std::vector<Call>{{0, 238080}, {204800, 239360}, {262400, 238080}}));
    EXPECT_EQ(run.progress, (std::vector<double>{238080.0 / 600000, 444160.0 / 600000, 500480.0 / 600000}));
}

TEST(LongAudioDriverTest, TheLookBackEmitsOnlyAfterTheWindowsOwnStart) {
    // tdtJa as above; runs start at frames 250 (inside the look-back part of the third window,
    // reported by the second) and 340 (only in the third). Each comes once, at its global frame.
    VoicedRunParakeet set(AsrModelVersion::tdtJa);
    AsrManager manager(configWith(2), set.models());
    std::vector<float> samples = runs(600000, {{250, 255}, {340, 345}, {380, 390}});
    const auto reference = set.reference(samples);
    const DriverRun run = processAll(manager, samples);
    ASSERT_TRUE(run.result.tokenTimings);
    std::vector<int64_t> ids;
    for (const auto& t : *run.result.tokenTimings) ids.push_back(t.tokenId);
    ASSERT_EQ(reference.size(), 3u);
    EXPECT_EQ(ids, (std::vector<int64_t>{reference[0].token, reference[1].token, reference[2].token}));
    EXPECT_DOUBLE_EQ((*run.result.tokenTimings)[1].startTime, 339 * 0.08);  // one frame of emission delay
}

TEST(LongAudioDriverTest, PoolMessageOnceAndOnlyForMoreThanOneWorker) {
    testing::LogCapture capture;
    for (int64_t concurrency : {int64_t{4}, int64_t{1}, int64_t{0}}) {
        VoicedRunParakeet set;
        AsrManager manager(configWith(concurrency), set.models());
        processAll(manager, std::vector<float>(500000, 0.0f));
        // Only the first round (a pool of 4) adds a line.
        EXPECT_EQ(capture.log->messagesContaining("ChunkProcessor using worker pool of size"),
                  std::vector<std::string>{"ChunkProcessor using worker pool of size 4"})
            << concurrency;
    }
}

TEST(LongAudioDriverTest, FailuresEndTheCallWithoutAResult) {
    VoicedRunParakeet set;
    AsrManager manager(configWith(4), set.models());
    set.failOnCall(2);
    try {
        processAll(manager, runs(1000000, {{10, 20}, {300, 310}, {600, 610}}));
        ADD_FAILURE() << "a failing window must fail the call";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "scripted window failure");
    }

    std::stop_source stop;
    DriverRun run;
    try {
        run.result = ChunkProcessor::over(std::make_shared<ArrayAudioSampleSource>(std::vector<float>(1000000, 0.0f)))
                         .process(manager, secondsNow(), [&](double p) {
                             run.progress.push_back(p);
                             stop.request_stop();
                         }, std::nullopt, stop.get_token());
        ADD_FAILURE() << "a cancelled call must fail";
    } catch (const daxel::CancellationError&) {
    }
    EXPECT_EQ(run.progress.size(), 1u);
}

TEST(LongAudioDriverTest, DualDecodeProbeOfASingleWindow) {
    testing::LogCapture capture;
    VoicedRunParakeet set;
    AsrManager manager(configWith(4, std::nullopt, true), set.models());
    const DriverRun run = processAll(manager, runs(200000, {{10, 20}, {30, 40}}));
    EXPECT_EQ(capture.log->messagesContaining("[dual-decode probe]"),
              std::vector<std::string>{"[dual-decode probe] A=(n=0, conf=-inf) B=(n=0, conf=-inf) C=(n=0, conf=-inf) "
                                       "B/A=1.0 C/A=1.0 C-agree=1.0 -> A"});
    EXPECT_EQ(run.progress, std::vector<double>{1.0});
    ASSERT_TRUE(run.result.tokenTimings);
    EXPECT_EQ(run.result.tokenTimings->size(), 2u);
    EXPECT_EQ(set.calls().size(), 1u);
}

TEST(LongAudioDriverTest, DualDecodeOfLongAudioKeepsEveryRunOnce) {
    testing::LogCapture capture;
    VoicedRunParakeet set;
    AsrManager manager(configWith(4, std::nullopt, true), set.models());
    std::vector<std::pair<int64_t, int64_t>> frames;
    for (int64_t f = 5; f < 900; f += 23) frames.emplace_back(f, f + 8 + f % 5);
    std::vector<float> samples = runs(1150000, frames);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] *= 1.0f + static_cast<float>(i / 1280 % 7) * 0.05f;
    const auto reference = set.reference(samples);
    const DriverRun run = processAll(manager, samples);
    std::vector<int64_t> ids, expected;
    for (const auto& t : *run.result.tokenTimings) ids.push_back(t.tokenId);
    for (const auto& t : reference) expected.push_back(t.token);
    EXPECT_EQ(ids, expected);
    const auto probe = capture.log->messagesContaining("[dual-decode probe]");
    ASSERT_EQ(probe.size(), 1u);
    EXPECT_TRUE(probe[0].ends_with("-> A")) << probe[0];
    EXPECT_FALSE(run.progress.empty());
    EXPECT_DOUBLE_EQ(run.progress.back(), 1.0);
}

// MARK: - Seam gap repair

TEST(SeamGapRepairTest, AdaptiveThreshold) {
    auto threshold = [](std::vector<float> samples) {
        return ChunkProcessor::over(std::make_shared<ArrayAudioSampleSource>(std::move(samples))).adaptiveSpeechRmsThreshold();
    };
    EXPECT_FLOAT_EQ(threshold(std::vector<float>(100000, 0.0f)), 0.008f);
    EXPECT_FLOAT_EQ(threshold(std::vector<float>(1000, 0.5f)), 0.008f);  // shorter than a frame
    EXPECT_FLOAT_EQ(threshold(std::vector<float>(12800, 0.9f)), 0.008f);
    EXPECT_FLOAT_EQ(threshold(std::vector<float>(12800, 0.0001f)), 0.0005f);
    // Ten non-silent frames at levels 0.001 … 0.010 (and silent ones, skipped): position 7, 0.008.
    std::vector<float> tenLevels;
    for (int k = 10; k >= 1; --k) {
        tenLevels.insert(tenLevels.end(), 1280, 0.0f);
        tenLevels.insert(tenLevels.end(), 1280, static_cast<float>(k) * 0.001f);
    }
    EXPECT_NEAR(threshold(tenLevels), 0.3f * 0.008f, 1e-7f);
    std::vector<float> fourLevels;
    for (int k = 1; k <= 4; ++k) fourLevels.insert(fourLevels.end(), 1280, static_cast<float>(k) * 0.01f);
    EXPECT_NEAR(threshold(fourLevels), 0.008f, 1e-7f);  // 0.3 × 0.04, capped
}

TEST(SeamGapRepairTest, GapsAreExaminedOnlyWhenLongAndLoud) {
    testing::LogCapture capture;
    VoicedRunParakeet set;
    AsrManager manager(configWith(1), set.models());
    const auto vocabulary = set.models().vocabulary;
    const auto safe = ChunkProcessor::spliceSafeTokenIds(vocabulary);
    struct Case {
        const char* name;
        int64_t nextFrame;       // the token after the gap; the one before is at frame 100
        int64_t previousDuration;
        int64_t voicedFrames;    // a run starting at frame 104
        bool recovered;
    } cases[] = {
        {"17-frame gap is not examined", 118, 1, 10, false},
        {"18-frame gap is", 119, 1, 10, true},
        {"the duration shortens the gap", 120, 3, 10, false},
        {"6 speech-like frames are not decoded", 125, 1, 6, false},
        {"7 are", 125, 1, 7, true},
    };
    for (const Case& c : cases) {
        std::vector<float> samples = runs(600000, {{104, 104 + c.voicedFrames}});
        ChunkProcessor processor = ChunkProcessor::over(std::make_shared<ArrayAudioSampleSource>(samples));
        const int64_t run = set.reference(samples).at(0).token;
        const std::vector<WindowToken> tokens{{150, 100, 0.9f, c.previousDuration}, {160, c.nextFrame, 0.9f, 1}};
        const auto repaired =
            processor.repairSeamGaps(tokens, manager, 2, 240000, 1.5, 0.008f, safe, vocabulary, std::nullopt);
        const bool found = std::any_of(repaired.begin(), repaired.end(), [&](const WindowToken& t) { return t.token == run; });
        EXPECT_EQ(found, c.recovered) << c.name;
        if (found) {
            EXPECT_EQ(repaired.size(), 3u) << c.name;
        }
    }
    EXPECT_EQ(capture.log->messagesContaining("Seam-gap repair: recovered")[0],
              "Seam-gap repair: recovered 1 tokens in 8.08s\u20139.52s gap");
}

TEST(SeamGapRepairTest, CandidatesRepeatingTheNeighboursAreTrimmed) {
    VoicedRunParakeet set;
    AsrManager manager(configWith(1), set.models());
    const auto vocabulary = set.models().vocabulary;
    // Runs at frames 104 and 140 in a gap between tokens at 100 and 160; the tokens around the
    // gap carry the ids those runs decode to, at various distances.
    std::vector<float> samples = runs(600000, {{104, 112}, {140, 148}});
    samples.resize(600000);
    for (size_t i = 140 * 1280; i < 148 * 1280; ++i) samples[i] *= 2;
    const auto decoded = set.reference(samples);
    ASSERT_EQ(decoded.size(), 2u);
    const int64_t first = decoded[0].token;
    const int64_t second = decoded[1].token;
    ChunkProcessor processor = ChunkProcessor::over(std::make_shared<ArrayAudioSampleSource>(samples));
    struct Case {
        const char* name;
        std::vector<WindowToken> tokens;
        std::vector<int64_t> recovered;
    } cases[] = {
        {"nothing repeats", {{150, 100, 0.9f, 1}, {160, 160, 0.9f, 1}}, {first, second}},
        {"left repeat within 6 frames", {{first, 98, 0.9f, 1}, {160, 160, 0.9f, 1}}, {second}},
        {"left repeat 7 frames away", {{first, 97, 0.9f, 6}, {160, 160, 0.9f, 1}}, {first, second}},
        {"right repeat within 6 frames", {{150, 100, 0.9f, 1}, {second, 146, 0.9f, 1}}, {first}},
    };
    for (const Case& c : cases) {
        const auto repaired = processor.repairSeamGaps(c.tokens, manager, 2, 240000, 0.5, 0.008f,
                                                       ChunkProcessor::spliceSafeTokenIds(vocabulary), vocabulary,
                                                       std::nullopt);
        std::vector<int64_t> added;
        for (size_t i = 1; i + 1 < repaired.size(); ++i) added.push_back(repaired[i].token);
        EXPECT_EQ(added, c.recovered) << c.name;
    }
}

// MARK: - Routing

TEST(LongAudioRoutingTest, ProgressSessionsAndTheCallersState) {
    VoicedRunParakeet set;
    AsrManager manager(configWith(4), set.models());
    auto stream = manager.transcriptionProgressStream();
    TdtDecoderState state = TdtDecoderState::make(2);
    state.lastToken = 42;
    state.timeJump = 3;
    (*state.hiddenState)[5] = 0.25;

    manager.transcribe(runs(240000, {{10, 20}}), state);  // one window: decoded with the caller's state
    EXPECT_NE(state.lastToken, 42);

    state.lastToken = 42;
    state.timeJump = 3;
    const double hidden = (*state.hiddenState)[5];
    const ASRResult result = manager.transcribe(runs(240001, {{10, 20}, {180, 186}}), state);
    EXPECT_EQ(state.lastToken, 42);
    EXPECT_EQ(state.timeJump, 3);
    EXPECT_EQ((*state.hiddenState)[5], hidden);
    EXPECT_EQ(result.tokenTimings->size(), 2u);

    std::vector<double> values;
    while (auto value = stream->next()) values.push_back(*value);
    ASSERT_GE(values.size(), 3u);
    EXPECT_EQ(values.front(), 0.0);
    EXPECT_EQ(values.back(), 1.0);
    EXPECT_DOUBLE_EQ(values[1], 239360.0 / 240001);

    // Without models a long transcription fails and ends the session it opened with the error.
    AsrManager bare(configWith(4));
    auto failing = bare.transcriptionProgressStream();
    EXPECT_THROW(bare.transcribe(std::vector<float>(240001, 0.0f), state), ASRError);
    EXPECT_EQ(failing->next(), 0.0);
    try {
        failing->next();
        ADD_FAILURE();
    } catch (const ASRError& e) {
        EXPECT_STREQ(e.what(), "AsrManager not initialized. Call initialize() first.");
    }
}

/// The sox command writing `frames` frames of silence at `rate` into `name`.
std::string silentFile(const std::string& name, int rate, int64_t frames) {
    const std::string r = std::to_string(rate);
    return "sox -r " + r + " -n -r " + r + " -c 1 " + name + " trim 0 " + std::to_string(frames) + "s";
}

class FileRoutingTest : public ::testing::Test {
protected:
    void SetUp() override {
        environment.set("TMPDIR", temporary.path().c_str());
    }
    /// Names of "tegloaudio-streaming-" files in the temporary folder.
    std::vector<std::string> streamingFiles() const {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(temporary.path()))
            if (entry.path().filename().string().starts_with("tegloaudio-streaming-")) out.push_back(entry.path().string());
        return out;
    }
    testing::TestAudioFolder audio;
    testing::TestAudioFolder temporary;
    testing::ScopedEnvironment environment;
    testing::LogCapture capture;
};

TEST_F(FileRoutingTest, LongFilesGoDiskBacked) {
    VoicedRunParakeet set;
    struct Case {
        int rate;
        int64_t frames;
        bool streaming;
        bool diskBacked;
    } cases[] = {
        {16000, 480000, true, false}, {16000, 480001, true, true}, {48000, 1440001, true, true},
        {16000, 480001, false, false}, {16000, 4000, true, false},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.rate) + "-" + std::to_string(c.frames) + ".wav";
        audio.run(silentFile(name, c.rate, c.frames));
        ASRConfig config = configWith(4);
        config.streamingEnabled = c.streaming;
        AsrManager manager(config, set.models());
        TdtDecoderState state = TdtDecoderState::make(2);
        const size_t before = capture.log->messagesContaining("Streaming audio total samples=").size();
        if (c.frames < 4800) {
            EXPECT_THROW(manager.transcribe(std::filesystem::path(audio.file(name)), state), ASRError);
        } else {
            const ASRResult result = manager.transcribe(std::filesystem::path(audio.file(name)), state);
            EXPECT_EQ(result.text, "") << name;
        }
        EXPECT_EQ(capture.log->messagesContaining("Streaming audio total samples=").size() - before,
                  c.diskBacked ? 1u : 0u)
            << name << " " << c.streaming;
        EXPECT_TRUE(streamingFiles().empty()) << name;
    }
}

TEST_F(FileRoutingTest, ShortDiskBackedFilesStillUseTheDriver) {
    VoicedRunParakeet set;
    AsrManager manager(configWith(4), set.models());
    TdtDecoderState state = TdtDecoderState::make(2);
    state.lastToken = 9;
    audio.run(silentFile("tiny.wav", 16000, 4799));
    try {
        manager.transcribeDiskBacked(audio.file("tiny.wav"), state);
        ADD_FAILURE();
    } catch (const ASRError& e) {
        EXPECT_EQ(e.kind(), ASRError::Kind::invalidAudioData);
    }
    EXPECT_TRUE(streamingFiles().empty());
    audio.run(silentFile("short.wav", 16000, 100000));
    auto stream = manager.transcriptionProgressStream();
    const ASRResult result = manager.transcribeDiskBacked(audio.file("short.wav"), state);
    EXPECT_DOUBLE_EQ(result.duration, 6.25);
    EXPECT_EQ(state.lastToken, 9);
    EXPECT_TRUE(streamingFiles().empty());
    EXPECT_EQ(set.calls().size(), 1u);
}

}  // namespace
}  // namespace teglo
