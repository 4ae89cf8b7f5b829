#include "TegloPlatform/Audio/PCMConverter.hpp"

#include <soxr.h>

#include <algorithm>
#include <vector>

namespace teglo {

struct PCMConverter::State {
    soxr_t resampler = nullptr;
    bool passthrough = false;
    std::vector<std::vector<float>> pending;  // per output channel, input frames not yet consumed
    size_t pendingOffset = 0;
    // A supplied buffer already in the output's layout is read in place until it is used up.
    const PCMBuffer* direct = nullptr;
    bool inputEnded = false;
    bool finished = false;
    ~State() {
        if (resampler) soxr_delete(resampler);
    }
    size_t pendingFrames() const {
        if (direct) return direct->frameLength() - pendingOffset;
        return pending.empty() ? 0 : pending[0].size() - pendingOffset;
    }
    const float* pendingChannel(uint32_t c) const {
        return (direct ? direct->floatChannelData(c) : pending[c].data()) + pendingOffset;
    }
    void consumed(size_t frames) {
        pendingOffset += frames;
        if (direct && pendingOffset >= direct->frameLength()) {
            direct = nullptr;
            pendingOffset = 0;
        }
    }
};

PCMConverter::PCMConverter(const AudioFormat& from, const AudioFormat& to)
    : from_(from), to_(to), state_(std::make_unique<State>()) {
    state_->passthrough = from.sampleRate == to.sampleRate;
    state_->pending.resize(to.channelCount);
}

PCMConverter::~PCMConverter() = default;

std::unique_ptr<PCMConverter> PCMConverter::make(const AudioFormat& from, const AudioFormat& to) {
    if (!from.isValid() || !to.isValid() || to.commonFormat != CommonFormat::pcmFormatFloat32 || to.interleaved)
        return nullptr;
    return std::unique_ptr<PCMConverter>(new PCMConverter(from, to));
}

void PCMConverter::takeInput(const PCMBuffer& buffer) {
    auto& s = *state_;
    if (buffer.format().channelCount == to_.channelCount && buffer.floatChannelData(0)) {
        for (auto& ch : s.pending) ch.clear();
        s.pendingOffset = 0;
        s.direct = &buffer;
        return;
    }
    const uint32_t frames = buffer.frameLength(), inChannels = from_.channelCount, outChannels = to_.channelCount;
    for (auto& ch : s.pending) ch.erase(ch.begin(), ch.begin() + static_cast<std::ptrdiff_t>(s.pendingOffset));
    s.pendingOffset = 0;
    auto channel = [&](uint32_t c, uint32_t i) {
        const float* data = buffer.floatChannelData(c);
        return data ? data[i] : buffer.sampleAsFloat(c, i);
    };
    for (uint32_t oc = 0; oc < outChannels; ++oc) {
        auto& out = s.pending[oc];
        const size_t base = out.size();
        out.resize(base + frames);
        if (outChannels == 1 && inChannels > 1) {
            const float scale = 1.0f / static_cast<float>(inChannels);
            for (uint32_t i = 0; i < frames; ++i) {
                float sum = 0;
                for (uint32_t c = 0; c < inChannels; ++c) sum += channel(c, i);
                out[base + i] = sum * scale;
            }
        } else {
            const uint32_t source = inChannels == 1 ? 0 : oc;
            for (uint32_t i = 0; i < frames; ++i) out[base + i] = source < inChannels ? channel(source, i) : 0.0f;
        }
    }
}

ConverterResult PCMConverter::convert(PCMBuffer& output, const ConverterInputBlock& input) {
    auto& s = *state_;
    output.setFrameLength(0);
    if (!(output.format() == to_)) return {ConverterOutputStatus::error, "The output buffer is not in the output format."};
    if (s.finished) return {ConverterOutputStatus::endOfStream, std::nullopt};
    if (!s.passthrough && !s.resampler) {
        const bool best = algorithm_ == SampleRateConverterAlgorithm::mastering && quality_ >= maxQuality;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
        const soxr_quality_spec_t quality = soxr_quality_spec(best ? SOXR_VHQ : SOXR_HQ, 0);
        soxr_error_t error = nullptr;
        s.resampler = soxr_create(from_.sampleRate, to_.sampleRate, to_.channelCount, &error, &io, &quality, nullptr);
        if (error || !s.resampler) return {ConverterOutputStatus::error, std::string("Resampler: ") + (error ? error : "")};
    }
    const uint32_t capacity = output.frameCapacity(), channels = to_.channelCount;
    uint32_t produced = 0;
    std::vector<const void*> in(channels);
    std::vector<void*> out(channels);
    auto outputAt = [&](uint32_t offset) {
        for (uint32_t c = 0; c < channels; ++c) out[c] = output.floatChannelData(c) + offset;
    };
    while (produced < capacity) {
        if (s.pendingFrames() > 0) {
            const size_t available = s.pendingFrames();
            if (s.passthrough) {
                const size_t n = std::min<size_t>(available, capacity - produced);
                for (uint32_t c = 0; c < channels; ++c)
                    std::copy_n(s.pendingChannel(c), n, output.floatChannelData(c) + produced);
                s.consumed(n);
                produced += static_cast<uint32_t>(n);
            } else {
                for (uint32_t c = 0; c < channels; ++c) in[c] = s.pendingChannel(c);
                outputAt(produced);
                size_t used = 0, made = 0;
                // In slices, so the resampler's own queue stays small however long the input is.
                const size_t slice = std::min<size_t>(available, 65536);
                soxr_error_t error =
                    soxr_process(s.resampler, in.data(), slice, &used, out.data(), capacity - produced, &made);
                if (error) return {ConverterOutputStatus::error, std::string("Resampler: ") + error};
                s.consumed(used);
                produced += static_cast<uint32_t>(made);
            }
            continue;
        }
        if (s.inputEnded) {
            size_t made = 0;
            if (!s.passthrough) {
                outputAt(produced);
                soxr_error_t error = soxr_process(s.resampler, nullptr, 0, nullptr, out.data(), capacity - produced, &made);
                if (error) return {ConverterOutputStatus::error, std::string("Resampler: ") + error};
                produced += static_cast<uint32_t>(made);
            }
            if (made == 0) {
                s.finished = true;
                output.setFrameLength(produced);
                return {ConverterOutputStatus::endOfStream, std::nullopt};
            }
            continue;
        }
        ConverterInputStatus status = ConverterInputStatus::noDataNow;
        const PCMBuffer* buffer = input(capacity - produced, status);
        if (status == ConverterInputStatus::endOfStream) {
            s.inputEnded = true;
        } else if (status == ConverterInputStatus::noDataNow) {
            output.setFrameLength(produced);
            return {produced > 0 ? ConverterOutputStatus::haveData : ConverterOutputStatus::inputRanDry, std::nullopt};
        } else if (buffer) {
            if (!(buffer->format() == from_))
                return {ConverterOutputStatus::error, "The input buffer is not in the input format."};
            takeInput(*buffer);
        }
    }
    output.setFrameLength(produced);
    return {ConverterOutputStatus::haveData, std::nullopt};
}

}  // namespace teglo
