#include "TegloAudio/ASR/Shared/PunctuationCommitLayer.hpp"

#include <chrono>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "DaxelCore/Support/Text.hpp"

namespace teglo {

namespace {

/// A character is white space when its first code point is.
bool commitIsWhiteSpace(std::string_view character) {
    const std::u32string points = daxel::Text::codePoints(character);
    return !points.empty() && daxel::Text::isWhiteSpace(points.front());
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
        const auto characters = daxel::Text::graphemes(committedText_);
        if (!commitIsWhiteSpace(characters.back())) committedText_ += ' ';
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
    const std::vector<std::string_view> characters = daxel::Text::graphemes(text);
    size_t mark = characters.size();
    for (size_t i = characters.size(); i-- > 0;)
        if (punctuationMarks_.contains(std::string(characters[i]))) {
            mark = i;
            break;
        }
    std::optional<CommitReason> reason;
    if (mark < characters.size()) {
        size_t rest = mark + 1;
        while (rest < characters.size() && commitIsWhiteSpace(characters[rest])) ++rest;
        const size_t after = static_cast<size_t>(characters[mark].data() - text.data()) + characters[mark].size();
        const size_t restOffset = rest < characters.size() ? static_cast<size_t>(characters[rest].data() - text.data()) : text.size();
        const std::string separator = restOffset > after ? text.substr(after, restOffset - after) : " ";
        committedText_ += text.substr(0, after) + separator;
        ghostText_ = text.substr(restOffset);
        reason = CommitReasons::Punctuation{std::string(characters[mark])};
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
