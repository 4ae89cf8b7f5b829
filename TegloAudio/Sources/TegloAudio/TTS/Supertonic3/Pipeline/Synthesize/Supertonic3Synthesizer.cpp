#include "TegloAudio/TTS/Supertonic3/Pipeline/Synthesize/Supertonic3Synthesizer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "TegloAudio/TTS/Supertonic3/Pipeline/Synthesize/Supertonic3LatentSampler.hpp"
#include "TegloAudio/TTS/Supertonic3/Pipeline/Synthesize/Supertonic3MultiArray.hpp"
#include "TegloAudio/TTS/Supertonic3/Supertonic3Error.hpp"

namespace teglo {

namespace {

template <class T, class Make>
std::shared_ptr<MLMultiArray> s3ModelInput(const std::vector<T>& values, const std::vector<int64_t>& shape, Make make) {
    try {
        return make(values, shape);
    } catch (const std::exception& error) {
        throw Supertonic3Error::invalidTensorShape("tensor", describeShape(shape),
                                                   "len=" + std::to_string(values.size()) + " (" + error.what() + ")");
    }
}

std::vector<int64_t> s3StyleShape(const std::vector<int64_t>& dims) {
    std::vector<int64_t> shape{1};
    if (!dims.empty()) shape.insert(shape.end(), dims.begin() + 1, dims.end());
    return shape;
}

std::shared_ptr<MLMultiArray> s3Output(const std::shared_ptr<MLFeatureProvider>& result, const std::string& stage,
                                     const std::string& name) {
    auto array = result ? result->multiArray(name) : nullptr;
    if (!array) throw Supertonic3Error::inferenceFailed(stage, "missing '" + name + "' s3Output");
    return array;
}

std::string s3Shortest(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

}  // namespace

std::shared_ptr<MLMultiArray> Supertonic3Synthesizer::makeFloat32(const std::vector<float>& values,
                                                                  const std::vector<int64_t>& shape) {
    return s3ModelInput(values, shape, Supertonic3MultiArray::makeFloat32);
}

std::shared_ptr<MLMultiArray> Supertonic3Synthesizer::makeInt32(const std::vector<int32_t>& values,
                                                                const std::vector<int64_t>& shape) {
    return s3ModelInput(values, shape, Supertonic3MultiArray::makeInt32);
}

std::shared_ptr<MLFeatureProvider> Supertonic3Synthesizer::predict(const std::string& stage, const MLModel& model,
                                                                   const MLArrayMap& inputs) {
    std::unique_ptr<MLDictionaryFeatureProvider> provider;
    try {
        provider = std::make_unique<MLDictionaryFeatureProvider>(inputs);
    } catch (const std::exception& error) {
        throw Supertonic3Error::inferenceFailed(stage, std::string("feature provider: ") + error.what());
    }
    try {
        return model.prediction(*provider);
    } catch (const std::exception& error) {
        throw Supertonic3Error::inferenceFailed(stage, error.what());
    }
}

std::shared_ptr<MLMultiArray> Supertonic3Synthesizer::reshape(const std::shared_ptr<MLMultiArray>& array,
                                                              const std::vector<int64_t>& shape) {
    int64_t product = 1;
    for (int64_t d : shape) product *= d;
    if (product != array->count())
        throw Supertonic3Error::invalidTensorShape("vector_estimator", describeShape(shape),
                                                   "count=" + std::to_string(array->count()));
    if (array->shape() == shape && array->dataType() == MLMultiArrayDataType::float32) return array;
    return Supertonic3MultiArray::makeFloat32(Supertonic3MultiArray::extractFloats(*array), shape);
}

Supertonic3Synthesizer::Result Supertonic3Synthesizer::infer(const std::string& text, const std::string& language,
                                                             const Supertonic3VoiceStyle& style, int64_t totalSteps,
                                                             float speed) const {
    if (totalSteps < 0)
        throw Supertonic3Error::inferenceFailed("synthesize", "totalSteps must not be negative (got " +
                                                                  std::to_string(totalSteps) + ")");
    const auto encoded = processor.encode({text}, {language});
    const auto& idRow = encoded.ids.front();
    const auto L = static_cast<int64_t>(idRow.size());
    std::vector<int32_t> ids(idRow.size());
    std::transform(idRow.begin(), idRow.end(), ids.begin(), [](int64_t id) {
        return static_cast<int32_t>(std::clamp<int64_t>(id, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
    });
    const auto textIds = makeInt32(ids, {1, L});
    const auto textMask = makeFloat32(encoded.mask.front().front(), {1, 1, L});
    const auto styleTtl = makeFloat32(style.ttlValues, s3StyleShape(style.ttlDims));
    const auto styleDp = makeFloat32(style.dpValues, s3StyleShape(style.dpDims));

    // Duration.
    const auto durationModel = store->durationPredictor();
    const auto predicted = predict("duration_predictor", *durationModel,
                                   {{"text_ids", textIds}, {"text_mask", textMask}, {"style_dp", styleDp}});
    std::vector<float> durations =
        Supertonic3MultiArray::extractFloats(*s3Output(predicted, "duration_predictor", "duration"));
    const float divisor = speed > 0.05f ? speed : 0.05f;
    for (auto& d : durations) d = std::max(d / divisor, 0.05f);
    const Supertonic3Config config = store->config();
    const auto S = config.ae.sampleRate;
    for (float d : durations) {
        if (!std::isfinite(d))
            throw Supertonic3Error::inferenceFailed("duration_predictor", "predicted duration " + s3Shortest(d) + " is not finite");
        if (d * static_cast<float>(S) > static_cast<float>(largestSampleCount))
            throw Supertonic3Error::inferenceFailed("duration_predictor", "predicted duration " + s3Shortest(d) +
                                                                              " s exceeds " + std::to_string(largestSampleCount) +
                                                                              " samples at " + std::to_string(S) + " Hz");
    }

    // Text.
    const auto encoderModel = store->textEncoder();
    const auto encodedText =
        predict("text_encoder", *encoderModel, {{"text_ids", textIds}, {"text_mask", textMask}, {"style_ttl", styleTtl}});
    const auto textEmb = s3Output(encodedText, "text_encoder", "text_emb");

    // Noise, fitted to the estimator's frame count.
    auto noise = Supertonic3LatentSampler::sampleNoisyLatent(durations, S, config.ae.baseChunkSize,
                                                             config.ttl.chunkCompressFactor, config.ttl.latentDim);
    const int64_t C = noise.dims.channels;
    const int64_t T = noise.dims.length;
    const auto estimator = store->vectorEstimator(T);
    const int64_t P = estimator.paddedLength;
    if (P > T) {
        std::vector<float> padded(static_cast<std::size_t>(C * P), 0.0f);
        for (int64_t c = 0; c < C; ++c)
            std::copy_n(noise.noisyLatent.begin() + c * T, T, padded.begin() + c * P);
        noise.noisyLatent = std::move(padded);
        noise.latentMask.resize(static_cast<std::size_t>(P), 0.0f);
    }
    auto latent = makeFloat32(noise.noisyLatent, {1, C, P});
    const auto latentMask = makeFloat32(noise.latentMask, {1, 1, P});
    const auto totalStep = makeFloat32({static_cast<float>(totalSteps)}, {1});

    // Denoising: the estimator's s3Output is the next step's input.
    for (int64_t step = 0; step < totalSteps; ++step) {
        const auto result = predict("vector_estimator", *estimator.model,
                                    {{"noisy_latent", latent},
                                     {"text_emb", textEmb},
                                     {"style_ttl", styleTtl},
                                     {"latent_mask", latentMask},
                                     {"text_mask", textMask},
                                     {"current_step", makeFloat32({static_cast<float>(step)}, {1})},
                                     {"total_step", totalStep}});
        latent = reshape(s3Output(result, "vector_estimator", "denoised_latent"), {1, C, P});
    }
    if (P != T) {
        const auto frames = Supertonic3MultiArray::extractFloats(*latent);
        std::vector<float> cut(static_cast<std::size_t>(C * T));
        for (int64_t c = 0; c < C; ++c) std::copy_n(frames.begin() + c * P, T, cut.begin() + c * T);
        latent = makeFloat32(cut, {1, C, T});
    }

    // Vocoder.
    const auto vocoderModel = store->vocoder();
    const auto voiced = predict("vocoder", *vocoderModel, {{"latent", latent}});
    std::vector<float> samples = Supertonic3MultiArray::extractFloats(*s3Output(voiced, "vocoder", "wav"));

    Result result;
    result.duration = durations.empty() ? 0.0f : durations.front();
    const auto target = static_cast<int64_t>(result.duration * static_cast<float>(S));
    const int64_t n = std::min(static_cast<int64_t>(samples.size()), target);
    if (n >= 1) samples.resize(static_cast<std::size_t>(n));
    result.samples = std::move(samples);
    return result;
}

}  // namespace teglo
