#include "CorvanelleDaxel/AppEnvironment.hpp"

#include "DaxelAI/Account/AccountClient.hpp"
#include "DaxelAI/Agent/ToolUsingAgent.hpp"
#include "DaxelAI/Providers/LLMProviderConnectionTester.hpp"
#include "DaxelAI/Secrets/KeychainSecretStore.hpp"
#include "DaxelAI/Services/AboutYou/LLMAboutYouCurator.hpp"
#include "DaxelAI/Services/FieldFill/GroundedFieldFillService.hpp"
#include "DaxelAI/Services/Reminders/LLMReminderPlanner.hpp"
#include "DaxelAI/Services/Style/LLMStyleProfileLearner.hpp"
#include "DaxelAI/Services/Voice/VoiceWriter.hpp"
#include "DaxelAI/Services/Writing/LLMWritingService.hpp"
#include "DaxelAI/Video/YouTubeTranscriptClient.hpp"
#include "DaxelCapture/FieldFocus/AXFieldFocusTracker.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelDictation/DictationController.hpp"
#include "DaxelInsertion/Core/AXTextInserter.hpp"
#include "DaxelPlatform/Desktop/ScriptedDesktop.hpp"
#include "DaxelPlatform/Desktop/ScriptedPasteboard.hpp"
#include "DaxelRetrieval/Engine/HybridRetrievalEngine.hpp"
#include "DaxelRetrieval/Recall/RecallCoordinator.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelStore/Settings/FileDropVault.hpp"
#include "DaxelStore/Settings/JSONAboutYouStore.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelStore/Settings/JSONTodoStore.hpp"
#include "DaxelStore/SharedStoreInterfaces.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "Support/NoReviewPanels.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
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

TEST(AppEnvironment, theAboutPaneGetsTheVersionAndNoBuildNumberWhenTheBuildHasNone) {
    const auto info = AppEnvironment::bundleInfo();
    EXPECT_EQ(info.at("CFBundleShortVersionString"), AppEnvironment::appVersion());
    EXPECT_FALSE(info.contains("CFBundleVersion")) << "this build is configured without a build number";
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

/// A whole environment built in a data folder and a home of its own, on a scripted desktop.
struct BuiltEnvironment : ::testing::Test {
    std::filesystem::path root = std::filesystem::temp_directory_path() /
                                 ("corvan-daxel-built-" + std::to_string(::getpid()));
    std::optional<std::string> savedData, savedHome;
    ui::ManualMainActor main;
    VirtualScheduler scheduler;
    std::shared_ptr<desktop::ScriptedDesktop> desktop =
        std::make_shared<desktop::ScriptedDesktop>(scheduler, Date::fromUnixSeconds(1'700'000'000));

    static std::optional<std::string> saved(const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }

    BuiltEnvironment() : savedData(saved("CORVANELLE_DAXEL_DATA_DIR")), savedHome(saved("HOME")) {
        std::filesystem::create_directories(root / "home");
        ::setenv("CORVANELLE_DAXEL_DATA_DIR", (root / "data").c_str(), 1);
        ::setenv("HOME", (root / "home").c_str(), 1);
    }
    ~BuiltEnvironment() override {
        restore("CORVANELLE_DAXEL_DATA_DIR", savedData);
        restore("HOME", savedHome);
        std::filesystem::remove_all(root);
    }

    AppEnvironment build(const std::map<std::string, std::string>& variables) {
        Environment environment = DaxelPaths::processEnvironment();
        for (const auto& [name, value] : variables) environment[name] = value;
        auto presenter =
            std::make_shared<ui::OutboundPreviewWindowPresenter>(main, std::make_unique<testsupport::NoReviewPanels>());
        return AppEnvironment::make(environment, presenter,
                                    {desktop, desktop, std::make_shared<desktop::ScriptedPasteboard>()});
    }
};

template <class T, class P>
bool is(const std::shared_ptr<P>& service) {
    return dynamic_cast<const T*>(service.get()) != nullptr;
}

TEST_F(BuiltEnvironment, everyServiceIsTheRealOneInEitherMode) {
    struct Mode {
        const char* what;
        std::map<std::string, std::string> variables;
        bool managed;
        bool account;
    };
    const Mode modes[] = {
        {"local providers", {{"CORVAN_DAXEL_LOCAL_PROVIDER", "1"}}, false, false},
        {"managed, with an account service", {{"CORVAN_DAXEL_API_URL", "http://127.0.0.1:9/"}}, true, true},
        {"managed, without an account service", {}, true, false},
    };
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.what);
        std::filesystem::remove_all(root / "data");
        AppEnvironment built = build(mode.variables);
        const DaxelServices& s = built.services;

        const std::pair<const char*, bool> fields[] = {
            {"store", is<SharedStoreInterfaces>(s.store)},
            {"settings", is<JSONSettingsStore>(s.settings)},
            {"secrets", is<KeychainSecretStore>(s.secrets)},
            {"capture", is<CaptureEngine>(s.capture)},
            {"pipeline", is<IngestPipeline>(s.pipeline)},
            {"retriever", is<HybridRetrievalEngine>(s.retriever)},
            {"recall", is<RecallCoordinator>(s.recall)},
            {"writing", is<LLMWritingService>(s.writing)},
            {"styleLearner", is<LLMStyleProfileLearner>(s.styleLearner)},
            {"inserter", is<insertion::AXTextInserter>(s.inserter)},
            {"providerTester", is<LLMProviderConnectionTester>(s.providerTester)},
            {"fieldFocus", is<AXFieldFocusTracker>(s.fieldFocus)},
            {"fieldFill", is<GroundedFieldFillService>(s.fieldFill)},
            {"agent", is<ToolUsingAgent>(s.agent)},
            {"conversations", is<SQLiteMemoryStore>(s.conversations)},
            {"dashboard", is<SQLiteMemoryStore>(s.dashboard)},
            {"graph", is<SQLiteMemoryStore>(s.graph)},
            {"voiceStore", is<SharedStoreInterfaces>(s.voiceStore)},
            {"voiceWriter", is<VoiceWriter>(s.voiceWriter)},
            {"todos", is<JSONTodoStore>(s.todos)},
            {"reminderPlanner", is<LLMReminderPlanner>(s.reminderPlanner)},
            {"aboutYou", is<JSONAboutYouStore>(s.aboutYou)},
            {"drops", is<FileDropVault>(s.drops)},
            {"dictation", is<dictation::DictationController>(s.dictation)},
            {"aboutYouCurator", is<LLMAboutYouCurator>(s.aboutYouCurator)},
            {"account", mode.account ? is<AccountClient>(s.account) : s.account == nullptr},
        };
        for (const auto& [field, right] : fields) EXPECT_TRUE(right) << field;
        EXPECT_EQ(s.usesManagedModels, mode.managed);

        // One object behind each shared service, the record's fields included.
        EXPECT_EQ(built.dictation, s.dictation);
        EXPECT_EQ(built.capture, s.capture);
        EXPECT_EQ(s.conversations.get(), dynamic_cast<ConversationStore*>(s.dashboard.get()));
        EXPECT_EQ(s.graph.get(), dynamic_cast<GraphSnapshotProvider*>(s.dashboard.get()));

        // The agent reads the screen, writes in the user's voice and reads video transcripts.
        const auto& agent = dynamic_cast<const ToolUsingAgent&>(*s.agent);
        EXPECT_EQ(agent.services().voice, s.voiceWriter);
        EXPECT_TRUE(is<YouTubeTranscriptClient>(agent.services().video));
        EXPECT_EQ(agent.services().aboutYou, s.aboutYou);
        EXPECT_EQ(agent.services().conversations, s.conversations);
        ASSERT_TRUE(agent.services().screenContext);
        EXPECT_EQ(agent.services().screenContext(), std::nullopt) << "nothing was read yet";
        EXPECT_TRUE(agent.services().generatesTitles);
        EXPECT_EQ(agent.services().maxTokens, 32000);
        std::vector<std::string> tools;
        for (const auto& definition : agent.tools().definitions()) tools.push_back(definition.name);
        EXPECT_EQ(tools, (std::vector<std::string>{"search_memory", "get_entity", "recent_activity", "get_source",
                                                   "timeline", "current_context", "propose_draft",
                                                   "get_video_transcript"}));

        EXPECT_TRUE(std::filesystem::exists(root / "data" / "daxel.sqlite"));
    }
}
