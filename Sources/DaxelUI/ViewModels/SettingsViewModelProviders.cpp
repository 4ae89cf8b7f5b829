// The settings model's providers, keys, connection tests and embedding choice.
#include "DaxelUI/ViewModels/SettingsViewModel.hpp"

#include "DaxelCore/Support/Text.hpp"

namespace daxel::ui {

void SettingsViewModel::addAnthropic(Done done) {
    auto weak = self_.handle();
    applySettings([](AppSettings& s) { ProviderSetup::activateAnthropic(s); },
                  [weak, done](bool) {
                      auto* self = weak.get();
                      if (!self) return;
                      self->selectedProviderID.set(self->settings().ai.activeProviderID);
                      self->refreshKeyStatus(done);
                  });
}

void SettingsViewModel::addOpenAICompatible(ProviderSetup::OpenAICompatiblePreset preset, Done done) {
    const ProviderConfiguration provider = ProviderSetup::makeOpenAICompatible(preset);
    auto weak = self_.handle();
    applySettings(
        [provider](AppSettings& s) {
            s.ai.providers.push_back(provider);
            if (!s.ai.activeProviderID) s.ai.activeProviderID = provider.id;
        },
        [weak, id = provider.id, done](bool) {
            auto* self = weak.get();
            if (!self) return;
            self->selectedProviderID.set(id);
            self->refreshKeyStatus(done);
        });
}

std::optional<std::string> SettingsViewModel::normalizedWorkspaceID(const std::optional<std::string>& value) {
    return Text::trimmedNonEmpty(value);
}

void SettingsViewModel::updateProvider(const ProviderConfiguration& provider, Done done) {
    ProviderConfiguration copy = provider;
    copy.anthropicWorkspaceID = normalizedWorkspaceID(provider.anthropicWorkspaceID);
    auto weak = self_.handle();
    applySettings(
        [copy](AppSettings& s) {
            for (auto& p : s.ai.providers)
                if (p.id == copy.id) {
                    p = copy;
                    break;
                }
        },
        [weak, id = copy.id, done](bool) {
            auto* self = weak.get();
            if (!self) return;
            self->eraseHealth(id);
            if (done) done();
        });
}

void SettingsViewModel::setActiveProvider(const ProviderID& id, Done done) {
    changeSettings([id](AppSettings& s) { s.ai.activeProviderID = id; }, std::move(done));
}

void SettingsViewModel::removeProvider(const ProviderConfiguration& provider, Done done) {
    auto weak = self_.handle();
    auto removeFromSettings = [weak, provider, done] {
        auto* self = weak.get();
        if (!self) return;
        self->applySettings(
            [id = provider.id](AppSettings& s) {
                auto& list = s.ai.providers;
                std::erase_if(list, [&](const ProviderConfiguration& p) { return p.id == id; });
                if (s.ai.activeProviderID == id) {
                    s.ai.activeProviderID.reset();
                    for (const auto& p : list)
                        if (p.isEnabled) {
                            s.ai.activeProviderID = p.id;
                            break;
                        }
                }
            },
            [weak, id = provider.id, done](bool) {
                auto* me = weak.get();
                if (!me) return;
                if (me->selectedProviderID.get() == id) me->selectedProviderID.set(std::nullopt);
                me->refreshKeyStatus(done);
            });
    };
    bool shared = false;
    for (const auto& p : settings().ai.providers)
        if (p.id != provider.id && p.keychainAccount == provider.keychainAccount) shared = true;
    if (shared) return removeFromSettings();
    auto secrets = services_.secrets;
    blocking(
        [secrets, account = provider.keychainAccount] { secrets->deleteSecret(account); }, removeFromSettings,
        [this, done](std::exception_ptr error) {
            fail(error);
            if (done) done();
        });
}

void SettingsViewModel::saveKey(const std::string& key, const ProviderConfiguration& provider, Done done) {
    const std::string trimmed(Text::trimmingWhiteSpace(key));
    if (trimmed.empty()) {
        if (done) done();
        return;
    }
    auto secrets = services_.secrets;
    blocking(
        [secrets, trimmed, account = provider.keychainAccount] { secrets->setSecret(trimmed, account); },
        [this, provider, done] {
            if (provider.isLocal() || settings().privacy.cloudProcessingEnabled)
                message_.set("Key saved to your Keychain.");
            else
                message_.set("Key saved to your Keychain. Cloud processing is off, so " + provider.displayName +
                             " isn't used until you turn it on in Privacy.");
            errorMessage_.set(std::nullopt);
            eraseHealth(provider.id);
            refreshKeyStatus(done);
        },
        [this, done](std::exception_ptr error) {
            fail(error);
            refreshKeyStatus(done);
        });
}

void SettingsViewModel::removeKey(const ProviderConfiguration& provider, Done done) {
    auto secrets = services_.secrets;
    auto after = [this, id = provider.id, done] {
        eraseHealth(id);
        refreshKeyStatus(done);
    };
    blocking(
        [secrets, account = provider.keychainAccount] { secrets->deleteSecret(account); },
        [this, after] {
            message_.set("Key removed from your Keychain.");
            after();
        },
        [this, after](std::exception_ptr error) {
            fail(error);
            after();
        });
}

void SettingsViewModel::testConnection(const ProviderConfiguration& provider, Done done) {
    testingProviders_.modify([&](auto& set) { set.insert(provider.id); });
    auto tester = services_.providerTester;
    auto finish = [this, id = provider.id, done] {
        testingProviders_.modify([&](auto& set) { set.erase(id); });
        if (done) done();
    };
    blocking<ProviderHealth>(
        [tester, provider] { return tester->testConnection(provider); },
        [this, id = provider.id, finish](ProviderHealth result) {
            health_.modify([&](auto& map) { map.insert_or_assign(id, std::move(result)); });
            finish();
        },
        [finish](std::exception_ptr) { finish(); });
}

void SettingsViewModel::setEmbeddingBackend(EmbeddingBackend backend, Done done) {
    changeSettings([backend](AppSettings& s) { s.ai.embeddingBackend = backend; }, std::move(done));
}

const std::vector<SettingsViewModel::EmbeddingChoice>& SettingsViewModel::embeddingChoices() {
    static const std::vector<EmbeddingChoice> choices{
        {EmbeddingBackend::appleNaturalLanguage, "Apple on-device (private)"},
        {EmbeddingBackend::disabled, "Off (keyword search only)"},
    };
    return choices;
}

EmbeddingBackend SettingsViewModel::displayedEmbeddingBackend(EmbeddingBackend backend) {
    return backend == EmbeddingBackend::provider ? EmbeddingBackend::disabled : backend;
}

}  // namespace daxel::ui
