#include "DaxelUI/Onboarding/SetupFlowModel.hpp"

#include "DaxelCore/Models/Settings/AISettings.hpp"
#include "DaxelCore/Models/Settings/AppSettings.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelPlatform/Desktop/Linux/WebBrowser.hpp"
#include "DaxelUI/Lifecycle/InputMonitoringPermission.hpp"
#include "DaxelUI/Lifecycle/ProviderSetup.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"

#include <utility>

namespace daxel::ui {

namespace {

/// Holds the model for a call that continues on the main actor; when the last copy goes on
/// another thread, the model is let go on the main actor, never there.
class Retained {
public:
    Retained(std::shared_ptr<SetupFlowModel> model, MainActor& main)
        : holder_(std::make_shared<Holder>(std::move(model), main)) {}
    SetupFlowModel& operator*() const { return *holder_->model; }
    SetupFlowModel* operator->() const { return holder_->model.get(); }

private:
    struct Holder {
        Holder(std::shared_ptr<SetupFlowModel> model, MainActor& main) : model(std::move(model)), main(main) {}
        ~Holder() {
            if (model && !main.isMain()) main.post([model = std::move(model)] {});
        }
        std::shared_ptr<SetupFlowModel> model;
        MainActor& main;
    };
    std::shared_ptr<Holder> holder_;
};

bool isCancelledSignIn(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const AccountError& e) {
        return e.kind() == AccountError::Kind::cancelled;
    } catch (const CancellationError&) {
        // The browser sign-in's poll ends so when it is cancelled during a pause.
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

SetupFlowModel::Desktop SetupFlowModel::Desktop::system() {
    static const auto scheduler = std::make_shared<SystemScheduler>();
    return Desktop{scheduler, [] { return InputMonitoringPermission::isGranted(); },
                   [] { InputMonitoringPermission::request(); },
                   [](const std::string& url) { desktop::linux_desktop::openInBrowser(url); }};
}

SetupFlowModel::SetupFlowModel(MainActor& main, DaxelServices services, std::shared_ptr<AppStatusModel> status,
                               std::shared_ptr<AccessibilityPermissionChecking> permission, Desktop desktop)
    : main_(main),
      services_(std::move(services)),
      status_(std::move(status)),
      permission_(std::move(permission)),
      desktop_(std::move(desktop)),
      // Without an account service there is nobody to sign in: the flow begins with the
      // permissions, and finishing works without a user.
      stage_(services_.account ? Stage::signIn : Stage::setup) {}

SetupFlowModel::~SetupFlowModel() { stop(); }

void SetupFlowModel::setMode(FormMode mode) {
    if (!mode_.set(mode)) return;
    error_.set(std::nullopt);
    notice_.set(std::nullopt);
}

bool SetupFlowModel::canSubmit() const {
    if (*isBusy_) return false;
    if (email_->find('@') == std::string::npos) return false;
    if (Text::graphemeCount(*password_) < 8) return false;
    if (*mode_ == FormMode::signUp && Text::trimmingSpacesAndTabs(*firstName_).empty()) return false;
    return true;
}

// MARK: - Lifecycle

void SetupFlowModel::start() {
    refreshPermission();
    refreshKey();
    armPoll(++pollGeneration_);
    if (services_.account && !stateReader_.joinable()) {
        auto stream = services_.account->stateUpdates();
        stateReader_ = std::jthread([weak = weak_from_this(), main = &main_,
                                     stream = std::move(stream)](std::stop_token stop) mutable {
            while (auto state = stream.next(stop)) {
                main->post([weak, state = std::move(*state)] {
                    if (auto self = weak.lock()) self->apply(state);
                });
            }
        });
    }
}

void SetupFlowModel::stop() {
    ++pollGeneration_;
    pollTimer_.cancel();
    // Asks the reader to stop and waits for it; its stream's wait ends at once.
    stateReader_ = std::jthread();
}

void SetupFlowModel::armPoll(std::uint64_t generation) {
    pollTimer_ = desktop_.scheduler->scheduleAfter(pollInterval, [weak = weak_from_this(), main = &main_, generation] {
        main->post([weak, generation] {
            auto self = weak.lock();
            if (!self || self->pollGeneration_ != generation) return;
            self->refreshPermission();
            self->armPoll(generation);
        });
    });
}

void SetupFlowModel::refreshPermission() {
    isAccessibilityTrusted_.set(permission_->isTrusted());
    isInputMonitoringGranted_.set(desktop_.isInputMonitoringGranted());
}

void SetupFlowModel::refreshKey() {
    // The keychain may wait on the desktop's secret service: read it off the main actor.
    ++keyReads_;
    Retained self(shared_from_this(), main_);
    auto secrets = services_.secrets;
    auto done = [self](bool hasKey) {
        self->hasKey_.set(hasKey);
        if (--self->keyReads_ > 0) return;
        auto waiting = std::exchange(self->afterKeyReads_, {});
        for (auto& then : waiting) then();
    };
    main_.runBlocking<bool>(
        [secrets] {
            auto key = secrets ? secrets->secret(std::string(SecretKeys::anthropicAccount)) : std::nullopt;
            return key.has_value() && !key->empty();
        },
        done,
        // A keychain that cannot be read counts as no key, and says nothing.
        [done](std::exception_ptr) { done(false); });
}

void SetupFlowModel::afterKeyReads(std::function<void()> then) {
    if (keyReads_ == 0) return then();
    afterKeyReads_.push_back(std::move(then));
}

void SetupFlowModel::apply(const AccountState& state) {
    if (std::holds_alternative<AccountState::Checking>(state.value)) return;
    auto user = state.user();
    if (!user) {
        account_.set(std::nullopt);
        stage_.set(Stage::signIn);
        return;
    }
    account_.set(user);
    if (user->onboardingCompleted && status_->settings()->hasCompletedOnboarding) {
        if (onReady) onReady(*user);
        return;
    }
    if (*stage_ == Stage::signIn) stage_.set(Stage::setup);
}

// MARK: - Account actions

std::string SetupFlowModel::accountFailureText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const AccountError& e) {
        return e.message();
    } catch (...) {
        return DisplayText::errorMessage(error);
    }
}

void SetupFlowModel::submit() {
    if (!services_.account || !canSubmit()) return;
    error_.set(std::nullopt);
    notice_.set(std::nullopt);
    isBusy_.set(true);

    // The form as it stands now, as typed.
    const FormMode mode = *mode_;
    const std::string email = *email_, password = *password_, firstName = *firstName_, lastName = *lastName_;
    auto account = services_.account;
    Retained self(shared_from_this(), main_);
    auto failed = [self](std::exception_ptr error) {
        self->error_.set(accountFailureText(error));
        self->isBusy_.set(false);
    };
    if (mode == FormMode::signIn) {
        // The move to the setup stage comes through the state stream.
        main_.runBlocking([account, email, password] { account->signIn(email, password); },
                          [self] { self->isBusy_.set(false); }, failed);
        return;
    }
    main_.runBlocking(
        [account, email, password, firstName, lastName] { account->signUp(email, password, firstName, lastName); },
        [self, email] {
            self->setMode(FormMode::signIn);
            self->password_.set("");
            self->notice_.set("We sent a link to " + std::string(Text::trimmingSpacesAndTabs(email)) +
                              ". Click it, then come back and sign in.");
            self->isBusy_.set(false);
        },
        failed);
}

void SetupFlowModel::continueWithGoogle() {
    if (!services_.account || *isGoogleWaiting_) return;
    error_.set(std::nullopt);
    notice_.set(std::nullopt);
    isGoogleWaiting_.set(true);

    // A cancelled sign-in may still be ending while the user starts another: only the newest
    // one's end clears the waiting flag or shows an error.
    const std::uint64_t attempt = ++googleAttempt_;
    auto account = services_.account;
    auto openURL = desktop_.openURL;
    Retained self(shared_from_this(), main_);
    main_.runBlocking([account, openURL] { account->signInWithGoogle(openURL); },
                      [self, attempt] {
                          if (self->onGoogleSignedIn) self->onGoogleSignedIn();
                          if (attempt == self->googleAttempt_) self->isGoogleWaiting_.set(false);
                      },
                      [self, attempt](std::exception_ptr error) {
                          if (attempt != self->googleAttempt_) return;
                          if (!isCancelledSignIn(error)) self->error_.set(accountFailureText(error));
                          self->isGoogleWaiting_.set(false);
                      });
}

void SetupFlowModel::cancelGoogle() {
    if (auto account = services_.account) main_.runBlocking([account] { account->cancelGoogleSignIn(); }, [] {});
    isGoogleWaiting_.set(false);
}

void SetupFlowModel::forgotPassword() {
    if (!services_.account) return;
    const std::string email = *email_;
    error_.set(std::nullopt);
    auto account = services_.account;
    Retained self(shared_from_this(), main_);
    main_.runBlocking(
        [account, email] { account->forgotPassword(email); },
        [self] { self->notice_.set("If there's an account for that email, we sent a code to reset the password."); },
        [self](std::exception_ptr error) { self->error_.set(accountFailureText(error)); });
}

void SetupFlowModel::signOut() {
    // The signed-out state comes back through the stream.
    if (auto account = services_.account) main_.runBlocking([account] { account->signOut(); }, [] {});
}

// MARK: - Permissions

void SetupFlowModel::requestAccessibility() {
    // The poll sees the grant.
    permission_->requestTrust();
    permission_->openSystemSettings();
}

void SetupFlowModel::requestInputMonitoring() { desktop_.requestInputMonitoring(); }

// MARK: - Finishing

void SetupFlowModel::finish() {
    if (*isFinishing_) return;
    // Without an account service there is no user to wait for.
    if (services_.account && !*account_) return;
    isFinishing_.set(true);
    // Without an account there is no name to record.
    std::optional<std::string> displayName;
    if (*account_) displayName = (*account_)->displayName();
    AccountUser user = account_->value_or(AccountUser{});
    // The key flag is read when the window comes up; a read still under way is waited for.
    Retained self(shared_from_this(), main_);
    afterKeyReads([self, user, displayName] { self->writeFinish(user, displayName); });
}

void SetupFlowModel::writeFinish(AccountUser user, std::optional<std::string> displayName) {
    const bool cloud = *hasKey_ || services_.usesManagedModels;
    Retained self(shared_from_this(), main_);
    status_->updateSettings(
        [cloud, displayName](AppSettings& settings) {
            ProviderSetup::activateAnthropic(settings);
            settings.privacy.cloudProcessingEnabled = cloud;
            if (cloud) settings.privacy.managedDefaultApplied = true;
            settings.hasCompletedOnboarding = true;
            if (!settings.userDisplayName) settings.userDisplayName = displayName;
        },
        [self, user](const AppSettings&) {
            // isFinishing stays: the window is about to close.
            self->stop();
            if (self->onFinish) self->onFinish(user);
        },
        [self](std::exception_ptr error) {
            self->error_.set(DisplayText::errorMessage(error));
            self->isFinishing_.set(false);
        });
}

DictationKey SetupFlowModel::dictationKey() const {
    return status_ ? status_->settings()->dictation.key : AppSettings::defaults().dictation.key;
}

}  // namespace daxel::ui
