#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

#include "../Support/LogCapture.hpp"
#include "../Support/ModelFolder.hpp"
#include "../Support/ModelHubFixture.hpp"
#include "../Support/TestAudio.hpp"
#include "ScriptedStreamingModels.hpp"
#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/EOU/StreamingEouAsrManager.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/Nemotron/StreamingNemotronAsrManager.hpp"
#include "TegloAudio/Shared/Download/HFClient.hpp"
#include "../Support/ScopedEnvironment.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using DT = MLMultiArrayDataType;
using testing::feature;

// Frame values of the scripted encoder: a positive value is a token emitted once; 0 is blank;
// these others are special.
constexpr int neverBlank = -2;  // token 5 at every step
constexpr int tiedTokens = -3;  // tokens 7 and 9 share the greatest score
constexpr int tiedBlank = -4;   // the blank and token 1023 share the greatest score

const char* const metadata560 = R"({"chunk_mel_frames": 56, "chunk_ms": 560, "pre_encode_cache": 9, "total_mel_frames": 65,
  "decoder_hidden": 8, "decoder_layers": 2, "cache_channel_shape": [1, 2, 3, 4], "cache_time_shape": [1, 2, 4, 2]})";

// A scripted English Nemotron folder. The encoder's n-th chunk call (the load-time probe is not
// counted) answers the frames `frames(n)` gives, hands back caches stamped with the call number
// and records what it was given.
class NemotronModels {
public:
    using Frames = std::function<std::vector<int>(int call)>;
    struct Options {
        std::optional<std::string> metadata = std::string(metadata560);
        bool fused = false;
        bool zeroProbe = false;
        std::set<std::string> dropped;  // outputs left out of every model
    };

    NemotronModels(const fs::path& folder, Options options) : options_(std::move(options)) {
        if (options_.metadata) testing::writeFile(folder / "metadata.json", *options_.metadata);
        const NemotronStreamingConfig config =
            options_.metadata ? NemotronStreamingConfig::load(folder / "metadata.json") : NemotronStreamingConfig();
        const int64_t hidden = config.decoderHidden, layers = config.decoderLayers;
        auto drop = [this](MLModelDescription d) { return testing::withoutOutputs(std::move(d), {options_.dropped.begin(), options_.dropped.end()}); };
        auto prune = [this](MLArrayMap out) {
            for (const auto& name : options_.dropped) out.erase(name);
            return out;
        };
        const auto state = std::vector<int64_t>{layers, 1, hidden};
        models_.write(folder / "encoder", "encoder_int8.mlmodelc",
                      drop({{feature("mel", DT::float32, {1, config.melFeatures, config.totalMelFrames}), feature("mel_length", DT::int32, {1}),
                             feature("cache_channel", DT::float32, config.cacheChannelShape), feature("cache_time", DT::float32, config.cacheTimeShape),
                             feature("cache_len", DT::int32, {1})},
                            {feature("encoded", DT::float32, {1, 2, -1}), feature("cache_channel_out", DT::float32, config.cacheChannelShape),
                             feature("cache_time_out", DT::float32, config.cacheTimeShape), feature("cache_len_out", DT::int32, {1})}}),
                      [this, prune](const MLArrayMap& in) { return prune(encode(in)); });
        models_.write(folder, "decoder.mlmodelc",
                      drop({{feature("token", DT::int32, {1, 1}), feature("token_length", DT::int32, {1}), feature("h_in", DT::float32, state),
                             feature("c_in", DT::float32, state)},
                            {feature("decoder_out", DT::float32, {1, hidden, 2}), feature("h_out", DT::float32, state),
                             feature("c_out", DT::float32, state)}}),
                      [prune, hidden, state](const MLArrayMap& in) {
                          auto out = MLMultiArray::make({1, hidden, 2}, DT::float32);
                          (*out)[0] = (*in.at("token"))[0];
                          (*out)[1] = -99;  // step 1 of the last axis is never used
                          return prune({{"decoder_out", out}, {"h_out", advanced(*in.at("h_in"))}, {"c_out", advanced(*in.at("c_in"))}});
                      });
        models_.write(folder, "joint.mlmodelc",
                      drop({{feature("encoder", DT::float32, {1, 2, 1}), feature("decoder", DT::float32, {1, hidden, 1})},
                            {feature("logits", DT::float32, {1, 1, 1, 1025})}}),
                      [prune](const MLArrayMap& in) {
                          if ((*in.at("decoder"))[1] == -99) throw std::runtime_error("unsliced decoder output");
                          return prune({{"logits", scores((*in.at("encoder"))[0], (*in.at("decoder"))[0])}});
                      });
        if (options_.fused)
            models_.write(folder, "decoder_joint.mlmodelc",
                          drop({{feature("token", DT::int32, {1, 1}), feature("token_length", DT::int32, {1}), feature("h_in", DT::float32, state),
                                 feature("c_in", DT::float32, state), feature("encoder", DT::float32, {1, 2, 1})},
                                {feature("logits", DT::float32, {1, 1, 1, 1025}), feature("h_out", DT::float32, state),
                                 feature("c_out", DT::float32, state)}}),
                          [prune](const MLArrayMap& in) {
                              return prune({{"logits", scores((*in.at("encoder"))[0], (*in.at("token"))[0])},
                                            {"h_out", advanced(*in.at("h_in"))},
                                            {"c_out", advanced(*in.at("c_in"))}});
                          });
        std::string vocab = "{";
        for (int id = 0; id < 1024; ++id)
            if (id != 500) vocab += (id ? ", \"" : "\"") + std::to_string(id) + "\": \"\u2581n" + std::to_string(id) + "\"";
        testing::writeFile(folder / "tokenizer.json", vocab + "}");
    }

    void setFrames(Frames frames) {
        std::lock_guard lock(mutex_);
        frames_ = std::move(frames);
    }
    struct Call {
        std::vector<double> mel;  // the whole "mel" input, storage order
        int64_t melFrames = 0;
        int melLength = 0, channelStamp = 0, timeStamp = 0, lenValue = 0;
    };
    std::vector<Call> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    /// The "mel" and the length cache the load-time probe was given.
    std::pair<std::vector<double>, int> probe() {
        std::lock_guard lock(mutex_);
        return {probeMel_, probeLen_};
    }

private:
    static std::shared_ptr<MLMultiArray> advanced(const MLMultiArray& in) {
        auto out = MLMultiArray::make(in.shape(), DT::float32);
        (*out)[0] = in[0] + 1;
        return out;
    }
    static std::shared_ptr<MLMultiArray> scores(double frame, double lastToken) {
        auto logits = MLMultiArray::make({1, 1, 1, 1025}, DT::float32);
        auto best = [&](int id) { (*logits)[id] = 1; };
        if (frame == neverBlank) best(5);
        else if (frame == tiedTokens) {
            if (lastToken == 7) best(1024);
            else best(9), best(7);
        } else if (frame == tiedBlank) {
            if (lastToken == 1023) best(1024);
            else best(1023), best(1024);
        }
        else if (frame > 0 && frame != lastToken) best(int(frame));
        else best(1024);
        return logits;
    }
    MLArrayMap encode(const MLArrayMap& in) {
        std::lock_guard lock(mutex_);
        const auto& mel = *in.at("mel");
        const bool probe = !probed_;
        probed_ = true;
        std::vector<int> frames;
        int stamp = 0;
        if (probe) {
            frames = {0};
            probeMel_ = testing::elements(mel);
            probeLen_ = int((*in.at("cache_len"))[0]);
        } else {
            calls_.push_back({testing::elements(mel), mel.shape()[2], int((*in.at("mel_length"))[0]), int((*in.at("cache_channel"))[0]),
                              int((*in.at("cache_time"))[0]), int((*in.at("cache_len"))[0])});
            stamp = int(calls_.size());
            frames = frames_ ? frames_(stamp - 1) : std::vector<int>(7, 0);
        }
        auto encoded = MLMultiArray::make({1, 2, int64_t(frames.size())}, DT::float32);
        for (size_t t = 0; t < frames.size(); ++t) {
            (*encoded)[int64_t(t)] = frames[t];
            (*encoded)[int64_t(frames.size() + t)] = options_.zeroProbe && probe ? 0 : 1;  // feature 1: never zero
        }
        auto stamped = [&](const MLMultiArray& like) {
            auto out = MLMultiArray::make(like.shape(), like.dataType());
            (*out)[0] = 100 + stamp;
            return out;
        };
        return {{"encoded", encoded},
                {"cache_channel_out", stamped(*in.at("cache_channel"))},
                {"cache_time_out", stamped(*in.at("cache_time"))},
                {"cache_len_out", stamped(*in.at("cache_len"))}};
    }

    Options options_;
    testing::ScriptedModelSet models_;
    std::mutex mutex_;
    Frames frames_;
    bool probed_ = false;
    std::vector<double> probeMel_;
    int probeLen_ = 0;
    std::vector<Call> calls_;
};

constexpr size_t chunk560 = 8960;

class NemotronRecogniserTest : public ::testing::Test {
protected:
    std::unique_ptr<StreamingNemotronAsrManager> loaded(NemotronModels::Options options = {}) {
        folders.push_back(std::make_unique<testing::TestAudioFolder>());
        models = std::make_unique<NemotronModels>(folders.back()->path(), options);
        auto recogniser = std::make_unique<StreamingNemotronAsrManager>(MLModelConfiguration{}, NemotronChunkSize::ms560);
        recogniser->loadModels(folders.back()->path());
        recogniser->setPartialCallback([this](const std::string& text) { partials.push_back(text); });
        return recogniser;
    }
    static void feed(StreamingNemotronAsrManager& recogniser, const std::vector<float>& samples) {
        recogniser.appendAudio(testing::monoBuffer(samples));
        recogniser.processBufferedAudio();
    }
    static std::vector<float> ramp(size_t count, float scale = 0.001f) {
        std::vector<float> samples(count);
        for (size_t i = 0; i < count; ++i) samples[i] = std::sin(float(i) * 0.05f) * scale * float(1 + i % 7);
        return samples;
    }

    testing::LogCapture capture;
    std::vector<std::unique_ptr<testing::TestAudioFolder>> folders;
    std::unique_ptr<NemotronModels> models;
    std::vector<std::string> partials;
};

TEST(NemotronConfig, MetadataKeysTakeTheShorterModelsDefaultsWhenMissingOrNotIntegers) {
    testing::TestAudioFolder folder;
    const auto read = [&](const std::string& json) {
        testing::writeFile(folder.path() / "metadata.json", json);
        return NemotronStreamingConfig::load(folder.path() / "metadata.json");
    };
    const NemotronStreamingConfig plain;
    EXPECT_EQ(plain.chunkMelFrames, 224);
    EXPECT_EQ(plain.totalMelFrames, 233);
    EXPECT_EQ(plain.chunkSamples(), 35840);
    EXPECT_EQ(plain.cacheChannelShape, (std::vector<int64_t>{1, 24, 70, 1024}));

    NemotronStreamingConfig shorter;
    shorter.chunkMelFrames = 112;
    shorter.chunkMs = 1120;
    shorter.totalMelFrames = 121;
    EXPECT_EQ(read("{}"), shorter);
    EXPECT_EQ(read("{}").chunkSamples(), 17920);

    NemotronStreamingConfig small = shorter;
    small.chunkMelFrames = 56;
    small.chunkMs = 560;
    small.totalMelFrames = 65;
    EXPECT_EQ(read(R"({"chunk_mel_frames": 56, "chunk_ms": 560, "total_mel_frames": 65})"), small);
    EXPECT_EQ(small.chunkSamples(), 8960);

    struct Case {
        const char* json;
        std::function<bool(const NemotronStreamingConfig&)> holds;
    };
    const std::vector<Case> cases{
        {R"({"chunk_ms": "560"})", [](const auto& c) { return c.chunkMs == 1120; }},
        {R"({"chunk_ms": 560.5, "vocab_size": null})", [](const auto& c) { return c.chunkMs == 1120 && c.vocabSize == 1024; }},
        {R"({"chunk_ms": 560.0})", [](const auto& c) { return c.chunkMs == 560; }},
        {R"({"cache_time_shape": [1, 24, "x"]})", [](const auto& c) { return c.cacheTimeShape == std::vector<int64_t>{1, 24, 1024, 8}; }},
        {R"({"cache_time_shape": [2, 3]})", [](const auto& c) { return c.cacheTimeShape == std::vector<int64_t>{2, 3}; }},
        {R"({"cache_channel_shape": 7, "unknown": 1})", [](const auto& c) { return c.cacheChannelShape == std::vector<int64_t>{1, 24, 70, 1024}; }},
        {R"({"blank_idx": 8192, "decoder_layers": 1, "mel_features": 80})",
         [](const auto& c) { return c.blankIdx == 8192 && c.decoderLayers == 1 && c.melFeatures == 80; }},
    };
    for (const Case& c : cases) EXPECT_TRUE(c.holds(read(c.json))) << c.json;

    for (const char* json : {"[1, 2]", "\"text\"", "3"}) {
        try {
            read(json);
            ADD_FAILURE() << json;
        } catch (const ASRError& e) {
            EXPECT_EQ(e.kind(), ASRError::Kind::processingFailed);
            EXPECT_EQ(e.message(), "Invalid metadata.json format");
        }
    }
    EXPECT_ANY_THROW(read("{broken"));
    EXPECT_ANY_THROW(NemotronStreamingConfig::load(folder.path() / "absent.json"));
}

TEST(NemotronConfig, ChunkSizesNameTheirRepositoriesAndFolders) {
    EXPECT_EQ(NemotronChunkSizes::allCases(),
              (std::vector<NemotronChunkSize>{NemotronChunkSize::ms2240, NemotronChunkSize::ms1120, NemotronChunkSize::ms560}));
    EXPECT_EQ(NemotronChunkSizes::fromRawValue(560), NemotronChunkSize::ms560);
    EXPECT_EQ(NemotronChunkSizes::fromRawValue(1000), std::nullopt);
    EXPECT_EQ(NemotronChunkSizes::subdirectory(NemotronChunkSize::ms560), "nemotron_coreml_560ms");
    EXPECT_EQ(NemotronChunkSizes::subdirectory(NemotronChunkSize::ms2240), "nemotron_coreml_2240ms");
    EXPECT_EQ(NemotronChunkSizes::repo(NemotronChunkSize::ms1120), Repo::nemotronStreaming1120);
    EXPECT_EQ(folderName(NemotronChunkSizes::repo(NemotronChunkSize::ms560)), "nemotron-streaming/560ms");
}

TEST(NemotronConfig, MelFeaturesAreTheFrontEndsFramesBinByFrame) {
    const NemotronMelExtractor extractor = NemotronMelExtractor::english(128);
    EXPECT_EQ(extractor.hopLength, 160);
    std::vector<float> samples(17920);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = std::sin(float(i) * 0.01f) * 0.3f + std::cos(float(i) * 0.37f) * 0.1f;
    const auto mel = extractor.melSpectrogram(samples);
    EXPECT_EQ(mel->shape(), (std::vector<int64_t>{1, 128, 113}));
    AudioMelSpectrogram front(16000, 128, 512, 160, 400, 0.97f, 1, std::ldexp(1.0f, -24), AudioMelSpectrogram::LogFloorMode::additive, false);
    const auto flat = front.computeFlatTransposed(samples, 0, AudioMelSpectrogram::PaddingMode::center);
    ASSERT_EQ(flat.numFrames, 113);
    for (int64_t t = 0; t < 113; t += 7)
        for (int64_t m = 0; m < 128; m += 5) ASSERT_EQ((*mel)[m * 113 + t], flat.mel[size_t(t * 128 + m)]) << t << " " << m;
    EXPECT_EQ(extractor.melSpectrogram(std::vector<float>(1600))->shape()[2], (1600 + 112) / 160 + 1);
}

TEST_F(NemotronRecogniserTest, BeforeLoadingAudioIsBufferedButNothingRuns) {
    StreamingNemotronAsrManager recogniser(std::nullopt, NemotronChunkSize::ms560);
    EXPECT_EQ(recogniser.mlConfiguration().computeUnits, MLComputeUnits::cpuAndNeuralEngine);
    EXPECT_TRUE(recogniser.mlConfiguration().allowLowPrecisionAccumulationOnGPU);
    EXPECT_EQ(recogniser.displayName(), "Nemotron 0.6B (2240ms)");
    for (auto run : std::vector<std::function<void()>>{[&] { recogniser.process(testing::monoBuffer(ramp(9000))); },
                                                        [&] { recogniser.processBufferedAudio(); }, [&] { recogniser.finish(); }}) {
        try {
            run();
            ADD_FAILURE();
        } catch (const ASRError& e) {
            EXPECT_EQ(e.kind(), ASRError::Kind::notInitialized);
        }
    }
    EXPECT_EQ(recogniser.pendingSampleCount(), 0u);
    recogniser.appendAudio(testing::monoBuffer(ramp(4800, 0.1f), 48000));
    EXPECT_EQ(recogniser.pendingSampleCount(), 1600u);
    EXPECT_EQ(recogniser.getPartialTranscript(), "");
    EXPECT_TRUE(recogniser.getTokenTimings().empty());
}

TEST_F(NemotronRecogniserTest, TheDisplayNameAndChunkComeFromTheLoadedMetadata) {
    auto recogniser = loaded();
    EXPECT_EQ(recogniser->displayName(), "Nemotron 0.6B (560ms)");
    EXPECT_EQ(capture.log->messagesContaining("Loaded config: 560ms chunks, 56 mel frames").size(), 1u);
    EXPECT_EQ(capture.log->messagesContaining("Nemotron models loaded successfully (560ms chunks).").size(), 1u);
    // Without metadata the plain configuration holds: 224 mel frames per chunk.
    NemotronModels::Options bare;
    bare.metadata.reset();
    auto plain = loaded(bare);
    EXPECT_EQ(plain->displayName(), "Nemotron 0.6B (2240ms)");
    feed(*plain, std::vector<float>(35839, 0.0f));
    EXPECT_EQ(models->calls().size(), 0u);
    feed(*plain, {0.0f});
    ASSERT_EQ(models->calls().size(), 1u);
    EXPECT_EQ(models->calls()[0].melFrames, 233);
}

TEST_F(NemotronRecogniserTest, MetadataTheLoopCannotRunIsRefusedAndTheRecogniserStaysUnloaded) {
    for (const char* json : {R"({"chunk_mel_frames": 0})", R"({"chunk_mel_frames": -56})", R"({"total_mel_frames": 8})",
                             R"({"blank_idx": 4294967296})", R"({"blank_idx": -2147483649})"}) {
        testing::TestAudioFolder folder;
        NemotronModels::Options options;
        options.metadata = std::string(metadata560);
        NemotronModels good(folder.path(), options);
        testing::writeFile(folder.path() / "metadata.json", json);
        StreamingNemotronAsrManager recogniser;
        try {
            recogniser.loadModels(folder.path());
            ADD_FAILURE() << json;
        } catch (const ASRError& e) {
            EXPECT_EQ(e.kind(), ASRError::Kind::processingFailed) << json;
        }
        recogniser.appendAudio(testing::monoBuffer(std::vector<float>(100, 0)));
        EXPECT_THROW(recogniser.processBufferedAudio(), ASRError) << json;
        EXPECT_EQ(recogniser.displayName(), "Nemotron 0.6B (2240ms)");
    }
}

TEST_F(NemotronRecogniserTest, CarriedMelFramesAndCachesReachTheNextChunk) {
    auto recogniser = loaded();
    const auto audio = ramp(3 * chunk560);
    feed(*recogniser, audio);
    const auto calls = models->calls();
    ASSERT_EQ(calls.size(), 3u);
    const NemotronMelExtractor extractor = NemotronMelExtractor::english(128);
    for (size_t k = 0; k < 3; ++k) {
        const auto& call = calls[k];
        EXPECT_EQ(call.melFrames, 65);
        EXPECT_EQ(call.melLength, 65);
        const std::vector<float> chunk(audio.begin() + std::ptrdiff_t(k * chunk560), audio.begin() + std::ptrdiff_t((k + 1) * chunk560));
        const auto mel = extractor.melSpectrogram(chunk);
        ASSERT_EQ(mel->shape()[2], 57);
        for (int64_t m = 0; m < 128; m += 9) {
            // Frames 9…64: the chunk's first 56 frames (its 57th is carried only).
            for (int64_t j = 0; j < 56; j += 5) ASSERT_EQ(call.mel[size_t(m * 65 + 9 + j)], (*mel)[m * 57 + j]) << k;
            // Frames 0…8: zeros after a reset, else the previous chunk's last 9 frames.
            for (int64_t j = 0; j < 9; ++j) {
                double expected = 0;
                if (k > 0) {
                    const std::vector<float> previous(audio.begin() + std::ptrdiff_t((k - 1) * chunk560), audio.begin() + std::ptrdiff_t(k * chunk560));
                    expected = (*extractor.melSpectrogram(previous))[m * 57 + 48 + j];
                }
                ASSERT_EQ(call.mel[size_t(m * 65 + j)], expected) << k << " " << j;
            }
        }
        // Caches: the fresh length cache holds 1; later ones are what the chunk before returned.
        EXPECT_EQ(call.channelStamp, k == 0 ? 0 : int(100 + k));
        EXPECT_EQ(call.lenValue, k == 0 ? 1 : int(100 + k));
    }
    recogniser->reset();
    feed(*recogniser, ramp(chunk560));
    const auto afterReset = models->calls().back();
    EXPECT_EQ(afterReset.lenValue, 1);
    EXPECT_EQ(afterReset.channelStamp, 0);
    EXPECT_EQ(afterReset.mel[0], 0);
}

TEST_F(NemotronRecogniserTest, AMissingLengthCacheOutputKeepsThePreviousOne) {
    NemotronModels::Options options;
    options.dropped = {"cache_len_out"};
    auto recogniser = loaded(options);
    feed(*recogniser, ramp(2 * chunk560));
    const auto calls = models->calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].lenValue, 1);
    EXPECT_EQ(calls[1].channelStamp, 101);
}

TEST_F(NemotronRecogniserTest, TokenTimesCountEncoderFramesSinceTheResetAcrossFinishes) {
    auto recogniser = loaded();
    models->setFrames([](int call) { return call == 2 ? std::vector<int>{0, 0, 0, 42, 0, 0, 0} : std::vector<int>(7, 0); });
    feed(*recogniser, ramp(3 * chunk560));
    auto timings = recogniser->getTokenTimings();
    ASSERT_EQ(timings.size(), 1u);
    EXPECT_NEAR(timings[0].startTime, 1.36, 1e-9);
    EXPECT_NEAR(timings[0].endTime, 1.44, 1e-9);
    EXPECT_EQ(timings[0].token, "\u2581n42");
    EXPECT_EQ(timings[0].tokenId, 42);
    EXPECT_EQ(timings[0].confidence, 1.0f);

    const auto [text, handed] = recogniser->finishWithTokenTimings();
    EXPECT_EQ(text, "n42");
    EXPECT_EQ(handed, timings);
    EXPECT_TRUE(recogniser->getTokenTimings().empty());
    // After the finish the stream goes on: 21 frames consumed.
    models->setFrames([](int) { return std::vector<int>{43, 0, 0, 0, 0, 0, 0}; });
    feed(*recogniser, ramp(chunk560));
    EXPECT_NEAR(recogniser->getTokenTimings().at(0).startTime, 21 * 0.08, 1e-9);
    recogniser->reset();
    feed(*recogniser, ramp(chunk560));
    EXPECT_NEAR(recogniser->getTokenTimings().at(0).startTime, 0.0, 1e-9);
    EXPECT_EQ(recogniser->processedChunks(), 1);
}

TEST_F(NemotronRecogniserTest, FinishDecodesOnePaddedChunkAndDropsTheRest) {
    auto recogniser = loaded();
    models->setFrames([](int call) { return std::vector<int>{call + 1, 0, 0, 0, 0, 0, 0}; });
    const auto audio = ramp(1600);
    recogniser->appendAudio(testing::monoBuffer(audio));
    EXPECT_EQ(recogniser->finish(), "n1");
    ASSERT_EQ(models->calls().size(), 1u);
    std::vector<float> padded = audio;
    padded.resize(chunk560, 0.0f);
    const auto mel = NemotronMelExtractor::english(128).melSpectrogram(padded);
    EXPECT_EQ(models->calls()[0].mel[9], (*mel)[0]);
    EXPECT_EQ(models->calls()[0].mel[size_t(3 * 65 + 9 + 30)], (*mel)[3 * 57 + 30]);
    EXPECT_EQ(recogniser->finish(), "");
    EXPECT_EQ(models->calls().size(), 1u);
    EXPECT_EQ(recogniser->finishWithTokenTimings().second.size(), 0u);

    recogniser->appendAudio(testing::monoBuffer(ramp(3 * chunk560)));
    EXPECT_EQ(recogniser->finish(), "n2");
    EXPECT_EQ(models->calls().size(), 2u);
    EXPECT_EQ(recogniser->pendingSampleCount(), 0u);
}

TEST_F(NemotronRecogniserTest, TheCallbackGetsTheRunningTranscriptAfterChunksWithTokens) {
    auto recogniser = loaded();
    models->setFrames([](int call) {
        if (call == 0) return std::vector<int>{11, 0, 12, 0, 0, 0, 0};
        if (call == 2) return std::vector<int>{0, 13, 500, 0, 0, 0, 0};
        return std::vector<int>(7, 0);
    });
    EXPECT_EQ(recogniser->process(testing::monoBuffer(ramp(3 * chunk560))), "");
    EXPECT_EQ(partials, (std::vector<std::string>{"n11 n12", "n11 n12 n13"}));
    const auto timings = recogniser->getTokenTimings();
    ASSERT_EQ(timings.size(), 4u);
    EXPECT_EQ(timings[3].tokenId, 500);
    EXPECT_EQ(timings[3].token, "");
    EXPECT_EQ(recogniser->getPartialTranscript(), "n11 n12 n13");
}

TEST_F(NemotronRecogniserTest, GreedyDecodingStopsAtTenSymbolsAndResolvesTiesToTheLowerIndex) {
    for (bool fused : {false, true}) {
        NemotronModels::Options options;
        options.fused = fused;
        auto recogniser = loaded(options);
        models->setFrames([](int) { return std::vector<int>{neverBlank, 3, tiedTokens, tiedBlank, 0, 0, 0}; });
        feed(*recogniser, ramp(chunk560));
        std::vector<int64_t> ids;
        for (const auto& t : recogniser->getTokenTimings()) ids.push_back(t.tokenId);
        EXPECT_EQ(ids, (std::vector<int64_t>{5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 3, 7, 1023})) << fused;
        // Steps: 10 at frame 0, 2 at frame 1, 2 at frame 2, 2 at frame 3, 1 for each of three blanks.
        EXPECT_EQ(recogniser->decoderModelCalls(), (fused ? 1 : 2) * 19) << fused;
        if (fused) {
            EXPECT_EQ(capture.log->messagesContaining("Loaded fused decoder_joint (B1) \u2014 merged inner-loop path enabled").size(), 1u);
        }
    }
}

TEST_F(NemotronRecogniserTest, AnEncoderWithoutFramesOnlyCountsTheChunk) {
    auto recogniser = loaded();
    models->setFrames([](int call) { return call == 0 ? std::vector<int>{} : std::vector<int>{6, 0, 0, 0, 0, 0, 0}; });
    feed(*recogniser, ramp(chunk560));
    EXPECT_EQ(recogniser->processedChunks(), 1);
    EXPECT_TRUE(partials.empty());
    feed(*recogniser, ramp(chunk560));
    EXPECT_NEAR(recogniser->getTokenTimings().at(0).startTime, 0.0, 1e-9);
}

TEST_F(NemotronRecogniserTest, MissingOutputsFailWithTheirMessagesAndTheChunkStaysBuffered) {
    struct Case {
        std::set<std::string> dropped;
        bool fused;
        std::string message;
    };
    const std::vector<Case> cases{
        {{"h_out"}, false, "Decoder failed"},
        {{"decoder_out"}, false, "Decoder failed"},
        {{"logits"}, false, "Joint failed"},
        {{"logits"}, true, "Fused decoder_joint failed"},
        {{"c_out"}, true, "Fused decoder_joint failed"},
    };
    for (const Case& c : cases) {
        NemotronModels::Options options;
        options.fused = c.fused;
        options.dropped = c.dropped;
        auto recogniser = loaded(options);
        models->setFrames([](int) { return std::vector<int>{8, 0, 0, 0, 0, 0, 0}; });
        try {
            feed(*recogniser, ramp(chunk560 + 10));
            ADD_FAILURE() << c.message;
        } catch (const ASRError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_EQ(recogniser->pendingSampleCount(), chunk560 + 10);
        EXPECT_EQ(recogniser->processedChunks(), 0);
        EXPECT_TRUE(partials.empty());
    }
    NemotronModels::Options noFrames;
    noFrames.dropped = {"encoded"};
    EXPECT_THROW(loaded(noFrames), ASRError);  // the probe needs the frames too
}

TEST_F(NemotronRecogniserTest, TheProbeRunsAFixedPatternThroughFreshCaches) {
    auto recogniser = loaded();
    const auto [mel, len] = models->probe();
    ASSERT_EQ(mel.size(), size_t(128 * 65));
    for (size_t i : {size_t(0), size_t(1), size_t(16), size_t(17), size_t(100), mel.size() - 1})
        EXPECT_FLOAT_EQ(float(mel[i]), float(i % 17) * 0.01f + 0.1f) << i;
    EXPECT_EQ(len, 1);
    // Its cache outputs are dropped: the first chunk still starts from fresh caches.
    feed(*recogniser, ramp(chunk560));
    EXPECT_EQ(models->calls().at(0).channelStamp, 0);
}

TEST_F(NemotronRecogniserTest, AnAllZeroProbeFailsTheLoad) {
    NemotronModels::Options options;
    options.zeroProbe = true;
    try {
        loaded(options);
        ADD_FAILURE();
    } catch (const ASRError& e) {
        EXPECT_EQ(e.kind(), ASRError::Kind::encoderInstantiationFailed);
        EXPECT_NE(e.message().find("Nemotron int8 encoder returned all-zero output on a load-time probe"), std::string::npos);
    }
}

TEST_F(NemotronRecogniserTest, CleanupDropsTheModels) {
    auto recogniser = loaded();
    recogniser->cleanup();
    EXPECT_EQ(capture.log->messagesContaining("StreamingNemotronAsrManager resources cleaned up").size(), 1u);
    EXPECT_EQ(recogniser->getPartialTranscript(), "");
    EXPECT_THROW(recogniser->finish(), ASRError);
    EXPECT_EQ(recogniser->displayName(), "Nemotron 0.6B (560ms)");
}

TEST(NemotronRecogniserHub, TheRequiredFilesAreDownloadedOnceAndADamagedBundleAgain) {
    testing::LogCapture capture;
    testing::ModelHubFixture f;
    NemotronModels::Options options;
    // The hub's catalogue lists a preprocessor and the fused network for this repository too.
    options.fused = true;
    // A case below a sub-path of its repository publishes its files under that sub-path.
    const fs::path published = f.hubRepository(Repo::nemotronStreaming560) / "nemotron_coreml_560ms";
    NemotronModels models(published, options);
    fs::copy(published / "decoder.mlmodelc", published / "preprocessor.mlmodelc", fs::copy_options::recursive);
    StreamingNemotronAsrManager recogniser(MLModelConfiguration{}, NemotronChunkSize::ms560);
    const fs::path root = f.models();
    auto load = [&] {
        f.run([&] {
            recogniser.loadModels(root, std::nullopt, {}, f.options());
            return 0;
        });
    };
    load();
    const fs::path folder = root / "nemotron-streaming/560ms";
    for (const char* file : {"encoder/encoder_int8.mlmodelc", "decoder.mlmodelc", "joint.mlmodelc", "tokenizer.json"})
        EXPECT_TRUE(fs::exists(folder / file)) << file;
    EXPECT_EQ(recogniser.displayName(), "Nemotron 0.6B (560ms)");
    const auto downloads = f.fileTargets().size();
    load();
    EXPECT_EQ(f.fileTargets().size(), downloads);
    testing::writeFile(folder / "joint.mlmodelc" / "coremldata.bin", "not a manifest");
    load();
    EXPECT_EQ(f.logged("First load failed: ").size(), 1u);
    EXPECT_GT(f.fileTargets().size(), downloads);
}

}  // namespace
}  // namespace teglo

namespace teglo {
namespace {

// Without a folder the recognisers look below the user's models directory: the end-of-utterance
// one below its own "parakeet-eou-streaming", so that name appears twice; Nemotron without a
// chunk size takes the 2240 ms repository.
TEST(StreamingDefaultFolders, LoadingWithoutAFolderLooksInTheModelsDirectory) {
    testing::LogCapture capture;
    testing::TestAudioFolder home;
    testing::ScopedEnvironment env;
    env.set("XDG_DATA_HOME", home.path().c_str());
    HFClient::setOfflineMode(true);
    const fs::path models = home.path() / "TegloAudio" / "Models";
    StreamingEouAsrManager eou(MLModelConfiguration{}, StreamingChunkSize::ms320);
    EXPECT_ANY_THROW(eou.loadModels());
    StreamingNemotronAsrManager nemotron;
    EXPECT_ANY_THROW(nemotron.loadModels());
    HFClient::setOfflineMode(false);
    for (const fs::path& folder : {models / "parakeet-eou-streaming" / "parakeet-eou-streaming" / "320ms", models / "nemotron-streaming" / "2240ms"})
        EXPECT_EQ(capture.log->messagesContaining("required models missing or incomplete at " + folder.string()).size(), 1u) << folder;
}

}  // namespace
}  // namespace teglo
