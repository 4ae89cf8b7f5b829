#pragma once
// The Parakeet recogniser's fixed numbers and punctuation vocabulary, with the helpers that
// derive frame and sample counts and the ids of sentence-ending pieces from a vocabulary.

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace teglo::ASRConstants {

inline constexpr int sampleRate = 16000;
inline constexpr double maxDurationSeconds = 15.0;
inline constexpr int maxModelSamples = 240000;
inline constexpr double minimumAudioDurationSeconds = 0.3;
inline constexpr int melHopSize = 160;
inline constexpr int encoderSubsampling = 8;
inline constexpr int samplesPerEncoderFrame = 1280;
inline constexpr double secondsPerEncoderFrame = 0.08;
inline constexpr int encoderHiddenSize = 1024;
inline constexpr int decoderHiddenSize = 640;
inline constexpr int standardOverlapFrames = 25;
inline constexpr int duplicateFrameTolerance = 25;
inline constexpr double highWERThreshold = 0.15;
inline constexpr float minConfidence = 0.1f;
inline constexpr float maxConfidence = 1.0f;
/// The word-start mark of the vocabulary's pieces, U+2581.
inline constexpr const char* sentencePieceWordBoundary = "\u2581";

const std::vector<int>& punctuationTokens();
/// ".", "?", "!", "。", "？", "！".
const std::set<std::string>& sentenceFinalPunctuation();

/// Encoder frames for a sample count: ceil(samples / 1280).
int calculateEncoderFrames(int samples);
/// The smallest sample count worth recognising: trunc(rate × 0.3).
int minimumRequiredSamples(int sampleRate);
/// Ids whose piece, less one leading word-start mark or space, is a sentence-final mark.
std::set<int> punctuationTokenIds(const std::unordered_map<int, std::string>& vocabulary);

}  // namespace teglo::ASRConstants
