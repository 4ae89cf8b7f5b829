#include "TegloAudio/TTS/LuxTts/LuxTtsManager.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "DaxelCore/Support/Cancellation.hpp"
#include "TegloAudio/Shared/AudioConverter.hpp"
#include "TegloAudio/TTS/LuxTts/G2p/LuxTtsG2p.hpp"
#include "TegloAudio/TTS/LuxTts/LuxTtsContinuation.hpp"
#include "TegloAudio/TTS/LuxTts/LuxTtsError.hpp"

namespace teglo {

namespace {

namespace LuxSpan = LuxTtsContinuation;

/// One pass of one span, with its speech runs and the spurious pauses it was kept with.
struct SpanPass {
    LuxTtsSynthesisResult result;
    LuxSpan::SpeechRuns speech;
    int64_t redraws = 0;
    int64_t residualPauses = 0;
};

std::string luxFormatted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

/// The shortest decimal that reads back as the same float, with ".0" on whole numbers.
std::string luxShortestFloat(float value) {
    char text[32];
    for (int precision = 1; precision < 10; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    std::string shortest = text;
    if (shortest.find_first_of(".eEn") == std::string::npos) shortest += ".0";
    return shortest;
}

}  // namespace

LuxTtsManager::LuxTtsManager(std::optional<std::filesystem::path> directory, std::string variant,
                             std::optional<MLComputeUnits> computeUnitsOverride)
    : logger_(AppLogger::defaultSubsystem(), "LuxTtsManager"),
      directory_(std::move(directory)),
      variant_(std::move(variant)),
      computeUnitsOverride_(computeUnitsOverride) {}

std::unique_ptr<LuxTtsManager> LuxTtsManager::downloadAndCreate(std::optional<std::filesystem::path> cacheDirectory,
                                                                std::string variant,
                                                                std::optional<MLComputeUnits> computeUnitsOverride,
                                                                const HubCallOptions& options) {
    auto manager = std::make_unique<LuxTtsManager>(std::move(cacheDirectory), std::move(variant), computeUnitsOverride);
    manager->initialize({}, options);
    return manager;
}

bool LuxTtsManager::isAvailable() const {
    std::lock_guard lock(mutex_);
    return synthesizer_.has_value();
}

void LuxTtsManager::initialize(const DownloadProgressHandler& progressHandler, const HubCallOptions& options) {
    if (isAvailable()) return;
    auto store = std::make_shared<LuxTtsModelStore>(directory_, variant_, computeUnitsOverride_);
    store->loadIfNeeded(progressHandler, options);
    {
        std::lock_guard lock(mutex_);
        store_ = store;
        synthesizer_.emplace(store);
    }
    logger_.info("LuxTTS ready (variant: " + variant_ + ")");
}

void LuxTtsManager::cleanup() {
    std::shared_ptr<LuxTtsModelStore> store;
    {
        std::lock_guard lock(mutex_);
        store = std::move(store_);
        store_.reset();
        synthesizer_.reset();
    }
    if (store) store->unload();
}

std::shared_ptr<const LuxTtsG2p> LuxTtsManager::englishG2p() {
    std::lock_guard lock(mutex_);
    if (!g2p_) g2p_ = std::make_shared<const LuxTtsG2p>();
    return g2p_;
}

std::shared_ptr<LuxTtsModelStore> LuxTtsManager::currentStore() const {
    std::lock_guard lock(mutex_);
    if (!store_) throw LuxTtsError::notInitialized();
    return store_;
}

std::vector<double> LuxTtsManager::evenPausePositions(int64_t extraPauseAllowance) {
    std::vector<double> positions;
    for (int64_t i = 0; i < extraPauseAllowance; ++i)
        positions.push_back((static_cast<double>(i) + 0.5) / static_cast<double>(extraPauseAllowance));
    return positions;
}

LuxTtsSynthesisResult LuxTtsManager::synthesize(std::string_view text, const std::filesystem::path& promptAudio,
                                                std::string_view promptText, float speed, uint64_t seed,
                                                int64_t maxRedraws, std::stop_token token) {
    const auto store = currentStore();
    const auto g2p = englishG2p();
    const auto tokenizer = store->tokenizer();
    const auto targetIds = tokenizer->tokenIds(g2p->phonemize(text));
    const auto promptIds = tokenizer->tokenIds(g2p->phonemize(promptText));
    return synthesizePrepared(targetIds, promptAudio, promptIds, speed, seed, maxRedraws,
                              LuxSpan::textPausePositions(text), token);
}

LuxTtsSynthesisResult LuxTtsManager::synthesizePhonemes(std::string_view phonemes, const std::filesystem::path& promptAudio,
                                                        std::string_view promptPhonemes, float speed, uint64_t seed,
                                                        int64_t maxRedraws, int64_t extraPauseAllowance,
                                                        std::stop_token token) {
    const auto tokenizer = currentStore()->tokenizer();
    return synthesizeTokenIds(tokenizer->tokenIds(phonemes), promptAudio, tokenizer->tokenIds(promptPhonemes), speed,
                              seed, maxRedraws, extraPauseAllowance, token);
}

LuxTtsSynthesisResult LuxTtsManager::synthesizeTokenIds(const std::vector<int64_t>& tokenIds,
                                                        const std::filesystem::path& promptAudio,
                                                        const std::vector<int64_t>& promptTokenIds, float speed,
                                                        uint64_t seed, int64_t maxRedraws, int64_t extraPauseAllowance,
                                                        std::stop_token token) {
    return synthesizePrepared(tokenIds, promptAudio, promptTokenIds, speed, seed, maxRedraws,
                              evenPausePositions(extraPauseAllowance), token);
}

LuxTtsSynthesisResult LuxTtsManager::synthesizePrepared(const std::vector<int64_t>& tokenIds,
                                                        const std::filesystem::path& promptAudio,
                                                        const std::vector<int64_t>& promptTokenIds, float speed,
                                                        uint64_t seed, int64_t maxRedraws,
                                                        const std::vector<double>& extraPausePositions,
                                                        const std::stop_token& token) {
    std::shared_ptr<LuxTtsModelStore> store;
    std::optional<LuxTtsSynthesizer> synthesizer;
    {
        std::lock_guard lock(mutex_);
        if (!store_ || !synthesizer_) throw LuxTtsError::notInitialized();
        store = store_;
        synthesizer = synthesizer_;
    }
    const AudioConverter converter(static_cast<double>(LuxTtsConstants::melSampleRate), false);
    std::vector<float> prompt;
    try {
        prompt = converter.resampleAudioFile(promptAudio.string());
    } catch (const daxel::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        throw LuxTtsError::invalidPromptAudio("cannot load " + promptAudio.string() + ": " + error.what());
    }
    if (prompt.size() > static_cast<std::size_t>(LuxTtsConstants::maxPromptSamples))
        logger_.warning("LuxTTS prompt is " +
                        luxFormatted("%.1f", static_cast<double>(prompt.size()) /
                                                 static_cast<double>(LuxTtsConstants::melSampleRate)) +
                        " s; only the first " + luxFormatted("%.1f", LuxTtsConstants::maxPromptSeconds) +
                        " s condition the model while the whole transcript sets the duration ratio \u2014 trim the "
                        "clip and transcript to match");
    const auto tokenizer = store->tokenizer();
    return synthesizeSpans(prompt, *tokenizer, *synthesizer, converter, tokenIds, promptTokenIds, speed, seed, maxRedraws,
                           extraPausePositions, token);
}

LuxTtsSynthesisResult LuxTtsManager::synthesizeSpans(const std::vector<float>& prompt, const LuxTtsTokenizer& tokenizer,
                                                     const LuxTtsSynthesizer& synthesizer, const AudioConverter& converter,
                                                     const std::vector<int64_t>& tokenIds,
                                                     const std::vector<int64_t>& promptTokenIds, float speed,
                                                     uint64_t seed, int64_t maxRedraws,
                                                     const std::vector<double>& extraPausePositions,
                                                     const std::stop_token& token) const {
    namespace Lux = LuxTtsConstants;
    LuxSpan::IdSet pauseIds;
    for (const char* mark : {",", ".", ";", ":", "!", "?", "-"})
        if (const auto found = tokenizer.tokenToId().find(mark); found != tokenizer.tokenToId().end())
            pauseIds.insert(found->second);
    LuxSpan::IdSet boundaryIds = pauseIds;
    if (const auto space = tokenizer.tokenToId().find(" "); space != tokenizer.tokenToId().end())
        boundaryIds.insert(space->second);

    const auto n = static_cast<int64_t>(prompt.size());
    const auto P = static_cast<int64_t>(promptTokenIds.size());
    const auto T = static_cast<int64_t>(tokenIds.size());
    const int64_t J = (std::min(n, Lux::maxPromptSamples) + 128) / Lux::hopLength;

    bool onePass = T <= Lux::continuationSpanTokens && P + T + 1 <= Lux::maxTokens;
    if (onePass && n >= 128 && P > 0 && speed > 0) {
        const double generated = std::ceil(static_cast<double>(J) / static_cast<double>(P) * static_cast<double>(T) /
                                           static_cast<double>(speed));
        onePass = static_cast<double>(J) + generated <= static_cast<double>(Lux::maxFrames) &&
                  generated <= static_cast<double>(Lux::vocoderBuckets.back());
    }
    std::vector<std::vector<int64_t>> spans;
    if (onePass) {
        spans.push_back(tokenIds);
    } else {
        const int64_t maxSpan = LuxSpan::maxSpanTokens(J, P, static_cast<double>(speed));
        const double framesPerToken = static_cast<double>(J) / static_cast<double>(std::max<int64_t>(P, 1));
        if (!(framesPerToken <= Lux::maxPromptFramesPerToken && maxSpan >= Lux::minimumSpanTokens))
            throw LuxTtsError::inputTooLong(
                "prompt yields " + luxFormatted("%.1f", framesPerToken) + " mel frames per token (plausible \u2264 " +
                std::to_string(static_cast<int64_t>(Lux::maxPromptFramesPerToken)) + ") at speed " +
                luxShortestFloat(speed) + ", leaving spans of " + std::to_string(maxSpan) + " tokens (minimum " +
                std::to_string(Lux::minimumSpanTokens) + "); trim prompt silence or check that the transcript matches the clip");
        spans = LuxSpan::chunks(tokenIds, maxSpan, boundaryIds);
        logger_.info("LuxTTS continuation synthesis: " + std::to_string(T) + " target tokens in " +
                     std::to_string(spans.size()) + " balanced spans (\u2264 " + std::to_string(maxSpan) + " tokens each)");
    }
    std::vector<int64_t> lengths;
    for (const auto& span : spans) lengths.push_back(static_cast<int64_t>(span.size()));
    const auto allowances = LuxSpan::spanPauseAllowances(lengths, extraPausePositions);

    std::vector<float> conditioningSamples = prompt;
    std::vector<int64_t> conditioningIds = promptTokenIds;
    std::vector<float> output;
    int64_t totalRedraws = 0, totalResidual = 0, totalGenerated = 0, firstPromptFrames = 0;
    const auto N = static_cast<int64_t>(spans.size());
    for (int64_t k = 0; k < N; ++k) {
        const auto& span = spans[static_cast<std::size_t>(k)];
        const int64_t allowed = allowances[static_cast<std::size_t>(k)] + LuxSpan::expectedPauseCount(span, pauseIds, boundaryIds);
        const std::string stage = "span " + std::to_string(k + 1) + "/" + std::to_string(N);
        const float spanSpeed = k == 0 ? speed : 1.0f;
        const auto runPass = [&](uint64_t passSeed) {
            daxel::checkCancellation(token);
            SpanPass pass;
            pass.result = synthesizer.synthesize(conditioningIds, span, conditioningSamples, spanSpeed, passSeed, token);
            pass.speech = LuxSpan::speechRuns(pass.result.samples, pass.result.sampleRate);
            return pass;
        };
        const auto excessOf = [&](const SpanPass& pass) {
            return LuxSpan::innerPauseCount(pass.speech, pass.result.sampleRate) - allowed;
        };
        const uint64_t spanSeed = seed + Lux::continuationSeedStride * static_cast<uint64_t>(k);
        SpanPass best = runPass(spanSeed);
        const int64_t excess = excessOf(best);
        if (excess >= 1 && maxRedraws < 1) {
            best.residualPauses = excess;
        } else if (excess >= 1) {
            best.residualPauses = excess;
            const auto redrawLine = [&](int64_t pauses, int64_t attempt) {
                logger_.info("LuxTTS " + stage + ": " + std::to_string(pauses) + " spurious pause(s) beyond the " +
                             std::to_string(allowed) + " the text allows; re-drawing (attempt " + std::to_string(attempt) + ")");
            };
            redrawLine(excess, 1);
            int64_t attempt = 1;
            for (;; ++attempt) {
                SpanPass again = runPass(spanSeed + static_cast<uint64_t>(attempt));
                const int64_t left = std::max<int64_t>(excessOf(again), 0);
                if (left < best.residualPauses) {
                    best = std::move(again);
                    best.redraws = attempt;
                    best.residualPauses = left;
                }
                if (left == 0 || attempt == maxRedraws) break;
                redrawLine(best.residualPauses, attempt + 1);
            }
            if (best.residualPauses >= 1)
                logger_.warning("LuxTTS " + stage + ": " + std::to_string(best.residualPauses) +
                                " spurious pause(s) remain after " + std::to_string(attempt) +
                                " re-draws; keeping the cleanest pass");
            totalRedraws += attempt;
        }
        totalResidual += best.residualPauses;
        if (N == 1) {
            LuxTtsSynthesisResult result = std::move(best.result);
            result.redraws = totalRedraws;
            result.residualPauses = totalResidual;
            return result;
        }
        const auto& samples = best.result.samples;
        const auto margin = static_cast<int64_t>(static_cast<double>(best.result.sampleRate) * Lux::continuationCrossfadeSeconds);
        auto start = int64_t{0};
        auto end = static_cast<int64_t>(samples.size());
        if (!best.speech.runs.empty()) {
            const int64_t w = best.speech.windowSize;
            if (k > 0) start = std::max<int64_t>(0, w * best.speech.runs.front().first - margin);
            if (k + 1 < N && !LuxSpan::endsWithPausePunctuation(span, pauseIds, boundaryIds))
                end = std::min(end, w * best.speech.runs.back().second + margin);
            end = std::max(end, start);
        }
        LuxSpan::appendWithCrossfade(samples.data() + start, static_cast<std::size_t>(end - start), output, margin);
        if (k + 1 < N) {
            try {
                conditioningSamples = converter.resample(samples, static_cast<double>(best.result.sampleRate));
            } catch (const daxel::CancellationError&) {
                throw;
            } catch (const std::exception& error) {
                throw LuxTtsError::inferenceFailed("continuation prompt resample", error.what());
            }
            LuxSpan::fitPromptLength(conditioningSamples, best.result.generatedFrames);
            conditioningIds = span;
        }
        totalGenerated += best.result.generatedFrames;
        if (k == 0) firstPromptFrames = best.result.promptFrames;
    }
    LuxTtsSynthesisResult result;
    result.samples = std::move(output);
    result.sampleRate = Lux::outputSampleRate;
    result.promptFrames = firstPromptFrames;
    result.generatedFrames = totalGenerated;
    result.featuresLength = totalGenerated + firstPromptFrames;
    result.redraws = totalRedraws;
    result.residualPauses = totalResidual;
    return result;
}

}  // namespace teglo
