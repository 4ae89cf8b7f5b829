#pragma once
// What every streaming end-to-end diarizer offers: audio in, per-frame speaker activity into a
// DiarizerTimeline out, whole recordings, named-speaker enrolment and the end of a session.
// Long operations take a stop token, checked before each model window; a stop unwinds with
// daxel::CancellationError.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>

#include "TegloAudio/Diarizer/DiarizerTimeline/DiarizerTimeline.hpp"

namespace teglo {

class Diarizer {
public:
    /// Samples processed, total samples, windows processed.
    using ProgressCallback = std::function<void(int64_t, int64_t, int64_t)>;

    virtual ~Diarizer() = default;

    /// True once the models are loaded and audio can be processed.
    virtual bool isAvailable() const = 0;
    /// Model output frames accounted for so far.
    virtual int64_t numFramesProcessed() const = 0;
    virtual std::optional<int64_t> targetSampleRate() const = 0;
    virtual std::optional<double> modelFrameHz() const = 0;
    virtual std::optional<int64_t> numSpeakers() const = 0;
    /// The timeline that receives every prediction of this diarizer.
    virtual std::shared_ptr<DiarizerTimeline> timeline() const = 0;

    /// Appends audio; samples at another rate than targetSampleRate are converted (none means
    /// they are at that rate already).
    virtual void addAudio(std::span<const float> samples, std::optional<double> sourceSampleRate = std::nullopt) = 0;
    /// Runs the model over the buffered input; none when no new frames came.
    virtual std::optional<DiarizerTimelineUpdate> process(const std::stop_token& stop = {}) = 0;
    virtual std::optional<DiarizerTimelineUpdate> process(std::span<const float> samples,
                                                          std::optional<double> sourceSampleRate,
                                                          const std::stop_token& stop = {}) = 0;
    /// Diarizes a whole recording into the timeline, which it returns.
    virtual std::shared_ptr<DiarizerTimeline> processComplete(std::span<const float> samples,
                                                              std::optional<double> sourceSampleRate,
                                                              std::optional<bool> keepingEnrolledSpeakers,
                                                              bool finalizeOnCompletion,
                                                              const ProgressCallback& progressCallback = {},
                                                              const std::stop_token& stop = {}) = 0;
    virtual std::shared_ptr<DiarizerTimeline> processComplete(const std::filesystem::path& audioFileURL,
                                                              std::optional<bool> keepingEnrolledSpeakers,
                                                              bool finalizeOnCompletion,
                                                              const ProgressCallback& progressCallback = {},
                                                              const std::stop_token& stop = {}) = 0;
    /// Clears the streaming state and the timeline (speakers dropped); models stay loaded.
    virtual void reset() = 0;
    /// Releases the models and the streaming state.
    virtual void cleanup() = 0;
    /// Streams a clip of one known speaker, names the slot it lands in and returns that speaker.
    virtual std::shared_ptr<DiarizerSpeaker> enrollSpeaker(std::span<const float> samples,
                                                           std::optional<double> sourceSampleRate,
                                                           std::optional<std::string> name,
                                                           bool overwritingAssignedSpeakerName,
                                                           const std::stop_token& stop = {}) = 0;
    /// Flushes the remaining input and finalizes the timeline.
    virtual std::optional<DiarizerTimelineUpdate> finalizeSession(const std::stop_token& stop = {}) = 0;
};

}  // namespace teglo
