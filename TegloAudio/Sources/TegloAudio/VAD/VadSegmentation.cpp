#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "TegloAudio/VAD/VadTypes.hpp"

namespace teglo {

namespace {

constexpr double segmentationRate = 16000.0;
constexpr int64_t segmentationBlock = 4096;

int64_t segmentationSamples(double seconds) { return static_cast<int64_t>(seconds * segmentationRate); }

void vadRequireCount(double seconds, const char* name, bool allowInfinity) {
    if (std::isnan(seconds) || seconds < 0) throw std::invalid_argument(std::string(name) + " must be at least 0");
    if (allowInfinity && std::isinf(seconds)) return;
    // Sample counts are 64-bit; 2^62 leaves room for the sums the segmentation forms.
    if (!std::isfinite(seconds) || seconds * segmentationRate >= 4.6e18)
        throw std::invalid_argument(std::string(name) + " does not give a finite sample count");
}

void vadRequireUnit(double value, const char* name) {
    if (!(value >= 0 && value <= 1)) throw std::invalid_argument(std::string(name) + " must be between 0 and 1");
}

struct CandidateSilence {
    int64_t start;
    int64_t duration;
    float minProbability;
};

}  // namespace

VadSegmentationConfig::VadSegmentationConfig(double minSpeechDuration, double minSilenceDuration, double maxSpeechDuration,
                                             double speechPadding, float silenceThresholdForSplit, std::optional<float> negativeThreshold,
                                             float negativeThresholdOffset, double minSilenceAtMaxSpeech,
                                             bool useMaxPossibleSilenceAtMaxSpeech)
    : minSpeechDuration_(minSpeechDuration),
      minSilenceDuration_(minSilenceDuration),
      maxSpeechDuration_(maxSpeechDuration),
      speechPadding_(speechPadding),
      silenceThresholdForSplit_(silenceThresholdForSplit),
      negativeThreshold_(negativeThreshold),
      negativeThresholdOffset_(negativeThresholdOffset),
      minSilenceAtMaxSpeech_(minSilenceAtMaxSpeech),
      useMaxPossibleSilenceAtMaxSpeech_(useMaxPossibleSilenceAtMaxSpeech) {
    vadRequireCount(minSpeechDuration, "minSpeechDuration", false);
    vadRequireCount(minSilenceDuration, "minSilenceDuration", false);
    vadRequireCount(speechPadding, "speechPadding", false);
    vadRequireCount(minSilenceAtMaxSpeech, "minSilenceAtMaxSpeech", false);
    if (!(maxSpeechDuration > 0)) throw std::invalid_argument("maxSpeechDuration must be greater than 0");
    vadRequireCount(maxSpeechDuration, "maxSpeechDuration", true);
    if (!(negativeThresholdOffset >= 0) || !std::isfinite(negativeThresholdOffset))
        throw std::invalid_argument("negativeThresholdOffset must be a finite value of at least 0");
    vadRequireUnit(silenceThresholdForSplit, "silenceThresholdForSplit");
    if (negativeThreshold) vadRequireUnit(*negativeThreshold, "negativeThreshold");
}

float VadSegmentationConfig::effectiveNegativeThreshold(float baseThreshold) const {
    if (negativeThreshold_) return *negativeThreshold_;
    const float difference = baseThreshold - negativeThresholdOffset_;
    return difference <= 0.01f ? 0.01f : difference;
}

float VadSegmentationConfig::speechThreshold(float baseThreshold) const {
    if (negativeThreshold_) return std::min(1.0f, *negativeThreshold_ + negativeThresholdOffset_);
    return baseThreshold;
}

int64_t VadSegmentationConfig::minSpeechSamples() const { return segmentationSamples(minSpeechDuration_); }
int64_t VadSegmentationConfig::minSilenceSamples() const { return segmentationSamples(minSilenceDuration_); }
int64_t VadSegmentationConfig::paddingSamples() const { return segmentationSamples(speechPadding_); }
int64_t VadSegmentationConfig::minSilenceAtMaxSpeechSamples() const { return segmentationSamples(minSilenceAtMaxSpeech_); }

std::optional<int64_t> VadSegmentationConfig::maxSpeechSamples() const {
    if (std::isinf(maxSpeechDuration_)) return std::nullopt;
    return std::max<int64_t>(0, segmentationSamples(maxSpeechDuration_) - segmentationBlock - 2 * paddingSamples());
}

std::vector<std::pair<int64_t, int64_t>> VadSegmentation::detectSpeechSampleRanges(const std::vector<float>& probabilities,
                                                                                   int64_t audioLengthSamples, float threshold,
                                                                                   const VadSegmentationConfig& config) {
    const int64_t L = audioLengthSamples;
    const int64_t minSpeech = config.minSpeechSamples();
    const int64_t minSilence = config.minSilenceSamples();
    const int64_t pad = config.paddingSamples();
    const int64_t minSilenceAtMax = config.minSilenceAtMaxSpeechSamples();
    const auto maxSpeech = config.maxSpeechSamples();
    const float negative = config.effectiveNegativeThreshold(threshold);

    bool triggered = false;
    int64_t start = 0;
    std::optional<int64_t> tempEnd;
    std::optional<float> minProb;
    std::vector<CandidateSilence> candidates;
    std::vector<std::pair<int64_t, int64_t>> speech;

    const auto closeOnSilence = [&](int64_t cur) {
        if (cur - *tempEnd < minSilence) return;
        if (start < *tempEnd && *tempEnd - start >= minSpeech) speech.emplace_back(start, std::min(L, *tempEnd));
        triggered = false;
        tempEnd.reset();
        minProb.reset();
        candidates.clear();
    };

    for (size_t i = 0; i < probabilities.size(); ++i) {
        const float p = probabilities[i];
        const int64_t cur = static_cast<int64_t>(i) * segmentationBlock;
        if (p >= threshold) {
            if (tempEnd && cur - *tempEnd > minSilenceAtMax)
                candidates.push_back(CandidateSilence{*tempEnd, cur - *tempEnd, minProb.value_or(1.0f)});
            if (!triggered) {
                triggered = true;
                start = cur;
                tempEnd.reset();
                minProb.reset();
                continue;
            }
            tempEnd.reset();
            minProb.reset();
        } else if (!triggered) {
            continue;
        }

        if (maxSpeech && cur - start > *maxSpeech) {
            const CandidateSilence* chosen = nullptr;
            for (const auto& candidate : candidates)
                if (candidate.minProbability <= config.silenceThresholdForSplit() && (!chosen || candidate.duration > chosen->duration))
                    chosen = &candidate;
            if (!chosen && !candidates.empty()) {
                if (config.useMaxPossibleSilenceAtMaxSpeech()) {
                    for (const auto& candidate : candidates)
                        if (!chosen || candidate.duration > chosen->duration) chosen = &candidate;
                } else {
                    chosen = &candidates.back();
                }
            }
            const int64_t cut = chosen ? chosen->start : cur;
            if (start < cut && cut - start >= minSpeech) speech.emplace_back(start, std::min(L, cut));
            const std::optional<int64_t> next = chosen ? std::optional<int64_t>(chosen->start + chosen->duration) : std::nullopt;
            candidates.clear();
            if (!next || *next >= cur) {
                triggered = false;
                tempEnd.reset();
                minProb.reset();
                continue;
            }
            start = *next;
            triggered = true;
            if (p >= negative) {
                tempEnd.reset();
                minProb.reset();
                continue;
            }
            tempEnd = cur;
            minProb = p;
            closeOnSilence(cur);
            continue;
        }

        if (p >= negative) continue;
        if (!tempEnd) tempEnd = cur;
        minProb = std::min(minProb.value_or(p), p);
        closeOnSilence(cur);
    }
    if (triggered && start < L && L - start >= minSpeech) speech.emplace_back(start, L);

    for (size_t j = 0; j < speech.size(); ++j) {
        if (j == 0) speech[j].first = std::max<int64_t>(0, speech[j].first - pad);
        if (j + 1 < speech.size()) {
            const int64_t gap = speech[j + 1].first - speech[j].second;
            if (gap < 2 * pad) {
                const int64_t half = gap / 2;
                speech[j].second = std::min(L, speech[j].second + half);
                speech[j + 1].first = std::max<int64_t>(0, speech[j + 1].first - half);
            } else {
                speech[j].second = std::min(L, speech[j].second + pad);
                speech[j + 1].first = std::max<int64_t>(0, speech[j + 1].first - pad);
            }
        } else {
            speech[j].second = std::min(L, speech[j].second + pad);
        }
    }
    std::vector<std::pair<int64_t, int64_t>> out;
    for (auto [s, e] : speech) {
        s = std::clamp<int64_t>(s, 0, std::max<int64_t>(0, L));
        e = std::clamp<int64_t>(e, s, std::max<int64_t>(s, L));
        if (s < e) out.emplace_back(s, e);
    }
    return out;
}

}  // namespace teglo
