#pragma once
// The General pane's logic: the signed-in account as the account service reports it, the three
// text fields saved with Return (trimmed, blank stored as absent), the agent's lookups and screen
// switch, and the daily model-call guide. Each change writes one field through the status model
// at once; a failed write leaves its sentence in `errorMessage` until the next write succeeds.
// Main actor only; the account listener reads its stream on a thread of its own.

#include "DaxelCore/Account/AccountUser.hpp"
#include "DaxelCore/Models/Settings/AppSettings.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "DaxelUI/Lifecycle/Observed.hpp"
#include "DaxelUI/MainWindow/Shared/WeakSelf.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace daxel::ui {

class AppStatusModel;

class GeneralSettingsPaneModel {
public:
    static constexpr int64_t lookupsMinimum = 1, lookupsMaximum = 20;
    static constexpr int64_t callsMinimum = 10, callsMaximum = 5000, callsStep = 10;
    static constexpr int64_t defaultDailyGuide = 200;

    GeneralSettingsPaneModel(std::shared_ptr<AppStatusModel> status, std::shared_ptr<AccountServicing> account,
                             std::function<void()> showOnboarding, MainActor& main);
    ~GeneralSettingsPaneModel();
    GeneralSettingsPaneModel(const GeneralSettingsPaneModel&) = delete;
    GeneralSettingsPaneModel& operator=(const GeneralSettingsPaneModel&) = delete;

    /// The pane came on screen: fills the text fields from the settings and starts listening to
    /// the account service (when there is one).
    void appear();

    // Text fields: what the field shows, edited freely; Return saves it.
    std::string name, defaultModel, strongerModel;
    void commitName();
    void commitDefaultModel();
    void commitStrongerModel();

    /// Each step is one save; values outside the range are clamped to it.
    void setLookupsPerAnswer(int64_t value);
    void setAllowScreenContext(bool allowed);
    /// On: the stored limit, else 200. Off: no guide.
    void setDailyGuide(bool on);
    /// Clamped to 10–5000 and to a multiple of 10.
    void setCallsPerDay(int64_t value);

    void signOut();
    void openSetupGuide();

    const Observed<std::optional<AccountUser>>& account() const { return account_; }
    const Observed<std::optional<std::string>>& errorMessage() const { return errorMessage_; }
    const AppSettings& settings() const;
    AppStatusModel& status() const { return *status_; }

    /// White space and line breaks removed at both ends; absent when nothing is left.
    static std::optional<std::string> trimmed(const std::string& text);
    /// Each word with its first letter in upper case and the rest in lower case.
    static std::string planTitle(const std::string& plan);

    /// What the two model fields show while empty: the models the agent then uses. Anthropic's
    /// defaults with the account's hosted models or an Anthropic provider; the chat and the
    /// hard-writing model an OpenAI-compatible provider lists (empty where it lists none); nothing
    /// without a provider.
    struct ModelPlaceholders {
        std::string standard, stronger;
        bool operator==(const ModelPlaceholders&) const = default;
    };
    static ModelPlaceholders modelPlaceholders(const AppSettings& settings, bool signedIn);

private:
    void save(std::function<void(AppSettings&)> change);

    std::shared_ptr<AppStatusModel> status_;
    std::shared_ptr<AccountServicing> accountService_;
    std::function<void()> showOnboarding_;
    MainActor& main_;
    Observed<std::optional<AccountUser>> account_;
    Observed<std::optional<std::string>> errorMessage_;
    std::jthread accountListener_;
    WeakSelf<GeneralSettingsPaneModel> self_{this};
};

}  // namespace daxel::ui
