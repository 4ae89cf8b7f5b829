#include "TegloAudio/TTS/ZivuvoDuz/Pipeline/ZivuvoDuzSynthesisTypes.hpp"

#include <mutex>

#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzConstants.hpp"

namespace teglo {

namespace {

using U = MLComputeUnits;

std::mutex& scriptedVersionMutex() {
    static std::mutex mutex;
    return mutex;
}

/// Holds a value only while a test scripts the version.
std::optional<std::optional<int>>& scriptedVersion() {
    static std::optional<std::optional<int>> version;
    return version;
}

int& scriptedMinorVersion() {
    static int minor = 0;
    return minor;
}

ZivuvoDuzComputeUnits splitUnits(U main, U noiseAndTail) {
    return {main, main, main, main, noiseAndTail, main, noiseAndTail};
}

}  // namespace

const std::vector<ZivuvoDuzStage>& allZivuvoDuzStages() {
    static const std::vector<ZivuvoDuzStage> all{ZivuvoDuzStage::albert,  ZivuvoDuzStage::postAlbert,
                                                 ZivuvoDuzStage::alignment, ZivuvoDuzStage::prosody,
                                                 ZivuvoDuzStage::noise,   ZivuvoDuzStage::vocoder,
                                                 ZivuvoDuzStage::tail};
    return all;
}

std::string_view bundleName(ZivuvoDuzStage stage) {
    switch (stage) {
        case ZivuvoDuzStage::albert: return ModelNames::ZivuvoDuz::albert;
        case ZivuvoDuzStage::postAlbert: return ModelNames::ZivuvoDuz::postAlbert;
        case ZivuvoDuzStage::alignment: return ModelNames::ZivuvoDuz::alignment;
        case ZivuvoDuzStage::prosody: return ModelNames::ZivuvoDuz::prosody;
        case ZivuvoDuzStage::noise: return ModelNames::ZivuvoDuz::noise;
        case ZivuvoDuzStage::vocoder: return ModelNames::ZivuvoDuz::vocoder;
        case ZivuvoDuzStage::tail: break;
    }
    return ModelNames::ZivuvoDuz::tail;
}

std::optional<int> operatingSystemMajorVersion() {
    std::lock_guard lock(scriptedVersionMutex());
    if (scriptedVersion()) return *scriptedVersion();
    return std::nullopt;  // Linux has no such platform version
}

std::optional<int> operatingSystemMinorVersion() {
    std::lock_guard lock(scriptedVersionMutex());
    if (scriptedVersion() && *scriptedVersion()) return scriptedMinorVersion();
    return std::nullopt;
}

ScopedOperatingSystemMajorVersion::ScopedOperatingSystemMajorVersion(std::optional<int> version, int minor) {
    std::lock_guard lock(scriptedVersionMutex());
    previous_ = scriptedVersion();
    previousMinor_ = scriptedMinorVersion();
    scriptedVersion() = version;
    scriptedMinorVersion() = minor;
}

ScopedOperatingSystemMajorVersion::~ScopedOperatingSystemMajorVersion() {
    std::lock_guard lock(scriptedVersionMutex());
    scriptedMinorVersion() = previousMinor_;
    if (previous_) scriptedVersion() = *previous_;
    else scriptedVersion().reset();
}

ZivuvoDuzComputeUnits ZivuvoDuzComputeUnits::defaultUnits() {
    const auto version = operatingSystemMajorVersion();
    return splitUnits(U::cpuAndNeuralEngine, version && *version < 27 ? U::cpuAndGPU : U::cpuOnly);
}
ZivuvoDuzComputeUnits ZivuvoDuzComputeUnits::allAne() { return splitUnits(U::cpuAndNeuralEngine, U::cpuAndNeuralEngine); }
ZivuvoDuzComputeUnits ZivuvoDuzComputeUnits::cpuAndGpu() { return splitUnits(U::cpuAndGPU, U::cpuAndGPU); }
ZivuvoDuzComputeUnits ZivuvoDuzComputeUnits::cpuOnly() { return splitUnits(U::cpuOnly, U::cpuOnly); }
ZivuvoDuzComputeUnits ZivuvoDuzComputeUnits::aneTailGpu() { return splitUnits(U::cpuAndNeuralEngine, U::cpuAndGPU); }
ZivuvoDuzComputeUnits ZivuvoDuzComputeUnits::aneTailCpu() { return splitUnits(U::cpuAndNeuralEngine, U::cpuOnly); }

ZivuvoDuzComputeUnits ZivuvoDuzComputeUnits::fromPreset(TtsComputeUnitPreset preset) {
    switch (preset) {
        case TtsComputeUnitPreset::allAne: return allAne();
        case TtsComputeUnitPreset::cpuAndGpu: return cpuAndGpu();
        case TtsComputeUnitPreset::cpuOnly: return cpuOnly();
        case TtsComputeUnitPreset::aneTailGpu: return aneTailGpu();
        case TtsComputeUnitPreset::default_: break;
    }
    return defaultUnits();
}

MLComputeUnits ZivuvoDuzComputeUnits::units(ZivuvoDuzStage stage) const {
    switch (stage) {
        case ZivuvoDuzStage::albert: return albert;
        case ZivuvoDuzStage::postAlbert: return postAlbert;
        case ZivuvoDuzStage::alignment: return alignment;
        case ZivuvoDuzStage::prosody: return prosody;
        case ZivuvoDuzStage::noise: return noise;
        case ZivuvoDuzStage::vocoder: return vocoder;
        case ZivuvoDuzStage::tail: break;
    }
    return tail;
}

double ZivuvoDuzStageTimings::totalMs() const {
    return albert + postAlbert + alignment + prosody + noise + vocoder + tail + nativeSource + decoder + generator;
}

ZivuvoDuzStageTimings& ZivuvoDuzStageTimings::operator+=(const ZivuvoDuzStageTimings& o) {
    albert += o.albert;
    postAlbert += o.postAlbert;
    alignment += o.alignment;
    prosody += o.prosody;
    noise += o.noise;
    vocoder += o.vocoder;
    tail += o.tail;
    nativeSource += o.nativeSource;
    decoder += o.decoder;
    generator += o.generator;
    return *this;
}

ZivuvoDuzSynthesisResult::ZivuvoDuzSynthesisResult(std::vector<float> samples_, int64_t sampleRate_,
                                                   int64_t encoderTokens_, int64_t acousticFrames_,
                                                   ZivuvoDuzStageTimings timings_, std::vector<int32_t> inputIds_,
                                                   std::vector<int32_t> predictedDurations_,
                                                   std::optional<std::string> normalizedText_, std::string phonemes_,
                                                   bool usedFastVocoder_)
    : samples(std::move(samples_)),
      sampleRate(sampleRate_),
      encoderTokens(encoderTokens_),
      acousticFrames(acousticFrames_),
      inputIds(std::move(inputIds_)),
      predictedDurations(std::move(predictedDurations_)),
      normalizedText(std::move(normalizedText_)),
      phonemes(std::move(phonemes_)),
      timings(timings_),
      usedFastVocoder(usedFastVocoder_) {}

double ZivuvoDuzSynthesisResult::durationSeconds() const {
    return static_cast<double>(samples.size()) / static_cast<double>(sampleRate);
}

ZivuvoDuzSynthesisResult ZivuvoDuzSynthesisResult::concatenating(const std::vector<ZivuvoDuzSynthesisResult>& results) {
    ZivuvoDuzSynthesisResult joined;
    joined.sampleRate = results.empty() ? ZivuvoDuzConstants::sampleRate : results.front().sampleRate;
    joined.usedFastVocoder = !results.empty();
    size_t samples = 0, ids = 0, durations = 0;
    for (const auto& r : results) {
        samples += r.samples.size();
        ids += r.inputIds.size();
        durations += r.predictedDurations.size();
    }
    joined.samples.reserve(samples);
    joined.inputIds.reserve(ids);
    joined.predictedDurations.reserve(durations);
    for (const auto& r : results) {
        joined.samples.insert(joined.samples.end(), r.samples.begin(), r.samples.end());
        joined.inputIds.insert(joined.inputIds.end(), r.inputIds.begin(), r.inputIds.end());
        joined.predictedDurations.insert(joined.predictedDurations.end(), r.predictedDurations.begin(),
                                         r.predictedDurations.end());
        joined.encoderTokens += r.encoderTokens;
        joined.acousticFrames += r.acousticFrames;
        joined.timings += r.timings;
        joined.usedFastVocoder = joined.usedFastVocoder && r.usedFastVocoder;
    }
    return joined;
}

}  // namespace teglo
