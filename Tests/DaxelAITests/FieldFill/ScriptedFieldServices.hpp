#pragma once
// The focused field and the text inserter as a test scripts them: the focus the test sets, and
// an inserter that records every insert with its authorization and answers with scripted
// outcomes or errors.

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "DaxelCore/Protocols/FieldFocusSource.hpp"
#include "DaxelCore/Protocols/TextInserter.hpp"
#include "DaxelCore/Support/DaxelError.hpp"

namespace daxel::fieldfilltest {

/// The focused field, as the test sets it.
class ScriptedFocus final : public FieldFocusSource {
public:
    AsyncStream<FieldFocusEvent> events() override { return AsyncStream<FieldFocusEvent>::makeStream().stream; }
    std::optional<FieldDescriptor> currentField() override {
        std::lock_guard lock(mutex);
        ++reads;
        return field;
    }
    void start() override {}
    void stop() override {}
    void set(std::optional<FieldDescriptor> f) {
        std::lock_guard lock(mutex);
        field = std::move(f);
    }
    std::mutex mutex;
    std::optional<FieldDescriptor> field;
    int reads = 0;
};

/// Records every insert with its authorization, answers with scripted outcomes or errors, and
/// can hold `restoreValue` until the test lets it go.
class ScriptedInserter final : public TextInserter {
public:
    struct Insert {
        std::string text;
        InsertionPlacement placement;
        InsertionAuthorization authorization;
        UUID targetToken;
    };

    explicit ScriptedInserter(std::shared_ptr<const WallClock> clock) : TextInserter(std::move(clock)) {}

    std::optional<InsertionTarget> captureTarget() override {
        std::lock_guard lock(mutex);
        if (!target) return std::nullopt;
        InsertionTarget t = *target;
        t.token = UUID::make();
        return t;
    }
    std::optional<SelectedText> readSelection() override { return std::nullopt; }
    InsertionOutcome insert(std::string_view, const InsertionTarget&, InsertionMode) override {
        throw DaxelError::insertionFailed("mode-based insert is not scripted");
    }
    InsertionOutcome insert(std::string_view text, const InsertionTarget& t, InsertionPlacement placement,
                            const InsertionAuthorization& authorization) override {
        std::variant<InsertionOutcome, std::exception_ptr> next = InsertionOutcome::insertedViaAccessibility();
        std::function<void()> hook;
        {
            std::lock_guard lock(mutex);
            inserts.push_back(Insert{std::string(text), placement, authorization, t.token});
            if (!outcomes.empty()) {
                next = outcomes.front();
                outcomes.pop_front();
            }
            hook = onInsert;
        }
        if (hook) hook();
        if (auto* error = std::get_if<std::exception_ptr>(&next)) std::rethrow_exception(*error);
        return std::get<InsertionOutcome>(next);
    }
    FieldUndoOutcome restoreValue(const FieldInsertionReceipt& receipt) override {
        std::unique_lock lock(mutex);
        restores.push_back(receipt);
        ++waitingRestores;
        changed.notify_all();
        changed.wait(lock, [&] { return !holdRestores; });
        --waitingRestores;
        return restoreOutcome;
    }

    void failNext(std::exception_ptr error) {
        std::lock_guard lock(mutex);
        outcomes.emplace_back(std::move(error));
    }
    void answerNext(InsertionOutcome outcome) {
        std::lock_guard lock(mutex);
        outcomes.emplace_back(std::move(outcome));
    }
    void waitForRestores(int count) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return waitingRestores >= count; });
    }
    void releaseRestores() {
        std::lock_guard lock(mutex);
        holdRestores = false;
        changed.notify_all();
    }
    std::vector<Insert> allInserts() {
        std::lock_guard lock(mutex);
        return inserts;
    }
    std::size_t restoreCount() {
        std::lock_guard lock(mutex);
        return restores.size();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::optional<InsertionTarget> target;
    std::deque<std::variant<InsertionOutcome, std::exception_ptr>> outcomes;
    std::vector<Insert> inserts;
    std::vector<FieldInsertionReceipt> restores;
    FieldUndoOutcome restoreOutcome = FieldUndoOutcome::restored();
    bool holdRestores = false;
    int waitingRestores = 0;
    std::function<void()> onInsert;
};

}  // namespace daxel::fieldfilltest
