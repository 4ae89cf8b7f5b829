#include "TegloAudio/ASR/Shared/PunctuationCommitLayer.hpp"

#include <chrono>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "DaxelCore/Support/Text.hpp"

namespace teglo {

namespace {

/// The code point starting at `at` (a lead byte of valid UTF-8) and its length in bytes.
std::pair<char32_t, size_t> commitCodePointAt(std::string_view text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (at + length > text.size()) return {0xFFFD, text.size() - at};
    char32_t point = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (size_t k = 1; k < length; ++k) point = (point << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
    return {point, length};
}

/// Where the last character of `text` that is one of `marks` starts, and its length; searched
/// from the end, so only the tail after it is looked at.
std::optional<std::pair<size_t, size_t>> commitLastMark(std::string_view text, const std::set<std::string>& marks) {
    std::optional<std::pair<size_t, size_t>> best;
    for (const std::string& mark : marks) {
        if (mark.empty() || mark.size() > text.size()) continue;
        for (size_t from = text.size() - mark.size();;) {
            const size_t at = text.rfind(mark, from);
            if (at == std::string_view::npos || (best && at <= best->first)) break;
            if (daxel::Text::isGraphemeBoundary(text, at) && daxel::Text::isGraphemeBoundary(text, at + mark.size())) {
                best = std::make_pair(at, mark.size());
                break;
            }
            if (at == 0) break;
            from = at - 1;
        }
    }
    return best;
}

/// The end of the run of white-space characters from `at` (a character whose first code point
/// is White_Space counts whole).
size_t commitSkipWhiteSpace(std::string_view text, size_t at) {
    while (at < text.size()) {
        const auto [point, length] = commitCodePointAt(text, at);
        if (!daxel::Text::isWhiteSpace(point)) break;
        at += length;
        while (at < text.size() && !daxel::Text::isGraphemeBoundary(text, at)) at += commitCodePointAt(text, at).second;
    }
    return at;
}

std::shared_ptr<daxel::Scheduler> commitDefaultScheduler() {
    static const auto scheduler = std::make_shared<daxel::SystemScheduler>();
    return scheduler;
}

}  // namespace

std::shared_ptr<PunctuationCommitLayer> PunctuationCommitLayer::make(double debounceTimeout, std::set<std::string> punctuationMarks,
                                                                     bool commitOnTimeout, std::shared_ptr<daxel::Scheduler> scheduler,
                                                                     std::shared_ptr<const daxel::WallClock> clock) {
    // The scheduler counts nanoseconds in a signed 64-bit number.
    if (!std::isfinite(debounceTimeout) || debounceTimeout < 0 || debounceTimeout * 1e9 >= 9.2e18)
        throw std::invalid_argument("PunctuationCommitLayer: the debounce timeout must be a finite, non-negative number of seconds "
                                    "below 9.2e9");
    return std::shared_ptr<PunctuationCommitLayer>(new PunctuationCommitLayer(
        debounceTimeout, std::move(punctuationMarks), commitOnTimeout, scheduler ? std::move(scheduler) : commitDefaultScheduler(),
        clock ? std::move(clock) : std::make_shared<const daxel::SystemWallClock>()));
}

PunctuationCommitLayer::PunctuationCommitLayer(double debounceTimeout, std::set<std::string> punctuationMarks, bool commitOnTimeout,
                                               std::shared_ptr<daxel::Scheduler> scheduler,
                                               std::shared_ptr<const daxel::WallClock> clock)
    : debounceTimeout_(debounceTimeout),
      punctuationMarks_(std::move(punctuationMarks)),
      commitOnTimeout_(commitOnTimeout),
      scheduler_(std::move(scheduler)),
      clock_(std::move(clock)) {}

PunctuationCommitLayer::~PunctuationCommitLayer() = default;

bool PunctuationCommitLayer::hasPendingTimer() const {
    std::lock_guard lock(mutex_);
    return debounceTask_.isPending();
}

void PunctuationCommitLayer::setUpdateCallback(UpdateCallback callback) {
    std::lock_guard lock(mutex_);
    updateCallback_ = std::move(callback);
}

daxel::TimerHandle PunctuationCommitLayer::invalidateDebounce() {
    daxel::TimerHandle previous = std::move(debounceTask_);
    debounceTask_ = daxel::TimerHandle();
    ++debounceGeneration_;  // unsigned: wraps around
    return previous;
}

daxel::TimerHandle PunctuationCommitLayer::startDebounceTimer() {
    daxel::TimerHandle previous = invalidateDebounce();
    const uint64_t generation = debounceGeneration_;
    const auto delay = std::chrono::nanoseconds(static_cast<int64_t>(debounceTimeout_ * 1e9));
    std::weak_ptr<PunctuationCommitLayer> weak = weak_from_this();
    debounceTask_ = scheduler_->scheduleAfter(std::chrono::duration_cast<daxel::MonotonicClock::Duration>(delay), [weak, generation] {
        if (const auto layer = weak.lock()) layer->timerFired(generation);
    });
    return previous;
}

void PunctuationCommitLayer::timerFired(uint64_t generation) {
    if (!commitOnTimeout_) return;
    std::lock_guard lock(mutex_);
    if (generation != debounceGeneration_ || ghostText_.empty()) return;
    joinGhostText();
    report(makeUpdate(CommitReasons::DebounceTimeout{}));
}

void PunctuationCommitLayer::joinGhostText() {
    if (ghostText_.empty()) return;
    if (!committedText_.empty()) {
        const size_t last = daxel::Text::graphemeOffset(committedText_, committedText_.size(), -1);
        if (!daxel::Text::isWhiteSpace(commitCodePointAt(committedText_, last).first)) committedText_ += ' ';
    }
    committedText_ += ghostText_;
    ghostText_.clear();
}

CommitLayerUpdate PunctuationCommitLayer::makeUpdate(std::optional<CommitReason> reason) const {
    std::string total = committedText_.empty() ? ghostText_ : ghostText_.empty() ? committedText_ : committedText_ + ghostText_;
    return {committedText_, ghostText_, std::move(total), std::move(reason), clock_->now()};
}

void PunctuationCommitLayer::report(const CommitLayerUpdate& update) const {
    if (updateCallback_) updateCallback_(update);
}

CommitLayerUpdate PunctuationCommitLayer::processPartialText(const std::string& text) {
    daxel::TimerHandle dropped;
    std::lock_guard lock(mutex_);
    dropped = invalidateDebounce();
    std::optional<CommitReason> reason;
    if (const auto mark = commitLastMark(text, punctuationMarks_)) {
        const size_t after = mark->first + mark->second;
        const size_t rest = commitSkipWhiteSpace(text, after);
        committedText_ += text.substr(0, after);
        committedText_ += rest > after ? text.substr(after, rest - after) : " ";
        ghostText_ = text.substr(rest);
        reason = CommitReasons::Punctuation{text.substr(mark->first, mark->second)};
    } else {
        ghostText_ = text;
        daxel::TimerHandle previous = startDebounceTimer();
        (void)previous;  // invalidated just above: it holds no timer
    }
    const CommitLayerUpdate update = makeUpdate(std::move(reason));
    report(update);
    return update;
}

CommitLayerUpdate PunctuationCommitLayer::commitNow(CommitReason reason) {
    daxel::TimerHandle dropped;
    std::lock_guard lock(mutex_);
    dropped = invalidateDebounce();
    joinGhostText();
    const CommitLayerUpdate update = makeUpdate(std::move(reason));
    report(update);
    return update;
}

CommitLayerUpdate PunctuationCommitLayer::processEOU() { return commitNow(CommitReasons::EndOfUtterance{}); }

CommitLayerUpdate PunctuationCommitLayer::manualCommit() { return commitNow(CommitReasons::ManualCommit{}); }

void PunctuationCommitLayer::reset() {
    daxel::TimerHandle dropped;
    std::lock_guard lock(mutex_);
    dropped = invalidateDebounce();
    committedText_.clear();
    ghostText_.clear();
    report(makeUpdate(std::nullopt));
}

}  // namespace teglo
