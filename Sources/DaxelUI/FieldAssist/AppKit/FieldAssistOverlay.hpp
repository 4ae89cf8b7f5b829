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
    virtual void orderPencilPanelOut() = 0;
    virtual void orderPopoverPanelOut() = 0;
};

class FieldAssistOverlay : public FieldAssistSurface, public std::enable_shared_from_this<FieldAssistOverlay> {
public:
    using Gesture = FieldAssistButtonHostView::Gesture;

    static constexpr std::chrono::milliseconds orderOutDelay{160};
    static constexpr std::chrono::milliseconds chipCollapseDelay{260};
    static constexpr double sameElementTolerance = 3;
    static constexpr int announcementPriority = 90;

    FieldAssistOverlay(MainActor& mainActor, Scheduler& scheduler, std::shared_ptr<FieldAssistCoordinator> coordinator,
                       std::shared_ptr<FieldAssistPanelHost> host, std::shared_ptr<desktop::Desktop> desktop,
                       std::shared_ptr<desktop::AccessibilityAnnouncer> announcer, dictation::SystemSounds& sounds);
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

    const FieldAssistOverlayModel& model() const { return *model_; }
    FieldAssistOverlayModel& model() { return *model_; }
    const std::optional<FieldAssistLayout>& currentLayout() const { return currentLayout_; }
    bool isStarted() const { return !observers_.empty(); }
    const BlubSound& sound() const { return blub_; }

    static double chipWidth(const FieldAssistChip& chip);

private:
    void renderLogo(const FieldAssistState& state, const FieldAssistPresentation& presentation);
    void hideLogo();
    void apply(const FieldAssistLayout& layout, bool hasChip);
    void updateAccessibility(const FieldAssistPresentation& presentation);
    void setShown(bool shown, bool animated);
    void updatePencil();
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
