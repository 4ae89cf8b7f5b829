#include "TegloAudio/Shared/AudioConverter.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "DaxelCore/Support/URLComponents.hpp"
#include "TegloPlatform/Audio/AudioFile.hpp"
#include "TegloPlatform/Audio/PCMConverter.hpp"

namespace teglo {

// MARK: - Errors

AudioConverterError::AudioConverterError(Kind kind) : kind_(kind) {
    switch (kind) {
        case Kind::conversionFailed: description_ = "Audio conversion failed: Unknown error"; break;
        case Kind::sampleBufferCopyFailed: description_ = "Failed to copy samples from CMSampleBuffer (status: 0)"; break;
        case Kind::failedToCreateConverter: description_ = "Failed to create audio converter"; break;
        case Kind::failedToCreateBuffer: description_ = "Failed to create conversion buffer"; break;
        case Kind::sampleBufferFormatMissing:
            description_ = "Sample buffer is missing a valid audio format description.";
            break;
        case Kind::failedToCreateSourceFormat:
            description_ = "Failed to create a source audio format description for CMSampleBuffer.";
            break;
    }
}

AudioConverterError AudioConverterError::conversionFailed(std::optional<std::string> underlying) {
    AudioConverterError e(Kind::conversionFailed);
    e.description_ = "Audio conversion failed: " + underlying.value_or("Unknown error");
    return e;
}

AudioConverterError AudioConverterError::sampleBufferCopyFailed(int32_t status) {
    AudioConverterError e(Kind::sampleBufferCopyFailed);
    e.status_ = status;
    e.description_ = "Failed to copy samples from CMSampleBuffer (status: " + std::to_string(status) + ")";
    return e;
}

// MARK: - Converter

namespace {

using Kind = AudioConverterError::Kind;

PCMBuffer makeBuffer(const AudioFormat& format, uint32_t capacity) {
    auto buffer = PCMBuffer::make(format, capacity);
    if (!buffer) throw AudioConverterError(Kind::failedToCreateBuffer);
    return std::move(*buffer);
}

AudioFormat monoFloat(double rate) {
    auto format = AudioFormat::standard(rate, 1);
    if (!format.isValid()) throw AudioConverterError(Kind::failedToCreateSourceFormat);
    return format;
}

/// The first channel's valid frames; empty when there are none or no float channel data.
std::vector<float> firstChannel(const PCMBuffer& buffer) {
    const float* data = buffer.floatChannelData(0);
    if (!data || buffer.frameLength() == 0) return {};
    return std::vector<float>(data, data + buffer.frameLength());
}

void append(std::vector<float>& out, const PCMBuffer& buffer) {
    const float* data = buffer.floatChannelData(0);
    if (data && buffer.frameLength() > 0) out.insert(out.end(), data, data + buffer.frameLength());
}

/// Hands over the whole input once, then answers end of stream.
class OneShotSupplier {
public:
    explicit OneShotSupplier(const PCMBuffer& input) : input_(input) {}
    ConverterInputBlock block() {
        return [this](uint32_t, ConverterInputStatus& status) -> const PCMBuffer* {
            std::lock_guard lock(mutex_);
            if (supplied_) {
                status = ConverterInputStatus::endOfStream;
                return nullptr;
            }
            supplied_ = true;
            status = ConverterInputStatus::haveData;
            return &input_;
        };
    }

private:
    const PCMBuffer& input_;
    std::mutex mutex_;
    bool supplied_ = false;
};

}  // namespace

AudioConverter::AudioConverter(std::optional<AudioFormat> targetFormat, bool debug)
    : targetFormat_(targetFormat.value_or(AudioFormat::standard(16000, 1))), debug_(debug) {}

AudioConverter::AudioConverter(double sampleRate, bool debug)
    : targetFormat_(AudioFormat::standard(sampleRate, 1)), debug_(debug) {}

namespace {

/// Audio at rates outside 1 kHz-768 kHz is no audio any recorder or model makes; converting from
/// or to such a rate (a damaged or hostile header claiming 1 Hz) would ask for gigabytes and
/// minutes, so it is refused before any sample is read.
void checkSampleRate(double rate, const char* what) {
    if (rate >= 1000 && rate <= 768000) return;
    char text[160];
    std::snprintf(text, sizeof text, "the %s sample rate of %g Hz is outside the supported 1 kHz to 768 kHz", what, rate);
    throw AudioConverterError::conversionFailed(std::string(text));
}

}  // namespace

bool AudioConverter::isTargetFormat(const AudioFormat& f) const {
    return f.sampleRate == targetFormat_.sampleRate && f.channelCount == targetFormat_.channelCount &&
           f.commonFormat == targetFormat_.commonFormat && f.interleaved == targetFormat_.interleaved;
}

std::vector<float> AudioConverter::resampleAudioFile(const std::string& path) const {
    AudioFile file(path);
    if (auto warning = file.cutShortWarning()) logger_.warning(*warning);
    const AudioFormat format = file.processingFormat();
    checkSampleRate(format.sampleRate, "file's");
    checkSampleRate(targetFormat_.sampleRate, "target");
    std::vector<float> collected;
    collected.reserve(static_cast<size_t>(file.length()));
    const uint32_t blockSize = std::max<uint32_t>(4096, static_cast<uint32_t>(format.sampleRate));
    while (file.framePosition() < file.length()) {
        const auto remaining = static_cast<uint64_t>(file.length() - file.framePosition());
        PCMBuffer block = makeBuffer(format, static_cast<uint32_t>(std::min<uint64_t>(blockSize, remaining)));
        try {
            file.read(block, block.frameCapacity());
        } catch (const AudioFileError&) {
            if (collected.empty()) throw;
            break;  // what was read before the damaged part is kept
        }
        if (block.frameLength() == 0) break;
        auto mono = extractMonoFloat32(block);
        collected.insert(collected.end(), mono.begin(), mono.end());
    }
    if (collected.empty()) return {};
    if (format.sampleRate != targetFormat_.sampleRate)
        return resampleWithAVAudio(collected, format.sampleRate, targetFormat_.sampleRate);
    return collected;
}

std::vector<float> AudioConverter::resampleAudioFileURL(const std::string& fileURL) const {
    auto url = daxel::URLComponents::parse(fileURL);
    if (!url || url->scheme() != "file" || url->path().empty())
        throw AudioFileError("The address \"" + fileURL + "\" is not a file URL.");
    return resampleAudioFile(url->path());
}

std::vector<float> AudioConverter::extractMonoFloat32(const PCMBuffer& buffer) const {
    if (buffer.frameLength() == 0) return {};
    const AudioFormat& f = buffer.format();
    if (f.channelCount == 1 && f.commonFormat == CommonFormat::pcmFormatFloat32 && !f.interleaved)
        return firstChannel(buffer);
    const AudioFormat mono = monoFloat(f.sampleRate);
    auto converter = PCMConverter::make(f, mono);
    if (!converter) throw AudioConverterError(Kind::failedToCreateConverter);
    PCMBuffer output = makeBuffer(mono, buffer.frameCapacity());
    OneShotSupplier supplier(buffer);
    auto result = converter->convert(output, supplier.block());
    if (result.status == ConverterOutputStatus::error) throw AudioConverterError::conversionFailed(result.error);
    return firstChannel(output);
}

std::vector<float> AudioConverter::resampleBuffer(const PCMBuffer& buffer) const {
    if (isTargetFormat(buffer.format())) return firstChannel(buffer);
    return convertBuffer(buffer, targetFormat_);
}

std::vector<float> AudioConverter::convertBuffer(const PCMBuffer& buffer, const AudioFormat& format) const {
    checkSampleRate(buffer.format().sampleRate, "source");
    checkSampleRate(format.sampleRate, "target");
    if (buffer.format().channelCount >= 3) return linearResample(buffer, format);
    auto converter = PCMConverter::make(buffer.format(), format);
    if (!converter) throw AudioConverterError(Kind::failedToCreateConverter);
    converter->setSampleRateConverterAlgorithm(SampleRateConverterAlgorithm::mastering);
    converter->setSampleRateConverterQuality(PCMConverter::maxQuality);

    const double expected = std::ceil(format.sampleRate / buffer.format().sampleRate * buffer.frameLength());
    const auto capacity = static_cast<uint32_t>(std::min<double>(expected, UINT32_MAX));
    std::vector<float> result;
    result.reserve(capacity);
    PCMBuffer first = makeBuffer(format, capacity);
    OneShotSupplier supplier(buffer);
    const auto input = supplier.block();
    auto status = converter->convert(first, input);
    if (status.status == ConverterOutputStatus::error) throw AudioConverterError::conversionFailed(status.error);
    append(result, first);
    // Drain until the converter says it has delivered everything.
    for (;;) {
        PCMBuffer more = makeBuffer(format, 4096);
        status = converter->convert(more, input);
        if (status.status == ConverterOutputStatus::error) throw AudioConverterError::conversionFailed(status.error);
        append(result, more);
        if (status.status == ConverterOutputStatus::endOfStream) break;
    }
    if (debug_)
        logger_.debug("Audio conversion: " + std::to_string(buffer.frameLength()) + " samples → " +
                      std::to_string(result.size()) + " samples, ratio: " +
                      describeFloating(static_cast<double>(result.size()) / buffer.frameLength()));
    return result;
}

std::vector<float> AudioConverter::linearResample(const PCMBuffer& buffer, const AudioFormat& format) const {
    const uint32_t channels = buffer.format().channelCount, frames = buffer.frameLength();
    if (!buffer.floatChannelData(0)) throw AudioConverterError(Kind::failedToCreateBuffer);
    std::vector<float> mono(frames, 0.0f);
    const float scale = 1.0f / static_cast<float>(channels);
    for (uint32_t i = 0; i < frames; ++i) {
        float sum = 0;
        for (uint32_t c = 0; c < channels; ++c) sum += buffer.floatChannelData(c)[i];
        mono[i] = scale * sum;
    }
    const double inRate = buffer.format().sampleRate, outRate = format.sampleRate;
    std::vector<float> out;
    if (inRate == outRate) {
        out = std::move(mono);
    } else {
        const double ratio = inRate / outRate;
        out.assign(static_cast<size_t>(static_cast<double>(frames) / ratio), 0.0f);
        for (size_t i = 0; i < out.size(); ++i) {
            const double position = ratio * static_cast<double>(i);
            const auto index = static_cast<size_t>(position);
            const auto fraction = static_cast<float>(position - static_cast<double>(index));
            if (index + 1 < frames)
                out[i] = (1.0f - fraction) * mono[index] + mono[index + 1] * fraction;
            else if (index < frames)
                out[i] = mono[index];
        }
    }
    if (debug_)
        logger_.debug("Manual resampling: " + std::to_string(channels) + " channels → mono, " +
                      describeFloating(inRate) + "Hz → " + describeFloating(outRate) + "Hz");
    return out;
}

std::vector<float> AudioConverter::resample(std::span<const float> samples, double sampleRate) const {
    if (samples.empty()) return {};
    if (sampleRate == targetFormat_.sampleRate) return std::vector<float>(samples.begin(), samples.end());
    return resampleWithAVAudio(samples, sampleRate, targetFormat_.sampleRate);
}

std::vector<float> AudioConverter::resampleWithAVAudio(std::span<const float> samples, double from, double to) const {
    const AudioFormat source = monoFloat(from);
    if (samples.size() > UINT32_MAX) throw AudioConverterError(Kind::failedToCreateBuffer);
    PCMBuffer buffer = makeBuffer(source, static_cast<uint32_t>(samples.size()));
    buffer.setFrameLength(static_cast<uint32_t>(samples.size()));
    std::copy(samples.begin(), samples.end(), buffer.floatChannelData(0));
    return convertBuffer(buffer, monoFloat(to));
}

PCMBuffer AudioConverter::extractAVAudioPCMBuffer(const CaptureSampleBuffer& sampleBuffer) const {
    if (!sampleBuffer.formatDescription) throw AudioConverterError(Kind::sampleBufferFormatMissing);
    const AudioFormat& format = *sampleBuffer.formatDescription;
    if (!format.isValid()) throw AudioConverterError(Kind::failedToCreateSourceFormat);
    if (sampleBuffer.numSamples < 0 || sampleBuffer.numSamples > UINT32_MAX)
        throw AudioConverterError(Kind::failedToCreateBuffer);
    const auto count = static_cast<uint32_t>(sampleBuffer.numSamples);
    PCMBuffer buffer = makeBuffer(format, count);
    buffer.setFrameLength(count);
    if (count != 0) {
        const int32_t status = sampleBuffer.copyPCMData(0, count, buffer);
        if (status != CaptureSampleBuffer::noErr) throw AudioConverterError::sampleBufferCopyFailed(status);
    }
    return buffer;
}

std::vector<float> AudioConverter::resampleSampleBuffer(const CaptureSampleBuffer& sampleBuffer) const {
    return convertBuffer(extractAVAudioPCMBuffer(sampleBuffer), targetFormat_);
}

// MARK: - WAV

std::vector<uint8_t> AudioWAV::data(std::span<const float> samples, double sampleRate, bool normalize) {
    float peak = 0;
    bool hasPeak = false;
    for (float s : samples) {
        peak = hasPeak ? std::max(peak, std::fabs(s)) : std::fabs(s);
        hasPeak = true;
    }
    const bool divide = normalize && hasPeak && peak > 0;
    std::vector<uint8_t> body;
    body.reserve(samples.size() * 2);
    for (float s : samples) {
        if (divide) s /= peak;
        const float v = s < 1.0f ? std::max(s, -1.0f) * 32767.0f : 32767.0f;
        const auto q = static_cast<int16_t>(v);
        body.push_back(static_cast<uint8_t>(static_cast<uint16_t>(q) & 0xFF));
        body.push_back(static_cast<uint8_t>(static_cast<uint16_t>(q) >> 8));
    }
    std::vector<uint8_t> out;
    out.reserve(44 + body.size());
    auto text = [&](const char* s) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(s[i]));
    };
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v & 0xFF));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    const auto dataSize = static_cast<uint32_t>(body.size());
    text("RIFF");
    u32(36 + dataSize);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<uint32_t>(sampleRate));
    u32(static_cast<uint32_t>(sampleRate * 2));
    u16(2);
    u16(16);
    text("data");
    u32(dataSize);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

}  // namespace teglo
