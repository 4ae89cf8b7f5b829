#pragma once
// The controller of the display-top panel's window: it places the window at the top centre of
// the screen under the pointer, sizes it for the pill's presentation (growing at once, shrinking
// after a settle delay), lets it take the keyboard only while the panel is open and hands the
// keyboard back when it closes, turns panel keys into commands, records keys pressed in the
// panel, and follows screen changes and application activations. Main actor only; whatever it
// hands to others holds it weakly.

#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelPlatform/Desktop/Desktop.hpp"
#include "DaxelPlatform/Desktop/DesktopEditing.hpp"
#include "DaxelUI/AppKit/PanelWindow.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "DaxelUI/ViewModels/DaxelViewModel/DaxelViewModel.hpp"
#include "DaxelUI/Views/Shared/DaxelLayoutModel.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace daxel::ui {

class DaxelWindowController {
public:
    /// Builds the window on the model and the layout model the controller owns.
    using WindowFactory = std::function<std::unique_ptr<PanelWindow>(DaxelViewModel&, DaxelLayoutModel&)>;

    /// The desktop the controller follows: application activations, and where the keyboard goes
    /// back to when the panel closes. Either may be missing.
    struct Environment {
        std::shared_ptr<desktop::Desktop> workspace;
        std::shared_ptr<desktop::EditableDesktop> editing;
    };

    struct Placement {
        ScreenDescriptor screen;
        ScreenRect frame;
    };

    /// How long a shrink waits, so that a following change can take over the larger window.
    static constexpr MonotonicClock::Duration settleDelay = std::chrono::milliseconds(560);
    /// An open panel's window reaches this far beyond the pill on each side and below it, for the
    /// shadow.
    static constexpr double expandedSideMargin = 28;
    static constexpr double expandedBottomMargin = 36;

    DaxelWindowController(DaxelViewModel& model, MainActor& main, Scheduler& scheduler, WindowFactory makeWindow,
                          Environment environment = {});
    ~DaxelWindowController();
    DaxelWindowController(const DaxelWindowController&) = delete;
    DaxelWindowController& operator=(const DaxelWindowController&) = delete;

    void show();
    /// Takes the panel off the screen (the application deactivated).
    void hide();
    void followActiveScreen();
    /// The panel's screen and the idle pill's frame there.
    std::optional<Placement> restingPlacement() const;

    PanelWindow& window() const { return *window_; }
    DaxelLayoutModel& layout() { return layout_; }
    std::optional<uint32_t> screenID() const { return screenID_; }

    /// The metrics used while no screen is known.
    static DaxelMetrics placeholderMetrics();

private:
    void presentationChanged();
    void applyFrame(ScreenRect frame, PanelSize hover, bool expanded);
    void updateKeyStatus();
    void observeEnvironment();
    void relocate(const ScreenDescriptor& screen);
    void screensChanged();
    std::optional<ScreenDescriptor> pickScreen() const;
    bool intercept(const KeyPress& press, bool multiline, bool composing);
    void monitorKey(const PanelKeyEvent& event);
    void resignedKey();

    DaxelViewModel& model_;
    MainActor& main_;
    Scheduler& scheduler_;
    Environment environment_;
    DaxelLayoutModel layout_;
    std::unique_ptr<PanelWindow> window_;
    std::optional<uint32_t> screenID_;
    PanelSize settledSize_;
    PillPresentation lastPresentation_ = PillPresentation::idle(false);
    TimerHandle settleTask_;
    std::uint64_t settleGeneration_ = 0;
    bool allowsKey_ = false;
    bool observing_ = false;
    std::optional<desktop::NotificationToken> activationToken_;
    /// The application that had the keyboard when the panel opened.
    std::optional<desktop::RunningApplication> frontmostAtOpen_;
    std::shared_ptr<DaxelWindowController*> self_ = std::make_shared<DaxelWindowController*>(this);
};

}  // namespace daxel::ui
