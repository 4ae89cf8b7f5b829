#include "TegloAudio/TTS/LuxTts/LuxTtsContinuation.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/TTS/LuxTts/LuxTtsConstants.hpp"

namespace teglo::LuxTtsContinuation {

namespace Lux = LuxTtsConstants;

int64_t maxSpanTokens(int64_t promptFrames, int64_t promptTokenCount, double speed) {
    int64_t cap = std::min(Lux::maxTokens - 1 - promptTokenCount, Lux::continuationSpanTokens);
    if (promptFrames > 0 && promptTokenCount > 0 && speed > 0) {
        const double framesPerToken = static_cast<double>(promptFrames) / static_cast<double>(promptTokenCount);
        const double fit = std::floor(speed * static_cast<double>(Lux::continuationSpanFrameBudget) / framesPerToken);
        cap = std::min(cap, static_cast<int64_t>(fit));
    }
    return std::max<int64_t>(cap, 1);
}

std::vector<std::vector<int64_t>> chunks(const std::vector<int64_t>& tokenIds, int64_t maxTokens,
                                         const IdSet& boundaryTokenIds) {
    const auto c = static_cast<int64_t>(tokenIds.size());
    const int64_t m = maxTokens;
    if (m >= c) return c == 0 ? std::vector<std::vector<int64_t>>{} : std::vector<std::vector<int64_t>>{tokenIds};
    const auto slice = [&](int64_t from, int64_t to) {
        return std::vector<int64_t>(tokenIds.begin() + from, tokenIds.begin() + to);
    };
    const int64_t n = (c + m - 1) / m;
    std::vector<std::vector<int64_t>> spans;
    int64_t e = 0;
    for (int64_t i = 0; i + 1 < n; ++i) {
        const int64_t rest = n - i - 1;
        const int64_t g = e + static_cast<int64_t>(std::round(static_cast<double>(c - e) / static_cast<double>(n - i)));
        const int64_t minEnd = std::max(c - rest * m, e + 1);
        const int64_t maxEnd = std::min(c - rest, e + m);
        const int64_t w = std::max<int64_t>(m, 4) / 4;
        const int64_t lo = std::max(g - w, minEnd);
        const int64_t hi = std::min(g + w, maxEnd);
        int64_t end = -1;
        for (int64_t j = lo; j <= hi; ++j)
            if (boundaryTokenIds.contains(tokenIds[static_cast<std::size_t>(j - 1)]) &&
                (end < 0 || std::llabs(j - g) < std::llabs(end - g)))
                end = j;
        if (end < 0) end = std::min(maxEnd, std::max(minEnd, g));
        spans.push_back(slice(e, end));
        e = end;
    }
    spans.push_back(slice(e, c));
    return spans;
}

int64_t expectedPauseCount(const std::vector<int64_t>& span, const IdSet& pauseTokenIds, const IdSet& boundaryTokenIds) {
    auto end = span.size();
    while (end > 0 && boundaryTokenIds.contains(span[end - 1])) --end;
    return std::count_if(span.begin(), span.begin() + static_cast<std::ptrdiff_t>(end),
                         [&](int64_t id) { return pauseTokenIds.contains(id); });
}

std::vector<double> textPausePositions(std::string_view text) {
    const auto characters = daxel::Text::graphemes(text);
    const std::size_t n = characters.size();
    static const std::string_view marks[] = {"\u2026", "\"", "(", ")", "[", "]", "\u00AB", "\u00BB"};
    std::vector<double> positions;
    for (std::size_t i = 0; i < n;) {
        const double at = static_cast<double>(i) / static_cast<double>(n);
        if (i + 2 < n && characters[i] == "." && characters[i + 1] == "." && characters[i + 2] == ".") {
            positions.push_back(at);
            i += 3;
            continue;
        }
        if (std::find(std::begin(marks), std::end(marks), characters[i]) != std::end(marks)) positions.push_back(at);
        ++i;
    }
    return positions;
}

std::vector<int64_t> spanPauseAllowances(const std::vector<int64_t>& spanLengths, const std::vector<double>& positions) {
    std::vector<int64_t> allowances(spanLengths.size(), 0);
    if (spanLengths.empty()) return allowances;
    int64_t total = 0;
    for (int64_t length : spanLengths) total += length;
    if (total <= 0) return allowances;
    for (double p : positions) {
        const auto x = static_cast<int64_t>(p * static_cast<double>(total));
        std::size_t k = 0;
        for (int64_t end = 0; k + 1 < spanLengths.size(); ++k) {
            end += spanLengths[k];
            if (end > x) break;
        }
        ++allowances[k];
    }
    return allowances;
}

void fitPromptLength(std::vector<float>& samples, int64_t frames) {
    samples.resize(static_cast<std::size_t>(std::max<int64_t>(frames, 0) * Lux::hopLength), 0.0f);
}

bool endsWithPausePunctuation(const std::vector<int64_t>& span, const IdSet& pauseTokenIds,
                              const IdSet& boundaryTokenIds) {
    for (auto at = span.rbegin(); at != span.rend(); ++at) {
        const bool spaceLike = boundaryTokenIds.contains(*at) && !pauseTokenIds.contains(*at);
        if (!spaceLike) return pauseTokenIds.contains(*at);
    }
    return false;
}

SpeechRuns speechRuns(const std::vector<float>& samples, int64_t sampleRate) {
    if (sampleRate <= 0 || samples.empty()) return {};
    SpeechRuns speech;
    speech.windowSize = sampleRate >= 100 ? sampleRate / 100 : 1;
    const auto w = static_cast<std::size_t>(speech.windowSize);
    if (samples.size() < w) return speech;
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    if (!(peak > 0)) return speech;
    const float threshold = peak * peak * 3.1622778e-5f;
    const auto shortest = std::max<int64_t>(
        static_cast<int64_t>(std::ceil(static_cast<double>(sampleRate) * 0.05 / static_cast<double>(w))), 1);
    const auto windows = static_cast<int64_t>(samples.size() / w);
    int64_t open = -1;
    const auto close = [&](int64_t end) {
        if (open >= 0 && end - open >= shortest) speech.runs.emplace_back(open, end);
        open = -1;
    };
    for (int64_t k = 0; k < windows; ++k) {
        const float* window = samples.data() + static_cast<std::size_t>(k) * w;
        float squares = 0;
        for (std::size_t i = 0; i < w; ++i) squares += window[i] * window[i];
        const bool loud = squares / static_cast<float>(w) > threshold;
        if (loud && open < 0) open = k;
        else if (!loud) close(k);
    }
    close(windows);
    return speech;
}

int64_t innerPauseCount(const SpeechRuns& speech, int64_t sampleRate) {
    if (speech.runs.size() < 2) return 0;
    const auto shortest = std::max<int64_t>(
        static_cast<int64_t>(std::ceil(static_cast<double>(sampleRate) * Lux::pauseMinimumSeconds /
                                       static_cast<double>(speech.windowSize))),
        1);
    int64_t count = 0;
    for (std::size_t i = 0; i + 1 < speech.runs.size(); ++i)
        if (speech.runs[i + 1].first - speech.runs[i].second >= shortest) ++count;
    return count;
}

void appendWithCrossfade(const float* slice, std::size_t count, std::vector<float>& output, int64_t crossfadeSamples) {
    if (output.empty()) {
        output.assign(slice, slice + count);
        return;
    }
    if (count == 0) return;
    const auto k = std::min<int64_t>({static_cast<int64_t>(count), static_cast<int64_t>(output.size()), crossfadeSamples});
    if (k < 1) {
        output.insert(output.end(), slice, slice + count);
        return;
    }
    const std::size_t base = output.size() - static_cast<std::size_t>(k);
    if (k == 1) {
        output[base] = (output[base] + slice[0]) / 2.0f;
    } else {
        for (int64_t i = 0; i < k; ++i) {
            const float weight = static_cast<float>(i) / static_cast<float>(k - 1);
            auto& sample = output[base + static_cast<std::size_t>(i)];
            sample = (1.0f - weight) * sample + weight * slice[i];
        }
    }
    output.insert(output.end(), slice + k, slice + count);
}

}  // namespace teglo::LuxTtsContinuation
