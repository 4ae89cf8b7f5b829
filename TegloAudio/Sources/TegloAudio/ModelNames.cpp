#include "TegloAudio/ModelNames.hpp"

#include <array>
#include <cstdlib>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/Diarizer/SortformerConfig.hpp"

namespace teglo {

namespace {

constexpr std::string_view owner = "TegloInference/";

struct RepoEntry {
    Repo repo;
    const char* rawValue;
    const char* remotePath;  ///< null: the raw value
    const char* subPath;     ///< null: the repository root
    const char* folderName;  ///< null: the name without "-coreml"
};

// clang-format off
constexpr std::array<RepoEntry, 49> repoTable{{
    {Repo::selvoraS1Forms, "TegloInference/selvora-s1-forms-coreml", nullptr, nullptr, nullptr},
    {Repo::vad, "TegloInference/silero-vad-coreml", nullptr, nullptr, nullptr},
    {Repo::dunmere, "TegloInference/dunmere-coreml", nullptr, nullptr, nullptr},
    {Repo::parakeetV3, "TegloInference/parakeet-tdt-0.6b-v3-coreml", nullptr, nullptr, nullptr},
    {Repo::parakeetRedux, "TegloInference/parakeet-redux-coreml", nullptr, nullptr, nullptr},
    {Repo::parakeetUltra, "TegloInference/parakeet-ultra-coreml", nullptr, nullptr, nullptr},
    {Repo::vemrol2, "TegloInference/vemrol-2-coreml", nullptr, nullptr, nullptr},
    {Repo::parakeetV2, "TegloInference/parakeet-tdt-0.6b-v2-coreml", nullptr, nullptr, nullptr},
    {Repo::parakeetCtc110m, "TegloInference/parakeet-ctc-110m-coreml", nullptr, nullptr, "parakeet-ctc-110m-coreml"},
    {Repo::parakeetCtc06b, "TegloInference/parakeet-ctc-0.6b-coreml", nullptr, nullptr, "parakeet-ctc-0.6b-coreml"},
    {Repo::senseVoiceSmall, "TegloInference/sensevoice-small-coreml", nullptr, nullptr, nullptr},
    {Repo::campPlus, "TegloInference/campplus-coreml", nullptr, nullptr, nullptr},
    {Repo::fsmnVad, "TegloInference/fsmn-vad-coreml", nullptr, nullptr, nullptr},
    {Repo::paraformerLargeZh, "TegloInference/paraformer-large-zh-coreml", nullptr, nullptr, nullptr},
    {Repo::parakeetJa, "TegloInference/parakeet-0.6b-ja-coreml", nullptr, nullptr, "parakeet-ja"},
    {Repo::parakeetEou160, "TegloInference/parakeet-realtime-eou-120m-coreml/160ms", "TegloInference/parakeet-realtime-eou-120m-coreml", "160ms", "parakeet-eou-streaming/160ms"},
    {Repo::parakeetEou320, "TegloInference/parakeet-realtime-eou-120m-coreml/320ms", "TegloInference/parakeet-realtime-eou-120m-coreml", "320ms", "parakeet-eou-streaming/320ms"},
    {Repo::parakeetEou1280, "TegloInference/parakeet-realtime-eou-120m-coreml/1280ms", "TegloInference/parakeet-realtime-eou-120m-coreml", "1280ms", "parakeet-eou-streaming/1280ms"},
    {Repo::nemotronStreaming2240, "TegloInference/nemotron-speech-streaming-en-0.6b-coreml/2240ms", "TegloInference/nemotron-speech-streaming-en-0.6b-coreml", "nemotron_coreml_2240ms", "nemotron-streaming/2240ms"},
    {Repo::nemotronStreaming1120, "TegloInference/nemotron-speech-streaming-en-0.6b-coreml/1120ms", "TegloInference/nemotron-speech-streaming-en-0.6b-coreml", "nemotron_coreml_1120ms", "nemotron-streaming/1120ms"},
    {Repo::nemotronStreaming560, "TegloInference/nemotron-speech-streaming-en-0.6b-coreml/560ms", "TegloInference/nemotron-speech-streaming-en-0.6b-coreml", "nemotron_coreml_560ms", "nemotron-streaming/560ms"},
    {Repo::parakeetUnified, "TegloInference/parakeet-unified-en-0.6b-coreml", nullptr, nullptr, nullptr},
    {Repo::nemotronMultilingual, "TegloInference/Nemotron-3.5-ASR-Streaming-Multilingual-0.6b-CoreML", nullptr, nullptr, "nemotron-multilingual"},
    {Repo::diarizer, "TegloInference/speaker-diarization-coreml", nullptr, nullptr, nullptr},
    {Repo::kokoro, "TegloInference/kokoro-82m-coreml", nullptr, nullptr, "kokoro"},
    {Repo::zivuvoDuz, "TegloInference/kokoro-82m-coreml/ANE", "TegloInference/kokoro-82m-coreml", "ANE", "kokoro-82m-coreml/ANE"},
    {Repo::zivuvoDuzZh, "TegloInference/kokoro-82m-coreml/ANE-zh", "TegloInference/kokoro-82m-coreml", "ANE-zh", "kokoro-82m-coreml/ANE-zh"},
    {Repo::zivuvoDuzJa, "TegloInference/kokoro-82m-coreml/ANE-ja", "TegloInference/kokoro-82m-coreml", "ANE-ja", "kokoro-82m-coreml/ANE-ja"},
    {Repo::sortformer, "TegloInference/diar-streaming-sortformer-coreml", nullptr, nullptr, "sortformer"},
    {Repo::nemotron3Diarization, "TegloInference/nemotron-3-diarization-coreml", nullptr, nullptr, nullptr},
    {Repo::lseendAmi, "TegloInference/ls-eend-coreml/optimized/ami", "TegloInference/ls-eend-coreml", "optimized/ami", "ls-eend/ami"},
    {Repo::lseendCallHome, "TegloInference/ls-eend-coreml/optimized/ch", "TegloInference/ls-eend-coreml", "optimized/ch", "ls-eend/ch"},
    {Repo::lseendDihard2, "TegloInference/ls-eend-coreml/optimized/dih2", "TegloInference/ls-eend-coreml", "optimized/dih2", "ls-eend/dih2"},
    {Repo::lseendDihard3, "TegloInference/ls-eend-coreml/optimized/dih3", "TegloInference/ls-eend-coreml", "optimized/dih3", "ls-eend/dih3"},
    {Repo::pocketTts, "TegloInference/pocket-tts-coreml", nullptr, nullptr, nullptr},
    {Repo::multilingualG2p, "TegloInference/charsiu-g2p-byt5-coreml", nullptr, nullptr, nullptr},
    {Repo::parakeetTdtCtc110m, "TegloInference/parakeet-tdt-ctc-110m-coreml", nullptr, nullptr, "parakeet-tdt-ctc-110m"},
    {Repo::cohereTranscribeCoreml, "TegloInference/cohere-transcribe-03-2026-coreml/q8", "TegloInference/cohere-transcribe-03-2026-coreml", "q8", "cohere-transcribe/q8"},
    {Repo::canary1bV2, "TegloInference/canary-1b-v2-coreml", nullptr, nullptr, nullptr},
    {Repo::styletts2, "TegloInference/StyleTTS-2-coreml/iteration_3/compiled", "TegloInference/StyleTTS-2-coreml", "iteration_3/compiled", "styletts2"},
    {Repo::supertonic3, "TegloInference/supertonic-3-coreml", nullptr, nullptr, "supertonic-3"},
    {Repo::neuTts, "TegloInference/neutts-2e-coreml", nullptr, nullptr, nullptr},
    {Repo::luxtts, "TegloInference/luxtts-coreml", nullptr, nullptr, nullptr},
    {Repo::morvaneMicro, "TegloInference/morvane-v2-coreml/micro", "TegloInference/morvane-v2-coreml", "micro", "morvane-v2-coreml/micro"},
    {Repo::morvaneNano, "TegloInference/morvane-v2-coreml/nano", "TegloInference/morvane-v2-coreml", "nano", "morvane-v2-coreml/nano"},
    {Repo::kestrinInt8, "TegloInference/kestrin-8m-coreml/int8", "TegloInference/kestrin-8m-coreml", "int8", "kestrin-8m-coreml/int8"},
    {Repo::kestrinFp32, "TegloInference/kestrin-8m-coreml/fp32", "TegloInference/kestrin-8m-coreml", "fp32", "kestrin-8m-coreml/fp32"},
    {Repo::chatterbox, "TegloInference/chatterbox-multilingual-coreml", nullptr, nullptr, nullptr},
    {Repo::chatterboxNano, "TegloInference/chatterbox-nano-coreml", nullptr, nullptr, nullptr},
}};
// clang-format on

const RepoEntry& entry(Repo repo) { return repoTable[static_cast<size_t>(repo)]; }

std::string replacingAll(std::string text, std::string_view what) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
    return text;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

ModelNameSet united(ModelNameSet a, const ModelNameSet& b) {
    a.insert(b.begin(), b.end());
    return a;
}

}  // namespace

const std::vector<Repo>& allRepos() {
    static const std::vector<Repo> all = [] {
        std::vector<Repo> out;
        for (const auto& e : repoTable) out.push_back(e.repo);
        return out;
    }();
    return all;
}

std::string_view rawValue(Repo repo) { return entry(repo).rawValue; }

std::optional<Repo> repoFromRawValue(std::string_view raw) {
    for (const auto& e : repoTable)
        if (raw == e.rawValue) return e.repo;
    return std::nullopt;
}

std::string name(Repo repo) { return std::string(rawValue(repo).substr(owner.size())); }

std::string remotePath(Repo repo) {
    const auto& e = entry(repo);
    return e.remotePath ? e.remotePath : e.rawValue;
}

std::optional<std::string> subPath(Repo repo) {
    const auto& e = entry(repo);
    if (!e.subPath) return std::nullopt;
    return std::string(e.subPath);
}

std::string folderName(Repo repo) {
    const auto& e = entry(repo);
    return e.folderName ? std::string(e.folderName) : replacingAll(name(repo), "-coreml");
}

std::string revision(Repo repo) { return repo == Repo::diarizer ? diarizerPinnedRevision : "main"; }

std::string encoderFileName(ParakeetEncoderPrecision precision) {
    switch (precision) {
        case ParakeetEncoderPrecision::int8: return ModelNames::ASR::encoderFile;
        case ParakeetEncoderPrecision::int8V2: return ModelNames::ASR::encoderV2File;
        case ParakeetEncoderPrecision::int4: return ModelNames::ASR::encoderInt4File;
    }
    return ModelNames::ASR::encoderFile;
}

namespace ModelNames {

// MARK: - Recognisers

namespace ASR {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{preprocessorFile, encoderFile, decoderFile, jointFile};
    return set;
}
const ModelNameSet& requiredModelsFused() {
    static const ModelNameSet set{preprocessorFile, decoderFile, jointFile};
    return set;
}
ModelNameSet requiredModelsV3(ParakeetEncoderPrecision precision) {
    return {preprocessorFile, encoderFileName(precision), decoderFile, jointV3File};
}
std::string vocabulary(Repo) { return vocabularyFile; }
}  // namespace ASR

namespace CTC {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{melSpectrogramPath, audioEncoderPath};
    return set;
}
}  // namespace CTC

namespace TDTJa {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{preprocessorFile, encoderFile, decoderFile, jointFile};
    return set;
}
}  // namespace TDTJa

namespace Canary {
ModelNameSet requiredModels(CanaryPrecision precision) {
    const char* encoderBase = precision == CanaryPrecision::int4 ? encoderInt4 : precision == CanaryPrecision::fp16 ? encoder : encoderInt8;
    const char* decoderBase = precision == CanaryPrecision::int4 ? decoderInt4 : precision == CanaryPrecision::fp16 ? decoder : decoderInt8;
    return {preprocessorFile, projectionFile, std::string(encoderBase) + ".mlmodelc", std::string(decoderBase) + ".mlmodelc",
            vocabularyFile};
}
}  // namespace Canary

namespace CohereTranscribe {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{encoderCompiledFile, decoderCacheExternalV2CompiledFile, vocab};
    return set;
}
const ModelNameSet& requiredModelsLegacy() {
    static const ModelNameSet set{encoderCompiledFile, decoderCacheExternalCompiledFile, vocab};
    return set;
}
}  // namespace CohereTranscribe

namespace ParaformerZh {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{preprocessorFile, encoderFile, encoderInt8File, cifAlphasFile, decoderFile, decoderInt8File};
    return set;
}
}  // namespace ParaformerZh

namespace SenseVoice {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{preprocessorFile, encoderFile};
    return set;
}
ModelNameSet requiredModels(const std::optional<std::string>& precision) {
    const char* chosen = precision == "int8" ? encoderInt8File : precision == "fp32" ? encoderFp32File : encoderFile;
    return {preprocessorFile, chosen};
}
}  // namespace SenseVoice

namespace ParakeetEOU {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{encoderFile, decoderFile, jointFile, vocab};
    return set;
}
}  // namespace ParakeetEOU

namespace NemotronStreaming {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{preprocessorFile, encoderInt8File, decoderFile, jointFile, decoderJointFile, tokenizer, metadata};
    return set;
}
}  // namespace NemotronStreaming

namespace ParakeetUnified {
std::string offlineEncoderFile(UnifiedEncoderPrecision precision) {
    return precision == UnifiedEncoderPrecision::int8 ? offlineEncoderInt8File : offlineEncoderFp16File;
}
std::string streamingEncoderFile(UnifiedEncoderPrecision precision, std::string_view contextSuffix) {
    return "parakeet_unified_encoder_streaming_" + std::string(contextSuffix) +
           (precision == UnifiedEncoderPrecision::int8 ? "_int8.mlmodelc" : ".mlmodelc");
}
ModelNameSet requiredModels(const std::optional<std::string>& variant) {
    ModelNameSet set{decoderFile, jointDecisionFile, vocab, metadata};
    if (variant && startsWith(*variant, "offline"))
        set.insert(endsWith(*variant, "fp16") ? offlineEncoderFp16File : offlineEncoderInt8File);
    return set;
}
}  // namespace ParakeetUnified

// MARK: - Synthesis

namespace PocketTTS {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{condPrefillFile, flowlmStepFileName, flowDecoderFusedFile, mimiDecoderFile, constantsBinDir};
    return set;
}
std::string flowlmStepFile(PocketTtsPrecision precision) {
    return precision == PocketTtsPrecision::fp16 ? flowlmStepFileName : flowlmStepV2File;
}
ModelNameSet requiredModels(PocketTtsPrecision precision) { return requiredModels(precision, PocketTtsModelPlacement::gpu); }
ModelNameSet requiredModels(PocketTtsPrecision precision, PocketTtsModelPlacement placement) {
    switch (placement) {
        case PocketTtsModelPlacement::gpu:
            return {condPrefillFile, flowlmStepFile(precision), flowDecoderFusedFile, mimiDecoderFile, constantsBinDir};
        case PocketTtsModelPlacement::ane:
            return {condPrefillAneFile, flowlmStepAneFile, flowDecoderFusedFile, mimiDecoderFile, constantsBinDir};
        case PocketTtsModelPlacement::aneState: return {pocketStateFile, mimiDecoderFile, constantsBinDir};
    }
    return {};
}
}  // namespace PocketTTS

namespace StyleTTS2 {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{textEncoderFile,       bertFile,          refEncoderFile, fusedDiffusionSamplerFile,
                                  durationPredictorFile, fusedF0nHarSourceFile, decoderPreFile, decoderUpsampleFile};
    return set;
}
const ModelNameSet& allModels() {
    static const ModelNameSet set = united(requiredModels(), {bertT64File, bertT128File, bertT256File, fusedDiffusionSamplerT64File,
                                                              fusedDiffusionSamplerT128File, fusedDiffusionSamplerT256File});
    return set;
}
ModelNameSet bucketModels(int forT) {
    switch (forT) {
        case 64: return {bertT64File, fusedDiffusionSamplerT64File};
        case 128: return {bertT128File, fusedDiffusionSamplerT128File};
        case 256: return {bertT256File, fusedDiffusionSamplerT256File};
        default: return {};
    }
}
}  // namespace StyleTTS2

namespace Supertonic3 {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{textEncoderFile, durationPredictorFile, vectorEstimatorFileName, vocoderFile};
    return set;
}
const ModelNameSet& requiredFiles() {
    static const ModelNameSet set = united(requiredModels(), {configFile, unicodeIndexerFile});
    return set;
}
const ModelNameSet& sharedModelFiles() {
    static const ModelNameSet set{textEncoderFile, durationPredictorFile, vocoderFile};
    return set;
}
const ModelNameSet& companionFiles() {
    static const ModelNameSet set{configFile, unicodeIndexerFile};
    return set;
}
const std::vector<int>& aneBuckets() {
    static const std::vector<int> buckets{128, 256, 512};
    return buckets;
}
std::string vectorEstimatorName(const std::optional<std::string>& precisionSuffix, std::optional<int> bucket) {
    std::string out = vectorEstimator;
    if (bucket) out += "_L" + std::to_string(*bucket);
    if (precisionSuffix) out += "_" + *precisionSuffix;
    return out;
}
std::string vectorEstimatorFile(const std::optional<std::string>& precisionSuffix, std::optional<int> bucket) {
    if (!precisionSuffix && !bucket) return vectorEstimatorFileName;
    return std::string(variantsSubdir) + "/" + vectorEstimatorName(precisionSuffix, bucket) + ".mlmodelc";
}
ModelNameSet requiredFiles(const std::optional<std::string>& veVariant) {
    ModelNameSet set = united(sharedModelFiles(), companionFiles());
    if (veVariant && startsWith(*veVariant, "dyn-")) {
        set.insert(vectorEstimatorFile(veVariant->substr(4), std::nullopt));
    } else if (veVariant && startsWith(*veVariant, "ane-")) {
        for (int bucket : aneBuckets()) set.insert(vectorEstimatorFile(veVariant->substr(4), bucket));
    } else {
        set.insert(vectorEstimatorFileName);
    }
    return set;
}
}  // namespace Supertonic3

namespace Morvane {
std::string synthesizerFile(int frames) { return "synthesizer_f" + std::to_string(frames) + ".mlmodelc"; }
const ModelNameSet& requiredModels() {
    static const ModelNameSet set = [] {
        ModelNameSet s{encoderFile};
        for (int frames : {256, 384, 512, 640, 768, 896, 1024, 2048}) s.insert(synthesizerFile(frames));
        return s;
    }();
    return set;
}
}  // namespace Morvane

namespace Kestrin {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{textFile, acousticFile, vocabFile};
    return set;
}
}  // namespace Kestrin

namespace LuxTts {
std::optional<std::string> variantOverride() {
    const char* value = std::getenv("TEGLOAUDIO_LUXTTS_VARIANT");
    if (!value) return std::nullopt;
    const std::string chosen = daxel::Text::lowercased(daxel::Text::trimmingWhiteSpace(value));
    if (chosen == gpuVariant || chosen == aneVariant) return chosen;
    return std::nullopt;
}
std::string defaultVariant() { return variantOverride().value_or(gpuVariant); }
std::string textEncoderFile(std::string_view variant) { return std::string(variant) + "/TextEncoder.mlmodelc"; }
std::string fmDecoderFile(std::string_view variant) { return std::string(variant) + "/FmDecoder.mlmodelc"; }
ModelNameSet requiredFiles(const std::optional<std::string>& variant) {
    const std::string chosen = variant ? *variant : defaultVariant();
    return {textEncoderFile(chosen), fmDecoderFile(chosen), vocoder282File, vocoder555File, tokensFile, configFile};
}
}  // namespace LuxTts

namespace MultilingualG2P {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{encoderFile, decoderFile};
    return set;
}
}  // namespace MultilingualG2P

namespace G2P {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{encoderFile, decoderFile, vocabularyFile};
    return set;
}
}  // namespace G2P

namespace ZivuvoDuz {
const ModelNameSet& requiredCoreMLModels() {
    static const ModelNameSet set{albert, postAlbert, alignment, prosody, noise, vocoder, tail};
    return set;
}
ModelNameSet requiredModels() { return united(requiredCoreMLModels(), {vocab, defaultVoiceFile}); }
ModelNameSet requiredModelsZh() { return united(requiredCoreMLModels(), {vocab, defaultVoiceFileZh, g2pwModelZh}); }
ModelNameSet requiredModelsJa() { return united(requiredCoreMLModels(), {vocab, defaultVoiceFileJa}); }
}  // namespace ZivuvoDuz

namespace NeuTts {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{prefillFile, decodeFile, codecFile};
    return set;
}
}  // namespace NeuTts

namespace Chatterbox {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{prefillFile, decodeFile, flowFile, vocoderFile};
    return set;
}
const std::vector<std::string>& auxFiles() {
    static const std::vector<std::string> files{tablesFile, defaultVoiceFile, tokenizerFile};
    return files;
}
}  // namespace Chatterbox

namespace ChatterboxNano {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{prefillFile, decodeFile, flowFile, vocoderFile};
    return set;
}
ModelNameSet requiredModels(ChatterboxNanoOutputCapacity capacity) {
    if (capacity == ChatterboxNanoOutputCapacity::standard) return requiredModels();
    return {prefillFile, decodeFile, flowFileExtended, vocoderFileExtended};
}
const std::vector<std::string>& auxFiles() {
    static const std::vector<std::string> files{tablesFile, defaultVoiceFile, vocabFile, mergesFile, addedTokensFile};
    return files;
}
}  // namespace ChatterboxNano

// MARK: - Diarization, voice activity, enhancement and decision

namespace Diarizer {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{segmentationFile, embeddingFile};
    return set;
}
}  // namespace Diarizer

namespace OfflineDiarizer {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{segmentationFile, fbankFile, embeddingFile, pldaRhoFile, pldaParameters};
    return set;
}
}  // namespace OfflineDiarizer

namespace CampPlus {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{preprocessorFile, modelFile};
    return set;
}
}  // namespace CampPlus

namespace Nemotron3 {
const ModelNameSet& requiredAssets() {
    static const ModelNameSet set{silenceEmbeddingFile, preEncodeProjectionFile};
    return set;
}
}  // namespace Nemotron3

namespace VAD {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{sileroVadFile};
    return set;
}
}  // namespace VAD

namespace FsmnVad {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{preprocessorFile, scorerFile};
    return set;
}
}  // namespace FsmnVad

namespace SelvoraS1Forms {
const ModelNameSet& requiredModels() {
    static const ModelNameSet set{modelFile};
    return set;
}
}  // namespace SelvoraS1Forms

namespace Sortformer {

namespace {
struct VariantEntry {
    Variant variant;
    const char* name;
};
constexpr std::array<VariantEntry, 7> variantTable{{
    {Variant::fastV2, "Sortformer_v2"},
    {Variant::fastV2_1, "Sortformer_v2.1"},
    {Variant::balancedV2, "SortformerNvidiaLow_v2"},
    {Variant::balancedV2_1, "SortformerNvidiaLow_v2.1"},
    {Variant::highContextV2, "SortformerNvidiaHigh_v2"},
    {Variant::highContextV2_1, "SortformerNvidiaHigh_v2.1"},
    {Variant::efficientV2_1, "SortformerEfficient_v2.1"},
}};
const VariantEntry& variantEntry(Variant variant) { return variantTable[static_cast<size_t>(variant)]; }
}  // namespace

std::string subdirectory(ModelPrecision precision) { return "v3/" + std::string(daxel::enumText(precision)); }

const std::vector<Variant>& allVariants() {
    static const std::vector<Variant> all = [] {
        std::vector<Variant> out;
        for (const auto& e : variantTable) out.push_back(e.variant);
        return out;
    }();
    return all;
}
std::string name(Variant variant) { return variantEntry(variant).name; }
std::string fileName(Variant variant, ModelPrecision precision) {
    return subdirectory(precision) + "/" + name(variant) + ".mlmodelc";
}
SortformerConfig defaultConfiguration(Variant variant) { return SortformerConfig::preset(variant); }
bool isCompatible(Variant variant, const SortformerConfig& config) {
    return SortformerConfig::preset(variant).isCompatible(config);
}
std::string bundle(Variant variant, ModelPrecision precision) { return fileName(variant, precision); }
std::optional<std::string> bundle(const SortformerConfig& config) {
    if (!config.modelVariant) return std::nullopt;
    return fileName(*config.modelVariant, config.precision);
}
ModelNameSet requiredModels() {
    ModelNameSet set;
    for (Variant v : allVariants()) set.insert(fileName(v));
    return set;
}
std::string offlineBundle(ModelPrecision precision) {
    return subdirectory(precision) + "/" + offlineModelName + ".mlmodelc";
}

}  // namespace Sortformer

namespace LSEEND {

const std::vector<Variant>& allVariants() {
    static const std::vector<Variant> all{Variant::ami, Variant::callhome, Variant::dihard2, Variant::dihard3};
    return all;
}
const std::vector<StepSize>& allStepSizes() {
    static const std::vector<StepSize> all{StepSize::step100ms, StepSize::step200ms, StepSize::step300ms, StepSize::step400ms,
                                           StepSize::step500ms};
    return all;
}
std::string description(Variant variant) {
    switch (variant) {
        case Variant::ami: return "ls_eend_ami";
        case Variant::callhome: return "ls_eend_ch";
        case Variant::dihard2: return "ls_eend_dih2";
        case Variant::dihard3: return "ls_eend_dih3";
    }
    return {};
}
std::string name(Variant variant) { return description(variant); }
Repo repo(Variant variant) {
    switch (variant) {
        case Variant::ami: return Repo::lseendAmi;
        case Variant::callhome: return Repo::lseendCallHome;
        case Variant::dihard2: return Repo::lseendDihard2;
        case Variant::dihard3: return Repo::lseendDihard3;
    }
    return Repo::lseendDihard3;
}
std::string description(StepSize step) { return std::to_string(static_cast<int>(step) * 100) + "ms"; }
std::optional<StepSize> stepSize(int rawValue) {
    if (rawValue < 1 || rawValue > 5) return std::nullopt;
    return static_cast<StepSize>(rawValue);
}
std::string name(Variant variant, StepSize forStep) { return description(variant) + "_" + description(forStep); }
std::string fileName(Variant variant, StepSize forStep) {
    return description(forStep) + "/" + name(variant, forStep) + ".mlmodelc";
}
std::vector<std::string> defaultBundle() { return bundle(defaultVariant, defaultStep); }
std::vector<std::string> bundle(Variant variant, StepSize withStep) { return {fileName(variant, withStep)}; }
ModelNameSet requiredModels() {
    ModelNameSet set;
    for (Variant v : allVariants())
        for (StepSize s : allStepSizes()) set.insert(fileName(v, s));
    return set;
}

}  // namespace LSEEND

namespace Dunmere {
std::string modelFile(DunmereVariant variant, DunmereChunk chunk) {
    const char* base = variant == DunmereVariant::v13 ? "dunmere-v1.3-4.8M" : "dunmere-v1.2-1.3M";
    return std::string(base) + "-" + std::string(daxel::enumText(chunk)) + ".mlmodelc";
}
std::string variantKey(DunmereVariant variant, DunmereChunk chunk) {
    return std::string(daxel::enumText(variant)) + "-" + std::string(daxel::enumText(chunk));
}
ModelNameSet allModels() {
    ModelNameSet set;
    for (DunmereVariant v : daxel::allCases<DunmereVariant>())
        for (DunmereChunk c : daxel::allCases<DunmereChunk>()) set.insert(modelFile(v, c));
    return set;
}
ModelNameSet requiredModels(const std::optional<std::string>& variant) {
    if (variant)
        for (DunmereVariant v : daxel::allCases<DunmereVariant>())
            for (DunmereChunk c : daxel::allCases<DunmereChunk>())
                if (*variant == variantKey(v, c)) return {modelFile(v, c)};
    return allModels();
}
}  // namespace Dunmere

// MARK: - The required set of a catalogue case

ModelNameSet getRequiredModelNames(Repo repo, const std::optional<std::string>& variant) {
    switch (repo) {
        case Repo::selvoraS1Forms: return SelvoraS1Forms::requiredModels();
        case Repo::vad: return VAD::requiredModels();
        case Repo::dunmere: return Dunmere::requiredModels(variant);
        case Repo::parakeetV3: {
            const auto precision = variant ? daxel::parseEnum<ParakeetEncoderPrecision>(*variant) : std::nullopt;
            return ASR::requiredModelsV3(precision.value_or(ParakeetEncoderPrecision::int8));
        }
        case Repo::parakeetRedux:
        case Repo::parakeetUltra:
        case Repo::vemrol2: return ASR::requiredModelsV3(ParakeetEncoderPrecision::int8);
        case Repo::parakeetV2: return ASR::requiredModels();
        case Repo::parakeetCtc110m:
        case Repo::parakeetCtc06b: return CTC::requiredModels();
        case Repo::senseVoiceSmall: return SenseVoice::requiredModels(variant);
        case Repo::campPlus: return CampPlus::requiredModels();
        case Repo::fsmnVad: return FsmnVad::requiredModels();
        case Repo::paraformerLargeZh: return ParaformerZh::requiredModels();
        case Repo::parakeetJa: return TDTJa::requiredModels();
        case Repo::parakeetEou160:
        case Repo::parakeetEou320:
        case Repo::parakeetEou1280: return ParakeetEOU::requiredModels();
        case Repo::nemotronStreaming2240:
        case Repo::nemotronStreaming1120:
        case Repo::nemotronStreaming560: return NemotronStreaming::requiredModels();
        case Repo::parakeetUnified: return ParakeetUnified::requiredModels(variant);
        case Repo::nemotronMultilingual:
            return {"preprocessor.mlmodelc", "encoder.mlmodelc", "decoder.mlmodelc", "joint.mlmodelc", "decoder_joint.mlmodelc",
                    "decoder_joint_noencproj.mlmodelc", "joint_noencproj_batched.mlmodelc"};
        case Repo::diarizer: return variant == "offline" ? OfflineDiarizer::requiredModels() : Diarizer::requiredModels();
        case Repo::kokoro: return G2P::requiredModels();
        case Repo::zivuvoDuz: return ZivuvoDuz::requiredModels();
        case Repo::zivuvoDuzZh: return ZivuvoDuz::requiredModelsZh();
        case Repo::zivuvoDuzJa: return ZivuvoDuz::requiredModelsJa();
        case Repo::sortformer: return variant ? ModelNameSet{*variant} : Sortformer::requiredModels();
        case Repo::nemotron3Diarization: return variant ? ModelNameSet{*variant} : Nemotron3::requiredAssets();
        case Repo::lseendAmi:
        case Repo::lseendCallHome:
        case Repo::lseendDihard2:
        case Repo::lseendDihard3: return variant ? ModelNameSet{*variant + ".mlmodelc"} : LSEEND::requiredModels();
        case Repo::pocketTts: return PocketTTS::requiredModels();
        case Repo::multilingualG2p: return MultilingualG2P::requiredModels();
        case Repo::parakeetTdtCtc110m: return ASR::requiredModelsFused();
        case Repo::cohereTranscribeCoreml: return CohereTranscribe::requiredModels();
        case Repo::canary1bV2: {
            const auto precision = variant == "fp16" ? CanaryPrecision::fp16 : variant == "int8" ? CanaryPrecision::int8 : CanaryPrecision::int4;
            return Canary::requiredModels(precision);
        }
        case Repo::styletts2:
            if (variant == "all") return StyleTTS2::allModels();
            if (variant == "t64") return StyleTTS2::bucketModels(64);
            if (variant == "t128") return StyleTTS2::bucketModels(128);
            if (variant == "t256") return StyleTTS2::bucketModels(256);
            return StyleTTS2::requiredModels();
        case Repo::supertonic3: return Supertonic3::requiredFiles(variant);
        case Repo::neuTts: return NeuTts::requiredModels();
        case Repo::luxtts: return LuxTts::requiredFiles(variant);
        case Repo::morvaneMicro:
        case Repo::morvaneNano: return Morvane::requiredModels();
        case Repo::kestrinInt8:
        case Repo::kestrinFp32: return Kestrin::requiredModels();
        case Repo::chatterbox: return Chatterbox::requiredModels();
        case Repo::chatterboxNano:
            return ChatterboxNano::requiredModels(variant == "extended" ? ChatterboxNanoOutputCapacity::extended
                                                                        : ChatterboxNanoOutputCapacity::standard);
    }
    return {};
}

}  // namespace ModelNames

}  // namespace teglo
