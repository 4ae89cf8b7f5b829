#include "TegloPlatform/Audio/AudioInput.hpp"

#include <algorithm>
#include <utility>

namespace teglo {

AudioFormat ScriptedAudioInput::outputFormat() {
    std::lock_guard lock(mutex_);
    return format_;
}

void ScriptedAudioInput::installTap(uint32_t bufferSize, const AudioFormat&, AudioTapBlock block) {
    std::lock_guard lock(mutex_);
    tap_ = std::move(block);
    bufferSize_ = bufferSize;
}

void ScriptedAudioInput::removeTap() {
    AudioTapBlock dropped;
    std::lock_guard lock(mutex_);
    dropped = std::exchange(tap_, nullptr);
}

void ScriptedAudioInput::start() {
    std::lock_guard lock(mutex_);
    if (!startFailure_.empty()) throw AudioInputError(startFailure_);
    running_ = true;
}

void ScriptedAudioInput::stop() {
    std::lock_guard lock(mutex_);
    running_ = false;
}

void ScriptedAudioInput::setFormat(const AudioFormat& format) {
    std::lock_guard lock(mutex_);
    format_ = format;
}

void ScriptedAudioInput::setStartFailure(std::string message) {
    std::lock_guard lock(mutex_);
    startFailure_ = std::move(message);
}

bool ScriptedAudioInput::send(const PCMBuffer& buffer) {
    AudioTapBlock tap;
    {
        std::lock_guard lock(mutex_);
        if (!running_ || !tap_) return false;
        tap = tap_;
    }
    tap(buffer);
    return true;
}

PCMBuffer ScriptedAudioInput::buffer(const std::vector<float>& samples) const {
    const AudioFormat format = [&] {
        std::lock_guard lock(mutex_);
        return format_;
    }();
    auto made = PCMBuffer::make(AudioFormat::standard(format.sampleRate > 0 ? format.sampleRate : 16000,
                                                      std::max<uint32_t>(format.channelCount, 1)),
                                static_cast<uint32_t>(samples.size()));
    for (uint32_t c = 0; c < made->format().channelCount; ++c)
        std::copy(samples.begin(), samples.end(), made->floatChannelData(c));
    made->setFrameLength(static_cast<uint32_t>(samples.size()));
    return std::move(*made);
}

bool ScriptedAudioInput::isRunning() const {
    std::lock_guard lock(mutex_);
    return running_;
}
bool ScriptedAudioInput::hasTap() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(tap_);
}
uint32_t ScriptedAudioInput::requestedBufferSize() const {
    std::lock_guard lock(mutex_);
    return bufferSize_;
}

}  // namespace teglo
