#include "DaxelUI/MainWindow/Writing/VoiceViewModel.hpp"

#include "DaxelCore/Voice/StyleFingerprintCalculator.hpp"
#include "DaxelUITests/MainWindow/WritingTestSupport.hpp"

#include <gtest/gtest.h>

#include <atomic>

namespace daxel::test {
namespace {

using ui::VoiceViewModel;
using Highlight = VoiceViewModel::Highlight;

/// A settings store that refuses every change while `failing` is set.
class RefusingSettings final : public SettingsStore {
public:
    explicit RefusingSettings(std::shared_ptr<SettingsStore> inner) : inner(std::move(inner)) {}
    std::shared_ptr<SettingsStore> inner;
    std::atomic<bool> failing = false;
    AppSettings current() override { return inner->current(); }
    AppSettings update(const std::function<void(AppSettings&)>& change) override {
        if (failing) throw DaxelError::storage("settings write failed");
        return inner->update(change);
    }
    AsyncStream<AppSettings> updates() override { return inner->updates(); }
};

struct VoiceBench : WritingStores {
    PumpedMainActor main;
    std::shared_ptr<ScriptedVoiceWriter> writer = std::make_shared<ScriptedVoiceWriter>();
    std::shared_ptr<RefusingSettings> refusing = std::make_shared<RefusingSettings>(settings);
    std::unique_ptr<VoiceViewModel> vm;
    int serial = 0;

    explicit VoiceBench(bool withStore = true, bool withWriter = true) {
        vm = std::make_unique<VoiceViewModel>(withStore ? store : nullptr, withWriter ? writer : nullptr, refusing,
                                              clock, main);
    }
    ~VoiceBench() { main.drainUntilIdle(); }

    void run(const std::function<void(VoiceViewModel::Done)>& operation) {
        bool done = false;
        operation([&] { done = true; });
        main.runUntil([&] { return done; });
    }
    void load() { run([&](auto done) { vm->load(done); }); }

    AuthoredSample add(const std::string& text, WritingRegister reg = WritingRegister::chat,
                       AppCategory category = AppCategory::chat, std::string app = "Slack",
                       std::optional<std::string> audience = std::nullopt, double age = 100, bool excluded = false,
                       bool edited = false) {
        const int n = ++serial;
        auto s = AuthoredSample::make(TypedID<AuthoredSample>("s-" + std::to_string(n)), std::nullopt, text,
                                      AppIdentity{std::nullopt, std::move(app), std::nullopt}, category, reg,
                                      std::move(audience), std::nullopt, std::nullopt,
                                      clock->now().adding(-age - n * 0.001), std::nullopt,
                                      edited ? AuthoredSample::Origin::editedFromAI("ai text")
                                             : AuthoredSample::Origin::typed(),
                                      excluded);
        EXPECT_TRUE(real->addSample(s));
        return s;
    }
    std::vector<std::string> visibleTexts() const {
        std::vector<std::string> out;
        for (const auto& s : vm->visibleSamples()) out.push_back(s.text);
        return out;
    }
};

TEST(VoiceModelLoad, withoutAStoreNothingChangesAndLoadingNeverStarts) {
    VoiceBench b(false);
    std::vector<bool> loading;
    auto watch = b.vm->isLoading.observe([&](bool on) { loading.push_back(on); });
    b.load();
    EXPECT_TRUE(loading.empty());
    EXPECT_FALSE(b.vm->isAvailable());
    EXPECT_EQ(*b.vm->summary, VoiceCorpusSummary{});
    EXPECT_TRUE(b.vm->samples->empty());
    EXPECT_EQ(*b.vm->settings, (VoiceSettings{true, true, {}, 8, true}));
    EXPECT_EQ(*b.vm->fingerprint, StyleFingerprint::empty());
    // The sample operations do nothing either; settings still go to the settings store.
    b.run([&](auto done) { b.vm->deleteAll(done); });
    EXPECT_EQ(*b.vm->message, std::nullopt);
    b.run([&](auto done) { b.vm->setLearns(false, done); });
    EXPECT_FALSE(b.settings->current().voice.learnsFromTyping);
    EXPECT_FALSE(b.vm->settings->learnsFromTyping);
}

TEST(VoiceModelLoad, readsSummarySamplesAndSettingsAndAFailedReadKeepsWhatWasNotRead) {
    VoiceBench b;
    b.add("hey there how are you");
    b.add("ignored one", WritingRegister::chat, AppCategory::chat, "Slack", std::nullopt, 100, true);
    b.settings->update([](AppSettings& s) { s.voice.maxExemplars = 5; });
    b.load();
    EXPECT_EQ(b.vm->summary->total, 2);
    EXPECT_EQ(b.vm->summary->included, 1);
    EXPECT_EQ(b.vm->samples->size(), 2u);
    EXPECT_EQ(b.vm->settings->maxExemplars, 5);
    EXPECT_EQ(b.vm->fingerprint->messageCount, 1);  // the ignored one is listed but not measured
    EXPECT_EQ(b.visibleTexts().size(), 2u);

    for (const std::string failing : {"voiceSummary", "samples"}) {
        b.add("another message for " + failing);
        b.settings->update([](AppSettings& s) { s.voice.maxExemplars += 1; });
        b.vm->samples.set({});  // shows that a failed read recomputes from what is held
        b.store->gate.fail(failing);
        std::vector<bool> loading;
        auto watch = b.vm->isLoading.observe([&](bool on) { loading.push_back(on); });
        b.load();
        EXPECT_EQ(*b.vm->errorMessage, "Couldn't load your messages: " + CallGate::failure(failing));
        EXPECT_TRUE(b.vm->samples->empty()) << failing;
        EXPECT_EQ(b.vm->fingerprint->messageCount, 0) << failing;
        EXPECT_EQ(b.vm->settings->maxExemplars, b.settings->current().voice.maxExemplars) << failing;
        EXPECT_EQ(loading, (std::vector<bool>{true, false}));
        b.store->gate.fail(failing, false);
    }
    EXPECT_EQ(b.vm->summary->total, 4);  // read by the last load before its sample read failed
    b.load();
    EXPECT_EQ(*b.vm->errorMessage, std::nullopt);
    EXPECT_EQ(b.vm->samples->size(), 4u);
}

TEST(VoiceModelLoad, holdsTheNewestThousandOfALargerCorpusWhileTheSummaryCountsAll) {
    VoiceBench b;
    for (int i = 0; i < 1500; ++i) b.add("message number " + std::to_string(i), WritingRegister::chat,
                                          AppCategory::chat, "Slack", std::nullopt, 1500 - i);
    b.load();
    EXPECT_EQ(b.vm->summary->total, 1500);
    ASSERT_EQ(b.vm->samples->size(), 1000u);
    EXPECT_EQ(b.vm->samples->front().text, "message number 1499");
    EXPECT_EQ(b.vm->samples->back().text, "message number 500");
}

TEST(VoiceModelFilters, searchTrimsAndLowerCasesAndTriesTextAudienceThenAppName) {
    VoiceBench b;
    b.add("see you at lunch", WritingRegister::chat, AppCategory::chat, "Slack", "nora");
    b.add("Quarterly figures attached", WritingRegister::email, AppCategory::email, "Mail", "Board");
    b.add("ok", WritingRegister::chat, AppCategory::chat, "WhatsApp", std::nullopt, 100, true);
    b.load();
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"", {"see you at lunch", "Quarterly figures attached", "ok"}},
        {"   \n", {"see you at lunch", "Quarterly figures attached", "ok"}},
        {"NORA", {"see you at lunch"}},
        {" board ", {"Quarterly figures attached"}},
        {"SLACK", {"see you at lunch"}},
        {"whatsapp", {"ok"}},
        {"QUARTERLY", {"Quarterly figures attached"}},
        {"nothing", {}},
    };
    for (const auto& [search, texts] : cases) {
        b.vm->searchText.set(search);
        EXPECT_EQ(b.visibleTexts(), texts) << search;
    }
    b.vm->searchText.set("");
    b.vm->setRegister(WritingRegister::email);
    EXPECT_EQ(b.visibleTexts(), (std::vector<std::string>{"Quarterly figures attached"}));
    b.vm->searchText.set("  ");
    EXPECT_EQ(b.visibleTexts(), (std::vector<std::string>{"Quarterly figures attached"}));
}

TEST(VoiceModelFingerprint, followsTheRegisterOnEveryAssignmentAndNeverTheSearch) {
    VoiceBench b;
    for (int i = 0; i < 3; ++i) b.add("quick chat note " + std::to_string(i));
    b.add("Dear team, the report is attached.", WritingRegister::email, AppCategory::email, "Mail");
    b.add("ignored email", WritingRegister::email, AppCategory::email, "Mail", std::nullopt, 100, true);
    b.load();
    EXPECT_EQ(b.vm->fingerprint->messageCount, 4);
    b.vm->searchText.set("quick");
    EXPECT_EQ(b.vm->fingerprint->messageCount, 4);
    b.vm->setRegister(WritingRegister::email);
    EXPECT_EQ(b.vm->fingerprint->messageCount, 1);
    b.vm->setRegister(WritingRegister::social);
    EXPECT_EQ(b.vm->fingerprint->messageCount, 0);
    EXPECT_TRUE(b.vm->highlights().empty());

    // The same register again recomputes too: here over samples changed behind its back.
    auto held = *b.vm->samples;
    held.push_back(held.front());
    held.back().register_ = WritingRegister::social;
    b.vm->samples.set(held);
    b.vm->setRegister(WritingRegister::social);
    EXPECT_EQ(b.vm->fingerprint->messageCount, 1);
    b.vm->setRegister(std::nullopt);
    EXPECT_EQ(*b.vm->fingerprint, StyleFingerprintCalculator::compute(held));
}

TEST(VoiceModelHighlights, roundingSingularWordEnDashEmojiDetailAndTheHindiThreshold) {
    struct Case {
        const char* name;
        int64_t count;
        double median, p25, p75, hinglish;
        std::vector<StyleFingerprint::Counted> emoji;
        std::vector<Highlight> expected;
    };
    const Case cases[] = {
        {"empty", 0, 0, 0, 0, 0, {}, {}},
        {"one word",
         1, 1, 1, 1, 0, {},
         {{"Typical message", "1 word", "usually 1\u20131"},
          {"Starts lowercase", "13%", std::nullopt},
          {"Ends with a period", "50%", std::nullopt},
          {"Uses emoji", "0%", std::nullopt}}},
        {"halves away from zero, emoji detail, hindi below the threshold",
         7, 12.5, 2.5, 9.4, 0.049, {{"😂", 0.5}, {"🙏", 0.2}},
         {{"Typical message", "13 words", "usually 3\u20139"},
          {"Starts lowercase", "13%", std::nullopt},
          {"Ends with a period", "50%", std::nullopt},
          {"Uses emoji", "0%", "mostly 😂"}}},
        {"hindi at the threshold",
         8, 0.6, 0, 2, 0.05, {},
         {{"Typical message", "1 word", "usually 0\u20132"},
          {"Starts lowercase", "13%", std::nullopt},
          {"Ends with a period", "50%", std::nullopt},
          {"Uses emoji", "0%", std::nullopt},
          {"Mixes Hindi", "5%", std::nullopt}}},
    };
    VoiceBench b;
    for (const auto& c : cases) {
        StyleFingerprint f;
        f.messageCount = c.count;
        f.wordsMedian = c.median;
        f.wordsP25 = c.p25;
        f.wordsP75 = c.p75;
        f.hinglishRate = c.hinglish;
        f.topEmoji = c.emoji;
        f.startsLowercaseRate = 0.125;
        f.endsWithPeriodRate = 0.495;
        b.vm->fingerprint.set(f);
        EXPECT_EQ(b.vm->highlights(), c.expected) << c.name;
    }
}

TEST(VoiceModelHighlights, rulesAndReliabilityWaitForEightMessages) {
    VoiceBench b;
    for (int i = 0; i < 7; ++i) b.add("hey, running late sorry " + std::to_string(i));
    b.load();
    EXPECT_EQ(b.vm->fingerprint->messageCount, 7);
    EXPECT_FALSE(b.vm->isReliable());
    EXPECT_TRUE(b.vm->rules().empty());
    EXPECT_FALSE(b.vm->highlights().empty());
    b.add("hey, running late sorry 7");
    b.load();
    EXPECT_TRUE(b.vm->isReliable());
    EXPECT_FALSE(b.vm->rules().empty());
    EXPECT_EQ(b.vm->rules(), b.vm->fingerprint->styleCard());
}

TEST(VoiceModelSamples, deletionsReportSingularAndPluralAndFailuresKeepTheList) {
    VoiceBench b;
    const auto nora = b.add("to nora");
    b.add("a note", WritingRegister::notes, AppCategory::notes, "Notes");
    b.add("another note", WritingRegister::notes, AppCategory::notes, "Notes");
    b.add("third note", WritingRegister::notes, AppCategory::notes, "Obsidian");
    b.add("a page", WritingRegister::other, AppCategory::browser, "Firefox");
    b.load();

    b.run([&](auto done) { b.vm->deleteCategory(AppCategory::notes, done); });
    EXPECT_EQ(*b.vm->message, "Deleted 3 messages from notes and docs.");
    EXPECT_EQ(b.vm->samples->size(), 2u);
    b.run([&](auto done) { b.vm->deleteCategory(AppCategory::browser, done); });
    EXPECT_EQ(*b.vm->message, "Deleted 1 message from web.");
    b.run([&](auto done) { b.vm->deleteCategory(AppCategory::aiAssistant, done); });
    EXPECT_EQ(*b.vm->message, "Deleted 0 messages from ai assistants.");

    b.run([&](auto done) { b.vm->toggleExcluded(nora, done); });
    EXPECT_TRUE(b.vm->samples->front().isExcluded);
    EXPECT_EQ(b.vm->summary->included, 0);
    b.run([&](auto done) { b.vm->toggleExcluded(b.vm->samples->front(), done); });
    EXPECT_FALSE(b.vm->samples->front().isExcluded);

    b.vm->tryInstruction.set("say hi");
    b.run([&](auto done) { b.vm->tryWrite(done); });
    ASSERT_TRUE(b.vm->tryResult->has_value());
    b.run([&](auto done) { b.vm->deleteAll(done); });
    EXPECT_EQ(*b.vm->message, "Deleted 1 learned message. New typing will teach it again unless you turn learning off.");
    EXPECT_FALSE(b.vm->tryResult->has_value());
    EXPECT_TRUE(b.vm->samples->empty());
    b.run([&](auto done) { b.vm->deleteAll(done); });
    EXPECT_EQ(*b.vm->message,
              "Deleted 0 learned messages. New typing will teach it again unless you turn learning off.");

    const auto kept = b.add("kept");
    b.load();
    b.vm->message.set("before");
    struct Failure {
        const char* operation;
        std::function<void(VoiceViewModel&, VoiceViewModel::Done)> call;
        const char* prefix;
    };
    const Failure failures[] = {
        {"setSampleExcluded", [&](VoiceViewModel& vm, auto d) { vm.toggleExcluded(kept, d); },
         "Couldn't update that message: "},
        {"deleteSample", [&](VoiceViewModel& vm, auto d) { vm.remove(kept, d); }, "Couldn't delete that message: "},
        {"deleteAllSamples", [](VoiceViewModel& vm, auto d) { vm.deleteAll(d); }, "Couldn't delete your messages: "},
        {"deleteSamples", [](VoiceViewModel& vm, auto d) { vm.deleteCategory(AppCategory::chat, d); },
         "Couldn't delete those messages: "},
    };
    for (const auto& f : failures) {
        b.store->gate.fail(f.operation);
        const int loads = b.store->gate.calls("voiceSummary");
        b.run([&](auto done) { f.call(*b.vm, done); });
        EXPECT_EQ(*b.vm->errorMessage, f.prefix + CallGate::failure(f.operation));
        EXPECT_EQ(*b.vm->message, "before");  // an error keeps an earlier notice
        EXPECT_EQ(b.store->gate.calls("voiceSummary"), loads) << "no reload after a failure";
        EXPECT_EQ(b.vm->samples->size(), 1u);
    }
    b.store->gate.fail("deleteSample", false);
    b.run([&](auto done) { b.vm->remove(kept, done); });
    EXPECT_EQ(*b.vm->message, "Deleted that message.");
    EXPECT_EQ(*b.vm->errorMessage, std::nullopt) << "the reload's reads succeeded";
}

TEST(VoiceModelSettings, eachSwitchWritesItsFlagAndAFailedWriteKeepsTheSettings) {
    VoiceBench b;
    b.run([&](auto done) { b.vm->setWrites(false, done); });
    b.run([&](auto done) { b.vm->setRepairs(false, done); });
    EXPECT_EQ(*b.vm->settings, (VoiceSettings{true, false, {}, 8, false}));
    EXPECT_FALSE(b.settings->current().voice.writesInMyVoice);
    EXPECT_FALSE(b.settings->current().voice.repairsOffStyleDrafts);
    b.refusing->failing = true;
    b.run([&](auto done) { b.vm->setLearns(false, done); });
    EXPECT_EQ(*b.vm->errorMessage, "Couldn't save the setting: Local database error: settings write failed");
    EXPECT_TRUE(b.vm->settings->learnsFromTyping);
    EXPECT_EQ(b.store->gate.calls("voiceSummary"), 0) << "settings changes do not reload";
}

TEST(VoiceModelRelativeAge, daysThenThirtyDayPeriodsAndTheFutureIsToday) {
    const Date now(800000000);
    const std::pair<double, std::string> cases[] = {
        {-5000, "today"},        {0, "today"},           {86399, "today"},      {86400, "yesterday"},
        {2 * 86400, "2 days ago"}, {29 * 86400, "29 days ago"}, {30 * 86400, "1 mo ago"},
        {59 * 86400 + 86399, "1 mo ago"}, {60 * 86400, "2 mo ago"}, {400 * 86400, "13 mo ago"},
    };
    for (const auto& [age, text] : cases) EXPECT_EQ(VoiceViewModel::relativeAge(now.adding(-age), now), text) << age;
}

TEST(VoiceModelTryIt, buildsTheRequestFromTrimmedFieldsAndShowsTheDraftOrTheError) {
    VoiceBench b;
    b.vm->tryInstruction.set(" \t\n ");
    b.run([&](auto done) { b.vm->tryWrite(done); });
    EXPECT_TRUE(b.writer->requests().empty());
    EXPECT_FALSE(*b.vm->isWriting);
    EXPECT_FALSE(b.vm->canTry()) << "nothing learned yet";

    b.vm->tryInstruction.set("  tell Nora I'll send the deck\n");
    b.vm->tryAudience.set("   ");
    b.vm->tryRegister.set(WritingRegister::email);
    b.clock->set(Date(800000777));
    b.run([&](auto done) { b.vm->tryWrite(done); });
    ASSERT_EQ(b.writer->requests().size(), 1u);
    const auto request = b.writer->requests().front();
    EXPECT_EQ(request.instruction, "tell Nora I'll send the deck");
    EXPECT_EQ(request.existingText, std::nullopt);
    EXPECT_EQ(request.conversation, std::nullopt);
    EXPECT_EQ(request.facts, std::nullopt);
    EXPECT_FALSE(request.isSingleLine);
    EXPECT_EQ(request.situation.register_, WritingRegister::email);
    EXPECT_EQ(request.situation.audience, std::nullopt);
    EXPECT_EQ(request.situation.category, std::nullopt);
    EXPECT_EQ(request.situation.topicText, "tell Nora I'll send the deck");
    EXPECT_EQ(request.situation.now, Date(800000777));
    ASSERT_TRUE(b.vm->tryResult->has_value());
    EXPECT_EQ((*b.vm->tryResult)->text, "draft: tell Nora I'll send the deck");

    b.vm->tryAudience.set("  Nora ");
    b.writer->gate.fail("write");
    b.run([&](auto done) { b.vm->tryWrite(done); });
    EXPECT_EQ(b.writer->requests().back().situation.audience, "Nora");
    EXPECT_FALSE(b.vm->tryResult->has_value());
    EXPECT_EQ(*b.vm->tryError, CallGate::failure("write"));
    EXPECT_EQ(*b.vm->errorMessage, std::nullopt);
    EXPECT_FALSE(*b.vm->isWriting);

    VoiceBench none(true, false);
    none.add("hello");
    none.load();
    EXPECT_FALSE(none.vm->canTry());
    none.vm->tryInstruction.set("hi");
    none.run([&](auto done) { none.vm->tryWrite(done); });
    EXPECT_FALSE(*none.vm->isWriting);
    b.add("hello");
    b.load();
    EXPECT_TRUE(b.vm->canTry());
}

TEST(VoiceModelTryIt, onlyTheNewestOfOverlappingWritesIsShownAndItsEndClearsWriting) {
    for (const bool olderEndsLast : {true, false}) {
        for (const bool newerFails : {false, true}) {
            VoiceBench b;
            b.writer->gate.hold("write");
            bool firstDone = false, secondDone = false;
            b.vm->tryInstruction.set("first");
            b.vm->tryWrite([&] { firstDone = true; });
            ASSERT_TRUE(b.writer->gate.waitForHeld("write", 1));
            b.vm->tryInstruction.set("second");
            b.vm->tryWrite([&] { secondDone = true; });
            ASSERT_TRUE(b.writer->gate.waitForHeld("write", 2));
            if (newerFails) b.writer->gate.fail("write");
            b.writer->gate.release("write", olderEndsLast ? 1 : 0);
            b.main.runUntil([&] { return olderEndsLast ? secondDone : firstDone; });
            EXPECT_EQ(*b.vm->isWriting, !olderEndsLast) << "the older write's end leaves writing on";
            b.writer->gate.release("write", olderEndsLast ? 0 : 1);
            b.main.runUntil([&] { return firstDone && secondDone; });
            EXPECT_FALSE(*b.vm->isWriting);
            if (newerFails) {
                EXPECT_FALSE(b.vm->tryResult->has_value());
                EXPECT_EQ(*b.vm->tryError, CallGate::failure("write"));
            } else {
                ASSERT_TRUE(b.vm->tryResult->has_value());
                EXPECT_EQ((*b.vm->tryResult)->text, "draft: second") << olderEndsLast;
                EXPECT_EQ(*b.vm->tryError, std::nullopt);
            }
        }
    }
}

}  // namespace
}  // namespace daxel::test

#include "Fixtures/app/VoiceSeeds.hpp"
#include "DaxelUI/MainWindow/Writing/WritingProfilesViewModel.hpp"

namespace daxel::test {
namespace {

TEST(VoicePreset, loadsTheNewestThousandOfItsMessagesAndThreeAudiencesWithTheirVersions) {
    VoiceBench b;
    seeds::seedVoice(*b.sqlite, b.clock->now());
    b.load();
    EXPECT_EQ(b.vm->summary->total, 1200);
    EXPECT_EQ(b.vm->summary->included, 1200 - 71);  // every 17th from the 6th is ignored
    EXPECT_EQ(b.vm->summary->corrections, 109);      // every 11th from the 4th is an edited draft
    EXPECT_EQ(b.vm->samples->size(), 1000u);
    EXPECT_TRUE(b.vm->isReliable());
    EXPECT_EQ(b.vm->highlights().size(), 5u) << "some messages mix Hindi";

    ui::WritingProfilesViewModel profiles(b.store, b.clock, b.main);
    bool done = false;
    profiles.load(std::string("sales"), [&] { done = true; });
    b.main.runUntil([&] { return done; });
    EXPECT_EQ(*profiles.audiences,
              (std::vector<std::string>{"default", std::string(seeds::voicePersonAudience), "sales"}));
    ASSERT_EQ(profiles.history->size(), 6u);
    EXPECT_TRUE(profiles.latest()->isUserEdited);
    EXPECT_EQ(profiles.history->at(4).version, 2);
    EXPECT_EQ(profiles.history->at(4).toneDescriptors, (std::vector<std::string>{"formal", "precise"}));
}

}  // namespace
}  // namespace daxel::test
