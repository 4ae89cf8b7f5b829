#include "TegloAudio/ASR/Cohere/CoherePipeline.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <set>

#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/Tokenizer.hpp"
#include "TegloAudio/ASR/Shared/TokenStreamMerge.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"

namespace teglo {

namespace {

namespace fs = std::filesystem;
using DT = MLMultiArrayDataType;
using CohereClock = std::chrono::steady_clock;

constexpr int64_t cohereFixedFrames = 3500;
constexpr int64_t cohereEncoderFramesPerWindow = 438;
constexpr double cohereMasked = -10000.0;

const AppLogger& cohereLogger() {
    static const AppLogger logger("CoherePipeline");
    return logger;
}

double cohereSeconds(CohereClock::time_point from, CohereClock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

std::string cohereDescription(CohereAsrError::Kind kind) {
    switch (kind) {
        case CohereAsrError::Kind::modelNotFound: return "Model not found: ";
        case CohereAsrError::Kind::encodingFailed: return "Encoding failed: ";
        case CohereAsrError::Kind::decodingFailed: return "Decoding failed: ";
        case CohereAsrError::Kind::invalidInput: return "Invalid input: ";
        case CohereAsrError::Kind::generationFailed: break;
    }
    return "Generation failed: ";
}

void cohereZeroFill(MLMultiArray& array) {
    if (array.isContiguous() && (array.dataType() == DT::float16 || array.dataType() == DT::float32 || array.dataType() == DT::int32)) {
        std::memset(array.dataPointer(), 0, array.byteCount());
        return;
    }
    for (int64_t i = 0; i < array.count(); ++i) array[i] = 0.0;
}

std::shared_ptr<MLMultiArray> cohereScalar(int64_t value) {
    auto array = MLMultiArray::make({1, 1}, DT::int32);
    static_cast<int32_t*>(array->dataPointer())[0] = static_cast<int32_t>(value);
    return array;
}

std::vector<float> cohereLogitsFloat32(const MLMultiArray& logits) {
    std::vector<float> scores(static_cast<size_t>(logits.count()));
    if (logits.dataType() == DT::float32 && logits.isContiguous()) {
        std::memcpy(scores.data(), logits.dataPointer(), scores.size() * sizeof(float));
    } else {
        for (int64_t i = 0; i < logits.count(); ++i) scores[static_cast<size_t>(i)] = static_cast<float>(logits[i]);
    }
    return scores;
}

std::string cohereTrimmed(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return text.substr(begin, end - begin);
}

/// UTF-8 bytes with every invalid sequence replaced by U+FFFD.
std::string cohereValidUtf8(const std::string& bytes) {
    std::string out;
    size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        bool valid = length > 0 && i + length <= bytes.size();
        for (size_t k = 1; valid && k < length; ++k) valid = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
        if (valid && length > 1) {
            uint32_t cp = lead & (0xFF >> (length + 1));
            for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
            const uint32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
            valid = cp >= minimum && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        }
        if (valid) {
            out.append(bytes, i, length);
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

}  // namespace

CohereAsrError::CohereAsrError(Kind kind, std::string message)
    : kind_(kind), message_(std::move(message)), description_(cohereDescription(kind) + message_) {}

std::string CoherePipeline::compiledFileName(DecoderVariant variant) {
    return variant == DecoderVariant::v2 ? "cohere_decoder_cache_external_v2.mlmodelc" : "cohere_decoder_cache_external.mlmodelc";
}

CoherePipeline::LoadedModels CoherePipeline::loadModels(const fs::path& encoderDir, const fs::path& decoderDir, const fs::path& vocabDir,
                                                        DecoderVariant decoderVariant, MLComputeUnits computeUnits) {
    const auto configuration = MLModelConfigurationUtils::defaultConfiguration(computeUnits);
    const fs::path decoderPath = decoderDir / compiledFileName(decoderVariant);
    std::error_code failure;
    if (!fs::exists(decoderPath, failure))
        throw CohereAsrError(CohereAsrError::Kind::modelNotFound, "Decoder not found at " + decoderPath.string() + " (variant: " +
                                                                      (decoderVariant == DecoderVariant::v2 ? "v2" : "v1") + ").");
    const fs::path encoderPath = encoderDir / "cohere_encoder.mlmodelc";
    LoadedModels models;
    models.decoderVariant = decoderVariant;
    cohereLogger().info("Loading encoder from " + encoderPath.string());
    models.encoder = MLModel::load(encoderPath, configuration);
    cohereLogger().info("Loading decoder from " + decoderPath.string());
    models.decoder = MLModel::load(decoderPath, configuration);
    if (!models.decoder->modelDescription().input("k_cache_0"))
        throw CohereAsrError(CohereAsrError::Kind::decodingFailed, "Decoder at " + decoderPath.string() + " is not cache-external (missing k_cache_0).");
    std::unique_ptr<Tokenizer> vocabulary;
    try {
        vocabulary = std::make_unique<Tokenizer>(vocabDir / "vocab.json");
    } catch (const TokenizerFormatError&) {
        throw CohereAsrError(CohereAsrError::Kind::modelNotFound, "Invalid vocab.json format");
    }
    for (const auto& [key, text] : vocabulary->vocab())
        if (const auto id = parseSignedDecimal(key)) models.vocabulary[*id] = text;
    cohereLogger().info("Loaded vocabulary with " + std::to_string(models.vocabulary.size()) + " tokens");
    return models;
}

int64_t CoherePipeline::encoderValidFrames(int64_t featureLength, int64_t encoderSeqLen, int64_t melFrames) {
    const auto scaled = static_cast<int64_t>(std::ceil(static_cast<double>(featureLength) * static_cast<double>(encoderSeqLen) / static_cast<double>(melFrames)));
    return std::max<int64_t>(1, std::min(encoderSeqLen, scaled));
}

std::shared_ptr<MLMultiArray> CoherePipeline::buildCrossAttentionMask(int64_t encoderSeqLen, int64_t encoderValid, DT type) {
    auto mask = MLMultiArray::make({1, 1, 1, encoderSeqLen}, type);
    cohereZeroFill(*mask);
    for (int64_t i = std::min(encoderSeqLen, encoderValid); i < encoderSeqLen; ++i) (*mask)[i] = cohereMasked;
    return mask;
}

std::shared_ptr<MLMultiArray> CoherePipeline::buildSelfAttentionMask(int64_t step, bool useStatic, DT type) {
    auto mask = MLMultiArray::make({1, 1, 1, useStatic ? CohereAsrConfig::maxSeqLen : step + 1}, type);
    cohereZeroFill(*mask);
    if (useStatic)
        for (int64_t i = step + 1; i < CohereAsrConfig::maxSeqLen; ++i) (*mask)[i] = cohereMasked;
    return mask;
}

void CoherePipeline::applyRepetitionPenalty(std::vector<float>& scores, const std::vector<int64_t>& history, float penalty) {
    if (penalty == 1.0f || history.empty()) return;
    for (int64_t id : std::set<int64_t>(history.begin(), history.end())) {
        if (id < 0 || id >= static_cast<int64_t>(scores.size())) continue;
        float& score = scores[static_cast<size_t>(id)];
        score = score >= 0 ? score / penalty : score * penalty;
    }
}

void CoherePipeline::applyNoRepeatNgram(std::vector<float>& scores, const std::vector<int64_t>& history, int64_t n) {
    const auto length = static_cast<int64_t>(history.size());
    if (n < 1 || length < n - 1) return;
    std::set<int64_t> banned;
    if (n == 1) {
        banned.insert(history.begin(), history.end());
    } else {
        for (int64_t i = 0; i + n <= length; ++i)
            if (std::equal(history.begin() + i, history.begin() + i + n - 1, history.end() - (n - 1)))
                banned.insert(history[static_cast<size_t>(i + n - 1)]);
    }
    for (int64_t id : banned)
        if (id >= 0 && id < static_cast<int64_t>(scores.size())) scores[static_cast<size_t>(id)] = -1e9f;
}

std::optional<uint8_t> CoherePipeline::parseByteFallback(const std::string& text) {
    if (text.size() != 6 || text.compare(0, 3, "<0x") != 0 || text[5] != '>') return std::nullopt;
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    const int high = digit(text[3]);
    const int low = digit(text[4]);
    if (high < 0 || low < 0) return std::nullopt;
    return static_cast<uint8_t>(high * 16 + low);
}

std::string CoherePipeline::convertTokensToText(const std::vector<int64_t>& ids, const std::map<int64_t, std::string>& vocabulary) {
    std::string text;
    std::string bytes;
    const auto flush = [&] {
        text += cohereValidUtf8(bytes);
        bytes.clear();
    };
    for (int64_t id : ids) {
        if (id < 5) continue;
        const auto found = vocabulary.find(id);
        if (found == vocabulary.end() || found->second.empty() || found->second.rfind("<|", 0) == 0) continue;
        if (const auto byte = parseByteFallback(found->second)) {
            bytes.push_back(static_cast<char>(*byte));
            continue;
        }
        flush();
        text += found->second;
    }
    flush();
    return cohereTrimmed(replacingWordMarks(std::move(text), " "));
}

std::vector<int64_t> CoherePipeline::mergeTokenStreams(const std::vector<int64_t>& prefix, const std::vector<int64_t>& suffix,
                                                       int64_t windowTokens, int64_t minMatch) {
    return mergeOverlappingTokenStreams(prefix, suffix, windowTokens, minMatch);
}

std::vector<int64_t> CoherePipeline::decodeCacheExternal(const std::shared_ptr<MLMultiArray>& encoderHidden, int64_t encoderValid,
                                                         CohereAsrConfig::Language language, int64_t maxNewTokens, float repetitionPenalty,
                                                         int64_t noRepeatNgram, MLModel& decoder, bool useStaticSelfMask) {
    using namespace CohereAsrConfig;
    if (maxNewTokens < 0) throw CohereAsrError(CohereAsrError::Kind::invalidInput, "maxNewTokens must not be negative, not " + std::to_string(maxNewTokens));
    const auto* cacheInput = decoder.modelDescription().input("k_cache_0");
    const DT cacheType = cacheInput && cacheInput->type == MLFeatureType::multiArray ? cacheInput->multiArrayConstraint.dataType : DT::float16;
    MLArrayMap caches;
    for (int64_t layer = 0; layer < numDecoderLayers; ++layer)
        for (const char* kind : {"k_cache_", "v_cache_"}) {
            auto cache = MLMultiArray::make({1, numDecoderHeads, maxSeqLen, headDim}, cacheType);
            cohereZeroFill(*cache);
            caches[kind + std::to_string(layer)] = cache;
        }
    const int64_t encoderLength = encoderHidden->shape().size() > 1 ? encoderHidden->shape()[1] : 0;
    const auto crossMask = buildCrossAttentionMask(encoderLength, encoderValid, cacheType);
    const auto prompt = promptSequence(language);
    const int64_t promptLength = static_cast<int64_t>(prompt.size());
    const int64_t maxLen = std::min(promptLength + maxNewTokens, maxSeqLen);
    std::vector<int64_t> history;
    std::vector<int64_t> output;
    int64_t current = prompt[0];
    for (int64_t step = 0;; ++step) {
        MLArrayMap inputs = caches;
        inputs["input_id"] = cohereScalar(current);
        inputs["position_id"] = cohereScalar(step);
        inputs["encoder_hidden_states"] = encoderHidden;
        inputs["cross_attention_mask"] = crossMask;
        inputs["attention_mask"] = buildSelfAttentionMask(step, useStaticSelfMask, cacheType);
        const auto out = decoder.prediction(MLDictionaryFeatureProvider(inputs));
        const auto logits = out->multiArray("logits");
        if (!logits) throw CohereAsrError(CohereAsrError::Kind::decodingFailed, "Decoder output missing 'logits'");
        auto scores = cohereLogitsFloat32(*logits);
        applyRepetitionPenalty(scores, history, repetitionPenalty);
        applyNoRepeatNgram(scores, history, noRepeatNgram);
        const auto best = static_cast<int64_t>(std::max_element(scores.begin(), scores.end()) - scores.begin());
        history.push_back(current);
        if (step < promptLength - 1) {
            current = prompt[static_cast<size_t>(step + 1)];
        } else {
            if (best == SpecialTokens::eosToken) return output;
            output.push_back(best);
            current = best;
        }
        for (int64_t layer = 0; layer < numDecoderLayers; ++layer)
            for (const char* kind : {"k_cache_", "v_cache_"}) {
                const std::string name = kind + std::to_string(layer);
                auto updated = out->multiArray(name + "_out");
                if (!updated) throw CohereAsrError(CohereAsrError::Kind::decodingFailed, "Missing updated cache for layer " + std::to_string(layer));
                caches[name] = updated;
            }
        if (step + 1 == maxLen) return output;
    }
}

CoherePipeline::WindowTokens CoherePipeline::transcribeWindow(std::span<const float> audio, const LoadedModels& models,
                                                              CohereAsrConfig::Language language, int64_t maxNewTokens, float repetitionPenalty,
                                                              int64_t noRepeatNgram) const {
    if (maxNewTokens < 0) throw CohereAsrError(CohereAsrError::Kind::invalidInput, "maxNewTokens must not be negative, not " + std::to_string(maxNewTokens));
    const auto mel = melExtractor_->compute(audio);
    auto [padded, featureLength] = CohereMelFrontEnd::padOrTruncate(mel.mel, mel.validFrames, cohereFixedFrames);
    if (featureLength < 1) throw CohereAsrError(CohereAsrError::Kind::invalidInput, "Audio too short to extract mel features");
    if (static_cast<int64_t>(padded.size()) < CohereAsrConfig::numMelBins)
        throw CohereAsrError(CohereAsrError::Kind::invalidInput, "The mel front end gives " + std::to_string(padded.size()) + " bins, the encoder takes 128");
    WindowTokens window;
    const auto t1 = CohereClock::now();
    auto features = MLMultiArray::make({1, CohereAsrConfig::numMelBins, cohereFixedFrames}, DT::float32);
    auto* values = static_cast<float*>(features->dataPointer());
    for (int64_t m = 0; m < CohereAsrConfig::numMelBins; ++m)
        std::copy_n(padded[static_cast<size_t>(m)].begin(), cohereFixedFrames, values + m * cohereFixedFrames);
    auto length = MLMultiArray::make({1}, DT::int32);
    (*length)[0] = static_cast<double>(featureLength);
    const auto encoded = models.encoder->prediction(MLDictionaryFeatureProvider(MLArrayMap{{"input_features", features}, {"feature_length", length}}));
    const auto hidden = encoded->multiArray("hidden_states");
    if (!hidden || hidden->shape().size() < 2) throw CohereAsrError(CohereAsrError::Kind::encodingFailed, "Encoder output missing 'hidden_states'");
    const int64_t valid = std::max<int64_t>(1, std::min(hidden->shape()[1], static_cast<int64_t>(std::ceil(
                                                                               static_cast<double>(featureLength) * cohereEncoderFramesPerWindow /
                                                                               static_cast<double>(cohereFixedFrames)))));
    const auto t2 = CohereClock::now();
    window.ids = decodeCacheExternal(hidden, valid, language, maxNewTokens, repetitionPenalty, noRepeatNgram, *models.decoder,
                                     usesStaticSelfMask(models.decoderVariant));
    window.encoderSeconds = cohereSeconds(t1, t2);
    window.decoderSeconds = cohereSeconds(t2, CohereClock::now());
    return window;
}

CoherePipeline::TranscriptionResult CoherePipeline::transcribe(std::span<const float> audio, const LoadedModels& models,
                                                               CohereAsrConfig::Language language, int64_t maxNewTokens, float repetitionPenalty,
                                                               int64_t noRepeatNgram) const {
    const auto t0 = CohereClock::now();
    auto window = transcribeWindow(audio, models, language, maxNewTokens, repetitionPenalty, noRepeatNgram);
    TranscriptionResult result;
    result.text = convertTokensToText(window.ids, models.vocabulary);
    result.tokenIds = std::move(window.ids);
    result.encoderSeconds = window.encoderSeconds;
    result.decoderSeconds = window.decoderSeconds;
    result.totalSeconds = cohereSeconds(t0, CohereClock::now());
    return result;
}

std::vector<int64_t> CoherePipeline::windowStarts(int64_t sampleCount) {
    constexpr int64_t hop = 480000;
    constexpr int64_t length = CohereAsrConfig::maxSamples;
    std::vector<int64_t> starts{0};
    while (starts.back() + length < sampleCount && sampleCount - (starts.back() + hop) > 80000) starts.push_back(starts.back() + hop);
    return starts;
}

CoherePipeline::TranscriptionResult CoherePipeline::transcribeLong(std::span<const float> audio, const LoadedModels& models,
                                                                   CohereAsrConfig::Language language, int64_t maxNewTokens,
                                                                   float repetitionPenalty, int64_t noRepeatNgram) const {
    const auto count = static_cast<int64_t>(audio.size());
    if (count <= CohereAsrConfig::maxSamples) return transcribe(audio, models, language, maxNewTokens, repetitionPenalty, noRepeatNgram);
    const auto t0 = CohereClock::now();
    TranscriptionResult result;
    for (int64_t start : windowStarts(count)) {
        const int64_t end = std::min(count, start + CohereAsrConfig::maxSamples);
        auto window = transcribeWindow(audio.subspan(static_cast<size_t>(start), static_cast<size_t>(end - start)), models, language,
                                       maxNewTokens, repetitionPenalty, noRepeatNgram);
        result.tokenIds = mergeTokenStreams(result.tokenIds, window.ids, 32, 4);
        result.encoderSeconds += window.encoderSeconds;
        result.decoderSeconds += window.decoderSeconds;
    }
    result.text = convertTokensToText(result.tokenIds, models.vocabulary);
    result.totalSeconds = cohereSeconds(t0, CohereClock::now());
    return result;
}

}  // namespace teglo
