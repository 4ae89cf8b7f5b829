#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/ChunkProcessor.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <mutex>

#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/Task.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrManager.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrManagerTokenProcessing.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/ChunkWindowDecoding.hpp"

namespace teglo {

namespace {

constexpr int64_t frameSamples = 1280;
constexpr int64_t modelInputSamples = 240000;
constexpr int64_t modelInputReserve = 160;
constexpr int64_t leastStartOverlap = 7680;
constexpr int64_t wideSearchFrames = 50;
constexpr int64_t narrowSearchFrames = 6;
constexpr float wideQuietShare = 0.05f;
constexpr float narrowQuietShare = 0.35f;
constexpr float loudBoundaryShare = 0.8f;
constexpr float speechEndRMS = 0.0005f;
constexpr float warmupSpeechRMS = 0.003f;
constexpr int64_t warmupInspectedSamples = 3200;
constexpr int64_t warmupBlockSamples = 320;

int64_t wholeFrames(int64_t samples) { return samples / frameSamples * frameSamples; }

bool isBlank(const std::string& text) { return text.find_first_not_of(" \t\n\r\v\f") == std::string::npos; }

}  // namespace

ChunkProcessor ChunkProcessor::over(std::shared_ptr<const AudioSampleSource> source) {
    ChunkProcessor processor;
    processor.totalSamples = source->sampleCount();
    processor.sampleSource = std::move(source);
    return processor;
}

// MARK: - Reading and measuring

std::vector<float> ChunkProcessor::read(int64_t offset, int64_t count) const {
    std::vector<float> buffer(static_cast<size_t>(std::max<int64_t>(count, 0)), 0.0f);
    if (count > 0) sampleSource->copySamples(buffer.data(), static_cast<int>(offset), static_cast<int>(count));
    return buffer;
}

float ChunkProcessor::meanSquare(int64_t from, int64_t to) const {
    if (to <= from) return 0;
    const std::vector<float> samples = read(from, to - from);
    float sum = 0;
    for (float s : samples) sum += s * s;
    return sum / static_cast<float>(samples.size());
}

// MARK: - Layout

ChunkProcessor::Layout ChunkProcessor::chunkLayout(bool melChunkContext, std::optional<AsrModelVersion> modelVersion) const {
    const int64_t context = melChunkContext ? melContextSamples : 0;
    int64_t chunk = modelInputSamples - context - modelInputReserve;
    if (chunk <= frameSamples) chunk = frameSamples;
    chunk = wholeFrames(chunk);
    const int64_t warmup =
        !melChunkContext && modelVersion && isV3Family(*modelVersion) ? noMelWarmupPrefixFrames * frameSamples : 0;
    return {chunk, strideSamples(chunk), context, warmup};
}

int64_t ChunkProcessor::strideSamples(int64_t chunkSamples) const {
    int64_t overlap = static_cast<int64_t>(overlapSeconds * 16000.0);
    overlap = wholeFrames(std::min(chunkSamples / 2, overlap));
    int64_t stride = chunkSamples - overlap;
    if (stride <= frameSamples) stride = frameSamples;
    return wholeFrames(stride);
}

int64_t ChunkProcessor::speechEndSamples() const {
    if (totalSamples < 1) return totalSamples;
    for (int64_t end = totalSamples;;) {
        const int64_t start = std::max<int64_t>(end - frameSamples, 0);
        if (std::sqrt(meanSquare(start, end)) >= speechEndRMS) return end;
        if (end <= frameSamples) return totalSamples;
        end = start;
    }
}

std::vector<ChunkProcessor::ChunkStartDecision> ChunkProcessor::regularChunkStarts(int64_t strideSamples) const {
    std::vector<ChunkStartDecision> starts{{0, false}};
    for (int64_t start = strideSamples; start < totalSamples; start += strideSamples) starts.push_back({start, false});
    return starts;
}

bool ChunkProcessor::shouldUseWarmupPrefix(int64_t position) const {
    for (int64_t offset = 0; offset < warmupInspectedSamples;) {
        const int64_t p = position + offset;
        if (p >= totalSamples) return true;
        int64_t block = std::min(totalSamples - p, warmupBlockSamples);
        block = std::min(block, 8000 - offset);
        if (block < 1) return true;
        if (std::sqrt(meanSquare(p, p + block)) >= warmupSpeechRMS) return true;
        offset += block;
    }
    return false;
}

float ChunkProcessor::boundaryEnergyScore(int64_t centre, int64_t halfWindowSamples) const {
    return meanSquare(std::max<int64_t>(centre - halfWindowSamples, 0), std::min(centre + halfWindowSamples, totalSamples));
}

std::vector<ChunkProcessor::ChunkStartDecision> ChunkProcessor::silenceAlignedChunkStarts(int64_t chunkSamples,
                                                                                          int64_t strideSamples,
                                                                                          bool canUseWarmupPrefix) const {
    std::vector<ChunkStartDecision> starts{{0, false}};
    if (strideSamples >= totalSamples) return starts;
    const int64_t lastFrame = (totalSamples - 1) / frameSamples;
    int64_t previous = 0;
    for (int64_t target = strideSamples; target < totalSamples; target += strideSamples) {
        const int64_t latest = previous + chunkSamples - leastStartOverlap;
        const int64_t earliest = previous + frameSamples;
        const int64_t targetFrame = target / frameSamples;
        const int64_t defaultStart = std::min(std::max(targetFrame * frameSamples, earliest), latest);

        struct Search {
            int64_t best = 0;
            float bestScore = 0;
            float median = 0;
            bool found = false;
        };
        auto search = [&](int64_t halfWidth) {
            Search result;
            std::vector<float> scores;
            for (int64_t frame = std::max<int64_t>(targetFrame - halfWidth, 1);
                 frame <= std::min(targetFrame + halfWidth, lastFrame); ++frame) {
                const int64_t position = frame * frameSamples;
                if (position <= previous || position > latest) continue;
                const float score = meanSquare(std::max<int64_t>(position - frameSamples, 0),
                                               std::min(position + frameSamples, totalSamples));
                scores.push_back(score);
                if (!result.found || score < result.bestScore) {
                    result.best = position;
                    result.bestScore = score;
                    result.found = true;
                }
            }
            if (result.found) {
                std::sort(scores.begin(), scores.end());
                result.median = scores[scores.size() / 2];
            }
            return result;
        };
        auto quiet = [](const Search& s, float share) {
            return s.median == 0 ? s.bestScore <= 0 : s.bestScore <= share * s.median;
        };

        int64_t chosen = defaultStart;
        bool warmup = false;
        const Search wide = search(wideSearchFrames);
        if (wide.found && quiet(wide, wideQuietShare)) {
            chosen = wide.best;
            if (canUseWarmupPrefix) {
                warmup = shouldUseWarmupPrefix(wide.best);
                const int64_t far = wide.best + chunkSamples - leastStartOverlap;
                if (wide.median > 0 && warmup && wide.best < defaultStart && far < totalSamples &&
                    boundaryEnergyScore(defaultStart, frameSamples) > loudBoundaryShare * wide.median &&
                    boundaryEnergyScore(far, frameSamples) > loudBoundaryShare * wide.median) {
                    chosen = defaultStart;
                    warmup = false;
                }
            }
        } else {
            const Search narrow = search(narrowSearchFrames);
            if (narrow.found && quiet(narrow, narrowQuietShare)) chosen = narrow.best;
        }
        const int64_t start = chosen > previous ? chosen : std::min(previous + strideSamples, totalSamples);
        starts.push_back({start, warmup});
        previous = start;
    }
    return starts;
}

// MARK: - The driver

std::vector<WindowToken> ChunkProcessor::enforceMonotonicTimestamps(std::vector<WindowToken> tokens) {
    for (size_t i = 1; i < tokens.size(); ++i) tokens[i].timestamp = std::max(tokens[i].timestamp, tokens[i - 1].timestamp);
    return tokens;
}

std::vector<WindowToken> windowTokens(const std::vector<int64_t>& ids, const std::vector<int64_t>& timestamps,
                                      const std::vector<float>& confidences, const std::vector<int64_t>& durations) {
    if (ids.size() != timestamps.size() || ids.size() != confidences.size())
        throw ASRError::processingFailed("Token, timestamp, and confidence arrays are misaligned");
    const bool haveDurations = durations.size() == ids.size();
    std::vector<WindowToken> tokens;
    tokens.reserve(ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
        tokens.push_back({ids[i], timestamps[i], confidences[i], haveDurations ? durations[i] : 0});
    return tokens;
}

double monotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

ASRResult transcriptionResult(const AsrManager& manager, const std::vector<int64_t>& ids,
                              const std::vector<int64_t>& timestamps, const std::vector<float>& confidences,
                              const std::vector<int64_t>& durations, int64_t sampleCount, double processingTime) {
    ASRResult result;
    result.processingTime = processingTime;
    result.text = manager.convertTokensToText(ids);
    result.tokenTimings =
        AsrTokenProcessing::createTokenTimings(ids, timestamps, confidences, durations, manager.vocabulary());
    result.confidence = AsrTokenProcessing::calculateConfidence(static_cast<int64_t>(ids.size()), isBlank(result.text),
                                                                confidences, manager.logger());
    result.duration = static_cast<double>(sampleCount) / static_cast<double>(manager.config().sampleRate);
    return result;
}

ASRResult makeLongAudioResult(const AsrManager& manager, const std::vector<WindowToken>& tokens, int64_t totalSamples,
                              double processingTime) {
    std::vector<int64_t> ids, timestamps, durations;
    std::vector<float> confidences;
    for (const WindowToken& token : tokens) {
        ids.push_back(token.token);
        timestamps.push_back(token.timestamp);
        confidences.push_back(token.confidence);
        durations.push_back(token.duration);
    }
    return transcriptionResult(manager, ids, timestamps, confidences, durations, totalSamples, processingTime);
}

ASRResult ChunkProcessor::process(AsrManager& manager, double startTime, const ProgressHandler& progressHandler,
                                  std::optional<Language> language, const std::stop_token& stop) const {
    const ASRConfig& config = manager.config();

    // The pool: the recogniser itself, then recognisers sharing its model objects.
    std::vector<AsrManager*> workers{&manager};
    std::vector<std::unique_ptr<AsrManager>> ownedWorkers;
    const int64_t poolSize = std::max<int64_t>(config.parallelChunkConcurrency, 1);
    for (int64_t i = 1; i < poolSize; ++i) {
        const std::optional<AsrModels> models = manager.asrModels();
        if (!models) {
            ownedWorkers.clear();
            workers = {&manager};
            break;
        }
        ownedWorkers.push_back(std::make_unique<AsrManager>(config, *models));
        workers.push_back(ownedWorkers.back().get());
        if (i + 1 == poolSize) logger.debug("ChunkProcessor using worker pool of size " + std::to_string(poolSize));
    }

    const std::optional<AsrModels> models = manager.asrModels();
    const std::optional<AsrModelVersion> version = models ? std::optional(models->version) : std::nullopt;
    const bool v3Family = version && isV3Family(*version);
    const bool melContext = manager.melChunkContext();
    const int layers = version == AsrModelVersion::tdtCtc110m ? 1 : 2;
    if (config.dualDecodeArbitration && !melContext && v3Family)
        return processWithDualDecodeArbitration(manager, workers, layers, modelInputSamples, startTime, progressHandler,
                                                language, stop);

    const Layout layout = chunkLayout(melContext, version);
    const std::vector<ChunkStartDecision> starts =
        !melContext && v3Family ? silenceAlignedChunkStarts(layout.chunkSamples, layout.strideSamples,
                                                            layout.warmupPrefixSamples > 0)
                                : regularChunkStarts(layout.strideSamples);
    const bool usesSpeechEnd = v3Family || version == AsrModelVersion::tdtJa;
    const int64_t speechEnd = usesSpeechEnd ? speechEndSamples() : totalSamples;

    struct TaskResult {
        int64_t index = 0;
        std::vector<WindowToken> tokens;
        size_t workerIndex = 0;
    };
    std::mutex finishedMutex;
    std::deque<TaskResult> finished;
    std::vector<std::optional<std::vector<WindowToken>>> slots;
    std::deque<size_t> freeWorkers;
    for (size_t i = 0; i < workers.size(); ++i) freeWorkers.push_back(i);
    int64_t inFlight = 0;

    daxel::TaskGroup group(stop);
    auto collectNextResult = [&] {
        if (inFlight == 0) return;
        group.waitForNextChild();
        TaskResult result;
        {
            std::lock_guard lock(finishedMutex);
            result = std::move(finished.front());
            finished.pop_front();
        }
        slots[static_cast<size_t>(result.index)] = std::move(result.tokens);
        freeWorkers.push_back(result.workerIndex);
        --inFlight;
    };

    ChunkStartDecision decision = starts.empty() ? ChunkStartDecision{} : starts.front();
    for (int64_t index = 0;;) {
        daxel::checkCancellation(stop);
        const int64_t start = decision.start;
        int64_t prefix = index > 0 && decision.useWarmupPrefix ? std::min(start, layout.warmupPrefixSamples) : 0;
        if (usesSpeechEnd && start >= 1 &&
            start + std::max(layout.chunkSamples - prefix, frameSamples) >= totalSamples) {
            const int64_t speechLeft = std::min(totalSamples, speechEnd) - start;
            if (speechLeft >= 1) {
                const int64_t lookBack = wholeFrames(layout.chunkSamples - speechLeft);
                if (lookBack >= 1) prefix = std::max(prefix, std::min(lookBack, wholeFrames(start)));
            }
        }
        const int64_t length = std::max(layout.chunkSamples - prefix, frameSamples);
        const int64_t rawEnd = start + length;
        int64_t end = std::min(rawEnd, totalSamples);
        if (start >= end) break;
        if (usesSpeechEnd && rawEnd >= totalSamples) {
            end = std::min(end, speechEnd);
            if (start >= end) break;
        }
        const int64_t leftContext = prefix == 0 && index > 0 ? layout.melContextSamples : 0;
        const int64_t bufferStart = start - std::max(leftContext, prefix);
        std::vector<float> buffer = read(bufferStart, end - bufferStart);

        if (freeWorkers.empty()) collectNextResult();
        size_t workerIndex = 0;
        if (!freeWorkers.empty()) {
            workerIndex = freeWorkers.front();
            freeWorkers.pop_front();
        }
        slots.emplace_back();
        AsrManager::WindowRequest request;
        request.originalLength = static_cast<int64_t>(buffer.size());
        request.actualAudioFrames = static_cast<int64_t>(
            std::ceil(static_cast<double>(static_cast<int64_t>(buffer.size()) - leftContext) / frameSamples));
        request.contextFrameAdjustment = leftContext / frameSamples;
        request.isLastChunk = rawEnd >= totalSamples;
        request.globalFrameOffset = (prefix > 0 ? bufferStart : start) / frameSamples;
        request.language = language;
        if (prefix > 0) {
            request.emitTokensAfterGlobalFrame = start / frameSamples;
            request.initialTimeIndexOverride = 0;
        }
        group.add([&, worker = workers[workerIndex], buffer = std::move(buffer), request, index,
                   workerIndex](std::stop_token token) mutable {
            const AsrManager::WindowResult window =
                decodeFreshWindow(*worker, std::move(buffer), layers, modelInputSamples, request, token);
            const TdtHypothesis& h = window.hypothesis;
            TaskResult result{index, {}, workerIndex};
            if (!h.ySequence.empty() && window.encoderSequenceLength != 0)
                result.tokens = windowTokens(h.ySequence, h.timestamps, h.tokenConfidences, h.tokenDurations);
            std::lock_guard lock(finishedMutex);
            finished.push_back(std::move(result));
        });
        ++inFlight;
        ++index;

        if (progressHandler && rawEnd < totalSamples)
            progressHandler(std::clamp(static_cast<double>(std::min(rawEnd, totalSamples)) /
                                           static_cast<double>(totalSamples),
                                       0.0, 1.0));
        if (rawEnd >= totalSamples) break;
        const ChunkStartDecision next = static_cast<size_t>(index) < starts.size()
                                            ? starts[static_cast<size_t>(index)]
                                            : ChunkStartDecision{start + layout.strideSamples, false};
        if (freeWorkers.empty() && inFlight > 0) collectNextResult();
        if (next.start >= totalSamples) break;
        decision = next;
    }
    while (inFlight > 0) {
        daxel::checkCancellation(stop);
        collectNextResult();
    }
    group.wait();

    std::vector<std::vector<WindowToken>> lists;
    for (auto& slot : slots)
        if (slot) lists.push_back(std::move(*slot));
    std::vector<WindowToken> tokens;
    if (lists.size() == 1) {
        tokens = enforceMonotonicTimestamps(std::move(lists.front()));
    } else if (lists.size() > 1) {
        const Vocabulary vocabulary = manager.vocabulary();
        const auto spliceSafe = spliceSafeTokenIds(vocabulary);
        const auto caseVariants = caseVariantCanonicalIds(vocabulary);
        tokens = std::move(lists.front());
        for (size_t i = 1; i < lists.size(); ++i) tokens = mergeChunks(tokens, lists[i], spliceSafe, caseVariants);
        tokens = collapseSeamWordDuplicates(enforceMonotonicTimestamps(std::move(tokens)), vocabulary);
        if (tokens.size() > 1 && config.seamGapRepair) {
            const float threshold = adaptiveSpeechRmsThreshold();
            tokens = repairSeamGaps(std::move(tokens), *workers.front(), layers, modelInputSamples,
                                    config.seamGapRepairMinGapSeconds, threshold, spliceSafeTokenIds(vocabulary),
                                    vocabulary, language, stop);
        }
    }
    return makeLongAudioResult(manager, tokens, totalSamples, monotonicSeconds() - startTime);
}

}  // namespace teglo
