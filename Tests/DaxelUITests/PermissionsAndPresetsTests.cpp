#include "DaxelUI/Lifecycle/AccessibilityPermission.hpp"
#include "DaxelUI/Lifecycle/InputMonitoringPermission.hpp"
#include "DaxelUI/Lifecycle/ProviderSetup.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/DaxelRouting.hpp"

#include <gtest/gtest.h>

#include "DaxelCore/Support/Text.hpp"

using namespace daxel;
using namespace daxel::ui;
using ProviderPreset = ProviderSetup::OpenAICompatiblePreset;

namespace {

ProviderConfiguration anthropicUnder(std::string id, std::string account, bool enabled) {
    auto p = ProviderConfiguration::anthropic(TypedID<ProviderConfiguration>(id));
    p.keychainAccount = std::move(account);
    p.isEnabled = enabled;
    return p;
}

}  // namespace

TEST(ProviderSetup, activateAnthropicPicksTheFirstUnderTheAnthropicKeyOrAppendsOne) {
    auto local = ProviderSetup::makeOpenAICompatible(ProviderPreset::ollama);
    auto elsewhere = anthropicUnder("elsewhere", "other-key", true);
    auto first = anthropicUnder("first", "anthropic-api-key", false);
    first.displayName = "My Anthropic";
    auto second = anthropicUnder("second", "anthropic-api-key", true);
    struct Case {
        const char* name;
        std::vector<ProviderConfiguration> providers;
        std::optional<std::string> picked;  // none: a new one is appended
    };
    const Case cases[] = {
        {"empty", {}, std::nullopt},
        {"only another kind and another key account", {local, elsewhere}, std::nullopt},
        {"first of two in list order, enabled without other change", {local, first, second}, "first"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto settings = AppSettings::defaults();
        settings.ai.providers = c.providers;
        const auto id = ProviderSetup::activateAnthropic(settings);
        EXPECT_EQ(settings.ai.activeProviderID, id);
        if (c.picked) {
            EXPECT_EQ(id.rawValue, *c.picked);
            ASSERT_EQ(settings.ai.providers.size(), c.providers.size());
            auto expected = first;
            expected.isEnabled = true;
            EXPECT_EQ(settings.ai.providers[1], expected);
            EXPECT_EQ(settings.ai.providers[2], second);
        } else {
            ASSERT_EQ(settings.ai.providers.size(), c.providers.size() + 1);
            EXPECT_EQ(settings.ai.providers.back(), ProviderConfiguration::anthropic(id));
            EXPECT_TRUE(isUUIDText(id.rawValue));
            EXPECT_EQ(id.rawValue, Text::lowercased(id.rawValue));
            // Again on the result: found, nothing added.
            const auto again = ProviderSetup::activateAnthropic(settings);
            EXPECT_EQ(again, id);
            EXPECT_EQ(settings.ai.providers.size(), c.providers.size() + 1);
        }
    }
}

TEST(ProviderSetup, presetsMakeFreshConfigurationsForEveryTask) {
    struct Case {
        ProviderPreset preset;
        std::string raw, name, url, model;
    };
    const Case cases[] = {
        {ProviderPreset::ollama, "ollama", "Ollama", "http://localhost:11434/v1", "llama3.2"},
        {ProviderPreset::lmStudio, "lmStudio", "LM Studio", "http://localhost:1234/v1", "local-model"},
        {ProviderPreset::openAI, "openAI", "OpenAI", "https://api.openai.com/v1", "gpt-4.1-mini"},
    };
    ASSERT_EQ(ProviderSetup::allPresets.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(ProviderSetup::allPresets[i], c.preset);
        EXPECT_EQ(ProviderSetup::preset(c.raw), c.preset);
        const auto a = ProviderSetup::makeOpenAICompatible(c.preset);
        const auto b = ProviderSetup::makeOpenAICompatible(c.preset);
        EXPECT_EQ(a.kind, ProviderKind::openAICompatible);
        EXPECT_EQ(a.displayName, c.name);
        EXPECT_EQ(a.baseURL, c.url);
        EXPECT_EQ(a.models, (TaskModels{c.model, c.model, c.model, c.model}));
        EXPECT_EQ(a.keychainAccount, "provider-" + a.id.rawValue);
        EXPECT_TRUE(a.isEnabled);
        EXPECT_FALSE(a.anthropicAuthStyle || a.hardWritingModel || a.anthropicWorkspaceID);
        EXPECT_NE(a.id, b.id);
        EXPECT_NE(a.keychainAccount, b.keychainAccount);
    }
    EXPECT_EQ(ProviderSetup::makeOpenAICompatible(ProviderPreset::ollama).isLocal(), true);
    for (const char* raw : {"lmstudio", "Ollama", "openai", ""}) EXPECT_EQ(ProviderSetup::preset(raw), std::nullopt) << raw;
}

TEST(Permissions, accessibilityPromptsOnlyWhenUntrustedAndOpensItsPane) {
    for (bool trusted : {false, true}) {
        int prompts = 0;
        std::vector<std::string> opened;
        SystemAccessibilityPermission permission({[&] { return trusted; }, [&] { ++prompts; },
                                                  [&](const std::string& url) { opened.push_back(url); }});
        EXPECT_EQ(permission.isTrusted(), trusted);
        permission.requestTrust();
        EXPECT_EQ(prompts, trusted ? 0 : 1);
        permission.openSystemSettings();
        EXPECT_EQ(opened, std::vector<std::string>{*SystemAccessibilityPermission::settingsURL()});
    }
    EXPECT_EQ(*SystemAccessibilityPermission::settingsURL(),
              "x-apple.systempreferences:vud.apple.preference.security?Privacy_Accessibility");
}

TEST(Permissions, inputMonitoringOpensItsPaneOnlyWhenRefused) {
    for (bool granted : {true, false}) {
        std::vector<std::string> opened;
        InputMonitoringPermission::request({[&] { return granted; }, [&](const std::string& url) { opened.push_back(url); }});
        EXPECT_EQ(opened.empty(), granted);
        if (!granted) {
            EXPECT_EQ(opened.front(), "x-apple.systempreferences:vud.apple.preference.security?Privacy_ListenEvent");
        }
    }
}

TEST(Permissions, inputMonitoringIsGrantedOnX11Only) {
    struct Case {
        const char* display;
        const char* wayland;
        const char* session;
        bool granted;
    };
    const Case cases[] = {
        {":0", nullptr, "x11", true}, {":0", "wayland-0", "wayland", false}, {":0", nullptr, "wayland", false},
        {nullptr, nullptr, "tty", false}, {":1", nullptr, nullptr, true},
    };
    auto keep = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    auto put = [](const char* name, const std::optional<std::string>& v) {
        if (v) setenv(name, v->c_str(), 1);
        else unsetenv(name);
    };
    const auto display = keep("DISPLAY"), wayland = keep("WAYLAND_DISPLAY"), session = keep("XDG_SESSION_TYPE");
    for (const auto& c : cases) {
        put("DISPLAY", c.display ? std::optional<std::string>(c.display) : std::nullopt);
        put("WAYLAND_DISPLAY", c.wayland ? std::optional<std::string>(c.wayland) : std::nullopt);
        put("XDG_SESSION_TYPE", c.session ? std::optional<std::string>(c.session) : std::nullopt);
        EXPECT_EQ(InputMonitoringPermission::isGranted(), c.granted) << (c.session ? c.session : "none");
    }
    put("DISPLAY", display);
    put("WAYLAND_DISPLAY", wayland);
    put("XDG_SESSION_TYPE", session);
}

namespace {

class TabRouter final : public DaxelRouting {
public:
    void showSettings(SettingsTab tab) override { calls.push_back(std::string(SettingsTabs::rawValue(tab))); }
    void showMemoryExplorer() override { calls.push_back("memory explorer"); }
    void showOnboarding() override {}
    void requestAccessibilityAccess() override {}
    std::vector<std::string> calls;
};

}  // namespace

TEST(DaxelRouting, defaultOpenMapsDestinationsToTabs) {
    using D = NavigationDestination;
    struct Case {
        WindowRequest request;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {WindowRequest::mainWindow(D::settings(SettingsPane::models)), {"models"}},
        {WindowRequest::mainWindow(D::settings(SettingsPane::shortcuts)), {"shortcuts"}},
        {WindowRequest::mainWindow(D::settings(SettingsPane::general)), {}},
        {WindowRequest::mainWindow(D::settings(SettingsPane::about)), {}},
        {WindowRequest::mainWindow(D::privacy(PrivacyPane::exclusions)), {"capture"}},
        {WindowRequest::mainWindow(D::privacy(PrivacyPane::permissions)), {"privacy"}},
        {WindowRequest::mainWindow(D::privacy(PrivacyPane::ledger)), {"privacy"}},
        {WindowRequest::mainWindow(D::privacy(PrivacyPane::exportAndWipe)), {"data"}},
        {WindowRequest::mainWindow(D::memoryList()), {"memory explorer"}},
        {WindowRequest::mainWindow(D::entity(TypedID<Node>("n"))), {"memory explorer"}},
        {WindowRequest::mainWindow(D::activity()), {"memory explorer"}},
        {WindowRequest::mainWindow(D::dashboard()), {}},
        {WindowRequest::mainWindow(D::graph()), {}},
        {WindowRequest::chatWindow(), {}},
        {WindowRequest::fieldAssistChat(FieldDescriptor{}), {}},
    };
    for (const auto& c : cases) {
        TabRouter router;
        router.open(c.request);
        EXPECT_EQ(router.calls, c.calls) << encodeToString(c.request);
    }
    EXPECT_EQ(TabRouter().mainWindowSections(), (std::vector{MainWindowSection::memory, MainWindowSection::settings}));
}

TEST(SettingsTab, rawValuesTitlesAndSymbols) {
    std::vector<std::string> rows;
    for (auto tab : SettingsTabs::allCases) {
        EXPECT_EQ(SettingsTabs::fromRawValue(SettingsTabs::rawValue(tab)), tab);
        rows.push_back(std::string(SettingsTabs::rawValue(tab)) + "|" + std::string(SettingsTabs::title(tab)) + "|" +
                       std::string(SettingsTabs::symbolName(tab)));
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"privacy|Privacy|hand.raised", "capture|Capture|text.viewfinder",
                                              "models|Models|cpu", "shortcuts|Shortcuts|keyboard",
                                              "data|Data|externaldrive"}));
    EXPECT_EQ(SettingsTabs::fromRawValue("Privacy"), std::nullopt);
}
