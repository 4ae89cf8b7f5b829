#include "TegloAudio/ASR/Paraformer/ParaformerManager.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/ASR/Shared/LogitsArgmax.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/AudioConverter.hpp"

namespace teglo {

namespace {

namespace fs = std::filesystem;
using DT = MLMultiArrayDataType;
using Vocabulary = std::map<int64_t, std::string>;

const AppLogger& paraformerManagerLogger() {
    static const AppLogger logger("ParaformerManager");
    return logger;
}

constexpr std::string_view paraformerWordStart = "\xE2\x96\x81";  // "▁"
constexpr std::string_view paraformerContinuation = "@@";

std::shared_ptr<MLMultiArray> paraformerZeros(std::vector<int64_t> shape, DT type = DT::float32) {
    auto array = MLMultiArray::make(std::move(shape), type);
    std::memset(array->dataPointer(), 0, array->byteCount());
    return array;
}

std::shared_ptr<MLMultiArray> paraformerScalar(int64_t value) {
    auto array = paraformerZeros({1}, DT::int32);
    static_cast<int32_t*>(array->dataPointer())[0] = static_cast<int32_t>(value);
    return array;
}

std::shared_ptr<MLMultiArray> paraformerOutput(MLModel& model, MLArrayMap inputs, const char* name, const std::string& missing) {
    auto output = model.prediction(MLDictionaryFeatureProvider(std::move(inputs)))->multiArray(name);
    if (!output) throw ASRError::processingFailed(missing);
    return output;
}

/// The first `count` rows of `dim` values, row i starting at element i × the second stride.
std::vector<std::vector<float>> paraformerRows(const MLMultiArray& array, int64_t count, int64_t dim) {
    std::vector<std::vector<float>> rows(static_cast<size_t>(count), std::vector<float>(static_cast<size_t>(dim)));
    const int64_t stride = array.strides()[1];
    const int64_t step = array.strides().back();
    for (int64_t i = 0; i < count; ++i) {
        auto& row = rows[static_cast<size_t>(i)];
        if (array.dataType() == DT::float32 && step == 1) {
            std::memcpy(row.data(), static_cast<const float*>(array.dataPointer()) + i * stride, static_cast<size_t>(dim) * sizeof(float));
        } else if (array.dataType() == DT::float16 && step == 1) {
            const auto* halves = static_cast<const uint16_t*>(array.dataPointer()) + i * stride;
            for (int64_t k = 0; k < dim; ++k) row[static_cast<size_t>(k)] = LogitsArgmax::widenHalf(halves[k]);
        } else {
            const int64_t width = array.shape().back();
            for (int64_t k = 0; k < dim; ++k) row[static_cast<size_t>(k)] = static_cast<float>(array[i * width + k]);
        }
    }
    return rows;
}

void paraformerCopyRows(MLMultiArray& destination, const std::vector<std::vector<float>>& rows, int64_t count, int64_t dim) {
    auto* values = static_cast<float*>(destination.dataPointer());
    for (int64_t i = 0; i < count; ++i) std::memcpy(values + i * dim, rows[static_cast<size_t>(i)].data(), static_cast<size_t>(dim) * sizeof(float));
}

struct ParaformerTimedRecord {
    std::string text;
    double start;
    double end;
};

/// Texts of the kept tokens: ids from 3 that have an entry (a non-empty one when `dropEmpty`).
std::vector<std::string> paraformerTokens(const MLMultiArray& logits, int64_t tokenCount, const Vocabulary& vocabulary, bool dropEmpty) {
    std::vector<std::string> texts;
    for (int64_t id : LogitsArgmax::argmaxPerFrame(logits, tokenCount)) {
        if (id <= ParaformerConfig::eosId) continue;
        const auto entry = vocabulary.find(id);
        if (entry == vocabulary.end() || (dropEmpty && entry->second.empty())) continue;
        texts.push_back(entry->second);
    }
    return texts;
}

std::string paraformerWithoutWordStart(std::string text) {
    if (text.starts_with(paraformerWordStart)) text.erase(0, paraformerWordStart.size());
    return text;
}

std::vector<TimestampedSegment> paraformerJoinWordPieces(const std::vector<ParaformerTimedRecord>& records) {
    std::vector<TimestampedSegment> segments;
    for (size_t i = 0; i < records.size(); ++i) {
        std::string text = records[i].text;
        const double start = records[i].start;
        double end = records[i].end;
        while (text.ends_with(paraformerContinuation)) {
            text.erase(text.size() - paraformerContinuation.size());
            if (i + 1 >= records.size()) break;
            ++i;
            text += paraformerWithoutWordStart(records[i].text);
            end = records[i].end;
        }
        text = paraformerWithoutWordStart(std::move(text));
        if (!text.empty()) segments.push_back({std::max(start, 0.0), end, std::move(text)});
    }
    return segments;
}

}  // namespace

ParaformerCif::Fired ParaformerCif::integrateAndFireWithFireFrames(const std::vector<std::vector<float>>& encRows, std::span<const float> alphas) {
    if (alphas.size() < encRows.size())
        throw std::invalid_argument("integrate-and-fire needs one weight per row, got " + std::to_string(alphas.size()) + " for " +
                                    std::to_string(encRows.size()) + " rows");
    const size_t d = encRows.empty() ? static_cast<size_t>(ParaformerConfig::encoderDim) : encRows.front().size();
    Fired fired;
    std::vector<float> accumulated(d, 0.0f);
    float integrator = 0.0f;
    const auto addScaled = [d](std::vector<float>& into, float weight, const std::vector<float>& row) {
        for (size_t k = 0; k < d; ++k) into[k] += weight * row[k];
    };
    for (size_t t = 0; t < encRows.size(); ++t) {
        const float a = alphas[t];
        const auto& row = encRows[t];
        integrator += a;
        if (integrator < ParaformerConfig::cifThreshold) {
            addScaled(accumulated, a, row);
            continue;
        }
        const float remainder = integrator - ParaformerConfig::cifThreshold;
        addScaled(accumulated, a - remainder, row);
        fired.embeds.push_back(std::move(accumulated));
        fired.fireFrames.push_back(static_cast<int64_t>(t));
        accumulated.assign(d, 0.0f);
        addScaled(accumulated, remainder, row);
        integrator = remainder;
    }
    integrator += ParaformerConfig::cifTailThreshold;
    if (integrator >= ParaformerConfig::cifThreshold) {
        fired.embeds.push_back(std::move(accumulated));
        fired.fireFrames.push_back(static_cast<int64_t>(encRows.size()));
    }
    return fired;
}

std::unique_ptr<ParaformerManager> ParaformerManager::load(ParaformerPrecision precision, const DownloadProgressHandler& progressHandler,
                                                           const ModelHub::CallOptions& options) {
    return std::make_unique<ParaformerManager>(ParaformerModels::downloadAndLoad(precision, progressHandler, options));
}

ParaformerManager::Pass ParaformerManager::run(std::span<const float> audio) {
    using namespace ParaformerConfig;
    const auto n = static_cast<int64_t>(audio.size());
    auto waveform = paraformerZeros({1, n});
    auto* samples = static_cast<float*>(waveform->dataPointer());
    for (int64_t i = 0; i < n; ++i) samples[i] = audio[static_cast<size_t>(i)] * waveformScale;
    const auto features =
        paraformerOutput(*models_.preprocessor, {{"waveform", waveform}}, "features", "Paraformer preprocessor produced no `features`");
    if (features->shape().size() < 2)
        throw ASRError::processingFailed("Paraformer preprocessor produced `features` of shape " + describeShape(features->shape()));
    int64_t frames = features->shape()[1];
    if (frames > decoderEncFrames) {
        paraformerManagerLogger().warning("audio too long (" + std::to_string(frames) + " frames); truncating to " + std::to_string(decoderEncFrames));
        frames = decoderEncFrames;
    }
    const int64_t values = frames * featureDim;
    if (features->count() < values)
        throw ASRError::processingFailed("Paraformer preprocessor produced `features` of shape " + describeShape(features->shape()) + " for " +
                                         std::to_string(frames) + " frames");

    // Encoder over a zero-padded bucket.
    const int64_t bucket = pickEncoderBucket(frames);
    auto speech = paraformerZeros({1, bucket, featureDim});
    if (features->dataType() == DT::float32 && features->isContiguous()) {
        std::memcpy(speech->dataPointer(), features->dataPointer(), static_cast<size_t>(values) * sizeof(float));
    } else {
        auto* into = static_cast<float*>(speech->dataPointer());
        for (int64_t i = 0; i < values; ++i) into[i] = static_cast<float>((*features)[i]);
    }
    const auto encOut = paraformerOutput(*models_.encoder, {{"speech", speech}, {"speech_lengths", paraformerScalar(frames)}}, "enc_out",
                                         "Paraformer encoder produced no `enc_out`");
    const auto& encShape = encOut->shape();
    if (encShape.size() < 3 || encShape[1] < frames || encShape.back() < encoderDim)
        throw ASRError::processingFailed("Paraformer encoder produced `enc_out` of shape " + describeShape(encShape) + " for " +
                                         std::to_string(frames) + " frames");

    // One firing weight per valid frame.
    const auto alphaArray =
        paraformerOutput(*models_.cifAlphas, {{"enc_out", encOut}}, "alphas", "Paraformer CifAlphas produced no `alphas`");
    if (alphaArray->count() < frames)
        throw ASRError::processingFailed("Paraformer CifAlphas produced `alphas` of shape " + describeShape(alphaArray->shape()) + " for " +
                                         std::to_string(frames) + " frames");
    Pass pass;
    pass.alphas.resize(static_cast<size_t>(frames));
    if (alphaArray->dataType() == DT::float32 && alphaArray->isContiguous()) {
        std::memcpy(pass.alphas.data(), alphaArray->dataPointer(), static_cast<size_t>(frames) * sizeof(float));
    } else {
        for (int64_t i = 0; i < frames; ++i) pass.alphas[static_cast<size_t>(i)] = static_cast<float>((*alphaArray)[i]);
    }

    const auto rows = paraformerRows(*encOut, frames, encoderDim);
    const auto fired = ParaformerCif::integrateAndFireWithFireFrames(rows, pass.alphas);
    pass.tokenCount = std::min<int64_t>(static_cast<int64_t>(fired.embeds.size()), decoderMaxTokens);
    if (pass.tokenCount == 0) return pass;

    auto enc = paraformerZeros({1, decoderEncFrames, encoderDim});
    paraformerCopyRows(*enc, rows, frames, encoderDim);
    auto ac = paraformerZeros({1, decoderMaxTokens, encoderDim});
    paraformerCopyRows(*ac, fired.embeds, pass.tokenCount, encoderDim);
    pass.logits = paraformerOutput(
        *models_.decoder,
        {{"enc", enc}, {"elen", paraformerScalar(frames)}, {"ac", ac}, {"tn", paraformerScalar(pass.tokenCount)}}, "logits",
        "Paraformer decoder produced no `logits`");
    return pass;
}

std::string ParaformerManager::transcribe(std::span<const float> audio) {
    std::lock_guard lock(mutex_);
    const auto pass = run(audio);
    if (!pass.logits) return "";
    return decode(*pass.logits, pass.tokenCount, models_.vocabulary);
}

std::vector<TimestampedSegment> ParaformerManager::transcribeWithTimestamps(std::span<const float> audio) {
    std::lock_guard lock(mutex_);
    const auto pass = run(audio);
    if (!pass.logits) return {};
    return decodeWithTimestamps(*pass.logits, pass.tokenCount, pass.alphas, audio, models_.vocabulary);
}

std::string ParaformerManager::transcribe(const fs::path& audioURL) {
    const auto samples = AudioConverter().resampleAudioFile(audioURL.string());
    return transcribe(std::span<const float>(samples));
}

std::vector<TimestampedSegment> ParaformerManager::transcribeWithTimestamps(const fs::path& audioURL) {
    const auto samples = AudioConverter().resampleAudioFile(audioURL.string());
    return transcribeWithTimestamps(std::span<const float>(samples));
}

std::string ParaformerManager::decode(const MLMultiArray& logits, int64_t tokenCount, const Vocabulary& vocabulary) {
    std::string joined;
    for (const auto& text : paraformerTokens(logits, tokenCount, vocabulary, false)) joined += text;
    std::string spaced;
    for (size_t i = 0; i < joined.size();) {
        if (joined.compare(i, paraformerWordStart.size(), paraformerWordStart) == 0) {
            spaced += ' ';
            i += paraformerWordStart.size();
        } else {
            spaced += joined[i++];
        }
    }
    const size_t begin = spaced.find_first_not_of(" \t");
    if (begin == std::string::npos) return "";
    return spaced.substr(begin, spaced.find_last_not_of(" \t") - begin + 1);
}

std::vector<TimestampedSegment> ParaformerManager::decodeWithTimestamps(const MLMultiArray& logits, int64_t tokenCount, std::span<const float> alphas,
                                                                        std::span<const float> audio, const Vocabulary& vocabulary) {
    const auto tokens = paraformerTokens(logits, tokenCount, vocabulary, true);
    if (tokens.empty()) return {};

    // Fire positions at a third of a frame, scaled to one more fire than tokens when they differ.
    constexpr float fireThreshold = 0.9999f;
    std::vector<float> thirds;
    thirds.reserve(alphas.size() * 3 + 1);
    for (float a : alphas) thirds.insert(thirds.end(), 3, a);
    thirds.push_back(ParaformerConfig::cifTailThreshold);
    const auto wanted = static_cast<int64_t>(tokens.size()) + 1;
    auto fires = cifWoHiddenFireIndices(thirds, fireThreshold);
    if (static_cast<int64_t>(fires.size()) != wanted) {
        float sum = 0.0f;
        for (float a : thirds) sum += a;
        const float factor = static_cast<float>(wanted) / std::max(sum, 0.000001f);
        for (float& a : thirds) a *= factor;
        fires = cifWoHiddenFireIndices(thirds, fireThreshold);
    }
    if (fires.size() < 2) return {};
    std::vector<double> fireTimes;
    for (int64_t index : fires) fireTimes.push_back(static_cast<double>(index) * 0.02);

    const auto envelope = smooth(energyEnvelope(audio, ParaformerConfig::sampleRate, 0.01), 3);
    const float voiced = envelope.empty() ? 0.0001f : std::max(percentile(envelope, 0.1) * 2.5f, 0.0001f);
    const int64_t count = std::min(static_cast<int64_t>(fires.size()) - 1, static_cast<int64_t>(tokens.size()));
    const double duration = static_cast<double>(audio.size()) / 16000.0;

    double limit = 0.6000000238418579;
    if (count >= 2) {
        std::vector<float> gaps;
        for (int64_t i = 0; i + 1 < count; ++i)
            gaps.push_back(static_cast<float>(fireTimes[static_cast<size_t>(i + 1)] - fireTimes[static_cast<size_t>(i)]));
        limit = 2.0 * static_cast<double>(percentile(gaps, 0.5));
    }

    std::vector<ParaformerTimedRecord> records;
    double previousEnd = 0;
    const auto envelopeLength = static_cast<int64_t>(envelope.size());
    for (int64_t i = 0; i < count; ++i) {
        const double fire = fireTimes[static_cast<size_t>(i)];
        const double span = i < count - 1 ? fireTimes[static_cast<size_t>(i + 1)] - fire : std::min(duration - fire, std::max(limit, 0.4));
        const double searchEnd = std::min(fire + 1.5 * span + 0.15, duration);
        bool placed = false;
        double start = 0;
        double end = 0;
        if (!envelope.empty() && previousEnd < searchEnd) {
            const int64_t first = std::max(static_cast<int64_t>(previousEnd / 0.01), int64_t{0});
            if (first < envelopeLength) {
                const int64_t last = std::min(std::max(first, static_cast<int64_t>(searchEnd / 0.01)), envelopeLength - 1);
                const int64_t fireIndex2 = 2 * static_cast<int64_t>(fire / 0.01);
                int64_t bestDistance = -1;
                for (int64_t k = first; k <= last;) {
                    if (envelope[static_cast<size_t>(k)] <= voiced) {
                        ++k;
                        continue;
                    }
                    int64_t runEnd = k;
                    while (runEnd + 1 <= last && envelope[static_cast<size_t>(runEnd + 1)] > voiced) ++runEnd;
                    if (runEnd - k + 1 >= 3) {
                        const int64_t distance = std::abs(k + runEnd - fireIndex2);
                        if (bestDistance < 0 || distance < bestDistance) {
                            bestDistance = distance;
                            start = static_cast<double>(k) * 0.01;
                            end = static_cast<double>(runEnd) * 0.01;
                            placed = true;
                        }
                    }
                    k = runEnd + 1;
                }
            }
        }
        if (!placed) {
            start = previousEnd;
            end = span > 0.1 ? std::min(previousEnd + span, duration) : std::min(previousEnd + 0.1, duration);
        }
        records.push_back({tokens[static_cast<size_t>(i)], start, end});
        previousEnd = end;
    }
    return paraformerJoinWordPieces(records);
}

std::vector<int64_t> ParaformerManager::cifWoHiddenFireIndices(std::span<const float> alphas, float threshold) {
    std::vector<int64_t> indices;
    float integrator = 0.0f;
    for (size_t i = 0; i < alphas.size(); ++i) {
        integrator += alphas[i];
        if (integrator >= threshold) {
            indices.push_back(static_cast<int64_t>(i));
            integrator -= 1.0f;
        }
    }
    return indices;
}

std::vector<float> ParaformerManager::energyEnvelope(std::span<const float> audio, int64_t sampleRate, double hopSec) {
    const int64_t hop = std::max(static_cast<int64_t>(static_cast<double>(sampleRate) * hopSec), int64_t{1});
    const auto count = static_cast<int64_t>(audio.size());
    if (hop >= count) return {};
    std::vector<float> envelope;
    envelope.reserve(static_cast<size_t>(count / hop));
    for (int64_t begin = 0; begin + hop <= count; begin += hop) {
        double sum = 0;
        for (int64_t i = begin; i < begin + hop; ++i) {
            const double sample = audio[static_cast<size_t>(i)];
            sum += sample * sample;
        }
        envelope.push_back(static_cast<float>(std::sqrt(sum / static_cast<double>(hop))));
    }
    return envelope;
}

std::vector<float> ParaformerManager::smooth(const std::vector<float>& values, int64_t window) {
    const auto length = static_cast<int64_t>(values.size());
    if (window < 2 || window >= length) return values;
    const int64_t half = window / 2;
    std::vector<float> smoothed(values.size());
    for (int64_t i = 0; i < length; ++i) {
        const int64_t from = std::max<int64_t>(0, i - half);
        const int64_t to = std::min(length - 1, i + half);
        float sum = 0.0f;
        for (int64_t k = from; k <= to; ++k) sum += values[static_cast<size_t>(k)];
        smoothed[static_cast<size_t>(i)] = sum / static_cast<float>(to - from + 1);
    }
    return smoothed;
}

float ParaformerManager::percentile(std::vector<float> values, double q) {
    if (values.empty()) return 0.0f;
    std::sort(values.begin(), values.end());
    const auto last = static_cast<int64_t>(values.size()) - 1;
    const auto index = std::clamp(static_cast<int64_t>(q * static_cast<double>(last)), int64_t{0}, last);
    return values[static_cast<size_t>(index)];
}

}  // namespace teglo
