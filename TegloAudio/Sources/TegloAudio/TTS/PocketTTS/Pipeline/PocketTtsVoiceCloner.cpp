#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsVoiceCloner.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/AudioConverter.hpp"
#include "TegloAudio/TTS/PocketTTS/PocketTTSError.hpp"
#include "TegloAudio/TTS/PocketTTS/PocketTtsConstants.hpp"
#include "TegloPlatform/Accelerate/Float16.hpp"
#include "TegloPlatform/Accelerate/VectorOps.hpp"
#include "TegloPlatform/Files/FileManager.hpp"

namespace teglo::PocketTtsVoiceCloner {

namespace {

constexpr int64_t embeddingDim = PocketTtsConstants::embeddingDim;
constexpr int64_t latentWidth = 32;
using DT = MLMultiArrayDataType;

const AppLogger& clonerLogger() {
    static const AppLogger log("PocketTtsVoiceCloner");
    return log;
}

[[noreturn]] void fail(const std::string& message) { throw PocketTTSError::processingFailed(message); }

std::string oneDecimal(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::vector<float> loadAudio(const std::filesystem::path& file) {
    const auto target = AudioFormat::standard(static_cast<double>(sampleRate), 1);
    if (!target.isValid()) fail("Failed to create target audio format");
    try {
        auto samples = AudioConverter(target).resampleAudioFile(file.string());
        if (samples.empty()) fail("Audio file contains no samples");
        return samples;
    } catch (const std::exception& error) {
        fail(std::string("Failed to load audio file: ") + error.what());
    }
}

/// Row f holds the output's values [0, f, 0 ... width - 1], read through its strides.
std::vector<float> extractConditioning(const MLMultiArray& output, int64_t frames, int64_t width) {
    const auto count = static_cast<std::size_t>(frames * width);
    std::vector<float> values(count);
    const auto& strides = output.strides();
    const bool contiguous = strides.size() < 3 || (strides[2] == 1 && strides[1] == width);
    if (output.dataType() == DT::float16 && contiguous) {
        vector::convertFromHalf(static_cast<const uint16_t*>(output.dataPointer()), values.data(), count);
    } else if (output.dataType() == DT::float32 && contiguous) {
        if (count > 0) std::memcpy(values.data(), output.dataPointer(), count * sizeof(float));
    } else if (output.dataType() == DT::float16 || output.dataType() == DT::float32) {
        // The linear index of (0, f, d) in a [1, frames, width] array, mapped through the strides.
        for (int64_t f = 0; f < frames; ++f)
            for (int64_t d = 0; d < width; ++d)
                values[static_cast<std::size_t>(f * width + d)] = static_cast<float>(output[f * width + d]);
    } else {
        fail("Encoder conditioning output has an unsupported data type " + std::string(name(output.dataType())));
    }
    return values;
}

std::vector<float> reproject(const std::vector<float>& conditioning, int64_t frames, const SpeakerProjection& projection) {
    if (frames == 0) return {};
    const auto f = static_cast<std::size_t>(frames);
    std::vector<float> latent(f * latentWidth);
    vector::matrixMultiply(conditioning.data(), projection.encoderRecoverPinv.data(), latent.data(), f, embeddingDim, latentWidth);
    std::vector<float> targetT(static_cast<std::size_t>(latentWidth * embeddingDim));
    vector::transpose(projection.targetProj.data(), targetT.data(), embeddingDim, latentWidth);
    std::vector<float> result(f * embeddingDim);
    vector::matrixMultiply(latent.data(), targetT.data(), result.data(), f, latentWidth, embeddingDim);
    return result;
}

}  // namespace

PocketTtsVoiceData cloneVoice(const std::filesystem::path& audioFile, const MLModel& encoder,
                              const std::optional<SpeakerProjection>& projection) {
    const auto samples = loadAudio(audioFile);
    return cloneVoice(std::span<const float>(samples), encoder, projection);
}

PocketTtsVoiceData cloneVoice(std::span<const float> samples, const MLModel& encoder,
                              const std::optional<SpeakerProjection>& projection) {
    const double duration = static_cast<double>(samples.size()) / static_cast<double>(sampleRate);
    if (duration < minDurationSeconds)
        fail("Audio too short for voice cloning: " + oneDecimal(duration) + "s (minimum 1.0s required)");
    const auto used = std::min<int64_t>(static_cast<int64_t>(samples.size()), encoderInputSamples);
    clonerLogger().info("Encoding " + std::to_string(used) + " samples (" + oneDecimal(duration) + "s) padded/truncated to " +
                        std::to_string(encoderInputSamples));

    auto input = MLMultiArray::make({1, 1, encoderInputSamples}, DT::float32);
    std::copy_n(samples.begin(), used, static_cast<float*>(input->dataPointer()));
    const auto outputs = encoder.prediction(MLDictionaryFeatureProvider(MLArrayMap{{"audio", input}}));
    const auto output = outputs->multiArray("conditioning");
    if (!output) fail("Failed to get conditioning output from encoder");
    if (output->shape().size() < 3)
        fail("Encoder conditioning output has shape " + describeShape(output->shape()) + ", expected [1, frames, width]");

    const int64_t frames = output->shape()[1];
    const int64_t width = output->shape()[2];
    const int64_t validFrames = std::min((used + frameSize - 1) / frameSize, frames);
    clonerLogger().info("Encoded to " + std::to_string(frames) + " frames, using " + std::to_string(validFrames));
    auto values = extractConditioning(*output, validFrames, width);
    if (static_cast<int64_t>(values.size()) != validFrames * width)
        fail("Conditioning extraction mismatch: got " + std::to_string(values.size()) + ", expected " +
             std::to_string(validFrames * width));
    if (projection) {
        const auto matrix = static_cast<std::size_t>(embeddingDim * latentWidth);
        if (width != embeddingDim || projection->encoderRecoverPinv.size() != matrix || projection->targetProj.size() != matrix)
            fail("Speaker projection needs 1024-wide frames and two 32768-float matrices; got width " + std::to_string(width));
        values = reproject(values, validFrames, *projection);
    }
    return {std::move(values), validFrames, std::nullopt};
}

void saveVoice(const PocketTtsVoiceData& voice, const std::filesystem::path& file) {
    std::string bytes(voice.audioPrompt.size() * sizeof(float), '\0');
    for (std::size_t i = 0; i < voice.audioPrompt.size(); ++i) {
        uint32_t bits = 0;
        std::memcpy(&bits, &voice.audioPrompt[i], sizeof bits);
        for (int b = 0; b < 4; ++b) bytes[i * 4 + static_cast<std::size_t>(b)] = static_cast<char>((bits >> (8 * b)) & 0xFF);
    }
    FileManager::writeAtomically(file, bytes);
    clonerLogger().info("Saved voice to " + file.filename().string() + " (" + std::to_string(bytes.size() / 1024) + " KB)");
}

PocketTtsVoiceData loadVoice(const std::filesystem::path& file) {
    const std::string bytes = FileManager::contents(file);
    const std::size_t n = bytes.size();
    const std::size_t count = n / 4;
    if (n < 4 || count % static_cast<std::size_t>(embeddingDim) != 0)
        fail("Invalid voice file size: " + std::to_string(n) + " bytes (not divisible by embedding dim " +
             std::to_string(embeddingDim) + ")");
    const auto frames = static_cast<int64_t>(count) / embeddingDim;
    if (frames > maxVoiceFrames)
        fail("Voice file too large: " + std::to_string(frames) + " frames (max " + std::to_string(maxVoiceFrames) + ")");
    std::vector<float> values(count);
    for (std::size_t i = 0; i < count; ++i) {
        uint32_t bits = 0;
        for (int b = 0; b < 4; ++b)
            bits |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i * 4 + static_cast<std::size_t>(b)])) << (8 * b);
        std::memcpy(&values[i], &bits, sizeof bits);
    }
    clonerLogger().info("Loaded voice from " + file.filename().string() + ": " + std::to_string(frames) + " frames (" +
                        std::to_string(n / 1024) + " KB)");
    return {std::move(values), frames, std::nullopt};
}

}  // namespace teglo::PocketTtsVoiceCloner
