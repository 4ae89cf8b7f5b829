#pragma once
// Live recognition in several languages with the multilingual cache-aware streaming model. A
// recogniser loads one variant folder (a streaming encoder, fused or split decoder and joint
// networks, "metadata.json" and "tokenizer.json") or adopts a model set preloaded once for
// several recognisers, keeps the encoder caches (or the encoder's own state) and the decoder's
// recurrent state from chunk to chunk, and biases token choice toward custom vocabulary.
//
// Operations run one at a time in call order (one FIFO lock held for a whole call); the
// partial callback runs inside them and must not call back into the recogniser. The model
// objects and the tokenizer may be shared with other recognisers; everything else belongs to
// this one.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Support/FifoMutex.hpp"
#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/CustomVocabularyContext.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/Nemotron/NemotronMultilingualStreamingConfig.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/Nemotron/NemotronMultilingualTokenizer.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/Nemotron/NemotronStreamingConfig.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/Nemotron/NemotronVocabularyBias.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/AudioConverter.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

/// One variant's models loaded once for several recognisers. Copies share the model objects,
/// the tokenizer and the configuration; nothing in it changes after the preload.
struct SharedNemotronMultilingualModels {
    std::shared_ptr<MLModel> encoder;
    std::shared_ptr<MLModel> decoder;
    std::shared_ptr<MLModel> joint;
    std::shared_ptr<MLModel> decoderJoint;
    std::shared_ptr<MLModel> decoderJointArgmax;
    std::shared_ptr<MLModel> decoderJointNoEncProj;
    std::shared_ptr<MLModel> jointNoEncProjBatched;
    /// The encoder declares states: each recogniser makes its own.
    bool encoderIsStateful = false;
    NemotronMultilingualStreamingConfig config;
    std::shared_ptr<const NemotronMultilingualTokenizer> tokenizer;
    MLModelConfiguration mlConfiguration;
};

class StreamingNemotronMultilingualAsrManager {
public:
    static constexpr double frameSeconds = 0.08;
    /// Width of one projected encoder frame and of one decoder output, fixed by the models.
    static constexpr int64_t projectionWidth = 640;
    static constexpr float defaultBoost = 4.5f;

    /// The recogniser's whole stored state. Loading, stream control and the chunk pipeline
    /// read and write these fields by name.
    struct State {
        std::optional<NemotronMelExtractor> melExtractor;
        std::optional<NemotronMelExtractor> prefetchMelExtractor;
        std::shared_ptr<MLModel> encoder;
        std::shared_ptr<MLModel> decoder;
        std::shared_ptr<MLModel> joint;
        std::shared_ptr<MLModel> decoderJoint;
        std::shared_ptr<MLModel> decoderJointArgmax;
        std::shared_ptr<MLModel> decoderJointNoEncProj;
        std::shared_ptr<MLModel> jointNoEncProjBatched;
        int64_t jointNoEncProjBatchedK = 8;
        std::shared_ptr<const NemotronMultilingualTokenizer> tokenizer;
        NemotronMultilingualStreamingConfig config;
        bool appendTerminalPunctuation = false;
        std::vector<float> audioBuffer;
        int64_t audioBufferOffset = 0;
        std::vector<int64_t> accumulatedTokenIds;
        std::vector<CustomVocabularyTerm> vocabularyTerms;
        std::shared_ptr<NemotronVocabularyBias> vocabularyBias;
        std::optional<std::filesystem::path> modelDirectory;
        std::vector<TokenTiming> accumulatedTokenTimings;
        int64_t absoluteFrameBase = 0;
        std::vector<TokenTiming> lastFinishTokenTimings;
        std::optional<std::string> firstDetectedLanguage;
        std::shared_ptr<MLMultiArray> cacheChannel;
        std::shared_ptr<MLMultiArray> cacheTime;
        std::shared_ptr<MLMultiArray> cacheLen;
        std::shared_ptr<MLState> encoderState;
        std::shared_ptr<MLMultiArray> melCache;
        std::shared_ptr<MLMultiArray> prefetchedMel;
        std::optional<MLPredictionOptions> encoderPredictionOptions;
        std::optional<MLPredictionOptions> decoderPredictionOptions;
        std::optional<MLPredictionOptions> jointPredictionOptions;
        std::optional<MLPredictionOptions> decoderJointPredictionOptions;
        std::optional<MLPredictionOptions> decoderJointArgmaxPredictionOptions;
        std::optional<MLPredictionOptions> decoderJointNoEncProjPredictionOptions;
        std::optional<MLPredictionOptions> jointNoEncProjBatchedPredictionOptions;
        std::shared_ptr<MLMultiArray> encoderStepBuf;
        std::shared_ptr<MLMultiArray> encoderProjStepBuf;
        std::shared_ptr<MLMultiArray> encProjBatchReusable;
        std::shared_ptr<MLMultiArray> tokenInputBuf;
        std::shared_ptr<MLMultiArray> tokenLenBuf;
        std::shared_ptr<MLMultiArray> prefetchedEncoded;
        std::shared_ptr<MLMultiArray> prefetchedEncoderProj;
        std::shared_ptr<MLMultiArray> prefetchedCacheChannel;
        std::shared_ptr<MLMultiArray> prefetchedCacheTime;
        std::shared_ptr<MLMultiArray> prefetchedCacheLen;
        uint64_t prepNanos = 0;
        uint64_t encNanos = 0;
        uint64_t decNanos = 0;
        int64_t chunkCount = 0;
        int64_t vadSkipCount = 0;
        int64_t specWindowsTotal = 0;
        int64_t specWindowsAllBlank = 0;
        int64_t specWindowsHitNonBlank = 0;
        int64_t vadConsecutiveLowChunks = 0;
        int64_t rescueFrameCursor = 0;
        bool rescueSpanOpen = false;
        int64_t rescueSpanStartFrame = 0;
        int64_t rescueSpanLastSpeechFrame = 0;
        int64_t rescueSpanSpeechWindows = 0;
        int64_t rescueSpanPreRollFrames = 0;
        int64_t rescueSilentWindowRun = 0;
        std::vector<float> rescueSpanAudio;
        bool rescueSpanOverflowed = false;
        std::vector<float> rescuePreRollTail;
        bool inBlankRescue = false;
        int64_t detectedBlankSpanCount = 0;
        int64_t blankRescueCount = 0;
        std::shared_ptr<MLMultiArray> hState;
        std::shared_ptr<MLMultiArray> cState;
        int32_t lastToken = 13087;
        int32_t currentPromptId = 101;
        std::optional<std::string> currentLanguageCode;
        bool useForcedPrefix = false;
        std::function<void(const std::string&)> partialCallback;
        int64_t processedChunks = 0;
        int64_t lastFinishTokenCount = 0;
        std::optional<std::string> lastFinishDetectedLanguage;
        int64_t lastFinishProcessedChunks = 0;
        MLModelConfiguration mlConfiguration;
    };

    /// Without a configuration: CPU and Neural Engine, low-precision accumulation allowed.
    explicit StreamingNemotronMultilingualAsrManager(std::optional<MLModelConfiguration> configuration = std::nullopt);
    ~StreamingNemotronMultilingualAsrManager();

    // MARK: Models

    /// Loads a variant folder: metadata, extractors, encoder, the decode-path models the folder
    /// offers (at most one fused decoder), tokenizer, vocabulary bias, fresh stream state,
    /// prediction options, step buffers and a warm-up. Every model of an earlier load is
    /// dropped first.
    void loadModels(const std::filesystem::path& folder);
    /// Adopts a preloaded set: shared models and tokenizer, this recogniser's own extractors,
    /// state, options and buffers. Buffered audio and the transcript stay.
    void loadFromShared(const SharedNemotronMultilingualModels& models);
    /// Loads a variant folder once for several recognisers; refuses a folder without a decode
    /// path or with a batched joint but no bare decoder and joint.
    static SharedNemotronMultilingualModels preloadShared(const std::filesystem::path& directory,
                                                          const std::optional<MLModelConfiguration>& configuration = std::nullopt);
    /// Releases models and stream state after a reset; counters stay readable.
    void cleanup() noexcept;

    // MARK: Variants

    /// "latin" for codes beginning en, es, fr, it, pt or de (any case); else "multilingual".
    static std::string languageDirectory(std::string_view languageCode);
    /// The variant folder <root>/nemotron-multilingual/<group>/<chunkMs>ms, downloaded (compiled
    /// bundles only) when its "metadata.json" is missing; a cached tokenizer with a stray
    /// "<blank>" entry is fetched again. `to` absent: the toolkit's models folder.
    static std::filesystem::path downloadVariant(std::string_view languageCode, int64_t chunkMs,
                                                 const std::optional<std::filesystem::path>& to = std::nullopt,
                                                 const DownloadProgressHandler& progressHandler = {},
                                                 const ModelHub::CallOptions& options = {});
    /// The cached tokenizer maps "<blank>" to a decimal id other than the metadata's blank id;
    /// false whenever either file cannot be read as expected.
    static bool tokenizerHasCorruptBlankEntry(const std::filesystem::path& tokenizerPath, const std::filesystem::path& metadataPath) noexcept;
    static SharedNemotronMultilingualModels downloadAndPreloadShared(std::string_view languageCode, int64_t chunkMs,
                                                                     const std::optional<std::filesystem::path>& to = std::nullopt,
                                                                     const std::optional<MLModelConfiguration>& configuration = std::nullopt,
                                                                     const DownloadProgressHandler& progressHandler = {},
                                                                     const ModelHub::CallOptions& options = {});

    // MARK: Settings

    void setLanguage(const std::optional<std::string>& language);
    /// ASRError.processingFailed for an id beyond 32 bits; nothing changes then.
    void setPromptId(int64_t id);
    int64_t promptId() const;
    void setForcedPrefix(bool enabled);
    bool forcedPrefixEnabled() const;
    void setPartialCallback(std::function<void(const std::string&)> callback);
    void setAppendTerminalPunctuation(bool append);
    bool appendTerminalPunctuation() const;
    /// Replaces the terms and rebuilds the bias; problems are logged, never thrown.
    void setCustomVocabulary(std::vector<CustomVocabularyTerm> terms);

    // MARK: Stream control

    /// A new stream on the same models; never fails.
    void reset() noexcept;
    /// Renews the model-facing stream state: caches (and encoder state), decoder state, feature
    /// cache, prefetch slots, last token, rescue state.
    void resetStates();
    std::optional<std::string> detectedLanguage() const;

    // MARK: Decoding

    /// The token of one step's float32 logits: the first largest value, unless a boosted
    /// candidate of the vocabulary bias beats it strictly.
    int64_t selectToken(const MLMultiArray& logits);
    /// Runs the encoder, one decoder path and the batched joint once on neutral inputs, so their
    /// first prediction is not the first chunk's; changes no state and never fails. The folder
    /// load ends with it.
    void warmupModels();
    /// A bias is present and a logits-producing step (decoder_joint, or decoder and joint) is loaded.
    bool vocabularyBiasPrefersLogits() const;

    // MARK: Feature cache and step buffers

    /// The encoder's "mel" input [1, M, N]: zeros, the cache's frames from position 0, the chunk's
    /// first N − P0 frames from position P0. ASRError.processingFailed when the sizes do not fit
    /// (fewer than M bands, a cache longer than P0, N below P0).
    static std::shared_ptr<MLMultiArray> prependMelCachePure(const std::shared_ptr<MLMultiArray>& melCache, const MLMultiArray& chunkMel,
                                                             int64_t totalMelFrames, int64_t melFeatures, int64_t preEncodeCache);
    /// The chunk's last min(T, P0) frames [1, M, C], the next chunk's cache.
    static std::shared_ptr<MLMultiArray> extractMelCachePure(const MLMultiArray& chunkMel, int64_t melFeatures, int64_t preEncodeCache);
    /// Frame t of "encoded" [1, D, T] into the first D elements of an existing float32 buffer.
    /// ASRError.processingFailed when the frame does not exist or the buffer is too small.
    static void fillEncoderStep(MLMultiArray& into, const MLMultiArray& from, int64_t timeIndex);
    static std::shared_ptr<MLMultiArray> extractEncoderStep(const MLMultiArray& from, int64_t timeIndex);
    /// Frame t of "encoder_proj" [1, T, P] (float32 or float16) into an existing float32 buffer.
    static void fillEncoderProjStep(MLMultiArray& into, const MLMultiArray& from, int64_t timeIndex);
    static std::shared_ptr<MLMultiArray> extractEncoderProjStep(const MLMultiArray& from, int64_t timeIndex);
    /// Position 0 of "decoder_out" [1, H, U] as [1, H, 1].
    static std::shared_ptr<MLMultiArray> sliceDecoderOutput(const MLMultiArray& decoderOut);
    /// "TEGLOAUDIO_VAD_RMS_THRESHOLD", read once per process: a number strictly between 0 and 1,
    /// else 0 (the loudness gate off).
    static float vadRmsThreshold();
    static float parseVadRmsThreshold(const std::optional<std::string>& value);
    /// "TEGLOAUDIO_VAD_HANGOVER_CHUNKS", read once per process: a whole number of at least 1,
    /// else 2.
    static int64_t vadHangoverChunks();
    static int64_t parseVadHangoverChunks(const std::optional<std::string>& value);
    /// ASRError.processingFailed when the encoder describes an "encoded" width other than
    /// encoder_dim or an "encoder_proj" width other than 640.
    static void checkEncoderWidths(const NemotronMultilingualStreamingConfig& config, const MLModel& encoder);

    // MARK: Chunk pipeline

    /// One chunk (normally chunkSamples long) through the gate, features, encoder and decoder;
    /// `nextChunkSamples`, the chunk the caller passes next, is encoded while this one decodes.
    /// ASRError.notInitialized before models are loaded.
    void processChunk(const std::vector<float>& samples, const std::optional<std::vector<float>>& nextChunkSamples = std::nullopt);
    /// "TEGLOAUDIO_ENABLE_SMART_SPECULATIVE" absent or not "0", "false", "no" in any case.
    static bool speculativeAllowed();

    // MARK: Audio intake and segment results

    /// Converts the buffer to 16 kHz mono and keeps it; decodes nothing and needs no models.
    void appendAudio(const PCMBuffer& buffer);
    /// Converts the buffer, then as process(samples).
    std::string process(const PCMBuffer& audioBuffer);
    /// Keeps the samples and decodes every whole chunk now buffered, each with the following one
    /// as look-ahead when that is buffered too; always returns "" (the running text comes
    /// through the partial callback). ASRError.notInitialized, keeping nothing, before models.
    /// A chunk whose decode fails stays buffered and is tried again by the next call.
    std::string process(const std::vector<float>& samples);
    /// The text since the last finish or reset, untidied; "" without a tokenizer.
    std::string getPartialTranscript();
    /// Ends the segment: every whole buffered chunk, then the rest padded with zeros to one
    /// chunk, an open blank span closed, the ids turned into text (tidied when asked). The
    /// stream's caches, decoder state and counters carry on into the next segment.
    std::string finish();
    struct FinishedSegment {
        std::string text;
        std::vector<TokenTiming> timings;
    };
    FinishedSegment finishWithTokenTimings();
    /// The timings gathered since the last finish or reset.
    std::vector<TokenTiming> getTokenTimings();
    struct DecodeStats {
        int64_t tokenCount = 0;
        std::optional<std::string> detectedLanguage;
        int64_t processedChunks = 0;
        bool operator==(const DecodeStats&) const = default;
    };
    /// The figures of the last finish.
    DecodeStats lastDecodeStats() const;
    /// Trimmed, the first character upper-cased, and "." (or "。" for a language beginning "zh" or
    /// "ja") appended unless it already ends in . ! ? 。 ！ ？ or …; a text of only white space
    /// comes back unchanged.
    static std::string tidyTerminalPunctuation(std::string_view text, const std::optional<std::string>& language);

    // MARK: Blank-span rescue

    /// "TEGLOAUDIO_RESCUE_RMS_THRESHOLD", read once per process: a number making up the whole
    /// value, else 0.0025. Rescue runs only while it is above 0.
    static float rescueRmsThreshold();
    static float parseRescueRmsThreshold(const std::optional<std::string>& value);
    /// "TEGLOAUDIO_DISABLE_BLANK_RESCUE", read once per process: rescue on when it is absent or
    /// "0", "false" or "no" in any case; off for anything else, the empty value included.
    static bool blankRescueEnabled();
    static bool parseBlankRescueEnabled(const std::optional<std::string>& value);
    /// A letter, mark or number anywhere in the text.
    static bool containsLexicalContent(std::string_view text);
    /// Loud spans that qualified for a second decode, and second decodes whose tokens went in.
    int64_t detectedBlankSpanCount() const;
    int64_t blankRescueCount() const;

    // MARK: Token timings

    /// Tells the vocabulary bias about an emitted token and, unless it is a language tag, adds its
    /// timing: start (frame base + frame) × 0.08 s, end start + 0.08 s, confidence 1, the raw
    /// piece as text (empty for an id without one).
    void appendTokenTiming(int64_t tokenId, int64_t frameInChunk, const NemotronMultilingualTokenizer& tokenizer);
    /// A language tag's "<code>", another id's decoded text, nothing for an empty decoding.
    static std::optional<std::string> tokenizerPiece(int64_t tokenId, const NemotronMultilingualTokenizer& tokenizer);

    // MARK: Per-frame decoding

    static constexpr int maxSymbolsPerFrame = 10;
    static const char* const noDecodePathMessage;
    /// The working decoder state of one chunk, committed only at the chunk's end.
    struct ChunkDecode {
        std::shared_ptr<MLMultiArray> currentH;
        std::shared_ptr<MLMultiArray> currentC;
        int32_t currentToken = 0;
        std::vector<int64_t> newTokens;
    };
    /// Greedy decode of one chunk's encoder output ("encoded" [1, D, T], "encoder_proj" [1, T, P]
    /// or none), frame by frame on the path chosen before every symbol step, at most 10 symbols a
    /// frame. Tokens, timings and the detected language are recorded as they come; the decoder
    /// state and last token are handed back, not stored.
    ChunkDecode decodeChunkFrames(const std::shared_ptr<MLMultiArray>& encoded, const std::shared_ptr<MLMultiArray>& encoderProj);
    /// The same decode K frames at a time: the bare decoder and the batched joint score a window,
    /// an all-blank window is accepted whole, a frame with a token is drained on the loaded step
    /// path. Needs the bare decoder and the batched joint.
    ChunkDecode decodeChunkSpeculatively(const std::shared_ptr<MLMultiArray>& encoded, const std::shared_ptr<MLMultiArray>& encoderProj);

    // MARK: Reading

    NemotronMultilingualStreamingConfig config() const;
    MLModelConfiguration mlConfiguration() const;
    /// A copy of the whole state (arrays and models by reference), for inspection.
    State snapshot() const;

    // MARK: Model bundles

    /// The compiled bundle of a model in `folder`: `compiled` when present, else the package
    /// compiled once and kept next to it under its name with ".mlmodelc" (the temporary bundle
    /// when the folder cannot take it). ASRError.processingFailed when neither exists.
    static std::filesystem::path locateModelBundle(const std::filesystem::path& folder, const std::string& compiled,
                                                   const std::string& uncompiled, const AppLogger& logger);
    /// `base`, or a configuration with only the compute units the variable names (CPU,
    /// CPU_ONLY, CPU_AND_GPU, ALL, CPU_AND_NE in any case).
    static MLModelConfiguration computeUnitOverride(std::string_view name, const MLModelConfiguration& base, const AppLogger& logger);
    /// Options whose output buffers preallocate every fixed-shape output but the loop-back ones;
    /// none when no output qualifies or there is no model.
    static std::optional<MLPredictionOptions> makePredictionOptions(const std::shared_ptr<MLModel>& model);
    /// "h_out", "c_out", "cache_channel_out", "cache_time_out", "cache_len_out", "mel_cache_out".
    static const std::set<std::string, std::less<>>& loopbackOutputNames();
    /// "TEGLOAUDIO_BIAS_LOG", read once per process through biasLogFlag.
    static bool nemotronBiasLogEnabled();
    /// On when set, not empty, not "0" and not "false" in any case.
    static bool biasLogFlag(const std::optional<std::string>& value);

private:
    void loadFolder(const std::filesystem::path& folder);
    void resetStatesLocked();
    void resetLocked() noexcept;
    void applyForcedPrefixIfNeeded();
    void seedForcedPrefixLogged();
    void rebuildVocabularyBias();
    void loadLogitsStepDecoderForVocabulary();
    void makePredictionOptionsAndStepBuffers();
    void warmupModelsLocked();
    void processChunkLocked(const std::vector<float>& samples, const std::optional<std::vector<float>>& nextChunkSamples);
    int64_t selectTokenFromValues(const float* values, size_t n);
    void runSpeculativeBlankDecodeV2(const MLMultiArray& encoded, const MLMultiArray& encoderProj, int64_t numEncoderFrames,
                                     const MLModel& decoder, const MLModel& jointBatched, ChunkDecode& work);
    void drainFrameLocked(const MLMultiArray& encoded, const MLMultiArray& encoderProj, int64_t frame, const MLModel& decoder,
                          ChunkDecode& work);
    void perFrameDecodeLocked(const MLMultiArray& encoded, const MLMultiArray* encoderProj, ChunkDecode& work);
    void emitTokenLocked(int64_t token, int64_t frameInChunk, ChunkDecode& work);
    void appendTokenTimingLocked(int64_t tokenId, int64_t frameInChunk, const NemotronMultilingualTokenizer& tokenizer);
    void requireDecodePath() const;
    std::string processLocked(const std::vector<float>& samples);
    void decodeTrackedChunk(const std::vector<float>& chunk, const std::optional<std::vector<float>>& next);
    std::string finishLocked();
    void updateRescueSpans(const std::vector<float>& chunk, int64_t chunkStartFrame);
    void closeSpanAndMaybeRescue();
    void rescueDecode(const std::vector<float>& span, int64_t spanStartFrame, int64_t spanEndFrame);
    void resetStatesForRescue();
    void resetRescueState();
    static std::optional<float> parseWholeFloat(const std::optional<std::string>& value);
    std::shared_ptr<MLMultiArray> prependMelCache(const MLMultiArray& chunkMel) const;
    std::shared_ptr<MLMultiArray> extractMelCache(const MLMultiArray& chunkMel) const;

    AppLogger logger_{"NemotronMultilingualStreaming"};
    AudioConverter audioConverter_;
    State s_;
    mutable daxel::FifoMutex mutex_;
};

}  // namespace teglo
