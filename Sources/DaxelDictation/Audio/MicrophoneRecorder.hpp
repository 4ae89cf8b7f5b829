#pragma once
// Records the default microphone for one dictation at a time: every raw buffer is handed on as it
// arrives, with its input level, and the same audio, converted to 16 kHz mono floats, is kept
// and returned when the recording stops.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "TegloPlatform/Audio/AudioInput.hpp"
#include "TegloPlatform/Audio/PCMConverter.hpp"

namespace daxel::dictation {

class MicrophoneRecorder {
public:
    static constexpr uint32_t tapBufferSize = 2048;
    static constexpr double targetSampleRate = 16000;
    static constexpr uint32_t extraOutputCapacity = 32;
    static constexpr float levelGain = 9;
    static constexpr std::size_t sampleCap = 2'880'000;

    explicit MicrophoneRecorder(std::shared_ptr<teglo::AudioInput> input);
    ~MicrophoneRecorder();
    MicrophoneRecorder(const MicrophoneRecorder&) = delete;
    MicrophoneRecorder& operator=(const MicrophoneRecorder&) = delete;

    /// Begins recording; a recording already running goes on with its samples. Throws
    /// DictationError.noMicrophone without a usable input, and the input's own error when the
    /// capture cannot start.
    void start();
    /// Ends recording and answers the 16 kHz mono samples; the samples of the last recording
    /// when it was not running.
    std::vector<float> stop();

    /// Called on the capture thread; set them before start().
    void setOnLevel(std::function<void(float)> onLevel);
    void setOnBuffer(std::function<void(const teglo::PCMBuffer&)> onBuffer);

    /// One buffer through the recorder, as the capture thread hands it over.
    void process(const teglo::PCMBuffer& buffer);

    /// The input level of a buffer: min(1, 9 × RMS of its first channel); none without float data.
    static std::optional<float> level(const teglo::PCMBuffer& buffer);
    /// The room a converted buffer needs: ⌊frames × 16000 / rate⌋ + 32.
    static uint32_t outputCapacity(uint32_t frames, double inputRate);

private:
    struct Shared;
    std::shared_ptr<teglo::AudioInput> input_;
    std::shared_ptr<Shared> shared_;
    bool running_ = false;  // touched by start() and stop(), on the controller's side only
    std::mutex runMutex_;
};

}  // namespace daxel::dictation
