// The settings model: derived values, loading, messages, exclusions, providers and keys,
// connection tests, shortcuts and the data actions.
#include "DaxelUITests/Settings/SettingsFixture.hpp"

#include "DaxelCore/Support/Text.hpp"
#include "DaxelUI/ViewModels/DeletionReportText.hpp"

#include <gtest/gtest.h>

#include <fstream>

using namespace daxel;
using namespace daxel::ui;
using daxel::test::SettingsBench;
using daxel::test::localProvider;
using daxel::test::remoteProvider;
using ID = TypedID<ProviderConfiguration>;

namespace {

void addSource(SettingsBench& b, const std::string& id, std::optional<std::string> app,
               std::optional<std::string> url) {
    SourceRecord r;
    r.id = TypedID<SourceRecord>(id);
    r.capturedAt = r.lastSeenAt = Date(700000000);
    r.app.bundleID = std::move(app);
    r.app.name = "App";
    r.url = std::move(url);
    r.text = "text of " + id;
    r.contentHash = "hash-" + id;
    b.real->insertSource(r);
}

}  // namespace

TEST(SettingsViewModel, selectedProviderFallsBackFromSelectionToActiveToFirst) {
    SettingsBench b;
    EXPECT_EQ(b.vm->selectedProvider(), std::nullopt);
    EXPECT_FALSE(b.vm->hasAnthropicProvider());
    b.seed([](AppSettings& s) {
        s.ai.providers = {remoteProvider("a", "acc-a"), remoteProvider("b", "acc-b"), remoteProvider("c", "acc-c")};
    });
    struct Case {
        std::optional<std::string> selected, active;
        std::string expected;
    } cases[] = {
        {std::nullopt, std::nullopt, "a"}, {std::nullopt, "b", "b"}, {"c", "b", "c"},
        {"gone", "b", "a"},  // a removed selection falls to the first, not to the active one
        {std::nullopt, "gone", "a"},
    };
    for (const auto& c : cases) {
        b.seed([&](AppSettings& s) {
            s.ai.activeProviderID = c.active ? std::optional<ID>(ID(*c.active)) : std::nullopt;
        });
        b.vm->selectedProviderID.set(c.selected ? std::optional<ID>(ID(*c.selected)) : std::nullopt);
        ASSERT_TRUE(b.vm->selectedProvider());
        EXPECT_EQ(b.vm->selectedProvider()->id.rawValue, c.expected) << c.selected.value_or("-") << "/"
                                                                   << c.active.value_or("-");
    }
}

TEST(SettingsViewModel, cloudWarningOnlyForAnEnabledRemoteActiveProviderWithCloudOff) {
    SettingsBench b;
    struct Case {
        const char* name;
        bool remote, enabled, active, cloud, expected;
    } cases[] = {
        {"remote, cloud off", true, true, true, false, true},
        {"remote, cloud on", true, true, true, true, false},
        {"local", false, true, true, false, false},
        {"disabled", true, false, true, false, false},
        {"no active", true, true, false, false, false},
    };
    for (const auto& c : cases) {
        b.seed([&](AppSettings& s) {
            auto p = c.remote ? remoteProvider("p", "acc") : localProvider("p", "acc");
            p.isEnabled = c.enabled;
            s.ai.providers = {p};
            s.ai.activeProviderID = c.active ? std::optional<ID>(ID("p")) : std::nullopt;
            s.privacy.cloudProcessingEnabled = c.cloud;
        });
        EXPECT_EQ(b.vm->cloudProcessingBlocksActiveProvider(), c.expected) << c.name;
    }
}

TEST(SettingsViewModel, loadReadsSettingsThenKeysThenStatisticsAndAnEmptyOrUnreadableKeyIsNoKey) {
    SettingsBench b;
    b.settings->update([](AppSettings& s) {
        s.ai.providers = {remoteProvider("full", "acc-full"), remoteProvider("empty", "acc-empty"),
                          remoteProvider("none", "acc-none")};
    });
    b.secrets->setSecret("sk-1", "acc-full");
    b.secrets->setSecret("", "acc-empty");
    addSource(b, "s1", "org.example.App", std::nullopt);
    bool done = false;
    b.vm->load([&] { done = true; });
    b.run();
    ASSERT_TRUE(done);
    EXPECT_EQ(b.current().ai.providers.size(), 3u) << "the stored settings were read first";
    const std::map<ID, bool> expected{{ID("full"), true}, {ID("empty"), false}, {ID("none"), false}};
    EXPECT_EQ(*b.vm->keyStatus(), expected);
    ASSERT_TRUE(*b.vm->statistics());
    EXPECT_EQ(b.vm->statistics().get()->sourceCount, 1);

    // A keychain that cannot be read and a store that cannot give figures: no key, no figures,
    // no message, and each step still runs.
    b.keychain->setFailure(InMemoryKeychain::Operation::copyMatching, KeychainStatus::interactionNotAllowed);
    b.store->failing = {"statistics"};
    b.vm->load();
    b.run();
    EXPECT_EQ(b.vm->keyStatus()->at(ID("full")), false);
    EXPECT_EQ(*b.vm->statistics(), std::nullopt);
    EXPECT_EQ(*b.vm->message(), std::nullopt);
    EXPECT_EQ(*b.vm->errorMessage(), std::nullopt);
}

TEST(SettingsViewModel, keyStatusDropsRemovedProvidersAndAnOutdatedRefresh) {
    SettingsBench b;
    b.seed([](AppSettings& s) { s.ai.providers = {remoteProvider("a", "acc-a"), remoteProvider("b", "acc-b")}; });
    b.secrets->setSecret("k", "acc-b");
    b.vm->refreshKeyStatus();
    b.run();
    EXPECT_EQ(b.vm->keyStatus()->size(), 2u);
    b.seed([](AppSettings& s) { s.ai.providers = {remoteProvider("b", "acc-b")}; });
    b.vm->refreshKeyStatus();
    b.run();
    EXPECT_EQ(*b.vm->keyStatus(), (std::map<ID, bool>{{ID("b"), true}}));

    // The first refresh reads the old document; the second starts before the first ends and wins
    // even when the first ends later.
    b.seed([](AppSettings& s) { s.ai.providers = {remoteProvider("a", "acc-a")}; });
    b.vm->refreshKeyStatus();
    b.seed([](AppSettings& s) { s.ai.providers = {remoteProvider("c", "acc-c")}; });
    b.vm->refreshKeyStatus();
    b.run();
    EXPECT_EQ(*b.vm->keyStatus(), (std::map<ID, bool>{{ID("c"), false}}));
}

TEST(SettingsViewModel, messagesStayUntilDismissedAndASavedChangeClearsOnlyTheError) {
    SettingsBench b;
    int notified = 0;
    auto watch = b.vm->message().observe([&](const auto&) { ++notified; });
    b.vm->dismissMessage();
    EXPECT_EQ(notified, 0) << "dismissing nothing notifies nobody";
    b.vm->tab.set(SettingsTab::privacy);

    b.seed([](AppSettings& s) { s.ai.providers = {localProvider("p", "acc")}; });
    b.vm->saveKey("sk", b.current().ai.providers[0]);
    b.run();
    EXPECT_EQ(*b.vm->message(), "Key saved to your Keychain.");
    b.settings->refuseWrites = true;
    b.vm->setCloudProcessing(true);
    b.run();
    EXPECT_EQ(*b.vm->errorMessage(), "Local database error: disk full");
    EXPECT_FALSE(b.current().privacy.cloudProcessingEnabled);
    b.settings->refuseWrites = false;
    b.vm->setCloudProcessing(true);
    b.run();
    EXPECT_EQ(*b.vm->errorMessage(), std::nullopt);
    EXPECT_EQ(*b.vm->message(), "Key saved to your Keychain.") << "only dismissing clears the message";
    EXPECT_TRUE(b.current().privacy.cloudProcessingEnabled);
    b.vm->dismissMessage();
    EXPECT_EQ(*b.vm->message(), std::nullopt);
}

TEST(SettingsViewModel, privacyAndCaptureSwitchesChangeOnlyTheirFields) {
    SettingsBench b;
    b.vm->setConfirmEachCloudSend(true);
    b.vm->setRetentionDays(30);
    b.vm->updateCapture([](CaptureSettings& c) {
        c.captureFocusedFields = false;
        c.minimumInterval = 9;
    });
    b.run();
    auto expected = AppSettings::defaults();
    expected.privacy.confirmEachCloudSend = true;
    expected.privacy.sourceRetentionDays = 30;
    expected.capture.captureFocusedFields = false;
    expected.capture.minimumInterval = 9;
    EXPECT_EQ(b.current(), expected);
    b.vm->setRetentionDays(std::nullopt);
    b.run();
    EXPECT_EQ(b.current().privacy.sourceRetentionDays, std::nullopt) << "absent keeps captures forever";
}

TEST(SettingsViewModel, excludeAppTrimsValidatesSavesAndDeletesHistory) {
    struct Case {
        std::string typed;
        std::optional<std::string> stored;  // none: refused
    } cases[] = {
        {" \torg.example.Mail\t ", "org.example.Mail"}, {"Notes", std::nullopt}, {"org..example", std::nullopt},
        {".org.example", std::nullopt},                 {"org.example.", std::nullopt}, {"org.ex ample", std::nullopt},
    };
    for (const auto& c : cases) {
        SettingsBench b;
        b.vm->excludeApp(c.typed, true);
        b.run();
        if (c.stored) {
            EXPECT_TRUE(b.current().capture.excludedBundleIDs.contains(*c.stored)) << c.typed;
            EXPECT_EQ(*b.vm->message(), "Deleted 0 captures.");
        } else {
            const std::string trimmed(daxel::Text::trimmingSpacesAndTabs(c.typed));
            EXPECT_EQ(*b.vm->errorMessage(), "\u201C" + trimmed +
                                                 "\u201D doesn't look like a bundle identifier (for example "
                                                 "vud.apple.Notes).");
            EXPECT_EQ(b.settings->writes, 0) << c.typed;
            EXPECT_TRUE(b.journal->calls().empty()) << "nothing deleted for " << c.typed;
        }
    }
}

TEST(SettingsViewModel, anAlreadyExcludedAppWithHistoryIsDeletedAgainAndASaveFailureStillDeletes) {
    SettingsBench b;
    b.seed([](AppSettings& s) { s.capture.excludedBundleIDs = {"org.example.Mail"}; });
    addSource(b, "m1", "org.example.Mail", std::nullopt);
    addSource(b, "m2", "org.example.Mail", std::nullopt);
    addSource(b, "o1", "org.example.Other", std::nullopt);
    b.vm->excludeApp("org.example.Mail", true);
    b.run();
    EXPECT_EQ(*b.vm->message(), "Deleted 2 captures.");
    EXPECT_EQ(b.real->statistics().sourceCount, 1);

    addSource(b, "m3", "org.example.Mail2", std::nullopt);
    b.settings->refuseWrites = true;
    b.vm->excludeApp("org.example.Mail2", true);
    b.run();
    EXPECT_EQ(*b.vm->errorMessage(), "Local database error: disk full") << "the save's error shows";
    EXPECT_EQ(*b.vm->message(), "Deleted 1 capture.") << "and the deletion ran anyway";
    EXPECT_FALSE(b.current().capture.excludedBundleIDs.contains("org.example.Mail2"));

    // Without deleteHistory nothing is deleted and the message stays.
    b.settings->refuseWrites = false;
    b.journal->clear();
    b.vm->excludeApp("org.example.Third", false);
    b.run();
    EXPECT_TRUE(b.journal->calls().empty());
    EXPECT_EQ(*b.vm->message(), "Deleted 1 capture.");

    // A failed deletion keeps the saved exclusion and shows its error.
    b.store->failing = {"deleteSourcesFrom"};
    b.vm->excludeApp("org.example.Fourth", true);
    b.run();
    EXPECT_TRUE(b.current().capture.excludedBundleIDs.contains("org.example.Fourth"));
    EXPECT_EQ(*b.vm->errorMessage(), "Local database error: injected failure of deleteSourcesFrom");
    b.vm->removeExcludedApp(" org.example.Fourth");
    b.run();
    EXPECT_TRUE(b.current().capture.excludedBundleIDs.contains("org.example.Fourth")) << "removal does not trim";
    b.vm->removeExcludedApp("org.example.Fourth");
    b.run();
    EXPECT_FALSE(b.current().capture.excludedBundleIDs.contains("org.example.Fourth"));
}

TEST(SettingsViewModel, excludeHostNormalisesAndDeletesTheHostAndItsSubdomains) {
    struct Case {
        std::string typed;
        std::optional<std::string> stored;
    } cases[] = {
        {"https://WWW.Example.COM/path?q=1", "example.com"},
        {"localhost", "localhost"},
        {"intranet", std::nullopt},
        {"  ", std::nullopt},
    };
    for (const auto& c : cases) {
        SettingsBench b;
        addSource(b, "e1", std::nullopt, "https://example.com/a");
        addSource(b, "e2", std::nullopt, "https://mail.example.com/b");
        addSource(b, "x", std::nullopt, "https://notexample.com/");
        b.vm->excludeHost(c.typed, true);
        b.run();
        if (!c.stored) {
            EXPECT_EQ(*b.vm->errorMessage(), "\u201C" + c.typed + "\u201D isn't a website address.");
            EXPECT_EQ(b.settings->writes, 0);
            continue;
        }
        EXPECT_EQ(b.current().capture.excludedHosts, std::set<std::string>{*c.stored}) << c.typed;
        if (*c.stored == "example.com") {
            EXPECT_EQ(*b.vm->message(), "Deleted 2 captures.");
            b.vm->removeExcludedHost("example.com");
            b.run();
            EXPECT_TRUE(b.current().capture.excludedHosts.empty());
        }
    }
}

TEST(DeletionReportText, countsCapturesDerivedRecordsAndReducedEvidence) {
    struct Case {
        DeletionReport report;
        const char* text;
    } cases[] = {
        {{1, 0, 0, 0, 0}, "Deleted 1 capture."},
        {{0, 0, 0, 0, 0}, "Deleted 0 captures."},
        {{3, 1, 0, 0, 0}, "Deleted 3 captures, 1 derived record that relied only on them."},
        {{3, 1, 2, 1, 0}, "Deleted 3 captures, 4 derived records that relied only on them."},
        {{2, 0, 0, 0, 1}, "Deleted 2 captures, 1 kept with less evidence."},
        {{5, 2, 0, 0, 3}, "Deleted 5 captures, 2 derived records that relied only on them, 3 kept with less evidence."},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(c.report), c.text);
}

TEST(SettingsViewModel, addingAnthropicTwiceReusesItsProviderAndPresetsActivateOnlyWhenNoneIs) {
    SettingsBench b;
    b.vm->addAnthropic();
    b.run();
    ASSERT_EQ(b.current().ai.providers.size(), 1u);
    const auto anthropic = b.current().ai.providers[0];
    EXPECT_EQ(b.current().ai.activeProviderID, anthropic.id);
    EXPECT_EQ(*b.vm->selectedProviderID, anthropic.id);

    b.vm->addOpenAICompatible(ProviderSetup::OpenAICompatiblePreset::ollama);
    b.run();
    ASSERT_EQ(b.current().ai.providers.size(), 2u);
    const auto ollama = b.current().ai.providers[1];
    EXPECT_EQ(b.current().ai.activeProviderID, anthropic.id) << "the active provider stays";
    EXPECT_EQ(*b.vm->selectedProviderID, ollama.id) << "the new one is selected";
    EXPECT_EQ(b.vm->keyStatus()->size(), 2u);

    // Disabled and not active: adding Anthropic again enables and activates the same provider.
    b.seed([&](AppSettings& s) {
        s.ai.providers[0].isEnabled = false;
        s.ai.activeProviderID = ollama.id;
    });
    b.vm->addAnthropic();
    b.run();
    ASSERT_EQ(b.current().ai.providers.size(), 2u);
    EXPECT_TRUE(b.current().ai.providers[0].isEnabled);
    EXPECT_EQ(b.current().ai.activeProviderID, anthropic.id);
    EXPECT_TRUE(b.vm->hasAnthropicProvider());

    // A preset with no active provider becomes active; after a failed save the new id is still
    // selected and the selection falls back.
    b.seed([](AppSettings& s) { s.ai.activeProviderID.reset(); });
    b.vm->addOpenAICompatible(ProviderSetup::OpenAICompatiblePreset::lmStudio);
    b.run();
    EXPECT_EQ(b.current().ai.activeProviderID, b.current().ai.providers[2].id);
    b.settings->refuseWrites = true;
    b.vm->addOpenAICompatible(ProviderSetup::OpenAICompatiblePreset::openAI);
    b.run();
    EXPECT_EQ(b.current().ai.providers.size(), 3u);
    EXPECT_EQ(b.vm->selectedProvider()->id, b.current().ai.providers[0].id);
    EXPECT_EQ(*b.vm->errorMessage(), "Local database error: disk full");
}

TEST(SettingsViewModel, updateProviderNormalisesTheWorkspaceAndForgetsHealth) {
    SettingsBench b;
    b.seed([](AppSettings& s) { s.ai.providers = {remoteProvider("p", "acc"), remoteProvider("p", "acc2")}; });
    b.tester->answers.insert_or_assign("p", ProviderHealth::ok("m", 0.2));
    b.vm->testConnection(b.current().ai.providers[0]);
    b.run();
    ASSERT_TRUE(b.vm->health()->contains(ID("p")));
    auto edited = b.current().ai.providers[0];
    edited.displayName = "Edited";
    edited.anthropicWorkspaceID = " \t\n";
    b.vm->updateProvider(edited);
    b.run();
    EXPECT_EQ(b.current().ai.providers[0].displayName, "Edited");
    EXPECT_EQ(b.current().ai.providers[0].anthropicWorkspaceID, std::nullopt);
    EXPECT_EQ(b.current().ai.providers[1].keychainAccount, "acc2") << "only the first of that id is replaced";
    EXPECT_FALSE(b.vm->health()->contains(ID("p")));
    EXPECT_EQ(SettingsViewModel::normalizedWorkspaceID(std::string(" ws-1\n")), "ws-1");
    EXPECT_EQ(SettingsViewModel::normalizedWorkspaceID(std::nullopt), std::nullopt);
}

TEST(SettingsViewModel, removeProviderKeepsASharedKeyAndActivatesTheFirstEnabledRemaining) {
    SettingsBench b;
    auto disabled = remoteProvider("d", "acc-d");
    disabled.isEnabled = false;
    b.seed([&](AppSettings& s) {
        s.ai.providers = {remoteProvider("a", "shared"), disabled, remoteProvider("b", "shared"),
                          remoteProvider("c", "acc-c")};
        s.ai.activeProviderID = ID("a");
    });
    b.secrets->setSecret("k", "shared");
    b.vm->selectedProviderID.set(ID("a"));
    b.vm->removeProvider(b.current().ai.providers[0]);
    b.run();
    EXPECT_EQ(b.key("shared"), "k") << "b still uses the key";
    EXPECT_EQ(b.current().ai.activeProviderID, ID("b")) << "the first enabled remaining provider";
    EXPECT_EQ(*b.vm->selectedProviderID, std::nullopt);
    EXPECT_TRUE(b.vm->keyStatus()->at(ID("b")));

    b.vm->removeProvider(b.current().ai.providers[1]);  // b, the last on "shared"
    b.run();
    EXPECT_EQ(b.key("shared"), std::nullopt);
    EXPECT_EQ(b.current().ai.activeProviderID, ID("c"));

    // A keychain failure stops the removal before the settings change.
    b.keychain->setFailure(InMemoryKeychain::Operation::remove, KeychainStatus::interactionNotAllowed);
    b.vm->removeProvider(b.current().ai.providers[1]);
    b.run();
    EXPECT_EQ(b.current().ai.providers.size(), 2u);
    EXPECT_EQ(*b.vm->errorMessage(), "Keychain error -25308.");
    b.keychain->setFailure(InMemoryKeychain::Operation::remove, KeychainStatus::success);

    b.vm->removeProvider(b.current().ai.providers[1]);  // c, active; only the disabled one is left
    b.run();
    EXPECT_EQ(b.current().ai.activeProviderID, std::nullopt);
}

TEST(SettingsViewModel, keyTextsFollowLocalityAndTheCloudSwitchAndBlankKeysDoNothing) {
    SettingsBench b;
    b.seed([](AppSettings& s) {
        s.ai.providers = {remoteProvider("r", "acc-r", "Acme Cloud"), localProvider("l", "acc-l")};
    });
    const auto remote = b.current().ai.providers[0];
    const auto local = b.current().ai.providers[1];
    struct Case {
        ProviderConfiguration provider;
        bool cloud;
        std::string text;
    } cases[] = {
        {remote, false,
         "Key saved to your Keychain. Cloud processing is off, so Acme Cloud isn't used until you turn it on in "
         "Privacy."},
        {remote, true, "Key saved to your Keychain."},
        {local, false, "Key saved to your Keychain."},
    };
    for (const auto& c : cases) {
        b.seed([&](AppSettings& s) { s.privacy.cloudProcessingEnabled = c.cloud; });
        b.vm->saveKey("  sk-abc\n", c.provider);
        b.run();
        EXPECT_EQ(*b.vm->message(), c.text);
        EXPECT_EQ(b.key(c.provider.keychainAccount), "sk-abc") << "stored trimmed";
    }
    EXPECT_TRUE(b.vm->keyStatus()->at(ID("r")));

    const auto calls = b.keychain->calls(InMemoryKeychain::Operation::copyMatching);
    b.vm->dismissMessage();
    b.vm->saveKey(" \n\t", remote);
    b.run();
    EXPECT_EQ(*b.vm->message(), std::nullopt);
    EXPECT_EQ(b.keychain->calls(InMemoryKeychain::Operation::copyMatching), calls) << "no keychain call at all";

    b.vm->removeKey(remote);
    b.run();
    EXPECT_EQ(*b.vm->message(), "Key removed from your Keychain.");
    EXPECT_FALSE(b.vm->keyStatus()->at(ID("r")));

    b.keychain->setFailure(InMemoryKeychain::Operation::add, KeychainStatus::interactionNotAllowed);
    b.vm->saveKey("sk-new", remote);
    b.run();
    EXPECT_EQ(*b.vm->errorMessage(), "Keychain error -25308.");
    EXPECT_EQ(*b.vm->message(), "Key removed from your Keychain.");
}

TEST(SettingsViewModel, overlappingTestsShareOneEntryPerProvider) {
    SettingsBench b;
    b.seed([](AppSettings& s) { s.ai.providers = {remoteProvider("a", "acc-a"), remoteProvider("b", "acc-b")}; });
    const auto a = b.current().ai.providers[0];
    const auto bp = b.current().ai.providers[1];
    b.tester->answers.insert_or_assign("a", ProviderHealth::ok("m", 0.1));
    b.tester->answers.insert_or_assign("b", ProviderHealth::missingKey());
    int notified = 0;
    auto watch = b.vm->testingProviders().observe([&](const auto&) { ++notified; });
    b.tester->hold("a");
    b.tester->hold("b");
    bool firstDone = false, secondDone = false, bDone = false;
    b.vm->testConnection(a, [&] { firstDone = true; });
    b.vm->testConnection(a, [&] { secondDone = true; });
    b.vm->testConnection(bp, [&] { bDone = true; });
    EXPECT_EQ(*b.vm->testingProviders(), (std::set<ID>{ID("a"), ID("b")}));
    EXPECT_EQ(notified, 3) << "every insertion notifies, also of an id already held";
    b.tester->waitForStarted(3);
    b.tester->release("b");
    while (!bDone) b.main.drain();
    EXPECT_EQ(*b.vm->testingProviders(), std::set<ID>{ID("a")});
    EXPECT_EQ(b.vm->health()->at(ID("b")), ProviderHealth::missingKey());
    b.tester->release("a");
    while (!(firstDone || secondDone)) b.main.drain();
    EXPECT_TRUE(b.vm->testingProviders()->empty()) << "the first of the two tests of a ends the entry";
    b.run();
    EXPECT_EQ(b.vm->health()->at(ID("a")), ProviderHealth::ok("m", 0.1));
    EXPECT_EQ(*b.vm->message(), std::nullopt);
    EXPECT_EQ(*b.vm->errorMessage(), std::nullopt);
}

TEST(SettingsViewModel, embeddingChoicesHideTheProviderBackend) {
    SettingsBench b;
    const auto& choices = SettingsViewModel::embeddingChoices();
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0].title, "Apple on-device (private)");
    EXPECT_EQ(choices[1].backend, EmbeddingBackend::disabled);
    EXPECT_EQ(choices[1].title, "Off (keyword search only)");
    EXPECT_EQ(SettingsViewModel::displayedEmbeddingBackend(EmbeddingBackend::provider), EmbeddingBackend::disabled);
    EXPECT_EQ(SettingsViewModel::displayedEmbeddingBackend(EmbeddingBackend::appleNaturalLanguage),
              EmbeddingBackend::appleNaturalLanguage);
    b.vm->setEmbeddingBackend(EmbeddingBackend::disabled);
    b.run();
    EXPECT_EQ(b.current().ai.embeddingBackend, EmbeddingBackend::disabled);
}

TEST(SettingsViewModel, shortcutChecksFollowTheirConflictRows) {
    constexpr uint32_t cmd = 0x100, shift = 0x200, opt = 0x800;
    const KeyboardShortcut panel{49, opt}, capture{8, cmd | shift}, main{2, opt | shift}, fill{49, opt | shift};
    const KeyboardShortcut fresh{40, cmd | opt}, plain{0, shift}, system{17, cmd | opt};
    enum class Setter { toggle, capture, main };
    struct Case {
        const char* name;
        Setter setter;
        std::optional<KeyboardShortcut> shortcut;
        bool fillEnabled;
        std::optional<std::string> refusal;
    } cases[] = {
        {"panel to a free chord", Setter::toggle, fresh, true, std::nullopt},
        {"panel without a modifier", Setter::toggle, plain, true,
         "Use at least one of Ctrl, Alt or Super so the shortcut doesn't block normal typing."},
        {"panel to the capture chord", Setter::toggle, capture, true, "That shortcut already toggles capture."},
        {"panel to the main-window chord", Setter::toggle, main, true, std::nullopt},
        {"panel to the fill chord", Setter::toggle, fill, true, std::nullopt},
        {"panel to a system chord", Setter::toggle, system, true,
         "Ctrl+Alt+T is a macOS shortcut (System Settings \u203A Keyboard \u203A Keyboard Shortcuts). Choose another "
         "one."},
        {"capture to the panel chord", Setter::capture, panel, true, "That shortcut already opens Daxel."},
        {"capture to the main-window chord", Setter::capture, main, true, std::nullopt},
        {"capture off", Setter::capture, std::nullopt, true, std::nullopt},
        {"main window to the panel chord", Setter::main, panel, true, "That shortcut is already used by Daxel."},
        {"main window to the capture chord", Setter::main, capture, true, "That shortcut is already used by Daxel."},
        {"main window to the fill chord, fill on", Setter::main, fill, true, "That shortcut is already used by Daxel."},
        {"main window to the fill chord, fill off", Setter::main, fill, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SettingsBench b;
        b.vm->isSystemShortcut = [&](const KeyboardShortcut& s) { return s == system || s == plain; };
        b.seed([&](AppSettings& s) {
            s.shortcuts.togglePanel = panel;
            s.shortcuts.toggleCapture = capture;
            s.shortcuts.openMainWindow = main;
            s.shortcuts.fillFocusedField = fill;
            s.shortcuts.fillFocusedFieldEnabled = c.fillEnabled;
        });
        const auto before = b.current();
        switch (c.setter) {
            case Setter::toggle: b.vm->setToggleShortcut(*c.shortcut); break;
            case Setter::capture: b.vm->setCaptureShortcut(c.shortcut); break;
            case Setter::main: b.vm->setOpenMainWindowShortcut(c.shortcut); break;
        }
        b.run();
        EXPECT_EQ(*b.vm->errorMessage(), c.refusal) << c.name;
        if (c.refusal) {
            EXPECT_EQ(b.current(), before) << c.name;
            continue;
        }
        const auto& s = b.current().shortcuts;
        switch (c.setter) {
            case Setter::toggle: EXPECT_EQ(s.togglePanel, *c.shortcut) << c.name; break;
            case Setter::capture: EXPECT_EQ(s.toggleCapture, c.shortcut) << c.name; break;
            case Setter::main:
                EXPECT_EQ(s.openMainWindow, *c.shortcut) << c.name;
                EXPECT_TRUE(s.openMainWindowEnabled);
                break;
        }
    }
}

TEST(SettingsViewModel, turningTheMainWindowShortcutOffKeepsItsChord) {
    SettingsBench b;
    b.vm->setOpenMainWindowShortcut(std::nullopt);
    b.run();
    EXPECT_FALSE(b.current().shortcuts.openMainWindowEnabled);
    EXPECT_EQ(b.current().shortcuts.openMainWindow, KeyboardShortcut::defaultOpenMainWindow());
    b.vm->setOpenMainWindowShortcut(KeyboardShortcut::defaultOpenMainWindow());
    b.run();
    EXPECT_TRUE(b.current().shortcuts.openMainWindowEnabled);
}

TEST(SettingsViewModel, exportReportsRecordsFilesAndTheDecodedFolderItWroteInto) {
    SettingsBench b;
    const auto chosen = b.folder.path() / "my exports";
    std::vector<bool> working;
    auto watch = b.vm->isWorking().observe([&](bool w) { working.push_back(w); });
    b.vm->exportTo(chosen);
    b.run();
    EXPECT_EQ(working, (std::vector<bool>{true, false}));
    const auto text = b.vm->message()->value_or("");
    ASSERT_EQ(text.rfind("Exported ", 0), 0u) << text;
    EXPECT_EQ(text.find("%20"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(" files to " + chosen.string() + ".")) << "the folder given, and no other: " << text;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(chosen), std::filesystem::directory_iterator{}), 17)
        << "the files themselves, no folder of the store's inside";

    b.store->failing = {"exportAll"};
    b.vm->exportTo(chosen);
    b.run();
    EXPECT_EQ(*b.vm->errorMessage(), "Local database error: injected failure of exportAll");
    EXPECT_FALSE(*b.vm->isWorking());
}

namespace {
/// An export whose manifest the test writes: two files of 10 and 5 records.
class ManifestStore final : public daxel::testing::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;
    void intercept(const std::string&) override {}
    ExportManifest exportAll(const std::filesystem::path&) override {
        ExportManifest m;
        m.directory = "file:///home/ada/My%20Exports/corvan-daxel%20Export/";
        m.files = {{"a.jsonl", 10}, {"b.jsonl", 5}};
        return m;
    }
};
}  // namespace

TEST(SettingsViewModel, exportSumsRecordsAcrossFiles) {
    test::SettingsBench b;
    auto store = std::make_shared<ManifestStore>(b.real);
    DaxelServices services(store, b.settings, b.secrets, b.capture, b.pipeline, nullptr, nullptr, nullptr, nullptr,
                           b.inserter, b.tester, b.clock, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    SettingsViewModel vm(services, b.status, b.main);
    vm.exportTo("/anywhere");
    b.run();
    EXPECT_EQ(*vm.message(), "Exported 15 records in 2 files to /home/ada/My Exports/corvan-daxel Export.");
}

TEST(SettingsViewModel, resetDerivedKnowledgeReloadsStatisticsOnlyOnSuccess) {
    SettingsBench b;
    addSource(b, "s1", "org.example.App", std::nullopt);
    b.vm->resetDerivedKnowledge();
    b.run();
    EXPECT_EQ(*b.vm->message(), "Derived memories cleared. They'll be rebuilt from your captures.");
    ASSERT_TRUE(*b.vm->statistics());
    EXPECT_EQ(b.vm->statistics().get()->pendingExtractionCount, 1);
    b.store->failing = {"resetDerivedKnowledge"};
    addSource(b, "s2", "org.example.App", std::nullopt);
    b.vm->resetDerivedKnowledge();
    b.run();
    EXPECT_EQ(*b.vm->errorMessage(), "Local database error: injected failure of resetDerivedKnowledge");
    EXPECT_EQ(b.vm->statistics().get()->sourceCount, 1) << "not reloaded after a failure";
    EXPECT_FALSE(*b.vm->isWorking());
}

TEST(SettingsViewModel, deleteEverythingRunsItsStepsInOrderAndStopsAtAFailure) {
    const std::vector<std::string> allSteps{"capture.stop", "pipeline.discardLocalState",
                                            "inserter.discardLocalState", "wipeAll", "aboutYou.wipe"};
    struct Case {
        const char* name;
        int failAt;  // 0: none; 5 wipe, 7 keychain, 8 settings
        std::optional<std::string> error;
    } cases[] = {
        {"success", 0, std::nullopt},
        {"wipe fails", 5, "Local database error: injected failure of wipeAll"},
        {"keychain fails", 7, "Keychain error -25308."},
        {"settings fail", 8, "Local database error: disk full"},
    };
    for (const auto& c : cases) {
        SettingsBench b;
        b.seed([](AppSettings& s) {
            s.ai.providers = {remoteProvider("a", "shared"), remoteProvider("b", "shared"),
                              remoteProvider("c", "acc-c")};
            s.ai.activeProviderID = ID("a");
            s.userDisplayName = "Ada";
            s.hasCompletedOnboarding = true;
        });
        for (const char* account : {"shared", "acc-c", "anthropic-api-key", "unrelated"})
            b.secrets->setSecret("k", account);
        addSource(b, "s1", "org.example.App", std::nullopt);
        b.tester->answers.insert_or_assign("a", ProviderHealth::ok("m", 0.1));
        b.vm->testConnection(b.current().ai.providers[0]);
        b.vm->selectedProviderID.set(ID("b"));
        b.vm->loadStatistics();
        b.run();
        b.vm->dismissMessage();
        b.journal->clear();
        if (c.failAt == 5) b.store->failing = {"wipeAll"};
        if (c.failAt == 7) b.keychain->setFailure(InMemoryKeychain::Operation::remove, KeychainStatus::interactionNotAllowed);
        if (c.failAt == 8) b.settings->refuseWrites = true;
        const auto removesBefore = b.keychain->calls(InMemoryKeychain::Operation::remove);

        std::vector<bool> working;
        auto watch = b.vm->isWorking().observe([&](bool w) { working.push_back(w); });
        b.vm->deleteEverything();
        b.run();

        auto expectedCalls = allSteps;
        if (c.failAt == 5) expectedCalls.resize(4);
        EXPECT_EQ(b.journal->calls(), expectedCalls) << c.name;
        EXPECT_EQ(working, (std::vector<bool>{true, false})) << c.name;
        EXPECT_EQ(*b.vm->errorMessage(), c.error) << c.name;
        const auto removes = b.keychain->calls(InMemoryKeychain::Operation::remove) - removesBefore;
        if (c.failAt == 0 || c.failAt == 8) {
            EXPECT_EQ(removes, 3u) << c.name << ": each distinct account once";
            EXPECT_EQ(b.key("shared"), std::nullopt);
            EXPECT_EQ(b.key("anthropic-api-key"), std::nullopt);
            EXPECT_EQ(b.key("unrelated"), "k");
        }
        if (c.failAt == 7) {
            EXPECT_EQ(removes, 1u) << "the first failure leaves the other accounts";
        }
        if (c.failAt == 0) {
            EXPECT_EQ(*b.vm->message(), "Everything was deleted from this Mac.");
            EXPECT_EQ(b.current(), AppSettings::defaults());
            EXPECT_TRUE(b.vm->health()->empty());
            EXPECT_TRUE(b.vm->keyStatus()->empty());
            EXPECT_EQ(*b.vm->selectedProviderID, ID("b")) << "the selection is kept";
            EXPECT_EQ(b.vm->selectedProvider(), std::nullopt);
            ASSERT_TRUE(*b.vm->statistics());
            EXPECT_EQ(b.vm->statistics().get()->sourceCount, 0);
        } else {
            EXPECT_EQ(*b.vm->message(), std::nullopt) << c.name;
            EXPECT_EQ(b.current().userDisplayName, "Ada") << c.name;
            EXPECT_EQ(b.vm->statistics().get()->sourceCount, 1) << c.name << ": statistics not reloaded";
            EXPECT_FALSE(b.vm->health()->empty()) << c.name;
        }
    }
}

TEST(SettingsViewModel, deleteEverythingEndsWithTheAboutYouWipeErrorAndSucceedsWithoutTheStore) {
    {
        SettingsBench b;
        b.seed([](AppSettings& s) { s.userDisplayName = "Ada"; });
        b.aboutYou->failWipe = true;
        b.vm->deleteEverything();
        b.run();
        EXPECT_EQ(*b.vm->errorMessage(), "Local database error: about-you.json could not be saved");
        EXPECT_EQ(*b.vm->message(), std::nullopt) << "no success text while the facts stay";
        EXPECT_EQ(b.current(), AppSettings::defaults()) << "the later steps still ran";
        EXPECT_EQ(b.real->statistics().sourceCount, 0);
    }
    {
        SettingsBench b(false);
        b.vm->deleteEverything();
        b.run();
        EXPECT_EQ(*b.vm->message(), "Everything was deleted from this Mac.");
        EXPECT_EQ(*b.vm->errorMessage(), std::nullopt);
        for (const auto& call : b.journal->calls()) EXPECT_NE(call, "aboutYou.wipe");
    }
}
