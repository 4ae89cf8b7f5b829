#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "DaxelCore/Privacy/ContentFingerprint.hpp"
#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Privacy/DefaultSensitiveContentFilter.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelPipeline/IngestPipeline.hpp"
#include "DaxelPipelineTests/PipelineTestSupport.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "../DaxelCoreTests/PasswordLabelCases.hpp"

namespace daxel {
namespace {

/// Holds the first insert until the test lets it go, so that the drain thread is busy.
class HeldStore final : public testing::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;
    std::promise<void> release;

protected:
    void intercept(const std::string& operation) override {
        if (operation == "insertSource" && !held_) {
            held_ = true;
            release.get_future().wait();
        }
    }

private:
    bool held_ = false;
};

/// Remembers the kind of every record offered for insertion, in order.
class InsertOrder final : public testing::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;
    std::vector<SourceKind> kinds;

    SourceInsertResult insertSource(const SourceRecord& record) override {
        kinds.push_back(record.kind);
        return ForwardingStore::insertSource(record);
    }

protected:
    void intercept(const std::string&) override {}
};

CaptureObservation window(const std::string& title, const std::string& text = "",
                          std::optional<std::string> field = std::nullopt, const std::string& bundle = "com.notes") {
    CaptureObservation o;
    o.observedAt = Date(200000);
    o.app = AppIdentity{bundle, "Notes", std::nullopt};
    o.windowTitle = title;
    o.visibleText = text;
    o.focusedFieldText = std::move(field);
    return o;
}

std::string words(int n, const std::string& stem) {
    std::string text;
    for (int i = 0; i < n; ++i) text += (i ? " " : "") + stem + std::to_string(i);
    return text;
}

class IngestPipelineIntakeTest : public testing::StoreFixture {
protected:
    VirtualScheduler scheduler;
    std::shared_ptr<VirtualWallClock> clock = std::make_shared<VirtualWallClock>(scheduler, Date(200000));
    std::shared_ptr<JSONSettingsStore> settings = std::make_shared<JSONSettingsStore>(folder / "settings.json", clock);
    std::filesystem::path journalURL = folder / "data" / "pipeline-journal.json";
    std::shared_ptr<MemoryStore> store = counting;
    std::shared_ptr<InMemoryAIInsertionLedger> ledger = std::make_shared<InMemoryAIInsertionLedger>(100);
    std::unique_ptr<IngestPipeline> pipeline;

    void SetUp() override {
        settings->update([](AppSettings& s) { s.capture.isEnabled = true; });
        pipeline = make();
    }
    std::unique_ptr<IngestPipeline> make() {
        return std::make_unique<IngestPipeline>(
            store, settings, nullptr, nullptr, nullptr, nullptr, database, ledger,
            std::make_shared<DefaultSensitiveContentFilter>(CredentialRedactor::shared()), clock,
            PipelineConfiguration::atLaunch(), journalURL);
    }

    /// Hands one observation over and waits until the drain it starts has ended.
    void ingest(const CaptureObservation& observation) {
        auto stream = pipeline->statusUpdates();
        std::stop_source never;
        stream.next(never.get_token());  // the status before the drain begins
        pipeline->ingest(observation);
        while (stream.next(never.get_token())->phase != PipelineStatus::Phase::idle) {
        }
    }
    int64_t dropped(const std::string& key) {
        const auto map = pipeline->diagnosticsSnapshot().observationsDropped;
        auto it = map.find(key);
        return it == map.end() ? 0 : it->second;
    }
    std::vector<TypedID<SourceRecord>> styleSampleIDs() { return PipelineJournalFile{journalURL}.load().first.styleSampleIDs; }
};

TEST_F(IngestPipelineIntakeTest, CaptureOffDropsBeforeTheFilterAndLeavesDraftsOpen) {
    ingest(window("Draft", "", "A message typed into the field"));
    const int64_t inserts = counting->count("insertSource");
    settings->update([](AppSettings& s) { s.capture.isEnabled = false; });
    ingest(window("Other", "Some text of another window"));
    CaptureObservation secure = window("Secret", "hidden");
    secure.isSecureFieldFocused = true;
    ingest(secure);
    EXPECT_EQ(dropped("capture_disabled"), 2);
    EXPECT_EQ(dropped("secure_field"), 0);  // the filter was not asked
    EXPECT_EQ(counting->count("insertSource"), inserts);
    EXPECT_EQ(pipeline->diagnosticsSnapshot().draftsCommitted, 0);

    pipeline->flush();  // the switch does not hold back an open draft
    EXPECT_EQ(pipeline->diagnosticsSnapshot().draftsCommitted, 1);
}

TEST_F(IngestPipelineIntakeTest, AFilteredObservationCountsItsReasonAndStillFinishesOtherDrafts) {
    ingest(window("Draft", "", "A message typed into the field"));
    CaptureObservation secure = window("", "", "typed into a password field", "com.vault");
    secure.windowTitle.reset();
    secure.isSecureFieldFocused = true;  // nothing is left once the field's text is gone
    ingest(secure);
    EXPECT_EQ(dropped("secure_field"), 1);
    EXPECT_EQ(dropped("empty"), 0);
    EXPECT_EQ(pipeline->diagnosticsSnapshot().draftsCommitted, 1);
    const auto pending = sqlite->sourcesPendingExtraction(10, 3);  // the draft is under 80 characters
    EXPECT_TRUE(pending.empty());
}

TEST_F(IngestPipelineIntakeTest, EveryFilterDropCountsUnderItsOwnKey) {
    settings->update([](AppSettings& s) {
        s.capture.excludedBundleIDs.insert("com.blocked");
        s.capture.excludedHosts.insert("blocked.example");
    });
    CaptureObservation privateWindow = window("Private", "text");
    privateWindow.isPrivateBrowsing = true;
    CaptureObservation excludedHost = window("Page", "text");
    excludedHost.url = "https://blocked.example/account";
    CaptureObservation empty = window("");
    empty.windowTitle.reset();
    const std::vector<std::pair<CaptureObservation, std::string>> cases = {
        {privateWindow, "private_browsing"},
        {window("Blocked", "text", std::nullopt, "com.blocked"), "user_excluded_app"},
        {excludedHost, "user_excluded_host"},
        {empty, "empty"},
    };
    for (const auto& [observation, key] : cases) {
        ingest(observation);
        EXPECT_EQ(dropped(key), 1) << key;
    }
    EXPECT_EQ(pipeline->diagnosticsSnapshot().observationsDropped.size(), cases.size());
    EXPECT_EQ(counting->total(), 0);
}

TEST_F(IngestPipelineIntakeTest, CommittedDraftsBecomeWritingSamplesUnlessTheSystemInsertedThem) {
    const std::string inserted = "Thanks for the quick answer, I will send the signed contract tomorrow morning.";
    const std::string typed = "Could we move our call to Thursday afternoon, since I am travelling on Wednesday?";
    const std::string old = "I read the draft and it looks good to me, please go ahead and publish it today.";
    scheduler.advance(std::chrono::seconds(2000));
    const Date now = clock->now();
    ledger->record({inserted, AppIdentity{"vud.apple.mail", "Mail", std::nullopt}, "Reply", now.adding(-1000)});
    ledger->record({old, AppIdentity{"vud.apple.mail", "Mail", std::nullopt}, "Reply", now.adding(-1300)});

    const auto commit = [&](const std::string& title, const std::string& text) {
        ingest(window(title, "", text, "vud.apple.mail"));
        pipeline->flush();
    };
    settings->update([](AppSettings& s) { s.voice.learnsFromTyping = false; });
    commit("Off", typed);
    auto d = pipeline->diagnosticsSnapshot();
    EXPECT_EQ(d.voiceSamplesAdded, 0);
    EXPECT_TRUE(d.voiceRejected.empty());

    settings->update([](AppSettings& s) { s.voice.learnsFromTyping = true; });
    commit("One", inserted);
    commit("Two", typed);
    commit("Three", old);  // inserted longer ago than the window
    d = pipeline->diagnosticsSnapshot();
    EXPECT_EQ(d.voiceRejected, (std::map<std::string, int64_t>{{"aiGenerated", 1}}));
    EXPECT_EQ(d.voiceSamplesAdded, 2);
    EXPECT_EQ(d.draftsCommitted, 4);
}

TEST_F(IngestPipelineIntakeTest, ADraftOnlySightedAgainStillBecomesASampleWithoutARecordId) {
    const std::string typed = "Could we move our call to Thursday afternoon, since I am travelling on Wednesday?";
    // The same draft was stored before this pipeline existed.
    SourceRecord earlier;
    earlier.id = TypedID<SourceRecord>("earlier-draft");
    earlier.kind = SourceKind::focusedField;
    earlier.capturedAt = earlier.lastSeenAt = Date(1000);
    earlier.seenCount = 1;
    earlier.app = AppIdentity{"vud.apple.mail", "Mail", std::nullopt};
    earlier.windowTitle = "Reply";
    earlier.text = typed;
    earlier.contentHash = ContentFingerprint::hash(typed, std::string("vud.apple.mail"), std::string("Reply"), std::nullopt);
    sqlite->insertSource(earlier);

    ingest(window("Reply", "", typed, "vud.apple.mail"));
    pipeline->flush();
    const auto d = pipeline->diagnosticsSnapshot();
    EXPECT_EQ(d.duplicateSightings, 1);
    EXPECT_EQ(d.draftsCommitted, 0);
    EXPECT_EQ(d.voiceSamplesAdded, 1);
    VoiceSampleQuery all;
    all.limit = 10;
    const auto samples = database->samples(all);
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].sourceRecordID, std::nullopt);
}

TEST_F(IngestPipelineIntakeTest, AFieldsMessageIsStoredOnceAcrossARestartWithItsSecretCountedOnce) {
    // The message shows in the window and in its focused field; the application quits with the
    // draft open and starts again on the same field.
    const std::string typed = "Card 4111 1111 1111 1111 12/27 is the one to book the flights with";
    const std::string shown = "New message\n" + typed + "\nSend";
    ingest(window("Compose", shown, typed));
    pipeline->flush();  // as on the way out: the open draft is committed
    pipeline = make();
    CaptureObservation again = window("Compose", shown, typed);
    again.observedAt = Date(200030);
    ingest(again);
    pipeline->flush();

    ActivityQuery all;
    all.limit = 100;
    std::vector<SourceRecord> drafts, windows;
    for (const SourceRecord& r : sqlite->activity(all)) (r.kind == SourceKind::focusedField ? drafts : windows).push_back(r);
    ASSERT_EQ(drafts.size(), 1u);
    EXPECT_EQ(drafts[0].text, "Card [REDACTED:card_number] 12/27 is the one to book the flights with");
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].text, "New message\n" + drafts[0].text + "\nSend");
    // One secret in what the window's record keeps, though the filter redacted it in the field too.
    EXPECT_EQ(windows[0].redactionCount, 1);
    // Nothing of the card reached the database file or its log.
    for (const char* suffix : {"", "-wal"}) {
        std::ifstream file(folder / ("daxel.sqlite" + std::string(suffix)), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find("4111 1111"), std::string::npos) << suffix;
    }
}

TEST_F(IngestPipelineIntakeTest, AMessageTypedOnAfterItsDraftWasStoredIsStoredOnce) {
    const std::string begun = "Hi Anna, the plan for Thursday is to meet";
    const std::string grown = begun + " at the station at nine and take the train to Lyon together";
    const std::string next = "Another message about something else entirely, typed after sending";
    CaptureObservation elsewhere = window("Inbox", words(30, "mail"));
    // What happens between the first and the second sighting of the field.
    enum class Between { restart, otherWindow, fieldEmptied };
    const struct {
        Between between;
        std::string later;
        std::vector<std::string> stored;  // the field's records, oldest capture first
    } cases[] = {
        {Between::restart, grown, {grown}},
        {Between::otherWindow, grown, {grown}},
        {Between::restart, begun, {begun}},
        // The message went out; the field's next text is a message of its own.
        {Between::fieldEmptied, begun + " again", {begun, begun + " again"}},
        {Between::restart, next, {begun, next}},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.later);
        const std::string title = "Compose " + std::to_string(++round);
        CaptureObservation first = window(title, "", begun, "vud.apple.mail");
        first.observedAt = clock->now();
        ingest(first);
        scheduler.advance(std::chrono::seconds(30));
        if (c.between == Between::restart) {
            pipeline->flush();  // as on the way out: the open draft is committed
            pipeline = make();
        } else if (c.between == Between::otherWindow) {
            elsewhere.observedAt = clock->now();
            elsewhere.windowTitle = "Inbox " + std::to_string(round);
            ingest(elsewhere);
        } else {
            CaptureObservation emptied = window(title, "", "", "vud.apple.mail");
            emptied.observedAt = clock->now();
            ingest(emptied);
        }
        scheduler.advance(std::chrono::seconds(30));
        CaptureObservation later = window(title, "", c.later, "vud.apple.mail");
        later.observedAt = clock->now();
        ingest(later);
        pipeline->flush();
        scheduler.advance(std::chrono::seconds(30));

        ActivityQuery all;
        all.limit = 100;
        std::vector<SourceRecord> drafts;
        for (const SourceRecord& r : sqlite->activity(all))
            if (r.kind == SourceKind::focusedField && r.windowTitle == title) drafts.push_back(r);
        std::sort(drafts.begin(), drafts.end(), [](const SourceRecord& a, const SourceRecord& b) { return a.capturedAt < b.capturedAt; });
        std::vector<std::string> texts;
        for (const SourceRecord& r : drafts) texts.push_back(r.text);
        EXPECT_EQ(texts, c.stored);
        // The message counts from when its typing began.
        if (!drafts.empty()) {
            EXPECT_EQ(drafts.front().capturedAt, first.observedAt);
        }
    }
}

TEST_F(IngestPipelineIntakeTest, ConcurrentCallersLoseNoObservation) {
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i)
                pipeline->ingest(window("T" + std::to_string(t) + " W" + std::to_string(i), words(3, "c")));
        });
    for (auto& caller : callers) caller.join();
    pipeline->flush();
    const auto d = pipeline->diagnosticsSnapshot();
    EXPECT_EQ(d.observationsReceived, 1200);
    EXPECT_EQ(d.sourcesStored + d.observationsShedUnderLoad, 1200);
    EXPECT_EQ(counting->count("insertSource"), d.sourcesStored);
}

TEST_F(IngestPipelineIntakeTest, AFinishedDraftIsStoredBeforeTheObservationThatFinishedIt) {
    auto order = std::make_shared<InsertOrder>(database);
    store = order;
    pipeline = make();
    ingest(window("Compose", "", "A message typed into the field"));
    ingest(window("Inbox", words(20, "mail")));
    EXPECT_EQ(order->kinds,
              (std::vector<SourceKind>{SourceKind::windowText, SourceKind::focusedField, SourceKind::windowText}));
    EXPECT_EQ(pipeline->diagnosticsSnapshot().draftsCommitted, 1);
}

TEST_F(IngestPipelineIntakeTest, ReCapturesWithinAMinuteCostNoStoreCallAndLaterOnlyASighting) {
    const std::string text = words(20, "report");
    ingest(window("Report", text));
    EXPECT_EQ(counting->count("latestSource"), 1);
    EXPECT_EQ(counting->count("insertSource"), 1);

    scheduler.advance(std::chrono::seconds(30));
    ingest(window("Report", text));
    EXPECT_EQ(pipeline->diagnosticsSnapshot().recentDuplicatesIgnored, 1);
    EXPECT_EQ(counting->total(), 2);

    scheduler.advance(std::chrono::seconds(31));
    ingest(window("Report", text));
    const auto d = pipeline->diagnosticsSnapshot();
    EXPECT_EQ(d.duplicateSightings, 1);
    EXPECT_EQ(d.sourcesStored, 1);
    EXPECT_EQ(counting->count("insertSource"), 2);
    EXPECT_EQ(counting->count("latestSource"), 1);  // the baseline is cached
}

TEST_F(IngestPipelineIntakeTest, ShortRecordsAreStoredSkippedWithoutPendingWork) {
    struct Case {
        int characters;
        ExtractionState state;
        int64_t pending;
    };
    for (const Case& c : {Case{79, ExtractionState::skipped, 0}, Case{80, ExtractionState::pending, 1}}) {
        SCOPED_TRACE(c.characters);
        pipeline = make();
        const std::string text(static_cast<std::size_t>(c.characters), 'x');
        ingest(window("Window " + std::to_string(c.characters), text));
        EXPECT_EQ(pipeline->status().pendingExtraction, c.pending);
        const auto latest = sqlite->latestSource(std::string("com.notes"), "Window " + std::to_string(c.characters),
                                                 std::nullopt);
        ASSERT_TRUE(latest);
        EXPECT_EQ(latest->extractionState, c.state);
    }
}

TEST_F(IngestPipelineIntakeTest, StyleSampleIdsKeepTheNewestFortyLongFieldTexts) {
    ingest(window("Short", "", words(7, "seven")));
    pipeline->flush();
    EXPECT_EQ(pipeline->diagnosticsSnapshot().draftsCommitted, 1);
    EXPECT_TRUE(styleSampleIDs().empty());  // seven words add no style sample

    for (int i = 0; i < 40; ++i) {
        ingest(window("Field " + std::to_string(i), "", words(8, "w" + std::to_string(i) + "x")));
        pipeline->flush();
    }
    const auto forty = styleSampleIDs();
    ASSERT_EQ(forty.size(), 40u);
    ingest(window("Field 40", "", words(8, "last")));
    pipeline->flush();
    const auto after = styleSampleIDs();
    ASSERT_EQ(after.size(), 40u);
    EXPECT_EQ(std::vector(after.begin(), after.end() - 1), std::vector(forty.begin() + 1, forty.end()));
    EXPECT_NE(after.back(), forty.back());
}

TEST_F(IngestPipelineIntakeTest, ADraftOfAnAppExcludedAfterRecordingIsDroppedAtCommit) {
    ingest(window("Chat", "", "Meet me at the station at noon", "com.chat"));
    const int64_t inserts = counting->count("insertSource");  // the window's own record
    settings->update([](AppSettings& s) { s.capture.excludedBundleIDs.insert("com.chat"); });
    pipeline->flush();
    EXPECT_EQ(dropped("user_excluded_app"), 1);
    EXPECT_EQ(pipeline->diagnosticsSnapshot().draftsCommitted, 0);
    EXPECT_EQ(counting->count("insertSource"), inserts);
}

TEST_F(IngestPipelineIntakeTest, TextTypedIntoAPasswordFieldIsStoredNowhere) {
    const std::string secret = "Zq7-hunter-Password-Typed";
    CaptureObservation login = window("Sign in", "Welcome back, please sign in to continue", secret);
    login.isSecureFieldFocused = true;
    ingest(login);
    ingest(window("Next", words(20, "after")));
    pipeline->flush();
    // The page itself is kept, without the field's text, and no draft was opened.
    EXPECT_EQ(pipeline->diagnosticsSnapshot().sourcesStored, 2);
    EXPECT_EQ(pipeline->diagnosticsSnapshot().draftsCommitted, 0);
    pipeline.reset();
    store.reset();
    counting.reset();
    database.reset();
    sqlite.reset();  // closed, so everything it wrote is in the files
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find(secret), std::string::npos) << entry.path();
        EXPECT_EQ(bytes.find("hunter"), std::string::npos) << entry.path();
    }
}

TEST_F(IngestPipelineIntakeTest, PasswordsLabelledInEveryLanguageReachNeitherTheDatabaseNorItsLog) {
    // Each labelled secret on a page of its own, typed into its field too.
    Date at(200000);
    for (const testing::LabelledSecret& secret : testing::labelledSecrets()) {
        const std::string text = "Account notes (" + secret.language + ")\n" + secret.text + "\nKeep this somewhere safe.";
        CaptureObservation observation = window("Notes " + secret.language, text, secret.text);
        at = at.adding(120);
        observation.observedAt = at;
        ingest(observation);
    }
    pipeline->flush();
    ActivityQuery all;
    all.limit = 1000;
    const std::vector<SourceRecord> records = sqlite->activity(all);
    EXPECT_GE(records.size(), testing::labelledSecrets().size());
    for (const SourceRecord& record : records) {
        for (const testing::LabelledSecret& secret : testing::labelledSecrets()) {
            EXPECT_EQ(record.text.find(secret.value), std::string::npos) << secret.value << " in " << record.text;
        }
    }
    pipeline.reset();
    store.reset();
    counting.reset();
    database.reset();
    sqlite.reset();  // closed, so everything it wrote is in the files
    // Every file of the folder: the database, its log, the full-text index beside it and what
    // the pipeline keeps.
    std::size_t files = 0, indexFiles = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
        if (!entry.is_regular_file()) continue;
        ++files;
        if (entry.path().string().find("daxel.sqlite-fulltext") != std::string::npos) ++indexFiles;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        for (const testing::LabelledSecret& secret : testing::labelledSecrets()) {
            // Four digits may stand in a page by chance; the PINs are checked in the records above.
            if (secret.value.size() < 6) continue;
            EXPECT_EQ(bytes.find(secret.value), std::string::npos) << secret.value << " in " << entry.path();
        }
    }
    EXPECT_GE(files, 1u);
    EXPECT_GE(indexFiles, 1u) << "the full-text index beside the database";
}

TEST_F(IngestPipelineIntakeTest, AFailedInsertIsReportedAndTheNextCaptureIsJudgedAfresh) {
    store = failing("insertSource", 1);
    pipeline = make();
    const std::string text = words(20, "page");
    ingest(window("Page", text));
    auto error = pipeline->status().lastError;
    ASSERT_TRUE(error);
    EXPECT_EQ(error->rfind("Could not store captured evidence: ", 0), 0u) << *error;
    EXPECT_EQ(pipeline->diagnosticsSnapshot().storeErrors, 1);

    ingest(window("Page", text));  // at once: the failed insert taught the gate nothing
    EXPECT_EQ(pipeline->diagnosticsSnapshot().sourcesStored, 1);
    EXPECT_EQ(pipeline->status().lastError, error);  // a later success does not clear it
}

TEST_F(IngestPipelineIntakeTest, ABurstReturnsWhileTheDrainIsBusyAndKeepsSixtyFourQueued) {
    auto held = std::make_shared<HeldStore>(database);
    store = held;
    pipeline = make();
    for (int i = 0; i < 10000; ++i) pipeline->ingest(window("Window " + std::to_string(i), words(3, "t")));
    // Every call returned although the first insert has not; one observation is in hand and
    // the queue holds at most 64, so all others were shed.
    auto d = pipeline->diagnosticsSnapshot();
    EXPECT_EQ(d.observationsReceived, 10000);
    EXPECT_GE(d.observationsShedUnderLoad, 10000 - 1 - 64);
    EXPECT_LE(d.observationsShedUnderLoad, 10000 - 64);
    held->release.set_value();
    pipeline->flush();
    const auto shed = d.observationsShedUnderLoad;
    d = pipeline->diagnosticsSnapshot();
    EXPECT_EQ(d.observationsShedUnderLoad, shed);
    EXPECT_EQ(d.sourcesStored + shed, 10000);
    EXPECT_EQ(pipeline->status().phase, PipelineStatus::Phase::idle);
}

}  // namespace
}  // namespace daxel
