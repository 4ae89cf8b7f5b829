#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../Support/LogCapture.hpp"
#include "../Support/ScopedEnvironment.hpp"
#include "../Support/TemporaryFolder.hpp"
#include "../Support/TestAudio.hpp"
#include "../Support/VoicedRunParakeet.hpp"
#include "Support/SyntheticCtcModels.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/SlidingWindowAsrManager.hpp"

namespace teglo {
namespace {

using testing::VoicedRunParakeet;

std::vector<PCMBuffer> buffersOf(const std::vector<float>& samples, size_t frames = 320) {
    std::vector<PCMBuffer> out;
    for (size_t at = 0; at < samples.size(); at += frames) {
        const size_t n = std::min(frames, samples.size() - at);
        auto buffer = PCMBuffer::make(AudioFormat::standard(16000, 1), static_cast<uint32_t>(n));
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at), n, buffer->floatChannelData(0));
        buffer->setFrameLength(static_cast<uint32_t>(n));
        out.push_back(std::move(*buffer));
    }
    return out;
}

std::vector<SlidingWindowTranscriptionUpdate> drain(daxel::AsyncStream<SlidingWindowTranscriptionUpdate>& stream,
                                                    size_t count) {
    std::vector<SlidingWindowTranscriptionUpdate> out;
    while (out.size() < count)
        if (auto update = stream.next()) out.push_back(std::move(*update));
        else break;
    return out;
}

/// The windows the set decoded: first stream sample and length of each window's first model
/// pass (frame-aligned, so up to one 1280-sample frame longer); recovery passes of the same
/// window are left out.
std::vector<VoicedRunParakeet::Call> decodedWindows(const VoicedRunParakeet& set) {
    std::vector<VoicedRunParakeet::Call> windows;
    for (const auto& call : set.calls())
        if (windows.empty() || call.firstSample != windows.back().firstSample) windows.push_back(call);
    return windows;
}

void expectWindows(const std::vector<VoicedRunParakeet::Call>& windows, const std::vector<VoicedRunParakeet::Call>& expected) {
    ASSERT_EQ(windows.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(windows[i].firstSample, expected[i].firstSample) << i;
        EXPECT_GE(windows[i].length, expected[i].length) << i;
        EXPECT_LT(windows[i].length, expected[i].length + 1280) << i;
    }
}

TEST(SlidingWindowAsrConfig, PresetsAndConvenienceConstructors) {
    for (const auto* preset : {&SlidingWindowAsrConfig::defaultConfig(), &SlidingWindowAsrConfig::streaming()}) {
        EXPECT_EQ(preset->windowSamples(), 240000);
        EXPECT_NO_THROW(preset->validate());
    }
    EXPECT_DOUBLE_EQ(SlidingWindowAsrConfig::defaultConfig().confirmationThreshold, 0.85);
    EXPECT_DOUBLE_EQ(SlidingWindowAsrConfig::streaming().hypothesisChunkSeconds, 1.0);
    struct Case {
        double chunk;
        double hypothesis;
    } cases[] = {{1.0, 0.5}, {4.0, 1.0}, {1.6, 0.8}};
    for (const auto& c : cases) {
        const auto custom = SlidingWindowAsrConfig::custom(c.chunk, 0.7);
        EXPECT_DOUBLE_EQ(custom.hypothesisChunkSeconds, c.hypothesis) << c.chunk;
        EXPECT_EQ(custom, SlidingWindowAsrConfig(0.7, c.chunk));
        EXPECT_DOUBLE_EQ(custom.leftContextSeconds, 2.0);
        EXPECT_DOUBLE_EQ(custom.minContextForConfirmation, 10.0);
    }
    const ASRConfig asr = SlidingWindowAsrConfig::defaultConfig().asrConfig();
    EXPECT_EQ(asr.streamingThreshold, 480000);
    EXPECT_TRUE(asr.seamGapRepair);
    EXPECT_FALSE(asr.dualDecodeArbitration);
    EXPECT_EQ(SlidingWindowAsrConfig::defaultConfig().applyingLanguage(Language::german).language, Language::german);
}

TEST(SlidingWindowAsrConfig, RefusesWindowsTooLongAndDurationsThatCannotAdvance) {
    try {
        SlidingWindowAsrConfig(11.0001, 1, 2, 2, 10, 0.8, std::nullopt, std::nullopt).validate();
        FAIL() << "a 240001-sample window passed";
    } catch (const SlidingWindowAsrError& e) {
        EXPECT_EQ(e.kind(), SlidingWindowAsrError::Kind::invalidConfiguration);
        EXPECT_EQ(e.message(), "leftContextSeconds + chunkSeconds + rightContextSeconds = 15.0001s (240001 samples) "
                               "exceeds the model's maximum input of 15.0s (240000 samples at 16 kHz)");
        EXPECT_EQ(std::string(e.what()).rfind("Invalid configuration: leftContextSeconds + chunkSeconds + rightContextSeconds = ", 0), 0u);
    }
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        double chunk, left, right;
    } refused[] = {{nan, 2, 2}, {11, inf, 2}, {11, 2, -inf}, {0, 2, 2}, {-3, 2, 2}, {0.00001, 2, 2}, {1e300, 0, 0}};
    for (const auto& c : refused) {
        const SlidingWindowAsrConfig config(c.chunk, 1, c.left, c.right, 10, 0.8, std::nullopt, std::nullopt);
        try {
            config.validate();
            ADD_FAILURE() << c.chunk << " " << c.left << " " << c.right << " passed";
        } catch (const SlidingWindowAsrError& e) {
            EXPECT_EQ(e.kind(), SlidingWindowAsrError::Kind::invalidConfiguration) << c.chunk;
        }
    }
}

TEST(SlidingWindowAsrError, Descriptions) {
    const auto underlying = std::make_exception_ptr(std::runtime_error("boom"));
    EXPECT_STREQ(SlidingWindowAsrError::streamAlreadyExists(AudioSource::system).what(),
                 "A stream already exists for source: system");
    EXPECT_STREQ(SlidingWindowAsrError::audioBufferProcessingFailed(underlying).what(), "Audio buffer processing failed: boom");
    EXPECT_STREQ(SlidingWindowAsrError::audioConversionFailed(underlying).what(), "Audio conversion failed: boom");
    EXPECT_STREQ(SlidingWindowAsrError::modelProcessingFailed(underlying).what(), "Model processing failed: boom");
    EXPECT_STREQ(SlidingWindowAsrError::modelsNotLoaded().what(), "ASR models have not been loaded");
    EXPECT_STREQ(SlidingWindowAsrError::bufferOverflow().what(), "Audio buffer overflow occurred");
}

TEST(SlidingWindowAsrManagerHelpers, FrameOffsetsVolatileTextAndLastWord) {
    EXPECT_EQ(SlidingWindowAsrManager::applyGlobalFrameOffset({0, 5}, 144000), (std::vector<int64_t>{112, 117}));
    EXPECT_EQ(SlidingWindowAsrManager::applyGlobalFrameOffset({0, 5}, 0), (std::vector<int64_t>{0, 5}));
    EXPECT_EQ(SlidingWindowAsrManager::appendingVolatile("a b", "c"), "a b c");
    EXPECT_EQ(SlidingWindowAsrManager::appendingVolatile("a b", ""), "a b");
    EXPECT_EQ(SlidingWindowAsrManager::appendingVolatile("", "c"), "c");

    using R = VocabularyRescorer::RescoringResult;
    const R applied{"marigol,", 0, std::string("Marigold"), 1.0f, true, ""};
    const R notApplied{"marigol", 0, std::string("Marigold"), 1.0f, false, ""};
    const R noWord{"marigol", 0, std::nullopt, std::nullopt, true, ""};
    struct Case {
        std::string raw, rendered;
        std::vector<R> replacements;
        std::optional<std::string> expected;
    } cases[] = {
        {"we saw Marigol", "we saw Marigold,", {applied}, "Marigold"},
        {"we saw marigol", "we saw marigol x", {notApplied}, "x"},
        {"we saw marigol", "we saw marigold", {noWord}, "marigold"},
        {"plain words", "plain words", {}, "words"},
        {"   ", "anything", {}, std::nullopt},
        {"word", "", {}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SlidingWindowAsrManager::renderedLastWord(c.raw, c.rendered, c.replacements), c.expected) << c.raw;
}

class SlidingWindowAsrManagerTest : public ::testing::Test {
protected:
    /// Sample i is i × 10⁻⁶, so the set's calls show each window's first stream sample.
    static std::vector<float> ramp(size_t n) {
        std::vector<float> out(n);
        for (size_t i = 0; i < n; ++i) out[i] = static_cast<float>(static_cast<double>(i) * 1e-6);
        return out;
    }
    std::unique_ptr<SlidingWindowAsrManager> started() {
        auto manager = std::make_unique<SlidingWindowAsrManager>(SlidingWindowAsrConfig::defaultConfig());
        manager->loadModels(set.models());
        manager->startStreaming(AudioSource::system);
        return manager;
    }
    testing::LogCapture capture;
    VoicedRunParakeet set;
};

TEST_F(SlidingWindowAsrManagerTest, StartNeedsModelsAndRefusesASecondReader) {
    SlidingWindowAsrManager manager(SlidingWindowAsrConfig::defaultConfig());
    try {
        manager.startStreaming(AudioSource::system);
        FAIL();
    } catch (const ASRError& e) {
        EXPECT_EQ(e.kind(), ASRError::Kind::notInitialized);
    }
    EXPECT_EQ(manager.source(), AudioSource::microphone);

    manager.loadModels(set.models());
    manager.startStreaming(AudioSource::system);
    EXPECT_EQ(manager.source(), AudioSource::system);
    try {
        manager.startStreaming(AudioSource::microphone);
        FAIL() << "a second task would share the input stream";
    } catch (const SlidingWindowAsrError& e) {
        EXPECT_EQ(e.kind(), SlidingWindowAsrError::Kind::streamAlreadyExists);
    }
    EXPECT_EQ(manager.source(), AudioSource::system);
    EXPECT_EQ(manager.finish(), "");
}

TEST_F(SlidingWindowAsrManagerTest, WindowScheduleOf24SecondsAndItsFlush) {
    auto manager = started();
    auto updates = manager->transcriptionUpdates();
    set.clearCalls();
    for (const auto& buffer : buffersOf(ramp(384000))) manager->streamAudio(buffer);
    manager->finish();
    // Two streaming windows (ending at 13 s and 24 s of audio) and the flush window.
    expectWindows(decodedWindows(set), {{0, 208000}, {144000, 240000}, {176000, 208000}});
    EXPECT_EQ(drain(updates, 3).size(), 3u);
    EXPECT_EQ(manager->processedChunks(), 3);
}

TEST_F(SlidingWindowAsrManagerTest, FlushOfShortAudioIsOneLastWindow) {
    struct Case {
        size_t samples;
        std::vector<VoicedRunParakeet::Call> windows;
    } cases[] = {{80000, {{0, 80000}}}, {320000, {{0, 208000}, {112000, 208000}}}};
    for (const auto& c : cases) {
        auto manager = started();
        set.clearCalls();
        for (const auto& buffer : buffersOf(ramp(c.samples))) manager->streamAudio(buffer);
        manager->finish();
        SCOPED_TRACE(c.samples);
        expectWindows(decodedWindows(set), c.windows);
    }
}

TEST_F(SlidingWindowAsrManagerTest, SpeechStreamedIn20msBuffersGivesEveryWordOnce) {
    testing::TestAudioFolder folder;
    folder.run("espeak-ng -w a.wav 'The old miller walked to the market before dawn and sang a song about the hills.'");
    folder.run("espeak-ng -w b.wav 'A careful driver counted the boats in the harbour and found a letter under the door.'");
    folder.run("sox a.wav b.wav a.wav b.wav speech.wav rate 16000 pad 0 30 trim 0 24");
    auto converted = AudioSourceFactory().makeDiskBackedSource(folder.file("speech.wav"), 16000);
    std::vector<float> speech(static_cast<size_t>(converted.source.sampleCount()));
    converted.source.copySamples(speech.data(), 0, converted.source.sampleCount());
    converted.source.cleanup();
    ASSERT_EQ(speech.size(), 384000u);
    const auto reference = set.reference(speech);
    ASSERT_GT(reference.size(), 10u);

    auto manager = started();
    auto updates = manager->transcriptionUpdates();
    for (const auto& buffer : buffersOf(speech)) manager->streamAudio(buffer);
    const std::string text = manager->finish();
    const auto received = drain(updates, 3);
    ASSERT_EQ(received.size(), 3u);

    // Each window reports the words as the set sees that window's own samples: the first window
    // all of its runs, the second (starting half a frame off the 80 ms grid, 144000 / 1280 =
    // 112.5) only runs it sees itself; the flush window adds nothing new.
    auto idsOf = [&](size_t from, size_t to) {
        std::vector<int64_t> ids;
        for (const auto& t : set.reference(std::span<const float>(speech).subspan(from, to - from))) ids.push_back(t.token);
        return ids;
    };
    EXPECT_EQ(received[0].tokenIds, idsOf(0, 208000));
    const auto second = idsOf(144000, 384000);
    for (int64_t id : received[1].tokenIds) EXPECT_NE(std::find(second.begin(), second.end(), id), second.end()) << id;
    EXPECT_TRUE(received[2].tokenIds.empty());
    size_t published = 0;
    for (const auto& update : received) {
        EXPECT_EQ(update.tokenIds.size(), update.tokenTimings.size());
        EXPECT_FALSE(update.ctcDetectedTerms.has_value());
        published += update.tokenIds.size();
    }
    // The word the second window decoded again at the seam was taken back, so the transcript has
    // one word fewer than the windows published, and no word twice in a row.
    std::vector<std::string> words;
    for (size_t i = 0; i < text.size();) {
        const size_t end = std::min(text.find(' ', i), text.size());
        words.push_back(text.substr(i, end - i));
        i = end + 1;
    }
    EXPECT_LT(words.size(), published);
    EXPECT_EQ(std::adjacent_find(words.begin(), words.end()), words.end());
    EXPECT_EQ(SlidingWindowAsrManager::appendingVolatile(manager->confirmedTranscript(), manager->volatileTranscript()), text);
    // The first window confirms an empty tentative text: nothing is confirmed yet.
    EXPECT_TRUE(received[0].isConfirmed);
    // The update stream outlives finish(); cancel() ends it.
    manager->cancel();
    EXPECT_FALSE(updates.next().has_value());
}

TEST_F(SlidingWindowAsrManagerTest, OnlyTheLatestUpdateStreamIsFed) {
    auto manager = started();
    auto first = manager->transcriptionUpdates();
    auto second = manager->transcriptionUpdates();
    for (const auto& buffer : buffersOf(ramp(80000))) manager->streamAudio(buffer);
    manager->finish();
    manager->cancel();
    EXPECT_EQ(drain(second, 5).size(), 1u);
    manager.reset();  // the first stream was never ended by the manager; its producer goes with it
    EXPECT_FALSE(first.next().has_value());
}

TEST_F(SlidingWindowAsrManagerTest, FailedWindowsAreCountedAndRecovered) {
    {
        auto manager = started();
        set.failOnCall(1);
        for (const auto& buffer : buffersOf(ramp(384000))) manager->streamAudio(buffer);
        EXPECT_NO_THROW(manager->finish());
        EXPECT_EQ(manager->failedWindowCount(), 1);
        EXPECT_EQ(manager->processedChunks(), 2);
        EXPECT_EQ(capture.log->messagesContaining("Model processing error (window failure #1): Model processing failed: ").size(), 1u);
        EXPECT_EQ(capture.log->messagesContaining("Successfully reset decoder state during error recovery").size(), 1u);
        EXPECT_EQ(capture.log->messagesContaining("1 window(s) failed during streaming").size(), 1u);
    }
    {
        auto manager = started();
        auto updates = manager->transcriptionUpdates();
        set.failOnCall(1);
        for (const auto& buffer : buffersOf(ramp(80000))) manager->streamAudio(buffer);
        try {
            manager->finish();
            FAIL() << "every window failed";
        } catch (const SlidingWindowAsrError& e) {
            EXPECT_EQ(e.kind(), SlidingWindowAsrError::Kind::modelProcessingFailed);
        }
        manager->cancel();
        EXPECT_FALSE(updates.next().has_value());  // nothing was published
    }
}

TEST_F(SlidingWindowAsrManagerTest, AudioAfterFinishIsDropped) {
    auto manager = started();
    manager->finish();
    for (const auto& buffer : buffersOf(ramp(240000))) manager->streamAudio(buffer);
    EXPECT_EQ(manager->processedChunks(), 0);
    manager->cleanup();
    EXPECT_EQ(capture.log->messagesContaining("SlidingWindowAsrManager resources cleaned up").size(), 1u);
}

TEST_F(SlidingWindowAsrManagerTest, BoostedRunReportsTheSpottedTermAndTheUnboostedDoesNot) {
    testing::TemporaryFolder data{"sliding-window-boost"};
    testing::ScopedEnvironment env;
    env.set("XDG_DATA_HOME", (data.path / "data").c_str());
    testing::SyntheticCtcModels ctcSet{"sliding-window-boost"};
    const auto folder = CtcModels::defaultCacheDirectory(CtcModelVariant::ctc110m);
    ctcSet.writeFolder(folder);
    const CtcModels ctc = CtcModels::loadDirect(folder, CtcModelVariant::ctc110m);
    const CustomVocabularyContext vocabulary({CustomVocabularyTerm("Mar")}, 0.5f, -12.0f, 0.52f, 0.54f, 3);

    // Five seconds of silence with one voiced burst at 1 s: one word for the recogniser, the
    // spotter's term on the same frames.
    std::vector<float> audio(80000, 0.0f);
    std::fill(audio.begin() + 16000, audio.begin() + 16000 + 3 * 1280, 0.1f);
    for (const bool boosted : {true, false}) {
        SCOPED_TRACE(boosted);
        SlidingWindowAsrManager manager(SlidingWindowAsrConfig::defaultConfig());
        if (boosted) manager.configureVocabularyBoosting(vocabulary, ctc);
        manager.loadModels(set.models());
        manager.startStreaming(AudioSource::microphone);
        auto updates = manager.transcriptionUpdates();
        for (const auto& buffer : buffersOf(audio)) manager.streamAudio(buffer);
        const std::string text = manager.finish();
        const auto received = drain(updates, 1);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].tokenIds.size(), 1u);
        EXPECT_FALSE(received[0].isConfirmed);  // 5 s of audio: too little context
        if (boosted) {
            EXPECT_EQ(received[0].ctcDetectedTerms, (std::vector<std::string>{"Mar"}));
            EXPECT_EQ(capture.log->messagesContaining("Vocabulary boosting configured with 1 terms (isLargeVocab: false)").size(), 1u);
            // With boosting the transcript is the confirmed and tentative text.
            EXPECT_EQ(text, manager.volatileTranscript());
        } else {
            EXPECT_FALSE(received[0].ctcDetectedTerms.has_value());
            EXPECT_FALSE(received[0].ctcAppliedTerms.has_value());
        }
        EXPECT_EQ(text, received[0].text);
        manager.cancel();
    }
}

}  // namespace
}  // namespace teglo
