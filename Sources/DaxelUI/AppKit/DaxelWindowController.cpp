#include "DaxelUI/AppKit/DaxelWindowController.hpp"

#include <unistd.h>

#include <utility>

namespace daxel::ui {

DaxelMetrics DaxelWindowController::placeholderMetrics() {
    DaxelMetrics metrics;
    metrics.hasHardwareDaxel = false;
    metrics.anchorRect = ScreenRect{0, 0, 120, 22};
    metrics.headerHeight = 26;
    metrics.topInset = 4;
    metrics.topFlare = 0;
    metrics.screenFrame = ScreenRect{0, 0, 1440, 900};
    return metrics;
}

DaxelWindowController::DaxelWindowController(DaxelViewModel& model, MainActor& main, Scheduler& scheduler,
                                             WindowFactory makeWindow, Environment environment)
    : model_(model),
      main_(main),
      scheduler_(scheduler),
      environment_(std::move(environment)),
      layout_(placeholderMetrics()) {
    window_ = makeWindow(model_, layout_);
    if (const auto screen = pickScreen()) {
        layout_.metrics.set(DaxelGeometry::metrics(*screen));
        screenID_ = screen->displayID;
    }
    const std::weak_ptr weak(self_);
    window_->onHoverChange = [weak](bool hovering) {
        auto self = weak.lock();
        if (!self) return;
        if (hovering) (*self)->model_.pointerEntered();
        else (*self)->model_.pointerExited();
    };
    window_->keyInterceptor = [weak](const KeyPress& press, bool multiline, bool composing) {
        auto self = weak.lock();
        return self && (*self)->intercept(press, multiline, composing);
    };
    model_.onPresentationChange = [weak] {
        if (auto self = weak.lock()) (*self)->presentationChanged();
    };
}

DaxelWindowController::~DaxelWindowController() {
    settleTask_.cancel();
    model_.onPresentationChange = nullptr;
    if (activationToken_ && environment_.workspace)
        environment_.workspace->removeObserver(desktop::NotificationCentre::workspace, *activationToken_);
}

void DaxelWindowController::show() {
    const PillPresentation presentation = model_.presentation();
    settledSize_ = DaxelGeometry::size(presentation, *layout_.metrics);
    lastPresentation_ = presentation;
    applyFrame(DaxelGeometry::frame(settledSize_, *layout_.metrics), settledSize_, presentation.isExpanded());
    window_->orderFront();
    observeEnvironment();
}

void DaxelWindowController::hide() {
    settleTask_.cancel();
    window_->orderOut();
}

void DaxelWindowController::presentationChanged() {
    window_->presentationChanged();
    const PillPresentation presentation = model_.presentation();
    const PanelSize target = DaxelGeometry::size(presentation, *layout_.metrics);
    if (target == settledSize_ && presentation.isExpanded() == lastPresentation_.isExpanded()) {
        lastPresentation_ = presentation;
        return;
    }
    const bool expanded = presentation.isExpanded() || lastPresentation_.isExpanded();
    applyFrame(DaxelGeometry::transitionFrame(settledSize_, target, *layout_.metrics), target, expanded);
    settledSize_ = target;
    lastPresentation_ = presentation;
    updateKeyStatus();

    settleTask_.cancel();
    // A shrink already queued on the main actor when it was replaced tells itself apart by this.
    const auto generation = ++settleGeneration_;
    settleTask_ = scheduler_.scheduleAfter(settleDelay, [&main = main_, weak = std::weak_ptr(self_), generation] {
        if (weak.expired()) return;
        main.post([weak, generation] {
            auto self = weak.lock();
            if (!self || (*self)->settleGeneration_ != generation) return;
            auto& me = **self;
            me.applyFrame(DaxelGeometry::frame(me.settledSize_, *me.layout_.metrics), me.settledSize_,
                          me.lastPresentation_.isExpanded());
        });
    });
}

void DaxelWindowController::applyFrame(ScreenRect frame, PanelSize hover, bool expanded) {
    if (expanded) {
        frame.x -= expandedSideMargin;
        frame.y -= expandedBottomMargin;
        frame.width += 2 * expandedSideMargin;
        frame.height += expandedBottomMargin;
    }
    window_->setFrame(frame);
    window_->setHoverRect(ScreenRect{(frame.width - hover.width) / 2, 0, hover.width, hover.height});
}

void DaxelWindowController::updateKeyStatus() {
    if (model_.state()->phase == DaxelPhase::open) {
        if (!allowsKey_) {
            // Where the keyboard goes back to when the panel closes.
            frontmostAtOpen_ = environment_.workspace ? environment_.workspace->frontmostApplication() : std::nullopt;
            if (frontmostAtOpen_ && frontmostAtOpen_->processID == ::getpid()) frontmostAtOpen_.reset();
        }
        allowsKey_ = true;
        window_->setAllowsKey(true);
        if (!window_->isKey()) window_->makeKeyAndOrderFront();
        return;
    }
    if (!allowsKey_) return;
    allowsKey_ = false;
    const bool hadKey = window_->isKey();
    window_->setAllowsKey(false);
    if (!hadKey) return;
    window_->resignKey();
    const auto previous = std::exchange(frontmostAtOpen_, std::nullopt);
    if (previous && environment_.editing) environment_.editing->requestActivation(previous->processID);
}

bool DaxelWindowController::intercept(const KeyPress& press, bool multiline, bool composing) {
    if (composing) return false;
    const auto command = KeyCommandMapper::command(press.keyCode, press.modifiers);
    if (!command || !KeyCommandMapper::shouldIntercept(*command, multiline)) return false;
    return model_.handle(*command);
}

void DaxelWindowController::monitorKey(const PanelKeyEvent& event) {
    const auto& tracker = model_.keyRelease();
    if (!tracker) return;
    if (event.isUp) tracker->keyUp(event.keyCode);
    else if (!event.isRepeat && event.inPanel) tracker->keyDown(event.keyCode);
}

void DaxelWindowController::resignedKey() {
    if (const auto& tracker = model_.keyRelease()) tracker->reset();
    if (model_.state()->phase == DaxelPhase::open && !window_->applicationHasKeyWindow()) model_.dismiss();
}

void DaxelWindowController::observeEnvironment() {
    if (observing_) return;
    observing_ = true;
    const std::weak_ptr weak(self_);
    window_->keyMonitor = [weak, &main = main_](const PanelKeyEvent& event) {
        main.post([weak, event] {
            if (auto self = weak.lock()) (*self)->monitorKey(event);
        });
    };
    window_->onScreensChanged = [weak, &main = main_] {
        main.post([weak] {
            if (auto self = weak.lock()) (*self)->screensChanged();
        });
    };
    window_->onResignKey = [weak, &main = main_] {
        main.post([weak] {
            if (auto self = weak.lock()) (*self)->resignedKey();
        });
    };
    if (environment_.workspace)
        activationToken_ = environment_.workspace->addObserver(
            desktop::NotificationCentre::workspace, desktop::WorkspaceNotification::didActivateApplication,
            [weak, &main = main_](const desktop::Notification&) {
                if (weak.expired()) return;
                main.post([weak] {
                    if (auto self = weak.lock()) (*self)->followActiveScreen();
                });
            });
}

std::optional<ScreenDescriptor> DaxelWindowController::pickScreen() const {
    return ScreenSelector::select(window_->screens(), window_->pointer(), std::nullopt);
}

void DaxelWindowController::followActiveScreen() {
    if (model_.state()->phase == DaxelPhase::open) return;
    const auto screen = pickScreen();
    if (!screen) return;
    if (!screenID_ || *screenID_ != screen->displayID) relocate(*screen);
}

void DaxelWindowController::screensChanged() {
    const auto screens = window_->screens();
    if (screenID_)
        for (const auto& screen : screens)
            if (screen.displayID == *screenID_) return relocate(screen);
    if (const auto screen = ScreenSelector::select(screens, window_->pointer(), std::nullopt)) relocate(*screen);
}

void DaxelWindowController::relocate(const ScreenDescriptor& screen) {
    screenID_ = screen.displayID;
    layout_.metrics.set(DaxelGeometry::metrics(screen));
    const PillPresentation presentation = model_.presentation();
    settledSize_ = DaxelGeometry::size(presentation, *layout_.metrics);
    applyFrame(DaxelGeometry::frame(settledSize_, *layout_.metrics), settledSize_, presentation.isExpanded());
}

std::optional<DaxelWindowController::Placement> DaxelWindowController::restingPlacement() const {
    std::optional<ScreenDescriptor> screen;
    if (screenID_)
        for (const auto& candidate : window_->screens())
            if (candidate.displayID == *screenID_) {
                screen = candidate;
                break;
            }
    if (!screen) screen = window_->mainScreen();
    if (!screen) return std::nullopt;
    const auto& metrics = *layout_.metrics;
    return Placement{*screen,
                     DaxelGeometry::frame(DaxelGeometry::size(PillPresentation::idle(false), metrics), metrics)};
}

}  // namespace daxel::ui
