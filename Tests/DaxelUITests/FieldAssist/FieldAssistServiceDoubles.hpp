#pragma once
// Service edges of the Rader Ivadev coordinator for tests: a focused-field source the test feeds,
// a fill service that blocks until the test releases it (and honours its stop token), and a
// surface that records what it is asked to draw and say.

#include "DaxelCore/Protocols/FieldFillService.hpp"
#include "DaxelCore/Protocols/FieldFocusSource.hpp"
#include "DaxelUI/FieldAssist/FieldAssistCoordinator.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace daxel::ui::fieldassist_test {

class FedFocusSource final : public FieldFocusSource {
public:
    AsyncStream<FieldFocusEvent> events() override {
        auto made = AsyncStream<FieldFocusEvent>::makeStream();
        std::lock_guard lock(mutex_);
        continuation_.emplace(std::move(made.continuation));
        ++streamsTaken;
        return std::move(made.stream);
    }
    /// Hands an event to the stream last taken.
    void emit(FieldFocusEvent event) {
        std::lock_guard lock(mutex_);
        if (continuation_) continuation_->yield(std::move(event));
    }
    /// Queues the answer of the next currentField(); none when nothing is queued.
    void answer(std::optional<FieldDescriptor> field) {
        std::lock_guard lock(mutex_);
        answers_.push_back(std::move(field));
    }
    std::optional<FieldDescriptor> currentField() override {
        std::lock_guard lock(mutex_);
        ++reads;
        if (answers_.empty()) return std::nullopt;
        auto next = std::move(answers_.front());
        answers_.pop_front();
        return next;
    }
    void start() override { ++starts; }
    void stop() override { ++stops; }

    std::atomic<int> starts{0}, stops{0}, reads{0}, streamsTaken{0};

private:
    std::mutex mutex_;
    std::optional<AsyncStream<FieldFocusEvent>::Continuation> continuation_;
    std::deque<std::optional<FieldDescriptor>> answers_;
};

class BlockingFillService final : public FieldFillService {
public:
    using FieldFillService::fill;

    /// Reports `stages`, then waits for release() or a stop; a stopped fill ends cancelled.
    FieldFillResult fill(const FieldFillRequest& request, const Progress& progress, std::stop_token token) override {
        for (auto stage : stages) progress(stage);
        std::unique_lock lock(mutex_);
        requests_.push_back(request);
        changed_.notify_all();
        const bool released = changed_.wait(lock, token, [&] { return !outcomes_.empty(); });
        if (!released) {
            ++stopped_;
            changed_.notify_all();
            return result(request, FieldFillOutcome::failed(FieldFillFailure::cancelled()));
        }
        auto outcome = std::move(outcomes_.front());
        outcomes_.pop_front();
        return result(request, std::move(outcome));
    }
    FieldUndoOutcome undo(const FieldInsertionReceipt& receipt) override {
        std::lock_guard lock(mutex_);
        undone_.push_back(receipt);
        return undoOutcome;
    }
    std::vector<FieldFillRecord> recentFills(int64_t) override { return {}; }

    /// Lets the oldest waiting fill end with `outcome`.
    void release(FieldFillOutcome outcome) {
        std::lock_guard lock(mutex_);
        outcomes_.push_back(std::move(outcome));
        changed_.notify_all();
    }
    /// Waits in real time until `count` fills have started.
    bool waitForRequests(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return requests_.size() >= count; });
    }
    bool waitForStopped(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return stopped_ >= count; });
    }
    std::vector<FieldFillRequest> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::vector<FieldInsertionReceipt> undone() {
        std::lock_guard lock(mutex_);
        return undone_;
    }

    std::vector<FieldFillPhase> stages;
    FieldUndoOutcome undoOutcome = FieldUndoOutcome::restored();

private:
    static FieldFillResult result(const FieldFillRequest& request, FieldFillOutcome outcome) {
        return FieldFillResult{request.field.id, request.variant, std::move(outcome), {}, Date(1), Date(2)};
    }

    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::vector<FieldFillRequest> requests_;
    std::deque<FieldFillOutcome> outcomes_;
    std::vector<FieldInsertionReceipt> undone_;
    int stopped_ = 0;
};

/// Answers recentFills from its list and each undo with the next queued outcome.
class ScriptedFillService final : public FieldFillService {
public:
    FieldFillResult fill(const FieldFillRequest& request, const Progress&, std::stop_token) override {
        return FieldFillResult{request.field.id, request.variant, FieldFillOutcome::failed(FieldFillFailure::cancelled()), {}, Date(1), Date(2)};
    }
    FieldUndoOutcome undo(const FieldInsertionReceipt& receipt) override {
        std::lock_guard lock(mutex_);
        undone.push_back(receipt);
        auto next = outcomes.front();
        outcomes.pop_front();
        return next;
    }
    std::vector<FieldFillRecord> recentFills(int64_t limit) override {
        std::lock_guard lock(mutex_);
        limits.push_back(limit);
        return records;
    }
    std::vector<FieldFillRecord> records;
    std::deque<FieldUndoOutcome> outcomes;
    std::vector<FieldInsertionReceipt> undone;
    std::vector<int64_t> limits;

private:
    std::mutex mutex_;
};

class RecordingSurface final : public FieldAssistSurface {
public:
    void render(const FieldAssistState& state, const FieldAssistPresentation& presentation) override {
        renders.push_back({state, presentation});
        if (onRender) onRender(state);
    }
    void announce(const std::string& text) override { announcements.push_back(text); }

    struct Render {
        FieldAssistState state;
        FieldAssistPresentation presentation;
    };
    std::vector<Render> renders;
    std::vector<std::string> announcements;
    std::function<void(const FieldAssistState&)> onRender;
};

}  // namespace daxel::ui::fieldassist_test
