#include "TegloAudio/Diarizer/LS-EEND/LSEENDFeatureProvider.hpp"

#include <algorithm>

#include "TegloAudio/Shared/AudioMelFeatures.hpp"

namespace teglo {

namespace {

StreamingChunkQueue makeMelQueue(const LSEENDMetadata& m) {
    return StreamingChunkQueue(m.subsampling * m.chunkSize, m.contextSize, m.contextSize - m.subsampling + 1, m.nMels);
}

StreamingChunkQueue makeAudioQueue(const LSEENDMetadata& m) {
    const int64_t half = m.nFFT() / 2;
    return StreamingChunkQueue(m.hopLength * m.subsampling * m.chunkSize, half, half - m.hopLength, 1);
}

std::vector<float> makeDecoderMask(const LSEENDMetadata& m) {
    std::vector<float> mask(static_cast<size_t>(m.convDelay), 0.0f);
    mask.insert(mask.end(), static_cast<size_t>(m.chunkSize), 1.0f);
    return mask;
}

}  // namespace

LSEENDFeatureProvider::LSEENDFeatureProvider(const LSEENDMetadata& m, std::optional<Snapshot> snapshot)
    : melSpectrogram_(std::make_unique<AudioMelSpectrogram>(
          static_cast<int>(m.sampleRate), static_cast<int>(m.nMels), static_cast<int>(m.nFFT()),
          static_cast<int>(m.hopLength), static_cast<int>(m.winLength), 0.0f, 1, 1e-10f,
          AudioMelSpectrogram::LogFloorMode::clamped, true)),
      converter_(static_cast<double>(m.sampleRate), false),
      melQueue_(snapshot ? snapshot->melQueue : makeMelQueue(m)),
      audioQueue_(snapshot ? snapshot->audioQueue : makeAudioQueue(m)),
      cmnMean_(snapshot ? snapshot->cmnMean : std::vector<float>(static_cast<size_t>(m.nMels), 0.0f)),
      cmnCount_(snapshot ? snapshot->cmnCount : 0),
      decoderMaskEnd_(snapshot ? snapshot->decoderMaskEnd : 0),
      decoderMask_(makeDecoderMask(m)),
      flushSampleCount_(m.hopLength * (m.contextSize + m.convDelay * m.subsampling) + m.nFFT() / 2),
      chunkFrames_(m.chunkSize),
      nMels_(m.nMels) {
    input_ = std::make_unique<LSEENDInput>(m, snapshot ? std::optional<LSEENDState>(snapshot->state) : std::nullopt);
}

LSEENDFeatureProvider::~LSEENDFeatureProvider() = default;

int64_t LSEENDFeatureProvider::readyChunks() const {
    const std::lock_guard guard(lock_);
    return melQueue_.readyChunks();
}

void LSEENDFeatureProvider::enqueueAudio(std::span<const float> samples, std::optional<double> sampleRate,
                                         bool eagerPreprocessing) {
    const std::lock_guard guard(lock_);
    if (!sampleRate) {
        audioQueue_.append(samples);
    } else if (!samples.empty()) {
        if (*sampleRate != converter_.targetFormat().sampleRate)
            audioQueue_.append(converter_.resample(samples, *sampleRate));
        else
            audioQueue_.append(samples);
    }
    if (eagerPreprocessing) processAudioQueue();
}

int64_t LSEENDFeatureProvider::enqueueAudioFile(const std::filesystem::path& path) {
    const auto samples = converter_.resampleAudioFile(path.string());
    const std::lock_guard guard(lock_);
    audioQueue_.append(samples);
    processAudioQueue();
    return static_cast<int64_t>(samples.size());
}

void LSEENDFeatureProvider::processAudioQueue() {
    const auto window = audioQueue_.popAllChunks();
    if (!window) return;
    auto features = melSpectrogram_->computeFlatTransposed(*window, 0, AudioMelSpectrogram::PaddingMode::prePadded);
    const size_t bands = static_cast<size_t>(nMels_);
    const size_t frames = static_cast<size_t>(features.melLength);
    float* values = features.mel.data();
    for (size_t f = 0; f < frames; ++f) {
        float* frame = values + f * bands;
        cmnCount_ += 1;
        const float w = 1.0f / static_cast<float>(cmnCount_);
        for (size_t b = 0; b < bands; ++b) {
            const float scaled = frame[b] * log10Scale;
            cmnMean_[b] += w * (scaled - cmnMean_[b]);
            frame[b] = scaled - cmnMean_[b];
        }
    }
    melQueue_.append(std::span<const float>(values, frames * bands));
}

LSEENDInput* LSEENDFeatureProvider::emitNextChunk() {
    const std::lock_guard guard(lock_);
    processAudioQueue();
    const auto chunk = melQueue_.popNextChunk();
    if (!chunk) return nullptr;
    const int64_t maskLength = static_cast<int64_t>(decoderMask_.size());
    const int64_t end = std::min(maskLength, decoderMaskEnd_ + chunkFrames_);
    decoderMaskEnd_ = end;
    const int64_t start = end - chunkFrames_;
    const int64_t warmup = std::min(chunkFrames_, maskLength - end);
    const std::span<const float> mask(decoderMask_.data() + start, static_cast<size_t>(chunkFrames_));
    input_->loadInputs(*chunk, mask, warmup);
    return input_.get();
}

void LSEENDFeatureProvider::drainRightContextWithSilence(bool flush) {
    const std::lock_guard guard(lock_);
    audioQueue_.append(flushSampleCount_, 0.0f);
    const int64_t chunk = audioQueue_.chunkFloats();
    if (chunk > 0) {
        const int64_t r = std::max<int64_t>(0, audioQueue_.unreadFloats() - audioQueue_.contextFloats()) % chunk;
        const int64_t pad = (chunk - r) % chunk;
        audioQueue_.append(pad, 0.0f);
    }
    if (flush) processAudioQueue();
}

LSEENDFeatureProvider::Snapshot LSEENDFeatureProvider::takeSnapshot() const {
    const std::lock_guard guard(lock_);
    return Snapshot{input_->state().copy(), melQueue_, audioQueue_, cmnMean_, cmnCount_, decoderMaskEnd_};
}

void LSEENDFeatureProvider::rollback(Snapshot snapshot, bool keepingState) {
    const std::lock_guard guard(lock_);
    if (!keepingState) input_->setState(std::move(snapshot.state));
    melQueue_ = std::move(snapshot.melQueue);
    audioQueue_ = std::move(snapshot.audioQueue);
    cmnMean_ = std::move(snapshot.cmnMean);
    cmnCount_ = snapshot.cmnCount;
    decoderMaskEnd_ = snapshot.decoderMaskEnd;
}

void LSEENDFeatureProvider::reset() {
    const std::lock_guard guard(lock_);
    std::fill(cmnMean_.begin(), cmnMean_.end(), 0.0f);
    cmnCount_ = 0;
    decoderMaskEnd_ = 0;
    melQueue_.reset();
    audioQueue_.reset();
    input_->resetState();
}

StreamingChunkQueue LSEENDFeatureProvider::audioQueue() const {
    const std::lock_guard guard(lock_);
    return audioQueue_;
}

StreamingChunkQueue LSEENDFeatureProvider::melQueue() const {
    const std::lock_guard guard(lock_);
    return melQueue_;
}

std::vector<float> LSEENDFeatureProvider::cmnMean() const {
    const std::lock_guard guard(lock_);
    return cmnMean_;
}

}  // namespace teglo
