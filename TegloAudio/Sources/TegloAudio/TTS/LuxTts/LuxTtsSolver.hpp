#pragma once
// LuxTTS's numeric helpers: the length estimate, the shifted time grid of the flow, the frame to
// token map, the anchored Euler step and the seeded Gaussian noise.

#include <cstdint>
#include <vector>

namespace teglo {

/// One pass's speech and its frame counts; the continuation fills the re-draw counts.
struct LuxTtsSynthesisResult {
    std::vector<float> samples;
    int64_t sampleRate = 48000;
    int64_t promptFrames = 0;
    int64_t generatedFrames = 0;
    int64_t featuresLength = 0;
    int64_t redraws = 0;
    int64_t residualPauses = 0;
};

namespace LuxTtsSolver {

/// promptFrames + ceil(promptFrames / promptTokenCount × textTokenCount / speed), in doubles;
/// promptTokenCount and speed must be positive.
int64_t featuresLength(int64_t promptFrames, int64_t promptTokenCount, int64_t textTokenCount, double speed);
/// numSteps + 1 times s·u / ((s − 1)·u + 1) for u = j / numSteps.
std::vector<double> timeSteps(int64_t numSteps, double tShift);
/// For each of featuresLength frames its token: token i owns a = L / C frames from i·a; the
/// frames left at the end go to index C, the pad slot. a < 1 throws `degenerateDuration`.
std::vector<int64_t> tokensIndex(int64_t tokenCount, int64_t featuresLength);
/// The next state: the estimate at time 1 on the last step, else the blend of the estimates at
/// times 0 and 1 at tNext. x and v must have the same length.
std::vector<double> anchorEulerUpdate(const std::vector<double>& x, const std::vector<double>& v, double tCur,
                                      double tNext, bool isLast);
/// `count` standard normal values from SplitMix64 (seed 0 taken as 0xDEADBEEFCAFEBABE), two
/// unit draws per value by Box–Muller in doubles, rounded to single precision.
std::vector<float> gaussianNoise(int64_t count, uint64_t seed);

}  // namespace LuxTtsSolver

}  // namespace teglo
