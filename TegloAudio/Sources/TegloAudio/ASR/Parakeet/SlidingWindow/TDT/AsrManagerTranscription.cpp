#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrManager.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrManagerTokenProcessing.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/ChunkProcessor.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "TegloPlatform/Audio/AudioFile.hpp"

namespace teglo {

namespace {

constexpr int64_t windowSamples = 240000;

}  // namespace

ASRResult AsrManager::transcribe(const std::vector<float>& samples, TdtDecoderState& decoderState,
                                 std::optional<Language> language, const std::stop_token& stop) {
    const bool long_ = static_cast<int64_t>(samples.size()) > windowSamples;
    if (long_) progressEmitter_->ensureSession();
    try {
        ASRResult result = transcribeWithState(samples, decoderState, language, stop);
        if (long_) progressEmitter_->finishSession();
        return result;
    } catch (...) {
        if (long_) progressEmitter_->failSession(std::current_exception());
        throw;
    }
}

ASRResult AsrManager::transcribe(const PCMBuffer& buffer, TdtDecoderState& decoderState, std::optional<Language> language,
                                 const std::stop_token& stop) {
    return transcribe(audioConverter_.resampleBuffer(buffer), decoderState, language, stop);
}

ASRResult AsrManager::transcribe(const std::filesystem::path& file, TdtDecoderState& decoderState,
                                 std::optional<Language> language, const std::stop_token& stop) {
    if (config_.streamingEnabled) {
        double estimate = 0;
        {
            AudioFile audio(file.string());
            estimate = std::ceil(static_cast<double>(config_.sampleRate) / audio.processingFormat().sampleRate *
                                 static_cast<double>(audio.length()));
        }
        if (static_cast<double>(config_.streamingThreshold) < estimate)
            return transcribeDiskBacked(file, decoderState, language, stop);
    }
    return transcribe(audioConverter_.resampleAudioFile(file.string()), decoderState, language, stop);
}

ASRResult AsrManager::transcribeDiskBacked(const std::filesystem::path& file, TdtDecoderState&,
                                           std::optional<Language> language, const std::stop_token& stop) {
    if (!isAvailable()) throw ASRError::notInitialized();
    const double startTime = monotonicSeconds();
    auto made = AudioSourceFactory().makeDiskBackedSource(file.string(), static_cast<int>(config_.sampleRate));
    const auto source = std::make_shared<DiskBackedAudioSampleSource>(std::move(made.source));
    const int64_t n = source->sampleCount();
    if (n < static_cast<int64_t>(static_cast<double>(config_.sampleRate) * 0.3)) {
        source->cleanup();
        throw ASRError::invalidAudioData();
    }
    const bool long_ = n > windowSamples;
    if (long_) progressEmitter_->ensureSession();
    try {
        ASRResult result = ChunkProcessor::over(source).process(*this, startTime, progressHandler(), language, stop);
        source->cleanup();
        if (long_) progressEmitter_->finishSession();
        return result;
    } catch (...) {
        source->cleanup();
        if (long_) progressEmitter_->failSession(std::current_exception());
        throw;
    }
}

std::function<void(double)> AsrManager::progressHandler() {
    return [emitter = std::weak_ptr<ProgressEmitter>(progressEmitter_)](double progress) {
        if (auto alive = emitter.lock()) alive->report(progress);
    };
}

ASRResult AsrManager::transcribeWithState(const std::vector<float>& samples, TdtDecoderState& decoderState,
                                          std::optional<Language> language, const std::stop_token& stop) {
    if (!isAvailable()) throw ASRError::notInitialized();
    const auto n = static_cast<int64_t>(samples.size());
    const auto minimum = static_cast<int64_t>(static_cast<double>(config_.sampleRate) * 0.3);
    if (n < minimum) throw ASRError::invalidAudioData();
    const double startTime = monotonicSeconds();
    if (n > windowSamples)
        // Longer audio goes window by window; the caller's decoder state is neither read nor changed.
        return ChunkProcessor::over(std::make_shared<ArrayAudioSampleSource>(samples))
            .process(*this, startTime, progressHandler(), language, stop);
    return transcribeSingleWindow(samples, decoderState, language, startTime, stop);
}

ASRResult AsrManager::transcribeSingleWindow(const std::vector<float>& samples, TdtDecoderState& decoderState,
                                             std::optional<Language> language, double startTime,
                                             const std::stop_token& stop) {
    const auto n = static_cast<int64_t>(samples.size());
    auto [padded, windowLength] = frameAlignedAudio(samples, true);
    padded.resize(static_cast<size_t>(windowSamples), 0.0f);
    WindowRequest request;
    request.originalLength = windowLength;
    request.isLastChunk = true;
    request.language = language;
    WindowResult window = executeMLInferenceWithTimings(padded, request, decoderState, stop);
    const TdtHypothesis& h = window.hypothesis;
    return transcriptionResult(*this, h.ySequence, h.timestamps, h.tokenConfidences, h.tokenDurations, n,
                               monotonicSeconds() - startTime);
}

}  // namespace teglo

// MARK: - Words rebuilt from pieces at a window seam

namespace teglo {

namespace {

constexpr std::string_view wordMark = "\u2581";

bool isMarked(std::string_view piece) { return piece.starts_with(wordMark) || piece.starts_with(' '); }

bool isHorizontalSpace(char32_t c) { return daxel::Text::isWhiteSpace(c) && !daxel::Text::isLineBreak(c); }

bool allPunctuation(std::string_view text) {
    if (text.empty()) return false;
    for (char32_t c : daxel::Text::codePoints(text))
        if (!daxel::Text::isPunctuation(c)) return false;
    return true;
}

bool holdsNonPunctuation(std::string_view text) {
    for (char32_t c : daxel::Text::codePoints(text))
        if (!daxel::Text::isPunctuation(c)) return true;
    return false;
}

std::string_view withoutOneMark(std::string_view piece) {
    if (piece.starts_with(wordMark)) piece.remove_prefix(wordMark.size());
    return piece;
}

std::string withoutMarks(std::string_view piece) {
    std::string out(piece);
    for (size_t at; (at = out.find(wordMark)) != std::string::npos;) out.erase(at, wordMark.size());
    return out;
}

bool isJoiner(std::string_view text) { return text == "'" || text == "\u2019" || text == "-"; }

/// A piece that, less one mark and outer spaces, is all punctuation and does not start a word.
bool isLoosePunctuation(const AsrManager::Pieces& pieces, size_t index) {
    return allPunctuation(daxel::Text::trimmingSpacesAndTabs(withoutOneMark(pieces[index]))) &&
           !AsrManager::startsWordPiece(pieces, index);
}

}  // namespace

std::string AsrManager::wordCore(const Pieces& pieces, size_t begin, size_t end) {
    std::string joined;
    for (size_t i = begin; i < std::min(end, pieces.size()); ++i) joined += pieces[i];
    joined = replacingWordMarks(std::move(joined), " ");
    for (size_t at; (at = joined.find("\u2019")) != std::string::npos;) joined.replace(at, 3, "'");
    const std::u32string scalars = daxel::Text::codePoints(daxel::Text::lowercased(joined));
    auto trimmed = [](char32_t c) { return isHorizontalSpace(c) || daxel::Text::isPunctuation(c); };
    size_t first = 0;
    size_t last = scalars.size();
    while (first < last && trimmed(scalars[first])) ++first;
    while (last > first && trimmed(scalars[last - 1])) --last;
    std::string out;
    for (size_t i = first; i < last; ++i) daxel::Text::appendCodePoint(out, scalars[i]);
    return out;
}

bool AsrManager::isPunctuationPiece(const std::string& piece) {
    return allPunctuation(daxel::Text::trimmingSpacesAndTabs(withoutOneMark(piece)));
}

bool AsrManager::startsWordPiece(const Pieces& pieces, size_t index) {
    const std::string& piece = pieces[index];
    if (!isMarked(piece)) return false;
    if (!isPunctuationPiece(piece)) return true;
    const std::string bare = withoutMarks(piece);
    if (!isJoiner(daxel::Text::trimmingSpacesAndTabs(bare))) return false;
    return index + 1 < pieces.size() && !isMarked(pieces[index + 1]) && !isPunctuationPiece(pieces[index + 1]);
}

size_t AsrManager::wordExtent(const Pieces& pieces, int64_t from) {
    size_t i = static_cast<size_t>(from + 1);
    while (i < pieces.size()) {
        const std::string& piece = pieces[i];
        if (isMarked(piece)) return i;
        const std::string_view trimmed = daxel::Text::trimmingSpacesAndTabs(piece);
        if (trimmed.empty() || holdsNonPunctuation(trimmed)) {
            ++i;
            continue;
        }
        if (isJoiner(piece) && i + 1 < pieces.size() && !isMarked(pieces[i + 1])) {
            const std::string_view next = daxel::Text::trimmingSpacesAndTabs(pieces[i + 1]);
            if (next.empty() || holdsNonPunctuation(next)) {
                i += 2;
                continue;
            }
        }
        return i;
    }
    return std::min(i, pieces.size());
}

std::vector<AsrManager::Word> AsrManager::words(const Pieces& pieces, const std::vector<int64_t>& timestamps, size_t upTo) {
    const size_t limit = std::min({pieces.size(), upTo, timestamps.size()});
    std::vector<Word> out;
    for (size_t i = 0; i < limit;) {
        if (!startsWordPiece(pieces, i)) {
            ++i;
            continue;
        }
        const size_t end = std::min(wordExtent(pieces, static_cast<int64_t>(i)), limit);
        out.push_back({wordCore(pieces, i, end), timestamps[i]});
        i = end;
    }
    return out;
}

AsrManager::Pieces AsrManager::firstWordPieces(const Pieces& pieces) {
    for (size_t i = 0; i < pieces.size(); ++i)
        if (startsWordPiece(pieces, i))
            return Pieces(pieces.begin() + static_cast<std::ptrdiff_t>(i),
                          pieces.begin() + static_cast<std::ptrdiff_t>(wordExtent(pieces, static_cast<int64_t>(i))));
    return {};
}

std::optional<size_t> AsrManager::trailingWordStartIndex(const Pieces& pieces) {
    for (size_t i = pieces.size(); i-- > 0;)
        if (isMarked(pieces[i])) return i >= 1 ? std::optional<size_t>(i) : std::nullopt;
    return std::nullopt;
}

AsrManager::SeamResult AsrManager::reconcileFinalWindowSeam(
    const std::vector<int64_t>& P, const std::vector<int64_t>& PT, size_t t, const std::vector<int64_t>& C,
    const std::vector<int64_t>& CT, const Pieces& CP, const Pieces& PP, const Pieces& SP, const std::vector<int64_t>& ST,
    int64_t J, int64_t F) {
    const size_t p = P.size();
    const size_t c = C.size();
    if (t < 1 || p <= t || PT.size() != p || CT.size() != c || CP.size() != c || c == 0 || PP.size() != p) return {};
    const int64_t anchor = PT[t];
    const int64_t reach = PT[p - 1] + J;
    const int64_t latest = *std::max_element(CT.begin(), CT.end());

    const size_t L = wordExtent(CP, -1);
    const std::vector<Word> earlier = words(PP, PT, t);
    size_t D = L;
    while (D < c) {
        if (isLoosePunctuation(CP, D) && CT[D] <= anchor) {
            ++D;
            continue;
        }
        if (!startsWordPiece(CP, D)) break;
        const size_t end = wordExtent(CP, static_cast<int64_t>(D));
        const std::string core = wordCore(CP, D, end);
        const int64_t frame = CT[D];
        const bool repeated = std::any_of(earlier.begin(), earlier.end(), [&](const Word& w) {
            return w.core == core && std::llabs(w.frame - frame) <= F;
        });
        if (frame > anchor + J || core.empty() || !repeated) break;
        D = end;
    }

    const std::string trailing = wordCore(PP, t, p);
    std::optional<size_t> W;
    for (size_t i = D; i < c && !W; ++i)
        if (startsWordPiece(CP, i)) W = i;
    const std::string first = wordCore(firstWordPieces(Pieces(CP.begin() + static_cast<std::ptrdiff_t>(D), CP.end())));

    const bool replace = latest > reach && W && !first.empty() && !trailing.empty() && first != trailing &&
                         CT[*W] <= reach && (first.starts_with(trailing) || !(L > 0 && CT[0] >= anchor));
    const int64_t droppedPrevious = replace ? static_cast<int64_t>(p - t) : 0;
    const size_t kept = replace ? t : p;
    const int64_t lastKept = kept > 0 ? PT[kept - 1] : -1;

    bool seenSuppressed = false;
    if (SP.size() == ST.size())
        for (const Word& w : words(SP, ST, SP.size()))
            if (w.core == trailing && std::llabs(w.frame - anchor) <= F) seenSuppressed = true;

    if (!replace && !seenSuppressed && W && first == trailing && std::llabs(CT[*W] - anchor) <= F) {
        D = wordExtent(CP, static_cast<int64_t>(*W));
        if (isPunctuationPiece(PP[p - 1]))
            while (D < c && isLoosePunctuation(CP, D)) ++D;
    }

    while (D < c) {
        if (isLoosePunctuation(CP, D) && CT[D] <= anchor) {
            ++D;
            continue;
        }
        if (CT[D] > lastKept + J) break;
        const size_t end = startsWordPiece(CP, D) ? wordExtent(CP, static_cast<int64_t>(D)) : D + 1;
        bool all = kept > 0;
        for (size_t j = D; j < end && all; ++j) {
            bool found = false;
            for (size_t k = 0; k < kept && !found; ++k) found = P[k] == C[j] && std::llabs(PT[k] - CT[j]) <= F;
            all = found;
        }
        if (!all) break;
        D = end;
    }
    return {droppedPrevious, static_cast<int64_t>(D)};
}

// MARK: - The streaming window step

AsrManager::Pieces AsrManager::piecesOf(const std::vector<int64_t>& tokenIds) const {
    std::lock_guard lock(mutex_);
    Pieces out;
    out.reserve(tokenIds.size());
    for (int64_t id : tokenIds) {
        auto entry = vocabulary_.find(static_cast<int>(id));
        out.push_back(entry != vocabulary_.end() ? entry->second : std::string());
    }
    return out;
}

AsrManager::ChunkTranscription AsrManager::transcribeChunk(const std::vector<float>& samples, TdtDecoderState& decoderState,
                                                           const std::vector<int64_t>& previousTokens,
                                                           const std::optional<std::vector<int64_t>>& previousTokenTimestamps,
                                                           int64_t globalFrameOffset, bool isLastChunk,
                                                           std::optional<Language> language, const std::stop_token& stop) {
    constexpr int64_t anchorBackoffFrames = 5;
    constexpr int64_t anchoredTolerance = 10;
    constexpr int64_t unanchoredTolerance = 25;
    constexpr int64_t maxOverlap = 12;
    const size_t p = previousTokens.size();
    auto [padded, length] = frameAlignedAudio(samples, p == 0);
    padded.resize(std::max(padded.size(), static_cast<size_t>(windowSamples)), 0.0f);

    bool anchored = false;
    std::optional<size_t> wordStart;
    int64_t emissionFrame = 0;
    Pieces previousPieces;
    if (p > 0 && previousTokenTimestamps) {
        const std::vector<int64_t>& times = *previousTokenTimestamps;
        int64_t anchor = 0;
        if (times.size() == p) {
            previousPieces = piecesOf(previousTokens);
            wordStart = trailingWordStartIndex(previousPieces);
            anchor = wordStart ? times[*wordStart] : *std::max_element(times.begin(), times.end());
        } else if (!times.empty()) {
            anchor = *std::max_element(times.begin(), times.end());
        }
        emissionFrame = std::max<int64_t>(0, anchor - globalFrameOffset - anchorBackoffFrames);
        const auto models = asrModels();
        decoderState = TdtDecoderState::make(models ? decoderLayers(models->version) : 2);
        anchored = true;
    }

    WindowRequest request;
    request.originalLength = length;
    request.isLastChunk = isLastChunk;
    request.language = language;
    if (anchored) {
        request.emitTokensAfterGlobalFrame = emissionFrame;
        request.initialTimeIndexOverride = 0;
    }
    WindowResult window = executeMLInferenceWithTimings(padded, request, decoderState, stop);
    const TdtHypothesis& h = window.hypothesis;
    ChunkTranscription out{h.ySequence, h.timestamps, h.tokenConfidences, window.encoderSequenceLength, 0};

    std::vector<int64_t> previousSide = previousTokens;
    std::optional<std::vector<int64_t>> previousSideTimes = previousTokenTimestamps;
    if (anchored && wordStart) {
        auto global = [&](const std::vector<int64_t>& frames) {
            std::vector<int64_t> shifted = frames;
            for (int64_t& frame : shifted) frame += globalFrameOffset;
            return shifted;
        };
        const SeamResult seam = reconcileFinalWindowSeam(
            previousTokens, *previousTokenTimestamps, *wordStart, out.tokens, global(out.timestamps), piecesOf(out.tokens),
            previousPieces, piecesOf(h.suppressedTokens), global(h.suppressedTimestamps), anchorBackoffFrames,
            anchoredTolerance);
        if (seam.droppedCurrent > 0) {
            const auto n = static_cast<std::ptrdiff_t>(seam.droppedCurrent);
            out.tokens.erase(out.tokens.begin(), out.tokens.begin() + std::min<std::ptrdiff_t>(n, std::ssize(out.tokens)));
            out.timestamps.erase(out.timestamps.begin(),
                                 out.timestamps.begin() + std::min<std::ptrdiff_t>(n, std::ssize(out.timestamps)));
            out.confidences.erase(out.confidences.begin(),
                                  out.confidences.begin() + std::min<std::ptrdiff_t>(n, std::ssize(out.confidences)));
        }
        out.droppedPreviousTokens = seam.droppedPrevious;
        previousSide.resize(*wordStart);
        previousSideTimes = std::vector<int64_t>(previousTokenTimestamps->begin(),
                                                 previousTokenTimestamps->begin() + static_cast<std::ptrdiff_t>(*wordStart));
        if (seam.droppedPrevious > 0 || seam.droppedCurrent > 0)
            logger_.debug("Window seam: dropped " + std::to_string(seam.droppedPrevious) + " trailing previous token(s), " +
                          std::to_string(seam.droppedCurrent) + " leading current token(s)");
    }

    if (!previousSide.empty() && !out.tokens.empty()) {
        std::optional<std::vector<int64_t>> currentTimes;
        if (previousSideTimes) {
            currentTimes = out.timestamps;
            for (int64_t& frame : *currentTimes) frame += globalFrameOffset;
        }
        const auto dedup = AsrTokenProcessing::removeDuplicateTokenSequence(
            previousSide, out.tokens, maxOverlap, previousSideTimes, currentTimes,
            anchored ? anchoredTolerance : unanchoredTolerance, punctuationTokenIds(), config_.tdtConfig.boundarySearchFrames,
            logger_);
        if (dedup.removedCount >= 1) {
            const auto n = static_cast<std::ptrdiff_t>(dedup.removedCount);
            out.timestamps.erase(out.timestamps.begin(),
                                 out.timestamps.begin() + std::min<std::ptrdiff_t>(n, std::ssize(out.timestamps)));
            out.confidences.erase(out.confidences.begin(),
                                  out.confidences.begin() + std::min<std::ptrdiff_t>(n, std::ssize(out.confidences)));
        }
        out.tokens = dedup.deduped;
    }
    return out;
}

}  // namespace teglo
