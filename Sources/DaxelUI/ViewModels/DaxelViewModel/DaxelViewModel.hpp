#pragma once
// The one live model of the display-top panel: the panel state, the toast, the tab of the open
// panel, the drop target, a mirror of the dictation status and the engines around them. It
// derives the one presentation the pill shows, tells the window when that changed, turns panel
// keys into actions and reaches other windows through the router. Main actor only; whatever it
// hands to others holds it weakly.

#include "DaxelCore/Dictation/DictationControlling.hpp"
#include "DaxelCore/Models/FieldAssist/FieldDescriptor.hpp"
#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelUI/Drops/DropEngine.hpp"
#include "DaxelUI/Input/KeyCommands.hpp"
#include "DaxelUI/Input/KeyReleaseTracker.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "DaxelUI/Lifecycle/Observed.hpp"
#include "DaxelUI/Reminders/ReminderEngine.hpp"
#include "DaxelUI/State/DaxelStateMachine.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/DaxelRouting.hpp"
#include "DaxelUI/ViewModels/DaxelViewModel/PanelChat.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace daxel::ui {

enum class PanelTab { chat, files };

class DaxelViewModel {
public:
    DaxelViewModel(const DaxelServices& services, std::shared_ptr<AppStatusModel> status,
                   std::shared_ptr<KeyReleaseTracker> keyRelease, MainActor& main, Scheduler& scheduler);
    ~DaxelViewModel();
    DaxelViewModel(const DaxelViewModel&) = delete;
    DaxelViewModel& operator=(const DaxelViewModel&) = delete;

    // Observed fields; each assignment, equal or not, runs the presentation check.
    const Observed<DaxelState>& state() const { return state_; }
    const Observed<std::optional<std::string>>& toast() const { return toast_; }
    const Observed<PanelTab>& panelTab() const { return panelTab_; }
    const Observed<bool>& isDropTargeted() const { return isDropTargeted_; }
    const Observed<DictationStatus>& dictation() const { return dictation_; }
    /// Raised by one each time the chat composer should take keyboard focus.
    const Observed<int>& focusToken() const { return focusToken_; }
    void setPanelTab(PanelTab tab);
    void setDropTargeted(bool targeted);

    const std::shared_ptr<AppStatusModel>& status() const { return status_; }
    const std::shared_ptr<KeyReleaseTracker>& keyRelease() const { return keyRelease_; }

    // The engines; setting one wires its callbacks to this model.
    const std::shared_ptr<PanelChat>& chatSessions() const { return chatSessions_; }
    void setChatSessions(std::shared_ptr<PanelChat> sessions);
    const std::shared_ptr<DropEngine>& drops() const { return drops_; }
    void setDrops(std::shared_ptr<DropEngine> drops);
    const std::shared_ptr<ReminderEngine>& reminders() const { return reminders_; }
    void setReminders(std::shared_ptr<ReminderEngine> reminders);

    std::weak_ptr<DaxelRouting> router;
    std::function<void()> onPresentationChange;
    std::function<void(const std::string& url)> openURL = [](const std::string&) {};
    std::function<void(std::optional<TypedID<Conversation>>)> onOpenChatWindow;

    PillPresentation presentation() const;
    double chatContentHeight() const;
    /// The toast while the panel is open; the open panel shows it since the pill does not.
    std::optional<std::string> panelNotice() const;

    void send(const DaxelEvent& event);
    void pointerEntered() { send(DaxelEvent::pointerEntered()); }
    void pointerExited() { send(DaxelEvent::pointerExited()); }
    void dismiss() { send(DaxelEvent::dismiss()); }
    void open();
    void toggleFromHotKey();
    void openChatWindow();
    void openFieldAssistChat(const FieldDescriptor& field);
    /// Replaces any toast and restarts its timer; only the newest timer clears it.
    void showToast(std::string message, MonotonicClock::Duration duration);
    /// True when the command was handled.
    bool handle(DaxelKeyCommand command);
    void startObserving();
    /// Mirrors the controller's statuses from now on, replacing the stream followed before.
    void observeDictation(const std::shared_ptr<DictationControlling>& controller);
    void reminderChanged() { presentationMayHaveChanged(); }

    /// How long the panel's own confirmation of a drop shows.
    static constexpr MonotonicClock::Duration dropToastDuration = std::chrono::seconds(3);

private:
    void presentationMayHaveChanged();
    void applyPipeline(const PipelineStatus& pipeline);
    bool offerToChat(DaxelKeyCommand command);
    void stopDictation();

    std::shared_ptr<AppStatusModel> status_;
    std::shared_ptr<KeyReleaseTracker> keyRelease_;
    MainActor& main_;
    Scheduler& scheduler_;

    Observed<DaxelState> state_;
    Observed<std::optional<std::string>> toast_;
    Observed<PanelTab> panelTab_{PanelTab::chat};
    Observed<bool> isDropTargeted_{false};
    Observed<DictationStatus> dictation_;
    Observed<int> focusToken_{0};

    std::shared_ptr<PanelChat> chatSessions_;
    std::shared_ptr<DropEngine> drops_;
    std::shared_ptr<ReminderEngine> reminders_;

    std::optional<PillPresentation> lastPresentation_;
    bool lastExpanded_ = false;
    TimerHandle toastTask_;
    std::uint64_t toastGeneration_ = 0;
    std::jthread dictationTask_;
    // Work handed to others holds this weakly and does nothing once the model is gone.
    std::shared_ptr<DaxelViewModel*> self_ = std::make_shared<DaxelViewModel*>(this);
};

}  // namespace daxel::ui
