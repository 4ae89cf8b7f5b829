#pragma once
// What the setup flow's tests stand on: a scripted account service whose calls the test answers,
// a scripted Accessibility checker, a secret store whose reads the test holds, and a bench that
// makes the model over them on a manual main actor and virtual time.

#include "DaxelCore/Support/AsyncStreamBroadcaster.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "DaxelUI/Onboarding/SetupFlowModel.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"

#include "../Support/AppServiceFakes.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace daxel::testing {

/// Every call is recorded; failures are scripted per operation; a browser sign-in waits until
/// the test ends it.
class ScriptedAccount final : public AccountServicing {
public:
    ~ScriptedAccount() override { releaseAll(); }

    /// Ends every browser sign-in still waiting, as cancelled: nothing may stay waiting once the
    /// test is over.
    void releaseAll() {
        std::lock_guard lock(mutex_);
        released_ = true;
        for (auto& gate : googleGates_) {
            if (gate->ended) continue;
            gate->ended = true;
            gate->promise.set_value(std::make_exception_ptr(AccountError::cancelled()));
        }
    }

    AsyncStream<AccountState> stateUpdates() override {
        std::lock_guard lock(mutex_);
        ++subscriptions;
        return feed_.subscribe(state_);
    }
    AccountState currentState() override {
        std::lock_guard lock(mutex_);
        return state_;
    }
    void restore() override {}
    void signIn(const std::string& email, const std::string& password) override {
        record("signIn(" + email + "," + password + ")");
        if (auto error = take(signInFailure)) std::rethrow_exception(error);
    }
    SignUpOutcome signUp(const std::string& email, const std::string& password,
                         const std::optional<std::string>& firstName,
                         const std::optional<std::string>& lastName) override {
        record("signUp(" + email + "," + password + "," + firstName.value_or("-") + "," + lastName.value_or("-") + ")");
        if (auto error = take(signUpFailure)) std::rethrow_exception(error);
        return SignUpOutcome::verificationEmailSent;
    }
    void forgotPassword(const std::string& email) override {
        record("forgotPassword(" + email + ")");
        if (auto error = take(forgotFailure)) std::rethrow_exception(error);
    }
    void signInWithGoogle(std::function<void(const std::string& url)> openURL) override {
        auto gate = std::make_shared<Gate>();
        auto ended = gate->promise.get_future();
        std::size_t number;
        {
            std::lock_guard lock(mutex_);
            if (released_) {
                gate->ended = true;
                gate->promise.set_value(std::make_exception_ptr(AccountError::cancelled()));
            }
            googleGates_.push_back(gate);
            number = googleGates_.size();
            calls_.push_back("signInWithGoogle");
        }
        changed_.notify_all();
        openURL("https://accounts.example/o/" + std::to_string(number));
        auto error = ended.get();
        ++googleEnded;
        if (error) std::rethrow_exception(error);
    }
    void cancelGoogleSignIn() override { record("cancelGoogleSignIn"); }
    void signOut() override {
        record("signOut");
        publish(AccountState::signedOut());
    }
    void completeOnboarding() override { record("completeOnboarding"); }
    std::string accessToken() override { return "token"; }

    void publish(AccountState state) {
        {
            std::lock_guard lock(mutex_);
            state_ = state;
        }
        feed_.yield(state);
    }
    /// Waits until `count` browser sign-ins have reached the account, so that their numbers
    /// follow the order the test started them in.
    void waitForGoogleSignIns(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return googleGates_.size() >= count; });
    }
    /// Ends browser sign-in number `index` (from 0): successfully with no error.
    void endGoogle(std::size_t index, std::exception_ptr error = nullptr) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return googleGates_.size() > index; });
        auto gate = googleGates_[index];
        gate->ended = true;
        gate->promise.set_value(error);
    }
    std::vector<std::string> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    std::exception_ptr signInFailure, signUpFailure, forgotFailure;
    int subscriptions = 0;
    /// Browser sign-ins that have returned or thrown.
    std::atomic<int> googleEnded{0};

private:
    struct Gate {
        std::promise<std::exception_ptr> promise;
        bool ended = false;
    };
    void record(std::string call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    std::exception_ptr take(std::exception_ptr& slot) {
        std::lock_guard lock(mutex_);
        return std::exchange(slot, nullptr);
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    AccountState state_ = AccountState::signedOut();
    std::vector<std::string> calls_;
    std::vector<std::shared_ptr<Gate>> googleGates_;
    AsyncStreamBroadcaster<AccountState> feed_{BufferingPolicy::bufferingNewest(1)};
};

class ScriptedPermission final : public ui::AccessibilityPermissionChecking {
public:
    bool isTrusted() override {
        if (log) log->push_back("accessibility");
        return trusted;
    }
    void requestTrust() override { calls.push_back("requestTrust"); }
    void openSystemSettings() override { calls.push_back("openSystemSettings"); }

    bool trusted = false;
    std::vector<std::string> calls;
    std::vector<std::string>* log = nullptr;
};

/// A secret store whose reads can be held until the test lets them go, or made to fail.
class HeldSecretStore final : public SecretStore {
public:
    std::optional<std::string> secret(const std::string& account) override {
        std::unique_lock lock(mutex_);
        ++reads;
        readAccounts.push_back(account);
        released_.wait(lock, [&] { return !held; });
        if (fails) throw std::runtime_error("The keychain is locked.");
        return value;
    }
    void setSecret(const std::string&, const std::string&) override {}
    void deleteSecret(const std::string&) override {}

    void hold() {
        std::lock_guard lock(mutex_);
        held = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            held = false;
        }
        released_.notify_all();
    }
    int readCount() {
        std::lock_guard lock(mutex_);
        return reads;
    }

    std::optional<std::string> value;
    bool fails = false;
    std::vector<std::string> readAccounts;

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool held = false;
    int reads = 0;
};

/// Runs the main actor until `condition` holds (the account-state reader and the blocking calls
/// post from threads of their own); false when it does not within five seconds. Unlike
/// drainUntilIdle() it does not wait for every blocking call, so one may stay waiting.
inline bool settle(ui::ManualMainActor& main, const std::function<bool()>& condition) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        main.drain();
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

/// Waits until `ended` browser sign-ins are over and the main actor has taken what the last one
/// posted, while others may still wait.
inline void takeGoogleEnd(ui::ManualMainActor& main, ScriptedAccount& account, int ended) {
    // Its end is posted right after the call returns; nothing else posts meanwhile.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((account.googleEnded.load() < ended || main.pending() == 0) && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    main.drain();
}

/// The model over scripted services, on a manual main actor and virtual time.
struct SetupBench {
    ui::ManualMainActor main;
    std::shared_ptr<VirtualScheduler> scheduler = std::make_shared<VirtualScheduler>();
    std::shared_ptr<FakeSettingsStore> settings = std::make_shared<FakeSettingsStore>();
    std::shared_ptr<HeldSecretStore> secrets = std::make_shared<HeldSecretStore>();
    std::shared_ptr<ScriptedAccount> account = std::make_shared<ScriptedAccount>();
    std::shared_ptr<ScriptedPermission> permission = std::make_shared<ScriptedPermission>();
    bool inputGranted = false;
    int inputRequests = 0;
    std::vector<std::string> opened;
    std::mutex openedMutex;
    std::shared_ptr<ui::AppStatusModel> status;
    std::shared_ptr<ui::SetupFlowModel> model;

    /// `withAccount` false: a build without an account service.
    explicit SetupBench(bool withAccount = true, bool usesManagedModels = false) {
        DaxelServices services(nullptr, settings, secrets, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               withAccount ? account : nullptr, usesManagedModels);
        status = std::make_shared<ui::AppStatusModel>(main, services);
        model = std::make_shared<ui::SetupFlowModel>(main, services, status, permission, desktop());
    }
    ~SetupBench() {
        account->releaseAll();
        secrets->release();
        model.reset();
        main.drainUntilIdle();
    }

    ui::SetupFlowModel::Desktop desktop() {
        return {scheduler, [this] { return inputGranted; }, [this] { ++inputRequests; },
                [this](const std::string& url) {
                    std::lock_guard lock(openedMutex);
                    opened.push_back(url);
                }};
    }

    /// Starts the model and lets the first account state arrive.
    void start() {
        model->start();
        main.drainUntilIdle();
    }
    /// Publishes a state and waits until the model has it.
    void publish(AccountState state, const std::function<bool()>& arrived) {
        account->publish(std::move(state));
        settle(main, arrived);
    }
    void signInAs(const AccountUser& user) {
        publish(AccountState::signedIn(user), [&] { return *model->account() == user; });
    }
};

inline AccountUser ada(bool onboarded = false) {
    AccountUser user;
    user.id = "u-1";
    user.email = "ada@example.com";
    user.firstName = "Ada";
    user.lastName = "Lovelace";
    user.onboardingCompleted = onboarded;
    return user;
}

}  // namespace daxel::testing
