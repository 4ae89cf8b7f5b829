#pragma once
// The inserter as the program wires it, over one live Linux desktop and the X11 clipboard, with
// a wall clock the caller can move (or the time of day, for callers whose other parts stamp the
// authorizations they hand it); for the desktop tests and the insertion benchmark.

#include "DaxelCore/Support/Coding.hpp"
#include "DaxelInsertion/Core/AXTextInserter.hpp"
#include "DaxelInsertion/System/SystemServices.hpp"
#include "DaxelPlatform/Desktop/Linux/LinuxDesktop.hpp"
#include "DaxelPlatform/Desktop/Linux/X11Clipboard.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"

#include <filesystem>
#include <stdexcept>

namespace daxel::desktoptests {

using namespace daxel::insertion;

/// What the program installs, over one live desktop, with a clock the test can move.
struct LiveInserter {
    desktop::LinuxDesktop desktop;
    desktop::linux_desktop::X11Clipboard clipboard;
    SystemScheduler scheduler;
    std::shared_ptr<FixedWallClock> clock = std::make_shared<FixedWallClock>(Date::systemNow());
    std::shared_ptr<FrontmostApplicationTracker> tracker;
    std::shared_ptr<AccessibilityBackend> accessibility;
    std::shared_ptr<AXTextInserter> inserter;
    std::filesystem::path folder;

    /// `inserterClock`, when given, is the inserter's clock instead of `clock`: a dictation
    /// controller stamps its authorizations with its own clock, and the inserter refuses one
    /// issued more than a few seconds after its own now.
    explicit LiveInserter(InsertionTiming timing = InsertionTiming::standard(),
                          std::shared_ptr<const WallClock> inserterClock = nullptr) {
        desktop.promptForTrust();
        const auto own = static_cast<int32_t>(::getpid());
        folder = std::filesystem::temp_directory_path() / ("daxel-live-insertion-" + std::to_string(own));
        tracker = std::make_shared<FrontmostApplicationTracker>(desktop, own);
        AXTextInserter::Dependencies d;
        d.accessibility = std::make_shared<SystemAccessibilityBackend>(desktop, desktop, tracker, own);
        d.pasteboard = std::make_shared<SystemPasteboard>(clipboard);
        d.keystrokes = std::make_shared<XTestPasteSender>(desktop, d.accessibility, d.table);
        d.activator = std::make_shared<EWMHApplicationActivator>(desktop, desktop);
        d.memory = std::make_shared<PersistentInsertionStrategyMemory>(folder / PersistentInsertionStrategyMemory::fileName);
        d.timing = timing;
        d.sleeper = std::make_shared<TaskSleeper>(scheduler);
        d.clock = inserterClock ? std::move(inserterClock) : clock;
        d.readPolicy = std::make_shared<SensitiveAppReadPolicy>();
        accessibility = d.accessibility;
        d.undoKeystrokes = std::make_shared<XTestUndoSender>(desktop, d.accessibility, d.table);
        inserter = std::make_shared<AXTextInserter>(std::move(d));
    }
    ~LiveInserter() {
        inserter.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    /// Brings the app to the front with `widget` focused (then runs the fixture commands
    /// `setUp`) and captures it once the tracker and the accessibility tree both see that field;
    /// throws when they never do.
    InsertionTarget capture(FixtureApp& app, const std::string& widget, const std::string& role,
                            const std::vector<std::string>& setUp = {}) {
        std::vector<std::string> commands{"present", "focus " + widget};
        commands.insert(commands.end(), setUp.begin(), setUp.end());
        for (const auto& command : commands)
            if (app.send(command) != "ok") throw std::runtime_error("the fixture refused " + command);
        std::optional<InsertionTarget> target;
        const bool captured = eventually([&] {
            auto last = tracker->lastExternalApplication();
            if (!last || last->processID != app.pid()) return false;
            auto focus = inserter->resolveFocus();
            if (!focus || !focus->element ||
                unlessFailing([&] { return accessibility->string(AXTextAttribute::role, *focus->element); }) != role)
                return false;
            target = inserter->captureTarget();
            return target.has_value();
        });
        if (!captured) throw std::runtime_error("the " + widget + " of " + std::to_string(app.pid()) + " was never captured");
        return *target;
    }

    InsertionOutcome insert(const std::string& text, const InsertionTarget& target, InsertionPlacement placement,
                            InsertionAuthorization::Trigger trigger = InsertionAuthorization::Trigger::insertButton) {
        const auto a = InsertionAuthorization::userConfirmed(text, target, placement, trigger, clock->now());
        return inserter->insert(text, target, placement, a);
    }

    /// The attempt's steps as text, to look for a reason in.
    std::string lastSteps() const {
        auto attempt = inserter->lastAttempt();
        return attempt ? encodeToString(attempt->steps) : "";
    }
};

}  // namespace daxel::desktoptests
