#pragma once
// Cohere transcription: log-mel features of at most 35 s through the encoder once, then the
// decoder one token at a time with its key and value caches held here and handed back every
// step, a repetition penalty and a no-repeat n-gram rule on its scores, greedy choice, and text
// from the vocabulary with byte-fallback tokens. Longer audio is walked in 35 s windows every
// 30 s whose id streams are joined where they overlap.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "TegloAudio/ASR/Cohere/CohereAsrConfig.hpp"
#include "TegloAudio/ASR/Cohere/CohereMelFrontEnd.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

class CohereAsrError : public std::exception {
public:
    enum class Kind { modelNotFound, encodingFailed, decodingFailed, invalidInput, generationFailed };
    CohereAsrError(Kind kind, std::string message);
    Kind kind() const { return kind_; }
    const std::string& message() const { return message_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    Kind kind_;
    std::string message_;
    std::string description_;
};

class CoherePipeline {
public:
    enum class DecoderVariant { v2, v1 };
    static std::string compiledFileName(DecoderVariant variant);
    static bool usesStaticSelfMask(DecoderVariant variant) { return variant == DecoderVariant::v2; }

    struct LoadedModels {
        std::shared_ptr<MLModel> encoder;
        std::shared_ptr<MLModel> decoder;
        std::map<int64_t, std::string> vocabulary;
        DecoderVariant decoderVariant = DecoderVariant::v2;
    };

    struct TranscriptionResult {
        std::string text;
        std::vector<int64_t> tokenIds;
        double encoderSeconds = 0;
        double decoderSeconds = 0;
        double totalSeconds = 0;
    };

    explicit CoherePipeline(std::shared_ptr<const CohereMelFrontEnd> mel) : melExtractor_(std::move(mel)) {}

    /// "cohere_encoder.mlmodelc", the variant's decoder and "vocab.json" from their folders.
    static LoadedModels loadModels(const std::filesystem::path& encoderDir, const std::filesystem::path& decoderDir,
                                   const std::filesystem::path& vocabDir, DecoderVariant decoderVariant, MLComputeUnits computeUnits);

    /// One window: audio beyond 35 s is not heard. CohereAsrError "Invalid input: " for a
    /// negative `maxNewTokens` or audio without a whole hop.
    TranscriptionResult transcribe(std::span<const float> audio, const LoadedModels& models, CohereAsrConfig::Language language,
                                   int64_t maxNewTokens, float repetitionPenalty, int64_t noRepeatNgram) const;
    /// Any length, in windows of 35 s every 30 s.
    TranscriptionResult transcribeLong(std::span<const float> audio, const LoadedModels& models, CohereAsrConfig::Language language,
                                       int64_t maxNewTokens, float repetitionPenalty, int64_t noRepeatNgram) const;

    static int64_t encoderValidFrames(int64_t featureLength, int64_t encoderSeqLen, int64_t melFrames);
    /// Window starts over `sampleCount` samples for the long walk.
    static std::vector<int64_t> windowStarts(int64_t sampleCount);

    static std::shared_ptr<MLMultiArray> buildCrossAttentionMask(int64_t encoderSeqLen, int64_t encoderValid, MLMultiArrayDataType type);
    static std::shared_ptr<MLMultiArray> buildSelfAttentionMask(int64_t step, bool useStatic, MLMultiArrayDataType type);
    static void applyRepetitionPenalty(std::vector<float>& scores, const std::vector<int64_t>& history, float penalty);
    static void applyNoRepeatNgram(std::vector<float>& scores, const std::vector<int64_t>& history, int64_t n);
    static std::optional<uint8_t> parseByteFallback(const std::string& text);
    static std::string convertTokensToText(const std::vector<int64_t>& ids, const std::map<int64_t, std::string>& vocabulary);
    static std::vector<int64_t> mergeTokenStreams(const std::vector<int64_t>& prefix, const std::vector<int64_t>& suffix,
                                                  int64_t windowTokens, int64_t minMatch);

private:
    struct WindowTokens {
        std::vector<int64_t> ids;
        double encoderSeconds = 0;
        double decoderSeconds = 0;
    };
    WindowTokens transcribeWindow(std::span<const float> audio, const LoadedModels& models, CohereAsrConfig::Language language,
                                  int64_t maxNewTokens, float repetitionPenalty, int64_t noRepeatNgram) const;
    static std::vector<int64_t> decodeCacheExternal(const std::shared_ptr<MLMultiArray>& encoderHidden, int64_t encoderValid,
                                                    CohereAsrConfig::Language language, int64_t maxNewTokens, float repetitionPenalty,
                                                    int64_t noRepeatNgram, MLModel& decoder, bool useStaticSelfMask);

    std::shared_ptr<const CohereMelFrontEnd> melExtractor_;
};

}  // namespace teglo
