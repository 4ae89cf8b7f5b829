#include "TegloAudio/TTS/LuxTts/LuxTtsSynthesizer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "DaxelCore/Support/Cancellation.hpp"
#include "TegloAudio/TTS/LuxTts/LuxTtsConstants.hpp"
#include "TegloAudio/TTS/LuxTts/LuxTtsError.hpp"
#include "TegloAudio/TTS/LuxTts/LuxTtsMelExtractor.hpp"
#include "TegloPlatform/ModelRuntime/MLFeatureProvider.hpp"

namespace teglo {

namespace Lux = LuxTtsConstants;

namespace {

std::string luxList(const std::vector<int64_t>& values) {
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i) text += (i ? ", " : "") + std::to_string(values[i]);
    return text + "]";
}

std::shared_ptr<MLMultiArray> luxArray(std::vector<int64_t> shape, MLMultiArrayDataType dataType) {
    try {
        auto array = MLMultiArray::make(std::move(shape), dataType);
        std::fill_n(static_cast<char*>(array->dataPointer()), static_cast<std::size_t>(array->count()) * 4, char{0});
        return array;
    } catch (const std::exception& error) {
        throw LuxTtsError::inferenceFailed("allocation", error.what());
    }
}

float* luxFloats(const std::shared_ptr<MLMultiArray>& array) { return static_cast<float*>(array->dataPointer()); }

std::shared_ptr<MLFeatureProvider> luxPredict(const std::string& stage, MLModel& model, const MLArrayMap& inputs) {
    try {
        return model.prediction(MLDictionaryFeatureProvider(inputs));
    } catch (const daxel::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        throw LuxTtsError::inferenceFailed(stage, error.what());
    }
}

std::string luxShortest(float value) {
    char text[32];
    for (int precision = 1; precision < 10; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    return text;
}

}  // namespace

LuxTtsSynthesizer::LuxTtsSynthesizer(std::shared_ptr<LuxTtsModelStore> store)
    : logger_(AppLogger::defaultSubsystem(), "LuxTtsSynthesizer"), store_(std::move(store)) {}

void LuxTtsSynthesizer::copyRows(const MLMultiArray& output, float* into, int64_t rowCount, int64_t rowLength,
                                 const std::string& stage) {
    const auto& shape = output.shape();
    const auto& strides = output.strides();
    const std::size_t rank = shape.size();
    if (output.dataType() != MLMultiArrayDataType::float32 || rank < 2 || strides[rank - 1] != 1 ||
        shape[rank - 1] < rowLength || shape[rank - 2] < rowCount) {
        throw LuxTtsError::inferenceFailed(
            stage, "unexpected output layout: shape " + luxList(shape) + " strides " + luxList(strides) + " dtype " +
                       std::to_string(static_cast<int32_t>(output.dataType())) + " for " + std::to_string(rowCount) +
                       "\u00D7" + std::to_string(rowLength) + " read");
    }
    const auto* data = static_cast<const float*>(output.dataPointer());
    const int64_t rowStride = strides[rank - 2];
    for (int64_t i = 0; i < rowCount; ++i) std::copy_n(data + i * rowStride, rowLength, into + i * rowLength);
}

LuxTtsSynthesisResult LuxTtsSynthesizer::synthesize(const std::vector<int64_t>& promptTokenIds,
                                                    const std::vector<int64_t>& textTokenIds,
                                                    std::vector<float> prompt, float speed, uint64_t seed,
                                                    std::stop_token token) const {
    daxel::checkCancellation(token);
    if (promptTokenIds.empty()) throw LuxTtsError::tokenizerFailed("prompt produced no tokens");
    if (textTokenIds.empty()) throw LuxTtsError::tokenizerFailed("text produced no tokens");
    if (prompt.empty()) throw LuxTtsError::invalidPromptAudio("no samples");
    if (!(speed > 0)) throw LuxTtsError::invalidPromptAudio("speed must be > 0 (got " + luxShortest(speed) + ")");

    if (prompt.size() > static_cast<std::size_t>(Lux::maxPromptSamples)) prompt.resize(static_cast<std::size_t>(Lux::maxPromptSamples));
    double squares = 0;
    for (float s : prompt) squares += static_cast<double>(s) * s;
    const auto meanSquare = static_cast<float>(squares / static_cast<double>(prompt.size()));
    if (!(meanSquare > 0)) throw LuxTtsError::invalidPromptAudio("prompt audio is silent");
    const float rms = std::sqrt(meanSquare);
    const bool quiet = rms < Lux::targetRms;
    if (quiet)
        for (auto& s : prompt) s *= Lux::targetRms / rms;

    LuxTtsMelExtractor extractor;
    const auto features = extractor.extract(prompt);
    const auto F = static_cast<int64_t>(features.size());
    if (F == 0) throw LuxTtsError::invalidPromptAudio("prompt too short for one mel frame");

    std::vector<int64_t> ids = promptTokenIds;
    ids.insert(ids.end(), textTokenIds.begin(), textTokenIds.end());
    const auto B = static_cast<int64_t>(ids.size());
    if (B > Lux::maxTokens - 1)
        throw LuxTtsError::inputTooLong("prompt + text tokens " + std::to_string(B) + " + pad slot > " +
                                        std::to_string(Lux::maxTokens));
    const int64_t D = LuxTtsSolver::featuresLength(F, static_cast<int64_t>(promptTokenIds.size()),
                                                   static_cast<int64_t>(textTokenIds.size()), speed);
    const int64_t G = D - F;
    if (D > Lux::maxFrames)
        throw LuxTtsError::inputTooLong("features length " + std::to_string(D) + " > " + std::to_string(Lux::maxFrames) +
                                        " frames (shorter text or shorter prompt required)");
    if (G < 2) throw LuxTtsError::tokenizerFailed("estimated only " + std::to_string(G) + " generated frames \u2014 text too short");
    const auto bucketAt = std::find_if(Lux::vocoderBuckets.begin(), Lux::vocoderBuckets.end(), [&](int64_t b) { return b >= G; });
    if (bucketAt == Lux::vocoderBuckets.end())
        throw LuxTtsError::inputTooLong("generated frames " + std::to_string(G) + " exceed the largest vocoder bucket (" +
                                        std::to_string(Lux::vocoderBuckets.back()) + ")");
    const int64_t bucket = *bucketAt;
    // An id the encoder's int32 slots cannot hold is refused before any model runs.
    for (int64_t id : ids)
        if (id < std::numeric_limits<int32_t>::min() || id > std::numeric_limits<int32_t>::max())
            throw LuxTtsError::tokenizerFailed("token id " + std::to_string(id) + " does not fit a 32-bit integer");

    // Text encoder.
    const int64_t dim = Lux::featDim;
    auto tokens = luxArray({1, Lux::maxTokens}, MLMultiArrayDataType::int32);
    auto tokenMask = luxArray({1, Lux::maxTokens}, MLMultiArrayDataType::float32);
    for (int64_t i = 0; i < Lux::maxTokens; ++i) {
        if (i < B) static_cast<int32_t*>(tokens->dataPointer())[i] = static_cast<int32_t>(ids[static_cast<std::size_t>(i)]);
        else luxFloats(tokenMask)[i] = 1.0f;
    }
    const auto encoder = store_->textEncoder();
    const auto encoded = luxPredict("TextEncoder", *encoder, {{"tokens", tokens}, {"padding_mask", tokenMask}});
    const auto embeds = encoded ? encoded->multiArray("token_embeds") : nullptr;
    if (!embeds) throw LuxTtsError::inferenceFailed("TextEncoder", "no token_embeds");
    std::vector<float> rows(static_cast<std::size_t>((B + 1) * dim));
    copyRows(*embeds, rows.data(), B + 1, dim, "TextEncoder");

    // Conditions.
    const auto map = LuxTtsSolver::tokensIndex(B, D);
    const std::vector<int64_t> frameShape{1, Lux::maxFrames, dim};
    auto textCondition = luxArray(frameShape, MLMultiArrayDataType::float32);
    auto speechCondition = luxArray(frameShape, MLMultiArrayDataType::float32);
    auto frameMask = luxArray({1, Lux::maxFrames}, MLMultiArrayDataType::float32);
    for (int64_t f = 0; f < D; ++f)
        std::copy_n(rows.data() + map[static_cast<std::size_t>(f)] * dim, dim, luxFloats(textCondition) + f * dim);
    for (int64_t f = 0; f < F; ++f)
        for (int64_t k = 0; k < dim; ++k)
            luxFloats(speechCondition)[f * dim + k] = features[static_cast<std::size_t>(f)][static_cast<std::size_t>(k)] * Lux::featScale;
    std::fill(luxFloats(frameMask) + D, luxFloats(frameMask) + Lux::maxFrames, 1.0f);

    // Flow.
    std::vector<float> state = LuxTtsSolver::gaussianNoise(D * dim, seed);
    auto x = luxArray(frameShape, MLMultiArrayDataType::float32);
    auto t = luxArray({1}, MLMultiArrayDataType::float32);
    auto guidance = luxArray({1}, MLMultiArrayDataType::float32);
    luxFloats(guidance)[0] = Lux::guidanceScale;
    const auto times = LuxTtsSolver::timeSteps(Lux::numSteps, Lux::tShift);
    const auto decoder = store_->fmDecoder();
    std::vector<float> velocity(state.size());
    for (int64_t k = 0; k < Lux::numSteps; ++k) {
        const auto tCur = static_cast<float>(times[static_cast<std::size_t>(k)]);
        const auto tNext = static_cast<float>(times[static_cast<std::size_t>(k + 1)]);
        luxFloats(t)[0] = tCur;
        std::copy(state.begin(), state.end(), luxFloats(x));
        const std::string stage = "FmDecoder step " + std::to_string(k);
        const auto out = luxPredict(stage, *decoder,
                                 {{"t", t}, {"x", x}, {"text_condition", textCondition}, {"speech_condition", speechCondition},
                                  {"guidance_scale", guidance}, {"padding_mask", frameMask}});
        const auto v = out ? out->multiArray("v") : nullptr;
        if (!v) throw LuxTtsError::inferenceFailed(stage, "no v output");
        copyRows(*v, velocity.data(), D, dim, stage);
        const bool last = k == Lux::numSteps - 1;
        for (std::size_t i = 0; i < state.size(); ++i) {
            const float x1 = state[i] + (1.0f - tCur) * velocity[i];
            state[i] = last ? x1 : (1.0f - tNext) * (state[i] - tCur * velocity[i]) + tNext * x1;
        }
    }

    // Vocoder: only the generated frames, bands by frames, padded with the floor.
    auto mel = luxArray({1, Lux::nMels, bucket}, MLMultiArrayDataType::float32);
    for (int64_t b = 0; b < Lux::nMels; ++b)
        for (int64_t j = 0; j < bucket; ++j)
            luxFloats(mel)[b * bucket + j] = j < G ? 10.0f * state[static_cast<std::size_t>((F + j) * dim + b)] : -16.118095f;
    const auto vocoder = store_->vocoder(bucket);
    const std::string stage = "Vocoder" + std::to_string(bucket);
    const auto voiced = luxPredict(stage, *vocoder, {{"mel", mel}});
    const auto audio = voiced ? voiced->multiArray("audio") : nullptr;
    if (!audio) throw LuxTtsError::inferenceFailed(stage, "no audio output");
    const int64_t length = audio->shape().empty() ? audio->count() : audio->shape().back();
    const int64_t keep = std::min(length, (G - 1) * Lux::hop48k);
    LuxTtsSynthesisResult result;
    result.samples.resize(static_cast<std::size_t>(keep));
    if (keep > 0) copyRows(*audio, result.samples.data(), 1, keep, stage);

    for (auto& s : result.samples) {
        s = std::clamp(s, -1.0f, 1.0f);
        if (quiet) s *= rms / Lux::targetRms;
    }
    logger_.info("LuxTTS synth: prompt " + std::to_string(F) + " frames, generated " + std::to_string(G) +
                 " frames (bucket " + std::to_string(bucket) + "), " + std::to_string(keep) + " samples @48kHz");
    result.sampleRate = Lux::outputSampleRate;
    result.promptFrames = F;
    result.generatedFrames = G;
    result.featuresLength = D;
    return result;
}

}  // namespace teglo
