#pragma once
// Stand-in for the display-top panel's model until the panel is built: phase idle or open, one
// toast at a time, and the capture status line. Main actor only.

#include "DaxelCore/Dictation/DictationControlling.hpp"
#include "DaxelUI/Lifecycle/Observed.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace daxel::ui {

class ChatSessionStore;
class ReminderEngine;
class DropEngine;

class DaxelViewModel {
public:
    enum class Phase { idle, hover, open };
    enum class Event { dismiss };
    struct Toast {
        std::string text;
        double duration = 0;  ///< seconds
        bool operator==(const Toast&) const = default;
    };

    DaxelViewModel(DaxelServices services, std::shared_ptr<AppStatusModel> status);

    const Observed<Phase>& phase() const { return phase_; }
    const Observed<std::optional<Toast>>& toast() const { return toast_; }
    const Observed<std::string>& statusLine() const { return statusLine_; }

    void send(Event event);
    void open();
    /// Replaces any toast shown.
    void showToast(std::string text, double seconds);
    void clearToast() { toast_.set(std::nullopt); }
    void startObserving();
    void observeDictation(const std::shared_ptr<DictationControlling>&) {}

    std::weak_ptr<DaxelRouting> router;
    std::function<void(const std::string& url)> openURL;
    std::function<void(std::optional<TypedID<Conversation>>)> onOpenChatWindow;
    std::shared_ptr<ChatSessionStore> chatSessions;
    std::shared_ptr<ReminderEngine> reminders;
    std::shared_ptr<DropEngine> drops;

private:
    void applyStatus();

    DaxelServices services_;
    std::shared_ptr<AppStatusModel> status_;
    Observed<Phase> phase_{Phase::idle};
    Observed<std::optional<Toast>> toast_;
    Observed<std::string> statusLine_;
};

}  // namespace daxel::ui
