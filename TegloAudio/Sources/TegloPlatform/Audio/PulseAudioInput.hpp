#pragma once
// The default input device through the PulseAudio client library (PipeWire's Pulse server
// serves it too): 32-bit float at the default source's own rate and channel count, read on a
// capture thread of its own in buffers of the tap's size.

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "TegloPlatform/Audio/AudioInput.hpp"

namespace teglo {

class PulseAudioInput final : public AudioInput {
public:
    /// `applicationName` is what the server's stream list shows.
    explicit PulseAudioInput(std::string applicationName);
    ~PulseAudioInput() override;

    /// Asks the server for its default source; no rate and no channels without a server or a source.
    AudioFormat outputFormat() override;
    void installTap(uint32_t bufferSize, const AudioFormat& format, AudioTapBlock block) override;
    void removeTap() override;
    /// Opens a record stream on the default source; throws AudioInputError when the server refuses.
    void start() override;
    void stop() override;

private:
    void capture(std::stop_token stop, void* stream, uint32_t frames, AudioFormat format);

    const std::string applicationName_;
    std::mutex tapMutex_;  // held while a buffer is handed over
    AudioTapBlock tap_;
    uint32_t bufferSize_ = 2048;
    AudioFormat format_;
    std::mutex runMutex_;
    std::jthread reader_;
};

}  // namespace teglo
