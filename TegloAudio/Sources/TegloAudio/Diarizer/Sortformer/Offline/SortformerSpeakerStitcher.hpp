#pragma once
// Joins the windows of the offline Sortformer diarizer into one recording. The model numbers its
// speaker slots afresh in every window, so each new window's slots are matched to the slots
// already written over the frames both share, by trying every assignment of window slots to
// recording slots; the window is then written through that mapping, its shared frames averaged
// with what is there.
//
// Prediction arrays are frame-major: value f × numSpeakers + s is slot s in frame f. No state.

#include <cstdint>
#include <span>
#include <vector>

namespace teglo::SortformerSpeakerStitcher {

/// For each window slot, the recording slot it belongs to: the assignment that maximises the sum
/// of global × window products over the `frames` shared frames. Assignments are tried from the
/// identity on, exchanging position d with d + i (i = 0 first) before searching the positions
/// after d; only a strictly better score replaces the best, so the first one visited wins a tie
/// and the identity wins every tie it is part of. The identity when `frames` ≤ 0, there are no
/// slots, or either array holds fewer than frames × numSpeakers values. Zero recording values
/// are skipped while scoring.
std::vector<int64_t> alignment(std::span<const float> global, std::span<const float> window, int64_t frames,
                               int64_t numSpeakers);

/// Writes `validFrames` frames of `window` into `global` from frame `firstFrame` on, window slot
/// w going to slot mapping[w]; frames past the end of `global` are left out. A frame already
/// written (per `written`, one flag a frame of `global`) becomes the mean of its value and the
/// window's, so a frame of three windows is averaged in sequence; a new one takes the window's.
/// The caller makes sure `window` holds validFrames × numSpeakers values and `mapping` one slot
/// of 0 ..< numSpeakers for each window slot.
void write(std::span<float> global, std::vector<bool>& written, std::span<const float> window, int64_t firstFrame,
           int64_t validFrames, std::span<const int64_t> mapping, int64_t numSpeakers);

/// One window into the recording: matched over min(overlapFrames, validFrames, frames left)
/// shared frames when `overlapFrames` ≥ 1 (the identity otherwise), then written as above.
/// Returns the mapping used.
std::vector<int64_t> stitch(std::span<float> global, std::vector<bool>& written, std::span<const float> window,
                            int64_t firstFrame, int64_t validFrames, int64_t overlapFrames, int64_t numSpeakers);

}  // namespace teglo::SortformerSpeakerStitcher
