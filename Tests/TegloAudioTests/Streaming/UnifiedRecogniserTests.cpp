#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <numeric>

#include "../Support/LogCapture.hpp"
#include "../Support/ScopedEnvironment.hpp"
#include "../Support/ModelFolder.hpp"
#include "../Support/TestAudio.hpp"
#include "ScriptedStreamingModels.hpp"
#include "ScriptedUnifiedModels.hpp"
#include "Support/SyntheticCtcModels.hpp"
#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/Nemotron/StreamingNemotronAsrManager.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/StreamingAsrManagerFactory.hpp"
#include "TegloAudio/ASR/Parakeet/Unified/StreamingUnifiedAsrManager.hpp"
#include "TegloAudio/ASR/Parakeet/Unified/UnifiedAsrManager.hpp"
#include "TegloAudio/ModelNames.hpp"

namespace teglo {
namespace unified_recogniser_tests {

namespace fs = std::filesystem;
using DT = MLMultiArrayDataType;
using testing::feature;

using testing::unifiedNeverBlank;
using testing::UnifiedModels;

const UnifiedConfig preset1120(70, 7, 7);
const UnifiedConfig preset640(70, 7, 1);

std::vector<float> unifiedTone(size_t count, size_t offset = 0) {
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = 0.1f * std::sin(float(i + offset) * 0.03f) + 0.05f * std::sin(float(i + offset) * 0.71f);
    return samples;
}

template <class Fn>
void expectUnifiedError(Fn&& run, ASRError::Kind kind, const std::string& message = "") {
    try {
        run();
        ADD_FAILURE() << "no error";
    } catch (const ASRError& e) {
        EXPECT_EQ(e.kind(), kind);
        if (!message.empty()) {
            EXPECT_EQ(e.message(), message);
        }
    }
}

// MARK: - Configuration

TEST(UnifiedConfig, PresetsDeriveTheirWindowLatencyAndEncoderFileName) {
    struct Case {
        int64_t chunk, right, latencyMs, windowSamples, melFrames;
        const char* suffix;
    };
    for (const Case& c : {Case{13, 13, 2080, 122880, 769, "70_13_13"}, Case{7, 7, 1120, 107520, 673, "70_7_7"},
                          Case{2, 2, 320, 94720, 593, "70_2_2"}, Case{7, 1, 640, 99840, 625, "70_7_1"}}) {
        const UnifiedConfig config(70, c.chunk, c.right);
        EXPECT_EQ(config.latencyMs(), c.latencyMs) << c.suffix;
        EXPECT_EQ(config.windowSamples(), c.windowSamples) << c.suffix;
        EXPECT_EQ(UnifiedMelExtractor::forWindow(config, config.windowSamples()).totalFrames, c.melFrames) << c.suffix;
        EXPECT_EQ(config.contextSuffix(), c.suffix);
        EXPECT_EQ(config.chunkSamples(), c.chunk * 1280);
        EXPECT_EQ(config.rightSamples(), c.right * 1280);
        EXPECT_EQ(config.blankIdx, 1024);
        EXPECT_EQ(config.maxSymbolsPerFrame, 10);
        EXPECT_EQ(StreamingUnifiedAsrManager(std::nullopt, config).displayName(),
                  "Parakeet Unified 0.6B (" + std::to_string(c.latencyMs) + "ms)");
    }
    EXPECT_EQ(ModelNames::ParakeetUnified::streamingEncoderFile(UnifiedEncoderPrecision::int8, preset640.contextSuffix()),
              "parakeet_unified_encoder_streaming_70_7_1_int8.mlmodelc");
}

TEST(UnifiedConfig, ValuesWhoseDerivedQuantitiesCannotBeComputedAreRefused) {
    constexpr int64_t huge = std::numeric_limits<int64_t>::max() / 2;
    EXPECT_THROW(UnifiedConfig(huge, huge, huge), std::invalid_argument);
    EXPECT_THROW(UnifiedConfig(70, 13, 13, 16000, huge), std::invalid_argument);
    EXPECT_THROW(UnifiedConfig(70, huge / 1000, 0), std::invalid_argument);  // the latency's × 1000
    EXPECT_THROW(UnifiedConfig(70, 13, 13, 0), std::invalid_argument);
    auto spectrogram = std::make_shared<AudioMelSpectrogram>();
    EXPECT_THROW(UnifiedMelExtractor(spectrogram, 128, 0, 99840, 625), std::invalid_argument);
    EXPECT_THROW(UnifiedMelExtractor(nullptr, 128, 160, 99840, 625), std::invalid_argument);
    EXPECT_NO_THROW(UnifiedMelExtractor(spectrogram, 128, 160, 99840, 625));
}

TEST(UnifiedConfig, EncoderPrecisionRawValues) {
    EXPECT_EQ(daxel::allCases<UnifiedEncoderPrecision>(), (std::vector{UnifiedEncoderPrecision::int8, UnifiedEncoderPrecision::fp16}));
    EXPECT_EQ(daxel::parseEnum<UnifiedEncoderPrecision>("fp16"), UnifiedEncoderPrecision::fp16);
    for (const char* text : {"int16", "INT8", ""}) EXPECT_FALSE(daxel::parseEnum<UnifiedEncoderPrecision>(text).has_value()) << text;
}

// MARK: - Mel front end

TEST(UnifiedMelExtractor, BinsAreNormalisedOverTheValidFramesOnlyAndPaddingIsZero) {
    const UnifiedMelExtractor extractor = UnifiedMelExtractor::forWindow(preset1120, preset1120.windowSamples());
    ASSERT_EQ(extractor.totalFrames, 673);
    struct Case {
        int64_t validCount, validFrames;
    };
    // 17920 samples: the first window of the 1120 ms preset; 159: less than one hop; 320: two
    // frames; 160: one frame (divisor 1, every value 0); more than the window: capped.
    for (const Case& c : {Case{17920, 112}, Case{159, 0}, Case{320, 2}, Case{160, 1}, Case{200000, 673}}) {
        std::vector<float> window(size_t(preset1120.windowSamples()), 0.0f);
        const std::vector<float> audio = unifiedTone(size_t(std::min<int64_t>(c.validCount, preset1120.windowSamples())));
        std::copy(audio.begin(), audio.end(), window.begin());
        const auto [mel, length] = extractor.features(window, c.validCount);
        ASSERT_EQ(mel->shape(), (std::vector<int64_t>{1, 128, 673}));
        EXPECT_EQ(length->shape(), (std::vector<int64_t>{1}));
        EXPECT_EQ(length->dataType(), DT::int32);
        EXPECT_EQ((*length)[0], c.validFrames) << c.validCount;
        for (int64_t m = 0; m < 128; ++m) {
            double sum = 0, squares = 0;
            for (int64_t t = 0; t < c.validFrames; ++t) sum += (*mel)[m * 673 + t];
            const double mean = c.validFrames ? sum / double(c.validFrames) : 0;
            for (int64_t t = 0; t < c.validFrames; ++t) squares += std::pow((*mel)[m * 673 + t] - mean, 2);
            ASSERT_NEAR(mean, 0, 2e-3) << c.validCount << " bin " << m;
            if (c.validFrames > 2) {
                ASSERT_NEAR(squares / double(c.validFrames - 1), 1, 3e-3) << c.validCount << " bin " << m;
            }
            if (c.validFrames == 1) {
                ASSERT_EQ((*mel)[m * 673], 0) << m;
            }
            for (int64_t t = c.validFrames; t < 673; ++t) ASSERT_EQ((*mel)[m * 673 + t], 0) << c.validCount << " " << m << " " << t;
        }
    }
}

TEST(UnifiedMelExtractor, FeaturesAreTheSpectrogramsFramesBinByFrame) {
    const UnifiedMelExtractor extractor = UnifiedMelExtractor::forWindow(preset640, preset640.windowSamples());
    std::vector<float> window(99840, 0.0f);
    const auto audio = unifiedTone(30000);
    std::copy(audio.begin(), audio.end(), window.begin());
    const auto [mel, length] = extractor.features(window, 30000);
    AudioMelSpectrogram front(16000, 128, 512, 160, 400, 0.97f, 1, std::ldexp(1.0f, -24), AudioMelSpectrogram::LogFloorMode::additive, false);
    const auto flat = front.computeFlatTransposed(window, 0, AudioMelSpectrogram::PaddingMode::center, 625);
    const int64_t valid = 187;
    ASSERT_EQ((*length)[0], valid);
    // A bin's values keep their order and spacing: normalised = (raw − mean) / std.
    for (int64_t m : {0, 17, 127}) {
        const double raw0 = flat.mel[size_t(m)], raw1 = flat.mel[size_t(128 * 50 + m)], raw2 = flat.mel[size_t(128 * 120 + m)];
        const double n0 = (*mel)[m * 625], n1 = (*mel)[m * 625 + 50], n2 = (*mel)[m * 625 + 120];
        ASSERT_GT(std::abs(raw1 - raw0), 1e-3);
        EXPECT_NEAR((n2 - n0) / (n1 - n0), (raw2 - raw0) / (raw1 - raw0), 1e-3) << m;
        EXPECT_GT((n1 - n0) * (raw1 - raw0), 0) << m;
    }
}

TEST(UnifiedFeatureProviders, NamesAreToldApartByLengthAndFirstCharacter) {
    auto a = [] { return MLMultiArray::make({1}, DT::float32); };
    const auto mel = a(), melLength = a(), h = a(), c = a(), targets = a(), targetLength = a(), e = a(), d = a();
    const UnifiedEncoderFeatureProvider encoder(mel, melLength);
    const UnifiedDecoderFeatureProvider decoder(h, c, targets, targetLength);
    const UnifiedJointDecisionFeatureProvider joint(e, d);
    EXPECT_EQ(encoder.featureNames(), (std::set<std::string>{"mel", "mel_length"}));
    EXPECT_EQ(decoder.featureNames(), (std::set<std::string>{"targets", "target_length", "h_in", "c_in"}));
    EXPECT_EQ(joint.featureNames(), (std::set<std::string>{"encoder_step", "decoder_step"}));
    struct Case {
        const MLFeatureProvider& provider;
        const char* name;
        std::shared_ptr<MLMultiArray> expected;
    };
    for (const Case& k : std::vector<Case>{{encoder, "mel", mel}, {encoder, "abc", mel}, {encoder, "mel_length", melLength},
                                          {encoder, "", melLength}, {decoder, "targets", targets}, {decoder, "xxxxxxx", targets},
                                          {decoder, "h_in", h}, {decoder, "hxyz", h}, {decoder, "c_in", c}, {decoder, "zzzz", c},
                                          {decoder, "target_length", targetLength}, {decoder, "", targetLength},
                                          {joint, "encoder_step", e}, {joint, "e", e}, {joint, "decoder_step", d}, {joint, "", d},
                                          {joint, "x", d}})
        EXPECT_EQ(k.provider.featureValue(k.name)->multiArrayValue(), k.expected) << k.name;
}

// MARK: - Decoder

class UnifiedDecoderTest : public ::testing::Test {
protected:
    UnifiedRnntDecoder make(UnifiedModels::Options options = {}, UnifiedConfig config = {}) {
        options.withEncoder = false;
        models = std::make_unique<UnifiedModels>(folder.path(), config, options);
        return UnifiedRnntDecoder(MLModel::load(folder.path() / ModelNames::ParakeetUnified::decoderFile),
                                  MLModel::load(folder.path() / ModelNames::ParakeetUnified::jointDecisionFile), config);
    }
    /// An encoder output [1, 2, T] whose feature 0 holds `tokens`, laid out time-major so that
    /// only its strides say where a frame lies.
    static std::shared_ptr<MLMultiArray> encoded(const std::vector<int>& tokens) {
        const auto frames = int64_t(tokens.size());
        auto storage = std::make_shared<std::vector<float>>(size_t(2 * frames), 7.0f);
        for (int64_t t = 0; t < frames; ++t) (*storage)[size_t(2 * t)] = float(tokens[size_t(t)]);
        return std::shared_ptr<MLMultiArray>(new MLMultiArray(storage->data(), {1, 2, frames}, DT::float32, {2 * frames, 1, 2}),
                                             [storage](MLMultiArray* array) { delete array; });
    }
    static std::vector<std::pair<int64_t, int64_t>> tokensAndFrames(const std::vector<UnifiedRnntDecoder::Emission>& emissions) {
        std::vector<std::pair<int64_t, int64_t>> out;
        for (const auto& e : emissions) out.emplace_back(e.token, e.frame);
        return out;
    }
    testing::TestAudioFolder folder;
    std::unique_ptr<UnifiedModels> models;
};

TEST_F(UnifiedDecoderTest, TwoCallsOverASplitRangeGiveTheEmissionsOfOneCall) {
    // Token 9 repeats across the seam at frames 6 and 7: the second is no new token only if the
    // last token and the prediction state carry over.
    const auto frames = encoded({3, 0, 4, 4, 0, 0, 9, 9, 0, 12, 0, 0, 13, 0});
    auto whole = make();
    const auto once = whole.decode(*frames, {0, 14}, 100);
    auto split = make();
    auto twice = split.decode(*frames, {0, 7}, 100);
    const auto rest = split.decode(*frames, {7, 14}, 100);
    twice.insert(twice.end(), rest.begin(), rest.end());
    EXPECT_EQ(tokensAndFrames(once), (std::vector<std::pair<int64_t, int64_t>>{{3, 100}, {4, 102}, {9, 106}, {12, 109}, {13, 112}}));
    EXPECT_EQ(twice, once);
    EXPECT_EQ(split.lastToken(), 13);
    EXPECT_FLOAT_EQ(once[0].prob, 0.75f);
    EXPECT_FLOAT_EQ(once[1].prob, 0.25f);
}

TEST_F(UnifiedDecoderTest, AFrameThatNeverAnswersBlankYieldsTheSymbolLimitAndDecodingGoesOn) {
    struct Case {
        int64_t maxSymbols;
        size_t emissions;
        int jointCalls;
    };
    for (const Case& c : {Case{10, 11, 10 + 1 + 2}, Case{3, 4, 3 + 1 + 2}, Case{0, 0, 0}}) {
        UnifiedConfig config;
        config.maxSymbolsPerFrame = c.maxSymbols;
        auto decoder = make({}, config);
        const auto emissions = decoder.decode(*encoded({unifiedNeverBlank, 0, 8}), {0, 3}, 0);
        ASSERT_EQ(emissions.size(), c.emissions) << c.maxSymbols;
        EXPECT_EQ(models->jointCalls(), c.jointCalls) << c.maxSymbols;
        for (size_t i = 0; i + 1 < emissions.size(); ++i) EXPECT_EQ(emissions[i], (UnifiedRnntDecoder::Emission{5, 0, 0.75f}));
        if (c.emissions) {
            EXPECT_EQ(emissions.back(), (UnifiedRnntDecoder::Emission{8, 2, 0.25f}));
        }
    }
}

TEST_F(UnifiedDecoderTest, TheStateCarriesOverAndAResetStartsFromBlankWithZeroState) {
    auto decoder = make();
    decoder.decode(*encoded({3, 0, 4}), {0, 3}, 0);
    // Every run of the prediction network got the state the one before it returned; the stored
    // state is the one that went into the last run, so the next call re-runs it on token 4.
    auto calls = models->decoderCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].token, 1024);
    EXPECT_EQ(calls[0].h0, 0);
    EXPECT_EQ(calls[1].token, 3);
    EXPECT_EQ(calls[1].h0, 1);
    EXPECT_EQ(calls[2].token, 4);
    EXPECT_EQ(calls[2].c0, 4);
    decoder.decode(*encoded({0}), {0, 0}, 0);  // an empty range runs the network once
    calls = models->decoderCalls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[3].token, 4);
    EXPECT_EQ(calls[3].h0, 2);
    decoder.reset();
    decoder.decode(*encoded({0}), {0, 1}, 0);
    calls = models->decoderCalls();
    EXPECT_EQ(calls.back().token, 1024);
    EXPECT_EQ(calls.back().h0, 0);
    EXPECT_EQ(calls.back().c0, 0);
}

TEST_F(UnifiedDecoderTest, MissingOutputsAndBadRangesFailAndLeaveTheHypothesisAsItWas) {
    struct Case {
        std::set<std::string> dropped;
        std::string message;
    };
    for (const Case& c : {Case{{"decoder"}, "Unified decoder failed"}, Case{{"h_out"}, "Unified decoder failed"},
                          Case{{"c_out"}, "Unified decoder failed"}, Case{{"token_id"}, "Unified joint decision missing token_id"}}) {
        auto decoder = make({c.dropped, true, ""});
        expectUnifiedError([&] { decoder.decode(*encoded({3}), {0, 1}, 0); }, ASRError::Kind::processingFailed, c.message);
        EXPECT_EQ(decoder.lastToken(), 1024);
    }
    auto without = make({{"token_prob"}, true, ""});
    const auto emissions = without.decode(*encoded({3, 4}), {0, 2}, 0);
    ASSERT_EQ(emissions.size(), 2u);
    EXPECT_EQ(emissions[0].prob, 0.0f);

    auto decoder = make();
    decoder.decode(*encoded({3}), {0, 1}, 0);
    for (const UnifiedRnntDecoder::FrameRange range : {UnifiedRnntDecoder::FrameRange{2, 1}, {0, 4}, {-1, 1}, {4, 4}})
        expectUnifiedError([&] { decoder.decode(*encoded({3, 4, 5}), range, 0); }, ASRError::Kind::processingFailed);
    // Token 3 is still the last one: a frame of 3 gives nothing, a frame of 4 gives 4.
    EXPECT_EQ(tokensAndFrames(decoder.decode(*encoded({3, 4}), {0, 2}, 0)), (std::vector<std::pair<int64_t, int64_t>>{{4, 1}}));
}

// MARK: - Streaming recogniser

class UnifiedStreamingTest : public ::testing::Test {
protected:
    std::unique_ptr<StreamingUnifiedAsrManager> loaded(UnifiedConfig config = preset1120, UnifiedModels::Options options = {}) {
        models = std::make_unique<UnifiedModels>(folder.path(), config, options);
        auto recogniser = std::make_unique<StreamingUnifiedAsrManager>(MLModelConfiguration{}, config);
        recogniser->loadModels(folder.path());
        recogniser->setPartialTranscriptCallback([this](const std::string& text) { partials.push_back(text); });
        return recogniser;
    }
    static void feed(StreamingUnifiedAsrManager& recogniser, size_t count, size_t offset = 0) {
        recogniser.appendAudio(testing::monoBuffer(unifiedTone(count, offset)));
        recogniser.processBufferedAudio();
    }
    /// Global encoder frames of the timings (80 ms each).
    static std::vector<int64_t> framesOf(const std::vector<TokenTiming>& timings) {
        std::vector<int64_t> out;
        for (const auto& t : timings) out.push_back(std::llround(t.startTime / 0.08));
        return out;
    }
    static std::vector<int64_t> idsOf(const std::vector<TokenTiming>& timings) {
        std::vector<int64_t> out;
        for (const auto& t : timings) out.push_back(t.tokenId);
        return out;
    }
    static std::vector<int64_t> range(int64_t from, int64_t to) {
        std::vector<int64_t> out(size_t(to - from));
        std::iota(out.begin(), out.end(), from);
        return out;
    }
    testing::LogCapture capture;
    testing::TestAudioFolder folder;
    std::unique_ptr<UnifiedModels> models;
    std::vector<std::string> partials;
};

TEST_F(UnifiedStreamingTest, TheFirstWindowWaitsForItsChunkAndLookAheadThenEachChunkDecodesItsFrames) {
    auto recogniser = loaded();
    EXPECT_EQ(capture.log->messagesContaining("Parakeet Unified models loaded (latency 1120ms).").size(), 1u);
    feed(*recogniser, 17919);
    EXPECT_TRUE(models->encoderCalls().empty());
    feed(*recogniser, 1, 17919);
    ASSERT_EQ(models->encoderCalls().size(), 1u);
    EXPECT_EQ(models->encoderCalls()[0].melLength, 112);
    EXPECT_EQ(models->encoderCalls()[0].melFrames, 673);
    auto timings = recogniser->consumeTokenTimings();
    EXPECT_EQ(framesOf(timings), range(0, 7));
    EXPECT_EQ(idsOf(timings), range(1, 8));
    EXPECT_EQ(recogniser->getPartialTranscript(), "t1 t2 t3 t4 t5 t6 t7");
    ASSERT_EQ(partials.size(), 1u);
    EXPECT_EQ(partials[0], "t1 t2 t3 t4 t5 t6 t7");
    feed(*recogniser, 8960 - 1, 17920);
    EXPECT_EQ(models->encoderCalls().size(), 1u);
    feed(*recogniser, 1, 26879);
    timings = recogniser->consumeTokenTimings();
    EXPECT_EQ(framesOf(timings), range(7, 14));
    EXPECT_EQ(idsOf(timings), range(8, 15));
    EXPECT_TRUE(recogniser->consumeTokenTimings().empty());
}

TEST_F(UnifiedStreamingTest, ALongStreamDecodesEveryFrameOnceWithAFullWindowOfLeftContext) {
    for (const UnifiedConfig& config : {preset1120, preset640, UnifiedConfig(70, 2, 2), UnifiedConfig(70, 13, 13)}) {
        partials.clear();
        auto recogniser = loaded(config);
        const size_t total = 399360;  // 312 frames
        for (size_t at = 0; at < total; at += 320) {
            feed(*recogniser, 320, at);
            ASSERT_LE(recogniser->bufferedSampleCount(), size_t(config.windowSamples() + config.chunkSamples())) << config.contextSuffix();
        }
        const std::string text = recogniser->finish();
        const auto timings = recogniser->consumeTokenTimings();
        const int64_t frames = int64_t(std::ceil(double(total) / 160.0 / 8.0));
        EXPECT_EQ(framesOf(timings), range(0, frames)) << config.contextSuffix() << " " << timings.size() << " " << framesOf(timings).back();
        // Full windows decode local frames from 70 on: their tokens are 71, 72, ...
        const auto calls = models->encoderCalls();
        ASSERT_GT(calls.size(), 20u);
        EXPECT_EQ(calls[calls.size() - 2].melLength, int(config.windowSamples() / 160)) << config.contextSuffix();
        EXPECT_EQ(timings[size_t(frames / 2)].tokenId, 71 + (frames / 2) % config.chunkFrames) << config.contextSuffix();
        EXPECT_EQ(text, partials.back());
    }
}

TEST_F(UnifiedStreamingTest, FinishDecodesTheLookAheadHeldBackWithOneFinalWindow) {
    struct Case {
        size_t fed;
        std::vector<int64_t> framesAfterFinish;
        int melLengthOfFinal;
    };
    // Exactly at a window end the final window spans the same samples; a short tail is padded.
    for (const Case& c : {Case{17920, range(7, 14), 112}, Case{20000, range(7, 16), 125}, Case{9000, range(0, 7), 56}}) {
        auto recogniser = loaded();
        feed(*recogniser, c.fed);
        const size_t callsBefore = models->encoderCalls().size();
        recogniser->consumeTokenTimings();
        recogniser->finish();
        const auto calls = models->encoderCalls();
        ASSERT_EQ(calls.size(), callsBefore + 1) << c.fed;
        EXPECT_EQ(calls.back().melLength, c.melLengthOfFinal);
        for (int64_t m = 0; m < 128; m += 9)
            for (int64_t t = c.melLengthOfFinal; t < 673; t += 13) ASSERT_EQ(calls.back().mel[size_t(m * 673 + t)], 0.0f);
        EXPECT_EQ(framesOf(recogniser->consumeTokenTimings()), c.framesAfterFinish) << c.fed;
        // Finished: no further window, the same transcript.
        const std::string text = recogniser->getPartialTranscript();
        EXPECT_EQ(recogniser->finish(), text);
        recogniser->processBufferedAudio();
        EXPECT_EQ(models->encoderCalls().size(), callsBefore + 1);
    }
    auto empty = loaded();
    EXPECT_EQ(empty->finish(), "");
    EXPECT_TRUE(models->encoderCalls().empty());
}

TEST_F(UnifiedStreamingTest, AudioAfterAFinishStartsANewStreamThatIsTranscribed) {
    auto recogniser = loaded();
    feed(*recogniser, 17920);
    EXPECT_EQ(recogniser->finish(), "t1 t2 t3 t4 t5 t6 t7 t8 t9 t10 t11 t12 t13 t14");
    recogniser->consumeTokenTimings();
    models->setFrames([](int, int64_t frames) {
        std::vector<int> tokens(size_t(frames), 0);
        tokens[2] = 42;
        return tokens;
    });
    feed(*recogniser, 17920);
    EXPECT_EQ(framesOf(recogniser->consumeTokenTimings()), (std::vector<int64_t>{2}));
    EXPECT_EQ(recogniser->getPartialTranscript(), "t42");
    EXPECT_EQ(recogniser->finish(), "t42");
}

TEST_F(UnifiedStreamingTest, TimingsOfOneFrameAreShortenedToTheNextStartAndTakenOnce) {
    auto recogniser = loaded();
    models->setFrames([](int call, int64_t frames) {
        std::vector<int> tokens(size_t(frames), 0);
        if (call == 0) tokens[6] = unifiedNeverBlank;
        if (call == 1) tokens[7] = 9;
        return tokens;
    });
    feed(*recogniser, 17920);
    const auto first = recogniser->consumeTokenTimings();
    ASSERT_EQ(first.size(), 10u);
    for (size_t i = 0; i + 1 < first.size(); ++i) {
        EXPECT_DOUBLE_EQ(first[i].startTime, 0.48);
        EXPECT_DOUBLE_EQ(first[i].endTime, 0.48) << i;  // shortened to the next start, never below its own
    }
    EXPECT_NEAR(first.back().endTime, 0.56, 1e-12);
    EXPECT_EQ(first.back().confidence, 0.75f);
    feed(*recogniser, 8960, 17920);
    const auto words = recogniser->consumeWordTimings();
    ASSERT_EQ(words.size(), 1u);
    EXPECT_TRUE(recogniser->consumeTokenTimings().empty());
}

TEST_F(UnifiedStreamingTest, UnloadedOrFailingModelsStopTheOperationWithTheirError) {
    StreamingUnifiedAsrManager bare(std::nullopt, preset640);
    EXPECT_EQ(bare.mlConfiguration().computeUnits, MLComputeUnits::cpuAndNeuralEngine);
    EXPECT_TRUE(bare.mlConfiguration().allowLowPrecisionAccumulationOnGPU);
    bare.appendAudio(testing::monoBuffer(unifiedTone(4800), 48000));
    EXPECT_EQ(bare.bufferedSampleCount(), 1600u);
    expectUnifiedError([&] { bare.processBufferedAudio(); }, ASRError::Kind::notInitialized);
    expectUnifiedError([&] { bare.finish(); }, ASRError::Kind::notInitialized);
    EXPECT_EQ(bare.getPartialTranscript(), "");

    for (const char* output : {"encoder", "encoder_length"}) {
        auto recogniser = loaded(preset1120, {{output}, true, ""});
        recogniser->appendAudio(testing::monoBuffer(unifiedTone(17920)));
        expectUnifiedError([&] { recogniser->processBufferedAudio(); }, ASRError::Kind::processingFailed,
                       "Unified encoder failed to produce output");
    }

    UnifiedModels::Options noEncoder;
    noEncoder.withEncoder = false;
    models = std::make_unique<UnifiedModels>(folder.path() / "empty", preset640, noEncoder);
    StreamingUnifiedAsrManager missing(MLModelConfiguration{}, preset640);
    EXPECT_ANY_THROW(missing.loadModels(folder.path() / "empty"));
    EXPECT_EQ(capture.log->messagesContaining("int8 unified encoder failed to load. On some A-series chips").size(), 1u);
    expectUnifiedError([&] { missing.finish(); }, ASRError::Kind::notInitialized);
}

TEST_F(UnifiedStreamingTest, ResetStartsANewStreamOnTheSameModelsAndCleanupDropsThem) {
    auto recogniser = loaded();
    feed(*recogniser, 30000);
    recogniser->reset();
    EXPECT_EQ(recogniser->getPartialTranscript(), "");
    EXPECT_EQ(recogniser->bufferedSampleCount(), 0u);
    EXPECT_TRUE(recogniser->consumeTokenTimings().empty());
    const size_t before = models->decoderCalls().size();
    feed(*recogniser, 17920);
    EXPECT_EQ(framesOf(recogniser->consumeTokenTimings()), range(0, 7));
    const auto first = models->decoderCalls().at(before);
    EXPECT_EQ(first.token, 1024);
    EXPECT_EQ(first.h0, 0);
    recogniser->cleanup();
    EXPECT_EQ(capture.log->messagesContaining("StreamingUnifiedAsrManager resources cleaned up").size(), 1u);
    expectUnifiedError([&] { recogniser->processBufferedAudio(); }, ASRError::Kind::notInitialized);
}

// MARK: - Custom vocabulary segments

class UnifiedVocabularyTest : public UnifiedStreamingTest {
protected:
    void configure(StreamingUnifiedAsrManager& recogniser) {
        env.set("XDG_DATA_HOME", (folder.path() / "data").c_str());
        const fs::path ctcFolder = CtcModels::defaultCacheDirectory(CtcModelVariant::ctc110m);
        ctc.writeFolder(ctcFolder);
        const CustomVocabularyContext vocabulary({CustomVocabularyTerm("Mar")}, 0.5f, -12.0f, 0.52f, 0.54f, 3);
        recogniser.configureVocabularyBoosting(vocabulary, CtcModels::loadDirect(ctcFolder, CtcModelVariant::ctc110m));
    }
    /// "t1 t2 ... tn" for the ids.
    static std::string tokenText(const std::vector<int64_t>& ids) {
        std::string text;
        for (int64_t id : ids) text += (text.empty() ? "t" : " t") + std::to_string(id);
        return text;
    }
    testing::ScopedEnvironment env;
    testing::SyntheticCtcModels ctc{"unified-vocabulary"};
};

TEST_F(UnifiedVocabularyTest, WaitingTokensShowAtOnceAndSegmentsOfFifteenSecondsAreHandedOverAtAWordStart) {
    auto recogniser = loaded();
    // One word every eighth frame of each window's chunk, so words keep coming.
    models->setFrames([](int, int64_t frames) {
        std::vector<int> tokens(static_cast<size_t>(frames), 0);
        for (int64_t t = 0; t < frames; ++t) tokens[size_t(t)] = int(t + 1);
        return tokens;
    });
    feed(*recogniser, 17920);
    configure(*recogniser);
    EXPECT_EQ(capture.log->messagesContaining("Vocabulary boosting configured with 1 terms").size(), 1u);
    // The text decoded before stays; what comes after waits but shows at once.
    EXPECT_EQ(recogniser->getPartialTranscript(), tokenText(range(1, 8)));
    feed(*recogniser, 8960, 17920);
    EXPECT_EQ(recogniser->getPartialTranscript(), tokenText(range(1, 15)));
    EXPECT_EQ(recogniser->vocabularyAudioCount(), 8960u);

    // Past 15 s of gathered audio a segment is cut before the last word start; only its audio
    // from 1 s before the first waiting token on is kept.
    for (size_t at = 26880; at < 26880 + 240000; at += 8960) feed(*recogniser, 8960, at);
    const size_t kept = recogniser->vocabularyAudioCount();
    EXPECT_LT(kept, 240000u);
    EXPECT_GE(kept, 16000u);
    const std::string text = recogniser->finish();
    EXPECT_EQ(recogniser->vocabularyAudioCount(), 0u);  // the forced step hands over everything
    EXPECT_EQ(text.substr(0, 21), "t1 t2 t3 t4 t5 t6 t7 ");
    EXPECT_EQ(text, recogniser->getPartialTranscript());
    // Every decoded word reached the transcript once (the tone holds no vocabulary term).
    EXPECT_EQ(std::count(text.begin(), text.end(), ' ') + 1, int64_t(recogniser->consumeTokenTimings().size()));
}

TEST_F(UnifiedVocabularyTest, WithoutWaitingTokensTheKeptAudioNeverPassesAWindow) {
    auto recogniser = loaded();
    models->setFrames([](int, int64_t frames) { return std::vector<int>(static_cast<size_t>(frames), 0); });
    configure(*recogniser);
    for (size_t at = 0; at < 400000; at += 8960) {
        feed(*recogniser, 8960, at);
        ASSERT_LE(recogniser->vocabularyAudioCount(), size_t(preset1120.windowSamples()));
    }
    EXPECT_EQ(recogniser->finish(), "");
    recogniser->reset();
    EXPECT_EQ(recogniser->vocabularyAudioCount(), 0u);
}


TEST(UnifiedVocabularySegments, TheCutFallsBeforeTheLastWordStart) {
    auto timings = [](std::vector<std::string> texts) {
        std::vector<TokenTiming> out;
        for (size_t i = 0; i < texts.size(); ++i) out.push_back({texts[i], int64_t(i), 0.1 * double(i), 0.1 * double(i) + 0.08, 1});
        return out;
    };
    struct Case {
        std::vector<std::string> texts;
        bool force;
        std::optional<size_t> cut;
    };
    for (const Case& c : {Case{{" hel", "lo", " wor", "ld"}, false, 2}, Case{{" hel", "lo", " wor", "ld"}, true, 4},
                          Case{{"a", "b", "c"}, false, std::nullopt}, Case{{"a", "b", "c"}, true, 3},
                          Case{{" one", "two"}, false, std::nullopt}, Case{{}, true, std::nullopt}, Case{{}, false, std::nullopt},
                          Case{{"x", " y"}, false, 1}})
        EXPECT_EQ(StreamingUnifiedAsrManager::vocabSegmentCut(timings(c.texts), c.force), c.cut) << c.texts.size() << c.force;

    const auto local = StreamingUnifiedAsrManager::segmentLocalTimings(
        {{" a", 1, 0.9, 1.0, 0.5f}, {" b", 2, 1.96, 2.04, 0.6f}, {"c", 3, 2.0, 2.08, 0.7f}}, 2.0);
    ASSERT_EQ(local.size(), 1u);
    EXPECT_EQ(local[0], (TokenTiming{"c", 3, 0.0, 0.08000000000000007, 0.7f}));
    const auto clamped = StreamingUnifiedAsrManager::segmentLocalTimings({{" a", 1, 2.0, 1.5, 0.5f}}, 2.0);
    EXPECT_EQ(clamped[0].endTime, 0.0);

    struct Join {
        const char* segment;
        std::optional<std::string> rescored;
        const char* appended;
    };
    for (const Join& j : {Join{" hel lo", "Hello", " Hello"}, Join{" hel lo", " Hello", " Hello"}, Join{"hel lo", "Hello", "Hello"},
                          Join{" hel lo", std::nullopt, " hel lo"}, Join{" a", "", " "}})
        EXPECT_EQ(StreamingUnifiedAsrManager::segmentFinalText(j.segment, j.rescored), j.appended) << j.segment;
}

TEST_F(UnifiedStreamingTest, TheInt8EncoderStaysOffTheGpuAndTheDecoderAndJointRunOnTheCpu) {
    struct Case {
        UnifiedEncoderPrecision precision;
        MLComputeUnits requested, encoder;
    };
    for (const Case& c : {Case{UnifiedEncoderPrecision::int8, MLComputeUnits::all, MLComputeUnits::cpuAndNeuralEngine},
                          Case{UnifiedEncoderPrecision::int8, MLComputeUnits::cpuAndGPU, MLComputeUnits::cpuAndGPU},
                          Case{UnifiedEncoderPrecision::fp16, MLComputeUnits::all, MLComputeUnits::all}}) {
        UnifiedModels::Options options;
        options.encoderFile = ModelNames::ParakeetUnified::streamingEncoderFile(c.precision, preset640.contextSuffix());
        models = std::make_unique<UnifiedModels>(folder.path(), preset640, options);
        MLModelConfiguration requested;
        requested.computeUnits = c.requested;
        StreamingUnifiedAsrManager recogniser(requested, preset640, c.precision);
        recogniser.loadModels(folder.path());
        const auto units = models->loadUnits();
        EXPECT_EQ(units.at("encoder"), c.encoder) << int(c.precision) << " " << int(c.requested);
        EXPECT_EQ(units.at("decoder"), MLComputeUnits::cpuOnly);
        EXPECT_EQ(units.at("joint"), MLComputeUnits::cpuOnly);
    }
}

// MARK: - Offline recogniser

TEST(UnifiedBatchLayout, WindowsOfJustUnderFifteenSecondsOverlapByTwo) {
    const UnifiedBatchLayout layout{UnifiedConfig(70, 13, 13)};
    EXPECT_EQ(layout.windowSamples(), 239360);
    EXPECT_EQ(layout.overlapSamples(), 32000);
    EXPECT_EQ(layout.strideSamples(), 207360);
    struct Case {
        int64_t total;
        std::vector<int64_t> starts;
    };
    for (const Case& c : {Case{0, {}}, Case{1, {0}}, Case{239360, {0}}, Case{239361, {0, 207360}}, Case{240000, {0, 207360}},
                          Case{446720, {0, 207360}}, Case{446721, {0, 207360, 414720}}, Case{480000, {0, 207360, 414720}},
                          Case{654080, {0, 207360, 414720}}, Case{654081, {0, 207360, 414720, 622080}}})
        EXPECT_EQ(layout.chunkStarts(c.total), c.starts) << c.total;
    EXPECT_THROW(UnifiedBatchLayout(UnifiedConfig(70, 13, 13, 16000, 0)), std::invalid_argument);
}

TEST(UnifiedOfflineTimings, TimingsSkipUnknownIdsEndAtTheNextStartAndAtTheClipsEnd) {
    const std::unordered_map<int64_t, std::string> vocabulary{{1, "\u2581a"}, {2, "b"}, {3, "\u2581c"}};
    struct Case {
        std::vector<WindowToken> tokens;
        std::optional<double> clip;
        std::vector<TokenTiming> expected;
    };
    const std::vector<Case> cases{
        {{{1, 0, 0.5f, 0}, {9, 1, 0.5f, 0}, {2, 2, 0.6f, 0}}, std::nullopt, {{" a", 1, 0, 0.08, 0.5f}, {"b", 2, 0.16, 0.24, 0.6f}}},
        // Same frame: the first ends where it starts; the clip's end caps the last.
        {{{1, 5, 0.5f, 0}, {3, 5, 0.7f, 0}}, 0.43, {{" a", 1, 0.4, 0.4, 0.5f}, {" c", 3, 0.4, 0.43, 0.7f}}},
        // A last token starting after the clip's end keeps its start as end.
        {{{3, 10, 0.7f, 0}}, 0.5, {{" c", 3, 0.8, 0.8, 0.7f}}},
        {{}, 1.0, {}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto timings = UnifiedAsrManager::tokenTimings(cases[i].tokens, 0.08, vocabulary, cases[i].clip);
        ASSERT_EQ(timings.size(), cases[i].expected.size()) << i;
        for (size_t k = 0; k < timings.size(); ++k) {
            EXPECT_EQ(timings[k].token, cases[i].expected[k].token) << i;
            EXPECT_EQ(timings[k].tokenId, cases[i].expected[k].tokenId) << i;
            EXPECT_NEAR(timings[k].startTime, cases[i].expected[k].startTime, 1e-12) << i;
            EXPECT_NEAR(timings[k].endTime, cases[i].expected[k].endTime, 1e-12) << i << " " << k;
            EXPECT_EQ(timings[k].confidence, cases[i].expected[k].confidence) << i;
        }
    }
}

class UnifiedOfflineTest : public UnifiedStreamingTest {
protected:
    std::unique_ptr<UnifiedAsrManager> offline(UnifiedModels::Options options = {}) {
        if (options.encoderFile.empty()) options.encoderFile = ModelNames::ParakeetUnified::offlineEncoderInt8File;
        models = std::make_unique<UnifiedModels>(folder.path(), UnifiedConfig(), options);
        auto recogniser = std::make_unique<UnifiedAsrManager>(MLModelConfiguration{}, UnifiedConfig());
        recogniser->loadModels(folder.path());
        recogniser->setPartialTranscriptCallback([this](const std::string& text) { partials.push_back(text); });
        return recogniser;
    }
};

TEST_F(UnifiedOfflineTest, WindowsArePaddedToFifteenSecondsAndTheirSeamsMergedSoEachWordAppearsOnce) {
    auto recogniser = offline();
    EXPECT_EQ(capture.log->messagesContaining("Parakeet Unified offline models loaded (15 s window, 2 s overlap).").size(), 1u);
    // Window 0 holds words at frames 10, 100 and 170; window 1 (from frame 162) sees frame 170
    // again at its local frame 8 and a new word at 192.
    models->setFrames([](int call, int64_t frames) {
        std::vector<int> tokens(static_cast<size_t>(frames), 0);
        if (call % 2 == 0) tokens[10] = 11, tokens[100] = 101, tokens[170] = 171;
        if (call % 2 == 1) tokens[8] = 171, tokens[30] = 193;
        return tokens;
    });
    const auto result = recogniser->transcribeWithTimings(unifiedTone(239361 + 20000));
    const auto calls = models->encoderCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].melFrames, 1501);
    EXPECT_EQ(calls[0].melLength, 1496);
    EXPECT_EQ(calls[1].melLength, (32001 + 20000) / 160);
    for (int64_t m = 0; m < 128; m += 11)
        for (int64_t t = calls[1].melLength; t < 1501; t += 17) ASSERT_EQ(calls[1].mel[size_t(m * 1501 + t)], 0.0f);
    EXPECT_EQ(result.text, "t11 t101 t171 t193");
    EXPECT_EQ(framesOf(result.tokenTimings), (std::vector<int64_t>{10, 100, 170, 192}));
    EXPECT_EQ(recogniser->transcribe(unifiedTone(239361 + 20000)), "t11 t101 t171 t193");
}

TEST_F(UnifiedOfflineTest, FinishTranscribesTheBufferedAudioOnceAndProcessingGivesNothingBefore) {
    UnifiedAsrManager bare;
    EXPECT_EQ(bare.displayName(), "Parakeet Unified 0.6B (offline 15s batch)");
    EXPECT_EQ(bare.mlConfiguration().computeUnits, MLComputeUnits::cpuAndNeuralEngine);
    expectUnifiedError([&] { bare.finish(); }, ASRError::Kind::notInitialized);
    expectUnifiedError([&] { bare.transcribe(unifiedTone(100)); }, ASRError::Kind::notInitialized);

    auto recogniser = offline();
    EXPECT_EQ(recogniser->finish(), "");
    EXPECT_EQ(partials, (std::vector<std::string>{""}));
    EXPECT_TRUE(models->encoderCalls().empty());
    for (size_t at = 0; at < 48000; at += 320) {
        recogniser->appendAudio(testing::monoBuffer(unifiedTone(320, at)));
        recogniser->processBufferedAudio();
    }
    EXPECT_EQ(recogniser->getPartialTranscript(), "");
    EXPECT_TRUE(models->encoderCalls().empty());
    EXPECT_EQ(partials.size(), 1u);
    const std::string text = recogniser->finish();
    EXPECT_EQ(models->encoderCalls().size(), 1u);
    EXPECT_EQ(models->encoderCalls()[0].melLength, 300);
    EXPECT_EQ(text.substr(0, 9), "t1 t2 t3 ");
    EXPECT_EQ(recogniser->getPartialTranscript(), text);
    EXPECT_EQ(partials.back(), text);
    EXPECT_EQ(recogniser->bufferedSampleCount(), 0u);
    recogniser->reset();
    EXPECT_EQ(recogniser->getPartialTranscript(), "");
    recogniser->cleanup();
    EXPECT_EQ(capture.log->messagesContaining("UnifiedAsrManager resources cleaned up").size(), 1u);
    expectUnifiedError([&] { recogniser->finish(); }, ASRError::Kind::notInitialized);
}

TEST_F(UnifiedOfflineTest, AnEncoderWithoutOutputFailsTheFinishAndKeepsTheAudio) {
    for (const char* output : {"encoder", "encoder_length"}) {
        UnifiedModels::Options options;
        options.dropped = {output};
        auto recogniser = offline(options);
        partials.clear();
        recogniser->appendAudio(testing::monoBuffer(unifiedTone(16000)));
        expectUnifiedError([&] { recogniser->finish(); }, ASRError::Kind::processingFailed, "Unified encoder failed to produce output");
        EXPECT_EQ(recogniser->bufferedSampleCount(), 16000u);
        EXPECT_TRUE(partials.empty());
    }
}

// MARK: - Factory

TEST(StreamingFactory, EveryVariantMakesItsOwnRecogniserWithItsChunkSetting) {
    using V = StreamingModelVariant;
    namespace C = StreamingModelVariants;
    EXPECT_EQ(C::eouChunkSize(V::parakeetEou320ms), StreamingChunkSize::ms320);
    EXPECT_EQ(C::eouChunkSize(V::nemotron2240ms), std::nullopt);
    EXPECT_EQ(C::nemotronChunkSize(V::nemotron560ms), NemotronChunkSize::ms560);
    EXPECT_EQ(C::nemotronChunkSize(V::parakeetEou160ms), std::nullopt);
    EXPECT_EQ(C::unifiedConfig(V::parakeetUnified640ms), UnifiedConfig(70, 7, 1));
    EXPECT_EQ(C::unifiedConfig(V::parakeetUnified320ms), UnifiedConfig(70, 2, 2));
    EXPECT_EQ(C::unifiedConfig(V::parakeetUnifiedOffline15s), std::nullopt);
    for (const V variant : C::allCases()) {
        const auto first = C::createManager(variant);
        const auto second = C::createManager(variant);
        ASSERT_TRUE(first && second);
        EXPECT_NE(first.get(), second.get());
        EXPECT_EQ(first->getPartialTranscript(), "") << C::rawValue(variant);
        switch (C::engineFamily(variant)) {
            case C::EngineFamily::parakeetEou: EXPECT_NE(dynamic_cast<StreamingEouAsrManager*>(first.get()), nullptr); break;
            case C::EngineFamily::nemotron: EXPECT_NE(dynamic_cast<StreamingNemotronAsrManager*>(first.get()), nullptr); break;
            case C::EngineFamily::parakeetUnified:
                if (const auto config = C::unifiedConfig(variant)) {
                    auto* unified = dynamic_cast<StreamingUnifiedAsrManager*>(first.get());
                    ASSERT_NE(unified, nullptr);
                    EXPECT_EQ(unified->config(), *config);
                    EXPECT_EQ(unified->encoderPrecision(), UnifiedEncoderPrecision::int8);
                    EXPECT_EQ(unified->displayName(), C::displayName(variant));
                    // The configuration given is the platform's default, not the recogniser's own.
                    EXPECT_EQ(unified->mlConfiguration(), MLModelConfiguration{});
                } else {
                    auto* offline = dynamic_cast<UnifiedAsrManager*>(first.get());
                    ASSERT_NE(offline, nullptr);
                    EXPECT_EQ(offline->config(), UnifiedConfig(70, 13, 13));
                    EXPECT_EQ(offline->mlConfiguration(), MLModelConfiguration{});
                }
                break;
        }
    }
    MLModelConfiguration cpu;
    cpu.computeUnits = MLComputeUnits::cpuOnly;
    auto* made = dynamic_cast<StreamingNemotronAsrManager*>(C::createManager(V::nemotron1120ms, cpu).release());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->mlConfiguration(), cpu);
    delete made;
}

}  // namespace unified_recogniser_tests
}  // namespace teglo
