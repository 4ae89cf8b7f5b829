#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

#include "../Support/LogCapture.hpp"
#include "../Support/ModelFolder.hpp"
#include "../Support/ModelHubFixture.hpp"
#include "../Support/ScopedEnvironment.hpp"
#include "../Support/TestAudio.hpp"
#include "DaxelCore/Support/JSONValue.hpp"
#include "ScriptedStreamingModels.hpp"
#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/EOU/StreamingEouAsrManager.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
namespace Sizes = StreamingChunkSizes;
using DT = MLMultiArrayDataType;
using testing::feature;

constexpr int eouFrame = -1;

// A scripted end-of-utterance model folder. The encoder answers, for its n-th call (from 0),
// the frames `frames(n)` gives: a positive value is a token the joint emits once at that frame,
// 0 is blank, -1 the end-of-utterance token. It hands back caches stamped with its call number
// and records the stamps of the caches it was given.
class EouModels {
public:
    using Frames = std::function<std::vector<int>(int call)>;

    explicit EouModels(const fs::path& folder, bool withFused = false, std::set<std::string> dropped = {})
        : folder_(folder), dropped_(std::move(dropped)) {
        const MLModelDescription encoder{
            {feature("audio_signal", DT::float32, {1, 128, -1}), feature("audio_length", DT::int32, {1}),
             feature("pre_cache", DT::float32, {1, 128, -1}), feature("cache_last_channel", DT::float32, {17, 1, 70, 512}),
             feature("cache_last_time", DT::float32, {17, 1, 512, 8}), feature("cache_last_channel_len", DT::int32, {1})},
            {feature("encoded_output", DT::float32, {1, 2, -1}), feature("new_pre_cache", DT::float32, {1, 128, -1}),
             feature("new_cache_last_channel", DT::float32, {17, 1, 70, 512}), feature("new_cache_last_time", DT::float32, {17, 1, 512, 8}),
             feature("new_cache_last_channel_len", DT::int32, {1})}};
        models_.write(folder, "streaming_encoder.mlmodelc", testing::withoutOutputs(encoder, {dropped_.begin(), dropped_.end()}), [this](const MLArrayMap& in) { return encode(in); });
        const MLModelDescription decoder{
            {feature("targets", DT::int32, {1, 1}), feature("target_length", DT::int32, {1}), feature("h_in", DT::float32, {1, 1, 640}),
             feature("c_in", DT::float32, {1, 1, 640})},
            {feature("decoder", DT::float32, {1, 640, 1}), feature("h_out", DT::float32, {1, 1, 640}),
             feature("c_out", DT::float32, {1, 1, 640})}};
        models_.write(folder, "decoder.mlmodelc", decoder, [](const MLArrayMap& in) {
            auto decoded = MLMultiArray::make({1, 640, 1}, DT::float32);
            (*decoded)[0] = (*in.at("targets"))[0];
            return MLArrayMap{{"decoder", decoded}, {"h_out", in.at("h_in")}, {"c_out", in.at("c_in")}};
        });
        const MLModelDescription joint{{feature("encoder_step", DT::float32, {1, 2, 1}), feature("decoder_step", DT::float32, {1, 640, 1})},
                                       {feature("token_id", DT::int32, {1, 1, 1})}};
        models_.write(folder, "joint_decision.mlmodelc", joint, [](const MLArrayMap& in) {
            return MLArrayMap{{"token_id", testing::scalarArray(decide((*in.at("encoder_step"))[0], (*in.at("decoder_step"))[0]),
                                                                DT::int32, {1, 1, 1})}};
        });
        if (withFused) {
            const MLModelDescription fused{
                {feature("targets", DT::int32, {1, 1}), feature("h_in", DT::float32, {1, 1, 640}), feature("c_in", DT::float32, {1, 1, 640}),
                 feature("encoder_step", DT::float32, {1, 2, 1})},
                {feature("token_id", DT::int32, {1, 1, 1}), feature("h_out", DT::float32, {1, 1, 640}),
                 feature("c_out", DT::float32, {1, 1, 640})}};
            models_.write(folder, StreamingEouAsrManager::fusedModelFile, fused, [](const MLArrayMap& in) {
                return MLArrayMap{
                    {"token_id", testing::scalarArray(decide((*in.at("encoder_step"))[0], (*in.at("targets"))[0]), DT::int32, {1, 1, 1})},
                    {"h_out", in.at("h_in")},
                    {"c_out", in.at("c_in")}};
            });
        }
        // 1 to 999 are "▁t<id>" except 500, which the table lacks.
        std::string vocab = "{";
        for (int id = 1; id < 1024; ++id)
            if (id != 500) vocab += (id > 1 ? ", \"" : "\"") + std::to_string(id) + "\": \"\u2581t" + std::to_string(id) + "\"";
        testing::writeFile(folder / "vocab.json", vocab + "}");
    }

    void setFrames(Frames frames) {
        std::lock_guard lock(mutex_);
        frames_ = std::move(frames);
    }
    struct Call {
        int preCacheStamp, channelStamp, timeStamp, lenStamp, audioLength, melFrames;
    };
    std::vector<Call> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    static int decide(double frame, double lastToken) {
        if (frame == eouFrame) return RnntDecoder::eouId;
        if (frame <= 0 || frame == lastToken) return RnntDecoder::blankId;
        return int(frame);
    }

    MLArrayMap encode(const MLArrayMap& in) {
        std::lock_guard lock(mutex_);
        const int call = int(calls_.size());
        calls_.push_back({int((*in.at("pre_cache"))[0]), int((*in.at("cache_last_channel"))[0]), int((*in.at("cache_last_time"))[0]),
                          int((*in.at("cache_last_channel_len"))[0]), int((*in.at("audio_length"))[0]),
                          int(in.at("audio_signal")->shape()[2])});
        const std::vector<int> frames = frames_ ? frames_(call) : std::vector<int>{};
        auto encoded = MLMultiArray::make({1, 2, std::max<int64_t>(int64_t(frames.size()), 1)}, DT::float32);
        for (size_t t = 0; t < frames.size(); ++t) (*encoded)[int64_t(t)] = frames[t];
        auto stamped = [&](const MLMultiArray& like) {
            auto out = MLMultiArray::make(like.shape(), like.dataType());
            (*out)[0] = call + 1;
            return out;
        };
        MLArrayMap out{{"encoded_output", encoded},
                       {"new_pre_cache", stamped(*in.at("pre_cache"))},
                       {"new_cache_last_channel", stamped(*in.at("cache_last_channel"))},
                       {"new_cache_last_time", stamped(*in.at("cache_last_time"))},
                       {"new_cache_last_channel_len", stamped(*in.at("cache_last_channel_len"))}};
        for (const auto& name : dropped_) out.erase(name);
        return out;
    }

    fs::path folder_;
    std::set<std::string> dropped_;
    testing::ScriptedModelSet models_;
    std::mutex mutex_;
    Frames frames_;
    std::vector<Call> calls_;
};

class EouRecogniserTest : public ::testing::Test {
protected:
    std::unique_ptr<StreamingEouAsrManager> loaded(StreamingChunkSize size, int64_t debounce = 1280) {
        auto recogniser = std::make_unique<StreamingEouAsrManager>(MLModelConfiguration{}, size, debounce);
        recogniser->loadModels(folder.path());
        recogniser->setPartialCallback([this](const std::string& text) { partials.push_back(text); });
        recogniser->setEouCallback([this](const std::string& text) { ends.push_back(text); });
        return recogniser;
    }
    /// Feeds `chunks` whole chunks' worth of new audio and runs the loop.
    static void feedChunks(StreamingEouAsrManager& recogniser, int chunks) {
        const auto size = recogniser.chunkSize();
        const int64_t first = recogniser.pendingSampleCount() == 0 ? Sizes::chunkSamples(size) : Sizes::shiftSamples(size);
        int64_t samples = first + (chunks - 1) * Sizes::shiftSamples(size);
        recogniser.injectSilence(double(samples) / 16000.0);
        recogniser.processBufferedAudio();
    }

    testing::LogCapture capture;
    testing::TestAudioFolder folder;
    EouModels models{folder.path()};
    std::vector<std::string> partials;
    std::vector<std::string> ends;
};

TEST_F(EouRecogniserTest, ChunkSettingsOfTheThreeModels) {
    struct Row {
        StreamingChunkSize size;
        int64_t chunk, mel, duration, valid, preCache, shift;
        const char* folder;
        Repo repo;
        const char* display;
    };
    for (const Row& r : {Row{StreamingChunkSize::ms160, 2560, 17, 160, 2, 16, 1280, "160ms", Repo::parakeetEou160, "Parakeet EOU 120M (160ms)"},
                         Row{StreamingChunkSize::ms320, 10080, 64, 630, 4, 9, 5120, "320ms", Repo::parakeetEou320, "Parakeet EOU 120M (630ms)"},
                         Row{StreamingChunkSize::ms1280, 20480, 129, 1280, 16, 16, 20480, "1280ms", Repo::parakeetEou1280,
                             "Parakeet EOU 120M (1280ms)"}}) {
        EXPECT_EQ(Sizes::chunkSamples(r.size), r.chunk);
        EXPECT_EQ(Sizes::melFrames(r.size), r.mel);
        EXPECT_EQ(Sizes::durationMs(r.size), r.duration);
        EXPECT_EQ(Sizes::validOutputLen(r.size), r.valid);
        EXPECT_EQ(Sizes::preCacheSize(r.size), r.preCache);
        EXPECT_EQ(Sizes::shiftSamples(r.size), r.shift);
        EXPECT_EQ(Sizes::modelSubdirectory(r.size), r.folder);
        EXPECT_EQ(Sizes::repo(r.size), r.repo);
        EXPECT_EQ(StreamingEouAsrManager(MLModelConfiguration{}, r.size).displayName(), r.display);

        // One chunk takes chunkSamples, leaves chunk − shift, and the next needs shift more.
        auto recogniser = loaded(r.size);
        const auto before = models.calls().size();
        recogniser->injectSilence(double(r.chunk - 1) / 16000);
        recogniser->processBufferedAudio();
        EXPECT_EQ(models.calls().size(), before);
        recogniser->injectSilence(1.0 / 16000);
        recogniser->processBufferedAudio();
        EXPECT_EQ(models.calls().size(), before + 1);
        EXPECT_EQ(recogniser->pendingSampleCount(), size_t(r.chunk - r.shift));
        recogniser->injectSilence(double(r.shift) / 16000);
        recogniser->processBufferedAudio();
        EXPECT_EQ(models.calls().size(), before + 2);
        // The chunk's features: mel frames of the chunk, all valid, in [1, 128, F].
        EXPECT_EQ(models.calls().back().melFrames, r.mel);
        EXPECT_EQ(models.calls().back().audioLength, r.mel);
    }
}

TEST_F(EouRecogniserTest, BeforeLoadingOnlyAFullChunkFails) {
    StreamingEouAsrManager recogniser;
    EXPECT_EQ(recogniser.process(testing::monoBuffer(std::vector<float>(2000, 0.1f))), "");
    EXPECT_EQ(recogniser.getPartialTranscript(), "");
    try {
        recogniser.process(testing::monoBuffer(std::vector<float>(560, 0.1f)));
        ADD_FAILURE();
    } catch (const ASRError& e) {
        EXPECT_EQ(e.kind(), ASRError::Kind::notInitialized);
        EXPECT_STREQ(e.what(), "AsrManager not initialized. Call initialize() first.");
    }
    EXPECT_EQ(recogniser.pendingSampleCount(), 2560u);
    StreamingEouAsrManager idle;
    EXPECT_EQ(idle.finish(), "");
}

TEST_F(EouRecogniserTest, FinishPadsThePendingAudioToOneChunkAndASecondFinishIsEmpty) {
    auto recogniser = loaded(StreamingChunkSize::ms160);
    models.setFrames([](int call) { return call == 0 ? std::vector<int>{7, 8} : std::vector<int>{9, 0}; });
    recogniser->injectSilence(2560.0 / 16000);
    recogniser->processBufferedAudio();
    EXPECT_EQ(recogniser->getPartialTranscript(), "t7 t8");
    recogniser->appendAudio(testing::monoBuffer(std::vector<float>(100, 0.25f)));
    EXPECT_EQ(recogniser->pendingSampleCount(), 1380u);
    EXPECT_EQ(recogniser->finish(), "t7 t8 t9");
    EXPECT_EQ(models.calls().size(), 2u);
    EXPECT_EQ(recogniser->pendingSampleCount(), 0u);
    EXPECT_EQ(recogniser->getTokenTimestampsMs(), std::vector<int64_t>{});
    EXPECT_EQ(recogniser->finish(), "");
    EXPECT_EQ(models.calls().size(), 2u);
    EXPECT_EQ(partials, (std::vector<std::string>{"t7 t8", "t7 t8 t9"}));
}

TEST_F(EouRecogniserTest, TokenTimesCountEncoderFramesFromTheLastReset) {
    struct Case {
        StreamingChunkSize size;
        int chunk;  // the chunk (from 0) whose frame 1 holds the token
        int64_t expectedMs;
    };
    for (const Case& c : {Case{StreamingChunkSize::ms160, 2, 200}, Case{StreamingChunkSize::ms320, 1, 400},
                          Case{StreamingChunkSize::ms1280, 1, 1360}}) {
        auto recogniser = loaded(c.size);
        const size_t offset = models.calls().size();
        models.setFrames([&](int call) {
            std::vector<int> frames(size_t(Sizes::validOutputLen(c.size)) + 3, 0);
            if (call - int(offset) == c.chunk) frames[1] = 42;
            frames.back() = 77;  // beyond the valid outputs: never decoded
            return frames;
        });
        feedChunks(*recogniser, c.chunk + 1);
        EXPECT_EQ(recogniser->getTokenTimestampsMs(), (std::vector<int64_t>{c.expectedMs}));
        EXPECT_EQ(recogniser->getRawTokenStrings(), (std::vector<std::string>{"\u2581t42"}));
        // Finish keeps the stream's origin (its padded chunk counts too); reset restarts it.
        const bool finishRunsAChunk = recogniser->pendingSampleCount() > 0;
        recogniser->finish();
        const size_t next = models.calls().size();
        models.setFrames([&](int call) { return call - int(next) == 0 ? std::vector<int>{0, 43} : std::vector<int>{0, 0}; });
        feedChunks(*recogniser, 1);
        const int64_t frameMs = c.size == StreamingChunkSize::ms160 ? 40 : 80;
        const int64_t framesBefore = (c.chunk + 1 + (finishRunsAChunk ? 1 : 0)) * Sizes::validOutputLen(c.size);
        EXPECT_EQ(recogniser->getTokenTimestampsMs(), (std::vector<int64_t>{(framesBefore + 1) * frameMs}));
        recogniser->reset();
        const size_t afterReset = models.calls().size();
        models.setFrames([&](int call) { return call - int(afterReset) == 0 ? std::vector<int>{0, 44} : std::vector<int>{0, 0}; });
        feedChunks(*recogniser, 1);
        EXPECT_EQ(recogniser->getTokenTimestampsMs(), (std::vector<int64_t>{frameMs}));
    }
}

TEST_F(EouRecogniserTest, TheEndOfUtteranceIsConfirmedAfterTheDebounceInTokenFreeChunks) {
    auto recogniser = loaded(StreamingChunkSize::ms160);
    models.setFrames([](int call) { return call == 0 ? std::vector<int>{eouFrame, 0} : std::vector<int>{0, 0}; });
    feedChunks(*recogniser, 16);
    EXPECT_FALSE(recogniser->eouDetected());
    feedChunks(*recogniser, 1);  // the 16th further token-free chunk
    EXPECT_TRUE(recogniser->eouDetected());
    EXPECT_EQ(recogniser->getEouTimestampsMs(), (std::vector<int64_t>{1360}));
    EXPECT_EQ(ends, (std::vector<std::string>{""}));
    EXPECT_EQ(capture.log->messagesContaining("EOU confirmed at chunk 16 (1360ms)").size(), 1u);

    // Confirmed: later end-of-utterance tokens change nothing until a reset; finish empties the
    // list and keeps the state.
    models.setFrames([](int) { return std::vector<int>{eouFrame, 0}; });
    feedChunks(*recogniser, 20);
    EXPECT_EQ(recogniser->getEouTimestampsMs().size(), 1u);
    recogniser->finish();
    EXPECT_TRUE(recogniser->getEouTimestampsMs().empty());
    EXPECT_TRUE(recogniser->eouDetected());
    feedChunks(*recogniser, 20);
    EXPECT_TRUE(recogniser->getEouTimestampsMs().empty());

    recogniser->reset();
    EXPECT_FALSE(recogniser->eouDetected());
    models.setFrames([](int) { return std::vector<int>{eouFrame, 0}; });
    feedChunks(*recogniser, 17);
    EXPECT_EQ(recogniser->getEouTimestampsMs(), (std::vector<int64_t>{1360}));
}

TEST_F(EouRecogniserTest, AChunkWithTokensCancelsTheWaitAndStartsNone) {
    struct Case {
        const char* what;
        std::function<std::vector<int>(int)> frames;
        int chunks;
        bool confirmed;
    };
    const std::vector<Case> cases{
        {"a word at the 10th chunk cancels", [](int call) { return call == 0 ? std::vector<int>{eouFrame, 0} : call == 10 ? std::vector<int>{5, 0} : std::vector<int>{0, 0}; }, 17, false},
        {"words then the token start no wait", [](int call) { return call == 0 ? std::vector<int>{5, eouFrame} : std::vector<int>{0, 0}; }, 30, false},
        {"a restarted wait confirms later", [](int call) {
             return call == 0 ? std::vector<int>{eouFrame, 0} : call == 3 ? std::vector<int>{6, 0} : call == 4 ? std::vector<int>{eouFrame, 0} : std::vector<int>{0, 0};
         }, 21, true},
    };
    for (const Case& c : cases) {
        auto recogniser = loaded(StreamingChunkSize::ms160);
        const int offset = int(models.calls().size());
        models.setFrames([&](int call) { return c.frames(call - offset); });
        feedChunks(*recogniser, c.chunks);
        EXPECT_EQ(recogniser->eouDetected(), c.confirmed) << c.what;
        if (c.confirmed) {
            EXPECT_EQ(recogniser->getEouTimestampsMs(), (std::vector<int64_t>{21 * 80})) << c.what;
        }
    }
    // A debounce of 0 confirms in the chunk that shows the token.
    auto immediate = loaded(StreamingChunkSize::ms1280, 0);
    const int offset = int(models.calls().size());
    models.setFrames([&](int call) { return call - offset == 1 ? std::vector<int>{eouFrame} : std::vector<int>{0}; });
    feedChunks(*immediate, 2);
    EXPECT_EQ(immediate->getEouTimestampsMs(), (std::vector<int64_t>{2560}));
}

TEST_F(EouRecogniserTest, AnIdMissingFromTheTableIsListedByNumberAndSkippedInText) {
    auto recogniser = loaded(StreamingChunkSize::ms160);
    models.setFrames([](int) { return std::vector<int>{12, 500}; });
    feedChunks(*recogniser, 1);
    EXPECT_EQ(recogniser->getRawTokenStrings(), (std::vector<std::string>{"\u2581t12", "<id:500>"}));
    EXPECT_EQ(recogniser->getPartialTranscript(), "t12");
    EXPECT_EQ(recogniser->getTokenTimestampsMs(), (std::vector<int64_t>{0, 40}));
}

TEST_F(EouRecogniserTest, EncoderCachesAreFedForwardAndAMissingOneIsKept) {
    struct Case {
        std::set<std::string> dropped;
        std::vector<std::array<int, 4>> stamps;  // pre, channel, time, length cache seen by calls 0..2
    };
    const std::vector<Case> cases{
        {{}, {{0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 2}}},
        {{"new_cache_last_channel_len"}, {{0, 0, 0, 0}, {1, 1, 1, 0}, {2, 2, 2, 0}}},
        {{"new_pre_cache", "new_cache_last_time"}, {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 2, 0, 2}}},
    };
    for (const Case& c : cases) {
        testing::TestAudioFolder other;
        EouModels partial(other.path(), false, c.dropped);
        StreamingEouAsrManager recogniser;
        recogniser.loadModels(other.path());
        feedChunks(recogniser, 3);
        recogniser.reset();  // a reset starts again from zero caches
        feedChunks(recogniser, 1);
        const auto calls = partial.calls();
        ASSERT_EQ(calls.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            const auto& call = calls[i];
            EXPECT_EQ((std::array<int, 4>{call.preCacheStamp, call.channelStamp, call.timeStamp, call.lenStamp}),
                      c.stamps[i == 3 ? 0 : i])
                << i;
        }
    }
}

TEST_F(EouRecogniserTest, AMissingEncoderOutputFailsTheChunkAndKeepsItsSamples) {
    testing::TestAudioFolder other;
    EouModels broken(other.path(), false, {"encoded_output"});
    StreamingEouAsrManager recogniser;
    recogniser.loadModels(other.path());
    recogniser.injectSilence(2560.0 / 16000);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            recogniser.processBufferedAudio();
            ADD_FAILURE();
        } catch (const ASRError& e) {
            EXPECT_EQ(e.kind(), ASRError::Kind::processingFailed);
            EXPECT_STREQ(e.what(), "ASR processing failed: Missing encoder output");
        }
        EXPECT_EQ(recogniser.pendingSampleCount(), 2560u);
    }
    // The same chunk was offered again, against the caches the failed call had returned.
    const auto calls = broken.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].channelStamp, 1);
    EXPECT_TRUE(recogniser.getTokenTimestampsMs().empty());
}

TEST_F(EouRecogniserTest, TheFusedModelIsUsedOnlyWhenTheSwitchIsExactlyOne) {
    testing::TestAudioFolder fusedFolder;
    EouModels withFused(fusedFolder.path(), true);
    withFused.setFrames([](int) { return std::vector<int>{3, 0}; });
    struct Case {
        const char* value;
        bool fusedPresent;
        int64_t callsPerChunk;  // two frames: an emitting and a blank step, then one blank step
    };
    for (const Case& c : {Case{"1", true, 3}, Case{"01", true, 6}, Case{"1 ", true, 6}, Case{"yes", true, 6}, Case{nullptr, true, 6},
                          Case{"1", false, 6}}) {
        testing::ScopedEnvironment env;
        env.set("TEGLO_EOU_FUSED", c.value);
        StreamingEouAsrManager recogniser;
        recogniser.loadModels(c.fusedPresent ? fusedFolder.path() : folder.path());
        if (!c.fusedPresent) models.setFrames([](int) { return std::vector<int>{3, 0}; });
        feedChunks(recogniser, 1);
        EXPECT_EQ(recogniser.decoderModelCalls(), c.callsPerChunk) << (c.value ? c.value : "unset");
        EXPECT_EQ(recogniser.getPartialTranscript(), "t3");
    }
    EXPECT_EQ(capture.log->messagesContaining("TEGLO_EOU_FUSED=1: using fused decoder+joint_decision (1 dispatch per RNNT step)").size(), 1u);
    EXPECT_EQ(capture.log
                  ->messagesContaining("TEGLO_EOU_FUSED=1 set but decoder_joint_decision_fused.mlmodelc not found in " + folder.path().string() +
                                       "; using reference decoder+joint path")
                  .size(),
              1u);
}

TEST_F(EouRecogniserTest, SilenceIsAppendedUnprocessedAndImpossibleDurationsAreRefused) {
    auto recogniser = loaded(StreamingChunkSize::ms1280);
    const size_t calls = models.calls().size();
    recogniser->injectSilence(0.5);
    EXPECT_EQ(recogniser->pendingSampleCount(), 8000u);
    recogniser->injectSilence(0.00001);  // 0.16 samples: truncated to none
    EXPECT_EQ(recogniser->pendingSampleCount(), 8000u);
    for (double bad : std::vector<double>{-0.5, -1e-9, std::nan(""), INFINITY, -INFINITY, 1e300})
        EXPECT_THROW(recogniser->injectSilence(bad), std::invalid_argument) << bad;
    EXPECT_EQ(recogniser->pendingSampleCount(), 8000u);
    EXPECT_EQ(models.calls().size(), calls);
}

TEST_F(EouRecogniserTest, DebugFeaturesCollectEveryChunksMelFeatures) {
    StreamingEouAsrManager recogniser(MLModelConfiguration{}, StreamingChunkSize::ms160, 1280, true);
    recogniser.loadModels(folder.path());
    feedChunks(recogniser, 2);
    const fs::path dump = folder.path() / "features.json";
    recogniser.saveDebugFeatures(dump);
    const auto json = daxel::JSONValue::parse(testing::contentOf(dump));
    EXPECT_EQ(json.find("count")->int64Value(), 2 * 128 * 17);
    EXPECT_EQ(json.find("mel_features")->arrayValue()->size(), size_t(2 * 128 * 17));
    EXPECT_NE(testing::contentOf(dump).find('\n'), std::string::npos);
    EXPECT_EQ(capture.log->messagesContaining("Dumped 4352 features to " + dump.string()).size(), 1u);
    EXPECT_ANY_THROW(recogniser.saveDebugFeatures(folder.path() / "missing" / "features.json"));
    recogniser.reset();
    recogniser.saveDebugFeatures(dump);
    EXPECT_EQ(daxel::JSONValue::parse(testing::contentOf(dump)).find("count")->int64Value(), 0);
}

TEST_F(EouRecogniserTest, CleanupDropsTheModelsUntilTheyAreLoadedAgain) {
    auto recogniser = loaded(StreamingChunkSize::ms160);
    models.setFrames([](int) { return std::vector<int>{3, 0}; });
    feedChunks(*recogniser, 1);
    recogniser->cleanup();
    EXPECT_EQ(recogniser->getPartialTranscript(), "");
    EXPECT_EQ(capture.log->messagesContaining("StreamingEouAsrManager resources cleaned up").size(), 1u);
    recogniser->injectSilence(0.16);
    EXPECT_THROW(recogniser->processBufferedAudio(), ASRError);
    recogniser->loadModels(folder.path());
    EXPECT_EQ(recogniser->pendingSampleCount(), 0u);  // loading empties the pending audio
    feedChunks(*recogniser, 1);
    EXPECT_EQ(recogniser->getPartialTranscript(), "t3");
}

TEST(EouRecogniserHub, LoadingDownloadsTheRequiredFilesOnceAndRecoversADamagedBundle) {
    testing::ModelHubFixture f;
    // A case below a sub-path of its repository publishes its files under that sub-path.
    EouModels models(f.hubRepository(Repo::parakeetEou320) / "320ms");
    models.setFrames([](int) { return std::vector<int>{3, 0, 0, 0}; });
    StreamingEouAsrManager recogniser(MLModelConfiguration{}, StreamingChunkSize::ms320);
    const fs::path base = f.models();
    f.run([&] {
        recogniser.loadModels(base, MLModelConfiguration{MLComputeUnits::cpuOnly, false}, f.recorder(), f.options());
        return 0;
    });
    const fs::path folder = base / "parakeet-eou-streaming/320ms";
    for (const char* file : {"streaming_encoder.mlmodelc", "decoder.mlmodelc", "joint_decision.mlmodelc", "vocab.json"})
        EXPECT_TRUE(fs::exists(folder / file)) << file;
    EXPECT_EQ(recogniser.configuration().computeUnits, MLComputeUnits::cpuOnly);
    const auto downloads = f.fileTargets().size();
    EXPECT_GT(downloads, 0u);
    f.run([&] {
        recogniser.loadModels(base, std::nullopt, {}, f.options());
        return 0;
    });
    EXPECT_EQ(f.fileTargets().size(), downloads);

    testing::writeFile(folder / "decoder.mlmodelc" / "coremldata.bin", "not a manifest");
    f.run([&] {
        recogniser.loadModels(base, std::nullopt, {}, f.options());
        return 0;
    });
    EXPECT_EQ(f.logged("First load failed: ").size(), 1u);
    EXPECT_GT(f.fileTargets().size(), downloads);
    recogniser.injectSilence(10080.0 / 16000);
    recogniser.processBufferedAudio();
    EXPECT_EQ(recogniser.getPartialTranscript(), "t3");
}

}  // namespace
}  // namespace teglo
