// espeak-ng speech through the multilingual recogniser on every decode path. The scripted encoder
// makes a token of every frame with sound in it and, on the stream's first such frame, the
// language tag of the voice first; so every path must give the same tokens, the voice's language
// and timings that lie on the speech.

#include <gtest/gtest.h>

#include <atomic>

#include "../Support/TestAudio.hpp"
#include "ScriptedMultilingualRecogniser.hpp"
#include "TegloAudio/Shared/AudioConverter.hpp"

namespace teglo::multilingual_speech_tests {
namespace {

using Models = testing::ScriptedMultilingualModels;

class MultilingualSpeechTest : public testing::ScriptedMultilingualTest {
protected:
    static void SetUpTestSuite() {
        audio = new testing::TestAudioFolder();
        audio->run("espeak-ng -v en -w en.wav 'The quick brown fox jumps over the lazy dog, twice.'");
        audio->run("espeak-ng -v fr -w fr.wav 'Le petit chat dort sur le canap\u00e9 pr\u00e8s de la fen\u00eatre.'");
    }
    static void TearDownTestSuite() {
        delete audio;
        audio = nullptr;
    }

    /// The voice's tag on the first loud frame of a stream (before its word), then a word per
    /// loud frame.
    void speakWithTag(int64_t tag) {
        tagged = false;
        models.frameCode = [this, tag](const MLArrayMap&, int64_t t, bool loud) {
            if (!loud) return 0.0;
            const double word = 11.0 + static_cast<double>(t);
            if (tagged.exchange(true)) return word;
            return 1.0 + static_cast<double>(tag) + 100.0 * word;
        };
    }

    struct Result {
        std::string text;
        std::vector<TokenTiming> timings;
        std::optional<std::string> language;
    };
    Result recognise(const std::set<std::string>& path, const std::vector<float>& speech, size_t buffer) {
        auto recogniser = load(path);
        tagged = false;  // the warm-up's frames of zeros count as sound
        if (buffer == 0) {
            recogniser->process(speech);
        } else {
            for (size_t at = 0; at < speech.size(); at += buffer)
                recogniser->process(std::vector<float>(speech.begin() + static_cast<std::ptrdiff_t>(at),
                                                       speech.begin() + static_cast<std::ptrdiff_t>(std::min(speech.size(), at + buffer))));
        }
        auto [text, timings] = recogniser->finishWithTokenTimings();
        return {std::move(text), std::move(timings), recogniser->lastDecodeStats().detectedLanguage};
    }

    static testing::TestAudioFolder* audio;
    std::atomic<bool> tagged{false};
};

testing::TestAudioFolder* MultilingualSpeechTest::audio = nullptr;

TEST_F(MultilingualSpeechTest, EveryDecodePathHearsTheSameWordsTheVoicesLanguageAndTimesOnTheSpeech) {
    struct Path {
        const char* name;
        std::set<std::string> models;
    };
    const std::vector<Path> paths{{"B3+B1", {"decoder_joint_noencproj"}},
                                  {"B2", {"decoder_joint_argmax"}},
                                  {"B1", {"decoder_joint"}},
                                  {"bare pair", {"decoder", "joint"}},
                                  {"speculative K 4", {"decoder", "joint", "joint_noencproj_batched"}}};
    for (const auto& [voice, tag] : std::vector<std::pair<std::string, int64_t>>{{"en", Models::tagEn}, {"fr", Models::tagFr}}) {
        const auto speech = AudioConverter().resampleAudioFile(audio->file(voice + ".wav"));
        ASSERT_GT(speech.size(), 16000u) << voice;
        std::optional<Result> reference;
        for (const auto& path : paths) {
            for (const auto& [how, buffer, tripleStageOff] :
                 std::vector<std::tuple<const char*, size_t, bool>>{{"20 ms buffers", 320, false}, {"one call", 0, false}, {"one call, no prefetch", 0, true}}) {
                env.set("TEGLOAUDIO_DISABLE_TRIPLE_STAGE", tripleStageOff ? "1" : nullptr);
                speakWithTag(tag);
                const Result result = recognise(path.models, speech, buffer);
                const std::string label = voice + ", " + path.name + ", " + how;
                EXPECT_EQ(result.language, voice) << label;
                if (!reference) {
                    reference = result;
                    continue;
                }
                EXPECT_EQ(result.text, reference->text) << label;
                EXPECT_EQ(result.timings, reference->timings) << label;
            }
        }
        env.set("TEGLOAUDIO_DISABLE_TRIPLE_STAGE", nullptr);
        // A word for most of the speech's 80 ms frames, and each on sound.
        const auto& timings = reference->timings;
        ASSERT_GT(timings.size(), speech.size() / 1280 / 3) << voice;
        EXPECT_LE(timings.size(), speech.size() / 1280 + 7) << voice;
        for (const auto& timing : timings) {
            const auto from = static_cast<size_t>(std::max(0.0, timing.startTime - 0.08) * 16000);
            const auto to = std::min(speech.size(), static_cast<size_t>((timing.endTime + 0.08) * 16000));
            ASSERT_LT(from, to) << voice << " " << timing.startTime;
            EXPECT_GT(testing::rms(std::span(speech).subspan(from, to - from)), 1e-4) << voice << " token at " << timing.startTime;
        }
        // The quiet stretch after the last word holds no token.
        size_t lastSound = speech.size();
        while (lastSound > 0 && std::abs(speech[lastSound - 1]) < 1e-3f) --lastSound;
        EXPECT_LE(timings.back().startTime, static_cast<double>(lastSound) / 16000 + 0.16) << voice;
    }
}

}  // namespace
}  // namespace teglo::multilingual_speech_tests
