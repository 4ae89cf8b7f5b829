#include <gtest/gtest.h>

#include "../Support/ModelHubFixture.hpp"
#include "../Support/TestAudio.hpp"
#include "../Support/VoicedRunParakeet.hpp"
#include "TegloAudio/Shared/AudioConverter.hpp"
#include "Support/ModelBundles.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrManager.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using testing::SyntheticParakeetV3;

/// 80 ms frames holding `value` (the synthetic set reads round(value) − 1 as a token id).
void appendFrames(std::vector<float>& samples, int frames, float value) {
    samples.insert(samples.end(), static_cast<size_t>(frames) * 1280, value);
}

class DictationRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        f.hub.env.set("XDG_DATA_HOME", (f.local.path() / "data").c_str());
        parakeet.writeFolder(f.hubRepository(Repo::parakeetV3));
    }
    testing::ModelHubFixture f;
    SyntheticParakeetV3 parakeet;
};

TEST_F(DictationRoadTest, DownloadLoadTranscribeAndCleanUp) {
    const fs::path folder = MLModelConfigurationUtils::defaultModelsDirectory(Repo::parakeetV3);
    EXPECT_EQ(AsrModels::defaultCacheDirectory(AsrModelVersion::v3), folder);
    EXPECT_FALSE(AsrModels::modelsExist(folder, AsrModelVersion::v3, ParakeetEncoderPrecision::int8));

    const fs::path downloaded = AsrModels::download(std::nullopt, false, AsrModelVersion::v3, ParakeetEncoderPrecision::int8);
    EXPECT_EQ(downloaded, folder);
    EXPECT_TRUE(AsrModels::modelsExist(folder, AsrModelVersion::v3, ParakeetEncoderPrecision::int8));
    AsrModels models = AsrModels::load(downloaded, std::nullopt, AsrModelVersion::v3, ParakeetEncoderPrecision::int8);
    EXPECT_EQ(models.version, AsrModelVersion::v3);
    EXPECT_EQ(models.vocabulary.size(), 8192u);
    EXPECT_EQ(models.preprocessor->configuration().computeUnits, MLComputeUnits::cpuOnly);
    EXPECT_EQ(models.encoder->configuration().computeUnits, MLComputeUnits::cpuAndNeuralEngine);
    EXPECT_EQ(models.ctcHead, nullptr);
    EXPECT_EQ(f.logged("Loaded Preprocessor.mlmodelc with compute units: cpuOnly").size(), 1u);
    EXPECT_EQ(f.logged("Loaded Encoder.mlmodelc with compute units: cpuAndNeuralEngine").size(), 1u);

    const auto requests = f.hub.hub.server().requestCount();
    EXPECT_EQ(AsrModels::download(std::nullopt, false, AsrModelVersion::v3, ParakeetEncoderPrecision::int8), folder);
    EXPECT_EQ(f.hub.hub.server().requestCount(), requests);
    EXPECT_EQ(f.logged("ASR models already present at: " + folder.string()).size(), 1u);

    AsrManager manager(ASRConfig::defaultConfig());
    EXPECT_FALSE(manager.isAvailable());
    manager.loadModels(models);
    EXPECT_TRUE(manager.isAvailable());
    EXPECT_FALSE(manager.melChunkContext());

    std::vector<float> utterance;
    appendFrames(utterance, 3, 101);  // "▁w100"
    appendFrames(utterance, 3, 201);  // "▁w200"
    appendFrames(utterance, 2, 0);
    utterance.resize(17600, 0.0f);  // the dictation pads short utterances to 1.1 s
    TdtDecoderState state = TdtDecoderState::make(2);
    ASRResult result = manager.transcribe(utterance, state);
    EXPECT_EQ(result.text, "w100 w200");
    EXPECT_DOUBLE_EQ(result.duration, 1.1);
    EXPECT_FLOAT_EQ(result.confidence, 0.95f);
    ASSERT_TRUE(result.tokenTimings.has_value());
    ASSERT_EQ(result.tokenTimings->size(), 2u);
    EXPECT_EQ((*result.tokenTimings)[1].token, " w200");
    EXPECT_DOUBLE_EQ((*result.tokenTimings)[1].startTime, 0.16);  // frame 3, one frame of emission delay

    manager.cleanup();
    EXPECT_FALSE(manager.isAvailable());
    TdtDecoderState again = TdtDecoderState::make(2);
    try {
        manager.transcribe(utterance, again);
        ADD_FAILURE();
    } catch (const ASRError& e) {
        EXPECT_STREQ(e.what(), "AsrManager not initialized. Call initialize() first.");
    }
}

TEST_F(DictationRoadTest, ShortQuietAndEmptyInputs) {
    AsrManager manager(ASRConfig::defaultConfig(), AsrModels::load(AsrModels::download()));
    TdtDecoderState state = TdtDecoderState::make(2);
    try {
        manager.transcribe(std::vector<float>(4799, 0.0f), state);
        ADD_FAILURE();
    } catch (const ASRError& e) {
        EXPECT_EQ(e.kind(), ASRError::Kind::invalidAudioData);
    }
    ASRResult silent = manager.transcribe(std::vector<float>(4800, 0.0f), state);
    EXPECT_EQ(silent.text, "");
    EXPECT_FLOAT_EQ(silent.confidence, 0.1f);
    EXPECT_DOUBLE_EQ(silent.duration, 0.3);
    EXPECT_EQ(manager.convertTokensToText({}), "");
    EXPECT_EQ(manager.convertTokensToText({100, 99999, 7883}), "w100.");
}

TEST_F(DictationRoadTest, DownloadLoadsEveryBundleInOrderAndForceStartsAfresh) {
    const fs::path folder = AsrModels::download();
    std::vector<std::string> compiled;
    for (const auto& entry : f.hub.capture.log->entries())
        if (entry.message.rfind("Compiled model ", 0) == 0) compiled.push_back(entry.message.substr(15, entry.message.find(" in ") - 15));
    EXPECT_EQ(compiled, (std::vector<std::string>{"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc",
                                                  "JointDecisionv3.mlmodelc"}));
    EXPECT_EQ(f.logged("Successfully downloaded ASR models").size(), 1u);
    EXPECT_TRUE(f.logged("Vocabulary parakeet_vocab.json missing after model download").empty());

    testing::writeFile(folder / "stray.txt", "left over");
    EXPECT_EQ(AsrModels::download(std::nullopt, true), folder);
    EXPECT_FALSE(fs::exists(folder / "stray.txt"));
    EXPECT_TRUE(AsrModels::modelsExist(folder, AsrModelVersion::v3));
}

TEST_F(DictationRoadTest, AMissingVocabularyIsFetchedDirectly) {
    const fs::path folder = AsrModels::download();
    fs::remove(folder / "parakeet_vocab.json");
    AsrModels::ensureVocabularyDownloaded(AsrModelVersion::v3, ParakeetEncoderPrecision::int8, folder);
    EXPECT_TRUE(fs::exists(folder / "parakeet_vocab.json"));
    const auto targets = f.fileTargets();
    ASSERT_FALSE(targets.empty());
    EXPECT_EQ(targets.back(), "/TegloInference/parakeet-tdt-0.6b-v3-coreml/resolve/main/parakeet_vocab.json");
    EXPECT_EQ(f.logged("Vocabulary parakeet_vocab.json missing after model download; fetching directly").size(), 1u);
    EXPECT_EQ(f.logged("Downloaded vocabulary parakeet_vocab.json (").size(), 1u);
    EXPECT_EQ(AsrModels::parseVocabulary(folder / "parakeet_vocab.json").size(), 8192u);
}

TEST_F(DictationRoadTest, TheFusedSetLoadsWithoutEncoderOrHead) {
    // The fused version's three bundles, made of the synthetic set's behaviours.
    const fs::path repository = f.hubRepository(Repo::parakeetTdtCtc110m);
    for (const auto& [file, behaviour] : std::vector<std::pair<std::string, std::string>>{
             {"Preprocessor.mlmodelc", "Preprocessor.mlmodelc"},
             {"Decoder.mlmodelc", "Decoder.mlmodelc"},
             {"JointDecision.mlmodelc", "JointDecisionv3.mlmodelc"}})
        testing::writeScriptedBundle(repository / file, SyntheticParakeetV3::scriptedName(behaviour),
                                     SyntheticParakeetV3::description(behaviour));
    fs::copy_file(f.hubRepository(Repo::parakeetV3) / "parakeet_vocab.json", repository / "parakeet_vocab.json");

    const fs::path folder = AsrModels::download(std::nullopt, false, AsrModelVersion::tdtCtc110m);
    AsrModels models = AsrModels::load(folder, std::nullopt, AsrModelVersion::tdtCtc110m);
    EXPECT_EQ(models.encoder, nullptr);
    EXPECT_EQ(models.ctcHead, nullptr);
    EXPECT_FALSE(models.usesSplitFrontend());
    EXPECT_EQ(models.preprocessor->configuration().computeUnits, MLComputeUnits::cpuAndNeuralEngine);
    EXPECT_EQ(f.logged("CTC head model not available: ").size(), 1u);
    EXPECT_EQ(f.logged("Loaded Preprocessor.mlmodelc with compute units: cpuAndNeuralEngine").size(), 1u);
    AsrManager manager(ASRConfig::defaultConfig(), models);
    EXPECT_TRUE(manager.isAvailable());
    EXPECT_EQ(manager.decoderLayerCount(), 1);
}

/// The same road with tokens that come from the sound: a set whose words are the voiced runs
/// of the audio, served by the hub, transcribing espeak-ng speech padded to 1.1 s.
TEST(DictationSpeechRoadTest, EspeakSpeechThroughTheHubsSet) {
    testing::ModelHubFixture f;
    f.hub.env.set("XDG_DATA_HOME", (f.local.path() / "data").c_str());
    testing::VoicedRunParakeet voiced;
    voiced.writeFolder(f.hubRepository(Repo::parakeetV3));
    AsrManager manager(ASRConfig::defaultConfig());
    manager.loadModels(AsrModels::load(AsrModels::download()));

    testing::TestAudioFolder audio;
    audio.run("espeak-ng -s 220 -w said.wav 'Yes, go on.'");
    std::vector<float> utterance = AudioConverter().resampleAudioFile(audio.file("said.wav"));
    ASSERT_LT(utterance.size(), 17600u);
    utterance.resize(17600, 0.0f);
    const auto words = voiced.reference(utterance);
    ASSERT_FALSE(words.empty());
    std::string expected;
    for (const auto& word : words) expected += (expected.empty() ? "w" : " w") + std::to_string(word.token);

    TdtDecoderState state = TdtDecoderState::make(2);
    const ASRResult result = manager.transcribe(utterance, state);
    EXPECT_EQ(result.text, expected);
    EXPECT_DOUBLE_EQ(result.duration, 1.1);
    ASSERT_EQ(result.tokenTimings->size(), words.size());
    EXPECT_DOUBLE_EQ(result.tokenTimings->front().startTime, static_cast<double>(words.front().timestamp - 1) * 0.08);
}

}  // namespace
}  // namespace teglo
