#include "DaxelUI/AppKit/OutboundPreviewWindowPresenter.hpp"
#include "DaxelUI/AppKit/QtReviewPanelHost.hpp"

#include "QtTestApplication.hpp"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

using namespace daxel;
using namespace daxel::ui;

/// Panels as a list of titles; the test answers the one on screen.
class RecordingPanelHost final : public ReviewPanelHost {
public:
    struct Shown {
        std::string provider;
        LLMPurpose purpose;
        std::function<void(bool)> decide;
        std::function<void()> closed;
    };
    void show(const OutboundPreview& p, std::function<void(bool)> decide, std::function<void()> closed) override {
        log->push_back("show " + std::string(enumText(p.purpose)));
        shown->push_back({p.provider.displayName, p.purpose, std::move(decide), std::move(closed)});
    }
    void close() override { log->push_back("close"); }
    void rememberFocus() override { log->push_back("remember focus"); }
    void restoreFocus() override { log->push_back("restore focus"); }

    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<std::vector<Shown>> shown = std::make_shared<std::vector<Shown>>();
};

namespace {

OutboundPreview previewFor(LLMPurpose purpose, std::string url = "https://api.example.com/v1") {
    OutboundPreview p;
    p.provider.displayName = "Example AI";
    p.provider.baseURL = std::move(url);
    p.modelID = "m-1";
    p.purpose = purpose;
    p.payloadText = "Who did I meet on Tuesday?";
    p.byteCount = 1530;
    p.includedSourceIDs = {TypedID<SourceRecord>("a"), TypedID<SourceRecord>("b")};
    return p;
}

}  // namespace

struct ReviewFixture : ::testing::Test {
    ManualMainActor main;
    RecordingPanelHost* host = new RecordingPanelHost;
    std::shared_ptr<OutboundPreviewWindowPresenter> presenter =
        std::make_shared<OutboundPreviewWindowPresenter>(main, std::unique_ptr<ReviewPanelHost>(host));
    std::vector<int> backlogCounts;
    std::shared_ptr<std::vector<std::string>> log = host->log;
    std::shared_ptr<std::vector<RecordingPanelHost::Shown>> shown = host->shown;

    ReviewFixture() {
        presenter->onBacklogChange = [this](int n) { backlogCounts.push_back(n); };
    }

    struct Caller {
        std::stop_source stop;
        std::future<bool> answer;
    };
    std::unique_ptr<Caller> ask(LLMPurpose purpose) {
        auto caller = std::make_unique<Caller>();
        caller->answer = std::async(std::launch::async, [this, purpose, token = caller->stop.get_token()] {
            return presenter->present(previewFor(purpose), token);
        });
        return caller;
    }
    template <class Pred>
    bool drainUntil(Pred done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            main.drain();
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::yield();
        }
        return true;
    }
    bool answered(Caller& c) { return c.answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
    bool settle(Caller& c) { return drainUntil([&] { return answered(c); }) && c.answer.get(); }
};

TEST_F(ReviewFixture, interactiveRequestsShowOneAfterAnotherInOneRun) {
    auto first = ask(LLMPurpose::agentChat);
    ASSERT_TRUE(drainUntil([&] { return shown->size() == 1; }));
    auto second = ask(LLMPurpose::recall);
    ASSERT_TRUE(drainUntil([&] { return presenter->queuedCount() == 1; }));
    EXPECT_EQ(shown->size(), 1u);
    shown->at(0).decide(true);
    EXPECT_TRUE(settle(*first));
    ASSERT_TRUE(drainUntil([&] { return shown->size() == 2; }));
    shown->at(0).decide(false);  // a panel no longer on screen answers nothing
    shown->at(1).closed();
    EXPECT_FALSE(settle(*second));
    EXPECT_EQ(*log, (std::vector<std::string>{"remember focus", "show agent_chat", "close", "show recall", "close",
                                              "restore focus"}));
    EXPECT_TRUE(backlogCounts.empty());
}

TEST_F(ReviewFixture, backgroundRequestsWaitForReviewAndChatsGoFirst) {
    auto extraction = ask(LLMPurpose::extraction);
    ASSERT_TRUE(drainUntil([&] { return presenter->backlogCount() == 1; }));
    auto summary = ask(LLMPurpose::summarization);
    ASSERT_TRUE(drainUntil([&] { return presenter->backlogCount() == 2; }));
    EXPECT_TRUE(shown->empty());
    EXPECT_EQ(backlogCounts, (std::vector{1, 2}));

    presenter->reviewBacklog();
    EXPECT_TRUE(presenter->isReviewingBacklog());
    ASSERT_EQ(shown->size(), 1u);
    EXPECT_EQ(shown->at(0).purpose, LLMPurpose::extraction);
    auto chat = ask(LLMPurpose::agentChat);
    ASSERT_TRUE(drainUntil([&] { return presenter->queuedCount() == 1; }));
    shown->at(0).decide(true);
    EXPECT_TRUE(settle(*extraction));
    ASSERT_TRUE(drainUntil([&] { return shown->size() == 2; }));
    EXPECT_EQ(shown->at(1).purpose, LLMPurpose::agentChat) << "the chat goes before the second background request";
    shown->at(1).decide(true);
    EXPECT_TRUE(settle(*chat));
    ASSERT_EQ(shown->size(), 3u);
    shown->at(2).decide(false);
    EXPECT_FALSE(settle(*summary));
    EXPECT_FALSE(presenter->isReviewingBacklog()) << "review mode ends when nothing is left";
    EXPECT_EQ(backlogCounts, (std::vector{1, 2, 1, 0}));
    EXPECT_EQ(log->back(), "restore focus");
}

TEST_F(ReviewFixture, withdrawnRequestsAreDeclinedWhereverTheyWait) {
    presenter->reviewBacklog();
    EXPECT_FALSE(presenter->isReviewingBacklog()) << "nothing to review";

    auto waiting = ask(LLMPurpose::reminders);
    ASSERT_TRUE(drainUntil([&] { return presenter->backlogCount() == 1; }));
    waiting->stop.request_stop();
    EXPECT_FALSE(waiting->answer.get());
    ASSERT_TRUE(drainUntil([&] { return presenter->backlogCount() == 0; }));
    EXPECT_EQ(backlogCounts, (std::vector{1, 0}));

    auto turn = ask(LLMPurpose::writing);
    ASSERT_TRUE(drainUntil([&] { return presenter->isShowing(); }));
    turn->stop.request_stop();
    EXPECT_FALSE(turn->answer.get());
    ASSERT_TRUE(drainUntil([&] { return !presenter->isShowing(); }));
    EXPECT_EQ(log->back(), "restore focus");

    std::stop_source already;
    already.request_stop();
    auto early = std::async(std::launch::async,
                            [&] { return presenter->present(previewFor(LLMPurpose::recall), already.get_token()); });
    EXPECT_FALSE(early.get());
    main.drain();
    EXPECT_FALSE(presenter->isShowing());
}

TEST(OutboundReviewPanel, showsTheRequestAndOnlyItsButtonsOrEscapeDecide) {
    daxel::test::QtTestApplication app;
    const auto rows = QtReviewPanelHost::rows(previewFor(LLMPurpose::fieldAssist));
    EXPECT_EQ(rows.provider, "Example AI (api.example.com)");
    EXPECT_EQ(rows.purpose, "Rader Ivadev");
    EXPECT_EQ(rows.captures, "2");
    EXPECT_EQ(QtReviewPanelHost::rows(previewFor(LLMPurpose::recall, "unix-socket")).provider,
              "Example AI (unix-socket)");

    std::vector<std::string> events;
    auto panel = QtReviewPanelHost::makePanel(
        previewFor(LLMPurpose::agentChat), [&](bool approved) { events.push_back(approved ? "send" : "decline"); },
        [&] { events.push_back("closed"); });
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    EXPECT_EQ(panel->windowTitle(), "Send to Example AI?");
    EXPECT_EQ(panel->size(), QSize(560, 480));

    const auto dir = std::filesystem::path(DAXEL_TEST_OUTPUT_DIR);
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(panel->grab().save(QString::fromStdString((dir / "OutboundReviewPanel.png").string())));

    panel->findChild<QPushButton*>("send")->setFocus();
    QTest::keyClick(panel.get(), Qt::Key_Return);
    EXPECT_TRUE(events.empty()) << "Return never sends";
    QTest::keyClick(panel.get(), Qt::Key_Escape);
    EXPECT_EQ(events, std::vector<std::string>{"decline"});
    panel->findChild<QPushButton*>("send")->click();
    EXPECT_EQ(events.back(), "send");
    panel->close();
    EXPECT_EQ(events.back(), "closed");
}
