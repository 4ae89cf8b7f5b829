#pragma once
// Live transcription of several audio sources at once on one shared set of batch Parakeet
// models: one sliding-window recogniser per source, and beside it one cache-aware streaming
// recogniser (an engine) per source made from a catalogue variant.
//
// Overlapping calls share work: a second load while one runs waits for it, and a second
// creation for a source while one runs returns the recogniser the first makes. No lock is held
// while models load or recognisers start.

#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "TegloAudio/ASR/Parakeet/SlidingWindow/SlidingWindowAsrManager.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrModels.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/StreamingAsrManager.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/AudioSampleSource.hpp"

namespace teglo {

class SlidingWindowAsrSession {
public:
    SlidingWindowAsrSession();
    SlidingWindowAsrSession(const SlidingWindowAsrSession&) = delete;
    SlidingWindowAsrSession& operator=(const SlidingWindowAsrSession&) = delete;

    /// Downloads (v3, int8, the default place) and loads the shared models unless present.
    void loadModels();
    /// The source's recogniser, made, loaded with the shared models and started when missing.
    std::shared_ptr<SlidingWindowAsrManager> createStream(AudioSource source, const SlidingWindowAsrConfig& config);
    std::shared_ptr<SlidingWindowAsrManager> getStream(AudioSource source) const;
    void removeStream(AudioSource source);
    std::map<AudioSource, std::shared_ptr<SlidingWindowAsrManager>> activeStreams() const;

    /// The source's engine, made by the variant's factory and loaded with its own models when
    /// missing.
    std::shared_ptr<StreamingAsrManager> createEngine(StreamingModelVariant variant, AudioSource source);
    std::shared_ptr<StreamingAsrManager> getEngine(AudioSource source) const;
    void removeEngine(AudioSource source);

    /// Cancels every stream, resets every engine (a failure is ignored), forgets them and the
    /// shared models.
    void cleanup() noexcept;

    bool hasLoadedModels() const;

private:
    AppLogger logger_{"SlidingWindowSession"};
    mutable std::mutex mutex_;
    std::shared_ptr<const AsrModels> loadedModels_;
    std::optional<std::shared_future<std::shared_ptr<const AsrModels>>> pendingLoad_;
    std::map<AudioSource, std::shared_ptr<SlidingWindowAsrManager>> streams_;
    std::map<AudioSource, std::shared_future<std::shared_ptr<SlidingWindowAsrManager>>> pendingStreams_;
    std::map<AudioSource, std::shared_ptr<StreamingAsrManager>> engines_;
    std::map<AudioSource, std::shared_future<std::shared_ptr<StreamingAsrManager>>> pendingEngines_;
};

}  // namespace teglo
