#pragma once
// The one model behind every settings and privacy pane of the main window: each provider's key
// state, the memory's figures, one information and one error message, and the operations of the
// panes: privacy and capture switches, exclusions (optionally deleting what was captured),
// providers with their keys and connection tests, the embedding choice, the three global
// shortcuts with their conflict checks, and the data actions (export, rebuild, delete
// everything).
//
// Main actor only. Every asynchronous operation returns at once; its service calls run through
// the main actor's blocking runner and it continues on the main actor, reading the current state
// again after each wait. `done`, when given, runs on the main actor when the operation has
// ended. Nothing throws: failures become the text of DisplayText::errorMessage in
// `errorMessage`. The model keeps no copy of the settings document; it reads `status`.

#include "DaxelCore/Protocols/DaxelServices.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "DaxelUI/Lifecycle/Observed.hpp"
#include "DaxelUI/Lifecycle/ProviderSetup.hpp"
#include "DaxelUI/MainWindow/Shared/WeakSelf.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/SettingsTab.hpp"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace daxel::ui {

class AppStatusModel;

class SettingsViewModel {
public:
    using ProviderID = TypedID<ProviderConfiguration>;
    using Done = std::function<void()>;

    SettingsViewModel(DaxelServices services, std::shared_ptr<AppStatusModel> status, MainActor& mainActor);
    SettingsViewModel(const SettingsViewModel&) = delete;
    SettingsViewModel& operator=(const SettingsViewModel&) = delete;

    // Observed state.
    Observed<SettingsTab> tab{SettingsTab::privacy};
    Observed<std::optional<ProviderID>> selectedProviderID;
    /// Per provider: a non-empty key is stored under its keychain account.
    const Observed<std::map<ProviderID, bool>>& keyStatus() const { return keyStatus_; }
    /// The last connection test's result per provider.
    const Observed<std::map<ProviderID, ProviderHealth>>& health() const { return health_; }
    /// Providers whose connection test is running.
    const Observed<std::set<ProviderID>>& testingProviders() const { return testingProviders_; }
    const Observed<std::optional<StoreStatistics>>& statistics() const { return statistics_; }
    const Observed<std::optional<std::string>>& message() const { return message_; }
    const Observed<std::optional<std::string>>& errorMessage() const { return errorMessage_; }
    /// A data action is running.
    const Observed<bool>& isWorking() const { return isWorking_; }

    const std::shared_ptr<AppStatusModel> status;
    /// Whether the desktop itself uses a chord; the desktop's own bindings unless replaced.
    std::function<bool(const KeyboardShortcut&)> isSystemShortcut;

    // Derived values.
    const AppSettings& settings() const;
    /// The selected provider, else the active one, else the first; none without providers.
    std::optional<ProviderConfiguration> selectedProvider() const;
    bool hasAnthropicProvider() const;
    /// An enabled remote active provider while cloud processing is off.
    bool cloudProcessingBlocksActiveProvider() const;

    // Loading and messages.
    /// Refreshes the status model, then the key status, then the statistics; each step runs
    /// whatever the one before did.
    void load(Done done = {});
    /// The statistics, or none when the store cannot give them; no message either way.
    void loadStatistics(Done done = {});
    /// Reads every provider's key again and replaces the whole map; a refresh that ends after a
    /// later one started is dropped.
    void refreshKeyStatus(Done done = {});
    void dismissMessage();

    // Privacy, capture and exclusions.
    void setCloudProcessing(bool enabled, Done done = {});
    void setConfirmEachCloudSend(bool enabled, Done done = {});
    /// None keeps captures forever.
    void setRetentionDays(std::optional<int64_t> days, Done done = {});
    void updateCapture(std::function<void(CaptureSettings&)> change, Done done = {});
    void excludeApp(const std::string& bundleID, bool deleteHistory, Done done = {});
    void removeExcludedApp(const std::string& bundleID, Done done = {});
    void excludeHost(const std::string& host, bool deleteHistory, Done done = {});
    void removeExcludedHost(const std::string& host, Done done = {});

    // Providers, keys, connection tests and the embedding choice.
    void addAnthropic(Done done = {});
    void addOpenAICompatible(ProviderSetup::OpenAICompatiblePreset preset, Done done = {});
    void updateProvider(const ProviderConfiguration& provider, Done done = {});
    void setActiveProvider(const ProviderID& id, Done done = {});
    void removeProvider(const ProviderConfiguration& provider, Done done = {});
    void saveKey(const std::string& key, const ProviderConfiguration& provider, Done done = {});
    void removeKey(const ProviderConfiguration& provider, Done done = {});
    void testConnection(const ProviderConfiguration& provider, Done done = {});
    void setEmbeddingBackend(EmbeddingBackend backend, Done done = {});

    /// Trimmed of white space; none when nothing is left.
    static std::optional<std::string> normalizedWorkspaceID(const std::optional<std::string>& value);
    struct EmbeddingChoice {
        EmbeddingBackend backend;
        std::string title;
    };
    static const std::vector<EmbeddingChoice>& embeddingChoices();
    /// The choice a picker shows for a stored backend: `provider` shows as `disabled`.
    static EmbeddingBackend displayedEmbeddingBackend(EmbeddingBackend backend);

    // Shortcuts.
    void setToggleShortcut(const KeyboardShortcut& shortcut, Done done = {});
    void setCaptureShortcut(const std::optional<KeyboardShortcut>& shortcut, Done done = {});
    /// None turns the shortcut off and keeps the stored chord.
    void setOpenMainWindowShortcut(const std::optional<KeyboardShortcut>& shortcut, Done done = {});

    // Data actions.
    /// Exports every table into a fresh folder the store makes inside `folder`.
    void exportTo(const std::filesystem::path& folder, Done done = {});
    void resetDerivedKnowledge(Done done = {});
    void deleteEverything(Done done = {});

private:
    using Failed = std::function<void(std::exception_ptr)>;

    /// Runs `work` off the main actor; `then` or `failed` follow on it while the model lives.
    template <class R>
    void blocking(std::function<R()> work, std::function<void(R)> then, Failed failed);
    void blocking(std::function<void()> work, Done then, Failed failed);
    /// The settings-change step: on success `errorMessage` is cleared, on failure it holds the
    /// error's text; `then` hears which, while the model lives.
    void applySettings(std::function<void(AppSettings&)> change, std::function<void(bool saved)> then);
    /// A settings change whose outcome is only reported.
    void changeSettings(std::function<void(AppSettings&)> change, Done done);
    void fail(std::exception_ptr error);
    void deleteHistory(std::optional<std::string> app, std::optional<std::string> host, Done done);
    std::optional<std::string> shortcutProblem(const KeyboardShortcut& shortcut) const;
    void refuseOrSave(std::optional<std::string> refusal, std::function<void(AppSettings&)> change, Done done);
    void eraseHealth(const ProviderID& id);

    struct Deletion;
    void deleteStep(std::shared_ptr<Deletion> run, int step);

    DaxelServices services_;
    MainActor& main_;
    Observed<std::map<ProviderID, bool>> keyStatus_;
    Observed<std::map<ProviderID, ProviderHealth>> health_;
    Observed<std::set<ProviderID>> testingProviders_;
    Observed<std::optional<StoreStatistics>> statistics_;
    Observed<std::optional<std::string>> message_;
    Observed<std::optional<std::string>> errorMessage_;
    Observed<bool> isWorking_{false};
    uint64_t keyRefreshes_ = 0;
    WeakSelf<SettingsViewModel> self_{this};
};

template <class R>
void SettingsViewModel::blocking(std::function<R()> work, std::function<void(R)> then, Failed failed) {
    auto weak = self_.handle();
    main_.runBlocking<R>(
        std::move(work),
        [weak, then = std::move(then)](R value) {
            if (weak.get()) then(std::move(value));
        },
        [weak, failed = std::move(failed)](std::exception_ptr error) {
            if (weak.get()) failed(error);
        });
}

}  // namespace daxel::ui
