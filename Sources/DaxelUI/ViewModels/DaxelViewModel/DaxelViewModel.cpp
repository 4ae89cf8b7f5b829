#include "DaxelUI/ViewModels/DaxelViewModel/DaxelViewModel.hpp"

namespace daxel::ui {

namespace {
constexpr double compactHeight = 250;
constexpr double tallHeight = 440;
}  // namespace

DaxelViewModel::DaxelViewModel(const DaxelServices&, std::shared_ptr<AppStatusModel> status,
                               std::shared_ptr<KeyReleaseTracker> keyRelease, MainActor& main, Scheduler& scheduler)
    : status_(std::move(status)), keyRelease_(std::move(keyRelease)), main_(main), scheduler_(scheduler) {}

DaxelViewModel::~DaxelViewModel() {
    self_.reset();
    stopDictation();
    toastTask_.cancel();
    // The engines outlive this model; their callbacks must not reach it.
    if (chatSessions_) chatSessions_->setOnLayoutChange({});
    if (drops_) {
        drops_->onNavigate = {};
        drops_->onSaved = {};
    }
    if (reminders_) reminders_->onChange = {};
}

void DaxelViewModel::setPanelTab(PanelTab tab) {
    panelTab_.set(tab);
    presentationMayHaveChanged();
}

void DaxelViewModel::setDropTargeted(bool targeted) {
    isDropTargeted_.set(targeted);
    presentationMayHaveChanged();
}

void DaxelViewModel::setChatSessions(std::shared_ptr<PanelChat> sessions) {
    if (chatSessions_ && chatSessions_ != sessions) chatSessions_->setOnLayoutChange({});
    chatSessions_ = std::move(sessions);
    if (chatSessions_) {
        chatSessions_->setOnLayoutChange([weak = std::weak_ptr(self_)] {
            if (auto self = weak.lock()) (*self)->presentationMayHaveChanged();
        });
    }
    presentationMayHaveChanged();
}

void DaxelViewModel::setDrops(std::shared_ptr<DropEngine> drops) {
    drops_ = std::move(drops);
    if (!drops_) return;
    const std::weak_ptr weak(self_);
    drops_->onNavigate = [weak] {
        if (auto self = weak.lock()) (*self)->presentationMayHaveChanged();
    };
    drops_->onSaved = [weak](const std::string& message) {
        auto self = weak.lock();
        if (!self) return;
        (*self)->setDropTargeted(false);
        (*self)->showToast(message, dropToastDuration);
    };
}

void DaxelViewModel::setReminders(std::shared_ptr<ReminderEngine> reminders) {
    reminders_ = std::move(reminders);
    if (!reminders_) return;
    reminders_->onChange = [weak = std::weak_ptr(self_)] {
        if (auto self = weak.lock()) (*self)->reminderChanged();
    };
}

PillPresentation DaxelViewModel::presentation() const {
    const DaxelState& state = *state_;
    if (state.phase != DaxelPhase::open) {
        if (!std::holds_alternative<DictationPhase::Idle>(dictation_->phase.value)) return PillPresentation::dictation();
        if (*isDropTargeted_ && drops_ && drops_->isAvailable()) return PillPresentation::drop();
        if (reminders_ && reminders_->active->has_value()) return PillPresentation::reminder();
        if (toast_->has_value()) return PillPresentation::toast();
        if (state.phase == DaxelPhase::idle && !state.isBackgroundActive && status_ &&
            !status_->presentation().isCapturing)
            return PillPresentation::idle(true);
    }
    return state.presentation(chatContentHeight());
}

double DaxelViewModel::chatContentHeight() const {
    if (*panelTab_ == PanelTab::files && drops_ && drops_->isBrowsing()) return tallHeight;
    if (!chatSessions_) return compactHeight;
    if (chatSessions_->currentTurnCount() > 0) return tallHeight;
    if (chatSessions_->isShowingHistory()) return tallHeight;
    return compactHeight;
}

std::optional<std::string> DaxelViewModel::panelNotice() const {
    if (state_->phase != DaxelPhase::open) return std::nullopt;
    return *toast_;
}

void DaxelViewModel::presentationMayHaveChanged() {
    const PillPresentation p = presentation();
    const bool expanded = state_->phase == DaxelPhase::open;
    if (lastPresentation_ && *lastPresentation_ == p && lastExpanded_ == expanded) return;
    lastPresentation_ = p;
    lastExpanded_ = expanded;
    if (onPresentationChange) onPresentationChange();
}

void DaxelViewModel::send(const DaxelEvent& event) {
    state_.set(DaxelStateMachine::reduce(*state_, event));
    presentationMayHaveChanged();
}

void DaxelViewModel::open() {
    send(DaxelEvent::open());
    focusToken_.set(*focusToken_ + 1);
    main_.post([weak = std::weak_ptr(self_)] {
        if (auto self = weak.lock()) (*self)->status_->refreshCoverage(std::nullopt);
    });
}

void DaxelViewModel::toggleFromHotKey() {
    if (state_->phase == DaxelPhase::open)
        dismiss();
    else
        open();
}

void DaxelViewModel::openChatWindow() {
    std::optional<TypedID<Conversation>> id;
    if (chatSessions_) id = chatSessions_->currentConversationID();
    dismiss();
    if (onOpenChatWindow) onOpenChatWindow(std::move(id));
}

void DaxelViewModel::openFieldAssistChat(const FieldDescriptor& field) {
    if (!chatSessions_) return;
    chatSessions_->startFieldAssistChat(field);
    open();
}

void DaxelViewModel::showToast(std::string message, MonotonicClock::Duration duration) {
    toast_.set(std::move(message));
    presentationMayHaveChanged();
    toastTask_.cancel();
    // A timer that fired before it was replaced may still have its clearing queued; the
    // generation tells it apart from the newest.
    const auto generation = ++toastGeneration_;
    toastTask_ = scheduler_.scheduleAfter(duration, [&main = main_, weak = std::weak_ptr(self_), generation] {
        if (weak.expired()) return;
        main.post([weak, generation] {
            auto self = weak.lock();
            if (!self || (*self)->toastGeneration_ != generation) return;
            (*self)->toast_.set(std::nullopt);
            (*self)->presentationMayHaveChanged();
        });
    });
}

bool DaxelViewModel::handle(DaxelKeyCommand command) {
    if (state_->phase != DaxelPhase::open) return false;
    if (command == DaxelKeyCommand::escape && *panelTab_ == PanelTab::files) {
        if (drops_ && drops_->goBack()) {
            presentationMayHaveChanged();
            return true;
        }
        dismiss();
        return true;
    }
    if (chatSessions_ && offerToChat(command)) return true;
    switch (command) {
        case DaxelKeyCommand::escape:
            dismiss();
            return true;
        case DaxelKeyCommand::submit:
        case DaxelKeyCommand::moveUp:
        case DaxelKeyCommand::moveDown:
        case DaxelKeyCommand::newQuery:
            return false;
        case DaxelKeyCommand::openSettings:
            if (auto r = router.lock()) r->showSettings(SettingsTab::privacy);
            return true;
        case DaxelKeyCommand::openExplorer:
            if (auto r = router.lock()) r->showMemoryExplorer();
            return true;
    }
    return false;
}

bool DaxelViewModel::offerToChat(DaxelKeyCommand command) {
    PanelChat& store = *chatSessions_;
    const bool history = store.isShowingHistory();
    switch (command) {
        case DaxelKeyCommand::escape:
            if (!store.handleEscape()) dismiss();
            return true;
        case DaxelKeyCommand::submit:
            if (history) {
                if (store.highlightedID()) store.openHighlighted();
            } else {
                store.send();
            }
            return true;
        case DaxelKeyCommand::moveUp:
        case DaxelKeyCommand::moveDown:
            if (!history) return false;
            store.moveHighlight(command == DaxelKeyCommand::moveUp ? -1 : 1);
            return true;
        case DaxelKeyCommand::newQuery:
            store.toggleHistory();
            return true;
        case DaxelKeyCommand::openSettings:
        case DaxelKeyCommand::openExplorer:
            return false;
    }
    return false;
}

void DaxelViewModel::startObserving() {
    const std::weak_ptr weak(self_);
    status_->addCaptureObserver([weak] {
        if (auto self = weak.lock()) (*self)->presentationMayHaveChanged();
    });
    status_->addPipelineObserver([weak](const PipelineStatus& pipeline) {
        if (auto self = weak.lock()) (*self)->applyPipeline(pipeline);
    });
    applyPipeline(*status_->pipeline());
}

void DaxelViewModel::applyPipeline(const PipelineStatus& pipeline) {
    const bool busy = pipeline.phase != PipelineStatus::Phase::idle;
    if (busy != state_->isBackgroundActive) send(DaxelEvent::backgroundActivity(busy));
}

void DaxelViewModel::observeDictation(const std::shared_ptr<DictationControlling>& controller) {
    stopDictation();
    if (!controller) return;
    dictationTask_ = std::jthread([stream = controller->statusUpdates(), &main = main_,
                                   weak = std::weak_ptr(self_)](std::stop_token stop) mutable {
        while (auto status = stream.next(stop)) {
            main.post([weak, status = std::move(*status)] {
                auto self = weak.lock();
                if (!self) return;
                (*self)->dictation_.set(status);
                (*self)->presentationMayHaveChanged();
            });
        }
    });
}

void DaxelViewModel::stopDictation() {
    if (!dictationTask_.joinable()) return;
    dictationTask_.request_stop();
    dictationTask_.join();
}

}  // namespace daxel::ui
