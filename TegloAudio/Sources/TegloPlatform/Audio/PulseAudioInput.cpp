#include "TegloPlatform/Audio/PulseAudioInput.hpp"

#include <pulse/error.h>
#include <pulse/pulseaudio.h>
#include <pulse/simple.h>

#include <optional>
#include <vector>

namespace teglo {

namespace {

/// One blocking round trip with the server: the default source's sample format.
std::optional<pa_sample_spec> defaultSourceFormat(const std::string& name) {
    pa_mainloop* loop = pa_mainloop_new();
    if (!loop) return std::nullopt;
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), name.c_str());
    struct Query {
        std::optional<pa_sample_spec> format;
        bool done = false;
    } query;
    auto iterateUntil = [&](auto&& finished) {
        while (!finished()) {
            if (pa_mainloop_iterate(loop, 1, nullptr) < 0) return false;
        }
        return true;
    };
    if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
        iterateUntil([&] {
            const auto s = pa_context_get_state(context);
            return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
        }) &&
        pa_context_get_state(context) == PA_CONTEXT_READY) {
        pa_operation* op = pa_context_get_source_info_by_name(
            context, "@DEFAULT_SOURCE@",
            [](pa_context*, const pa_source_info* info, int eol, void* user) {
                auto* q = static_cast<Query*>(user);
                if (eol) {
                    q->done = true;
                } else if (info && !q->format) {
                    q->format = info->sample_spec;
                }
            },
            &query);
        if (op) {
            iterateUntil([&] { return query.done || pa_operation_get_state(op) != PA_OPERATION_RUNNING; });
            pa_operation_unref(op);
        }
    }
    if (context) {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    pa_mainloop_free(loop);
    return query.format;
}

}  // namespace

PulseAudioInput::PulseAudioInput(std::string applicationName) : applicationName_(std::move(applicationName)) {}

PulseAudioInput::~PulseAudioInput() { stop(); }

AudioFormat PulseAudioInput::outputFormat() {
    const auto source = defaultSourceFormat(applicationName_);
    if (!source || source->rate == 0 || source->channels == 0) return AudioFormat::standard(0, 0);
    return AudioFormat::standard(source->rate, source->channels);
}

void PulseAudioInput::installTap(uint32_t bufferSize, const AudioFormat& format, AudioTapBlock block) {
    std::lock_guard lock(tapMutex_);
    tap_ = std::move(block);
    bufferSize_ = bufferSize > 0 ? bufferSize : 2048;
    format_ = format;
}

void PulseAudioInput::removeTap() {
    AudioTapBlock dropped;
    std::lock_guard lock(tapMutex_);
    dropped = std::move(tap_);
    tap_ = nullptr;
}

void PulseAudioInput::start() {
    std::lock_guard run(runMutex_);
    if (reader_.joinable()) return;
    AudioFormat format;
    uint32_t frames;
    {
        std::lock_guard lock(tapMutex_);
        format = format_;
        frames = bufferSize_;
    }
    if (!format.isValid()) format = outputFormat();
    if (!format.isValid()) throw AudioInputError("No audio input device.");
    pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32LE, static_cast<uint32_t>(format.sampleRate), static_cast<uint8_t>(format.channelCount)};
    const uint32_t bytes = frames * format.channelCount * static_cast<uint32_t>(sizeof(float));
    pa_buffer_attr attr{static_cast<uint32_t>(-1), static_cast<uint32_t>(-1), static_cast<uint32_t>(-1),
                        static_cast<uint32_t>(-1), bytes};
    int error = 0;
    pa_simple* stream = pa_simple_new(nullptr, applicationName_.c_str(), PA_STREAM_RECORD, nullptr, "Dictation", &sampleFormat,
                                      nullptr, &attr, &error);
    if (!stream) throw AudioInputError(std::string("The microphone could not be opened: ") + pa_strerror(error));
    reader_ = std::jthread([this, stream, frames, format](std::stop_token stop) { capture(stop, stream, frames, format); });
}

void PulseAudioInput::capture(std::stop_token stop, void* handle, uint32_t frames, AudioFormat format) {
    auto* stream = static_cast<pa_simple*>(handle);
    const uint32_t channels = format.channelCount;
    std::vector<float> interleaved(static_cast<size_t>(frames) * channels);
    while (!stop.stop_requested()) {
        int error = 0;
        if (pa_simple_read(stream, interleaved.data(), interleaved.size() * sizeof(float), &error) < 0) break;
        auto buffer = PCMBuffer::make(AudioFormat::standard(format.sampleRate, channels), frames);
        if (!buffer) break;
        for (uint32_t c = 0; c < channels; ++c) {
            float* out = buffer->floatChannelData(c);
            for (uint32_t i = 0; i < frames; ++i) out[i] = interleaved[static_cast<size_t>(i) * channels + c];
        }
        buffer->setFrameLength(frames);
        std::lock_guard lock(tapMutex_);
        if (tap_ && !stop.stop_requested()) tap_(*buffer);
    }
    pa_simple_free(stream);
}

void PulseAudioInput::stop() {
    std::lock_guard run(runMutex_);
    if (!reader_.joinable()) return;
    reader_.request_stop();
    reader_.join();
    reader_ = std::jthread();
}

}  // namespace teglo
