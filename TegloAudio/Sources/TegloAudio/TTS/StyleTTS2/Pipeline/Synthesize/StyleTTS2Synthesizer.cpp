#include "TegloAudio/TTS/StyleTTS2/Pipeline/Synthesize/StyleTTS2Synthesizer.hpp"

#include <algorithm>

#include "TegloAudio/TTS/StyleTTS2/Pipeline/Sampler/StyleTTS2NoiseSource.hpp"
#include "TegloAudio/TTS/StyleTTS2/Pipeline/Synthesize/StyleTTS2GlueOps.hpp"
#include "TegloAudio/TTS/StyleTTS2/StyleTTS2Constants.hpp"
#include "TegloAudio/TTS/StyleTTS2/StyleTTS2Error.hpp"
#include "TegloPlatform/Net/PlatformError.hpp"

namespace teglo {

namespace K = StyleTTS2Constants;

namespace {

constexpr int64_t decoderChannels = 512;

std::shared_ptr<MLMultiArray> floats(const std::vector<float>& values, std::vector<int64_t> shape) {
    return StyleTTS2MultiArray::makeFloat32(values, shape);
}

/// The model's outputs for `inputs`; a failed prediction is `inferenceFailed` with the stage.
std::shared_ptr<MLFeatureProvider> predict(const MLModel& model, const MLArrayMap& inputs, const char* stage) {
    try {
        return model.prediction(MLDictionaryFeatureProvider(inputs));
    } catch (...) {
        throw StyleTTS2Error::inferenceFailed(stage, localizedDescription(std::current_exception()));
    }
}

std::vector<float> singleOutput(const MLModel& model, const MLFeatureProvider& outputs, const char* stage) {
    const auto& described = model.modelDescription().outputs;
    std::shared_ptr<MLMultiArray> array;
    if (!described.empty()) {
        const auto value = outputs.featureValue(described.front().name);
        if (value) array = value->multiArrayValue();
    }
    if (!array) throw StyleTTS2Error::inferenceFailed(stage, "no output value");
    return StyleTTS2MultiArray::extractFloats(*array);
}

std::vector<std::shared_ptr<MLMultiArray>> namedOutputs(const MLModel& model, const MLFeatureProvider& outputs,
                                                        size_t expected, const char* stage) {
    const auto names = StyleTTS2Synthesizer::orderedOutputs(model);
    if (names.size() != expected)
        throw StyleTTS2Error::inferenceFailed(stage, "expected " + std::to_string(expected) + " outputs, got " +
                                                         std::to_string(names.size()));
    std::vector<std::shared_ptr<MLMultiArray>> arrays;
    for (const auto& name : names) {
        const auto value = outputs.featureValue(name);
        auto array = value ? value->multiArrayValue() : nullptr;
        if (!array) throw StyleTTS2Error::inferenceFailed(stage, "missing output value(s)");
        arrays.push_back(std::move(array));
    }
    return arrays;
}

/// The channel count of a [channels × n] output, refused when its length is not a multiple of n.
int64_t channelsOf(const std::vector<float>& values, int64_t n, const char* stage, const char* layout) {
    const auto size = static_cast<int64_t>(values.size());
    if (n <= 0 || size == 0 || size % n != 0)
        throw StyleTTS2Error::invalidTensorShape(stage, layout, std::to_string(size) + " values");
    return size / n;
}

void requireSize(const std::vector<float>& values, int64_t size, const char* stage) {
    if (static_cast<int64_t>(values.size()) != size)
        throw StyleTTS2Error::invalidTensorShape(stage, std::to_string(size) + " values",
                                                 std::to_string(values.size()) + " values");
}

}  // namespace

StyleTTS2Synthesizer::StyleTTS2Synthesizer(std::shared_ptr<StyleTTS2ModelStore> store) : store_(std::move(store)) {}

std::vector<std::string> StyleTTS2Synthesizer::orderedOutputs(const MLModel& model) {
    std::vector<std::string> names;
    for (const auto& output : model.modelDescription().outputs) names.push_back(output.name);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<float> StyleTTS2Synthesizer::synthesize(const std::vector<int32_t>& tokenIds,
                                                    const std::vector<float>& referenceMel, int64_t referenceMelFrames,
                                                    float alpha, float beta, uint64_t noiseSeed) const {
    const auto n = static_cast<int64_t>(tokenIds.size());
    if (n == 0) throw StyleTTS2Error::invalidTensorShape("tokens", "at least 1 token", "0 tokens");
    const int64_t t = n <= K::defaultBertTokens ? K::defaultBertTokens : StyleTTS2ModelStore::resolveBucket(n);
    if (t < n) throw StyleTTS2Error::textTooLong(n, t);
    if (referenceMelFrames <= 0 || static_cast<int64_t>(referenceMel.size()) != K::melNMels * referenceMelFrames)
        throw StyleTTS2Error::invalidTensorShape("ref_encoder", "[1, 1, 80, " + std::to_string(referenceMelFrames) + "]",
                                                 std::to_string(referenceMel.size()) + " values");

    // Text encoder: per-token text features [tCh × N].
    const auto textEncoder = store_->textEncoder();
    const auto tEn = singleOutput(
        *textEncoder,
        *predict(*textEncoder,
                 {{"tokens", StyleTTS2MultiArray::makeInt32(tokenIds, {1, n})},
                  {"input_lengths", StyleTTS2MultiArray::makeInt32({static_cast<int32_t>(n)}, {1})},
                  {"text_mask", floats(std::vector<float>(static_cast<size_t>(n), 0.0f), {1, n})}},
                 "text_encoder"),
        "text_encoder");
    const int64_t tCh = channelsOf(tEn, n, "text_encoder", "[tCh x N]");

    // BERT on the ids padded to T: the sampler's embedding and the duration features, cropped to N.
    std::vector<int32_t> padded(tokenIds);
    padded.resize(static_cast<size_t>(t), 0);
    std::vector<int32_t> mask(static_cast<size_t>(t), 0);
    std::fill(mask.begin(), mask.begin() + n, 1);
    const auto bert = store_->bertModel(n);
    const auto bertOutputs = namedOutputs(
        *bert,
        *predict(*bert,
                 {{"tokens", StyleTTS2MultiArray::makeInt32(padded, {1, t})},
                  {"attention_mask", StyleTTS2MultiArray::makeInt32(mask, {1, t})}},
                 "bert"),
        2, "bert");
    const auto bertDur = StyleTTS2MultiArray::extractFloats(*bertOutputs[0]);
    const auto& dEnShape = bertOutputs[1]->shape();
    if (dEnShape.size() != 3 || dEnShape[2] != t)
        throw StyleTTS2Error::invalidTensorShape("bert.d_en", "[1, C, " + std::to_string(t) + "]",
                                                 describeShape(dEnShape));
    const int64_t c = dEnShape[1];
    const auto dEnFull = StyleTTS2MultiArray::extractFloats(*bertOutputs[1]);
    std::vector<float> dEn(static_cast<size_t>(c * n));
    for (int64_t row = 0; row < c; ++row)
        std::copy_n(dEnFull.begin() + row * t, n, dEn.begin() + row * n);
    const int64_t bCh = channelsOf(bertDur, t, "bert", "[T x bCh]");

    // Reference style from the mel.
    const auto refEncoder = store_->refEncoder();
    const auto refS = singleOutput(
        *refEncoder, *predict(*refEncoder, {{"mel", floats(referenceMel, {1, 1, K::melNMels, referenceMelFrames})}}, "ref_encoder"),
        "ref_encoder");
    requireSize(refS, K::styleDim, "ref_encoder");

    // Sampled style from seeded noise: 256 values, then the four auxiliary rows from the same stream.
    StyleTTS2NoiseSource noise(noiseSeed);
    const auto noiseInit = noise.nextGaussianArray(K::styleDim);
    const auto noisesAux = noise.nextGaussianArray((K::diffusionSteps - 1) * K::styleDim);
    const auto sampler = store_->samplerModel(n);
    const auto sPred = singleOutput(
        *sampler,
        *predict(*sampler,
                 {{"noise_init", floats(noiseInit, {1, 1, K::styleDim})},
                  {"noises_aux", floats(noisesAux, {K::diffusionSteps - 1, 1, 1, K::styleDim})},
                  {"embedding", floats(bertDur, {1, t, bCh})},
                  {"features", floats(refS, {1, K::styleDim})}},
                 "fused_diffusion_sampler"),
        "fused_diffusion_sampler");
    requireSize(sPred, K::styleDim, "fused_diffusion_sampler");
    const auto style = StyleTTS2GlueOps::blendStyle(sPred, refS, alpha, beta);

    // Durations and the per-token features they expand.
    const auto durationPredictor = store_->durationPredictor();
    const auto durationOutputs = namedOutputs(
        *durationPredictor,
        *predict(*durationPredictor,
                 {{"d_en", floats(dEn, {1, c, n})},
                  {"s", floats(style.s128, {1, K::refSplit})},
                  {"text_mask", floats(std::vector<float>(static_cast<size_t>(n), 0.0f), {1, n})}},
                 "duration_predictor"),
        2, "duration_predictor");
    const auto d = StyleTTS2MultiArray::extractFloats(*durationOutputs[0]);
    const auto durations = StyleTTS2GlueOps::roundDurations(*durationOutputs[1]);
    if (static_cast<int64_t>(durations.size()) != n)
        throw StyleTTS2Error::invalidTensorShape("duration_logits", "[1, " + std::to_string(n) + ", C]",
                                                 describeShape(durationOutputs[1]->shape()));
    const auto alignment = StyleTTS2GlueOps::buildAlignmentMatrix(durations);
    const int64_t f = alignment.totalFrames;
    logger_.info("StyleTTS2 alignment: " + std::to_string(n) + " tokens \u2192 " + std::to_string(f) + " frames");

    const int64_t dCh = channelsOf(d, n, "duration_predictor", "[N x dCh]");
    auto en = StyleTTS2GlueOps::matmulAligned(StyleTTS2GlueOps::transposeLast2D(d, n, dCh), dCh, n, alignment.matrix, f);
    auto asr = StyleTTS2GlueOps::matmulAligned(tEn, tCh, n, alignment.matrix, f);
    if (K::applyHifiganAsrShift) {
        en = StyleTTS2GlueOps::hifiganShift(en, dCh, f);
        asr = StyleTTS2GlueOps::hifiganShift(asr, tCh, f);
    }

    const auto source = store_->fusedF0nHarSource();
    const auto sourceOutputs = namedOutputs(
        *source,
        *predict(*source, {{"en", floats(en, {1, dCh, f})}, {"s", floats(style.s128, {1, K::refSplit})}},
                 "fused_f0n_har_source"),
        3, "fused_f0n_har_source");
    const auto f0 = StyleTTS2MultiArray::extractFloats(*sourceOutputs[0]);
    const auto noisePred = StyleTTS2MultiArray::extractFloats(*sourceOutputs[1]);
    const auto har = StyleTTS2MultiArray::extractFloats(*sourceOutputs[2]);

    const auto decoderPre = store_->decoderPre();
    const auto xPre = singleOutput(
        *decoderPre,
        *predict(*decoderPre,
                 {{"asr", floats(asr, {1, tCh, f})},
                  {"f0_pred", floats(f0, {1, static_cast<int64_t>(f0.size())})},
                  {"n_pred", floats(noisePred, {1, static_cast<int64_t>(noisePred.size())})},
                  {"ref", floats(style.ref128, {1, K::refSplit})}},
                 "decoder_pre"),
        "decoder_pre");
    requireSize(xPre, decoderChannels * 2 * f, "decoder_pre");

    const auto decoderUpsample = store_->decoderUpsample();
    auto samples = singleOutput(
        *decoderUpsample,
        *predict(*decoderUpsample,
                 {{"x_pre", floats(xPre, {1, decoderChannels, 2 * f})},
                  {"ref", floats(style.ref128, {1, K::refSplit})},
                  {"har_source", floats(har, {1, 1, static_cast<int64_t>(har.size())})}},
                 "decoder_upsample"),
        "decoder_upsample");
    const auto trim = static_cast<size_t>(K::tailTrimSamples);
    if (samples.size() <= trim) return {};
    samples.resize(samples.size() - trim);
    return samples;
}

}  // namespace teglo
