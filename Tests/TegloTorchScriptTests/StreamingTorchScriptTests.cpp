#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <numeric>

#include "Support/TorchScriptParakeet.hpp"
#include "Support/TorchScriptStreaming.hpp"
#include "TegloTorchScriptTests/DemoProgram.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/EOU/StreamingEouAsrManager.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/Nemotron/StreamingNemotronAsrManager.hpp"
#include "TegloAudio/Shared/AudioConverter.hpp"
#include "TegloAudioTests/Support/ScopedEnvironment.hpp"
#include "TegloAudioTests/Support/TestAudio.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using testing::bufferOf;
using testing::fileText;
using testing::runDemo;
using testing::writeFloatWav;
using testing::TorchScriptStreaming;

/// espeak-ng speech at 16 kHz followed by 4 s of silence (room for the debounce of 1280 ms chunks).
const std::vector<float>& speech() {
    static const std::vector<float> samples = [] {
        testing::TestAudioFolder folder;
        std::vector<float> s = AudioConverter().resampleAudioFile(folder.speech());
        s.resize(s.size() + 64000, 0.0f);
        return s;
    }();
    return samples;
}

/// Feeds the audio in 20 ms buffers, running the chunk loop after each.
template <class Recogniser>
void feedIn20msBuffers(Recogniser& recogniser, std::span<const float> samples) {
    for (size_t at = 0; at < samples.size(); at += 320) {
        recogniser.appendAudio(bufferOf(samples.subspan(at, std::min<size_t>(320, samples.size() - at))));
        recogniser.processBufferedAudio();
    }
}

std::vector<int64_t> consecutiveRuns(int64_t first, size_t count) {
    std::vector<int64_t> ids(count);
    for (size_t i = 0; i < count; ++i) ids[i] = TorchScriptStreaming::runToken(first + int64_t(i));
    return ids;
}

std::string textOf(const std::vector<int64_t>& ids) {
    std::string text;
    for (int64_t id : ids) text += (text.empty() ? "w" : " w") + std::to_string(id);
    return text;
}

class EouTorchScriptTest : public ::testing::TestWithParam<StreamingChunkSize> {
protected:
    static void SetUpTestSuite() { TorchScript::install(); }
    void SetUp() override {
        const StreamingChunkSize size = GetParam();
        const int melPerFrame = size == StreamingChunkSize::ms160 ? 4 : 8;
        TorchScriptStreaming::writeEouFolder(folder.path(), melPerFrame, int(StreamingChunkSizes::validOutputLen(size)),
                                             int(StreamingChunkSizes::preCacheSize(size)));
    }
    std::unique_ptr<StreamingEouAsrManager> loaded() {
        auto recogniser = std::make_unique<StreamingEouAsrManager>(MLModelConfiguration{}, GetParam(), 1280);
        recogniser->loadModels(folder.path());
        return recogniser;
    }
    testing::TestAudioFolder folder;
};

TEST_P(EouTorchScriptTest, SpeechIn20msBuffersGivesTheTokensOfOnePieceAndTheStreamCarriesOn) {
    auto streamed = loaded();
    std::vector<std::string> partials;
    streamed->setPartialCallback([&](const std::string& text) { partials.push_back(text); });
    feedIn20msBuffers(*streamed, speech());
    const auto timestamps = streamed->getTokenTimestampsMs();
    const auto raw = streamed->getRawTokenStrings();
    ASSERT_GE(raw.size(), 3u) << "the speech should hold several voiced runs";
    const auto expectedIds = consecutiveRuns(1, raw.size());
    for (size_t i = 0; i < raw.size(); ++i) EXPECT_EQ(raw[i], "\u2581w" + std::to_string(expectedIds[i])) << i;
    EXPECT_TRUE(std::is_sorted(timestamps.begin(), timestamps.end()));
    EXPECT_EQ(std::adjacent_find(timestamps.begin(), timestamps.end()), timestamps.end());
    EXPECT_EQ(partials.back(), textOf(expectedIds));
    // The trailing silence ends the utterance, after the debounce.
    EXPECT_TRUE(streamed->eouDetected());
    ASSERT_EQ(streamed->getEouTimestampsMs().size(), 1u);
    EXPECT_GE(streamed->getEouTimestampsMs()[0], timestamps.back() + 1280);

    auto whole = loaded();
    whole->process(bufferOf(speech()));
    EXPECT_EQ(whole->getTokenTimestampsMs(), timestamps);
    EXPECT_EQ(whole->getRawTokenStrings(), raw);
    EXPECT_EQ(whole->getEouTimestampsMs(), streamed->getEouTimestampsMs());

    // After a finish the stream goes on: the runs keep their count and the times their origin.
    EXPECT_EQ(streamed->finish(), textOf(expectedIds));
    const int64_t streamEnd = int64_t(speech().size() / 16);
    feedIn20msBuffers(*streamed, speech());
    const auto again = streamed->getTokenTimestampsMs();
    ASSERT_EQ(again.size(), timestamps.size());
    EXPECT_GT(again.front(), timestamps.back());
    EXPECT_GE(again.front(), streamEnd - 200);
    EXPECT_EQ(streamed->getRawTokenStrings().front(), "\u2581w" + std::to_string(TorchScriptStreaming::runToken(int64_t(raw.size()) + 1)));

    // After a reset both start again.
    streamed->reset();
    feedIn20msBuffers(*streamed, speech());
    EXPECT_EQ(streamed->getTokenTimestampsMs(), timestamps);
    EXPECT_EQ(streamed->getRawTokenStrings(), raw);
}

TEST_P(EouTorchScriptTest, TheFusedNetworkDecodesTheSameWithHalfTheCalls) {
    auto reference = loaded();
    reference->process(bufferOf(speech()));
    testing::ScopedEnvironment env;
    env.set("TEGLO_EOU_FUSED", "1");
    auto fused = loaded();
    fused->process(bufferOf(speech()));
    EXPECT_EQ(fused->getRawTokenStrings(), reference->getRawTokenStrings());
    EXPECT_EQ(fused->getTokenTimestampsMs(), reference->getTokenTimestampsMs());
    EXPECT_EQ(fused->decoderModelCalls() * 2, reference->decoderModelCalls());
}

INSTANTIATE_TEST_SUITE_P(ChunkSizes, EouTorchScriptTest,
                         ::testing::Values(StreamingChunkSize::ms160, StreamingChunkSize::ms320, StreamingChunkSize::ms1280));

class NemotronTorchScriptTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TorchScript::install(); }
    std::unique_ptr<StreamingNemotronAsrManager> loaded(bool fused = false) {
        const fs::path path = folder.path() / (fused ? "fused" : "separate");
        if (!fs::exists(path)) TorchScriptStreaming::writeNemotronFolder(path, fused);
        auto recogniser = std::make_unique<StreamingNemotronAsrManager>(MLModelConfiguration{}, NemotronChunkSize::ms560);
        recogniser->loadModels(path);
        return recogniser;
    }
    static std::vector<int64_t> idsOf(const std::vector<TokenTiming>& timings) {
        std::vector<int64_t> ids;
        for (const auto& t : timings) ids.push_back(t.tokenId);
        return ids;
    }
    testing::TestAudioFolder folder;
};

TEST_F(NemotronTorchScriptTest, SpeechIn20msBuffersGivesTheTokensOfOnePieceAndTheStreamCarriesOn) {
    auto streamed = loaded();
    std::vector<std::string> partials;
    streamed->setPartialTranscriptCallback([&](const std::string& text) { partials.push_back(text); });
    feedIn20msBuffers(*streamed, speech());
    const auto timings = streamed->getTokenTimings();
    ASSERT_GE(timings.size(), 3u);
    const auto expectedIds = consecutiveRuns(1, timings.size());
    EXPECT_EQ(idsOf(timings), expectedIds);
    for (size_t i = 1; i < timings.size(); ++i) EXPECT_GT(timings[i].startTime, timings[i - 1].startTime);
    EXPECT_EQ(partials.back(), textOf(expectedIds));

    auto whole = loaded();
    whole->process(bufferOf(speech()));
    EXPECT_EQ(whole->getTokenTimings(), timings);

    auto fused = loaded(true);
    fused->process(bufferOf(speech()));
    EXPECT_EQ(fused->getTokenTimings(), timings);
    EXPECT_EQ(fused->decoderModelCalls() * 2, whole->decoderModelCalls());
    // The cost figures: one encoder call per chunk beside the decoding steps, timed inside the
    // chunk time.
    const StreamingDecodeStats stats = whole->decodeStats();
    EXPECT_EQ(stats.chunks, whole->processedChunks());
    EXPECT_EQ(stats.audioSamples, stats.chunks * 8960);
    EXPECT_EQ(stats.modelCalls, stats.chunks + whole->decoderModelCalls());
    EXPECT_GT(stats.modelSeconds, 0);
    EXPECT_GE(stats.chunkSeconds, stats.modelSeconds);

    // Finish decodes the rest as one padded chunk and hands the timings over; the stream goes on.
    const auto [text, handed] = streamed->finishWithTokenTimings();
    EXPECT_EQ(text, textOf(idsOf(handed)));
    EXPECT_GE(handed.size(), timings.size());
    const double streamSeconds = double(speech().size() / 8960 + 1) * 0.56;
    feedIn20msBuffers(*streamed, speech());
    const auto again = streamed->getTokenTimings();
    ASSERT_EQ(again.size(), timings.size());
    EXPECT_NEAR(again.front().startTime - timings.front().startTime, streamSeconds, 1e-9);
    EXPECT_EQ(again.front().tokenId, TorchScriptStreaming::runToken(int64_t(handed.size()) + 1));

    streamed->reset();
    feedIn20msBuffers(*streamed, speech());
    EXPECT_EQ(streamed->getTokenTimings(), timings);
}

TEST(StreamingAsrDemo, StreamsAWavFileAndPrintsPartialAndFinalTextAndTheFigures) {
    testing::TestAudioFolder folder;
    folder.speech();
    folder.run("sox speech.wav -r 16000 padded.wav pad 0 4");  // 4 s of silence after the speech
    const std::string wav = folder.file("padded.wav");
    TorchScriptStreaming::writeNemotronFolder(folder.path() / "nemotron");
    const std::string out = runDemo("--variant nemotron-560ms --models '" + (folder.path() / "nemotron").string() + "' --wav '" + wav +
                                        "' --bench",
                                    folder.path() / "errors.txt");
    const std::string errors = fileText(folder.path() / "errors.txt");
    EXPECT_NE(errors.find("Nemotron 0.6B (560ms) loaded from"), std::string::npos) << errors;
    EXPECT_NE(errors.find("partial: w1"), std::string::npos) << errors;
    EXPECT_NE(out.find("final: w1 w2 w3"), std::string::npos) << out;
    for (const char* figure : {"bench: decode loop ", "bench: model forward ", "bench: real-time factor "})
        EXPECT_NE(out.find(figure), std::string::npos) << out;

    TorchScriptStreaming::writeEouFolder(folder.path() / "eou", 4, 2, 16);
    const std::string eou = runDemo("--variant parakeet-eou-160ms --models '" + (folder.path() / "eou").string() + "' --wav '" + wav + "'",
                                    folder.path() / "errors.txt");
    EXPECT_NE(eou.find("end of utterance: w1 w2 w3"), std::string::npos) << eou;
    EXPECT_NE(eou.find("final: w1 w2 w3"), std::string::npos) << eou;

    for (const char* bad : {"--variant parakeet-eou-640ms --models x --wav y", "--variant nemotron-560ms --models x",
                            "--variant parakeet-unified-320ms --models x --wav y"}) {
        const std::string command = std::string(STREAMING_ASR_DEMO) + " " + bad + " >/dev/null 2>&1";
        EXPECT_NE(std::system(command.c_str()), 0) << bad;
    }
}


TEST(StreamingAsrDemo, HelpAndAnUnknownVariantListTheVariants) {
    testing::TestAudioFolder folder;
    const std::string help = runDemo("--help", folder.path() / "errors.txt");
    const std::string unknown = std::string(STREAMING_ASR_DEMO) + " --variant parakeet-eou-999ms --models x --wav y 2>'" +
                                (folder.path() / "unknown.txt").string() + "'";
    EXPECT_NE(std::system(unknown.c_str()), 0);
    const std::string refused = fileText(folder.path() / "unknown.txt");
    EXPECT_NE(refused.find("unknown variant parakeet-eou-999ms; the variants are:"), std::string::npos) << refused;
    for (const auto variant : StreamingModelVariants::allCases()) {
        const std::string name(StreamingModelVariants::rawValue(variant));
        EXPECT_NE(help.find("  " + name + "  ("), std::string::npos) << name << "\n" << help;
        EXPECT_NE(refused.find("  " + name + "  ("), std::string::npos) << name << "\n" << refused;
    }
}

TEST(StreamingAsrDemo, MultilingualPrintsTheSegmentWithItsLanguageAndTheFigures) {
    testing::TestAudioFolder folder;
    folder.speech();
    folder.run("sox speech.wav -r 16000 padded.wav pad 0 2");
    const std::string wav = folder.file("padded.wav");
    const std::string models = (folder.path() / "multilingual").string();
    TorchScriptStreaming::writeMultilingualFolder(models);
    const std::string out = runDemo("--multilingual '" + models + "' --wav '" + wav + "' --bench", folder.path() / "errors.txt");
    const std::string errors = fileText(folder.path() / "errors.txt");
    EXPECT_NE(errors.find("multilingual recogniser (560ms) loaded from"), std::string::npos) << errors;
    EXPECT_NE(errors.find("partial: w1"), std::string::npos) << errors;
    EXPECT_NE(out.find("segment [en]: w1 w2 w3"), std::string::npos) << out;
    for (const char* figure : {"bench: features ", "bench: wall ", "bench: real-time factor ", "bench: blank spans "})
        EXPECT_NE(out.find(figure), std::string::npos) << out;

    // The French prompt makes the encoder announce French.
    const std::string french = runDemo("--multilingual '" + models + "' --language fr --wav '" + wav + "'", folder.path() / "errors.txt");
    EXPECT_NE(french.find("segment [fr]: w1 w2 w3"), std::string::npos) << french;
    // A vocabulary is read and biases the logits; the joint's margins keep the words.
    std::ofstream(folder.file("terms.txt")) << "w12\nw7\n";
    const std::string biased =
        runDemo("--multilingual '" + models + "' --vocabulary '" + folder.file("terms.txt") + "' --wav '" + wav + "'", folder.path() / "errors.txt");
    EXPECT_NE(biased.find("segment [en]: w1 w2 w3"), std::string::npos) << biased << fileText(folder.path() / "errors.txt");

    for (const std::string bad : {"--multilingual x", "--multilingual x --wav y --variant nemotron-560ms", "--variant nemotron-560ms --models x --wav y --language fr"}) {
        const std::string command = std::string(STREAMING_ASR_DEMO) + " " + bad + " >/dev/null 2>&1";
        EXPECT_NE(std::system(command.c_str()), 0) << bad;
    }
}

TEST(StreamingAsrDemo, SlidingWindowPrintsTentativeAndFinalTextAndTheFigures) {
    testing::TestAudioFolder folder;
    testing::TorchScriptParakeetV3::writeFolder(folder.path() / "parakeet");
    // 5 s: tokens 300, 1200 and 4000 held for one frame each; one flush window.
    writeFloatWav(folder.path() / "tokens.wav", testing::TorchScriptParakeetV3::audio(80000, {{3, 300}, {20, 1200}, {40, 4000}}));
    const std::string out = runDemo("--sliding-window --models '" + (folder.path() / "parakeet").string() + "' --wav '" +
                                        folder.file("tokens.wav") + "' --bench",
                                    folder.path() / "errors.txt");
    const std::string errors = fileText(folder.path() / "errors.txt");
    EXPECT_NE(errors.find("sliding window loaded from"), std::string::npos) << errors;
    // 5 s of audio is too little context to confirm: the window's text is tentative.
    EXPECT_NE(errors.find("tentative: w300 w1200 w4000"), std::string::npos) << errors;
    EXPECT_NE(out.find("final: w300 w1200 w4000"), std::string::npos) << out;
    for (const char* figure : {"bench: 1 windows, 5.00 s of audio", "bench: ", "real-time factor "})
        EXPECT_NE(out.find(figure), std::string::npos) << out;
    for (const char* bad : {"--sliding-window --variant nemotron-560ms --models x --wav y",
                            "--sliding-window --models x --vocabulary v --wav y", "--variant nemotron-560ms --models x --wav y --ctc-models c"}) {
        const std::string command = std::string(STREAMING_ASR_DEMO) + " " + bad + " >/dev/null 2>&1";
        EXPECT_NE(std::system(command.c_str()), 0) << bad;
    }
}

}  // namespace
}  // namespace teglo
