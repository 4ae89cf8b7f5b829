#include "TegloAudio/ASR/Canary/CanaryManager.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <regex>

#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/ASR/Shared/LogitsArgmax.hpp"
#include "TegloAudio/ASR/Shared/TokenStreamMerge.hpp"
#include "TegloAudio/Shared/AudioConverter.hpp"

namespace teglo {

namespace {

using DT = MLMultiArrayDataType;

std::shared_ptr<MLMultiArray> canaryOutput(const MLFeatureProvider& out, const char* name, const std::string& message) {
    auto array = out.multiArray(name);
    if (!array) throw ASRError::processingFailed(message);
    return array;
}

std::string canaryTrimmed(const std::string& text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

}  // namespace

CanaryManager::CanaryManager(CanaryModels models, std::vector<int32_t> prompt) : models_(std::move(models)), prompt_(std::move(prompt)) {
    if (prompt_.empty()) throw ASRError::processingFailed("Canary needs a decoder prompt of at least one id");
}

std::unique_ptr<CanaryManager> CanaryManager::load(CanaryPrecision precision, const DownloadProgressHandler& progressHandler,
                                                   const ModelHub::CallOptions& options) {
    const auto folder = CanaryModels::download(precision, false, progressHandler, options);
    const auto& prompt = CanaryConfig::promptEnTranscribePnc;
    return std::make_unique<CanaryManager>(CanaryModels::load(folder, precision), std::vector<int32_t>(prompt.begin(), prompt.end()));
}

std::string CanaryManager::transcribe(const std::filesystem::path& audioURL) {
    const AudioConverter converter(AudioFormat::standard(16000, 1));
    const auto samples = converter.resampleAudioFile(audioURL.string());
    return transcribe(samples);
}

std::vector<int64_t> CanaryManager::windowStarts(int64_t sampleCount) {
    constexpr int64_t stride = CanaryConfig::maxSamples - CanaryConfig::chunkOverlapSamples;
    std::vector<int64_t> starts{0};
    while (starts.back() + CanaryConfig::maxSamples < sampleCount) starts.push_back(starts.back() + stride);
    return starts;
}

std::string CanaryManager::transcribe(std::span<const float> audio) {
    std::lock_guard lock(mutex_);
    const auto count = static_cast<int64_t>(audio.size());
    std::vector<int32_t> ids;
    for (int64_t start : windowStarts(count)) {
        const int64_t end = std::min(count, start + CanaryConfig::maxSamples);
        const auto window = transcribeWindow(audio.subspan(static_cast<size_t>(start), static_cast<size_t>(end - start)));
        ids = mergeTokenStreams(ids, window, 32, 4);
    }
    return detokenize(ids, *models_.tokenizer);
}

std::vector<int32_t> CanaryManager::transcribeWindow(std::span<const float> audio) {
    auto signal = MLMultiArray::make({1, CanaryConfig::maxSamples}, DT::float32);
    std::memset(signal->dataPointer(), 0, signal->byteCount());
    if (!audio.empty()) std::memcpy(signal->dataPointer(), audio.data(), audio.size() * sizeof(float));
    auto length = MLMultiArray::make({1}, DT::int32);
    (*length)[0] = static_cast<double>(audio.size());
    const auto pre = models_.preprocessor->prediction(MLDictionaryFeatureProvider(MLArrayMap{{"audio_signal", signal}, {"audio_length", length}}));
    const std::string noProcessed = "Canary preprocessor produced no `processed`";
    const auto processed = canaryOutput(*pre, "processed", noProcessed);
    const auto processedLength = canaryOutput(*pre, "processed_length", noProcessed);
    if (processedLength->count() < 1) throw ASRError::processingFailed(noProcessed);

    auto featuresLength = MLMultiArray::make({1}, DT::int32);
    (*featuresLength)[0] = static_cast<double>(static_cast<int64_t>((*processedLength)[0]));
    const auto enc = models_.encoder->prediction(MLDictionaryFeatureProvider(MLArrayMap{{"features", processed}, {"features_length", featuresLength}}));
    const auto encoder = canaryOutput(*enc, "encoder", "Canary encoder produced no `encoder`");
    int64_t frames = CanaryConfig::encoderFrames;
    if (const auto encoderLength = enc->multiArray("encoder_length"); encoderLength && encoderLength->count() > 0)
        frames = static_cast<int64_t>((*encoderLength)[0]);
    return greedyDecode(makeDecoderContext(*encoder, frames));
}

CanaryManager::DecoderContext CanaryManager::makeDecoderContext(const MLMultiArray& encoder, int64_t encoderLength) const {
    constexpr int64_t frames = CanaryConfig::encoderFrames;
    constexpr int64_t hidden = CanaryConfig::encoderHidden;
    const auto& shape = encoder.shape();
    if (shape.size() < 3 || shape[1] < hidden || shape[2] < frames)
        throw ASRError::processingFailed("Canary encoder produced `encoder` of shape " + describeShape(shape) + ", expected [1, " +
                                         std::to_string(hidden) + ", " + std::to_string(frames) + "]");
    DecoderContext context{MLMultiArray::make({1, frames, hidden}, DT::float32), MLMultiArray::make({1, frames}, DT::float32)};
    const auto read = floatReader(encoder);
    const auto& strides = encoder.strides();
    auto* embeddings = static_cast<float*>(context.embeddings->dataPointer());
    for (int64_t t = 0; t < frames; ++t)
        for (int64_t h = 0; h < hidden; ++h) embeddings[t * hidden + h] = read(h * strides[1] + t * strides[2]);
    const int64_t valid = std::clamp<int64_t>(encoderLength, 1, frames);
    auto* mask = static_cast<float*>(context.mask->dataPointer());
    for (int64_t t = 0; t < frames; ++t) mask[t] = t < valid ? 1.0f : 0.0f;
    return context;
}

int64_t CanaryManager::decoderLength() const {
    const auto* input = models_.decoder->modelDescription().input("input_ids");
    if (!input || input->type != MLFeatureType::multiArray || input->multiArrayConstraint.shape.empty())
        return CanaryConfig::maxDecoderSteps;
    return input->multiArrayConstraint.shape.back();
}

std::vector<int32_t> CanaryManager::greedyDecode(const DecoderContext& context) {
    constexpr int64_t hiddenSize = CanaryConfig::encoderHidden;
    const int64_t steps = decoderLength();
    if (steps <= 0) throw ASRError::processingFailed("Canary decoder declares `input_ids` of length " + std::to_string(steps));
    auto inputIds = MLMultiArray::make({1, steps}, DT::int32);
    auto decoderMask = MLMultiArray::make({1, steps}, DT::float32);
    auto hidden = MLMultiArray::make({1, hiddenSize}, DT::float32);
    std::memset(inputIds->dataPointer(), 0, inputIds->byteCount());
    std::memset(decoderMask->dataPointer(), 0, decoderMask->byteCount());
    auto* ids = static_cast<int32_t*>(inputIds->dataPointer());
    auto* mask = static_cast<float*>(decoderMask->dataPointer());
    const int64_t promptLength = static_cast<int64_t>(prompt_.size());
    const int64_t p = std::min(steps, promptLength);
    for (int64_t i = 0; i < p; ++i) {
        ids[i] = prompt_[static_cast<size_t>(i)];
        mask[i] = 1.0f;
    }
    std::vector<int32_t> output;
    if (promptLength >= steps) return output;
    int64_t k = p;
    const MLArrayMap decoderInputs{{"input_ids", inputIds}, {"decoder_mask", decoderMask},
                                   {"encoder_embeddings", context.embeddings}, {"encoder_mask", context.mask}};
    auto* hiddenValues = static_cast<float*>(hidden->dataPointer());
    while (true) {
        const auto dec = models_.decoder->prediction(MLDictionaryFeatureProvider(decoderInputs));
        const auto states = canaryOutput(*dec, "decoder", "Canary decoder produced no `decoder`");
        const auto& shape = states->shape();
        if (shape.size() < 3 || shape[1] < steps || shape[2] < hiddenSize)
            throw ASRError::processingFailed("Canary decoder produced `decoder` of shape " + describeShape(shape) + ", expected [1, " +
                                             std::to_string(steps) + ", " + std::to_string(hiddenSize) + "]");
        const auto read = floatReader(*states);
        const auto& strides = states->strides();
        for (int64_t h = 0; h < hiddenSize; ++h) hiddenValues[h] = read((k - 1) * strides[1] + h * strides[2]);
        const auto proj = models_.projection->prediction(MLDictionaryFeatureProvider(MLArrayMap{{"hidden", hidden}}));
        const auto logits = canaryOutput(*proj, "logits", "Canary projection produced no `logits`");
        const auto token = static_cast<int32_t>(argmax(*logits));
        if (token == CanaryConfig::eosId) break;
        output.push_back(token);
        ids[k] = token;
        mask[k] = 1.0f;
        if (++k >= steps) break;
    }
    return output;
}

std::function<float(int64_t)> CanaryManager::floatReader(const MLMultiArray& array) {
    // Offsets are element offsets into the array's storage.
    switch (array.dataType()) {
        case DT::float32: {
            const auto* data = static_cast<const float*>(array.dataPointer());
            return [data](int64_t i) { return data[i]; };
        }
        case DT::float16: {
            const auto* data = static_cast<const uint16_t*>(array.dataPointer());
            return [data](int64_t i) { return LogitsArgmax::widenHalf(data[i]); };
        }
        case DT::float64: {
            const auto* data = static_cast<const double*>(array.dataPointer());
            return [data](int64_t i) { return static_cast<float>(data[i]); };
        }
        case DT::int32: break;
    }
    const auto* data = static_cast<const int32_t*>(array.dataPointer());
    return [data](int64_t i) { return static_cast<float>(data[i]); };
}

namespace {

template <class Read>
int64_t canaryBestIndex(int64_t count, Read read) {
    float best = std::numeric_limits<float>::lowest();
    int64_t bestIndex = 0;
    for (int64_t i = 0; i < count; ++i) {
        const float value = read(i);
        if (value > best) {
            best = value;
            bestIndex = i;
        }
    }
    return bestIndex;
}

}  // namespace

int64_t CanaryManager::argmax(const MLMultiArray& array) {
    // Read in place for the common score types; the generic reader per element is slow over a
    // whole vocabulary at every decoding step.
    const int64_t count = array.count();
    if (array.dataType() == DT::float32) {
        const auto* data = static_cast<const float*>(array.dataPointer());
        return canaryBestIndex(count, [data](int64_t i) { return data[i]; });
    }
    if (array.dataType() == DT::float16) {
        const auto* data = static_cast<const uint16_t*>(array.dataPointer());
        return canaryBestIndex(count, [data](int64_t i) { return LogitsArgmax::widenHalf(data[i]); });
    }
    const auto read = floatReader(array);
    return canaryBestIndex(count, [&read](int64_t i) { return read(i); });
}

std::vector<int32_t> CanaryManager::mergeTokenStreams(const std::vector<int32_t>& prefix, const std::vector<int32_t>& suffix,
                                                      int64_t windowTokens, int64_t minMatch) {
    return mergeOverlappingTokenStreams(prefix, suffix, windowTokens, minMatch);
}

std::string CanaryManager::detokenize(const std::vector<int32_t>& ids, const Tokenizer& tokenizer) {
    std::string text;
    for (int32_t id : ids)
        if (const auto piece = tokenizer.piece(id)) text += *piece;
    text = canaryTrimmed(replacingWordMarks(std::move(text), " "));
    static const std::regex specialToken("<\\|[^|]*\\|>");
    text = std::regex_replace(text, specialToken, "");
    return canaryTrimmed(text);
}

}  // namespace teglo
