#include "CorvanelleDaxel/AppEnvironment.hpp"

#include "DaxelStore/Settings/JSONSettingsStore.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using namespace daxel;
using namespace daxel::app;

TEST(AppEnvironment, localProviderModeOnlyForExactlyOne) {
    struct Case {
        std::optional<std::string> value;
        bool local;
    };
    const Case cases[] = {{"1", true}, {std::nullopt, false}, {"0", false}, {"true", false},
                          {" 1", false}, {"01", false}, {"1 ", false}, {"", false}};
    for (const auto& c : cases) {
        Environment environment;
        if (c.value) environment.emplace("CORVAN_DAXEL_LOCAL_PROVIDER", *c.value);
        EXPECT_EQ(AppEnvironment::isLocalProviderMode(environment), c.local) << c.value.value_or("absent");
    }
}

TEST(AppEnvironment, accountServiceAddressAcceptsExactlyHttpAndHttps) {
    struct Case {
        std::optional<std::string> value;
        std::string builtIn;
        std::optional<std::string> address;
    };
    const Case cases[] = {
        {"https://accounts.example.com/api", "", "https://accounts.example.com/api"},
        {"http://127.0.0.1:8123", "", "http://127.0.0.1:8123"},
        // A mistyped scheme falls back rather than failing every request.
        {"httpx://accounts.example.com", "https://built.example.com", "https://built.example.com"},
        {"ftp://files.example.com", "https://built.example.com", "https://built.example.com"},
        {"not an address", "https://built.example.com", "https://built.example.com"},
        {"https://", "", std::nullopt},
        {std::nullopt, "https://built.example.com", "https://built.example.com"},
        // No built-in service in this build: no account service at all.
        {std::nullopt, "", std::nullopt},
        {"file:///tmp/x", "", std::nullopt},
    };
    for (const auto& c : cases) {
        Environment environment;
        if (c.value) environment.emplace("CORVAN_DAXEL_API_URL", *c.value);
        EXPECT_EQ(AppEnvironment::daxelAPIURL(environment, c.builtIn), c.address) << c.value.value_or("absent");
    }
    EXPECT_EQ(AppEnvironment::daxelAPIURL({}), std::nullopt) << "the build's own setting is empty";
}

struct SettingsFolder : ::testing::Test {
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("corvan-daxel-env-" + std::to_string(::getpid()) + "-" +
                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::shared_ptr<JSONSettingsStore> settings;
    SettingsFolder() {
        std::filesystem::create_directories(folder);
        settings = std::make_shared<JSONSettingsStore>(folder / "settings.json");
    }
    ~SettingsFolder() override { std::filesystem::remove_all(folder); }
};

TEST_F(SettingsFolder, theFirstManagedLaunchTurnsCloudProcessingOnOnce) {
    AppEnvironment::applyManagedDefault(*settings);
    EXPECT_TRUE(settings->current().privacy.cloudProcessingEnabled);
    EXPECT_TRUE(settings->current().privacy.managedDefaultApplied);
    settings->update([](AppSettings& s) { s.privacy.cloudProcessingEnabled = false; });
    // A later launch keeps the user's choice.
    JSONSettingsStore later(folder / "settings.json");
    AppEnvironment::applyManagedDefault(later);
    EXPECT_FALSE(later.current().privacy.cloudProcessingEnabled);
    EXPECT_TRUE(later.current().privacy.managedDefaultApplied);
}

TEST_F(SettingsFolder, aProviderEmbeddingBackendIsRetired) {
    struct Case {
        EmbeddingBackend stored, after;
    };
    const Case cases[] = {{EmbeddingBackend::provider, EmbeddingBackend::disabled},
                          {EmbeddingBackend::appleNaturalLanguage, EmbeddingBackend::appleNaturalLanguage},
                          {EmbeddingBackend::disabled, EmbeddingBackend::disabled}};
    for (const auto& c : cases) {
        settings->update([&](AppSettings& s) { s.ai.embeddingBackend = c.stored; });
        AppEnvironment::retireProviderEmbeddings(*settings);
        EXPECT_EQ(settings->current().ai.embeddingBackend, c.after);
    }
}

TEST(AppEnvironment, thePipelineStartsWithTheLaunchValues) {
    const PipelineConfiguration expected(64, 60, 0.9, 80, 20, 600, 256, 30, 24000, 4, 3, 60, 3600, 300, 2,
                                         LLMCallBudget(40, 300), 60, 50, 500, 3, 21600, 3, 2, 8, 8, 20, 4, 256, 3.0,
                                         3600);
    EXPECT_TRUE(PipelineConfiguration::atLaunch() == expected);
}
