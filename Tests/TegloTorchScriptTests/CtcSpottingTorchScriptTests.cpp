#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../TegloAudioTests/Support/TestAudio.hpp"
#include "Support/TorchScriptCtc.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcKeywordSpotter.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcTokenizer.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using testing::SyntheticCtcModels;

/// espeak-ng's speech of a sentence as 16 kHz mono samples.
std::vector<float> spokenSentence(testing::TestAudioFolder& audio) {
    audio.fromSpeech("speech.f32", "-r 16000 -c 1 -b 32 -e floating-point -t raw");
    std::ifstream in(audio.file("speech.f32"), std::ios::binary);
    std::vector<float> samples;
    float s;
    while (in.read(reinterpret_cast<char*>(&s), sizeof s)) samples.push_back(s);
    return samples;
}

class CtcSpottingOnTorchScript : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TorchScript::install(); }
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("teglo-ctc-torch-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        testing::TorchScriptCtc::writeFolder(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

TEST_F(CtcSpottingOnTorchScript, ATermIsFoundInFortySecondsOfSpeechWhereItIsVoicedTheSameInOneCallAsPerWindow) {
    testing::TestAudioFolder audio;
    const auto sentence = spokenSentence(audio);
    ASSERT_GT(sentence.size(), 16000u);
    ASSERT_LT(sentence.size(), 5u * 16000u);

    // The sentence at 2 s, 18 s and 32 s: inside the first, second and third window, clear of
    // the seconds the windows share.
    const std::vector<size_t> placements{2 * 16000, 18 * 16000, 32 * 16000};
    std::vector<float> samples(40 * 16000, 0.0f);
    for (size_t at : placements) std::copy(sentence.begin(), sentence.end(), samples.begin() + long(at));

    const CtcModels models = CtcModels::loadDirect(folder_, CtcModelVariant::ctc110m);
    const CtcKeywordSpotter spotter(models, static_cast<int64_t>(models.vocabulary.size()));
    const auto tokenizer = CtcTokenizer::load(folder_);
    const CustomVocabularyTerm term("Mar", std::nullopt, std::nullopt, std::nullopt, tokenizer->encode("Mar"));
    ASSERT_EQ(term.ctcTokenIds(), (std::vector<int64_t>{SyntheticCtcModels::voicedToken}));
    const CustomVocabularyContext vocabulary({term}, 0.5f, -12.0f, 0.52f, 0.54f, 3);

    const auto whole = spotter.spotKeywordsWithLogProbs(samples, vocabulary, std::nullopt);
    const auto ranges = CtcKeywordSpotter::windowRanges(static_cast<int64_t>(samples.size()));
    ASSERT_EQ(ranges.size(), 3u);
    EXPECT_EQ(whole.totalFrames, 188 + 163 + 176 - 25);

    // Every window on its own: its detections sit on voiced frames of its audio, and the
    // whole call has each of them at the window's offset in the joined frames.
    size_t perWindow = 0;
    for (size_t w = 0; w < ranges.size(); ++w) {
        const std::vector<float> window(samples.begin() + ranges[w].first, samples.begin() + ranges[w].second);
        const auto voiced = SyntheticCtcModels::voicedFrames(window);
        const auto alone = spotter.spotKeywordsWithLogProbs(window, vocabulary, std::nullopt);
        EXPECT_FALSE(alone.detections.empty()) << w;
        for (const auto& d : alone.detections) {
            ASSERT_LT(size_t(d.startFrame), voiced.size());
            EXPECT_TRUE(voiced[size_t(d.startFrame)]) << w << " " << d.startFrame;
            const int64_t joined = int64_t(w) * 163 + d.startFrame;
            const bool found = std::any_of(whole.detections.begin(), whole.detections.end(), [&](const auto& j) {
                return j.startFrame == joined && j.endFrame == joined + (d.endFrame - d.startFrame);
            });
            EXPECT_TRUE(found) << "window " << w << " frame " << d.startFrame;
        }
        perWindow += alone.detections.size();
    }
    EXPECT_EQ(whole.detections.size(), perWindow);

    // Each placement of the sentence holds detections, and nothing is found in the silence.
    for (size_t at : placements) {
        const double from = double(at) / 16000, to = double(at + sentence.size()) / 16000;
        EXPECT_TRUE(std::any_of(whole.detections.begin(), whole.detections.end(),
                                [&](const auto& d) { return d.startTime >= from && d.endTime <= to + 0.1; }))
            << from;
    }
    for (const auto& d : whole.detections) {
        const bool inside = std::any_of(placements.begin(), placements.end(), [&](size_t at) {
            return d.startTime >= double(at) / 16000 - 0.1 && d.endTime <= double(at + sentence.size()) / 16000 + 0.1;
        });
        EXPECT_TRUE(inside) << d.startTime;
        EXPECT_GT(d.score, -1.0f);
    }
}

}  // namespace
}  // namespace teglo
