#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtDecoderV3.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "DaxelCore/Support/Cancellation.hpp"
#include "TegloAudio/Shared/ANEMemoryUtils.hpp"

namespace teglo {

namespace {

using DT = MLMultiArrayDataType;

const std::set<int> defaultPunctuation{7883, 7956, 8020};

float clampConfidence(float p) {
    if (!std::isfinite(p)) return 0;
    return std::clamp(p, 0.0f, 1.0f);
}

/// Frame arithmetic that must never wrap.
int64_t add(int64_t a, int64_t b) {
    int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r)) {
        std::fprintf(stderr, "Fatal error: decoder frame index overflows\n");
        std::abort();
    }
    return r;
}

}  // namespace

const std::unordered_set<int64_t>& TdtDecoderV3::englishBlocklistIds() {
    static const std::unordered_set<int64_t> ids{
        506,  1502, 575,  1976, 2530, 1180, 3247, 1868, 1050, 7603, 1974, 5831, 1647, 3109, 924,
        4020, 4250, 1714, 4908, 4223, 6167, 2783, 4396, 3357, 4611, 3470, 6843, 4333, 4980, 1491,
        3592, 2681, 1960, 547,  2336, 750,  1842, 3285, 3629, 1103, 4384, 1535, 4421, 5726};
    return ids;
}

void TdtDecoderV3::tokenLanguageFilter(int64_t& label, float& score,
                                       const std::optional<std::vector<int64_t>>& topKIds,
                                       const std::optional<std::vector<float>>& topKLogits,
                                       std::optional<Language> language,
                                       const std::unordered_map<int, std::string>* vocabulary, int64_t blankId) {
    if (label == blankId || !language || !vocabulary || !topKIds || !topKLogits) return;
    if (topKIds->empty() || vocabulary->empty()) return;
    auto entry = vocabulary->find(static_cast<int>(label));
    if (entry == vocabulary->end()) return;
    std::string piece = replacingWordMarks(entry->second, "");
    Script wanted = script(*language);
    if (piece.empty() || TokenLanguageFilter::matches(piece, wanted)) return;
    std::vector<int> ids(topKIds->begin(), topKIds->end());
    auto choice = TokenLanguageFilter::filterTopK(ids, *topKLogits, *vocabulary, wanted);
    if (!choice) return;
    label = choice->tokenId;
    score = clampConfidence(choice->probability);
}

void TdtDecoderV3::applyEnglishBlocklist(int64_t& label, float& score, const std::vector<int64_t>& topKIds,
                                         const std::vector<float>& topKLogits,
                                         const std::unordered_map<int, std::string>& vocabulary, int64_t blankId) {
    const auto& blocked = englishBlocklistIds();
    if (label == blankId || !blocked.contains(label)) return;
    const size_t n = std::min(topKIds.size(), topKLogits.size());
    if (n == 0) return;
    std::optional<size_t> best;
    for (size_t i = 0; i < n; ++i) {
        int64_t id = topKIds[i];
        if (id == blankId || blocked.contains(id)) continue;
        auto entry = vocabulary.find(static_cast<int>(id));
        if (entry == vocabulary.end()) continue;
        std::string piece = replacingWordMarks(entry->second, "");
        if (!piece.empty() && !TokenLanguageFilter::matches(piece, Script::latin)) continue;
        if (!best || topKLogits[i] > topKLogits[*best]) best = i;
    }
    if (!best) return;
    label = topKIds[*best];
    const float m = *std::max_element(topKLogits.begin(), topKLogits.end());
    double sum = 0;
    for (float logit : topKLogits) sum += std::exp(static_cast<double>(logit - m));
    score = sum > 0 ? static_cast<float>(std::exp(static_cast<double>(topKLogits[*best] - m)) / sum) : 0.0f;
}

TdtHypothesis TdtDecoderV3::decodeWithTimings(const Window& w, const MLModel& decoderModel, const MLModel& jointModel,
                                              TdtDecoderState& decoderState, const std::stop_token& stop) const {
    const TdtConfig& tdt = config.tdtConfig;
    const int64_t blankId = tdt.blankId;

    TdtHypothesis hypothesis;
    if (w.encoderSequenceLength < 2) {
        hypothesis.decState = decoderState;
        return hypothesis;
    }
    EncoderFrameView frames(w.encoderOutput, w.encoderSequenceLength, config.encoderHiddenSize);
    hypothesis.decState = decoderState;
    hypothesis.lastToken = decoderState.lastToken;

    const int64_t E = std::min(w.actualAudioFrames, w.encoderSequenceLength);
    const int64_t L = E - 1;
    int64_t t0 = 0;
    if (w.initialTimeIndexOverride) t0 = *w.initialTimeIndexOverride;
    else if (!decoderState.timeJump) t0 = w.contextFrameAdjustment;
    else if (*decoderState.timeJump == 0 && w.contextFrameAdjustment == 0) t0 = 25;
    else t0 = std::max<int64_t>(0, add(*decoderState.timeJump, w.contextFrameAdjustment));
    if (t0 >= E) {
        hypothesis = TdtHypothesis{};
        hypothesis.decState = decoderState;
        return hypothesis;
    }

    // Buffers for the whole call.
    auto targets = MLMultiArray::make({1, 1}, DT::int32);
    auto targetLength = MLMultiArray::make({1}, DT::int32);
    (*targetLength)[0] = 1;
    auto encoderStep = ANEMemoryUtils::createAlignedArray({1, config.encoderHiddenSize, 1}, DT::float32, true);
    auto decoderStep = ANEMemoryUtils::createAlignedArray({1, TdtDecoderState::predictorWidth, 1}, DT::float32, true);
    ReusableJointInputProvider jointInput(encoderStep, decoderStep);
    float* encoderDest = static_cast<float*>(encoderStep->dataPointer());
    const int64_t encoderDestStride = encoderStep->strides()[1];
    auto tokenIdOut = MLMultiArray::make({1, 1, 1}, DT::int32);
    auto tokenProbOut = MLMultiArray::make({1, 1, 1}, DT::float32);
    auto durationOut = MLMultiArray::make({1, 1, 1}, DT::int32);
    const auto& options = modelInference.predictionOptions;

    TdtDecoderState& working = *hypothesis.decState;
    auto predict = [&](int64_t token) {
        (*targets)[0] = static_cast<double>(token);
        options->outputBackings = {{"h_out", working.hiddenState}, {"c_out", working.cellState}};
        MLDictionaryFeatureProvider input(MLArrayMap{{"targets", targets},
                                                     {"target_length", targetLength},
                                                     {"h_in", working.hiddenState},
                                                     {"c_in", working.cellState}});
        auto output = decoderModel.prediction(input, *options, stop);
        working.update(*output);
        auto decoder = output->multiArray("decoder");
        if (!decoder) throw ASRError::processingFailed("Invalid decoder output");
        return decoder;
    };
    const bool needsTopK = w.language.has_value();
    struct Decision {
        int64_t y;
        float c;
        int64_t d;
        std::optional<std::vector<int64_t>> topKIds;
        std::optional<std::vector<float>> topKLogits;
    };
    auto decide = [&](int64_t frame) {
        auto j = modelInference.runJointPrepared(frames, frame, jointModel, encoderDest, encoderDestStride, jointInput,
                                                 tokenIdOut, tokenProbOut, durationOut, needsTopK, stop);
        return Decision{j.tokenId, clampConfidence(j.probability),
                        TdtDurationMapping::mapDurationBin(j.durationBin, tdt.durationBins), std::move(j.topKIds),
                        std::move(j.topKLogits)};
    };
    auto filter = [&](Decision& decision) {
        tokenLanguageFilter(decision.y, decision.c, decision.topKIds, decision.topKLogits, w.language,
                            w.vocabulary, blankId);
        if (w.language == Language::french && decision.topKIds && decision.topKLogits && w.vocabulary)
            applyEnglishBlocklist(decision.y, decision.c, *decision.topKIds, *decision.topKLogits, *w.vocabulary,
                                  blankId);
    };

    // Priming a fresh state.
    if (!decoderState.lastToken && !decoderState.predictorOutput) {
        resetData(*decoderState.hiddenState, 0);
        resetData(*decoderState.cellState, 0);
        working = decoderState;
        working.predictorOutput = nullptr;
        decoderState.predictorOutput = predict(blankId);
    }

    std::optional<int64_t> yLast = decoderState.lastToken;
    auto record = [&](int64_t y, float c, int64_t d, int64_t frame) {
        const int64_t G = add(frame, w.globalFrameOffset);
        if (!w.emitTokensAfterGlobalFrame || G >= *w.emitTokensAfterGlobalFrame) {
            hypothesis.ySequence.push_back(y);
            hypothesis.score += c;
            hypothesis.timestamps.push_back(G);
            hypothesis.tokenConfidences.push_back(c);
            hypothesis.tokenDurations.push_back(d);
        } else {
            hypothesis.suppressedTokens.push_back(y);
            hypothesis.suppressedTimestamps.push_back(G);
        }
        hypothesis.lastToken = y;
        yLast = y;
        decoderState.predictorOutput = predict(y);
    };
    auto currentOutput = [&] {
        if (decoderState.predictorOutput) return decoderState.predictorOutput;
        return predict(yLast.value_or(blankId));
    };

    int64_t t = t0;
    int64_t s = std::min(L, t0);
    int64_t k = 0;
    int64_t n = 0;
    int64_t f = -1;
    while (true) {
        daxel::checkCancellation(stop);
        TdtModelInference::normalizeDecoderProjection(*currentOutput(), decoderStep);
        Decision decision = decide(s);
        filter(decision);
        if (decision.y != blankId && decision.d == 0) decision.d = (t == f && n > 0) ? 1 : 0;
        if (decision.y == blankId) decision.d = std::max<int64_t>(decision.d, 1);
        int64_t tNew = add(t, decision.d);
        s = std::min(L, tNew);
        while (decision.y == blankId && tNew < E) {
            daxel::checkCancellation(stop);
            t = tNew;
            decision = decide(s);
            filter(decision);
            if (decision.y == blankId) decision.d = std::max<int64_t>(decision.d, 1);
            tNew = add(t, decision.d);
            s = std::min(L, tNew);
        }
        if (tNew >= E) {
            t = tNew;
            break;
        }
        if (++k > tdt.maxTokensPerChunk) {
            t = tNew;
            break;
        }
        record(decision.y, decision.c, decision.d, t);
        if (t == f) {
            ++n;
            if (n < tdt.maxSymbolsPerStep) {
                t = tNew;
                continue;
            }
        } else if (tdt.maxSymbolsPerStep > 1) {
            n = 1;
            f = t;
            t = tNew;
            continue;
        }
        n = 0;
        f = -1;
        t = s = std::min(L, add(tNew, 1));
    }

    if (w.isLastChunk) {
        if (tdt.maxSymbolsPerStep >= 1 && tdt.consecutiveBlankLimit >= 1) {
            const int64_t V = frames.count;
            int64_t blanks = 0;
            for (int64_t i = 0; i < tdt.maxSymbolsPerStep; ++i) {
                daxel::checkCancellation(stop);
                TdtModelInference::normalizeDecoderProjection(*currentOutput(), decoderStep);
                const int64_t candidates[3] = {std::min(V - 1, t), std::min(V - 1, L),
                                               std::min(V - 1, std::max<int64_t>(0, E - 2))};
                Decision decision = decide(candidates[i % 3]);
                if (decision.y == blankId) {
                    ++blanks;
                } else {
                    record(decision.y, decision.c, decision.d, std::min(L, t));
                    blanks = 0;
                }
                t = std::min(E, add(t, std::max<int64_t>(decision.d, 1)));
                if (blanks >= tdt.consecutiveBlankLimit) break;
            }
        }
        decoderState.predictorOutput = nullptr;
    }

    // The caller keeps the output it came with (none after priming); outputs cached during the
    // call do not outlive it.
    decoderState.hiddenState = working.hiddenState;
    decoderState.cellState = working.cellState;
    decoderState.predictorOutput = working.predictorOutput;
    decoderState.lastToken = yLast;
    const std::set<int>& punctuation = w.punctuationTokenIds ? *w.punctuationTokenIds : defaultPunctuation;
    if (yLast && punctuation.contains(static_cast<int>(*yLast))) decoderState.predictorOutput = nullptr;
    if (w.isLastChunk) decoderState.timeJump = std::nullopt;
    else decoderState.timeJump = add(t, -E);
    return hypothesis;
}

}  // namespace teglo
