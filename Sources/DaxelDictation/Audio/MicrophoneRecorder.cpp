#include "DaxelDictation/Audio/MicrophoneRecorder.hpp"

#include <cmath>

#include "DaxelDictation/Speech/DictationError.hpp"

namespace daxel::dictation {

// What the capture thread reaches: the tap holds it weakly.
struct MicrophoneRecorder::Shared {
    std::mutex lock;  // guards samples
    std::vector<float> samples;
    std::mutex callbacks;  // guards the two callbacks
    std::mutex converting;  // guards the converter
    std::function<void(float)> onLevel;
    std::function<void(const teglo::PCMBuffer&)> onBuffer;
    std::unique_ptr<teglo::PCMConverter> converter;
    const teglo::AudioFormat target = teglo::AudioFormat::standard(targetSampleRate, 1);
};

MicrophoneRecorder::MicrophoneRecorder(std::shared_ptr<teglo::AudioInput> input)
    : input_(std::move(input)), shared_(std::make_shared<Shared>()) {}

MicrophoneRecorder::~MicrophoneRecorder() { stop(); }

void MicrophoneRecorder::setOnLevel(std::function<void(float)> onLevel) {
    std::lock_guard lock(shared_->callbacks);
    shared_->onLevel = std::move(onLevel);
}

void MicrophoneRecorder::setOnBuffer(std::function<void(const teglo::PCMBuffer&)> onBuffer) {
    std::lock_guard lock(shared_->callbacks);
    shared_->onBuffer = std::move(onBuffer);
}

std::optional<float> MicrophoneRecorder::level(const teglo::PCMBuffer& buffer) {
    const float* data = buffer.floatChannelData(0);
    if (!data) return std::nullopt;
    const uint32_t n = buffer.frameLength();
    if (n == 0) return 0.0f;
    double sum = 0;
    for (uint32_t i = 0; i < n; ++i) sum += static_cast<double>(data[i]) * data[i];
    return std::min(1.0f, static_cast<float>(std::sqrt(sum / n)) * levelGain);
}

uint32_t MicrophoneRecorder::outputCapacity(uint32_t frames, double inputRate) {
    return static_cast<uint32_t>(static_cast<double>(frames) * targetSampleRate / inputRate) + extraOutputCapacity;
}

void MicrophoneRecorder::start() {
    std::lock_guard run(runMutex_);
    if (running_) return;
    {
        std::lock_guard lock(shared_->lock);
        shared_->samples.clear();
    }
    const teglo::AudioFormat format = input_->outputFormat();
    if (!(format.sampleRate > 0) || format.channelCount == 0) throw DictationError::noMicrophone();
    {
        std::lock_guard lock(shared_->converting);
        shared_->converter = teglo::PCMConverter::make(format, shared_->target);
    }
    input_->removeTap();
    std::weak_ptr<Shared> weak = shared_;
    input_->installTap(tapBufferSize, format, [this, weak](const teglo::PCMBuffer& buffer) {
        // The recorder outlives its tap: stop() and the destructor remove it first.
        if (auto shared = weak.lock()) process(buffer);
    });
    input_->start();
    running_ = true;
}

void MicrophoneRecorder::process(const teglo::PCMBuffer& buffer) {
    Shared& s = *shared_;
    std::function<void(float)> onLevel;
    std::function<void(const teglo::PCMBuffer&)> onBuffer;
    {
        std::lock_guard lock(s.callbacks);
        onLevel = s.onLevel;
        onBuffer = s.onBuffer;
    }
    if (onBuffer) onBuffer(buffer);
    if (auto value = level(buffer); value && onLevel) onLevel(*value);
    std::unique_lock converting(s.converting);
    if (!s.converter) return;
    const double rate = buffer.format().sampleRate;
    auto output = teglo::PCMBuffer::make(s.target, outputCapacity(buffer.frameLength(), rate));
    if (!output) return;
    bool handed = false;
    const teglo::ConverterResult result =
        s.converter->convert(*output, [&](uint32_t, teglo::ConverterInputStatus& status) -> const teglo::PCMBuffer* {
            if (handed) {
                status = teglo::ConverterInputStatus::noDataNow;
                return nullptr;
            }
            handed = true;
            status = teglo::ConverterInputStatus::haveData;
            return &buffer;
        });
    converting.unlock();
    const float* converted = output->floatChannelData(0);
    if (result.status == teglo::ConverterOutputStatus::error || !converted) return;
    std::vector<float> copy(converted, converted + output->frameLength());
    std::lock_guard lock(s.lock);
    if (s.samples.size() < sampleCap) s.samples.insert(s.samples.end(), copy.begin(), copy.end());
}

std::vector<float> MicrophoneRecorder::stop() {
    {
        std::lock_guard run(runMutex_);
        if (running_) {
            input_->removeTap();
            input_->stop();
            running_ = false;
        }
    }
    std::lock_guard lock(shared_->lock);
    return shared_->samples;
}

}  // namespace daxel::dictation
