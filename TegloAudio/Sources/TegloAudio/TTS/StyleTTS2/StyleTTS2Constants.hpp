#pragma once
// The fixed numbers of the style-based engine that speaks in the style of a reference recording:
// output rate and hop, token buckets and chunk length, reference-mel and diffusion settings and
// the style sizes.

#include <algorithm>
#include <array>
#include <cstdint>

namespace teglo::StyleTTS2Constants {

inline constexpr int64_t sampleRate = 24000;
/// Samples per alignment frame (12.5 ms at 24000 Hz).
inline constexpr int64_t hopSamples = 300;
/// Removed from the end of every synthesized chunk.
inline constexpr int64_t tailTrimSamples = 50;
/// Padded length of chunks of at most 57 tokens (the BERT model outside the buckets).
inline constexpr int64_t defaultBertTokens = 57;
/// Padded lengths of the bucketed BERT and sampler models, ascending.
inline constexpr std::array<int64_t, 3> bucketTokenSizes = {64, 128, 256};
/// The largest bucket less one: room for the pad token.
inline constexpr int64_t maxPhonemeChunkChars = *std::max_element(bucketTokenSizes.begin(), bucketTokenSizes.end()) - 1;

/// The reference mel's filter bank assumes 16 kHz, not the output rate.
inline constexpr int64_t melFilterSampleRate = 16000;
inline constexpr int64_t melNFFT = 2048;
inline constexpr int64_t melWinLength = 1200;
inline constexpr int64_t melHopLength = 300;
inline constexpr int64_t melNMels = 80;
inline constexpr float melLogEpsilon = 1e-5f;
inline constexpr float melLogMean = -4.0f;
inline constexpr float melLogStd = 4.0f;

/// The sampler model is fed `diffusionSteps` - 1 noise rows.
inline constexpr int64_t diffusionSteps = 5;
inline constexpr double sigmaMin = 0.0001;
inline constexpr double sigmaMax = 3.0;
inline constexpr double rhoSchedule = 9.0;

/// Weight of the sampled style in the decoder half and in the prosody half.
inline constexpr float defaultAlpha = 0.3f;
inline constexpr float defaultBeta = 0.7f;
inline constexpr int64_t styleDim = 256;
/// A style's decoder half is its first 128 values, its prosody half the last 128.
inline constexpr int64_t refSplit = 128;
/// Shift the frame-rate features one frame later before the F0 and decoder stages.
inline constexpr bool applyHifiganAsrShift = true;

}  // namespace teglo::StyleTTS2Constants
