#pragma once
// The pure pieces of LuxTTS's long-text speech: span sizes and balanced splitting of the token
// ids, the pauses the punctuation accounts for, speech runs and inner pauses found in audio,
// fitting a prompt to a frame count and joining span audio with a cross-fade.

#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace teglo::LuxTtsContinuation {

/// Half-open ranges of window indices holding speech, ascending, and the samples per window.
struct SpeechRuns {
    std::vector<std::pair<int64_t, int64_t>> runs;
    int64_t windowSize = 1;
};

using IdSet = std::unordered_set<int64_t>;

/// The most target tokens one span may hold: room left beside the prompt, at most 102, and at
/// the prompt's frames per token no more than the span frame budget; at least 1.
int64_t maxSpanTokens(int64_t promptFrames, int64_t promptTokenCount, double speed);
/// Spans of at most `maxTokens` ids (positive) of balanced lengths whose concatenation is the
/// input; each cut goes after a boundary id near the ideal end when one is in reach.
std::vector<std::vector<int64_t>> chunks(const std::vector<int64_t>& tokenIds, int64_t maxTokens,
                                         const IdSet& boundaryTokenIds);
/// The pause ids of the span once its trailing boundary ids are dropped.
int64_t expectedPauseCount(const std::vector<int64_t>& span, const IdSet& pauseTokenIds, const IdSet& boundaryTokenIds);
/// Relative positions in [0, 1) of "..." runs, ellipses, quotes and brackets of the text, counted
/// in characters.
std::vector<double> textPausePositions(std::string_view text);
/// One extra allowed pause per position for the span that holds it.
std::vector<int64_t> spanPauseAllowances(const std::vector<int64_t>& spanLengths, const std::vector<double>& positions);
/// Pads with zeros or cuts to frames × 256 samples.
void fitPromptLength(std::vector<float>& samples, int64_t frames);
/// Whether the last id that is not a space-like boundary id is a pause id.
bool endsWithPausePunctuation(const std::vector<int64_t>& span, const IdSet& pauseTokenIds,
                              const IdSet& boundaryTokenIds);
/// Runs of 10 ms windows louder than 45 dB below the peak, of at least 50 ms.
SpeechRuns speechRuns(const std::vector<float>& samples, int64_t sampleRate);
/// Gaps of at least 80 ms between neighbouring runs.
int64_t innerPauseCount(const SpeechRuns& speech, int64_t sampleRate);
/// Joins `slice` onto `output`, blending the last `crossfadeSamples` of one into the first of the
/// other.
void appendWithCrossfade(const float* slice, std::size_t count, std::vector<float>& output, int64_t crossfadeSamples);

}  // namespace teglo::LuxTtsContinuation
