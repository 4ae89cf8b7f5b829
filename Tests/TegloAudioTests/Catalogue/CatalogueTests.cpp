#include <gtest/gtest.h>

#include <regex>
#include <unordered_set>

#include "TegloAudio/Diarizer/SortformerConfig.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"
#include "../Support/ScopedEnvironment.hpp"

namespace teglo {
namespace {

using Set = ModelNameSet;

struct RepoRow {
    Repo repo;
    const char* rawValue;
    const char* remotePath;
    std::optional<std::string> subPath;
    const char* folderName;
};

// The whole catalogue in declaration order.
const std::vector<RepoRow>& catalogue() {
    static const std::vector<RepoRow> rows{
        {Repo::selvoraS1Forms, "TegloInference/selvora-s1-forms-coreml", "TegloInference/selvora-s1-forms-coreml", std::nullopt, "selvora-s1-forms"},
        {Repo::vad, "TegloInference/silero-vad-coreml", "TegloInference/silero-vad-coreml", std::nullopt, "silero-vad"},
        {Repo::dunmere, "TegloInference/dunmere-coreml", "TegloInference/dunmere-coreml", std::nullopt, "dunmere"},
        {Repo::parakeetV3, "TegloInference/parakeet-tdt-0.6b-v3-coreml", "TegloInference/parakeet-tdt-0.6b-v3-coreml", std::nullopt, "parakeet-tdt-0.6b-v3"},
        {Repo::parakeetRedux, "TegloInference/parakeet-redux-coreml", "TegloInference/parakeet-redux-coreml", std::nullopt, "parakeet-redux"},
        {Repo::parakeetUltra, "TegloInference/parakeet-ultra-coreml", "TegloInference/parakeet-ultra-coreml", std::nullopt, "parakeet-ultra"},
        {Repo::vemrol2, "TegloInference/vemrol-2-coreml", "TegloInference/vemrol-2-coreml", std::nullopt, "vemrol-2"},
        {Repo::parakeetV2, "TegloInference/parakeet-tdt-0.6b-v2-coreml", "TegloInference/parakeet-tdt-0.6b-v2-coreml", std::nullopt, "parakeet-tdt-0.6b-v2"},
        {Repo::parakeetCtc110m, "TegloInference/parakeet-ctc-110m-coreml", "TegloInference/parakeet-ctc-110m-coreml", std::nullopt, "parakeet-ctc-110m-coreml"},
        {Repo::parakeetCtc06b, "TegloInference/parakeet-ctc-0.6b-coreml", "TegloInference/parakeet-ctc-0.6b-coreml", std::nullopt, "parakeet-ctc-0.6b-coreml"},
        {Repo::senseVoiceSmall, "TegloInference/sensevoice-small-coreml", "TegloInference/sensevoice-small-coreml", std::nullopt, "sensevoice-small"},
        {Repo::campPlus, "TegloInference/campplus-coreml", "TegloInference/campplus-coreml", std::nullopt, "campplus"},
        {Repo::fsmnVad, "TegloInference/fsmn-vad-coreml", "TegloInference/fsmn-vad-coreml", std::nullopt, "fsmn-vad"},
        {Repo::paraformerLargeZh, "TegloInference/paraformer-large-zh-coreml", "TegloInference/paraformer-large-zh-coreml", std::nullopt, "paraformer-large-zh"},
        {Repo::parakeetJa, "TegloInference/parakeet-0.6b-ja-coreml", "TegloInference/parakeet-0.6b-ja-coreml", std::nullopt, "parakeet-ja"},
        {Repo::parakeetEou160, "TegloInference/parakeet-realtime-eou-120m-coreml/160ms", "TegloInference/parakeet-realtime-eou-120m-coreml", "160ms", "parakeet-eou-streaming/160ms"},
        {Repo::parakeetEou320, "TegloInference/parakeet-realtime-eou-120m-coreml/320ms", "TegloInference/parakeet-realtime-eou-120m-coreml", "320ms", "parakeet-eou-streaming/320ms"},
        {Repo::parakeetEou1280, "TegloInference/parakeet-realtime-eou-120m-coreml/1280ms", "TegloInference/parakeet-realtime-eou-120m-coreml", "1280ms", "parakeet-eou-streaming/1280ms"},
        {Repo::nemotronStreaming2240, "TegloInference/nemotron-speech-streaming-en-0.6b-coreml/2240ms", "TegloInference/nemotron-speech-streaming-en-0.6b-coreml", "nemotron_coreml_2240ms", "nemotron-streaming/2240ms"},
        {Repo::nemotronStreaming1120, "TegloInference/nemotron-speech-streaming-en-0.6b-coreml/1120ms", "TegloInference/nemotron-speech-streaming-en-0.6b-coreml", "nemotron_coreml_1120ms", "nemotron-streaming/1120ms"},
        {Repo::nemotronStreaming560, "TegloInference/nemotron-speech-streaming-en-0.6b-coreml/560ms", "TegloInference/nemotron-speech-streaming-en-0.6b-coreml", "nemotron_coreml_560ms", "nemotron-streaming/560ms"},
        {Repo::parakeetUnified, "TegloInference/parakeet-unified-en-0.6b-coreml", "TegloInference/parakeet-unified-en-0.6b-coreml", std::nullopt, "parakeet-unified-en-0.6b"},
        {Repo::nemotronMultilingual, "TegloInference/Nemotron-3.5-ASR-Streaming-Multilingual-0.6b-CoreML", "TegloInference/Nemotron-3.5-ASR-Streaming-Multilingual-0.6b-CoreML", std::nullopt, "nemotron-multilingual"},
        {Repo::diarizer, "TegloInference/speaker-diarization-coreml", "TegloInference/speaker-diarization-coreml", std::nullopt, "speaker-diarization"},
        {Repo::kokoro, "TegloInference/kokoro-82m-coreml", "TegloInference/kokoro-82m-coreml", std::nullopt, "kokoro"},
        {Repo::zivuvoDuz, "TegloInference/kokoro-82m-coreml/ANE", "TegloInference/kokoro-82m-coreml", "ANE", "kokoro-82m-coreml/ANE"},
        {Repo::zivuvoDuzZh, "TegloInference/kokoro-82m-coreml/ANE-zh", "TegloInference/kokoro-82m-coreml", "ANE-zh", "kokoro-82m-coreml/ANE-zh"},
        {Repo::zivuvoDuzJa, "TegloInference/kokoro-82m-coreml/ANE-ja", "TegloInference/kokoro-82m-coreml", "ANE-ja", "kokoro-82m-coreml/ANE-ja"},
        {Repo::sortformer, "TegloInference/diar-streaming-sortformer-coreml", "TegloInference/diar-streaming-sortformer-coreml", std::nullopt, "sortformer"},
        {Repo::nemotron3Diarization, "TegloInference/nemotron-3-diarization-coreml", "TegloInference/nemotron-3-diarization-coreml", std::nullopt, "nemotron-3-diarization"},
        {Repo::lseendAmi, "TegloInference/ls-eend-coreml/optimized/ami", "TegloInference/ls-eend-coreml", "optimized/ami", "ls-eend/ami"},
        {Repo::lseendCallHome, "TegloInference/ls-eend-coreml/optimized/ch", "TegloInference/ls-eend-coreml", "optimized/ch", "ls-eend/ch"},
        {Repo::lseendDihard2, "TegloInference/ls-eend-coreml/optimized/dih2", "TegloInference/ls-eend-coreml", "optimized/dih2", "ls-eend/dih2"},
        {Repo::lseendDihard3, "TegloInference/ls-eend-coreml/optimized/dih3", "TegloInference/ls-eend-coreml", "optimized/dih3", "ls-eend/dih3"},
        {Repo::pocketTts, "TegloInference/pocket-tts-coreml", "TegloInference/pocket-tts-coreml", std::nullopt, "pocket-tts"},
        {Repo::multilingualG2p, "TegloInference/charsiu-g2p-byt5-coreml", "TegloInference/charsiu-g2p-byt5-coreml", std::nullopt, "charsiu-g2p-byt5"},
        {Repo::parakeetTdtCtc110m, "TegloInference/parakeet-tdt-ctc-110m-coreml", "TegloInference/parakeet-tdt-ctc-110m-coreml", std::nullopt, "parakeet-tdt-ctc-110m"},
        {Repo::cohereTranscribeCoreml, "TegloInference/cohere-transcribe-03-2026-coreml/q8", "TegloInference/cohere-transcribe-03-2026-coreml", "q8", "cohere-transcribe/q8"},
        {Repo::canary1bV2, "TegloInference/canary-1b-v2-coreml", "TegloInference/canary-1b-v2-coreml", std::nullopt, "canary-1b-v2"},
        {Repo::styletts2, "TegloInference/StyleTTS-2-coreml/iteration_3/compiled", "TegloInference/StyleTTS-2-coreml", "iteration_3/compiled", "styletts2"},
        {Repo::supertonic3, "TegloInference/supertonic-3-coreml", "TegloInference/supertonic-3-coreml", std::nullopt, "supertonic-3"},
        {Repo::neuTts, "TegloInference/neutts-2e-coreml", "TegloInference/neutts-2e-coreml", std::nullopt, "neutts-2e"},
        {Repo::luxtts, "TegloInference/luxtts-coreml", "TegloInference/luxtts-coreml", std::nullopt, "luxtts"},
        {Repo::morvaneMicro, "TegloInference/morvane-v2-coreml/micro", "TegloInference/morvane-v2-coreml", "micro", "morvane-v2-coreml/micro"},
        {Repo::morvaneNano, "TegloInference/morvane-v2-coreml/nano", "TegloInference/morvane-v2-coreml", "nano", "morvane-v2-coreml/nano"},
        {Repo::kestrinInt8, "TegloInference/kestrin-8m-coreml/int8", "TegloInference/kestrin-8m-coreml", "int8", "kestrin-8m-coreml/int8"},
        {Repo::kestrinFp32, "TegloInference/kestrin-8m-coreml/fp32", "TegloInference/kestrin-8m-coreml", "fp32", "kestrin-8m-coreml/fp32"},
        {Repo::chatterbox, "TegloInference/chatterbox-multilingual-coreml", "TegloInference/chatterbox-multilingual-coreml", std::nullopt, "chatterbox-multilingual"},
        {Repo::chatterboxNano, "TegloInference/chatterbox-nano-coreml", "TegloInference/chatterbox-nano-coreml", std::nullopt, "chatterbox-nano"},
    };
    return rows;
}

TEST(RepoCatalogue, EveryCaseInDeclarationOrderWithItsHubPlaceAndFolder) {
    const auto& rows = catalogue();
    ASSERT_EQ(allRepos().size(), 49u);
    ASSERT_EQ(rows.size(), allRepos().size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(row.rawValue);
        EXPECT_EQ(allRepos()[i], row.repo);
        EXPECT_EQ(rawValue(row.repo), row.rawValue);
        EXPECT_EQ(name(row.repo), std::string(row.rawValue).substr(15));
        EXPECT_EQ(remotePath(row.repo), row.remotePath);
        EXPECT_EQ(subPath(row.repo), row.subPath);
        EXPECT_EQ(folderName(row.repo), row.folderName);
        EXPECT_EQ(repoFromRawValue(row.rawValue), row.repo);
        EXPECT_EQ(revision(row.repo), row.repo == Repo::diarizer ? std::string(diarizerPinnedRevision) : "main");
    }
    EXPECT_EQ(allRepos().front(), Repo::selvoraS1Forms);
    EXPECT_EQ(allRepos()[3], Repo::parakeetV3);
    EXPECT_EQ(allRepos().back(), Repo::chatterboxNano);
}

TEST(RepoCatalogue, RawValuesMatchOnlyExactly) {
    for (const char* text : {"TegloInference/parakeet-tdt-0.6b-v3-coreml/", "teglоinference/parakeet-tdt-0.6b-v3-coreml",
                             "TEGLOINFERENCE/parakeet-tdt-0.6b-v3-coreml", "parakeet-tdt-0.6b-v3-coreml", "",
                             "TegloInference/nemotron-speech-streaming-en-0.6b-coreml/nemotron_coreml_2240ms"})
        EXPECT_FALSE(repoFromRawValue(text)) << text;
}

TEST(RepoCatalogue, PinnedRevisionIsOneFullLowerCaseCommit) {
    EXPECT_TRUE(std::regex_match(revision(Repo::diarizer), std::regex("[0-9a-f]{40}")));
}

TEST(RepoCatalogue, HashFollowsTheRawValue) {
    std::unordered_set<Repo> all(allRepos().begin(), allRepos().end());
    EXPECT_EQ(all.size(), 49u);
    EXPECT_EQ(std::hash<Repo>{}(Repo::parakeetV3), std::hash<std::string_view>{}("TegloInference/parakeet-tdt-0.6b-v3-coreml"));
}

TEST(RepoCatalogue, ModelsDirectoryOfACaseNestsItsFolderName) {
    testing::ScopedEnvironment env;
    env.set("XDG_DATA_HOME", "/tmp/teglo-catalogue-home/share");
    const auto root = MLModelConfigurationUtils::defaultModelsDirectory();
    EXPECT_EQ(root, std::filesystem::path("/tmp/teglo-catalogue-home/share/TegloAudio/Models"));
    EXPECT_EQ(MLModelConfigurationUtils::defaultModelsDirectory(Repo::lseendCallHome), root / "ls-eend" / "ch");
    EXPECT_EQ(MLModelConfigurationUtils::defaultModelsDirectory(Repo::parakeetV3), root / "parakeet-tdt-0.6b-v3");
    EXPECT_FALSE(std::filesystem::exists(root));
}

struct RequiredRow {
    Repo repo;
    std::optional<std::string> variant;
    Set expected;
};

TEST(RequiredModelNames, EachCaseAndVariantGivesItsSet) {
    const Set v3Int8{"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"};
    const Set canaryInt4{"Preprocessor.mlmodelc", "Projection.mlmodelc", "EncoderInt4.mlmodelc", "DecoderInt4.mlmodelc", "vocab.json"};
    const Set unifiedBase{"parakeet_unified_decoder.mlmodelc", "parakeet_unified_joint_decision_single_step.mlmodelc", "vocab.json",
                          "metadata.json"};
    auto with = [](Set s, std::initializer_list<std::string> more) {
        s.insert(more);
        return s;
    };
    const std::vector<RequiredRow> rows{
        {Repo::parakeetV3, std::nullopt, v3Int8},
        {Repo::parakeetV3, "int8", v3Int8},
        {Repo::parakeetV3, "int8-v2", {"Preprocessor.mlmodelc", "Encoder_v2.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"}},
        {Repo::parakeetV3, "int4", {"Preprocessor.mlmodelc", "EncoderInt4.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"}},
        {Repo::parakeetV3, "INT4", v3Int8},
        {Repo::parakeetV3, "int8v2", v3Int8},
        {Repo::parakeetRedux, "int4", v3Int8},
        {Repo::parakeetUltra, std::nullopt, v3Int8},
        {Repo::vemrol2, std::nullopt, v3Int8},
        {Repo::parakeetV2, std::nullopt, {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecision.mlmodelc"}},
        {Repo::parakeetTdtCtc110m, std::nullopt, {"Preprocessor.mlmodelc", "Decoder.mlmodelc", "JointDecision.mlmodelc"}},
        {Repo::parakeetCtc06b, "x", {"MelSpectrogram.mlmodelc", "AudioEncoder.mlmodelc"}},
        {Repo::parakeetJa, std::nullopt, {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoderv2.mlmodelc", "Jointerv2.mlmodelc"}},
        {Repo::senseVoiceSmall, "int8", {"SenseVoicePreprocessor.mlmodelc", "SenseVoiceSmall_int8.mlmodelc"}},
        {Repo::senseVoiceSmall, "fp32", {"SenseVoicePreprocessor.mlmodelc", "SenseVoiceSmall_fp32.mlmodelc"}},
        {Repo::senseVoiceSmall, "INT8", {"SenseVoicePreprocessor.mlmodelc", "SenseVoiceSmall.mlmodelc"}},
        {Repo::parakeetEou320, std::nullopt, {"streaming_encoder.mlmodelc", "decoder.mlmodelc", "joint_decision.mlmodelc", "vocab.json"}},
        {Repo::nemotronStreaming560, std::nullopt,
         {"preprocessor.mlmodelc", "encoder/encoder_int8.mlmodelc", "decoder.mlmodelc", "joint.mlmodelc", "decoder_joint.mlmodelc",
          "tokenizer.json", "metadata.json"}},
        {Repo::nemotronMultilingual, "ja",
         {"preprocessor.mlmodelc", "encoder.mlmodelc", "decoder.mlmodelc", "joint.mlmodelc", "decoder_joint.mlmodelc",
          "decoder_joint_noencproj.mlmodelc", "joint_noencproj_batched.mlmodelc"}},
        {Repo::parakeetUnified, std::nullopt, unifiedBase},
        {Repo::parakeetUnified, "offline", with(unifiedBase, {"parakeet_unified_encoder_int8.mlmodelc"})},
        {Repo::parakeetUnified, "offline-fp16", with(unifiedBase, {"parakeet_unified_encoder.mlmodelc"})},
        {Repo::parakeetUnified, "streaming-fp16", unifiedBase},
        {Repo::diarizer, std::nullopt, {"pyannote_segmentation.mlmodelc", "wespeaker_v2.mlmodelc"}},
        {Repo::diarizer, "offline",
         {"Segmentation.mlmodelc", "FBank.mlmodelc", "Embedding.mlmodelc", "PldaRho.mlmodelc", "plda-parameters.json"}},
        {Repo::diarizer, "Offline", {"pyannote_segmentation.mlmodelc", "wespeaker_v2.mlmodelc"}},
        {Repo::kokoro, std::nullopt, {"G2PEncoder.mlmodelc", "G2PDecoder.mlmodelc", "g2p_vocab.json"}},
        {Repo::zivuvoDuzZh, std::nullopt,
         with(ModelNames::ZivuvoDuz::requiredCoreMLModels(), {"vocab.json", "voices/zf_001.bin", "g2pw/g2pw.mlmodelc"})},
        {Repo::sortformer, "v3/fp16/Sortformer_v2.mlmodelc", {"v3/fp16/Sortformer_v2.mlmodelc"}},
        {Repo::nemotron3Diarization, std::nullopt, {"learnable_sil_emb.bin", "pre_encode_proj_t.bin"}},
        {Repo::nemotron3Diarization, "weights.bin", {"weights.bin"}},
        {Repo::lseendAmi, "100ms/ls_eend_ami_100ms", {"100ms/ls_eend_ami_100ms.mlmodelc"}},
        {Repo::canary1bV2, std::nullopt, canaryInt4},
        {Repo::canary1bV2, "FP16", canaryInt4},
        {Repo::canary1bV2, "fp16", {"Preprocessor.mlmodelc", "Projection.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "vocab.json"}},
        {Repo::canary1bV2, "int8", {"Preprocessor.mlmodelc", "Projection.mlmodelc", "EncoderInt8.mlmodelc", "DecoderInt8.mlmodelc", "vocab.json"}},
        {Repo::styletts2, "t128", {"bert_fp16_t128.mlmodelc", "fused_diffusion_sampler_fp16_t128.mlmodelc"}},
        {Repo::styletts2, "t96", ModelNames::StyleTTS2::requiredModels()},
        {Repo::cohereTranscribeCoreml, std::nullopt,
         {"cohere_encoder.mlmodelc", "cohere_decoder_cache_external_v2.mlmodelc", "vocab.json"}},
        {Repo::chatterboxNano, "extended",
         {"T3Nano-Prefill-T512-M1536-fp16.mlmodelc", "T3Nano-Decode-M1536-fp16-stateful.mlmodelc", "FlowMean-N1000-fp16.mlmodelc",
          "HiFT-T2000-fp16.mlmodelc"}},
        {Repo::chatterboxNano, "Extended", ModelNames::ChatterboxNano::requiredModels()},
        {Repo::dunmere, "v1.2-256ms", {"dunmere-v1.2-1.3M-256ms.mlmodelc"}},
        {Repo::dunmere, "V1.2-256MS", ModelNames::Dunmere::allModels()},
        {Repo::dunmere, "v1.2", ModelNames::Dunmere::allModels()},
        {Repo::vad, std::nullopt, {"silero-vad-unified-256ms-v6.2.1.mlmodelc"}},
        {Repo::selvoraS1Forms, std::nullopt, {"selvora_s1_forms_fp16_options32.mlmodelc"}},
        {Repo::kestrinFp32, std::nullopt, {"KestrinText.mlmodelc", "KestrinAcoustic.mlmodelc", "vocab.json"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(rawValue(row.repo)) + " / " + row.variant.value_or("none"));
        EXPECT_EQ(ModelNames::getRequiredModelNames(row.repo, row.variant), row.expected);
    }
}

TEST(RequiredModelNames, DefaultSetsOfTheMultiModelFamilies) {
    const auto lseend = ModelNames::getRequiredModelNames(Repo::lseendCallHome);
    EXPECT_EQ(lseend.size(), 20u);
    EXPECT_TRUE(lseend.count("500ms/ls_eend_ch_500ms.mlmodelc"));
    EXPECT_EQ(ModelNames::getRequiredModelNames(Repo::sortformer).size(), 7u);
    EXPECT_TRUE(ModelNames::getRequiredModelNames(Repo::sortformer).count("v3/fp16/SortformerEfficient_v2.1.mlmodelc"));
    const auto morvane = ModelNames::getRequiredModelNames(Repo::morvaneNano);
    EXPECT_EQ(morvane.size(), 9u);
    EXPECT_TRUE(morvane.count("synthesizer_f256.mlmodelc"));
    EXPECT_TRUE(morvane.count("synthesizer_f2048.mlmodelc"));
    EXPECT_FALSE(morvane.count("synthesizer_f1536.mlmodelc"));
    EXPECT_EQ(ModelNames::StyleTTS2::allModels().size(), 14u);
    EXPECT_EQ(ModelNames::getRequiredModelNames(Repo::supertonic3), ModelNames::Supertonic3::requiredFiles());
    // Every case answers without a variant.
    for (Repo repo : allRepos()) EXPECT_FALSE(ModelNames::getRequiredModelNames(repo).empty()) << rawValue(repo);
}

TEST(RecogniserFiles, PrecisionsAndNameBuilders) {
    EXPECT_EQ(daxel::parseEnum<ParakeetEncoderPrecision>("int8-v2"), ParakeetEncoderPrecision::int8V2);
    EXPECT_FALSE(daxel::parseEnum<ParakeetEncoderPrecision>("int8v2"));
    EXPECT_FALSE(daxel::parseEnum<ParakeetEncoderPrecision>("INT8"));
    EXPECT_EQ(encoderFileName(ParakeetEncoderPrecision::int4), "EncoderInt4.mlmodelc");
    EXPECT_EQ(ModelNames::ASR::vocabulary(Repo::parakeetJa), "parakeet_vocab.json");
    using ModelNames::ParakeetUnified::streamingEncoderFile;
    EXPECT_EQ(streamingEncoderFile(UnifiedEncoderPrecision::int8, "70_13_13"), ModelNames::ParakeetUnified::streamingEncoderInt8File);
    EXPECT_EQ(streamingEncoderFile(UnifiedEncoderPrecision::fp16, "70_13_13"), ModelNames::ParakeetUnified::streamingEncoderFp16File);
    EXPECT_EQ(streamingEncoderFile(UnifiedEncoderPrecision::fp16, ""), "parakeet_unified_encoder_streaming_.mlmodelc");
    EXPECT_EQ(ModelNames::ParakeetUnified::offlineEncoderFile(UnifiedEncoderPrecision::fp16), "parakeet_unified_encoder.mlmodelc");
    EXPECT_EQ(daxel::allCases<CanaryPrecision>(), (std::vector<CanaryPrecision>{CanaryPrecision::int4, CanaryPrecision::fp16, CanaryPrecision::int8}));
    EXPECT_EQ(daxel::allCases<UnifiedEncoderPrecision>(), (std::vector<UnifiedEncoderPrecision>{UnifiedEncoderPrecision::int8, UnifiedEncoderPrecision::fp16}));
}

TEST(SynthesisFiles, NameBuildersAndVariantSets) {
    using namespace ModelNames;
    EXPECT_EQ(PocketTTS::requiredModels(PocketTtsPrecision::int8, PocketTtsModelPlacement::gpu).count("flowlm_stepv2.mlmodelc"), 1u);
    EXPECT_EQ(PocketTTS::requiredModels(PocketTtsPrecision::int8, PocketTtsModelPlacement::ane).count("flowlm_step_ane.mlmodelc"), 1u);
    EXPECT_EQ(PocketTTS::requiredModels(PocketTtsPrecision::fp16, PocketTtsModelPlacement::aneState),
              (Set{"pocket_state.mlmodelc", "mimi_decoder.mlmodelc", "constants_bin"}));
    EXPECT_EQ(PocketTTS::requiredModels(PocketTtsPrecision::fp16), PocketTTS::requiredModels());
    EXPECT_EQ(daxel::enumText(PocketTtsModelPlacement::aneState), "ane-state");
    EXPECT_TRUE(StyleTTS2::bucketModels(96).empty());

    EXPECT_EQ(Supertonic3::vectorEstimatorFile(std::nullopt, 256), "VectorEstimatorVariants/VectorEstimator_L256.mlmodelc");
    EXPECT_EQ(Supertonic3::vectorEstimatorFile(std::nullopt, std::nullopt), "VectorEstimator.mlmodelc");
    const auto ane = Supertonic3::requiredFiles(std::optional<std::string>("ane-int8"));
    EXPECT_EQ(ane.size(), 8u);
    for (const char* bucket : {"128", "256", "512"})
        EXPECT_TRUE(ane.count(std::string("VectorEstimatorVariants/VectorEstimator_L") + bucket + "_int8.mlmodelc")) << bucket;
    EXPECT_FALSE(ane.count("VectorEstimator.mlmodelc"));
    const auto dyn = Supertonic3::requiredFiles(std::optional<std::string>("dyn-int8"));
    EXPECT_EQ(dyn.size(), 6u);
    EXPECT_TRUE(dyn.count("VectorEstimatorVariants/VectorEstimator_int8.mlmodelc"));
    EXPECT_TRUE(Supertonic3::requiredFiles(std::optional<std::string>("dyn-")).count("VectorEstimatorVariants/VectorEstimator_.mlmodelc"));

    EXPECT_EQ(ChatterboxNano::requiredModels(ChatterboxNanoOutputCapacity::standard), ChatterboxNano::requiredModels());
    EXPECT_EQ(Chatterbox::auxFiles().front(), "tables/tables.safetensors");
    EXPECT_EQ(ChatterboxNano::auxFiles().size(), 5u);
}

TEST(SynthesisFiles, LuxTtsVariantFollowsTheEnvironmentAtEachUse) {
    using namespace ModelNames;
    testing::ScopedEnvironment env;
    struct Row {
        const char* value;
        const char* expected;
    };
    for (const Row& row : {Row{nullptr, "gpu"}, Row{" ANE\n", "ane"}, Row{"gpu", "gpu"}, Row{"cpu", "gpu"}, Row{"", "gpu"}}) {
        env.set("TEGLOAUDIO_LUXTTS_VARIANT", row.value);
        EXPECT_EQ(LuxTts::defaultVariant(), row.expected) << (row.value ? row.value : "unset");
        const auto files = LuxTts::requiredFiles(std::nullopt);
        EXPECT_TRUE(files.count(std::string(row.expected) + "/TextEncoder.mlmodelc"));
        EXPECT_TRUE(files.count(std::string(row.expected) + "/FmDecoder.mlmodelc"));
    }
    env.set("TEGLOAUDIO_LUXTTS_VARIANT", "cpu");
    EXPECT_FALSE(LuxTts::variantOverride());
    const auto given = LuxTts::requiredFiles(std::optional<std::string>("ANE"));
    EXPECT_EQ(given, (Set{"ANE/TextEncoder.mlmodelc", "ANE/FmDecoder.mlmodelc", "vocoder/Vocoder282.mlmodelc",
                          "vocoder/Vocoder555.mlmodelc", "tokens.txt", "config.json"}));
}

TEST(DiarizerFiles, SortformerVariantsBundlesAndConfigurations) {
    using namespace ModelNames::Sortformer;
    EXPECT_EQ(defaultBundle, bundle(Variant::fastV2_1));
    EXPECT_EQ(fileName(Variant::efficientV2_1, ModelPrecision::palettized), "v3/palettized/SortformerEfficient_v2.1.mlmodelc");
    EXPECT_EQ(offlineBundle(ModelPrecision::palettized), "v3/palettized/SortformerOffline_v2.1.mlmodelc");
    for (Variant v : allVariants()) EXPECT_TRUE(isCompatible(v, defaultConfiguration(v))) << name(v);
    const SortformerConfig fast = defaultConfiguration(Variant::fastV2);
    EXPECT_FALSE(isCompatible(Variant::balancedV2, fast));
    EXPECT_FALSE(isCompatible(Variant::highContextV2, fast));
    SortformerConfig shortCache = fast;
    shortCache.spkcacheLen = 187;
    for (Variant v : allVariants()) EXPECT_FALSE(isCompatible(v, shortCache)) << name(v);
    SortformerConfig none = fast;
    none.modelVariant.reset();
    EXPECT_FALSE(bundle(none));
    SortformerConfig palettized = defaultConfiguration(Variant::balancedV2_1);
    palettized.precision = ModelPrecision::palettized;
    EXPECT_EQ(bundle(palettized), "v3/palettized/SortformerNvidiaLow_v2.1.mlmodelc");

    const SortformerConfig high = defaultConfiguration(Variant::highContextV2_1);
    EXPECT_EQ((std::tuple{high.chunkLen, high.chunkRightContext, high.fifoLen, high.spkcacheUpdatePeriod}), (std::tuple{340, 40, 40, 340}));
    EXPECT_EQ(high.maxIndex, 99999);
    EXPECT_FLOAT_EQ(high.weakBoostRate, 1.5f);
    EXPECT_NE(std::hash<SortformerConfig>{}(high), std::hash<SortformerConfig>{}(fast));
}

TEST(DiarizerFiles, LseendStepsAndDunmereKeys) {
    using namespace ModelNames;
    EXPECT_FALSE(LSEEND::stepSize(0));
    EXPECT_FALSE(LSEEND::stepSize(6));
    EXPECT_EQ(static_cast<int>(LSEEND::StepSize::step300ms), 3);
    EXPECT_EQ(LSEEND::fileName(LSEEND::Variant::ami, LSEEND::StepSize::step100ms), "100ms/ls_eend_ami_100ms.mlmodelc");
    EXPECT_EQ(LSEEND::defaultBundle(), (std::vector<std::string>{"100ms/ls_eend_dih3_100ms.mlmodelc"}));
    EXPECT_EQ(LSEEND::repo(LSEEND::Variant::callhome), Repo::lseendCallHome);
    EXPECT_EQ(Dunmere::variantKey(DunmereVariant::v13, DunmereChunk::realtime16ms), "v1.3-16ms");
    EXPECT_EQ(Dunmere::allModels().size(), 4u);
    EXPECT_TRUE(Dunmere::allModels().count("dunmere-v1.3-4.8M-16ms.mlmodelc"));
}

}  // namespace
}  // namespace teglo
