#include <gtest/gtest.h>

#include "../Support/LogCapture.hpp"
#include "../Support/ScriptedTdt.hpp"
#include "../Support/TestAudio.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrManager.hpp"
#include "TegloAudio/Shared/ANEMemoryUtils.hpp"

namespace teglo {
namespace {

using DT = MLMultiArrayDataType;
using testing::JointAnswer;

/// A front end that hears speech only when told the whole buffer is audio: the preprocessor
/// passes "audio_length" on in "mel", and the encoder writes each frame's index into feature 0
/// when that length is the whole window, -1 (silence) otherwise.
class LengthSensitiveFrontEnd {
public:
    LengthSensitiveFrontEnd() {
        MLModelDescription pre{{testing::feature("audio_signal", DT::float32, {1, -1}), testing::feature("audio_length", DT::int32, {1})},
                               {testing::feature("mel", DT::float32, {1, 1, 1}), testing::feature("mel_length", DT::int32, {1})}};
        MLModelDescription enc{{testing::feature("mel", DT::float32, {1, 1, 1}), testing::feature("mel_length", DT::int32, {1})},
                               {testing::feature("encoder", DT::float32, {1, 1024, 188}), testing::feature("encoder_length", DT::int32, {1})}};
        preRegistration = std::make_unique<testing::ScriptedModelRegistration>(
            "rescue-test-preprocessor", ScriptedModel{pre, [this](const MLArrayMap& in) {
                ++passes;
                const double length = (*in.at("audio_length"))[0];
                return MLArrayMap{{"mel", testing::makeArray({1, 1, 1}, DT::float32, {length})},
                                  {"mel_length", testing::makeArray({1}, DT::int32, {1})}};
            }, {}});
        encRegistration = std::make_unique<testing::ScriptedModelRegistration>(
            "rescue-test-encoder", ScriptedModel{enc, [](const MLArrayMap& in) {
                const bool whole = (*in.at("mel"))[0] == 240000;
                auto encoder = MLMultiArray::make({1, 1024, 188}, DT::float32);
                for (int f = 0; f < 188; ++f) (*encoder)[f] = whole ? f : -1;
                return MLArrayMap{{"encoder", encoder}, {"encoder_length", testing::makeArray({1}, DT::int32, {188})}};
            }, {}});
        testing::writeScriptedBundle(folder.path() / "Preprocessor.mlmodelc", "rescue-test-preprocessor", pre);
        testing::writeScriptedBundle(folder.path() / "Encoder.mlmodelc", "rescue-test-encoder", enc);
        preprocessor = MLModel::load(folder.path() / "Preprocessor.mlmodelc");
        encoder = MLModel::load(folder.path() / "Encoder.mlmodelc");
    }
    testing::TestAudioFolder folder;
    std::atomic<int> passes{0};
    std::unique_ptr<testing::ScriptedModelRegistration> preRegistration, encRegistration;
    std::shared_ptr<MLModel> preprocessor, encoder;
};

class RescueTest : public ::testing::Test {
protected:
    void SetUp() override { answerWithBlank(8192); }
    void answerWithBlank(int blank) {
        tdt.setScript([blank](int frame, int last) {
            if ((frame == 0 || frame == 1) && last != 10 + frame) return JointAnswer{10 + frame, confidence(), 1};
            return JointAnswer{blank, 0.99f, 1};
        });
    }
    static float confidence() { return 0.9f; }
    AsrModels models(AsrModelVersion version) {
        AsrModels m;
        m.preprocessor = front.preprocessor;
        m.encoder = front.encoder;
        m.decoder = tdt.decoder;
        m.joint = tdt.joint;
        m.vocabulary = {{10, "\u2581ten"}, {11, "\u2581eleven"}};
        m.version = version;
        return m;
    }
    LengthSensitiveFrontEnd front;
    testing::ScriptedTdt tdt;
    testing::LogCapture logs;
};

TEST_F(RescueTest, AnEmptyDecodeOfClearSpeechIsDecodedAgainUnderOtherLengths) {
    AsrManager manager(ASRConfig::defaultConfig(), models(AsrModelVersion::v3));
    const auto idleBefore = sharedMLArrayCache().idleCount({1, 240000}, DT::float32);
    TdtDecoderState state = TdtDecoderState::make(2);
    ASRResult result = manager.transcribe(std::vector<float>(40960, 0.1f), state);
    EXPECT_EQ(result.text, "ten eleven");
    EXPECT_EQ(logs.log->messagesContaining("Empty decode of 2.6 s of speech recovered with the preprocessorFull length "
                                           "policy: 2 tokens").size(), 1u);
    EXPECT_EQ(state.lastToken, 11);  // the accepted attempt's state replaced the caller's
    EXPECT_EQ(front.passes, 3);      // the first decode, encoderFull, preprocessorFull
    EXPECT_EQ(sharedMLArrayCache().idleCount({1, 240000}, DT::float32), idleBefore);
}

TEST_F(RescueTest, NoRescueForShortQuietOrOtherVersions) {
    struct Case {
        const char* name;
        AsrModelVersion version;
        size_t samples;
        float level;
    } cases[] = {
        {"1.5 s", AsrModelVersion::v3, 24000, 0.1f},
        {"silence", AsrModelVersion::v3, 40960, 0.001f},
        {"v2", AsrModelVersion::v2, 40960, 0.1f},
        {"tdtJa", AsrModelVersion::tdtJa, 40960, 0.1f},
    };
    for (const Case& c : cases) {
        AsrManager manager(ASRConfig::defaultConfig(), models(c.version));
        TdtDecoderState state = TdtDecoderState::make(2);
        answerWithBlank(blankId(c.version));
        front.passes = 0;
        ASRResult result = manager.transcribe(std::vector<float>(c.samples, c.level), state);
        EXPECT_EQ(result.text, "") << c.name;
        EXPECT_FLOAT_EQ(result.confidence, 0.1f) << c.name;
        EXPECT_TRUE(logs.log->messagesContaining("Empty decode of").empty()) << c.name;
        EXPECT_EQ(front.passes, 1) << c.name;
    }
}

TEST_F(RescueTest, ALanguageHintOnAnOlderModelIsIgnoredWithAMessage) {
    AsrManager manager(ASRConfig::defaultConfig(), models(AsrModelVersion::v2));
    TdtDecoderState state = TdtDecoderState::make(2);
    manager.transcribe(std::vector<float>(8000, 0.0f), state, Language::russian);
    EXPECT_EQ(logs.log->messagesContaining("Ignoring `language` hint: script filtering requires the v3 joint decoder; "
                                           "loaded model is v2.").size(), 1u);
}

}  // namespace
}  // namespace teglo
