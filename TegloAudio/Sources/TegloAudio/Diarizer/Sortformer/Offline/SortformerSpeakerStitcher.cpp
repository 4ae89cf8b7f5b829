#include "TegloAudio/Diarizer/Sortformer/Offline/SortformerSpeakerStitcher.hpp"

#include <algorithm>
#include <limits>
#include <numeric>
#include <utility>

namespace teglo::SortformerSpeakerStitcher {

namespace {
std::vector<int64_t> identity(int64_t numSpeakers) {
    std::vector<int64_t> mapping(static_cast<size_t>(std::max<int64_t>(numSpeakers, 0)));
    std::iota(mapping.begin(), mapping.end(), int64_t{0});
    return mapping;
}

/// Exhaustive search over the assignments reachable from `current` by exchanges at `depth` and
/// after, in the documented order.
struct Search {
    const std::vector<float>& similarity;
    size_t slots;
    std::vector<size_t> current;
    std::vector<size_t> best;
    float bestScore = std::numeric_limits<float>::lowest();

    void visit(size_t depth) {
        if (depth + 1 >= slots) {
            float score = 0;
            for (size_t g = 0; g < slots; ++g) score += similarity[g * slots + current[g]];
            if (score > bestScore) {
                bestScore = score;
                best = current;
            }
            return;
        }
        for (size_t i = 0; depth + i < slots; ++i) {
            std::swap(current[depth], current[depth + i]);
            visit(depth + 1);
            std::swap(current[depth], current[depth + i]);
        }
    }
};
}  // namespace

std::vector<int64_t> alignment(std::span<const float> global, std::span<const float> window, int64_t frames,
                               int64_t numSpeakers) {
    auto mapping = identity(numSpeakers);
    if (frames <= 0 || numSpeakers <= 0) return mapping;
    const auto slots = static_cast<size_t>(numSpeakers);
    const auto needed = static_cast<size_t>(frames) * slots;
    if (global.size() < needed || window.size() < needed) return mapping;

    std::vector<float> similarity(slots * slots, 0.0f);
    for (size_t i = 0; i < static_cast<size_t>(frames); ++i) {
        const float* g = global.data() + i * slots;
        const float* w = window.data() + i * slots;
        for (size_t a = 0; a < slots; ++a) {
            if (g[a] == 0.0f) continue;
            for (size_t b = 0; b < slots; ++b) similarity[a * slots + b] += g[a] * w[b];
        }
    }

    Search search{similarity, slots, {}, {}};
    search.current.resize(slots);
    std::iota(search.current.begin(), search.current.end(), size_t{0});
    search.visit(0);
    for (size_t g = 0; g < slots; ++g) mapping[search.best[g]] = static_cast<int64_t>(g);
    return mapping;
}

void write(std::span<float> global, std::vector<bool>& written, std::span<const float> window, int64_t firstFrame,
           int64_t validFrames, std::span<const int64_t> mapping, int64_t numSpeakers) {
    if (numSpeakers <= 0) return;
    const auto slots = static_cast<size_t>(numSpeakers);
    const auto totalFrames = static_cast<int64_t>(global.size() / slots);
    for (int64_t i = 0; i < validFrames && firstFrame + i < totalFrames; ++i) {
        const auto f = static_cast<size_t>(firstFrame + i);
        float* to = global.data() + f * slots;
        const float* from = window.data() + static_cast<size_t>(i) * slots;
        if (!written[f]) {
            for (size_t w = 0; w < slots; ++w) to[mapping[w]] = from[w];
            written[f] = true;
        } else {
            for (size_t w = 0; w < slots; ++w) to[mapping[w]] = (to[mapping[w]] + from[w]) * 0.5f;
        }
    }
}

std::vector<int64_t> stitch(std::span<float> global, std::vector<bool>& written, std::span<const float> window,
                            int64_t firstFrame, int64_t validFrames, int64_t overlapFrames, int64_t numSpeakers) {
    auto mapping = identity(numSpeakers);
    if (numSpeakers <= 0) return mapping;
    const auto slots = static_cast<size_t>(numSpeakers);
    const auto totalFrames = static_cast<int64_t>(global.size() / slots);
    if (overlapFrames >= 1) {
        const int64_t shared = std::min({totalFrames - firstFrame, validFrames, overlapFrames});
        if (shared >= 1) {
            const auto values = static_cast<size_t>(shared) * slots;
            mapping = alignment(global.subspan(static_cast<size_t>(firstFrame) * slots, values),
                                window.first(std::min(values, window.size())), shared, numSpeakers);
        }
    }
    write(global, written, window, firstFrame, validFrames, mapping, numSpeakers);
    return mapping;
}

}  // namespace teglo::SortformerSpeakerStitcher
