// The Writing section in the main window on the offscreen platform, over a real store: Your
// Voice (nothing learned, unreliable, reliable with rules), the try-it draft (writing, a scored
// draft, an error, copying), the message list (search, empty, menus, the 60-row cut), the style
// profiles (empty, the latest with samples, an older version and its restore) and the section
// without a voice store. Each test saves pictures.
#include "DaxelUITests/Support/VisibleTexts.hpp"
#include "DaxelUI/MainWindow/Views/MainWindowBridge.hpp"
#include "DaxelUI/MainWindow/Window/MainWindowController.hpp"
#include "DaxelUI/MainWindow/Writing/WritingSectionAdapter.hpp"

#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelPlatform/Desktop/ScriptedPasteboard.hpp"
#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUITests/MainWindow/MainWindowFixtures.hpp"
#include "DaxelUITests/MainWindow/MainWindowViewSupport.hpp"
#include "DaxelUITests/MainWindow/WritingTestSupport.hpp"

#include <QApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

QApplication& mainWindowViewTestApplication();

namespace daxel::test {
namespace {

using namespace std::chrono_literals;
using namespace daxel::ui;
using D = NavigationDestination;

struct WritingWindowBench : WritingStores {
    QApplication& app = mainWindowViewTestApplication();
    ManualMainActor main;
    VirtualScheduler scheduler;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<QuietApplication> application = std::make_shared<QuietApplication>();
    std::shared_ptr<ActivationPolicyController> activation =
        std::make_shared<ActivationPolicyController>(application, [](std::function<void()>) {});
    std::shared_ptr<ScriptedVoiceWriter> writer = std::make_shared<ScriptedVoiceWriter>();
    std::shared_ptr<desktop::ScriptedPasteboard> pasteboard = std::make_shared<desktop::ScriptedPasteboard>();
    std::shared_ptr<MainWindowScene> scene;
    std::shared_ptr<MainWindowController> controller;
    int serial = 0;

    explicit WritingWindowBench(bool withVoiceStore = true) {
        auto services = test::services(real, sqlite);
        services.settings = settings;
        services.clock = clock;
        if (withVoiceStore) services.voiceStore = store;
        services.voiceWriter = writer;
        scene = std::make_shared<MainWindowScene>(std::move(services), nullptr, nullptr, nullptr, MainWindowEmbeds{},
                                                  std::make_shared<UserDefaultsMainWindowPreferences>(defaults),
                                                  MainWindowActions{}, main, scheduler);
        scene->pasteboard = pasteboard;
        controller = std::make_shared<MainWindowController>(scene, activation, defaults);
    }
    ~WritingWindowBench() { main.drainUntilIdle(); }

    QQuickWindow& window() { return *controller->window(); }
    QQuickItem* item(const QString& name) { return findItem(window().contentItem(), name); }
    bool visible(const QString& name) {
        auto* found = item(name);
        return found && found->isVisible();
    }
    WritingSectionAdapter* section() {
        auto* view = item("writingSection");
        return view ? qobject_cast<WritingSectionAdapter*>(view->property("model").value<QObject*>()) : nullptr;
    }
    QVariantMap state() { return section() ? section()->state() : QVariantMap{}; }
    QVariantMap voice() { return state()["voice"].toMap(); }
    QVariantMap profiles() { return state()["profiles"].toMap(); }
    QVariantMap detail() { return profiles()["detail"].toMap(); }
    /// An item, or an object that is not an item (a dialog).
    QObject* object(const QString& name) {
        if (auto* found = item(name)) return found;
        for (QObject* root : {static_cast<QObject*>(item("writingSection")), static_cast<QObject*>(&window())})
            if (auto* found = root ? root->findChild<QObject*>(name, Qt::FindChildrenRecursively) : nullptr)
                return found;
        return nullptr;
    }
    /// Runs what is queued without waiting for calls still held by a gate.
    void turn() {
        for (int i = 0; i < 5; ++i) {
            main.drain();
            QTest::qWait(20);
        }
    }
    QString text(const QString& name) {
        auto* found = item(name);
        return found ? found->property("text").toString() : QString();
    }
    void settle(MonotonicClock::Duration pause = 0ms) {
        main.drainUntilIdle();
        if (pause > 0ms) scheduler.advance(pause);
        main.drainUntilIdle();
        QTest::qWait(50);
        main.drainUntilIdle();
    }
    void show(const D& destination = D::writing()) {
        controller->show(destination);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
        settle();
        ASSERT_NE(section(), nullptr);
    }
    void click(const QString& name) {
        auto* target = item(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        scrollIntoView(target);
        QTest::qWait(30);
        ASSERT_TRUE(target->isVisible()) << name.toStdString();
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(&window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        settle();
    }
    void savePicture(const std::string& name, QQuickItem* into = nullptr) {
        if (into) scrollIntoView(into);
        QTest::qWait(300);
        const auto dir = std::filesystem::path(DAXEL_TEST_OUTPUT_DIR);
        std::filesystem::create_directories(dir);
        daxel::test::expectReadableTexts(window(), name);
        const QImage picture = window().grabWindow();
        ASSERT_FALSE(picture.isNull());
        EXPECT_TRUE(picture.save(QString::fromStdString((dir / name).string()), "PNG"));
    }

    AuthoredSample add(const std::string& text, WritingRegister reg = WritingRegister::chat, std::string app = "Slack",
                       std::optional<std::string> audience = std::nullopt, double days = 0, bool excluded = false,
                       bool edited = false) {
        const int n = ++serial;
        auto s = AuthoredSample::make(
            TypedID<AuthoredSample>("s-" + std::to_string(n)), std::nullopt, text,
            AppIdentity{std::nullopt, std::move(app), std::nullopt},
            reg == WritingRegister::email ? AppCategory::email : AppCategory::chat, reg, std::move(audience),
            std::nullopt, std::nullopt, clock->now().adding(-days * 86400 - n), std::nullopt,
            edited ? AuthoredSample::Origin::editedFromAI("ai text") : AuthoredSample::Origin::typed(), excluded);
        EXPECT_TRUE(real->addSample(s));
        return s;
    }
    void addChats(int count) {
        for (int i = 0; i < count; ++i) add("hey, running a bit late " + std::to_string(i) + " sorry", WritingRegister::chat,
                                            "Slack", "nora", i);
    }
    StyleProfile profile(const std::string& audience, double formality, std::vector<StyleExample> examples = {},
                         bool userEdited = false) {
        StyleProfile p;
        p.audience = audience;
        p.formality = formality;
        p.toneDescriptors = {"direct", "warm"};
        p.typicalGreetings = {"Hi"};
        p.typicalSignOffs = {"Thanks"};
        p.averageSentenceLength = 12.5;
        p.instructions = "Keep it short; no exclamation marks.";
        p.examples = std::move(examples);
        p.provenance = Provenance{ProvenanceOrigin::llmInference, "style learner", clock->now(), {}};
        p.isUserEdited = userEdited;
        p.createdAt = clock->now();
        return real->saveStyleProfile(p);
    }
};

TEST(YourVoiceView, nothingLearnedShowsTheIntroductionSwitchesEmptyStateAndFooter) {
    WritingWindowBench b;
    b.show();
    EXPECT_TRUE(b.visible("writingTabs"));
    EXPECT_TRUE(b.state()["showsVoice"].toBool());
    EXPECT_EQ(b.text("voiceHeadline"),
              "Daxel learns how you write from messages you type, so what it writes for you sounds like you.");
    EXPECT_TRUE(b.visible("voiceNothingLearned"));
    EXPECT_FALSE(b.visible("voiceLearned"));
    EXPECT_FALSE(b.visible("voiceTryIt"));
    EXPECT_FALSE(b.visible("voiceMessages"));
    EXPECT_EQ(b.text("voiceFooter"), displayQString("Stored only on this Mac. When Daxel writes for you, a handful of "
                                                    "these messages go to your AI provider with the request, and "
                                                    "appear in the data-flow ledger."));
    EXPECT_TRUE(b.text("voiceFooter").contains("this computer"));
    b.savePicture("writing-voice-nothing-learned.png");

    // A switch writes its setting and then shows what the model holds.
    b.click("voiceLearnsSwitch");
    EXPECT_FALSE(b.settings->current().voice.learnsFromTyping);
    EXPECT_FALSE(b.item("voiceLearnsSwitch")->property("checked").toBool());
}

TEST(YourVoiceView, aFewMessagesShowHighlightsWithTheNoteAndEightShowTheRules) {
    WritingWindowBench b;
    for (int i = 0; i < 4; ++i) b.add("see you at the station " + std::to_string(i));
    b.add("Sounds good, see you then " , WritingRegister::chat, "Slack", "nora", 1, false, true);
    b.add("Ignored for learning", WritingRegister::chat, "Slack", std::nullopt, 2, true);
    b.show();
    EXPECT_EQ(b.text("voiceHeadline"), "Learned from 5 of your messages, including 1 draft you edited.");
    EXPECT_TRUE(b.visible("voiceHighlights"));
    EXPECT_EQ(b.voice()["highlights"].toList().size(), 4);
    EXPECT_EQ(b.voice()["highlights"].toList()[3].toMap()["detail"].toString(), " ") << "a blank third line";
    EXPECT_TRUE(b.visible("voiceNotReliable"));
    EXPECT_FALSE(b.visible("voiceRules"));
    b.savePicture("writing-voice-unreliable.png");

    b.add("Sounds fine, thanks", WritingRegister::chat, "Slack", "nora", 3, false, true);
    b.addChats(3);
    b.section()->pickTab("profiles");
    b.section()->pickTab("voice");  // shown again: loads again
    b.settle();
    EXPECT_EQ(b.text("voiceHeadline"), "Learned from 9 of your messages, including 2 drafts you edited.");
    EXPECT_TRUE(b.visible("voiceRules"));
    EXPECT_FALSE(b.visible("voiceNotReliable"));
    EXPECT_FALSE(b.voice()["rules"].toList().isEmpty());
    b.savePicture("writing-voice-reliable-rules.png", b.item("voiceRules"));

    b.section()->setRegister("email");
    b.settle();
    EXPECT_TRUE(b.visible("voiceNoKind"));
    EXPECT_FALSE(b.visible("voiceHighlights"));
    EXPECT_EQ(b.text("voiceNoMessages"), "No messages of this kind yet.");
}

TEST(YourVoiceView, allIgnoredMessagesShowTheSectionsUnderTheIntroduction) {
    WritingWindowBench b;
    b.add("only an ignored one", WritingRegister::chat, "Slack", std::nullopt, 0, true);
    b.show();
    EXPECT_EQ(b.text("voiceHeadline"),
              "Daxel learns how you write from messages you type, so what it writes for you sounds like you.");
    EXPECT_TRUE(b.visible("voiceLearned"));
    EXPECT_TRUE(b.visible("voiceMessages"));
    EXPECT_FALSE(b.voice()["canWrite"].toBool()) << "nothing included to learn from";
}

TEST(YourVoiceTryIt, writesOnReturnShowsTheScoreCopiesAndShowsAnError) {
    WritingWindowBench b;
    b.addChats(9);
    b.show();
    EXPECT_FALSE(b.item("tryWrite")->isEnabled());
    b.section()->setTryInstruction(" \t ");
    b.settle();
    EXPECT_FALSE(b.item("tryWrite")->isEnabled()) << "spaces and tabs are not an instruction";

    b.writer->gate.hold("write");
    b.writer->score = 0.8;
    b.section()->setTryInstruction("");
    b.click("tryInstruction");
    for (const char c : std::string("tell Nora the deck comes after lunch")) QTest::keyClick(&b.window(), c);
    QTest::keyClick(&b.window(), Qt::Key_Return);
    ASSERT_TRUE(b.writer->gate.waitForHeld("write", 1));
    b.turn();
    EXPECT_TRUE(b.voice()["isWriting"].toBool());
    EXPECT_FALSE(b.item("tryWrite")->isEnabled());
    b.savePicture("writing-tryit-writing.png", b.item("voiceTryIt"));
    ASSERT_TRUE(b.voice()["isWriting"].toBool());

    b.writer->gate.release("write", 0);
    b.main.drainUntilIdle();
    b.settle();
    EXPECT_TRUE(b.visible("tryResult"));
    EXPECT_EQ(b.text("tryDraftText"), "draft: tell Nora the deck comes after lunch");
    EXPECT_EQ(b.text("tryMatch"), "Matches your habits 80%");
    EXPECT_EQ(b.item("tryMatchSymbol")->property("name").toString(), "checkmark.seal");
    EXPECT_FALSE(b.visible("tryPlainDraft"));
    b.savePicture("writing-tryit-draft.png", b.item("tryResult"));

    b.click("tryCopy");
    EXPECT_EQ(b.pasteboard->plainText(), "draft: tell Nora the deck comes after lunch");
    EXPECT_EQ(b.text("tryCopy"), "Copied");
    b.settle(1499ms);
    EXPECT_EQ(b.text("tryCopy"), "Copied");
    b.settle(1ms);
    EXPECT_EQ(b.text("tryCopy"), "Copy");

    // Below 0.8 unrounded the same percentage warns.
    b.writer->score = 0.795;
    b.writer->gate.release("write", 1);
    b.click("tryWrite");
    b.main.drainUntilIdle();
    b.settle();
    EXPECT_EQ(b.text("tryMatch"), "Matches your habits 80%");
    EXPECT_EQ(b.item("tryMatchSymbol")->property("name").toString(), "exclamationmark.circle");

    b.writer->usedVoice = false;
    b.writer->gate.release("write", 2);
    b.section()->tryWrite();
    b.main.drainUntilIdle();
    b.settle();
    EXPECT_TRUE(b.visible("tryPlainDraft"));

    b.writer->gate.fail("write");
    b.writer->gate.release("write", 3);
    b.section()->tryWrite();
    b.main.drainUntilIdle();
    b.settle();
    EXPECT_FALSE(b.visible("tryResult"));
    EXPECT_TRUE(b.visible("tryError"));
    EXPECT_EQ(b.voice()["tryError"].toString(), QString::fromStdString(CallGate::failure("write")));
    b.savePicture("writing-tryit-error.png", b.item("voiceTryIt"));
}

TEST(YourVoiceMessages, searchesCutsAtSixtyOffersTheCategoryMenuAndTheDeleteAllConfirmation) {
    WritingWindowBench b;
    b.add("Quarterly figures attached", WritingRegister::email, "Mail", "Board", 40);
    b.add("on my way", WritingRegister::chat, "Slack", "Slack", 29);
    b.add("fixed the typo", WritingRegister::chat, "Slack", "nora", 1, false, true);
    b.add("not this one", WritingRegister::chat, "Slack", std::nullopt, 0, true);
    b.show();
    const auto rows = b.voice()["rows"].toList();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].toMap()["age"].toString(), "today");
    EXPECT_TRUE(rows[0].toMap()["ignored"].toBool());
    EXPECT_EQ(rows[0].toMap()["toggleTitle"].toString(), "Use for learning");
    EXPECT_EQ(rows[1].toMap()["where"].toString(), QString::fromUtf8("Slack \u00B7 nora"));
    EXPECT_TRUE(rows[1].toMap()["edited"].toBool());
    EXPECT_EQ(rows[1].toMap()["age"].toString(), "yesterday");
    EXPECT_EQ(rows[2].toMap()["where"].toString(), "Slack") << "an addressee equal to the app shows once";
    EXPECT_EQ(rows[2].toMap()["age"].toString(), "29 days ago");
    EXPECT_EQ(rows[3].toMap()["age"].toString(), "1 mo ago");

    b.click("voiceSearch");
    for (const char c : std::string("BOARD")) QTest::keyClick(&b.window(), c);
    b.settle();
    ASSERT_EQ(b.voice()["rows"].toList().size(), 1);
    b.savePicture("writing-corpus-search.png", b.item("voiceMessages"));
    b.section()->setSearch("zebra");
    b.settle();
    EXPECT_EQ(b.text("voiceNoMessages"), "No messages match.");
    b.savePicture("writing-corpus-empty.png", b.item("voiceMessages"));
    b.section()->setSearch("");
    b.settle();

    b.click("voiceDeleteMenuButton");
    QStringList items;
    for (const auto& c : b.voice()["deleteCategories"].toList()) items << c.toMap()["title"].toString();
    EXPECT_EQ(items, (QStringList{QString::fromUtf8("Delete chat messages\u2026"),
                                  QString::fromUtf8("Delete email messages\u2026"),
                                  QString::fromUtf8("Delete social messages\u2026"),
                                  QString::fromUtf8("Delete notes and docs messages\u2026"),
                                  QString::fromUtf8("Delete web messages\u2026"),
                                  QString::fromUtf8("Delete other apps messages\u2026")}));
    EXPECT_TRUE(b.visible("deleteEverything"));
    b.savePicture("writing-corpus-menu-open.png", b.item("voiceMessages"));
    b.click("deleteEverything");
    ASSERT_NE(b.object("deleteAllDialog"), nullptr);
    EXPECT_TRUE(b.object("deleteAllDialog")->property("visible").toBool());
    EXPECT_EQ(b.object("deleteAllDialog")->property("title").toString(),
              "Delete everything learned about how you write?");
    EXPECT_EQ(b.text("deleteAllConfirm"), "Delete 4 messages");
    b.click("deleteAllConfirm");
    EXPECT_EQ(b.real->voiceSummary().total, 0);
    EXPECT_EQ(b.voice()["message"].toString(),
              "Deleted 4 learned messages. New typing will teach it again unless you turn learning off.");
    EXPECT_TRUE(b.visible("voiceNothingLearned"));
}

TEST(YourVoiceMessages, sixtyOneVisibleShowSixtyRowsAndTheFooterAndTheLastRowHasNoDivider) {
    WritingWindowBench b;
    b.addChats(61);
    b.show();
    EXPECT_EQ(b.voice()["rows"].toList().size(), 60);
    EXPECT_EQ(b.text("voiceMore"), "Showing the newest 60 of 61.");
    b.section()->setSearch("late 60 ");
    b.settle();
    ASSERT_EQ(b.voice()["rows"].toList().size(), 1);
    EXPECT_FALSE(b.visible("voiceMore"));
    EXPECT_FALSE(b.visible("voiceMessageDivider"));
}

TEST(StyleProfilesView, emptyThenTheLatestWithSamplesThenAnOlderVersionRestoredAsANewOne) {
    WritingWindowBench b;
    b.defaults->setValue("writing.tab", JSONValue("profiles"));
    b.show();
    EXPECT_TRUE(b.visible("noWritingStyle"));
    EXPECT_TRUE(b.visible("selectAnAudience"));
    b.savePicture("writing-profiles-empty.png");

    b.profile("default", 0.3);
    b.profile("node:3F2A", 0.5);
    for (int i = 0; i < 4; ++i) b.profile("sales", 0.2 + 0.1 * i);
    b.profile("sales", 0.559, {{std::nullopt, "Hi Sam, the quote is attached. Thanks, Ana"}, {std::nullopt, "Thanks!"}},
              true);
    b.controller->show(D::writing(std::string("sales")));
    b.section()->pickTab("voice");
    b.section()->pickTab("profiles");
    b.settle();
    QStringList titles;
    for (const auto& a : b.profiles()["audiences"].toList()) titles << a.toMap()["title"].toString();
    EXPECT_EQ(titles, (QStringList{"Everyone (default)", "One person", "Sales"}));
    ASSERT_TRUE(b.profiles()["hasDetail"].toBool());
    EXPECT_TRUE(b.detail()["isLatest"].toBool());
    EXPECT_EQ(b.detail()["versions"].toList()[0].toMap()["label"].toString(),
              QString::fromUtf8("Version 5 (current) \u00B7 edited"));
    EXPECT_TRUE(b.text("profileRecorded").endsWith(" by style learner"));
    EXPECT_EQ(b.detail()["formalityValue"].toString(), "55 percent formal");
    EXPECT_EQ(b.text("profileAverageSentence"), "13 words");
    EXPECT_EQ(b.text("profileSamplesTitle"), "Approved samples (2)");
    EXPECT_FALSE(b.item("profileSave")->isEnabled());
    EXPECT_FALSE(b.visible("restoreThisVersion"));
    b.savePicture("writing-profiles-latest.png");

    // Edits: a repeat in another case changes nothing; a new order does; Revert joins again.
    b.section()->setTone("direct,   warm, Direct");
    b.settle();
    EXPECT_FALSE(b.detail()["hasChanges"].toBool());
    b.section()->setTone("warm, direct");
    b.settle();
    EXPECT_TRUE(b.item("profileSave")->isEnabled());
    b.click("profileRevert");
    EXPECT_EQ(b.text("profileTone"), "direct, warm");
    EXPECT_FALSE(b.detail()["hasChanges"].toBool());

    b.click("removeSample_0");
    EXPECT_EQ(b.profiles()["message"].toString(), "Sample removed.");
    EXPECT_EQ(b.detail()["version"].toInt(), 6);
    EXPECT_EQ(b.text("profileSamplesTitle"), "Approved samples (1)");

    b.section()->pickVersion(2);
    b.settle();
    EXPECT_FALSE(b.detail()["isLatest"].toBool());
    EXPECT_TRUE(b.visible("restoreThisVersion"));
    EXPECT_FALSE(b.visible("profileSave"));
    EXPECT_FALSE(b.visible("removeSample_0"));
    EXPECT_FALSE(b.item("profileInstructions")->isEnabled());
    b.savePicture("writing-profiles-older.png");
    b.click("restoreThisVersion");
    ASSERT_NE(b.object("restoreDialog"), nullptr);
    EXPECT_TRUE(b.object("restoreDialog")->property("visible").toBool());
    EXPECT_EQ(b.object("restoreDialog")->property("title").toString(), "Restore version 2?");
    b.savePicture("writing-profiles-restore-dialog.png");
    b.click("restoreConfirm");
    b.settle();
    EXPECT_EQ(b.profiles()["message"].toString(), "Version 2 restored as version 7.");
    EXPECT_TRUE(b.detail()["isLatest"].toBool());
    EXPECT_EQ(b.detail()["version"].toInt(), 7);
    EXPECT_EQ(b.real->styleProfileHistory("sales").size(), 7u);
    const auto* destination = b.scene->model.destination->as<D::Writing>();
    ASSERT_NE(destination, nullptr);
    EXPECT_EQ(destination->audience, "sales");
}

TEST(WritingSectionView, withoutAVoiceStoreShowsOnlyTheProfilesAndLeavesTheStoredTab) {
    WritingWindowBench b(false);
    b.defaults->setValue("writing.tab", JSONValue("voice"));
    b.profile("default", 0.4);
    b.show();
    EXPECT_FALSE(b.visible("writingTabs"));
    EXPECT_FALSE(b.state()["showsVoice"].toBool());
    EXPECT_TRUE(b.visible("styleProfiles"));
    EXPECT_EQ(b.defaults->string("writing.tab"), "voice");
    EXPECT_EQ(b.scene->model.destination->as<D::Writing>()->audience, "default") << "the selection names the audience";
    b.savePicture("writing-without-voice-store.png");

    WritingWindowBench odd;
    odd.defaults->setValue("writing.tab", JSONValue("graph"));
    odd.show();
    EXPECT_TRUE(odd.visible("writingTabs"));
    EXPECT_TRUE(odd.visible("styleProfiles"));
}

}  // namespace
}  // namespace daxel::test
