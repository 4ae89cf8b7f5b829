#pragma once
// The state and actions behind the first-run setup window: the account stage (sign in, create
// an account, reset the password, sign in through the browser) and the setup stage (the
// Accessibility and input permissions, then finishing, which records that setup is done and
// turns on the Anthropic provider).
//
// The model moves between the stages only by following the account service's state stream.
// While the window is up it polls both permissions once a second. Without an account service
// (a build with none) the flow starts at the setup stage and finishing works without a user.
//
// Main actor only. The model must be owned by a std::shared_ptr: the account calls run on a
// thread of their own and continue on the main actor, keeping the model alive until they end;
// the poll and the stream reader hold it weakly.

#include "DaxelCore/Account/AccountUser.hpp"
#include "DaxelCore/Dictation/DictationSettings.hpp"
#include "DaxelCore/Protocols/DaxelServices.hpp"
#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelUI/Lifecycle/AccessibilityPermission.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "DaxelUI/Lifecycle/Observed.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace daxel::ui {

class AppStatusModel;

class SetupFlowModel : public std::enable_shared_from_this<SetupFlowModel> {
public:
    enum class Stage { signIn, setup };
    enum class FormMode { signIn, signUp };

    /// What the flow asks of the desktop beyond the Accessibility checker.
    struct Desktop {
        /// The permission poll's clock.
        std::shared_ptr<Scheduler> scheduler;
        /// Whether key events may be listened to, asking nothing of the user.
        std::function<bool()> isInputMonitoringGranted;
        /// Asks for that access, opening its settings where the desktop has them.
        std::function<void()> requestInputMonitoring;
        /// Opens a web address in the user's browser; called on any thread.
        std::function<void(const std::string& url)> openURL;

        /// This desktop's: the system scheduler, input access as the session allows it, the
        /// default browser.
        static Desktop system();
    };

    /// Starts nothing.
    SetupFlowModel(MainActor& main, DaxelServices services, std::shared_ptr<AppStatusModel> status,
                   std::shared_ptr<AccessibilityPermissionChecking> permission, Desktop desktop = Desktop::system());
    /// Stops the poll and the stream reader.
    ~SetupFlowModel();
    SetupFlowModel(const SetupFlowModel&) = delete;
    SetupFlowModel& operator=(const SetupFlowModel&) = delete;

    // Observed state.
    const Observed<Stage>& stage() const { return stage_; }
    const Observed<FormMode>& mode() const { return mode_; }
    const Observed<std::string>& email() const { return email_; }
    const Observed<std::string>& password() const { return password_; }
    const Observed<std::string>& firstName() const { return firstName_; }
    const Observed<std::string>& lastName() const { return lastName_; }
    const Observed<bool>& isBusy() const { return isBusy_; }
    const Observed<bool>& isGoogleWaiting() const { return isGoogleWaiting_; }
    const Observed<std::optional<std::string>>& error() const { return error_; }
    const Observed<std::optional<std::string>>& notice() const { return notice_; }
    const Observed<std::optional<AccountUser>>& account() const { return account_; }
    const Observed<bool>& isAccessibilityTrusted() const { return isAccessibilityTrusted_; }
    const Observed<bool>& isInputMonitoringGranted() const { return isInputMonitoringGranted_; }
    /// The dictation key of the settings in effect.
    DictationKey dictationKey() const;
    const Observed<bool>& hasKey() const { return hasKey_; }
    const Observed<bool>& isFinishing() const { return isFinishing_; }

    /// A real change of the mode clears the error and the notice.
    void setMode(FormMode mode);
    void setEmail(std::string text) { email_.set(std::move(text)); }
    void setPassword(std::string text) { password_.set(std::move(text)); }
    void setFirstName(std::string text) { firstName_.set(std::move(text)); }
    void setLastName(std::string text) { lastName_.set(std::move(text)); }

    /// There is an account service to sign in with.
    bool isAvailable() const { return services_.account != nullptr; }
    /// Sign out is offered where there is an account service or someone signed in.
    bool showsSignOut() const { return isAvailable() || account_->has_value(); }
    /// Not busy; "@" somewhere in the e-mail as typed; a password of at least 8 characters;
    /// when creating an account, a first name that is not only spaces and tabs.
    bool canSubmit() const;

    /// The setup flow is over: the signed-in account needs no setup.
    std::function<void(const AccountUser&)> onReady;
    /// Setup was finished by this user; without an account service, by a user with neither
    /// names nor address (whom the tour greets as "there").
    std::function<void(const AccountUser&)> onFinish;
    /// A browser sign-in has completed.
    std::function<void()> onGoogleSignedIn;

    /// Refreshes the permissions and the key flag, restarts the poll and, once, starts reading
    /// the account state. Called each time the window's content comes on screen.
    void start();
    /// Ends the poll and the state reader.
    void stop();

    void submit();
    void continueWithGoogle();
    void cancelGoogle();
    void forgotPassword();
    void signOut();
    void requestAccessibility();
    void requestInputMonitoring();
    /// Records that setup is done (once) and calls onFinish.
    void finish();

    static constexpr auto pollInterval = std::chrono::seconds(1);

private:
    void refreshPermission();
    void refreshKey();
    void armPoll(std::uint64_t generation);
    void apply(const AccountState& state);
    /// Runs `then` on the main actor once no key read is under way.
    void afterKeyReads(std::function<void()> then);
    void writeFinish(AccountUser user, std::optional<std::string> displayName);
    /// The line shown for a failed account operation.
    static std::string accountFailureText(const std::exception_ptr& error);

    MainActor& main_;
    DaxelServices services_;
    std::shared_ptr<AppStatusModel> status_;
    std::shared_ptr<AccessibilityPermissionChecking> permission_;
    Desktop desktop_;

    Observed<Stage> stage_;
    Observed<FormMode> mode_{FormMode::signIn};
    Observed<std::string> email_;
    Observed<std::string> password_;
    Observed<std::string> firstName_;
    Observed<std::string> lastName_;
    Observed<bool> isBusy_{false};
    Observed<bool> isGoogleWaiting_{false};
    Observed<std::optional<std::string>> error_;
    Observed<std::optional<std::string>> notice_;
    Observed<std::optional<AccountUser>> account_;
    Observed<bool> isAccessibilityTrusted_{false};
    Observed<bool> isInputMonitoringGranted_{false};
    Observed<bool> hasKey_{false};
    Observed<bool> isFinishing_{false};

    TimerHandle pollTimer_;
    std::uint64_t pollGeneration_ = 0;  ///< a poll tick of an earlier generation does nothing
    std::jthread stateReader_;
    std::uint64_t googleAttempt_ = 0;   ///< only the newest browser sign-in's end counts
    int keyReads_ = 0;
    std::vector<std::function<void()>> afterKeyReads_;
};

}  // namespace daxel::ui
