#include <gtest/gtest.h>

#include "../Support/TestAudio.hpp"
#include "Support/ModelBundles.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrManager.hpp"

namespace teglo {
namespace {

using DT = MLMultiArrayDataType;
using Policy = AsrManager::InferenceLengthPolicy;

TEST(PipelineTest, FrameAlignment) {
    struct Case {
        size_t count;
        bool allow;
        int64_t length;
    } cases[] = {{1, true, 1280}, {1280, true, 1280}, {239361, true, 239361}, {239359, true, 239360}, {1, false, 1}};
    for (const Case& c : cases) {
        auto [samples, length] = AsrManager::frameAlignedAudio(std::vector<float>(c.count, 0.5f), c.allow);
        EXPECT_EQ(length, c.length) << c.count;
        EXPECT_EQ(static_cast<int64_t>(samples.size()), c.length) << c.count;
    }
}

TEST(PipelineTest, PoliciesAndRescueRules) {
    std::vector<std::string> names;
    for (const Policy& p : AsrManager::emptyDecodeRecoveryPolicies()) names.push_back(p.description());
    EXPECT_EQ(names, (std::vector<std::string>{"encoderFull", "preprocessorFull", "trimmedTail", "encoderFull+trimmedTail",
                                               "preprocessorFull+trimmedTail"}));
    EXPECT_EQ(Policy{}.description(), "actual");
    EXPECT_EQ(Policy{7}.description(), "encoderFull+preprocessorFull+trimmedTail");

    struct Case {
        size_t count;
        float level;
        int64_t actualLength;
        bool recover;
    } cases[] = {
        {32000, 0.01f, 32000, true},   {31999, 0.01f, 31999, false}, {40000, 0.01f, 24000, false},
        {32000, 0.0029f, 32000, false}, {32000, 0.003f, 32000, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AsrManager::shouldRecoverEmptyDecode(std::vector<float>(c.count, c.level), c.actualLength), c.recover)
            << c.count << " " << c.level;

    TdtHypothesis h;
    EXPECT_FALSE(AsrManager::recoveryIsCredible(h));
    h.ySequence = {1};
    h.tokenConfidences = {0.9f};
    EXPECT_FALSE(AsrManager::recoveryIsCredible(h));
    h.ySequence = {1, 2};
    h.tokenConfidences = {0.69f, 0.69f};
    EXPECT_FALSE(AsrManager::recoveryIsCredible(h));
    h.tokenConfidences = {0.7f, 0.7f};
    EXPECT_TRUE(AsrManager::recoveryIsCredible(h));
}

TEST(PipelineTest, EncoderInputsFromBothFeatureSets) {
    auto mel = MLMultiArray::make({1, 128, 30}, DT::float32);
    auto melLength = testing::makeArray({1}, DT::int32, {12});
    auto output = std::make_shared<MLDictionaryFeatureProvider>(MLArrayMap{{"mel", mel}, {"mel_length", melLength}});
    auto full = AsrManager::declaringFullMelLength(output);
    EXPECT_EQ((*full->multiArray("mel_length"))[0], 30.0);
    EXPECT_EQ(full->multiArray("mel"), mel);
    EXPECT_EQ((*melLength)[0], 12.0);  // the original is left alone
    auto noMel = std::make_shared<MLDictionaryFeatureProvider>(MLArrayMap{{"x", mel}});
    EXPECT_EQ(AsrManager::declaringFullMelLength(noMel), noMel);

    testing::ScriptedModelRegistration registration(
        "pipeline-test-encoder",
        ScriptedModel{{{testing::feature("mel", DT::float32, {1, 128, -1}), testing::feature("audio_length", DT::int32, {1}),
                        testing::feature("speaker", DT::int32, {1})},
                       {testing::feature("encoder", DT::float32, {1, 1024, -1})}},
                      [](const MLArrayMap&) { return MLArrayMap{}; },
                      {}});
    testing::TestAudioFolder folder;
    auto description = ScriptedModels::find("pipeline-test-encoder")->description;
    testing::writeScriptedBundle(folder.path() / "Encoder.mlmodelc", "pipeline-test-encoder", description);
    auto encoder = MLModel::load(folder.path() / "Encoder.mlmodelc");
    MLDictionaryFeatureProvider original(MLArrayMap{{"audio_signal", MLMultiArray::make({1, 10}, DT::float32)},
                                                    {"audio_length", testing::makeArray({1}, DT::int32, {10})}});
    try {
        AsrManager::prepareEncoderInput(*encoder, output, original);
        ADD_FAILURE();
    } catch (const ASRError& e) {
        EXPECT_EQ(e.message(), "Missing required encoder input: speaker. Available inputs: mel, mel_length, fallback "
                               "inputs: audio_length, audio_signal");
    }
}

}  // namespace
}  // namespace teglo
