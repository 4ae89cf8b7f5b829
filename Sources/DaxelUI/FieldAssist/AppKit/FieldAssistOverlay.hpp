#pragma once
// Puts Rader Ivadev's button beside the focused field of another application: turns the
// coordinator's state and presentation into the button panel's place, its chip, its shown state
// and its accessibility texts, follows the workspace (Space changes, activations, screen changes)
// and speaks the coordinator's announcements.
//
// Main actor only, owned by a std::shared_ptr; delayed steps hold it weakly and check a
// generation counter. The panels themselves are behind FieldAssistPanelHost: Qt panels on the
// desktop (QtFieldAssistPanelHost), a scripted host in tests. Every rectangle here is global
// (origin bottom left of the primary screen, y up); the host converts at the window edge.

#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelPlatform/Desktop/AccessibilityAnnouncer.hpp"
#include "DaxelPlatform/Desktop/Desktop.hpp"
#include "DaxelUI/FieldAssist/AppKit/BlubSound.hpp"
#include "DaxelUI/FieldAssist/AppKit/FieldAssistButtonHostView.hpp"
#include "DaxelUI/FieldAssist/FieldAssistCoordinator.hpp"
#include "DaxelUI/FieldAssist/Geometry/FieldAssistPlacement.hpp"
#include "DaxelUI/FieldAssist/Views/FieldAssistOverlayModel.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace daxel::ui {

class FieldAssistOverlay;

/// The texts the button's accessible carries.
struct FieldAssistButtonAccessibility {
    std::string title;
    std::string value;
    std::string help;
    /// The chip's action name; none without a chip that opens something.
    std::optional<std::string> chipLabel;
    std::string toolTip;
    bool operator==(const FieldAssistButtonAccessibility&) const = default;
};

/// The panels the overlay moves, shows and hides.
class FieldAssistPanelHost {
public:
    virtual ~FieldAssistPanelHost() = default;

    /// The displays in the window system's order.
    virtual std::vector<FieldAssistScreen> screens() = 0;
    /// The first display's height whose frame starts at (0, 0), else the first one's; 0 without.
    virtual double primaryScreenHeight() = 0;
    virtual bool reduceMotion() = 0;

    /// Makes the button panel once, drawing `model`, reporting its gestures to `overlay`.
    virtual void makeButtonPanel(FieldAssistOverlayModel& model, std::weak_ptr<FieldAssistOverlay> overlay) = 0;
    virtual bool isButtonPanelVisible() = 0;
    virtual GlobalRect buttonPanelFrame() = 0;
    virtual void setButtonPanelFrame(const GlobalRect& frame) = 0;
    /// Panel-local rectangles, y up.
    virtual void setButtonHitArea(const GlobalRect& button, const std::optional<GlobalRect>& chip) = 0;
    virtual void setButtonAccessibility(const FieldAssistButtonAccessibility& texts) = 0;
    /// Brings the panel to the front without activating this application.
    virtual void orderButtonPanelFront() = 0;
    virtual void orderButtonPanelOut() = 0;
    /// Lets the button panel and its drawing go: the model they read is going away.
    virtual void dropButtonPanel() {}

    // The pencil panel. A host without one shows nothing and reports it hidden.

    /// Makes the pencil panel once, reporting its click and hover to `overlay`.
    virtual void makePencilPanel(std::weak_ptr<FieldAssistOverlay>) {}
    virtual bool isPencilPanelVisible() { return false; }
    virtual GlobalRect pencilPanelFrame() { return {}; }
    virtual void setPencilPanelFrame(const GlobalRect&) {}
    virtual void orderPencilPanelFront() {}
    virtual void orderPencilPanelOut() = 0;

    // The popover panel. A host without one shows nothing and reports it hidden.

    /// Makes the popover panel once, its view drawing `coordinator`'s state.
    virtual void makePopoverPanel(std::shared_ptr<FieldAssistCoordinator>) {}
    virtual bool isPopoverPanelVisible() { return false; }
    /// Replaces the popover's view by a new one of `mode`, stamped `now`.
    virtual void setPopoverContent(const FieldAssistPopoverMode&, Date) {}
    /// The height the popover's view needs at the popover's width.
    virtual double popoverFittingHeight() { return 0; }
    virtual GlobalRect popoverPanelFrame() { return {}; }
    virtual void setPopoverPanelFrame(const GlobalRect&) {}
    /// Whether the popover holds the keyboard focus.
    virtual bool isPopoverKey() { return false; }
    /// Gives the keyboard focus back to the window that had it before the popover took it.
    virtual void resignPopoverKey() {}
    virtual void setPopoverAllowsKey(bool) {}
    /// Shows the popover and gives it the keyboard focus.
    virtual void makePopoverKeyAndOrderFront() {}
    /// Shows the popover transparent, then takes its opacity to 1 over `duration`.
    virtual void fadePopoverIn(std::chrono::milliseconds) {}
    virtual void orderPopoverPanelOut() = 0;
};

class FieldAssistOverlay : public FieldAssistSurface, public std::enable_shared_from_this<FieldAssistOverlay> {
public:
    using Gesture = FieldAssistButtonHostView::Gesture;

    static constexpr std::chrono::milliseconds orderOutDelay{160};
    static constexpr std::chrono::milliseconds chipCollapseDelay{260};
    static constexpr double sameElementTolerance = 3;
    static constexpr int announcementPriority = 90;
    static constexpr std::chrono::milliseconds pencilHideDelay{280};
    static constexpr std::chrono::milliseconds popoverFade{140};
    static constexpr std::chrono::milliseconds reducedPopoverFade{100};
    static constexpr double popoverWidth = 288;
    /// The macOS virtual key code of Escape, which the key monitor reports.
    static constexpr uint16_t escapeKeyCode = 53;

    FieldAssistOverlay(MainActor& mainActor, Scheduler& scheduler, std::shared_ptr<FieldAssistCoordinator> coordinator,
                       std::shared_ptr<FieldAssistPanelHost> host, std::shared_ptr<desktop::Desktop> desktop,
                       std::shared_ptr<desktop::AccessibilityAnnouncer> announcer, platform::SystemSounds& sounds);
    ~FieldAssistOverlay() override;

    /// Follows Space changes, activations and screen changes; a second call does nothing.
    void start();
    /// Ends following, stops the working sound and takes every panel off screen.
    void stop();

    void render(const FieldAssistState& state, const FieldAssistPresentation& presentation) override;
    void announce(const std::string& text) override;
    /// Re-renders from the coordinator's current state.
    void relayout();

    /// From the button's host view.
    void handle(Gesture gesture);
    void hoverChanged(bool hovering);
    void pressChanged(bool pressed);
    /// From the pencil's host view.
    void pencilActivated();
    void pencilHoverChanged(bool hovering);

    const FieldAssistOverlayModel& model() const { return *model_; }
    FieldAssistOverlayModel& model() { return *model_; }
    const std::optional<FieldAssistLayout>& currentLayout() const { return currentLayout_; }
    bool isStarted() const { return !observers_.empty(); }
    bool hasMouseMonitor() const { return mouseMonitor_.has_value(); }
    bool hasEscapeMonitor() const { return escapeMonitor_.has_value(); }
    const std::optional<FieldAssistPopoverMode>& shownPopover() const { return shownPopover_; }
    const BlubSound& sound() const { return blub_; }

    static double chipWidth(const FieldAssistChip& chip);

private:
    void renderLogo(const FieldAssistState& state, const FieldAssistPresentation& presentation);
    void hideLogo();
    void apply(const FieldAssistLayout& layout, bool hasChip);
    void updateAccessibility(const FieldAssistPresentation& presentation);
    void setShown(bool shown, bool animated);
    void updatePencil();
    void renderPencil(const FieldAssistLayout& layout);
    void ensurePopoverPanel();
    void renderPopover(const FieldAssistState& state, const FieldAssistPresentation& presentation);
    void updateMonitors(const FieldAssistState& state);
    void removeMonitors();
    void hidePopover();
    template <class Work>
    TimerHandle afterDelay(std::chrono::milliseconds delay, Work work);

    MainActor& main_;
    Scheduler& scheduler_;
    std::shared_ptr<FieldAssistCoordinator> coordinator_;
    // Before the host: the panels' drawing reads the model until the host is gone.
    std::unique_ptr<FieldAssistOverlayModel> model_;
    std::shared_ptr<FieldAssistPanelHost> host_;
    std::shared_ptr<desktop::Desktop> desktop_;
    std::shared_ptr<desktop::AccessibilityAnnouncer> announcer_;
    FieldAssistPlacement::Metrics metrics_{};
    bool hasPanel_ = false;
    bool hasPencilPanel_ = false;
    bool hasPopoverPanel_ = false;
    bool pencilHovered_ = false;
    TimerHandle pencilHideTask_;
    int pencilGeneration_ = 0;
    std::optional<desktop::MonitorToken> mouseMonitor_;
    std::optional<desktop::MonitorToken> escapeMonitor_;
    BlubSound blub_;
    std::optional<FieldAssistLayout> pencilLayout_;
    bool pencilAllowed_ = true;
    bool pencilKeepOpen_ = false;
    bool logoHovered_ = false;
    std::optional<FieldDescriptor> shownField_;
    std::optional<FieldAssistLayout> currentLayout_;
    std::optional<FieldAssistPopoverMode> shownPopover_;
    int hideGeneration_ = 0;
    int chipGeneration_ = 0;
    std::vector<std::pair<desktop::NotificationCentre, desktop::NotificationToken>> observers_;
    std::vector<TimerHandle> timers_;
};

}  // namespace daxel::ui
