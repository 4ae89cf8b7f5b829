#pragma once
// Converts PCM audio between formats: sample type, channel count (several channels are mixed to
// one by averaging; one channel is copied to every output channel) and sample rate (libsoxr).
//
// Input is pulled: each convert call asks the supplier for input as it needs it, and the
// supplier answers with a buffer and `haveData`, with `noDataNow`, or with `endOfStream`, after
// which the converter drains what it still holds. A call answers `haveData` (the output holds
// frames and more may follow), `inputRanDry` (the supplier had nothing for now),
// `endOfStream` (everything has been delivered, the output may hold the last frames) or `error`.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "TegloPlatform/Audio/AudioFormat.hpp"

namespace teglo {

enum class ConverterInputStatus { haveData, noDataNow, endOfStream };
enum class ConverterOutputStatus { haveData, inputRanDry, endOfStream, error };

struct ConverterResult {
    ConverterOutputStatus status = ConverterOutputStatus::haveData;
    /// The reason of an `error` status.
    std::optional<std::string> error;
};

/// Asked for about `frames` input frames; sets the status and returns the buffer (null unless
/// the status is `haveData`). The supplier keeps a supplied buffer unchanged until it is asked
/// again: the converter may read it in place until then.
using ConverterInputBlock = std::function<const PCMBuffer*(uint32_t frames, ConverterInputStatus& status)>;

enum class SampleRateConverterAlgorithm { normal, mastering };

class PCMConverter {
public:
    /// The highest sample-rate converter quality.
    static constexpr int maxQuality = 127;

    /// None when either format is invalid or the output is not 32-bit float with one block per channel.
    static std::unique_ptr<PCMConverter> make(const AudioFormat& from, const AudioFormat& to);
    ~PCMConverter();

    const AudioFormat& inputFormat() const { return from_; }
    const AudioFormat& outputFormat() const { return to_; }

    /// The resampler runs at its very-high-quality setting with the mastering algorithm at the
    /// highest quality, and at its default setting otherwise. Set before the first conversion.
    void setSampleRateConverterAlgorithm(SampleRateConverterAlgorithm algorithm) { algorithm_ = algorithm; }
    void setSampleRateConverterQuality(int quality) { quality_ = quality; }

    /// Fills `output` (in the output format) from its start, up to its capacity.
    ConverterResult convert(PCMBuffer& output, const ConverterInputBlock& input);

private:
    PCMConverter(const AudioFormat& from, const AudioFormat& to);
    void takeInput(const PCMBuffer& buffer);
    struct State;
    AudioFormat from_, to_;
    SampleRateConverterAlgorithm algorithm_ = SampleRateConverterAlgorithm::normal;
    int quality_ = 64;
    std::unique_ptr<State> state_;
};

}  // namespace teglo
