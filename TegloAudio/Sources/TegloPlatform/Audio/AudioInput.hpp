#pragma once
// The audio engine's input side: the default input device, its format, one tap that receives
// the recorded buffers in that format, and starting and stopping the capture.

#include <functional>
#include <mutex>
#include <stdexcept>

#include "TegloPlatform/Audio/AudioFormat.hpp"

namespace teglo {

/// Called on the capture thread with each recorded buffer.
using AudioTapBlock = std::function<void(const PCMBuffer&)>;

/// The capture cannot start (no audio server, the device refused).
class AudioInputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AudioInput {
public:
    virtual ~AudioInput() = default;
    /// The format of the default input device: its own rate and channel count, 32-bit float with
    /// one block per channel. A rate of 0 and no channels when there is no input device.
    virtual AudioFormat outputFormat() = 0;
    /// Replaces the tap; buffers of about `bufferSize` frames in `format` reach `block`.
    virtual void installTap(uint32_t bufferSize, const AudioFormat& format, AudioTapBlock block) = 0;
    /// Removes the tap; no block runs once this returns.
    virtual void removeTap() = 0;
    /// Starts capturing into the tap; throws AudioInputError when it cannot.
    virtual void start() = 0;
    virtual void stop() = 0;
};

/// An input fed by hand: the test or demo sets the device's format and sends buffers, which
/// reach the tap on the sender's thread while the input runs.
class ScriptedAudioInput final : public AudioInput {
public:
    explicit ScriptedAudioInput(AudioFormat format = AudioFormat::standard(48000, 1)) : format_(format) {}

    AudioFormat outputFormat() override;
    void installTap(uint32_t bufferSize, const AudioFormat& format, AudioTapBlock block) override;
    void removeTap() override;
    void start() override;
    void stop() override;

    void setFormat(const AudioFormat& format);
    /// Makes the next starts fail with this message (empty: they succeed).
    void setStartFailure(std::string message);
    /// Hands the buffer to the tap when the input runs; false otherwise.
    bool send(const PCMBuffer& buffer);
    /// A buffer of the device's format whose every channel holds `samples`.
    PCMBuffer buffer(const std::vector<float>& samples) const;
    bool isRunning() const;
    bool hasTap() const;
    uint32_t requestedBufferSize() const;

private:
    mutable std::mutex mutex_;
    AudioFormat format_;
    std::string startFailure_;
    AudioTapBlock tap_;
    uint32_t bufferSize_ = 0;
    bool running_ = false;
};

}  // namespace teglo
