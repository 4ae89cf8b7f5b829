#pragma once
// A scripted desktop with this program (process 1) and a few applications, the inserter over
// it, a sleeper that moves virtual time instead of waiting and a read policy that counts.

#include <gtest/gtest.h>

#include <atomic>

#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelInsertion/Core/AXTextInserter.hpp"
#include "DaxelInsertion/System/SystemServices.hpp"
#include "DaxelPlatform/Desktop/ScriptedDesktop.hpp"
#include "DaxelPlatform/Desktop/ScriptedPasteboard.hpp"

namespace daxel::insertion::testing {

inline const Date start(800'000'000);
constexpr int32_t ownPID = 1;

class AdvancingSleeper final : public InsertionSleeper {
public:
    explicit AdvancingSleeper(VirtualScheduler& s) : scheduler_(s) {}
    void sleep(double seconds) override {
        ++calls;
        total += seconds;
        scheduler_.advance(std::chrono::duration_cast<MonotonicClock::Duration>(std::chrono::duration<double>(seconds)));
    }
    std::atomic<int> calls{0};
    double total = 0;

private:
    VirtualScheduler& scheduler_;
};

class CountingPolicy final : public ContextReadPolicy {
public:
    ContextReadDecision decision(const AppIdentity& app) override {
        ++asked;
        if (excludedName && app.name == *excludedName) return ContextReadDecision::excluded(DropReason::userExcludedApp("x"));
        return ContextReadDecision::allowed();
    }
    std::atomic<int> asked{0};
    std::optional<std::string> excludedName;
};

class ForwardingClock final : public WallClock {
public:
    explicit ForwardingClock(const WallClock& c) : clock_(c) {}
    Date now() const override { return clock_.now(); }

private:
    const WallClock& clock_;
};

/// A text field node: value, caret or selection, the usual settable attributes.
inline JSONValue textField(const std::string& id, const std::string& value, int64_t location, int64_t length,
                           const std::string& role = "AXTextArea") {
    return JSONValue::object({{"id", id},
                              {"role", role},
                              {"value", value},
                              {"selection", JSONValue::array({location, length})},
                              {"settable", JSONValue::array({"AXSelectedText", "AXValue", "AXSelectedTextRange", "AXFocused"})}});
}

/// An application whose focused element is its first field.
inline JSONValue application(int32_t pid, const std::string& bundleID, const std::string& name,
                             std::vector<JSONValue> fields) {
    JSONValue::Array children(fields.begin(), fields.end());
    JSONValue tree = JSONValue::object({{"id", "app" + std::to_string(pid)}, {"role", "AXApplication"}, {"children", children}});
    if (!fields.empty())
        (*tree.mutableObject())["attributes"] =
            JSONValue::object({{"AXFocusedUIElement", JSONValue::object({{"element", *fields[0].find("id")->stringValue()}})}});
    return JSONValue::object({{"pid", pid}, {"bundleID", bundleID}, {"name", name}, {"tree", tree}});
}

inline void set(JSONValue& object, const std::string& key, JSONValue value) { (*object.mutableObject())[key] = std::move(value); }

struct Desk {
    VirtualScheduler scheduler;
    desktop::ScriptedDesktop desktop{scheduler, start};
    desktop::ScriptedPasteboard pasteboard;
    std::shared_ptr<AdvancingSleeper> sleeper = std::make_shared<AdvancingSleeper>(scheduler);
    std::shared_ptr<CountingPolicy> policy = std::make_shared<CountingPolicy>();
    std::shared_ptr<PersistentInsertionStrategyMemory> memory =
        std::make_shared<PersistentInsertionStrategyMemory>(std::nullopt);
    std::shared_ptr<FrontmostApplicationTracker> tracker;
    std::shared_ptr<AXTextInserter> inserter;

    /// `apps` besides this program; `frontmost` is the application the user was in.
    explicit Desk(std::vector<JSONValue> apps, int32_t frontmost = 101, bool undoSender = true) {
        apps.push_back(application(ownPID, "vud.corvan.daxel", "corvan-daxel", {textField("own", "", 0, 0)}));
        desktop.load(JSONValue::object({{"apps", JSONValue::Array(apps.begin(), apps.end())}}));
        desktop.attachPasteboard(&pasteboard);
        pasteboard.setContents({{{desktop::PasteboardType::plainText, "user clipboard"}, {"public.html", "<b>user</b>"}}});
        desktop.activate(frontmost);
        tracker = std::make_shared<FrontmostApplicationTracker>(desktop, ownPID);
        AXTextInserter::Dependencies d;
        d.accessibility = std::make_shared<SystemAccessibilityBackend>(desktop, desktop, tracker, ownPID);
        d.pasteboard = std::make_shared<SystemPasteboard>(pasteboard);
        d.keystrokes = std::make_shared<XTestPasteSender>(desktop, d.accessibility);
        d.activator = std::make_shared<EWMHApplicationActivator>(desktop, desktop);
        d.memory = memory;
        d.sleeper = sleeper;
        d.clock = std::make_shared<ForwardingClock>(desktop.wallClock());
        d.readPolicy = policy;
        if (undoSender) d.undoKeystrokes = std::make_shared<XTestUndoSender>(desktop, d.accessibility);
        inserter = std::make_shared<AXTextInserter>(std::move(d));
    }

    Date now() const { return desktop.wallClock().now(); }
    void wait(double seconds) {
        scheduler.advance(std::chrono::duration_cast<MonotonicClock::Duration>(std::chrono::duration<double>(seconds)));
    }
    InsertionAuthorization authorize(const std::string& text, const InsertionTarget& target, InsertionPlacement placement,
                                     InsertionAuthorization::Trigger trigger = InsertionAuthorization::Trigger::insertButton) {
        return InsertionAuthorization::userConfirmed(text, target, placement, trigger, now());
    }
    InsertionOutcome insert(const std::string& text, const InsertionTarget& target, InsertionPlacement placement,
                            InsertionAuthorization::Trigger trigger = InsertionAuthorization::Trigger::insertButton) {
        return inserter->insert(text, target, placement, authorize(text, target, placement, trigger));
    }
    std::vector<InsertionAttemptStep> steps() const { return inserter->lastAttempt().value().steps; }
    std::string value(const std::string& node) const { return desktop.stringValue(node).value_or("<none>"); }
};

}  // namespace daxel::insertion::testing

namespace daxel {
inline void PrintTo(const InsertionAttemptStep& step, std::ostream* out) {
    *out << enumText(step.strategy) << ":";
    if (auto* s = std::get_if<InsertionAttemptResult::Succeeded>(&step.result.value)) *out << "succeeded(" << s->verified << ")";
    if (auto* f = std::get_if<InsertionAttemptResult::Failed>(&step.result.value)) *out << "failed(" << f->reason << ")";
    if (auto* k = std::get_if<InsertionAttemptResult::Skipped>(&step.result.value)) *out << "skipped(" << k->reason << ")";
}
inline void PrintTo(const InsertionOutcome& outcome, std::ostream* out) {
    *out << std::visit([](const auto& c) { return std::string(c.caseName); }, outcome.value);
    if (auto* p = std::get_if<InsertionOutcome::PastedViaClipboard>(&outcome.value)) *out << "(" << p->clipboardRestored << ")";
}
}  // namespace daxel

namespace daxel::insertion::testing {

inline std::string invalidInputMessage(const std::function<void()>& call) {
    try {
        call();
    } catch (const DaxelError& e) {
        return e.what();
    }
    return "<no error>";
}

}  // namespace daxel::insertion::testing
