#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <sstream>
#include <limits>
#include <thread>

#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelStoreTests/TempFolder.hpp"

namespace daxel {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

constexpr double kNow = 1700000000;

/// Every leaf of a JSON tree as "key.path = value", objects flattened, in key order.
void flatten(const JSONValue& v, const std::string& prefix, std::vector<std::string>& out) {
    if (auto* o = v.objectValue(); o && !o->empty()) {
        for (const auto& [k, child] : *o) flatten(child, prefix.empty() ? k : prefix + "." + k, out);
        return;
    }
    out.push_back(prefix + " = " + v.compact());
}

std::vector<std::string> sortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

class SettingsStoreTest : public ::testing::Test {
protected:
    fs::path settingsFile() const { return dir / "data" / "settings.json"; }
    std::unique_ptr<JSONSettingsStore> open() { return std::make_unique<JSONSettingsStore>(settingsFile(), clock); }
    std::string quarantined() const { return "settings.json.corrupt-" + std::to_string(static_cast<long long>(kNow)); }

    TempFolder dir;
    std::shared_ptr<FixedWallClock> clock = std::make_shared<FixedWallClock>(Date::fromUnixSeconds(kNow));
};

TEST_F(SettingsStoreTest, DefaultDocumentHasExactlyTheKeyPathsOfTheTable) {
    std::vector<std::string> lines;
    flatten(encodeToJSON(AppSettings::defaults()), "", lines);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, sortedLines(testing::readFile(fs::path(DAXEL_FIXTURES_DIR) / "settings-default-keypaths.txt")));
}

TEST_F(SettingsStoreTest, NoFileGivesDefaultsAndTheFirstChangeCreatesPrivateFiles) {
    auto store = open();
    EXPECT_EQ(store->current(), AppSettings::defaults());
    EXPECT_FALSE(fs::exists(dir / "data"));
    auto after = store->update([](AppSettings& s) { s.hasCompletedOnboarding = true; });
    EXPECT_TRUE(after.hasCompletedOnboarding);
    EXPECT_EQ(testing::modeOf(dir / "data"), 0700u);
    EXPECT_EQ(testing::modeOf(settingsFile()), 0600u);
    // Sorted keys, pretty printed.
    std::string text = testing::readFile(settingsFile());
    EXPECT_EQ(text.rfind("{\n  \"aboutYou\" : {\n    \"agentUses\" : true,\n    \"learns\" : true\n  },\n  \"agent\" : {", 0), 0u) << text;
    EXPECT_EQ(open()->current(), after);
}

TEST_F(SettingsStoreTest, StoredKeysMergeOverTheDefaults) {
    struct Case {
        const char* file;
        std::function<void(AppSettings&)> expected;
    };
    const Case cases[] = {
        {"", [](AppSettings&) {}},
        {R"({"capture":{"isEnabled":false}})", [](AppSettings& s) { s.capture.isEnabled = false; }},
        {R"({"userDisplayName":"Ada"})", [](AppSettings& s) { s.userDisplayName = "Ada"; }},
        {R"({"userDisplayName":null,"shortcuts":{"toggleCapture":null}})", [](AppSettings&) {}},
        {R"({"capture":{"excludedHosts":["bank.example","bank.example"]}})",
         [](AppSettings& s) { s.capture.excludedHosts = {"bank.example"}; }},
        {R"({"schemaVersion":7,"futureKey":{"a":1},"capture":{"newKey":true}})",
         [](AppSettings& s) { s.schemaVersion = 7; }},
        // A stored chord is kept as it was, Option-Space too, though the default is another here.
        {R"({"shortcuts":{"togglePanel":{"keyCode":49.0,"modifiers":2048}}})",
         [](AppSettings& s) { s.shortcuts.togglePanel = KeyboardShortcut{49, 2048}; }},
        {R"({"fieldAssist":{"isEnabled":false}})", [](AppSettings& s) { s.fieldAssist.isEnabled = false; }},
        {R"({"agent":{"defaultModelID":"m"},"dictation":{"key":"right_option"}})",
         [](AppSettings& s) {
             s.agent.defaultModelID = "m";
             s.dictation.key = DictationKey::rightOption;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        fs::remove_all(dir / "data");
        testing::writeFile(settingsFile(), c.file);
        AppSettings expected = AppSettings::defaults();
        c.expected(expected);
        EXPECT_EQ(open()->current(), expected);
        EXPECT_EQ(testing::readFile(settingsFile()), c.file) << "the file is not rewritten at start";
        EXPECT_EQ(testing::namesIn(dir / "data"), std::vector<std::string>{"settings.json"});
    }
}

TEST_F(SettingsStoreTest, DamagedFilesAreSetAsideUnderTheirQuarantineName) {
    const char* damaged[] = {
        "[1,2]",
        R"("settings")",
        "42",
        R"({"capture":{"isEnabled":null}})",
        R"({"capture":{"isEnabled":true,"minimumInterval":)",
        "not json at all",
        R"({"capture":{"maxCharactersPerObservation":1.5}})",
        R"({"shortcuts":{"togglePanel":{"keyCode":-1,"modifiers":0}}})",
        R"({"shortcuts":{"togglePanel":{"keyCode":4294967296,"modifiers":0}}})",
        R"({"ai":{"embeddingBackend":"appleNaturalLanguage"}})",
        R"({"ai":{"providers":[{"id":"p"}]}})",
        R"({"hasCompletedOnboarding":"yes"})",
        R"({"ai":{"extractionBatchSize":9223372036854775808}})",
        "{\"hasCompletedOnboarding\":tr\xFFue}",  // a byte that is not UTF-8 outside any string
    };
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        fs::remove_all(dir / "data");
        testing::writeFile(settingsFile(), text);
        EXPECT_EQ(open()->current(), AppSettings::defaults());
        EXPECT_EQ(testing::namesIn(dir / "data"), std::vector<std::string>{quarantined()});
        EXPECT_EQ(testing::readFile(dir / "data" / quarantined()), text);
    }
}

/// A name saved in another encoding costs the user neither the file nor the setup: each
/// ill-formed sequence reads as U+FFFD and the rest of the document as it stands.
TEST_F(SettingsStoreTest, InvalidUTF8InsideAStringReadsAsReplacementCharacters) {
    testing::writeFile(settingsFile(), "{\"hasCompletedOnboarding\":true,\"userDisplayName\":\"Jos\xE9 \xF0\x9F\x98 M\xFCller\"}");
    const AppSettings read = open()->current();
    EXPECT_TRUE(read.hasCompletedOnboarding);
    EXPECT_EQ(read.userDisplayName, "Jos\uFFFD \uFFFD M\uFFFDller");
    EXPECT_EQ(testing::namesIn(dir / "data"), std::vector<std::string>{"settings.json"}) << "nothing is set aside";
}

TEST_F(SettingsStoreTest, AFifoInPlaceOfTheFileGivesDefaultsWithoutWaiting) {
    fs::create_directories(dir / "data");
    ASSERT_EQ(::mkfifo(settingsFile().c_str(), 0600), 0);
    auto store = open();  // blocked for ever on the FIFO before
    EXPECT_EQ(store->current(), AppSettings::defaults());
    EXPECT_EQ(testing::namesIn(dir / "data"), std::vector<std::string>{quarantined()});
    store->update([](AppSettings& s) { s.userDisplayName = "Ada"; });
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(settingsFile())));
}

TEST_F(SettingsStoreTest, UnknownKeysAreDroppedAtTheNextChange) {
    testing::writeFile(settingsFile(), R"({"futureKey":1,"capture":{"isEnabled":false}})");
    auto store = open();
    store->update([](AppSettings& s) { s.userDisplayName = "Ada"; });
    JSONValue written = JSONValue::parse(testing::readFile(settingsFile()));
    EXPECT_EQ(written.find("futureKey"), nullptr);
    EXPECT_EQ(written.find("capture")->find("isEnabled")->compact(), "false");
    EXPECT_EQ(written.find("userDisplayName")->compact(), R"("Ada")");
}

TEST_F(SettingsStoreTest, IntegersAtTheEndsOfTheirRangesSurviveARestart) {
    // Integers pass the stored tree exactly, so nothing the store writes makes the next start
    // set the file aside.
    auto store = open();
    auto saved = store->update([](AppSettings& s) {
        s.ai.extractionBatchSize = std::numeric_limits<int64_t>::max();
        s.ai.dailyCallSoftLimit = std::numeric_limits<int64_t>::min();
        s.privacy.sourceRetentionDays = 9007199254740993;  // 2^53 + 1: not a double
        s.shortcuts.togglePanel = KeyboardShortcut{std::numeric_limits<uint32_t>::max(), 0};
        s.capture.minimumInterval = 0.1;
    });
    EXPECT_EQ(open()->current(), saved);
    EXPECT_EQ(testing::namesIn(dir / "data"), std::vector<std::string>{"settings.json"});
}

TEST_F(SettingsStoreTest, ANoOpUpdateSavesNothingAndTellsNoOne) {
    testing::writeFile(settingsFile(), R"({"userDisplayName":"Ada"})");
    struct timespec old[2] = {{1000000, 0}, {1000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, settingsFile().c_str(), old, 0), 0);
    auto before = fs::last_write_time(settingsFile());
    auto store = open();
    auto stream = store->updates();
    EXPECT_EQ(stream.next()->userDisplayName, "Ada");
    EXPECT_EQ(store->update([](AppSettings& s) { s.userDisplayName = "Ada"; }), store->current());
    EXPECT_EQ(fs::last_write_time(settingsFile()), before);
    EXPECT_EQ(testing::readFile(settingsFile()), R"({"userDisplayName":"Ada"})");
    // The next value the subscriber sees is the next effective change, not the no-op.
    store->update([](AppSettings& s) { s.userDisplayName = "Grace"; });
    EXPECT_EQ(stream.next()->userDisplayName, "Grace");
}

TEST_F(SettingsStoreTest, ASubscriberGetsTheCurrentValueThenOnlyTheLatest) {
    auto store = open();
    auto stream = store->updates();
    EXPECT_EQ(*stream.next(), AppSettings::defaults());
    store->update([](AppSettings& s) { s.userDisplayName = "first"; });
    store->update([](AppSettings& s) { s.userDisplayName = "second"; });
    EXPECT_EQ(stream.next()->userDisplayName, "second");

    // A subscriber that joins later starts from the value current then.
    auto late = store->updates();
    EXPECT_EQ(late.next()->userDisplayName, "second");
    EXPECT_EQ(store->subscriberCount(), 2u);
    {
        auto ended = std::move(late);
    }
    EXPECT_EQ(store->subscriberCount(), 1u);
    store->update([](AppSettings& s) { s.userDisplayName = "third"; });
    EXPECT_EQ(stream.next()->userDisplayName, "third");
}

TEST_F(SettingsStoreTest, AFailedSaveChangesNothing) {
    // A plain file where the folder should be stops the save, whoever runs the test.
    testing::writeFile(dir / "blocker", "x");
    JSONSettingsStore store(dir / "blocker" / "settings.json", clock);
    auto stream = store.updates();
    (void)stream.next();
    try {
        store.update([](AppSettings& s) { s.userDisplayName = "Ada"; });
        ADD_FAILURE() << "saved";
    } catch (const DaxelError& e) {
        ASSERT_TRUE(e.is<DaxelError::Storage>());
        EXPECT_EQ(e.as<DaxelError::Storage>()->message.rfind("Could not save settings: ", 0), 0u)
            << e.as<DaxelError::Storage>()->message;
    }
    EXPECT_EQ(store.current(), AppSettings::defaults());

    auto file = open();
    EXPECT_THROW(file->update([](AppSettings& s) { s.capture.minimumInterval = std::nan(""); }), DaxelError);
    EXPECT_THROW(file->update([](AppSettings& s) { s.ai.extractionInterval = INFINITY; }), DaxelError);
    EXPECT_EQ(file->current(), AppSettings::defaults());
    EXPECT_FALSE(fs::exists(settingsFile()));
}

TEST_F(SettingsStoreTest, AFailedSaveInAReadOnlyFolder) {
    // The store makes its own folder private again before each save, so the folder that cannot
    // be written is the one that should hold it.
    fs::create_directories(dir / "locked");
    JSONSettingsStore store(dir / "locked" / "data" / "settings.json", clock);
    testing::ReadOnlyFolder locked(dir / "locked");
    if (!locked.holds()) GTEST_SKIP() << "no folder can be made read-only for this user";
    EXPECT_THROW(store.update([](AppSettings& s) { s.userDisplayName = "Grace"; }), DaxelError);
    locked.release();
    EXPECT_EQ(store.current(), AppSettings::defaults());
    EXPECT_FALSE(fs::exists(dir / "locked" / "data"));
}

TEST_F(SettingsStoreTest, AFileThatCannotBeReadIsSetAsideNotOverwritten) {
    fs::create_directories(settingsFile() / "inside");
    auto store = open();
    EXPECT_EQ(store->current(), AppSettings::defaults());
    EXPECT_TRUE(fs::exists(dir / "data" / quarantined() / "inside"));
    store->update([](AppSettings& s) { s.userDisplayName = "Ada"; });
    EXPECT_EQ(open()->current().userDisplayName, "Ada");
}

TEST_F(SettingsStoreTest, ADamagedFileThatCannotBeMovedIsNotOverwritten) {
    testing::writeFile(settingsFile(), "[damaged]");
    testing::writeFile(dir / "data" / quarantined(), "an older damaged file");
    auto store = open();
    EXPECT_THROW(store->update([](AppSettings& s) { s.userDisplayName = "Ada"; }), DaxelError);
    EXPECT_EQ(testing::readFile(settingsFile()), "[damaged]");
    clock->advance(1);
    store->update([](AppSettings& s) { s.userDisplayName = "Ada"; });
    EXPECT_EQ(testing::readFile(dir / "data" / "settings.json.corrupt-1700000001"), "[damaged]");
    EXPECT_EQ(testing::readFile(dir / "data" / quarantined()), "an older damaged file");
    EXPECT_EQ(open()->current().userDisplayName, "Ada");
}

TEST_F(SettingsStoreTest, ConcurrentUpdatesEachSeeThePreviousOne) {
    auto store = open();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) store->update([](AppSettings& s) { s.agent.maxToolCallsPerTurn += 1; });
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(store->current().agent.maxToolCallsPerTurn, 8 + 40);
    EXPECT_EQ(open()->current().agent.maxToolCallsPerTurn, 8 + 40);
}

TEST(SettingsMerge, ObjectsMergeEverythingElseIsReplaced) {
    auto merged = [](const char* defaults, const char* stored) {
        return JSONSettingsStore::mergedOver(JSONValue::parse(defaults), JSONValue::parse(stored)).compact();
    };
    EXPECT_EQ(merged(R"({"a":{"b":1,"c":2},"d":[1,2]})", R"({"a":{"c":3},"d":[5],"e":true})"),
              R"({"a":{"b":1,"c":3},"d":[5],"e":true})");
    EXPECT_EQ(merged(R"({"a":{"b":1}})", R"({"a":null})"), R"({"a":null})");
    EXPECT_EQ(merged(R"({"a":{"b":1}})", R"({"a":3})"), R"({"a":3})");
    EXPECT_EQ(merged(R"({"a":3})", R"({"a":{"b":1}})"), R"({"a":{"b":1}})");
    EXPECT_EQ(merged(R"({"a":1})", R"([1])"), R"([1])");
}

}  // namespace
}  // namespace daxel
