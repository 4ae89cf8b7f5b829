#include "TegloAudio/ASR/Parakeet/Streaming/RnntDecoder.hpp"

#include <algorithm>

#include "TegloPlatform/ModelRuntime/MLFeatureProvider.hpp"

namespace teglo {

namespace {

using DT = MLMultiArrayDataType;

std::shared_ptr<MLMultiArray> zeroRnntState() {
    return MLMultiArray::make({RnntDecoder::layers, 1, RnntDecoder::hiddenSize}, DT::float32);
}

/// Element (0, i, t) of a [1, W, T] array for every i, through its strides, as [1, W, 1].
std::shared_ptr<MLMultiArray> rnntFrameColumn(const MLMultiArray& source, int64_t t) {
    const int64_t width = source.shape()[1];
    auto out = MLMultiArray::make({1, width, 1}, DT::float32);
    auto* destination = static_cast<float*>(out->dataPointer());
    const int64_t stride = source.strides()[1];
    const int64_t base = t * source.strides()[2];
    if (source.dataType() == DT::float32) {
        const auto* values = static_cast<const float*>(source.dataPointer());
        for (int64_t i = 0; i < width; ++i) destination[i] = values[base + i * stride];
    } else {
        const int64_t frames = source.shape()[2];
        for (int64_t i = 0; i < width; ++i) destination[i] = static_cast<float>(source[i * frames + t]);
    }
    return out;
}

std::shared_ptr<MLMultiArray> requiredRnntOutput(const MLFeatureProvider& output, const char* name) {
    auto array = output.multiArray(name);
    if (!array) throw RnntDecoderError::missingOutput(name);
    return array;
}

}  // namespace

RnntDecoder::RnntDecoder(std::shared_ptr<MLModel> decoderModel, std::shared_ptr<MLModel> jointModel,
                         std::shared_ptr<MLModel> fusedModel)
    : decoderModel_(std::move(decoderModel)), jointModel_(std::move(jointModel)), fusedModel_(std::move(fusedModel)) {
    resetState();
}

void RnntDecoder::resetState() {
    hState_ = zeroRnntState();
    cState_ = zeroRnntState();
    lastToken_ = blankId;
}

RnntDecoder::Step RnntDecoder::step(const std::shared_ptr<MLMultiArray>& frame) {
    auto targets = MLMultiArray::make({1, 1}, DT::int32);
    (*targets)[0] = lastToken_;
    if (fusedModel_) {
        const auto output = stats_.predict(
            *fusedModel_, MLDictionaryFeatureProvider(MLArrayMap{{"targets", targets}, {"h_in", hState_}, {"c_in", cState_}, {"encoder_step", frame}}));
        auto token = requiredRnntOutput(*output, "token_id");
        auto h = requiredRnntOutput(*output, "h_out");
        auto c = requiredRnntOutput(*output, "c_out");
        return {static_cast<int32_t>((*token)[0]), std::move(h), std::move(c)};
    }
    auto targetLength = MLMultiArray::make({1}, DT::int32);
    (*targetLength)[0] = 1;
    const auto prediction = stats_.predict(*decoderModel_, MLDictionaryFeatureProvider(MLArrayMap{
        {"targets", targets}, {"target_length", targetLength}, {"h_in", hState_}, {"c_in", cState_}}));
    auto decoded = requiredRnntOutput(*prediction, "decoder");
    if (decoded->shape().size() == 3 && decoded->shape()[2] >= 2) decoded = rnntFrameColumn(*decoded, decoded->shape()[2] - 1);
    const auto joint =
        stats_.predict(*jointModel_, MLDictionaryFeatureProvider(MLArrayMap{{"encoder_step", frame}, {"decoder_step", decoded}}));
    auto token = requiredRnntOutput(*joint, "token_id");
    auto h = requiredRnntOutput(*prediction, "h_out");
    auto c = requiredRnntOutput(*prediction, "c_out");
    return {static_cast<int32_t>((*token)[0]), std::move(h), std::move(c)};
}

RnntDecoder::DecodeResult RnntDecoder::decodeWithEOU(const MLMultiArray& encoderOutput, int64_t /*timeOffset*/, int64_t skipFrames,
                                                     std::optional<int64_t> validOutLen) {
    const int64_t frames = encoderOutput.shape().size() >= 3 ? encoderOutput.shape()[2] : 0;
    const int64_t end = validOutLen ? std::min(frames, *validOutLen) : frames;
    DecodeResult result;
    for (int64_t t = std::max<int64_t>(skipFrames, 0); t < end; ++t) {
        const auto frame = rnntFrameColumn(encoderOutput, t);
        for (int64_t symbol = 0; symbol < maxSymbolsPerStep; ++symbol) {
            Step next = step(frame);
            if (next.token == eouId) {
                result.eouDetected = true;
                return result;
            }
            if (next.token == blankId) break;
            result.tokenIds.push_back(next.token);
            result.tokenFrames.push_back(t);
            lastToken_ = next.token;
            hState_ = std::move(next.h);
            cState_ = std::move(next.c);
        }
    }
    return result;
}

}  // namespace teglo
