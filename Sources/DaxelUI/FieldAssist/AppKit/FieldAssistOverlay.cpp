#include "DaxelUI/FieldAssist/AppKit/FieldAssistOverlay.hpp"

#include "DaxelUI/FieldAssist/Views/FieldAssistStyle.hpp"

#include "DaxelCore/Support/PlatformWording.hpp"

#include <algorithm>
#include <utility>

namespace daxel::ui {

namespace {

GlobalRect panelLocal(const GlobalRect& rect, const GlobalRect& panel) { return rect.offsetBy(-panel.x, -panel.y); }

}  // namespace

FieldAssistOverlay::FieldAssistOverlay(MainActor& mainActor, Scheduler& scheduler,
                                       std::shared_ptr<FieldAssistCoordinator> coordinator,
                                       std::shared_ptr<FieldAssistPanelHost> host,
                                       std::shared_ptr<desktop::Desktop> desktop,
                                       std::shared_ptr<desktop::AccessibilityAnnouncer> announcer,
                                       platform::SystemSounds& sounds)
    : main_(mainActor),
      scheduler_(scheduler),
      coordinator_(std::move(coordinator)),
      model_(std::make_unique<FieldAssistOverlayModel>(*coordinator_->presentation())),
      host_(std::move(host)),
      desktop_(std::move(desktop)),
      announcer_(std::move(announcer)),
      blub_(mainActor, scheduler, sounds) {}

FieldAssistOverlay::~FieldAssistOverlay() {
    for (const auto& [centre, token] : observers_)
        if (desktop_) desktop_->removeObserver(centre, token);
    removeMonitors();
    // The host may outlive this overlay; its drawing must not outlive the model.
    if (hasPanel_) host_->dropButtonPanel();
}

template <class Work>
TimerHandle FieldAssistOverlay::afterDelay(std::chrono::milliseconds delay, Work work) {
    std::weak_ptr<FieldAssistOverlay> weak = weak_from_this();
    MainActor& main = main_;
    return scheduler_.scheduleAfter(delay, [weak, &main, work]() mutable {
        main.post([weak, work]() mutable {
            if (auto self = weak.lock()) work(*self);
        });
    });
}

void FieldAssistOverlay::start() {
    if (!observers_.empty() || !desktop_) return;
    std::weak_ptr<FieldAssistOverlay> weak = weak_from_this();
    MainActor& main = main_;
    // The desktop may deliver on a thread of its own: each handler continues on the main actor.
    auto onMain = [weak, &main](std::function<void(FieldAssistOverlay&)> work) {
        main.post([weak, work = std::move(work)] {
            if (auto self = weak.lock()) work(*self);
        });
    };
    using desktop::NotificationCentre;
    observers_.emplace_back(NotificationCentre::workspace,
                            desktop_->addObserver(NotificationCentre::workspace,
                                                  desktop::WorkspaceNotification::activeSpaceDidChange,
                                                  [onMain](const desktop::Notification&) {
                                                      onMain([](FieldAssistOverlay& self) {
                                                          self.coordinator_->send(FieldAssistInput::suspend());
                                                      });
                                                  }));
    observers_.emplace_back(
        NotificationCentre::workspace,
        desktop_->addObserver(NotificationCentre::workspace, desktop::WorkspaceNotification::didActivateApplication,
                              [onMain](const desktop::Notification& note) {
                                  if (!note.application) return;
                                  const int32_t pid = note.application->processID;
                                  onMain([pid](FieldAssistOverlay& self) {
                                      const auto& field = self.coordinator_->state()->field;
                                      // The field's own application coming forward changes nothing.
                                      if (field && field->app.processID && *field->app.processID == pid) return;
                                      self.coordinator_->send(FieldAssistInput::suspend());
                                  });
                              }));
    observers_.emplace_back(NotificationCentre::application,
                            desktop_->addObserver(NotificationCentre::application,
                                                  desktop::ApplicationNotification::didChangeScreenParameters,
                                                  [onMain](const desktop::Notification&) {
                                                      onMain([](FieldAssistOverlay& self) { self.relayout(); });
                                                  }));
}

void FieldAssistOverlay::stop() {
    for (const auto& [centre, token] : observers_)
        if (desktop_) desktop_->removeObserver(centre, token);
    observers_.clear();
    blub_.stop();
    removeMonitors();
    pencilHideTask_.cancel();
    hidePopover();
    host_->orderPencilPanelOut();
    if (hasPanel_) host_->orderButtonPanelOut();
    shownField_.reset();
    shownPopover_.reset();
}

void FieldAssistOverlay::relayout() { render(*coordinator_->state(), *coordinator_->presentation()); }

void FieldAssistOverlay::render(const FieldAssistState& state, const FieldAssistPresentation& presentation) {
    model_->setPresentation(presentation);
    const bool busy = state.phase.is<FieldAssistPhase::Working>() || state.phase.is<FieldAssistPhase::Undoing>();
    if (busy && state.settings.playsSounds) blub_.start();
    else blub_.stop();
    renderLogo(state, presentation);
    renderPopover(state, presentation);
    updateMonitors(state);
}

double FieldAssistOverlay::chipWidth(const FieldAssistChip& chip) { return FieldAssistStyle::chipWidth(chip); }

void FieldAssistOverlay::renderLogo(const FieldAssistState& state, const FieldAssistPresentation& presentation) {
    if (!presentation.isVisible || !state.field) {
        hideLogo();
        return;
    }
    const std::optional<FieldAssistChip> next = presentation.chip;
    const std::optional<FieldAssistChip> drawn = model_->displayedChip();
    const double accessoryWidth = next ? chipWidth(*next) : drawn ? model_->chipWidth() : 0;
    const auto layout = FieldAssistPlacement::layout(state.field->frame, accessoryWidth, host_->screens(),
                                                     host_->primaryScreenHeight(), metrics_, state.field->labelFrame);
    if (!layout) {
        hideLogo();
        return;
    }
    if (!hasPanel_) {
        host_->makeButtonPanel(*model_, weak_from_this());
        hasPanel_ = true;
    }
    const bool isNew = !(host_->isButtonPanelVisible() && model_->isShown() && shownField_ &&
                         FieldAssistPlacement::isSameElement(*shownField_, *state.field, sameElementTolerance));
    shownField_ = state.field;

    std::erase_if(timers_, [](const TimerHandle& t) { return !t.isPending(); });
    if ((!next && !drawn) || (next && drawn && *next == *drawn)) {
        apply(*layout, drawn.has_value());
    } else {
        const int generation = ++chipGeneration_;
        if (next) {
            model_->setChipWidth(chipWidth(*next));
            apply(*layout, true);
            model_->setDisplayedChip(next);
        } else {
            // The leaving chip keeps its room until it has gone.
            apply(*layout, true);
            model_->setDisplayedChip(std::nullopt);
            timers_.push_back(afterDelay(chipCollapseDelay, [generation](FieldAssistOverlay& self) {
                if (generation != self.chipGeneration_) return;
                self.model_->setChipWidth(0);
                self.relayout();
            }));
        }
    }
    updateAccessibility(presentation);
    pencilLayout_ = layout;
    pencilAllowed_ = !(state.phase.is<FieldAssistPhase::Working>() || state.phase.is<FieldAssistPhase::Undoing>());
    pencilKeepOpen_ = state.popover && state.popover->is<FieldAssistPopoverMode::Instruction>();
    updatePencil();
    if (isNew) {
        ++hideGeneration_;
        setShown(false, false);
        host_->orderButtonPanelFront();
        std::weak_ptr<FieldAssistOverlay> weak = weak_from_this();
        main_.post([weak] {
            if (auto self = weak.lock()) self->setShown(true, true);
        });
    }
}

void FieldAssistOverlay::hideLogo() {
    currentLayout_.reset();
    shownField_.reset();
    pencilLayout_.reset();
    logoHovered_ = false;
    host_->orderPencilPanelOut();
    if (!hasPanel_ || !host_->isButtonPanelVisible()) return;
    model_->setIsHovered(false);
    model_->setIsPressed(false);
    setShown(false, true);
    const int generation = ++hideGeneration_;
    std::erase_if(timers_, [](const TimerHandle& t) { return !t.isPending(); });
    timers_.push_back(afterDelay(orderOutDelay, [generation](FieldAssistOverlay& self) {
        if (generation != self.hideGeneration_ || self.model_->isShown()) return;
        self.host_->orderButtonPanelOut();
        self.model_->setDisplayedChip(std::nullopt);
        self.model_->setChipWidth(0);
    }));
}

void FieldAssistOverlay::setShown(bool shown, bool animated) {
    model_->setAnimatesShown(animated);
    model_->setIsShown(shown);
}

void FieldAssistOverlay::apply(const FieldAssistLayout& layout, bool hasChip) {
    currentLayout_ = layout;
    model_->setAccessoryEdge(layout.accessoryEdge);
    if (host_->buttonPanelFrame() != layout.panel) host_->setButtonPanelFrame(layout.panel);
    std::optional<GlobalRect> chip;
    if (hasChip && layout.accessory) chip = panelLocal(*layout.accessory, layout.panel);
    host_->setButtonHitArea(panelLocal(layout.button, layout.panel), chip);
}

void FieldAssistOverlay::updateAccessibility(const FieldAssistPresentation& presentation) {
    if (!hasPanel_) return;
    FieldAssistButtonAccessibility texts;
    texts.title = presentation.accessibilityLabel;
    texts.value = presentation.accessibilityValue;
    // The help names the clicks of this desktop ("Alt-click").
    texts.help = PlatformWording::forDisplay(presentation.help);
    const auto& chip = presentation.chip;
    if (chip && chip->action.as<FieldAssistChipAction::OpenPopover>()) texts.chipLabel = chip->accessibilityLabel;
    texts.toolTip = chip ? chip->accessibilityLabel : texts.help;
    host_->setButtonAccessibility(texts);
}

void FieldAssistOverlay::updatePencil() {
    pencilHideTask_.cancel();
    // A hide already posted to the main actor is dropped by its number.
    const int generation = ++pencilGeneration_;
    if (!pencilLayout_ || !pencilAllowed_) {
        host_->orderPencilPanelOut();
        return;
    }
    if (logoHovered_ || pencilHovered_ || pencilKeepOpen_) {
        renderPencil(*pencilLayout_);
        return;
    }
    if (!hasPencilPanel_ || !host_->isPencilPanelVisible()) return;
    pencilHideTask_ = afterDelay(pencilHideDelay, [generation](FieldAssistOverlay& self) {
        if (generation == self.pencilGeneration_) self.host_->orderPencilPanelOut();
    });
}

void FieldAssistOverlay::renderPencil(const FieldAssistLayout& layout) {
    if (!hasPencilPanel_) {
        host_->makePencilPanel(weak_from_this());
        hasPencilPanel_ = true;
    }
    const GlobalRect frame = FieldAssistPlacement::pencilFrame(layout.button, layout.visibleFrame, metrics_);
    if (host_->pencilPanelFrame() != frame) host_->setPencilPanelFrame(frame);
    host_->orderPencilPanelFront();
}

void FieldAssistOverlay::pencilActivated() {
    const auto& popover = coordinator_->state()->popover;
    if (popover && popover->is<FieldAssistPopoverMode::Instruction>())
        coordinator_->send(FieldAssistInput::closePopover());
    else
        coordinator_->send(FieldAssistInput::openPopover(FieldAssistPopoverMode::instruction()));
}

void FieldAssistOverlay::pencilHoverChanged(bool hovering) {
    pencilHovered_ = hovering;
    updatePencil();
}

void FieldAssistOverlay::ensurePopoverPanel() {
    if (hasPopoverPanel_) return;
    host_->makePopoverPanel(coordinator_);
    host_->setPopoverContent(FieldAssistPopoverMode::options(), coordinator_->clock()->now());
    hasPopoverPanel_ = true;
}

void FieldAssistOverlay::hidePopover() {
    shownPopover_.reset();
    if (!hasPopoverPanel_ || !host_->isPopoverPanelVisible()) return;
    if (host_->isPopoverKey()) host_->resignPopoverKey();
    host_->setPopoverAllowsKey(false);
    host_->orderPopoverPanelOut();
}

void FieldAssistOverlay::renderPopover(const FieldAssistState& state, const FieldAssistPresentation& presentation) {
    if (!state.popover || !presentation.isVisible || !currentLayout_) {
        hidePopover();
        return;
    }
    ensurePopoverPanel();
    const bool replaced = !(shownPopover_ == state.popover && host_->isPopoverPanelVisible());
    if (replaced) host_->setPopoverContent(*state.popover, coordinator_->clock()->now());
    const double height = host_->popoverFittingHeight();
    const GlobalRect frame = FieldAssistPlacement::popoverFrame(currentLayout_->button, height, popoverWidth,
                                                                currentLayout_->visibleFrame, metrics_);
    if (host_->popoverPanelFrame() != frame) host_->setPopoverPanelFrame(frame);
    shownPopover_ = state.popover;
    if (state.popover->is<FieldAssistPopoverMode::Instruction>()) {
        host_->setPopoverAllowsKey(true);
        host_->makePopoverKeyAndOrderFront();
        return;
    }
    if (host_->isPopoverKey()) host_->resignPopoverKey();
    host_->setPopoverAllowsKey(false);
    if (replaced) host_->fadePopoverIn(host_->reduceMotion() ? reducedPopoverFade : popoverFade);
}

void FieldAssistOverlay::updateMonitors(const FieldAssistState& state) {
    if (!desktop_) return;
    std::weak_ptr<FieldAssistOverlay> weak = weak_from_this();
    MainActor& main = main_;
    const auto installMouse = [&] {
        if (mouseMonitor_) return;
        const auto token = desktop_->addMouseDownMonitor([weak, &main](desktop::MouseButton) {
            main.post([weak] {
                if (auto self = weak.lock()) self->coordinator_->send(FieldAssistInput::closePopover());
            });
        });
        if (token) mouseMonitor_ = token;
    };
    const auto installEscape = [&] {
        if (escapeMonitor_) return;
        const auto token = desktop_->addKeyDownMonitor([weak, &main](uint16_t keyCode) {
            if (keyCode != escapeKeyCode) return;
            main.post([weak] {
                if (auto self = weak.lock()) self->coordinator_->send(FieldAssistInput::cancel());
            });
        });
        if (token) escapeMonitor_ = token;
    };
    if (state.popover) {
        installMouse();
        installEscape();
        return;
    }
    if (mouseMonitor_) desktop_->removeMouseDownMonitor(*std::exchange(mouseMonitor_, std::nullopt));
    const bool busy = state.phase.is<FieldAssistPhase::Working>() || state.phase.is<FieldAssistPhase::Undoing>();
    if (busy) installEscape();
    else if (escapeMonitor_) desktop_->removeKeyDownMonitor(*std::exchange(escapeMonitor_, std::nullopt));
}

void FieldAssistOverlay::removeMonitors() {
    if (!desktop_) return;
    if (mouseMonitor_) desktop_->removeMouseDownMonitor(*std::exchange(mouseMonitor_, std::nullopt));
    if (escapeMonitor_) desktop_->removeKeyDownMonitor(*std::exchange(escapeMonitor_, std::nullopt));
}

void FieldAssistOverlay::announce(const std::string& text) {
    if (text.empty() || !announcer_) return;
    announcer_->announce(text, announcementPriority);
}

void FieldAssistOverlay::handle(Gesture gesture) {
    const auto& state = *coordinator_->state();
    switch (gesture) {
        case Gesture::click:
            if (state.popover) coordinator_->send(FieldAssistInput::closePopover());
            coordinator_->send(FieldAssistInput::activate(
                FieldAssistIntent{UUID::make(), FieldFillVariant::initial(), FieldAssistGesture::click, std::nullopt}));
            break;
        case Gesture::options:
            if (state.popover && state.popover->is<FieldAssistPopoverMode::Options>())
                coordinator_->send(FieldAssistInput::closePopover());
            else
                coordinator_->send(FieldAssistInput::openPopover(FieldAssistPopoverMode::options()));
            break;
        case Gesture::chip: coordinator_->chipTapped(); break;
    }
}

void FieldAssistOverlay::hoverChanged(bool hovering) {
    model_->setIsHovered(hovering);
    logoHovered_ = hovering;
    updatePencil();
}

void FieldAssistOverlay::pressChanged(bool pressed) { model_->setIsPressed(pressed); }

}  // namespace daxel::ui
