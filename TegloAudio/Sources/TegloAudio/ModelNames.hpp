#pragma once
// The catalogue of downloadable model sets (`Repo`: where each lives on the model hub, which
// folder holds it locally, which revision to fetch) and the file names of every model family
// (`ModelNames`), with the set of files that makes each catalogue case complete for a variant.
// Every name is case-sensitive and relative to the case's folder; a "/" means a sub-folder.
// The argument-free sets are built once per process on first use; everything else is computed
// at each call. All of it is safe to use from any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Support/Coding.hpp"
#include "TegloAudio/ASR/RecognizerPrecisions.hpp"
#include "TegloAudio/TTS/SynthesisModelOptions.hpp"
#include "TegloAudio/VAD/DunmereTypes.hpp"

namespace teglo {

/// A set of model file names, in ascending order.
using ModelNameSet = std::set<std::string>;

enum class Repo {
    selvoraS1Forms,
    vad,
    dunmere,
    parakeetV3,
    parakeetRedux,
    parakeetUltra,
    vemrol2,
    parakeetV2,
    parakeetCtc110m,
    parakeetCtc06b,
    senseVoiceSmall,
    campPlus,
    fsmnVad,
    paraformerLargeZh,
    parakeetJa,
    parakeetEou160,
    parakeetEou320,
    parakeetEou1280,
    nemotronStreaming2240,
    nemotronStreaming1120,
    nemotronStreaming560,
    parakeetUnified,
    nemotronMultilingual,
    diarizer,
    kokoro,
    zivuvoDuz,
    zivuvoDuzZh,
    zivuvoDuzJa,
    sortformer,
    nemotron3Diarization,
    lseendAmi,
    lseendCallHome,
    lseendDihard2,
    lseendDihard3,
    pocketTts,
    multilingualG2p,
    parakeetTdtCtc110m,
    cohereTranscribeCoreml,
    canary1bV2,
    styletts2,
    supertonic3,
    neuTts,
    luxtts,
    morvaneMicro,
    morvaneNano,
    kestrinInt8,
    kestrinFp32,
    chatterbox,
    chatterboxNano,
};

/// The commit of the speaker-diarization repository the `diarizer` case is pinned to.
inline constexpr const char* diarizerPinnedRevision = "7c3e91a5d20b48f6e1a9c0d3b57f2e84a6c19d05";

/// Every case in declaration order.
const std::vector<Repo>& allRepos();
/// "TegloInference/" + the case's name.
std::string_view rawValue(Repo repo);
/// The case whose raw value is exactly `raw`.
std::optional<Repo> repoFromRawValue(std::string_view raw);
/// The raw value without the owner and its slash; may hold further slashes.
std::string name(Repo repo);
/// The repository on the hub: owner and repository name.
std::string remotePath(Repo repo);
/// The folder inside the hub repository that holds the case's files; none for the root.
std::optional<std::string> subPath(Repo repo);
/// The case's folder under the models directory; a "/" nests a folder.
std::string folderName(Repo repo);
/// The hub revision to fetch when no override applies.
std::string revision(Repo repo);

inline size_t hashValue(Repo repo) { return std::hash<std::string_view>{}(rawValue(repo)); }

/// The encoder bundle of the Parakeet v3 family.
enum class ParakeetEncoderPrecision { int8, int8V2, int4 };
DAXEL_ENUM(ParakeetEncoderPrecision, (int8, "int8"), (int8V2, "int8-v2"), (int4, "int4"))
std::string encoderFileName(ParakeetEncoderPrecision precision);

struct SortformerConfig;

namespace ModelNames {

/// The files that must all be present for `repo` to be usable with `variant` (absent and
/// unknown variants give the case's default set).
ModelNameSet getRequiredModelNames(Repo repo, const std::optional<std::string>& variant = std::nullopt);

// MARK: - Recognisers

namespace ASR {
inline constexpr const char* preprocessor = "Preprocessor";
inline constexpr const char* encoder = "Encoder";
inline constexpr const char* decoder = "Decoder";
inline constexpr const char* joint = "JointDecision";
inline constexpr const char* ctcHead = "CtcHead";
inline constexpr const char* preprocessorFile = "Preprocessor.mlmodelc";
inline constexpr const char* encoderFile = "Encoder.mlmodelc";
inline constexpr const char* decoderFile = "Decoder.mlmodelc";
inline constexpr const char* jointFile = "JointDecision.mlmodelc";
inline constexpr const char* jointV3File = "JointDecisionv3.mlmodelc";
inline constexpr const char* encoderV2File = "Encoder_v2.mlmodelc";
inline constexpr const char* encoderInt4File = "EncoderInt4.mlmodelc";
inline constexpr const char* ctcHeadFile = "CtcHead.mlmodelc";
inline constexpr const char* vocabularyFile = "parakeet_vocab.json";
const ModelNameSet& requiredModels();
/// Without a separate encoder bundle.
const ModelNameSet& requiredModelsFused();
ModelNameSet requiredModelsV3(ParakeetEncoderPrecision precision);
/// "parakeet_vocab.json" whatever the case.
std::string vocabulary(Repo repo);
}  // namespace ASR

namespace CTC {
inline constexpr const char* melSpectrogram = "MelSpectrogram";
inline constexpr const char* audioEncoder = "AudioEncoder";
inline constexpr const char* melSpectrogramPath = "MelSpectrogram.mlmodelc";
inline constexpr const char* audioEncoderPath = "AudioEncoder.mlmodelc";
inline constexpr const char* vocabularyPath = "vocab.json";
const ModelNameSet& requiredModels();
}  // namespace CTC

namespace TDTJa {
inline constexpr const char* preprocessor = "Preprocessor";
inline constexpr const char* encoder = "Encoder";
inline constexpr const char* decoder = "Decoderv2";
inline constexpr const char* joint = "Jointerv2";
inline constexpr const char* preprocessorFile = "Preprocessor.mlmodelc";
inline constexpr const char* encoderFile = "Encoder.mlmodelc";
inline constexpr const char* decoderFile = "Decoderv2.mlmodelc";
inline constexpr const char* jointFile = "Jointerv2.mlmodelc";
inline constexpr const char* vocabularyFile = "vocab.json";
const ModelNameSet& requiredModels();
}  // namespace TDTJa

namespace Canary {
inline constexpr const char* preprocessor = "Preprocessor";
inline constexpr const char* projection = "Projection";
inline constexpr const char* encoder = "Encoder";
inline constexpr const char* encoderInt4 = "EncoderInt4";
inline constexpr const char* encoderInt8 = "EncoderInt8";
inline constexpr const char* decoder = "Decoder";
inline constexpr const char* decoderInt4 = "DecoderInt4";
inline constexpr const char* decoderInt8 = "DecoderInt8";
inline constexpr const char* preprocessorFile = "Preprocessor.mlmodelc";
inline constexpr const char* projectionFile = "Projection.mlmodelc";
inline constexpr const char* vocabularyFile = "vocab.json";
ModelNameSet requiredModels(CanaryPrecision precision);
}  // namespace Canary

namespace CohereTranscribe {
inline constexpr const char* encoder = "cohere_encoder";
inline constexpr const char* decoderCacheExternal = "cohere_decoder_cache_external";
inline constexpr const char* decoderCacheExternalV2 = "cohere_decoder_cache_external_v2";
inline constexpr const char* vocab = "vocab.json";
inline constexpr const char* encoderCompiledFile = "cohere_encoder.mlmodelc";
inline constexpr const char* decoderCacheExternalCompiledFile = "cohere_decoder_cache_external.mlmodelc";
inline constexpr const char* decoderCacheExternalV2CompiledFile = "cohere_decoder_cache_external_v2.mlmodelc";
const ModelNameSet& requiredModels();
const ModelNameSet& requiredModelsLegacy();
}  // namespace CohereTranscribe

namespace ParaformerZh {
inline constexpr const char* preprocessor = "ParaformerPreprocessor";
inline constexpr const char* encoder = "ParaformerEncoder";
inline constexpr const char* encoderInt8 = "ParaformerEncoder_int8";
inline constexpr const char* cifAlphas = "ParaformerCifAlphas";
inline constexpr const char* decoder = "ParaformerDecoder";
inline constexpr const char* decoderInt8 = "ParaformerDecoder_int8";
inline constexpr const char* preprocessorFile = "ParaformerPreprocessor.mlmodelc";
inline constexpr const char* encoderFile = "ParaformerEncoder.mlmodelc";
inline constexpr const char* encoderInt8File = "ParaformerEncoder_int8.mlmodelc";
inline constexpr const char* cifAlphasFile = "ParaformerCifAlphas.mlmodelc";
inline constexpr const char* decoderFile = "ParaformerDecoder.mlmodelc";
inline constexpr const char* decoderInt8File = "ParaformerDecoder_int8.mlmodelc";
inline constexpr const char* vocabularyFile = "vocab.json";
const ModelNameSet& requiredModels();
}  // namespace ParaformerZh

namespace SenseVoice {
inline constexpr const char* preprocessor = "SenseVoicePreprocessor";
inline constexpr const char* encoder = "SenseVoiceSmall";
inline constexpr const char* encoderInt8 = "SenseVoiceSmall_int8";
inline constexpr const char* encoderFp32 = "SenseVoiceSmall_fp32";
inline constexpr const char* preprocessorFile = "SenseVoicePreprocessor.mlmodelc";
inline constexpr const char* encoderFile = "SenseVoiceSmall.mlmodelc";
inline constexpr const char* encoderInt8File = "SenseVoiceSmall_int8.mlmodelc";
inline constexpr const char* encoderFp32File = "SenseVoiceSmall_fp32.mlmodelc";
inline constexpr const char* vocabularyFile = "vocab.json";
const ModelNameSet& requiredModels();
/// "int8" and "fp32" pick those encoders; anything else the plain one.
ModelNameSet requiredModels(const std::optional<std::string>& precision);
}  // namespace SenseVoice

namespace ParakeetEOU {
inline constexpr const char* encoder = "streaming_encoder";
inline constexpr const char* decoder = "decoder";
inline constexpr const char* joint = "joint_decision";
inline constexpr const char* vocab = "vocab.json";
inline constexpr const char* encoderFile = "streaming_encoder.mlmodelc";
inline constexpr const char* decoderFile = "decoder.mlmodelc";
inline constexpr const char* jointFile = "joint_decision.mlmodelc";
const ModelNameSet& requiredModels();
}  // namespace ParakeetEOU

namespace NemotronStreaming {
inline constexpr const char* preprocessor = "preprocessor";
inline constexpr const char* encoder = "encoder";
inline constexpr const char* decoder = "decoder";
inline constexpr const char* joint = "joint";
inline constexpr const char* tokenizer = "tokenizer.json";
inline constexpr const char* metadata = "metadata.json";
inline constexpr const char* preprocessorFile = "preprocessor.mlmodelc";
inline constexpr const char* encoderFile = "encoder.mlmodelc";
inline constexpr const char* decoderFile = "decoder.mlmodelc";
inline constexpr const char* jointFile = "joint.mlmodelc";
inline constexpr const char* decoderJointFile = "decoder_joint.mlmodelc";
inline constexpr const char* encoderInt8File = "encoder/encoder_int8.mlmodelc";
const ModelNameSet& requiredModels();
}  // namespace NemotronStreaming

namespace NemotronMultilingualStreaming {
inline constexpr const char* preprocessor = "preprocessor";
inline constexpr const char* encoder = "encoder";
inline constexpr const char* decoder = "decoder";
inline constexpr const char* joint = "joint";
inline constexpr const char* tokenizer = "tokenizer.json";
inline constexpr const char* metadata = "metadata.json";
inline constexpr const char* preprocessorFile = "preprocessor.mlmodelc";
inline constexpr const char* encoderFile = "encoder.mlmodelc";
inline constexpr const char* decoderFile = "decoder.mlmodelc";
inline constexpr const char* jointFile = "joint.mlmodelc";
inline constexpr const char* preprocessorPackage = "preprocessor.mlpackage";
inline constexpr const char* encoderPackage = "encoder.mlpackage";
inline constexpr const char* decoderPackage = "decoder.mlpackage";
inline constexpr const char* jointPackage = "joint.mlpackage";
}  // namespace NemotronMultilingualStreaming

namespace ParakeetUnified {
inline constexpr const char* streamingEncoderInt8File = "parakeet_unified_encoder_streaming_70_13_13_int8.mlmodelc";
inline constexpr const char* streamingEncoderFp16File = "parakeet_unified_encoder_streaming_70_13_13.mlmodelc";
inline constexpr const char* offlineEncoderInt8File = "parakeet_unified_encoder_int8.mlmodelc";
inline constexpr const char* offlineEncoderFp16File = "parakeet_unified_encoder.mlmodelc";
inline constexpr const char* decoderFile = "parakeet_unified_decoder.mlmodelc";
inline constexpr const char* jointDecisionFile = "parakeet_unified_joint_decision_single_step.mlmodelc";
inline constexpr const char* vocab = "vocab.json";
inline constexpr const char* metadata = "metadata.json";
std::string offlineEncoderFile(UnifiedEncoderPrecision precision);
std::string streamingEncoderFile(UnifiedEncoderPrecision precision, std::string_view contextSuffix);
/// The decoder, joint, vocabulary and metadata, plus an offline encoder for a variant that
/// begins with "offline" (the fp16 one when it also ends with "fp16").
ModelNameSet requiredModels(const std::optional<std::string>& variant);
}  // namespace ParakeetUnified

// MARK: - Synthesis

namespace PocketTTS {
inline constexpr const char* condStep = "cond_step";
inline constexpr const char* condPrefill = "cond_prefill";
inline constexpr const char* flowlmStep = "flowlm_step";
inline constexpr const char* flowlmStepV2 = "flowlm_stepv2";
inline constexpr const char* flowDecoder = "flow_decoder";
inline constexpr const char* flowDecoderFused = "flow_decoder_fused";
inline constexpr const char* flowlmStepAne = "flowlm_step_ane";
inline constexpr const char* condPrefillAne = "cond_prefill_ane";
inline constexpr const char* pocketState = "pocket_state";
inline constexpr const char* mimiDecoder = "mimi_decoder";
inline constexpr const char* mimiEncoder = "mimi_encoderv2";
inline constexpr const char* mimiEncoderV3 = "mimi_encoderv3";
inline constexpr const char* condStepFile = "cond_step.mlmodelc";
inline constexpr const char* condPrefillFile = "cond_prefill.mlmodelc";
inline constexpr const char* flowlmStepFileName = "flowlm_step.mlmodelc";
inline constexpr const char* flowlmStepV2File = "flowlm_stepv2.mlmodelc";
inline constexpr const char* flowDecoderFile = "flow_decoder.mlmodelc";
inline constexpr const char* flowDecoderFusedFile = "flow_decoder_fused.mlmodelc";
inline constexpr const char* flowlmStepAneFile = "flowlm_step_ane.mlmodelc";
inline constexpr const char* condPrefillAneFile = "cond_prefill_ane.mlmodelc";
inline constexpr const char* pocketStateFile = "pocket_state.mlmodelc";
inline constexpr const char* mimiDecoderFile = "mimi_decoder.mlmodelc";
inline constexpr const char* mimiEncoderFile = "mimi_encoderv2.mlmodelc";
inline constexpr const char* mimiEncoderV3File = "mimi_encoderv3.mlmodelc";
inline constexpr const char* constantsBinDir = "constants_bin";
inline constexpr const char* speakerProjWeightFile = "speaker_proj_weight.bin";
inline constexpr const char* encoderRecoverPinvFile = "encoder_recover_pinv.bin";
namespace StateFunction {
inline constexpr const char* writeState = "write_state";
inline constexpr const char* prefill = "prefill";
inline constexpr const char* generate = "generate";
}  // namespace StateFunction
const ModelNameSet& requiredModels();
/// fp16: "flowlm_step.mlmodelc"; int8: "flowlm_stepv2.mlmodelc".
std::string flowlmStepFile(PocketTtsPrecision precision);
ModelNameSet requiredModels(PocketTtsPrecision precision);
ModelNameSet requiredModels(PocketTtsPrecision precision, PocketTtsModelPlacement placement);
}  // namespace PocketTTS

namespace StyleTTS2 {
inline constexpr const char* textEncoder = "text_encoder_fp16";
inline constexpr const char* bert = "bert_fp16";
inline constexpr const char* refEncoder = "ref_encoder_fp16";
inline constexpr const char* fusedDiffusionSampler = "fused_diffusion_sampler_fp16";
inline constexpr const char* durationPredictor = "duration_predictor_fp16";
inline constexpr const char* fusedF0nHarSource = "fused_f0n_har_source";
inline constexpr const char* decoderPre = "decoder_pre_fp16";
inline constexpr const char* decoderUpsample = "decoder_upsample_fp16";
inline constexpr const char* textEncoderFile = "text_encoder_fp16.mlmodelc";
inline constexpr const char* bertFile = "bert_fp16.mlmodelc";
inline constexpr const char* refEncoderFile = "ref_encoder_fp16.mlmodelc";
inline constexpr const char* fusedDiffusionSamplerFile = "fused_diffusion_sampler_fp16.mlmodelc";
inline constexpr const char* durationPredictorFile = "duration_predictor_fp16.mlmodelc";
inline constexpr const char* fusedF0nHarSourceFile = "fused_f0n_har_source.mlmodelc";
inline constexpr const char* decoderPreFile = "decoder_pre_fp16.mlmodelc";
inline constexpr const char* decoderUpsampleFile = "decoder_upsample_fp16.mlmodelc";
inline constexpr const char* bertT64File = "bert_fp16_t64.mlmodelc";
inline constexpr const char* bertT128File = "bert_fp16_t128.mlmodelc";
inline constexpr const char* bertT256File = "bert_fp16_t256.mlmodelc";
inline constexpr const char* fusedDiffusionSamplerT64File = "fused_diffusion_sampler_fp16_t64.mlmodelc";
inline constexpr const char* fusedDiffusionSamplerT128File = "fused_diffusion_sampler_fp16_t128.mlmodelc";
inline constexpr const char* fusedDiffusionSamplerT256File = "fused_diffusion_sampler_fp16_t256.mlmodelc";
const ModelNameSet& requiredModels();
const ModelNameSet& allModels();
/// The two bundles of the token-length bucket 64, 128 or 256; empty for any other.
ModelNameSet bucketModels(int forT);
}  // namespace StyleTTS2

namespace Supertonic3 {
inline constexpr const char* textEncoder = "TextEncoder";
inline constexpr const char* durationPredictor = "DurationPredictor";
inline constexpr const char* vectorEstimator = "VectorEstimator";
inline constexpr const char* vocoder = "Vocoder";
inline constexpr const char* textEncoderFile = "TextEncoder.mlmodelc";
inline constexpr const char* durationPredictorFile = "DurationPredictor.mlmodelc";
inline constexpr const char* vectorEstimatorFileName = "VectorEstimator.mlmodelc";
inline constexpr const char* vocoderFile = "Vocoder.mlmodelc";
inline constexpr const char* configFile = "tts.json";
inline constexpr const char* unicodeIndexerFile = "unicode_indexer.json";
inline constexpr const char* variantsSubdir = "VectorEstimatorVariants";
const ModelNameSet& requiredModels();
const ModelNameSet& requiredFiles();
const ModelNameSet& sharedModelFiles();
const ModelNameSet& companionFiles();
const std::vector<int>& aneBuckets();
std::string vectorEstimatorName(const std::optional<std::string>& precisionSuffix, std::optional<int> bucket);
std::string vectorEstimatorFile(const std::optional<std::string>& precisionSuffix, std::optional<int> bucket);
/// "dyn-S": one dynamic variant; "ane-S": the three bucketed variants; else the plain estimator.
ModelNameSet requiredFiles(const std::optional<std::string>& veVariant);
}  // namespace Supertonic3

namespace Morvane {
inline constexpr const char* encoderFile = "encoder.mlmodelc";
std::string synthesizerFile(int frames);
const ModelNameSet& requiredModels();
}  // namespace Morvane

namespace Kestrin {
inline constexpr const char* textFile = "KestrinText.mlmodelc";
inline constexpr const char* acousticFile = "KestrinAcoustic.mlmodelc";
inline constexpr const char* vocabFile = "vocab.json";
const ModelNameSet& requiredModels();
}  // namespace Kestrin

namespace LuxTts {
inline constexpr const char* gpuVariant = "gpu";
inline constexpr const char* aneVariant = "ane";
inline constexpr const char* tokensFile = "tokens.txt";
inline constexpr const char* configFile = "config.json";
inline constexpr const char* vocoder282File = "vocoder/Vocoder282.mlmodelc";
inline constexpr const char* vocoder555File = "vocoder/Vocoder555.mlmodelc";
/// TEGLOAUDIO_LUXTTS_VARIANT, trimmed and lower-cased, when it is "gpu" or "ane"; read at each use.
std::optional<std::string> variantOverride();
/// The override, else "gpu".
std::string defaultVariant();
std::string textEncoderFile(std::string_view variant);
std::string fmDecoderFile(std::string_view variant);
ModelNameSet requiredFiles(const std::optional<std::string>& variant);
}  // namespace LuxTts

namespace MultilingualG2P {
inline constexpr const char* encoder = "MultilingualG2PEncoder";
inline constexpr const char* decoder = "MultilingualG2PDecoder";
inline constexpr const char* encoderFile = "MultilingualG2PEncoder.mlmodelc";
inline constexpr const char* decoderFile = "MultilingualG2PDecoder.mlmodelc";
const ModelNameSet& requiredModels();
}  // namespace MultilingualG2P

namespace G2P {
inline constexpr const char* encoder = "G2PEncoder";
inline constexpr const char* decoder = "G2PDecoder";
inline constexpr const char* vocabulary = "g2p_vocab";
inline constexpr const char* encoderFile = "G2PEncoder.mlmodelc";
inline constexpr const char* decoderFile = "G2PDecoder.mlmodelc";
inline constexpr const char* vocabularyFile = "g2p_vocab.json";
const ModelNameSet& requiredModels();
}  // namespace G2P

namespace ZivuvoDuz {
inline constexpr const char* albert = "KokoroAlbert.mlmodelc";
inline constexpr const char* postAlbert = "KokoroPostAlbert.mlmodelc";
inline constexpr const char* alignment = "KokoroAlignment.mlmodelc";
inline constexpr const char* prosody = "KokoroProsody_v2.mlmodelc";
inline constexpr const char* noise = "KokoroNoise_v2.mlmodelc";
inline constexpr const char* vocoder = "KokoroVocoder.mlmodelc";
inline constexpr const char* tail = "KokoroTail_v2.mlmodelc";
inline constexpr const char* vocab = "vocab.json";
inline constexpr const char* defaultVoiceFile = "af_heart.bin";
inline constexpr const char* defaultVoiceFileZh = "voices/zf_001.bin";
inline constexpr const char* defaultVoiceFileJa = "voices/jf_alpha.bin";
inline constexpr const char* g2pwModelZh = "g2pw/g2pw.mlmodelc";
const ModelNameSet& requiredCoreMLModels();
ModelNameSet requiredModels();
ModelNameSet requiredModelsZh();
ModelNameSet requiredModelsJa();
}  // namespace ZivuvoDuz

namespace NeuTts {
inline constexpr const char* prefillFile = "LM-Prefill-T768-M2048-fp16.mlmodelc";
inline constexpr const char* decodeFile = "LM-Decode-M2048-fp16-stateful.mlmodelc";
inline constexpr const char* codecFile = "NeuCodec-Decoder-fp16.mlmodelc";
inline constexpr const char* tokenizerFile = "tokenizer.json";
const ModelNameSet& requiredModels();
}  // namespace NeuTts

namespace Chatterbox {
inline constexpr const char* prefillFile = "T3-Prefill-T256-M1024-fp16.mlmodelc";
inline constexpr const char* decodeFile = "T3-Decode-M1024-fp16-stateful.mlmodelc";
inline constexpr const char* flowFile = "Flow-N500-fp16.mlmodelc";
inline constexpr const char* vocoderFile = "HiFT-T1000-fp16.mlmodelc";
inline constexpr const char* tablesFile = "tables/tables.safetensors";
inline constexpr const char* defaultVoiceFile = "tables/voice-default.safetensors";
inline constexpr const char* tokenizerFile = "tokenizer/grapheme_mtl_merged_expanded_v1.json";
const ModelNameSet& requiredModels();
const std::vector<std::string>& auxFiles();
}  // namespace Chatterbox

namespace ChatterboxNano {
inline constexpr const char* prefillFile = "T3Nano-Prefill-T512-M1536-fp16.mlmodelc";
inline constexpr const char* decodeFile = "T3Nano-Decode-M1536-fp16-stateful.mlmodelc";
inline constexpr const char* flowFile = "FlowMean-N500-fp16.mlmodelc";
inline constexpr const char* vocoderFile = "HiFT-T1000-fp16.mlmodelc";
inline constexpr const char* flowFileExtended = "FlowMean-N1000-fp16.mlmodelc";
inline constexpr const char* vocoderFileExtended = "HiFT-T2000-fp16.mlmodelc";
inline constexpr const char* tablesFile = "tables/tables.safetensors";
inline constexpr const char* defaultVoiceFile = "tables/voice-default.safetensors";
inline constexpr const char* vocabFile = "tokenizer/vocab.json";
inline constexpr const char* mergesFile = "tokenizer/merges.txt";
inline constexpr const char* addedTokensFile = "tokenizer/added_tokens.json";
const ModelNameSet& requiredModels();
ModelNameSet requiredModels(ChatterboxNanoOutputCapacity capacity);
const std::vector<std::string>& auxFiles();
}  // namespace ChatterboxNano

// MARK: - Diarization, voice activity, enhancement and decision

namespace Diarizer {
inline constexpr const char* segmentation = "pyannote_segmentation";
inline constexpr const char* embedding = "wespeaker_v2";
inline constexpr const char* segmentationFile = "pyannote_segmentation.mlmodelc";
inline constexpr const char* embeddingFile = "wespeaker_v2.mlmodelc";
const ModelNameSet& requiredModels();
}  // namespace Diarizer

namespace OfflineDiarizer {
inline constexpr const char* segmentation = "Segmentation";
inline constexpr const char* fbank = "FBank";
inline constexpr const char* embedding = "Embedding";
inline constexpr const char* pldaRho = "PldaRho";
inline constexpr const char* segmentationFile = "Segmentation.mlmodelc";
inline constexpr const char* fbankFile = "FBank.mlmodelc";
inline constexpr const char* embeddingFile = "Embedding.mlmodelc";
inline constexpr const char* pldaRhoFile = "PldaRho.mlmodelc";
inline constexpr const char* segmentationPath = segmentationFile;
inline constexpr const char* fbankPath = fbankFile;
inline constexpr const char* embeddingPath = embeddingFile;
inline constexpr const char* pldaRhoPath = pldaRhoFile;
inline constexpr const char* pldaParameters = "plda-parameters.json";
const ModelNameSet& requiredModels();
}  // namespace OfflineDiarizer

namespace CampPlus {
inline constexpr const char* preprocessor = "CamPlusPreprocessor";
inline constexpr const char* model = "CamPlusPlus";
inline constexpr const char* preprocessorFile = "CamPlusPreprocessor.mlmodelc";
inline constexpr const char* modelFile = "CamPlusPlus.mlmodelc";
const ModelNameSet& requiredModels();
}  // namespace CampPlus

namespace Nemotron3 {
inline constexpr const char* silenceEmbeddingFile = "learnable_sil_emb.bin";
inline constexpr const char* preEncodeProjectionFile = "pre_encode_proj_t.bin";
inline constexpr const char* weightsVersion = "ga-2026-09-23";
inline constexpr const char* weightsVersionFile = ".tegloaudio-nemotron3-weights";
const ModelNameSet& requiredAssets();
}  // namespace Nemotron3

namespace VAD {
inline constexpr const char* sileroVad = "silero-vad-unified-256ms-v6.2.1";
inline constexpr const char* sileroVadFile = "silero-vad-unified-256ms-v6.2.1.mlmodelc";
const ModelNameSet& requiredModels();
}  // namespace VAD

namespace FsmnVad {
inline constexpr const char* preprocessor = "FsmnVadPreprocessor";
inline constexpr const char* scorer = "FsmnVad";
inline constexpr const char* preprocessorFile = "FsmnVadPreprocessor.mlmodelc";
inline constexpr const char* scorerFile = "FsmnVad.mlmodelc";
const ModelNameSet& requiredModels();
}  // namespace FsmnVad

namespace SelvoraS1Forms {
inline constexpr const char* model = "selvora_s1_forms_fp16_options32";
inline constexpr const char* modelFile = "selvora_s1_forms_fp16_options32.mlmodelc";
const ModelNameSet& requiredModels();
}  // namespace SelvoraS1Forms

namespace Sortformer {
enum class ModelPrecision { fp16, palettized };
DAXEL_ENUM(ModelPrecision, (fp16, "fp16"), (palettized, "palettized"))
/// "v3/fp16" or "v3/palettized".
std::string subdirectory(ModelPrecision precision);

enum class Variant { fastV2, fastV2_1, balancedV2, balancedV2_1, highContextV2, highContextV2_1, efficientV2_1 };
const std::vector<Variant>& allVariants();
/// The bundle base name ("Sortformer_v2.1" for fastV2_1).
std::string name(Variant variant);
std::string fileName(Variant variant, ModelPrecision precision = ModelPrecision::fp16);
SortformerConfig defaultConfiguration(Variant variant);
bool isCompatible(Variant variant, const SortformerConfig& config);

inline constexpr const char* modelsSubdirectory = "v3/fp16";
inline constexpr Variant defaultVariant = Variant::fastV2_1;
inline constexpr const char* defaultBundle = "v3/fp16/Sortformer_v2.1.mlmodelc";
inline constexpr const char* offlineModelName = "SortformerOffline_v2.1";

std::string bundle(Variant variant, ModelPrecision precision = ModelPrecision::fp16);
/// None when the configuration names no variant.
std::optional<std::string> bundle(const SortformerConfig& config);
ModelNameSet requiredModels();
std::string offlineBundle(ModelPrecision precision);
}  // namespace Sortformer

namespace LSEEND {
enum class Variant { ami, callhome, dihard2, dihard3 };
enum class StepSize { step100ms = 1, step200ms = 2, step300ms = 3, step400ms = 4, step500ms = 5 };
const std::vector<Variant>& allVariants();
const std::vector<StepSize>& allStepSizes();
/// "ls_eend_ami", "ls_eend_ch", "ls_eend_dih2", "ls_eend_dih3"; `name` is the same text.
std::string description(Variant variant);
std::string name(Variant variant);
Repo repo(Variant variant);
/// "100ms" ... "500ms".
std::string description(StepSize step);
std::optional<StepSize> stepSize(int rawValue);
std::string name(Variant variant, StepSize forStep);
std::string fileName(Variant variant, StepSize forStep);

inline constexpr Variant defaultVariant = Variant::dihard3;
inline constexpr StepSize defaultStep = StepSize::step100ms;
std::vector<std::string> defaultBundle();
std::vector<std::string> bundle(Variant variant, StepSize withStep);
ModelNameSet requiredModels();
}  // namespace LSEEND

namespace Dunmere {
std::string modelFile(DunmereVariant variant, DunmereChunk chunk);
std::string variantKey(DunmereVariant variant, DunmereChunk chunk);
ModelNameSet allModels();
/// The one model of the variant key ("v1.3-16ms"), else all four.
ModelNameSet requiredModels(const std::optional<std::string>& variant);
}  // namespace Dunmere

}  // namespace ModelNames

}  // namespace teglo
