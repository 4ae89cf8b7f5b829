#include "TegloAudio/Diarizer/Nemotron3/Nemotron3Diarizer.hpp"

#include <algorithm>
#include <chrono>

#include "TegloAudio/Shared/AudioMelFeatures.hpp"

namespace teglo {

namespace {
constexpr int64_t kHop = 160, kSpan = 512, kWindow = 400;
constexpr int64_t kSub = Nemotron3Config::subsamplingFactor;
constexpr int64_t kSpeakers = Nemotron3Config::numSpeakers;
constexpr float kLogFloor = 5.9604645e-8f;

std::unique_ptr<AudioMelSpectrogram> nemotron3Mel(float preemph) {
    return std::make_unique<AudioMelSpectrogram>(16000, 128, 512, 160, 400, preemph, 1, kLogFloor,
                                                 AudioMelSpectrogram::LogFloorMode::additive, false);
}

double nemotron3Elapsed(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// Frames [from, to) of `frames` (whose first is frame `first`), zero-padded to `capacity` frames.
std::vector<float> nemotron3Window(const std::vector<float>& frames, int64_t first, int64_t from, int64_t to,
                                   int64_t capacity) {
    const int64_t bands = Nemotron3Config::melFeatures;
    std::vector<float> out(static_cast<size_t>(capacity * bands), 0.0f);
    const int64_t count = std::min(to - from, capacity);
    if (count > 0)
        std::copy(frames.begin() + (from - first) * bands, frames.begin() + (from - first + count) * bands, out.begin());
    return out;
}
}  // namespace

Nemotron3StreamingFrontend::Nemotron3StreamingFrontend(Nemotron3Config config)
    : config_(std::move(config)), mel_(nemotron3Mel(0.0f)) {}
Nemotron3StreamingFrontend::~Nemotron3StreamingFrontend() = default;
Nemotron3StreamingFrontend::Nemotron3StreamingFrontend(Nemotron3StreamingFrontend&&) noexcept = default;
Nemotron3StreamingFrontend& Nemotron3StreamingFrontend::operator=(Nemotron3StreamingFrontend&&) noexcept = default;

void Nemotron3StreamingFrontend::append(std::span<const float> samples) {
    audio_.insert(audio_.end(), samples.begin(), samples.end());
    samplesReceived_ += static_cast<int64_t>(samples.size());
}

void Nemotron3StreamingFrontend::reset() {
    audio_.clear();
    melCache_.clear();
    audioStart_ = samplesReceived_ = melCacheStart_ = melFramesComputed_ = nextCoreMel_ = 0;
}

void Nemotron3StreamingFrontend::computeMel(bool final) {
    const int64_t s = samplesReceived_;
    const int64_t available = final ? (s < 1 ? 0 : (s + kSpan - kWindow) / kHop + 1) : (s < kSpan / 2 ? 0 : (s - kSpan / 2) / kHop + 1);
    if (available <= melFramesComputed_) return;
    const int64_t bufferStart = kHop * melFramesComputed_ - kSpan / 2;
    const int64_t bufferEnd = kHop * (available - 1) + kSpan / 2;
    std::vector<float> buffer(static_cast<size_t>(bufferEnd - bufferStart), 0.0f);
    for (int64_t n = std::max<int64_t>(bufferStart, 0); n < std::min(bufferEnd, s); ++n) {
        const float x = audio_[static_cast<size_t>(n - audioStart_)];
        buffer[static_cast<size_t>(n - bufferStart)] = n == 0 ? x : x - preemph * audio_[static_cast<size_t>(n - 1 - audioStart_)];
    }
    const int64_t frames = available - melFramesComputed_;
    const auto flat = mel_->computeFlatTransposed(buffer, 0, AudioMelSpectrogram::PaddingMode::prePadded,
                                                  static_cast<int>(frames));
    melCache_.insert(melCache_.end(), flat.mel.begin(), flat.mel.begin() + frames * config_.melFeatures);
    melFramesComputed_ = available;
    // Keep from the next frame's span, less the one sample its pre-emphasis reads.
    const int64_t keepFrom = std::max<int64_t>(0, kHop * available - kSpan / 2 - 1);
    if (keepFrom > audioStart_) {
        const int64_t drop = std::min<int64_t>(keepFrom - audioStart_, static_cast<int64_t>(audio_.size()));
        audio_.erase(audio_.begin(), audio_.begin() + drop);
        audioStart_ += drop;
    }
}

std::optional<Nemotron3StreamingFrontend::Chunk> Nemotron3StreamingFrontend::nextChunk(bool final) {
    computeMel(final);
    const int64_t lcMel = kSub * config_.chunkLeftContext, rcMel = kSub * config_.chunkRightContext;
    const int64_t c = nextCoreMel_, h = melFramesComputed_;
    int64_t coreEnd = c + kSub * config_.chunkLen;
    if (final ? c >= h : h < coreEnd + rcMel) return std::nullopt;
    coreEnd = std::min(coreEnd, h);
    Chunk chunk;
    chunk.rightOffset = std::min(h - coreEnd, rcMel);
    chunk.leftOffset = std::min(c, lcMel);
    const int64_t from = c - chunk.leftOffset, to = coreEnd + chunk.rightOffset;
    chunk.length = to - from;
    chunk.features = nemotron3Window(melCache_, melCacheStart_, from, to, config_.chunkMelFrames());
    nextCoreMel_ = coreEnd;
    const int64_t release = coreEnd - lcMel;
    if (release > melCacheStart_) {
        melCache_.erase(melCache_.begin(), melCache_.begin() + (release - melCacheStart_) * config_.melFeatures);
        melCacheStart_ = release;
    }
    return chunk;
}

Nemotron3FeatureLoader::Nemotron3FeatureLoader(const Nemotron3Config& config, std::vector<float> frames, int64_t frameCount)
    : lcMel(kSub * config.chunkLeftContext), rcMel(kSub * config.chunkRightContext), coreMel(kSub * config.chunkLen),
      melFeatures(config.melFeatures), capacityMel(config.chunkMelFrames()), featSeq(std::move(frames)),
      featLength(frameCount), featSeqLength(frameCount) {}

std::optional<Nemotron3StreamingFrontend::Chunk> Nemotron3FeatureLoader::next() {
    if (startFeat >= featLength) return std::nullopt;
    const int64_t coreEnd = std::min(featLength, startFeat + coreMel);
    Nemotron3StreamingFrontend::Chunk chunk;
    chunk.leftOffset = std::min(startFeat, lcMel);
    chunk.rightOffset = std::min(featLength - coreEnd, rcMel);
    const int64_t from = startFeat - chunk.leftOffset, to = coreEnd + chunk.rightOffset;
    chunk.features = nemotron3Window(featSeq, 0, from, to, capacityMel);
    chunk.length = std::max<int64_t>(0, std::min(to - from, featSeqLength - startFeat + chunk.leftOffset));
    startFeat = coreEnd;
    return chunk;
}

Nemotron3Diarizer::Nemotron3Diarizer(Nemotron3Config config, Nemotron3Models models)
    : config_(config), models_(std::move(models)), updater_(config_, models_.silenceEmbedding), state_(config_),
      frontend_(config_) {}

void Nemotron3Diarizer::reset() {
    state_ = Nemotron3StreamingState(config_);
    frontend_.reset();
    streamFinished_ = false;
    warnedLateAudio_ = false;
    streamedFrameCount_ = 0;
}

void Nemotron3Diarizer::appendAudio(std::span<const float> samples) {
    if (streamFinished_) {
        if (!warnedLateAudio_) {
            logger_.warning("Audio appended after finishStream is ignored; call reset() to start a new stream");
            warnedLateAudio_ = true;
        }
        return;
    }
    frontend_.append(samples);
}

Nemotron3ChunkResult Nemotron3Diarizer::runChunk(std::span<const float> features, int64_t length, int64_t leftOffset,
                                                 int64_t rightOffset, Timings* timings) {
    const auto start = std::chrono::steady_clock::now();
    const auto out = config_.splitGraph ? models_.runSplit(features, length, state_, config_)
                                        : models_.run(features, length, state_, config_);
    const int64_t lc = (leftOffset + kSub / 2) / kSub;
    const int64_t rc = (rightOffset + kSub - 1) / kSub;
    const auto updateStart = std::chrono::steady_clock::now();
    auto result = updater_.update(state_, out.chunkEmbeddings, out.chunkLength, out.predictions, out.highResPredictions, lc, rc);
    if (timings) {
        timings->inference += std::chrono::duration<double>(updateStart - start).count();
        timings->inputPrep += out.inputPrepSeconds;
        timings->predict += out.predictSeconds;
        timings->readback += out.readbackSeconds;
        timings->update += nemotron3Elapsed(updateStart);
    }
    return result;
}

Nemotron3ChunkResult Nemotron3Diarizer::step(std::span<const float> chunkFeatures, int64_t chunkMelLength,
                                             int64_t leftOffsetMel, int64_t rightOffsetMel) {
    return runChunk(chunkFeatures, chunkMelLength, leftOffsetMel, rightOffsetMel);
}

std::vector<Nemotron3ChunkResult> Nemotron3Diarizer::runChunks(bool final) {
    std::vector<Nemotron3ChunkResult> results;
    while (auto chunk = frontend_.nextChunk(final)) {
        auto result = runChunk(chunk->features, chunk->length, chunk->leftOffset, chunk->rightOffset);
        if (final) {
            const int64_t cap = std::max<int64_t>(0, frontend_.melFramesComputed() - streamedFrameCount_);
            if (result.frameCount > cap) {
                result.frameCount = cap;
                result.probabilities.resize(static_cast<size_t>(cap * kSpeakers));
            }
        }
        streamedFrameCount_ += result.frameCount;
        results.push_back(std::move(result));
    }
    return results;
}

std::vector<Nemotron3ChunkResult> Nemotron3Diarizer::processBufferedAudio() { return runChunks(false); }

std::vector<Nemotron3ChunkResult> Nemotron3Diarizer::finishStream() {
    if (streamFinished_) return {};
    streamFinished_ = true;
    return runChunks(true);
}

std::pair<std::vector<float>, int64_t> Nemotron3Diarizer::processComplete(std::span<const float> samples,
                                                                          std::optional<std::vector<bool>> speechMask) {
    reset();
    const auto total = std::chrono::steady_clock::now();
    PipelineProfile profile;
    auto start = std::chrono::steady_clock::now();
    auto mel = nemotron3Mel(AudioMelSpectrogram::defaultPreemph);
    auto flat = mel->computeFlatTransposed(samples, 0, AudioMelSpectrogram::PaddingMode::center);
    const int64_t n = samples.empty() ? 0 : flat.melLength;
    flat.mel.resize(static_cast<size_t>(n * config_.melFeatures));
    profile.melSeconds = nemotron3Elapsed(start);

    Nemotron3FeatureLoader loader(config_, std::move(flat.mel), n);
    std::vector<float> probabilities;
    Timings timings;
    while (true) {
        start = std::chrono::steady_clock::now();
        const int64_t coreStart = loader.startFeat;
        auto chunk = loader.next();
        profile.chunkSliceSeconds += nemotron3Elapsed(start);
        if (!chunk) break;
        const int64_t coreEnd = loader.startFeat;
        if (speechMask) {
            bool speech = false;
            for (int64_t i = coreStart; i < std::min<int64_t>(coreEnd, static_cast<int64_t>(speechMask->size())); ++i)
                speech = speech || (*speechMask)[static_cast<size_t>(i)];
            if (!speech) {
                const int64_t lc = (chunk->leftOffset + kSub / 2) / kSub;
                const int64_t rc = (chunk->rightOffset + kSub - 1) / kSub;
                const int64_t coreFrames = std::min(std::max<int64_t>(0, (chunk->length + kSub - 1) / kSub - lc),
                                                    config_.chunkEncFrames() - lc - rc);
                probabilities.insert(probabilities.end(), static_cast<size_t>(Nemotron3Config::upsampleFactor * coreFrames * kSpeakers), 0.0f);
                ++profile.skippedChunks;
                continue;
            }
        }
        auto result = runChunk(chunk->features, chunk->length, chunk->leftOffset, chunk->rightOffset, &timings);
        start = std::chrono::steady_clock::now();
        probabilities.insert(probabilities.end(), result.probabilities.begin(), result.probabilities.end());
        profile.outputAppendSeconds += nemotron3Elapsed(start);
        ++profile.chunkCount;
    }
    const int64_t frames = std::min(static_cast<int64_t>(probabilities.size()) / kSpeakers, n);
    probabilities.resize(static_cast<size_t>(frames * kSpeakers));
    profile.inferenceSeconds = timings.inference;
    profile.inputPrepSeconds = timings.inputPrep;
    profile.predictSeconds = timings.predict;
    profile.readbackSeconds = timings.readback;
    profile.stateUpdateSeconds = timings.update;
    profile.totalSeconds = nemotron3Elapsed(total);
    lastProfile_ = profile;
    return {std::move(probabilities), frames};
}

std::vector<Nemotron3Segment> Nemotron3Diarizer::segments(std::span<const float> probabilities, int64_t frameCount,
                                                          int64_t numSpeakers, float threshold, float frameSeconds,
                                                          float minDuration) {
    std::vector<Nemotron3Segment> out;
    for (int64_t s = 0; s < numSpeakers; ++s) {
        std::optional<int64_t> start;
        for (int64_t t = 0; t <= frameCount; ++t) {
            const bool active = t < frameCount && probabilities[static_cast<size_t>(t * numSpeakers + s)] > threshold;
            if (active && !start) start = t;
            if (!active && start) {
                if (frameSeconds * static_cast<float>(t - *start) >= minDuration)
                    out.push_back({s, frameSeconds * static_cast<float>(*start), frameSeconds * static_cast<float>(t)});
                start.reset();
            }
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.startSeconds < b.startSeconds; });
    return out;
}

}  // namespace teglo
