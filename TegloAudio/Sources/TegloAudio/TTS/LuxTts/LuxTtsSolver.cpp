#include "TegloAudio/TTS/LuxTts/LuxTtsSolver.hpp"

#include <cassert>
#include <cmath>
#include <limits>
#include <numbers>

#include "TegloAudio/TTS/LuxTts/LuxTtsError.hpp"
#include "TegloAudio/TTS/Shared/SplitMix64.hpp"

namespace teglo::LuxTtsSolver {

int64_t featuresLength(int64_t promptFrames, int64_t promptTokenCount, int64_t textTokenCount, double speed) {
    const double generated = static_cast<double>(promptFrames) / static_cast<double>(promptTokenCount) *
                             static_cast<double>(textTokenCount) / speed;
    return promptFrames + static_cast<int64_t>(std::ceil(generated));
}

std::vector<double> timeSteps(int64_t numSteps, double tShift) {
    std::vector<double> times(static_cast<std::size_t>(numSteps + 1));
    for (int64_t j = 0; j <= numSteps; ++j) {
        const double u = static_cast<double>(j) / static_cast<double>(numSteps);
        times[static_cast<std::size_t>(j)] = tShift * u / ((tShift - 1.0) * u + 1.0);
    }
    return times;
}

std::vector<int64_t> tokensIndex(int64_t tokenCount, int64_t featuresLength) {
    const int64_t a = featuresLength / tokenCount;
    if (a < 1) throw LuxTtsError::degenerateDuration(featuresLength, tokenCount);
    std::vector<int64_t> map(static_cast<std::size_t>(featuresLength), tokenCount);
    for (int64_t f = 0; f < tokenCount * a; ++f) map[static_cast<std::size_t>(f)] = f / a;
    return map;
}

std::vector<double> anchorEulerUpdate(const std::vector<double>& x, const std::vector<double>& v, double tCur,
                                      double tNext, bool isLast) {
    assert(x.size() == v.size());
    std::vector<double> next(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double x1 = x[i] + (1.0 - tCur) * v[i];
        next[i] = isLast ? x1 : (1.0 - tNext) * (x[i] - tCur * v[i]) + tNext * x1;
    }
    return next;
}

std::vector<float> gaussianNoise(int64_t count, uint64_t seed) {
    SplitMix64 generator(seed == 0 ? 0xDEADBEEFCAFEBABEull : seed);
    constexpr double smallest = std::numeric_limits<double>::min();
    std::vector<float> noise(static_cast<std::size_t>(count));
    for (auto& value : noise) {
        const double u1 = generator.nextUnitDouble();
        const double u2 = generator.nextUnitDouble();
        const double radius = u1 == 0.0 ? std::sqrt(1416.7928370645282) : std::sqrt(-2.0 * std::log(u1));
        const double angle = 2.0 * std::numbers::pi * (u2 == 0.0 ? smallest : u2);
        value = static_cast<float>(radius * std::cos(angle));
    }
    return noise;
}

}  // namespace teglo::LuxTtsSolver
