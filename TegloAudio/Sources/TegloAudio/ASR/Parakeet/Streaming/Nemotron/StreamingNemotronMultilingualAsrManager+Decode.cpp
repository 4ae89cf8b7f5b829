// What the decode loops do with every token they emit: the vocabulary bias learns it, and a
// token other than a language tag gets its timing record.

#include <cstdlib>

#include "TegloAudio/ASR/Parakeet/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"
#include "TegloPlatform/Accelerate/Float16.hpp"

namespace teglo {

namespace {

using DT = MLMultiArrayDataType;

std::shared_ptr<MLMultiArray> decodeInt32(std::vector<int64_t> shape, int32_t value) {
    auto array = MLMultiArray::make(std::move(shape), DT::int32);
    static_cast<int32_t*>(array->dataPointer())[0] = value;
    return array;
}

const MLPredictionOptions& decodeOptions(const std::optional<MLPredictionOptions>& stored) {
    static const MLPredictionOptions none;
    return stored ? *stored : none;
}

/// Row `row` of a [1, K, V] or [1, K, 1, V] logits array as float32 values.
void decodeLogitsRow(const MLMultiArray& logits, int64_t row, std::vector<float>& into) {
    const auto& shape = logits.shape();
    const auto& strides = logits.strides();
    const int64_t vocabulary = shape.back(), vocabularyStride = strides.back(), rowStride = strides[1];
    into.resize(static_cast<size_t>(vocabulary));
    const int64_t base = row * rowStride;
    if (logits.dataType() == DT::float16) {
        const uint16_t* halves = static_cast<const uint16_t*>(logits.dataPointer()) + base;
        for (int64_t v = 0; v < vocabulary; ++v) vector::convertFromHalf(halves + v * vocabularyStride, &into[static_cast<size_t>(v)], 1);
        return;
    }
    const float* values = static_cast<const float*>(logits.dataPointer()) + base;
    for (int64_t v = 0; v < vocabulary; ++v) into[static_cast<size_t>(v)] = values[v * vocabularyStride];
}

}  // namespace

const char* const StreamingNemotronMultilingualAsrManager::noDecodePathMessage =
    "No decode path: need a fused decoder_joint (B1/B3/B2) or bare decoder+joint";

void StreamingNemotronMultilingualAsrManager::appendTokenTiming(int64_t tokenId, int64_t frameInChunk,
                                                                const NemotronMultilingualTokenizer& tokenizer) {
    std::lock_guard lock(mutex_);
    appendTokenTimingLocked(tokenId, frameInChunk, tokenizer);
}

void StreamingNemotronMultilingualAsrManager::appendTokenTimingLocked(int64_t tokenId, int64_t frameInChunk,
                                                                      const NemotronMultilingualTokenizer& tokenizer) {
    if (s_.vocabularyBias) s_.vocabularyBias->observe(tokenId);
    if (s_.config.langTagTokenIds.contains(tokenId)) return;
    const int64_t frame = s_.absoluteFrameBase + frameInChunk;
    const double start = static_cast<double>(frame) * frameSeconds;
    s_.accumulatedTokenTimings.push_back({tokenizer.rawToken(tokenId).value_or(""), tokenId, start, start + frameSeconds, 1.0f});
}

std::optional<std::string> StreamingNemotronMultilingualAsrManager::tokenizerPiece(int64_t tokenId, const NemotronMultilingualTokenizer& tokenizer) {
    const NemotronMultilingualDecoded decoded = tokenizer.decode({tokenId});
    if (decoded.detectedLanguage) return "<" + *decoded.detectedLanguage + ">";
    if (decoded.text.empty()) return std::nullopt;
    return decoded.text;
}

StreamingNemotronMultilingualAsrManager::ChunkDecode StreamingNemotronMultilingualAsrManager::decodeChunkFrames(
    const std::shared_ptr<MLMultiArray>& encoded, const std::shared_ptr<MLMultiArray>& encoderProj) {
    std::lock_guard lock(mutex_);
    if (!s_.tokenizer || !s_.hState || !s_.cState || !encoded) throw ASRError::notInitialized();
    ChunkDecode work{s_.hState, s_.cState, s_.lastToken, {}};
    perFrameDecodeLocked(*encoded, encoderProj.get(), work);
    return work;
}

StreamingNemotronMultilingualAsrManager::ChunkDecode StreamingNemotronMultilingualAsrManager::decodeChunkSpeculatively(
    const std::shared_ptr<MLMultiArray>& encoded, const std::shared_ptr<MLMultiArray>& encoderProj) {
    std::lock_guard lock(mutex_);
    if (!s_.tokenizer || !s_.hState || !s_.cState || !encoded || !encoderProj || !s_.decoder || !s_.jointNoEncProjBatched)
        throw ASRError::notInitialized();
    ChunkDecode work{s_.hState, s_.cState, s_.lastToken, {}};
    runSpeculativeBlankDecodeV2(*encoded, *encoderProj, encoded->shape().back(), *s_.decoder, *s_.jointNoEncProjBatched, work);
    return work;
}

void StreamingNemotronMultilingualAsrManager::runSpeculativeBlankDecodeV2(const MLMultiArray& encoded, const MLMultiArray& encoderProj,
                                                                         int64_t numEncoderFrames, const MLModel& decoder,
                                                                         const MLModel& jointBatched, ChunkDecode& work) {
    const int64_t k = s_.jointNoEncProjBatchedK;
    if (!s_.encProjBatchReusable || s_.encProjBatchReusable->shape().size() < 2 || s_.encProjBatchReusable->shape()[1] != k)
        s_.encProjBatchReusable = MLMultiArray::make({1, k, projectionWidth}, DT::float32);
    if (numEncoderFrames < 1) return;
    if (encoderProj.shape().size() < 3 || encoderProj.shape()[2] != projectionWidth || encoderProj.shape()[1] < numEncoderFrames)
        throw ASRError::processingFailed("Projected encoder output " + describeShape(encoderProj.shape()) + " does not hold " +
                                         std::to_string(numEncoderFrames) + " frames of " + std::to_string(projectionWidth));
    MLMultiArray& batch = *s_.encProjBatchReusable;
    auto* rows = static_cast<float*>(batch.dataPointer());
    const auto tokenArrays = [&](int32_t token) {
        auto input = s_.tokenInputBuf ? s_.tokenInputBuf : decodeInt32({1, 1}, token);
        static_cast<int32_t*>(input->dataPointer())[0] = token;
        return MLArrayMap{{"token", input}, {"token_length", s_.tokenLenBuf ? s_.tokenLenBuf : decodeInt32({1}, 1)}};
    };
    std::vector<float> row;
    int64_t t = 0;
    while (t < numEncoderFrames) {
        const int64_t length = std::min(numEncoderFrames - t, k);
        MLArrayMap inputs = tokenArrays(work.currentToken);
        inputs["h_in"] = work.currentH;
        inputs["c_in"] = work.currentC;
        const auto decoded = decoder.prediction(MLDictionaryFeatureProvider(inputs), decodeOptions(s_.decoderPredictionOptions));
        const auto decoderOut = decoded->multiArray("decoder_out");
        auto hOut = decoded->multiArray("h_out");
        auto cOut = decoded->multiArray("c_out");
        if (!decoderOut || !hOut || !cOut) throw ASRError::processingFailed("Speculative decoder failed");
        const auto oneStep = sliceDecoderOutput(*decoderOut);
        for (int64_t i = 0; i < k; ++i) {
            float* destination = rows + i * projectionWidth;
            if (i < length) {
                MLMultiArray rowView(destination, {1, 1, projectionWidth}, DT::float32, {projectionWidth, projectionWidth, 1});
                fillEncoderProjStep(rowView, encoderProj, t + i);
            } else {
                std::fill(destination, destination + projectionWidth, 0.0f);
            }
        }
        const auto scored = jointBatched.prediction(MLDictionaryFeatureProvider(MLArrayMap{{"encoder_proj", s_.encProjBatchReusable}, {"decoder", oneStep}}),
                                                    decodeOptions(s_.jointNoEncProjBatchedPredictionOptions));
        const auto logits = scored->multiArray("logits");
        if (!logits) throw ASRError::processingFailed("Speculative joint_noencproj_batched failed");
        if (logits->shape().size() < 3 || logits->shape()[1] < length)
            throw ASRError::processingFailed("Speculative joint_noencproj_batched gave logits " + describeShape(logits->shape()));
        ++s_.specWindowsTotal;
        std::optional<std::pair<int64_t, int64_t>> hit;
        for (int64_t i = 0; i < length && !hit; ++i) {
            decodeLogitsRow(*logits, i, row);
            const int64_t token = selectTokenFromValues(row.data(), row.size());
            if (token != s_.config.blankIdx) hit = {{i, token}};
        }
        if (!hit) {
            ++s_.specWindowsAllBlank;
            t += length;
            continue;
        }
        ++s_.specWindowsHitNonBlank;
        const int64_t g = t + hit->first;
        work.currentH = std::move(hOut);
        work.currentC = std::move(cOut);
        work.currentToken = static_cast<int32_t>(hit->second);
        emitTokenLocked(hit->second, g, work);
        drainFrameLocked(encoded, encoderProj, g, decoder, work);
        t = g + 1;
    }
}

void StreamingNemotronMultilingualAsrManager::drainFrameLocked(const MLMultiArray& encoded, const MLMultiArray& encoderProj, int64_t frame,
                                                               const MLModel& decoder, ChunkDecode& work) {
    std::shared_ptr<MLMultiArray> step = s_.encoderStepBuf, projStep;
    if (step) fillEncoderStep(*step, encoded, frame);
    else step = extractEncoderStep(encoded, frame);
    if (s_.decoderJointNoEncProj) {
        projStep = s_.encoderProjStepBuf;
        if (projStep) fillEncoderProjStep(*projStep, encoderProj, frame);
        else projStep = extractEncoderProjStep(encoderProj, frame);
    }
    const bool biasWantsLogits = s_.vocabularyBias && (s_.decoderJoint || (s_.decoder && s_.joint));
    // The window found the frame's first token; up to nine more follow.
    for (int n = 0; n < maxSymbolsPerFrame - 1; ++n) {
        auto input = s_.tokenInputBuf ? s_.tokenInputBuf : decodeInt32({1, 1}, work.currentToken);
        static_cast<int32_t*>(input->dataPointer())[0] = work.currentToken;
        MLArrayMap inputs{{"token", input}, {"token_length", s_.tokenLenBuf ? s_.tokenLenBuf : decodeInt32({1}, 1)},
                          {"h_in", work.currentH}, {"c_in", work.currentC}};
        int64_t token = 0;
        std::shared_ptr<MLMultiArray> hOut, cOut;
        const auto fused = [&](const MLModel& model, const std::optional<MLPredictionOptions>& options, const char* message, bool argmax) {
            const auto result = model.prediction(MLDictionaryFeatureProvider(inputs), decodeOptions(options));
            const auto chosen = result->multiArray(argmax ? "token_id" : "logits");
            hOut = result->multiArray("h_out");
            cOut = result->multiArray("c_out");
            if (!chosen || !hOut || !cOut) throw ASRError::processingFailed(message);
            token = argmax ? static_cast<int32_t>((*chosen)[0]) : selectToken(*chosen);
        };
        if (s_.decoderJointNoEncProj) {
            inputs["encoder_proj"] = projStep;
            fused(*s_.decoderJointNoEncProj, s_.decoderJointNoEncProjPredictionOptions, "Drain B3+B1 failed", false);
        } else if (s_.decoderJointArgmax && !biasWantsLogits) {
            inputs["encoder"] = step;
            fused(*s_.decoderJointArgmax, s_.decoderJointArgmaxPredictionOptions, "Drain B2 failed", true);
        } else if (s_.decoderJoint) {
            inputs["encoder"] = step;
            fused(*s_.decoderJoint, s_.decoderJointPredictionOptions, "Drain B1 failed", false);
        } else {
            // A folder with the batched joint and the bare decoder but no joint has no step to drain with.
            if (!s_.joint) throw ASRError::processingFailed(noDecodePathMessage);
            const auto decoded = decoder.prediction(MLDictionaryFeatureProvider(inputs), MLPredictionOptions{});
            const auto decoderOut = decoded->multiArray("decoder_out");
            hOut = decoded->multiArray("h_out");
            cOut = decoded->multiArray("c_out");
            if (!decoderOut || !hOut || !cOut) throw ASRError::processingFailed("Drain decoder failed");
            const auto scored = s_.joint->prediction(
                MLDictionaryFeatureProvider(MLArrayMap{{"encoder", step}, {"decoder", sliceDecoderOutput(*decoderOut)}}), MLPredictionOptions{});
            const auto logits = scored->multiArray("logits");
            if (!logits) throw ASRError::processingFailed("Drain joint failed");
            token = selectToken(*logits);
        }
        if (token == s_.config.blankIdx) return;
        work.currentH = std::move(hOut);
        work.currentC = std::move(cOut);
        work.currentToken = static_cast<int32_t>(token);
        emitTokenLocked(token, frame, work);
    }
}

void StreamingNemotronMultilingualAsrManager::emitTokenLocked(int64_t token, int64_t frameInChunk, ChunkDecode& work) {
    work.newTokens.push_back(token);
    s_.accumulatedTokenIds.push_back(token);
    appendTokenTimingLocked(token, frameInChunk, *s_.tokenizer);
    if (s_.config.langTagTokenIds.contains(token) && !s_.firstDetectedLanguage)
        if (const auto piece = tokenizerPiece(token, *s_.tokenizer)) s_.firstDetectedLanguage = NemotronMultilingualTokenizer::stripAngleBrackets(*piece);
}

void StreamingNemotronMultilingualAsrManager::perFrameDecodeLocked(const MLMultiArray& encoded, const MLMultiArray* encoderProj, ChunkDecode& work) {
    const int64_t frames = encoded.shape().empty() ? 0 : encoded.shape().back();
    const bool biasWantsLogits = s_.vocabularyBias && (s_.decoderJoint || (s_.decoder && s_.joint));
    for (int64_t t = 0; t < frames; ++t) {
        std::shared_ptr<MLMultiArray> step = s_.encoderStepBuf;
        if (step) fillEncoderStep(*step, encoded, t);
        else step = extractEncoderStep(encoded, t);
        std::shared_ptr<MLMultiArray> projStep;
        if (encoderProj && s_.decoderJointNoEncProj) {
            projStep = s_.encoderProjStepBuf;
            if (projStep) fillEncoderProjStep(*projStep, *encoderProj, t);
            else projStep = extractEncoderProjStep(*encoderProj, t);
        }
        const bool noReuse = std::getenv("TEGLOAUDIO_DISABLE_TOKEN_PREALLOC") != nullptr;
        for (int symbols = 0;; ++symbols) {
            std::shared_ptr<MLMultiArray> tokenInput, tokenLength;
            if (!noReuse && s_.tokenInputBuf) {
                tokenInput = s_.tokenInputBuf;
                static_cast<int32_t*>(tokenInput->dataPointer())[0] = work.currentToken;
            } else {
                tokenInput = decodeInt32({1, 1}, work.currentToken);
            }
            tokenLength = !noReuse && s_.tokenLenBuf ? s_.tokenLenBuf : decodeInt32({1}, 1);
            MLArrayMap inputs{{"token", tokenInput}, {"token_length", tokenLength}, {"h_in", work.currentH}, {"c_in", work.currentC}};

            int64_t token = 0;
            std::shared_ptr<MLMultiArray> hOut, cOut;
            const auto fused = [&](const MLModel& model, const std::optional<MLPredictionOptions>& options, const char* message,
                                   const char* tokenOutput) {
                const auto result = model.prediction(MLDictionaryFeatureProvider(inputs), decodeOptions(options));
                const auto chosen = result->multiArray(tokenOutput);
                hOut = result->multiArray("h_out");
                cOut = result->multiArray("c_out");
                if (!chosen || !hOut || !cOut) throw ASRError::processingFailed(message);
                token = std::string_view(tokenOutput) == "token_id" ? static_cast<int32_t>((*chosen)[0]) : selectToken(*chosen);
            };
            if (s_.decoderJointNoEncProj && projStep) {
                inputs["encoder_proj"] = projStep;
                fused(*s_.decoderJointNoEncProj, s_.decoderJointNoEncProjPredictionOptions, "B3+B1 fused decoder_joint_noencproj failed", "logits");
            } else if (s_.decoderJointArgmax && (!biasWantsLogits)) {
                inputs["encoder"] = step;
                fused(*s_.decoderJointArgmax, s_.decoderJointArgmaxPredictionOptions, "Triple-fused decoder_joint_argmax failed", "token_id");
            } else if (s_.decoderJoint) {
                inputs["encoder"] = step;
                fused(*s_.decoderJoint, s_.decoderJointPredictionOptions, "Fused decoder_joint failed", "logits");
            } else if (s_.decoder && s_.joint) {
                const auto decoded = s_.decoder->prediction(MLDictionaryFeatureProvider(inputs), decodeOptions(s_.decoderPredictionOptions));
                const auto decoderOut = decoded->multiArray("decoder_out");
                hOut = decoded->multiArray("h_out");
                cOut = decoded->multiArray("c_out");
                if (!decoderOut || !hOut || !cOut) throw ASRError::processingFailed("Decoder failed");
                const auto scored = s_.joint->prediction(
                    MLDictionaryFeatureProvider(MLArrayMap{{"encoder", step}, {"decoder", sliceDecoderOutput(*decoderOut)}}),
                    decodeOptions(s_.jointPredictionOptions));
                const auto logits = scored->multiArray("logits");
                if (!logits) throw ASRError::processingFailed("Joint failed");
                token = selectToken(*logits);
            } else {
                throw ASRError::processingFailed(noDecodePathMessage);
            }
            if (token == s_.config.blankIdx) break;
            work.currentH = std::move(hOut);
            work.currentC = std::move(cOut);
            work.currentToken = static_cast<int32_t>(token);
            emitTokenLocked(token, t, work);
            if (symbols + 1 == maxSymbolsPerFrame) break;
        }
    }
}

}  // namespace teglo
