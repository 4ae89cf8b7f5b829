#pragma once
// Splits the changing partial text of a live recogniser into committed text, which never changes
// again, and ghost text, the tail that may still be revised: text is committed up to the last
// punctuation mark of each partial text, at an end of utterance, on request, or after a quiet
// period (the debounce timeout) without new text.
//
// Operations run one at a time in call order; the callback runs inside them (the timer's commit
// on the scheduler's thread) and must not call back into the layer. The pending timer holds the
// layer weakly, so the layer is made shared.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Support/FifoMutex.hpp"
#include "DaxelCore/Support/Scheduler.hpp"

namespace teglo {

namespace CommitReasons {
struct Punctuation {
    std::string character;  ///< the mark (one grapheme cluster) that caused the commit
    bool operator==(const Punctuation&) const = default;
};
struct DebounceTimeout {
    bool operator==(const DebounceTimeout&) const = default;
};
struct ManualCommit {
    bool operator==(const ManualCommit&) const = default;
};
struct EndOfUtterance {
    bool operator==(const EndOfUtterance&) const = default;
};
}  // namespace CommitReasons

using CommitReason = std::variant<CommitReasons::Punctuation, CommitReasons::DebounceTimeout, CommitReasons::ManualCommit,
                                  CommitReasons::EndOfUtterance>;

struct CommitLayerUpdate {
    std::string committedText;
    std::string ghostText;
    std::string totalText;
    std::optional<CommitReason> lastCommitReason;
    daxel::Date timestamp;
    bool operator==(const CommitLayerUpdate&) const = default;
};

class PunctuationCommitLayer : public std::enable_shared_from_this<PunctuationCommitLayer> {
public:
    using UpdateCallback = std::function<void(const CommitLayerUpdate&)>;

    /// `punctuationMarks` holds characters (grapheme clusters). Throws std::invalid_argument for
    /// a timeout that is negative, not finite or too long for the scheduler's clock.
    static std::shared_ptr<PunctuationCommitLayer> make(double debounceTimeout, std::set<std::string> punctuationMarks,
                                                        bool commitOnTimeout, std::shared_ptr<daxel::Scheduler> scheduler = nullptr,
                                                        std::shared_ptr<const daxel::WallClock> clock = nullptr);
    ~PunctuationCommitLayer();
    PunctuationCommitLayer(const PunctuationCommitLayer&) = delete;
    PunctuationCommitLayer& operator=(const PunctuationCommitLayer&) = delete;

    /// The recogniser's text after what has been committed.
    CommitLayerUpdate processPartialText(const std::string& text);
    CommitLayerUpdate processEOU();
    CommitLayerUpdate manualCommit();
    void reset();
    void setUpdateCallback(UpdateCallback callback);

    double debounceTimeout() const { return debounceTimeout_; }
    bool commitOnTimeout() const { return commitOnTimeout_; }
    /// True while a debounce timer waits.
    bool hasPendingTimer() const;

private:
    PunctuationCommitLayer(double debounceTimeout, std::set<std::string> punctuationMarks, bool commitOnTimeout,
                           std::shared_ptr<daxel::Scheduler> scheduler, std::shared_ptr<const daxel::WallClock> clock);
    /// Forgets the pending timer (handed back to be dropped once the lock is released, since
    /// dropping it waits for a timer that is running) and moves the generation on.
    daxel::TimerHandle invalidateDebounce();
    daxel::TimerHandle startDebounceTimer();
    void timerFired(uint64_t generation);
    void joinGhostText();
    /// Joins the ghost text to the committed text and reports, even when there was none.
    CommitLayerUpdate commitNow(CommitReason reason);
    CommitLayerUpdate makeUpdate(std::optional<CommitReason> reason) const;
    void report(const CommitLayerUpdate& update) const;

    const double debounceTimeout_;
    const std::set<std::string> punctuationMarks_;
    const bool commitOnTimeout_;
    const std::shared_ptr<daxel::Scheduler> scheduler_;
    const std::shared_ptr<const daxel::WallClock> clock_;
    std::string committedText_;
    std::string ghostText_;
    daxel::TimerHandle debounceTask_;
    uint64_t debounceGeneration_ = 0;
    UpdateCallback updateCallback_;
    mutable daxel::FifoMutex mutex_;
};

}  // namespace teglo
