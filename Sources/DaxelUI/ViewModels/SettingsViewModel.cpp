// The settings model's state, derived values, loading, messages and the settings-change step.
#include "DaxelUI/ViewModels/SettingsViewModel.hpp"

#include "DaxelUI/Input/SystemHotKeys.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"

namespace daxel::ui {

SettingsViewModel::SettingsViewModel(DaxelServices services, std::shared_ptr<AppStatusModel> status,
                                     MainActor& mainActor)
    : status(std::move(status)),
      isSystemShortcut([](const KeyboardShortcut& s) { return SystemHotKeys::isReservedBySystem(s); }),
      services_(std::move(services)),
      main_(mainActor) {}

void SettingsViewModel::blocking(std::function<void()> work, Done then, Failed failed) {
    auto weak = self_.handle();
    main_.runBlocking(
        std::move(work),
        [weak, then = std::move(then)] {
            if (weak.get()) then();
        },
        [weak, failed = std::move(failed)](std::exception_ptr error) {
            if (weak.get()) failed(error);
        });
}

const AppSettings& SettingsViewModel::settings() const { return status->settings().get(); }

std::optional<ProviderConfiguration> SettingsViewModel::selectedProvider() const {
    const auto& providers = settings().ai.providers;
    if (providers.empty()) return std::nullopt;
    const auto wanted = selectedProviderID.get() ? selectedProviderID.get() : settings().ai.activeProviderID;
    if (wanted)
        for (const auto& p : providers)
            if (p.id == *wanted) return p;
    return providers.front();
}

bool SettingsViewModel::hasAnthropicProvider() const {
    for (const auto& p : settings().ai.providers)
        if (p.kind == ProviderKind::anthropic) return true;
    return false;
}

bool SettingsViewModel::cloudProcessingBlocksActiveProvider() const {
    const auto active = settings().ai.activeProvider();
    return active && !active->isLocal() && !settings().privacy.cloudProcessingEnabled;
}

void SettingsViewModel::load(Done done) {
    auto weak = self_.handle();
    status->refresh([weak, done = std::move(done)]() mutable {
        auto* self = weak.get();
        if (!self) return;
        self->refreshKeyStatus([weak, done = std::move(done)]() mutable {
            if (auto* me = weak.get()) me->loadStatistics(std::move(done));
        });
    });
}

void SettingsViewModel::loadStatistics(Done done) {
    auto store = services_.store;
    blocking<StoreStatistics>(
        [store] { return store->statistics(); },
        [this, done](StoreStatistics figures) {
            statistics_.set(figures);
            if (done) done();
        },
        [this, done](std::exception_ptr) {
            statistics_.set(std::nullopt);
            if (done) done();
        });
}

void SettingsViewModel::refreshKeyStatus(Done done) {
    const uint64_t generation = ++keyRefreshes_;
    auto secrets = services_.secrets;
    auto providers = settings().ai.providers;
    using Status = std::map<ProviderID, bool>;
    blocking<Status>(
        [secrets, providers] {
            Status found;
            for (const auto& p : providers) {
                bool stored = false;
                try {
                    const auto key = secrets ? secrets->secret(p.keychainAccount) : std::nullopt;
                    stored = key && !key->empty();
                } catch (...) {
                    // An unreadable item reads as no key, without a message.
                }
                found[p.id] = stored;
            }
            return found;
        },
        [this, generation, done](Status found) {
            if (generation == keyRefreshes_) keyStatus_.set(std::move(found));
            if (done) done();
        },
        [done](std::exception_ptr) {
            if (done) done();
        });
}

void SettingsViewModel::dismissMessage() {
    message_.set(std::nullopt);
    errorMessage_.set(std::nullopt);
}

void SettingsViewModel::fail(std::exception_ptr error) { errorMessage_.set(DisplayText::errorMessage(error)); }

void SettingsViewModel::applySettings(std::function<void(AppSettings&)> change, std::function<void(bool)> then) {
    auto weak = self_.handle();
    status->updateSettings(
        std::move(change),
        [weak, then](const AppSettings&) {
            auto* self = weak.get();
            if (!self) return;
            self->errorMessage_.set(std::nullopt);
            then(true);
        },
        [weak, then](std::exception_ptr error) {
            auto* self = weak.get();
            if (!self) return;
            self->fail(error);
            then(false);
        });
}

void SettingsViewModel::changeSettings(std::function<void(AppSettings&)> change, Done done) {
    applySettings(std::move(change), [done = std::move(done)](bool) {
        if (done) done();
    });
}

void SettingsViewModel::eraseHealth(const ProviderID& id) {
    health_.modify([&](auto& map) { map.erase(id); });
}

}  // namespace daxel::ui
