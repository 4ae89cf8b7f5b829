#pragma once
// Rader Ivadev's panels on the desktop: the button panel (a FieldAssistPanel holding the button's
// host item and its QML drawing) and the pencil and popover panels, with the conversion between
// the overlay's global space (origin bottom left of the primary screen, y up) and X root
// coordinates (origin top left, y down) at the window edge. Screens come from Qt: the available
// geometry is the visible frame, the device pixel ratio the backing scale.

#include "DaxelUI/FieldAssist/AppKit/FieldAssistOverlay.hpp"
#include "DaxelUI/Views/Shared/AccessibilityPreferences.hpp"

#include <QRect>

#include <memory>

class QQmlEngine;
class QQuickItem;

namespace daxel::ui {

class FieldAssistPanel;
class FieldAssistPopoverPanel;
class FieldAssistPopoverView;

class QtFieldAssistPanelHost final : public FieldAssistPanelHost {
public:
    QtFieldAssistPanelHost(MainActor& mainActor, Scheduler& scheduler, std::shared_ptr<AccessibilityPreferences> preferences);
    ~QtFieldAssistPanelHost() override;

    std::vector<FieldAssistScreen> screens() override;
    double primaryScreenHeight() override;
    bool reduceMotion() override { return *preferences_->reduceMotion; }

    void makeButtonPanel(FieldAssistOverlayModel& model, std::weak_ptr<FieldAssistOverlay> overlay) override;
    bool isButtonPanelVisible() override;
    GlobalRect buttonPanelFrame() override;
    void setButtonPanelFrame(const GlobalRect& frame) override;
    void setButtonHitArea(const GlobalRect& button, const std::optional<GlobalRect>& chip) override;
    void setButtonAccessibility(const FieldAssistButtonAccessibility& texts) override;
    void orderButtonPanelFront() override;
    void orderButtonPanelOut() override;
    void dropButtonPanel() override;

    void makePencilPanel(std::weak_ptr<FieldAssistOverlay> overlay) override;
    bool isPencilPanelVisible() override;
    GlobalRect pencilPanelFrame() override;
    void setPencilPanelFrame(const GlobalRect& frame) override;
    void orderPencilPanelFront() override;
    void orderPencilPanelOut() override;

    void makePopoverPanel(std::shared_ptr<FieldAssistCoordinator> coordinator) override;
    bool isPopoverPanelVisible() override;
    void setPopoverContent(const FieldAssistPopoverMode& mode, Date now) override;
    double popoverFittingHeight() override;
    GlobalRect popoverPanelFrame() override;
    void setPopoverPanelFrame(const GlobalRect& frame) override;
    bool isPopoverKey() override { return popoverKey_; }
    /// Hands the X input focus straight back to the window that had it.
    void resignPopoverKey() override;
    void setPopoverAllowsKey(bool allows) override;
    void makePopoverKeyAndOrderFront() override;
    void fadePopoverIn(std::chrono::milliseconds duration) override;
    void orderPopoverPanelOut() override;

    /// The button panel, once made.
    FieldAssistPanel* buttonPanel() const { return panel_.get(); }
    FieldAssistPanel* pencilPanel() const { return pencilPanel_.get(); }
    FieldAssistPopoverPanel* popoverPanel() const { return popoverPanel_.get(); }
    /// The popover's current view and its drawing.
    FieldAssistPopoverView* popoverView() const { return popoverView_; }
    QQuickItem* popoverDrawing() const { return popoverDrawing_; }
    /// How long the last fade-in of the popover lasts.
    std::chrono::milliseconds lastPopoverFade() const { return lastFade_; }
    FieldAssistButtonHostView* hostView() const { return hostView_; }
    const QString& toolTip() const { return toolTip_; }

    /// X root rectangle of a global one, and back, for a primary screen of that height.
    static QRect toRoot(const GlobalRect& rect, double primaryHeight);
    static GlobalRect fromRoot(const QRect& rect, double primaryHeight);

private:
    void fitContent();
    void ensureEngine();

    MainActor& mainActor_;
    Scheduler& scheduler_;
    std::shared_ptr<AccessibilityPreferences> preferences_;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<FieldAssistPanel> panel_;
    FieldAssistButtonHostView* hostView_ = nullptr;
    QQuickItem* drawing_ = nullptr;
    QString toolTip_;

    std::unique_ptr<FieldAssistPanel> pencilPanel_;
    QQuickItem* pencilDrawing_ = nullptr;

    std::unique_ptr<FieldAssistPopoverPanel> popoverPanel_;
    std::shared_ptr<FieldAssistCoordinator> coordinator_;
    FieldAssistPopoverView* popoverView_ = nullptr;
    QQuickItem* popoverDrawing_ = nullptr;
    bool popoverKey_ = false;
    /// The X window that held the input focus before the popover took it.
    uint32_t previousFocus_ = 0;
    /// The window the window manager called active then.
    uint32_t previousActive_ = 0;
    std::chrono::milliseconds lastFade_{0};
};

}  // namespace daxel::ui
