#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "DaxelCore/Support/Cancellation.hpp"
#include "LuxTtsTestSupport.hpp"
#include "TegloAudio/Shared/AudioConverter.hpp"
#include "TegloAudio/TTS/LuxTts/G2p/LuxTtsG2p.hpp"
#include "TegloAudio/TTS/LuxTts/LuxTtsManager.hpp"

namespace teglo {
namespace luxtts_manager_tests {

using testing::luxFailureOf;

const std::string notInitialized = "LuxTTS is not initialized. Call initialize() first.";

/// A tone on 10 ms windows of 48 kHz, with digital silences where `gaps` (start and length in ms) say.
std::vector<float> toneWithGaps(std::size_t count, std::vector<std::pair<int, int>> gaps) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) samples[i] = 0.5f * std::sin(0.07f * static_cast<float>(i));
    for (const auto& [from, length] : gaps)
        for (std::size_t i = static_cast<std::size_t>(from) * 48; i < static_cast<std::size_t>(from + length) * 48 && i < count; ++i)
            samples[i] = 0;
    return samples;
}

class LuxTtsManagerTest : public testing::LuxTtsStoreFixture {
protected:
    LuxTtsManagerTest() {
        // The pad, "a", a space, a comma, a full stop and the phonemes of "hello, world".
        testing::writeFile(fixture.hubRepository(Repo::luxtts) / "tokens.txt",
                           "_\t0\na\t1\n \t2\n,\t3\n.\t4\nh\t5\n\u0259\t6\nl\t7\n\u02C8\t8\no\t9\n\u028A\t10\n"
                           "w\t11\n\u025C\t12\n\u02D0\t13\nd\t14\n");
    }
    std::filesystem::path prompt(std::size_t samples) {
        const auto file = home.path() / ("prompt-" + std::to_string(samples) + ".wav");
        std::vector<float> tone(samples);
        for (std::size_t i = 0; i < samples; ++i) tone[i] = 0.3f * std::sin(0.3f * static_cast<float>(i));
        const auto bytes = AudioWAV::data(tone, 24000, false);
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file;
    }
    void initialize() {
        fixture.run([&] { manager.initialize({}, fixture.options()); });
    }
    static std::vector<int64_t> ids(std::size_t count, int64_t id = 1) { return std::vector<int64_t>(count, id); }
    LuxTtsSynthesisResult speak(const std::vector<int64_t>& target, std::size_t promptSamples, std::size_t promptTokens,
                                int64_t maxRedraws = 3, int64_t allowance = 0, uint64_t seed = 7) {
        return manager.synthesizeTokenIds(target, prompt(promptSamples), ids(promptTokens), 1.0f, seed, maxRedraws, allowance);
    }

    LuxTtsManager manager{fixture.models(), "gpu"};
};

TEST_F(LuxTtsManagerTest, EntriesNeedInitializeButTheConverterDoesNot) {
    EXPECT_FALSE(manager.isAvailable());
    EXPECT_EQ(luxFailureOf([&] { speak(ids(5), 24000, 5); }), notInitialized);
    EXPECT_EQ(luxFailureOf([&] { manager.synthesize("Hello.", prompt(24000), "Hello."); }), notInitialized);
    EXPECT_EQ(luxFailureOf([&] { manager.synthesizePhonemes("a", prompt(24000), "a"); }), notInitialized);
    const auto g2p = manager.englishG2p();
    EXPECT_EQ(manager.englishG2p(), g2p) << "kept";

    initialize();
    initialize();
    EXPECT_TRUE(manager.isAvailable());
    EXPECT_EQ(loads["TextEncoder"], 1);
    EXPECT_EQ(fixture.logged("LuxTTS ready (variant: gpu)").size(), 1u);
    manager.cleanup();
    EXPECT_FALSE(manager.isAvailable());
    EXPECT_EQ(luxFailureOf([&] { speak(ids(5), 24000, 5); }), notInitialized);
    EXPECT_EQ(manager.englishG2p(), g2p) << "kept across cleanup";
    const auto downloads = fixture.targets().size();
    initialize();
    EXPECT_EQ(loads["TextEncoder"], 2);
    EXPECT_EQ(fixture.targets().size(), downloads) << "the files stay on disk";
}

TEST(LuxTtsManager, ExtraPausesAreSpreadEvenly) {
    struct Case { int64_t allowance; std::vector<double> positions; };
    const Case cases[] = {{0, {}}, {-2, {}}, {2, {0.25, 0.75}}, {3, {1.0 / 6, 0.5, 5.0 / 6}}};
    for (const auto& c : cases) EXPECT_EQ(LuxTtsManager::evenPausePositions(c.allowance), c.positions) << c.allowance;
}

TEST_F(LuxTtsManagerTest, PromptFilesAndTheirLength) {
    initialize();
    const std::string warning = "LuxTTS prompt is ";
    speak(ids(30), 120000, 100);
    EXPECT_TRUE(fixture.logged(warning).empty());
    const auto result = speak(ids(30), 175200, 100);
    EXPECT_EQ(result.promptFrames, 469) << "the model sees only the first 5 s";
    EXPECT_EQ(fixture.logged("LuxTTS prompt is 7.3 s; only the first 5.0 s condition the model while the whole transcript "
                             "sets the duration ratio \u2014 trim the clip and transcript to match").size(), 1u);

    const auto missing = home.path() / "missing.wav";
    const auto failure = luxFailureOf([&] { manager.synthesizeTokenIds(ids(5), missing, ids(5)); });
    EXPECT_EQ(failure.rfind("LuxTTS prompt audio invalid: cannot load " + missing.string() + ": ", 0), 0u) << failure;
    EXPECT_GT(failure.size(), ("LuxTTS prompt audio invalid: cannot load " + missing.string() + ": ").size());
}

TEST_F(LuxTtsManagerTest, ShortInputIsOnePassAndLongInputThreeSpans) {
    initialize();
    const auto one = speak(ids(30), 24000, 20);
    EXPECT_EQ(one.generatedFrames, 141);
    EXPECT_EQ(one.samples.size(), 71680u);
    EXPECT_EQ(one.redraws, 0);
    EXPECT_TRUE(fixture.logged("LuxTTS continuation synthesis").empty());

    firstNoise.clear();
    const auto calls = vocoderCalls.load();
    const auto spans = speak(ids(300), 51072, 50, 3, 0, 1000);   // 200 prompt frames, 4 a token
    EXPECT_EQ(fixture.logged("LuxTTS continuation synthesis: 300 target tokens in 3 balanced spans (\u2264 102 tokens each)").size(), 1u);
    EXPECT_EQ(vocoderCalls - calls, 3);
    EXPECT_EQ(spans.promptFrames, 200);
    EXPECT_EQ(spans.generatedFrames, 1200) << "each span of 100 tokens at 4 frames a token";
    EXPECT_EQ(spans.featuresLength, 1400);
    EXPECT_EQ(spans.sampleRate, 48000);
    EXPECT_EQ(spans.samples.size(), 3u * 399u * 512u - 2u * 1440u) << "untrimmed tones joined by two cross-fades";
    ASSERT_EQ(firstNoise.size(), 3u);
    for (uint64_t k = 0; k < 3; ++k)
        EXPECT_EQ(firstNoise[k], LuxTtsSolver::gaussianNoise(1, 1000 + 64 * k)[0]) << "span " << k;
}

TEST_F(LuxTtsManagerTest, SpansAreTrimmedToTheirSpeechBeforeTheyAreJoined) {
    initialize();
    // Every pass: 200 ms of silence, the tone, 300 ms of silence (4256 ms in all).
    vocoderAudio = [](int64_t bucket) { return toneWithGaps(static_cast<std::size_t>(bucket) * 512, {{0, 200}, {3956, 1000}}); };
    const auto result = speak(ids(300), 51072, 50);
    // Speech runs over windows 20 to 396 of 480 samples; a 1440-sample margin stays on each cut side.
    const std::size_t first = 396 * 480 + 1440, middle = first - (20 * 480 - 1440), last = 399 * 512 - (20 * 480 - 1440);
    EXPECT_EQ(result.samples.size(), first + middle + last - 2 * 1440);
    EXPECT_EQ(result.samples.front(), 0.0f) << "the first span keeps its lead-in";
    EXPECT_EQ(result.samples.back(), 0.0f) << "the last span keeps its tail";
}

TEST_F(LuxTtsManagerTest, SpuriousPausesAreDrawnAgain) {
    initialize();
    struct Case {
        std::string name;
        std::vector<bool> gapped;   // per vocoder call; the last entry repeats
        int64_t maxRedraws, allowance;
        std::vector<int64_t> target;
        int calls;
        int64_t redraws, residual;
        std::vector<std::string> logged;
    };
    const std::string again = "LuxTTS span 1/1: 1 spurious pause(s) beyond the 0 the text allows; re-drawing (attempt ";
    const Case cases[] = {
        {"clean", {false}, 3, 0, ids(30), 1, 0, 0, {}},
        {"clean on the second draw", {true, true, false}, 3, 0, ids(30), 3, 2, 0, {again + "1)", again + "2)"}},
        {"never clean", {true}, 2, 0, ids(30), 3, 2, 1,
         {again + "2)", "LuxTTS span 1/1: 1 spurious pause(s) remain after 2 re-draws; keeping the cleanest pass"}},
        {"no re-draws allowed", {true}, 0, 0, ids(30), 1, 0, 1, {}},
        {"an allowed extra pause", {true}, 3, 1, ids(30), 1, 0, 0, {}},
        {"a comma accounts for it", {true}, 3, 0, [] { auto t = ids(30); t[15] = 3; return t; }(), 1, 0, 0, {}},
        {"a final stop does not", {true, false}, 3, 0, [] { auto t = ids(30); t[29] = 4; return t; }(), 2, 1, 0, {again + "1)"}},
    };
    for (const auto& c : cases) {
        int call = 0;
        vocoderAudio = [&](int64_t bucket) {
            const bool gap = c.gapped[std::min<std::size_t>(static_cast<std::size_t>(call++), c.gapped.size() - 1)];
            return toneWithGaps(static_cast<std::size_t>(bucket) * 512, gap ? std::vector<std::pair<int, int>>{{300, 100}}
                                                                              : std::vector<std::pair<int, int>>{});
        };
        std::vector<std::size_t> before;
        for (const auto& line : c.logged) before.push_back(fixture.logged(line).size());
        const auto spuriousBefore = fixture.logged("spurious pause").size();
        const auto result = speak(c.target, 24000, 20, c.maxRedraws, c.allowance);
        EXPECT_EQ(call, c.calls) << c.name;
        EXPECT_EQ(result.redraws, c.redraws) << c.name;
        EXPECT_EQ(result.residualPauses, c.residual) << c.name;
        for (std::size_t i = 0; i < c.logged.size(); ++i)
            EXPECT_EQ(fixture.logged(c.logged[i]).size() - before[i], 1u) << c.name << ": " << c.logged[i];
        if (c.logged.empty()) {
            EXPECT_EQ(fixture.logged("spurious pause").size(), spuriousBefore) << c.name;
        }
    }
}

TEST_F(LuxTtsManagerTest, PromptsThatLeaveNoRoomFailBeforeAnyPass) {
    initialize();
    const auto calls = vocoderCalls.load();
    const auto failure = luxFailureOf([&] { speak(ids(10), 24000, 250); });
    EXPECT_EQ(failure, "LuxTTS input exceeds the fixed CoreML shape bucket: prompt yields 0.4 mel frames per token "
                       "(plausible \u2264 12) at speed 1.0, leaving spans of 5 tokens (minimum 8); trim prompt silence or "
                       "check that the transcript matches the clip");
    const auto slow = luxFailureOf([&] { speak(ids(120), 120000, 10); });   // 46.9 frames a token
    EXPECT_EQ(slow.rfind("LuxTTS input exceeds the fixed CoreML shape bucket: prompt yields 46.9 mel frames per token", 0), 0u)
        << slow;
    EXPECT_EQ(vocoderCalls, calls);

    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(manager.synthesizeTokenIds(ids(30), prompt(24000), ids(20), 1.0f, 1, 3, 0, stop.get_token()),
                 daxel::CancellationError);
    EXPECT_EQ(vocoderCalls, calls);
}

TEST_F(LuxTtsManagerTest, TextAndPhonemeEntries) {
    initialize();
    const auto spoken = manager.synthesize("Hello, world.", prompt(24000), "Hello world");
    EXPECT_GT(spoken.samples.size(), 0u);
    EXPECT_EQ(spoken.sampleRate, 48000);
    const auto phonemes = manager.synthesizePhonemes("a a a, a a", prompt(24000), "a a a a, a");
    EXPECT_EQ(phonemes.generatedFrames, 94) << "ten prompt ids for 94 frames, ten target ids";
}

}  // namespace luxtts_manager_tests
}  // namespace teglo
