#include "TegloAudio/Shared/AudioMelFeatures.hpp"

#include <algorithm>
#include <cmath>

#include "TegloPlatform/Accelerate/VectorOps.hpp"

namespace teglo {

namespace {
constexpr float kTwoPi = 6.2831855f;
constexpr float kMelLinearStep = 66.666664f;  // 200 / 3
constexpr float kMelLogStart = 15.000001f;    // 1000 / (200 / 3)
constexpr float kMelLogStep = 0.068751775f;   // ln(6.4) / 27
}  // namespace

std::vector<float> AudioMelSpectrogram::hannWindow(int length, bool periodic) {
    if (length <= 0) return {};
    const float d = static_cast<float>(periodic ? length : length - 1);
    std::vector<float> w(static_cast<size_t>(length));
    for (int n = 0; n < length; ++n) w[size_t(n)] = 0.5f * (1.0f - std::cos(kTwoPi * static_cast<float>(n) / d));
    return w;
}

float AudioMelSpectrogram::hzToMel(float hz) {
    return hz < 1000.0f ? hz / kMelLinearStep : kMelLogStart + std::log(hz / 1000.0f) / kMelLogStep;
}

float AudioMelSpectrogram::melToHz(float mel) {
    return mel < kMelLogStart ? kMelLinearStep * mel : 1000.0f * std::exp((mel - kMelLogStart) * kMelLogStep);
}

std::vector<std::vector<float>> AudioMelSpectrogram::melFilterbank(int nFFT, int nMels, int sampleRate, float fMin,
                                                                   float fMax) {
    const int bins = nFFT / 2 + 1;
    const float melMin = hzToMel(fMin), melMax = hzToMel(fMax);
    std::vector<float> edges(size_t(nMels) + 2);
    for (int i = 0; i < nMels + 2; ++i)
        edges[size_t(i)] = melToHz(melMin + ((melMax - melMin) * static_cast<float>(i)) / static_cast<float>(nMels + 1));
    std::vector<float> freqs(size_t(std::max(bins, 0)));
    for (int k = 0; k < bins; ++k)
        freqs[size_t(k)] = (static_cast<float>(sampleRate) * static_cast<float>(k)) / static_cast<float>(nFFT);
    std::vector<std::vector<float>> bank(size_t(nMels), std::vector<float>(freqs.size(), 0.0f));
    for (int i = 0; i < nMels; ++i) {
        const float lower = edges[size_t(i)], centre = edges[size_t(i) + 1], upper = edges[size_t(i) + 2];
        const float norm = 2.0f / (upper - lower);
        for (size_t k = 0; k < freqs.size(); ++k) {
            const float f = freqs[k];
            if (lower <= f && f < centre)
                bank[size_t(i)][k] = (norm * (f - lower)) / (centre - lower);
            else if (centre <= f && f <= upper)
                bank[size_t(i)][k] = (norm * (upper - f)) / (upper - centre);
        }
    }
    return bank;
}

AudioMelSpectrogram::AudioMelSpectrogram(int sampleRate, int nMels, int nFFT, int hopLength, int winLength,
                                         float preemph, int padTo, float logFloor, LogFloorMode logFloorMode,
                                         bool windowPeriodic)
    : sampleRate_(sampleRate), nFFT_(nFFT), hopLength_(hopLength), winLength_(winLength), fMin_(0),
      fMax_(static_cast<float>(sampleRate) * 0.5f), preemph_(preemph), logFloor_(logFloor),
      logFloorMode_(logFloorMode), nMels_(nMels), padTo_(padTo < 2 ? 1 : padTo), windowPeriodic_(windowPeriodic) {
    hannWindow_ = hannWindow(winLength_, windowPeriodic_);
    melFilterbank_ = melFilterbank(nFFT_, nMels_, sampleRate_, fMin_, fMax_);
    for (const auto& row : melFilterbank_) {
        melFilterbankFlat_.insert(melFilterbankFlat_.end(), row.begin(), row.end());
        size_t first = 0, end = row.size();
        while (first < end && row[first] == 0.0f) ++first;
        while (end > first && row[end - 1] == 0.0f) --end;
        bandBins_.emplace_back(first, end);
    }
    fftSetup_ = RealDFTSetup::makeForward(static_cast<size_t>(std::max(nFFT_, 0)));
    const size_t n = size_t(std::max(nFFT_, 0)), bins = size_t(nFFT_ / 2 + 1);
    powerSpectrum_.assign(bins, 0);
    frame_.assign(n, 0);
}

AudioMelSpectrogram::~AudioMelSpectrogram() = default;

float AudioMelSpectrogram::compress(float x) const {
    if (logFloorMode_ == LogFloorMode::additive) return std::log(x + logFloor_);
    return x <= logFloor_ ? std::log(logFloor_) : std::log(x);
}

AudioMelSpectrogram::Batch AudioMelSpectrogram::compute(std::span<const float> audio) const {
    const int n = static_cast<int>(audio.size());
    const int frames = (n - winLength_) / hopLength_ + 1;
    if (frames <= 0) return {};
    const size_t bins = size_t(nFFT_ / 2 + 1);
    Batch out;
    out.mel.assign(1, std::vector<std::vector<float>>(size_t(nMels_), std::vector<float>(size_t(frames), 0.0f)));
    out.melLength = frames;
    const size_t length = size_t(nFFT_);
    std::vector<float> buffer(length), power(bins), energies(static_cast<size_t>(nMels_));
    DFTSetup::Scratch scratch;
    for (int t = 0; t < frames; ++t) {
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        for (int j = 0; j < winLength_ && j < nFFT_; ++j) {
            const int at = t * hopLength_ + j;
            if (at < n) buffer[size_t(j)] = audio[size_t(at)] * hannWindow_[size_t(j)];
        }
        bandEnergies(buffer.data(), power.data(), energies.data(), scratch);
        for (int m = 0; m < nMels_; ++m) out.mel[0][size_t(m)][size_t(t)] = compress(energies[size_t(m)]);
    }
    return out;
}

void AudioMelSpectrogram::bandEnergies(const float* frame, float* power, float* energies,
                                       DFTSetup::Scratch& scratch) const {
    const size_t bins = size_t(nFFT_ / 2 + 1);
    if (fftSetup_) {
        fftSetup_->powerSpectrum(frame, power, scratch);
    } else {
        std::fill(power, power + bins, 0.0f);
    }
    // The bands are triangles a few bins wide: only their non-zero weights are summed.
    for (size_t m = 0; m < bandBins_.size(); ++m) {
        const float* weights = melFilterbankFlat_.data() + m * bins;
        float energy = 0;
        for (size_t k = bandBins_[m].first; k < bandBins_[m].second; ++k) energy += weights[k] * power[k];
        energies[m] = energy;
    }
}

void AudioMelSpectrogram::preEmphasise(std::span<const float> audio, float last, std::vector<float>& padded,
                                       size_t pad) const {
    if (preemph_ == 0.0f) {
        std::copy(audio.begin(), audio.end(), padded.begin() + static_cast<std::ptrdiff_t>(pad));
        return;
    }
    padded[pad] = audio[0] - preemph_ * last;
    if (audio.size() > 1)
        vector::scalarMultiplyAdd(audio.data(), -preemph_, audio.data() + 1, padded.data() + pad + 1, audio.size() - 1);
}

void AudioMelSpectrogram::frameEnergies(const std::vector<float>& padded, int t, std::vector<float>& energies) {
    const int p = static_cast<int>(padded.size());
    const int offset = (nFFT_ - winLength_) / 2;
    std::fill(frame_.begin(), frame_.end(), 0.0f);
    const int start = t * hopLength_ + offset;
    const int count = std::min(p - start, winLength_);
    if (count > 0) vector::multiply(padded.data() + start, hannWindow_.data(), frame_.data() + offset, size_t(count));
    bandEnergies(frame_.data(), powerSpectrum_.data(), energies.data(), scratch_);
}

AudioMelSpectrogram::Flat AudioMelSpectrogram::computeFlat(std::span<const float> audio, float lastAudioSample) {
    return flatFeatures(audio, lastAudioSample, PaddingMode::center, std::nullopt, false);
}

AudioMelSpectrogram::Flat AudioMelSpectrogram::computeFlatTransposed(std::span<const float> audio,
                                                                     float lastAudioSample, PaddingMode paddingMode,
                                                                     std::optional<int> expectedFrameCount) {
    return flatFeatures(audio, lastAudioSample, paddingMode, expectedFrameCount, true);
}

AudioMelSpectrogram::Flat AudioMelSpectrogram::flatFeatures(std::span<const float> audio, float lastAudioSample,
                                                            PaddingMode paddingMode,
                                                            std::optional<int> expectedFrameCount, bool frameMajor) {
    const int n = static_cast<int>(audio.size());
    const int natural = paddingMode == PaddingMode::prePadded
                            ? std::max(0, (n - nFFT_) / hopLength_ + 1)
                            : (n + 2 * (nFFT_ / 2) - winLength_) / hopLength_ + 1;
    const int frames = expectedFrameCount.value_or(natural);
    if (frames < 1 || audio.empty()) return {std::vector<float>(size_t(nMels_), 0.0f), 0, 1};
    const int padded_frames = ((frames - 1) / padTo_ + 1) * padTo_;
    const int pad = paddingMode == PaddingMode::prePadded ? 0 : nFFT_ / 2;
    std::vector<float> padded(size_t(n + 2 * pad), 0.0f);
    preEmphasise(audio, lastAudioSample, padded, size_t(pad));
    std::vector<float> out(size_t(nMels_) * size_t(padded_frames), 0.0f);
    std::vector<float> energies(static_cast<size_t>(nMels_));
    for (int t = 0; t < frames; ++t) {
        frameEnergies(padded, t, energies);
        for (int m = 0; m < nMels_; ++m) {
            const size_t at = frameMajor ? size_t(t) * size_t(nMels_) + size_t(m) : size_t(m) * size_t(padded_frames) + size_t(t);
            out[at] = compress(energies[size_t(m)]);
        }
    }
    return {std::move(out), frames, padded_frames};
}

}  // namespace teglo
