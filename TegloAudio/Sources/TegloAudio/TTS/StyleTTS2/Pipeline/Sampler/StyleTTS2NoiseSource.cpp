#include "TegloAudio/TTS/StyleTTS2/Pipeline/Sampler/StyleTTS2NoiseSource.hpp"

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "TegloAudio/TTS/Shared/SplitMix64.hpp"
#include "TegloAudio/TTS/StyleTTS2/StyleTTS2Error.hpp"

namespace teglo {

StyleTTS2NoiseSource::StyleTTS2NoiseSource(uint64_t seed) noexcept : state(seed == 0 ? 0xDEADBEEFCAFEBABEULL : seed) {}

float StyleTTS2NoiseSource::nextGaussian() noexcept {
    SplitMix64 generator(state);
    double u1 = generator.nextUnitDouble();
    double u2 = generator.nextUnitDouble();
    state = generator.state;
    constexpr double smallest = std::numeric_limits<double>::min();
    if (u1 == 0.0) u1 = smallest;
    if (u2 == 0.0) u2 = smallest;
    return static_cast<float>(std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2));
}

std::vector<float> StyleTTS2NoiseSource::nextGaussianArray(int64_t count) {
    if (count < 0)
        throw StyleTTS2Error::invalidTensorShape("noise", "a count of at least 0", std::to_string(count));
    std::vector<float> values(static_cast<size_t>(count));
    for (auto& value : values) value = nextGaussian();
    return values;
}

std::vector<double> StyleTTS2DiffusionSchedule::karrasSigmas(int64_t numSteps, double sigmaMin, double sigmaMax,
                                                             double rho) {
    if (numSteps < 2)
        throw StyleTTS2Error::invalidTensorShape("diffusion_schedule", "at least 2 steps", std::to_string(numSteps));
    const double a = std::pow(sigmaMax, 1.0 / rho);
    const double b = std::pow(sigmaMin, 1.0 / rho);
    std::vector<double> sigmas(static_cast<size_t>(numSteps) + 1, 0.0);
    for (int64_t i = 0; i < numSteps; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(numSteps - 1);
        sigmas[static_cast<size_t>(i)] = std::pow(a + t * (b - a), rho);
    }
    return sigmas;
}

}  // namespace teglo
