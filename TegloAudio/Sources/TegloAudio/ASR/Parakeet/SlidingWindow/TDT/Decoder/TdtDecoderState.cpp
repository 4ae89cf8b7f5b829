#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtDecoderState.hpp"

#include <cstdio>
#include <cstdlib>

#include "TegloAudio/Shared/ANEMemoryUtils.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"

namespace teglo {

TdtDecoderState::TdtDecoderState(int decoderLayers) {
    const std::vector<int64_t> shape{decoderLayers, 1, predictorWidth};
    auto hidden = ANEMemoryUtils::createAlignedArray(shape, MLMultiArrayDataType::float32, true);
    auto cell = ANEMemoryUtils::createAlignedArray(shape, MLMultiArrayDataType::float32, true);
    resetData(*hidden, 0);
    resetData(*cell, 0);
    hiddenState = std::move(hidden);
    cellState = std::move(cell);
}

TdtDecoderState TdtDecoderState::make(int decoderLayers) {
    try {
        return TdtDecoderState(decoderLayers);
    } catch (const std::exception& e) {
        std::string message = std::string("Failed to allocate decoder state: ") + e.what();
        AppLogger("TDT").fault(message);
        std::fprintf(stderr, "Fatal error: %s\n", message.c_str());
        std::abort();
    }
}

TdtDecoderState TdtDecoderState::copyOf(const TdtDecoderState& other) {
    TdtDecoderState copy;
    auto hidden = MLMultiArray::make(other.hiddenState->shape(), MLMultiArrayDataType::float32);
    auto cell = MLMultiArray::make(other.cellState->shape(), MLMultiArrayDataType::float32);
    copyData(*hidden, *other.hiddenState);
    copyData(*cell, *other.cellState);
    copy.hiddenState = std::move(hidden);
    copy.cellState = std::move(cell);
    copy.lastToken = other.lastToken;
    copy.timeJump = other.timeJump;
    return copy;
}

void TdtDecoderState::update(const MLFeatureProvider& output) {
    if (auto h = output.multiArray("h_out")) hiddenState = std::move(h);
    if (auto c = output.multiArray("c_out")) cellState = std::move(c);
}

namespace TdtDurationMapping {
int64_t mapDurationBin(int64_t index, const std::vector<int64_t>& durationBins) {
    if (index < 0 || index >= static_cast<int64_t>(durationBins.size()))
        throw ASRError::processingFailed("Duration bin index out of range: " + std::to_string(index));
    return durationBins[static_cast<size_t>(index)];
}
}  // namespace TdtDurationMapping

TdtDecoderV2::TdtDecoderV2(const ASRConfig& given) : config(given) {
    if (given.tdtConfig.blankId == 1024) return;
    TdtConfig tdt = given.tdtConfig;
    tdt.blankId = 1024;
    config = ASRConfig(given.sampleRate, tdt, given.encoderHiddenSize, given.parallelChunkConcurrency,
                       given.streamingEnabled, given.streamingThreshold, given.melChunkContextOverride,
                       given.dualDecodeArbitration, true, 1.5);
}

}  // namespace teglo
