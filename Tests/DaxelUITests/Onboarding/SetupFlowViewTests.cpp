// The setup window's content offscreen over the real model on scripted services: what each
// state shows, the stage change's animation, Return, and pictures of every look.
#include "DaxelUI/Onboarding/SetupFlowView.hpp"
#include "DaxelUI/Onboarding/SetupTexts.hpp"

#include "../QtTestApplication.hpp"
#include "../Support/ScreenReaderPress.hpp"
#include "SetupFlowFixtures.hpp"
#include "ViewTestSupport.hpp"

#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace daxel;
using namespace daxel::testing;
using Stage = daxel::ui::SetupFlowModel::Stage;
using FormMode = daxel::ui::SetupFlowModel::FormMode;

namespace setup_flow_view_tests {

TEST(SetupTexts, ThePermissionTitleGreetsByFirstNameOrTheDisplayNamesFirstWord) {
    struct Case {
        std::optional<std::string> firstName;
        std::optional<std::string> lastName;
        const char* expected;
    };
    const Case cases[] = {
        {"Ada", "Lovelace", "You're in, Ada."},
        {std::nullopt, "  Byron King ", "You're in, Byron."},
        {std::nullopt, std::nullopt, "You're in, ada@example.com."},  // the e-mail has no spaces
    };
    for (const auto& c : cases) {
        AccountUser user = ada();
        user.firstName = c.firstName;
        user.lastName = c.lastName;
        EXPECT_EQ(ui::SetupTexts::permissionTitle(user), c.expected);
    }
    EXPECT_EQ(ui::SetupTexts::permissionTitle(std::nullopt), "You're in.");
}

class SetupWindow : public ::testing::Test {
protected:
    daxel::test::QtTestApplication app;
    daxel::test::SteppedAnimationDriver animations;
    std::unique_ptr<SetupBench> bench;
    std::unique_ptr<QQuickView> view;

    void open(bool withAccount = true, QSize size = QSize(520, 660)) {
        bench = std::make_unique<SetupBench>(withAccount);
        view = ui::SetupFlowView::makeWindow(bench->model);
        view->resize(size);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        ASSERT_EQ(view->status(), QQuickView::Ready);
        settleViews();
    }
    void TearDown() override {
        view.reset();
        bench.reset();
    }
    /// Lets the model's work land and the views follow it, animations included.
    void settleViews(int milliseconds = 700) {
        bench->main.drainUntilIdle();
        animations.step(milliseconds);
        layOut();
    }
    /// Positioners lay out when a frame is drawn.
    void layOut() { view->grabWindow(); }
    QQuickItem* find(const char* name) {
        auto* found = daxel::test::item(*view, name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString text(const char* name) { return find(name)->property("text").toString(); }
    /// Shown: visible, and not faded out, all the way up.
    bool shown(const char* name) {
        for (QQuickItem* item = find(name); item; item = item->parentItem())
            if (!item->isVisible() || item->opacity() == 0) return false;
        return true;
    }
    bool enabled(const char* name) { return find(name)->isEnabled(); }
    QImage picture(const std::string& name) { return daxel::test::savePicture(*view, name); }
    void type(const char* text) {
        for (const char* c = text; *c; ++c) QTest::keyClick(view.get(), *c);
    }
    void fill(const char* email, const char* password) {
        bench->model->setEmail(email);
        bench->model->setPassword(password);
        settleViews(50);
    }
};

TEST_F(SetupWindow, SignInShowsTheWelcomeFormAndStartsTheModel) {
    open();
    EXPECT_EQ(bench->account->subscriptions, 1) << "shown: the model started";
    EXPECT_TRUE(shown("signInPanel"));
    EXPECT_FALSE(shown("setupPanel"));
    EXPECT_EQ(text("headerTitle"), "Welcome to corvan-daxel");
    EXPECT_EQ(text("googleLabel"), "Continue with Google");
    EXPECT_FALSE(shown("firstNameField"));
    EXPECT_TRUE(shown("forgotPassword"));
    EXPECT_FALSE(shown("unavailableNote"));
    EXPECT_FALSE(enabled("primaryButton")) << "an empty form";
    auto* panel = find("signInPanel");
    EXPECT_EQ(panel->width(), 360);
    picture("setup-sign-in");

    // Typing through the fields reaches the model; Return in the password field submits.
    QTest::mouseClick(view.get(), Qt::LeftButton, {},
                      find("emailField")->mapToScene(QPointF(20, 10)).toPoint());
    type("ada@example.com");
    EXPECT_EQ(*bench->model->email(), "ada@example.com");
    QTest::mouseClick(view.get(), Qt::LeftButton, {},
                      find("passwordField")->mapToScene(QPointF(20, 10)).toPoint());
    type("correct horse");
    settleViews(50);
    EXPECT_TRUE(enabled("primaryButton"));
    QTest::keyClick(view.get(), Qt::Key_Return);
    settleViews(50);
    EXPECT_EQ(bench->account->calls(), std::vector<std::string>{"signIn(ada@example.com,correct horse)"})
        << "one request, though the field and the default button both hear Return";
}

TEST_F(SetupWindow, CreateAccountModeAddsTheNamesAndKeepsWhatWasTyped) {
    open();
    fill("ada@example.com", "12345678");
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, find("modeSwitch")->mapToScene(QPointF(5, 5)).toPoint());
    settleViews(0);  // at once, no animation
    EXPECT_EQ(*bench->model->mode(), FormMode::signUp);
    EXPECT_EQ(text("headerTitle"), "Create your account");
    EXPECT_TRUE(shown("firstNameField"));
    EXPECT_FALSE(shown("forgotPassword"));
    EXPECT_LT(find("firstNameField")->mapToScene({0, 0}).y(), find("emailField")->mapToScene({0, 0}).y());
    EXPECT_FALSE(enabled("primaryButton")) << "a first name is needed";
    bench->model->setFirstName("Ada");
    settleViews(50);
    EXPECT_TRUE(enabled("primaryButton"));
    picture("setup-sign-up");

    bench->model->setMode(FormMode::signIn);
    settleViews(0);
    EXPECT_EQ(find("emailField")->property("text").toString(), "ada@example.com");
    EXPECT_EQ(find("passwordField")->property("text").toString(), "12345678");
    EXPECT_TRUE(shown("forgotPassword"));
}

TEST_F(SetupWindow, AnErrorAndANoticeShowTogetherErrorFirst) {
    open();
    fill("ada@example.com", "");
    bench->model->forgotPassword();
    settleViews(50);
    bench->account->forgotFailure = std::make_exception_ptr(AccountError::offline());
    bench->model->forgotPassword();
    settleViews(50);
    ASSERT_TRUE(shown("signInError"));
    ASSERT_TRUE(shown("signInNotice"));
    EXPECT_EQ(text("signInError"), "Couldn't reach Daxel. Check your connection and try again.");
    EXPECT_LT(find("signInError")->mapToScene({0, 0}).y(), find("signInNotice")->mapToScene({0, 0}).y());
    picture("setup-sign-in-error-and-notice");
}

TEST_F(SetupWindow, WaitingForTheBrowserShowsTheCancelText) {
    open();
    // The sign-in waits for the browser until the test ends it: no waiting for calls here.
    bench->model->continueWithGoogle();
    animations.step(50);
    EXPECT_EQ(text("googleLabel"), "Finish in your browser\u2026 (cancel)");
    EXPECT_TRUE(shown("googleSpinner"));
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, find("googleButton")->mapToScene(QPointF(30, 10)).toPoint());
    animations.step(50);
    EXPECT_FALSE(*bench->model->isGoogleWaiting()) << "the button cancels instead of starting another";
    EXPECT_EQ(text("googleLabel"), "Continue with Google");
    bench->account->releaseAll();
    settleViews(50);
    const auto calls = bench->account->calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "signInWithGoogle"), 1);
}

TEST_F(SetupWindow, WithoutAnAccountServiceTheSignInPanelSaysSo) {
    open(false);
    // The flow begins at setup; the sign-in panel is still drawn as it would be.
    EXPECT_TRUE(shown("setupPanel"));
    EXPECT_EQ(text("headerTitle"), "Welcome to corvan-daxel");
    bench->model->setEmail("ada@example.com");
    bench->model->setPassword("12345678");
    settleViews(50);
    EXPECT_FALSE(enabled("googleButton"));
    EXPECT_FALSE(enabled("primaryButton")) << "nothing to sign in to";
    EXPECT_EQ(text("unavailableNote"), "Sign-in isn't available in this build.");

    // Shown alone, for the picture.
    find("setupPanel")->setVisible(false);
    auto* signIn = find("signInPanel");
    signIn->setOpacity(1);
    signIn->setVisible(true);
    EXPECT_TRUE(shown("unavailableNote"));
    picture("setup-sign-in-no-account-service");
}

TEST_F(SetupWindow, ThePermissionPanelFollowsBothGrants) {
    open();
    bench->signInAs(ada());
    settleViews();
    EXPECT_TRUE(shown("setupPanel"));
    EXPECT_FALSE(shown("signInPanel"));
    const auto titles = daxel::test::visibleItems(*view, "headerTitle");
    ASSERT_FALSE(titles.isEmpty());
    bool greeted = false;
    for (auto* title : titles) greeted |= title->property("text").toString() == "You're in, Ada.";
    EXPECT_TRUE(greeted);
    EXPECT_TRUE(shown("allowAccessibility"));
    EXPECT_TRUE(shown("allowInputMonitoring"));
    EXPECT_EQ(text("accessibilityNote"),
              "You can continue now, but nothing is learned until Accessibility is allowed.");
    EXPECT_TRUE(enabled("continueButton")) << "continuing without the permissions is allowed";
    picture("setup-permissions-none-granted");

    bench->permission->trusted = true;
    bench->scheduler->advance(std::chrono::seconds(1));
    settleViews(50);
    EXPECT_FALSE(shown("allowAccessibility"));
    EXPECT_TRUE(shown("allowInputMonitoring")) << "only the dictation card keeps its button";

    bench->inputGranted = true;
    bench->scheduler->advance(std::chrono::seconds(1));
    settleViews(50);
    EXPECT_FALSE(shown("allowInputMonitoring"));
    EXPECT_EQ(text("accessibilityNote"), "");
    picture("setup-permissions-both-granted");

    // Return presses Continue; finishing disables it.
    int finished = 0;
    bench->model->onFinish = [&](const auto&) { ++finished; };
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_FALSE(enabled("continueButton"));
    QTest::keyClick(view.get(), Qt::Key_Return);
    settleViews(50);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(bench->settings->writes, 1);
}

TEST_F(SetupWindow, SignOutShowsOnlyWithAnAccountServiceOrSomeoneSignedIn) {
    open(false);
    EXPECT_TRUE(shown("setupPanel"));
    EXPECT_FALSE(shown("signOutButton")) << "no account service, nobody signed in";
    // The dictation card names the key it watches here: the default, Right Ctrl.
    auto* detail = find("dictationRow")->findChild<QQuickItem*>("rowDetail");
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(detail->property("text").toString().startsWith("Hold Right Ctrl and talk,"))
        << detail->property("text").toString().toStdString();
    picture("setup-permissions-no-account-service");

    view.reset();
    bench.reset();
    open(true);
    bench->signInAs(ada());
    settleViews();
    EXPECT_TRUE(shown("signOutButton"));
}

// A screen reader's Press on any button of the sign-in panel, or of the setup panel with someone
// signed in, clicks it once, as a click would. A suite of its own: it needs Qt Quick's
// accessibility, which lasts only for the first application object of a process.
class SetupWindowScreenReader : public SetupWindow {};
TEST_F(SetupWindowScreenReader, aPressOnEveryButtonOfEitherPanelClicksItOnce) {
    for (const bool signedIn : {false, true}) {
        view.reset();
        bench.reset();
        open();
        if (signedIn) bench->signInAs(ada());
        settleViews();
        // A sign-in a press starts waits for its answer until it is let go.
        const auto round = daxel::test::pressEveryButton(*view, [&] {
            bench->account->releaseAll();
            settleViews(50);
        });
        EXPECT_EQ(round.failures, std::vector<std::string>{}) << signedIn;
        EXPECT_FALSE(round.pressed.empty()) << signedIn;
    }
}

TEST_F(SetupWindow, AFailedFinishShowsItsErrorAboveContinue) {
    open();
    bench->signInAs(ada());
    bench->settings->refuseWrites = true;
    bench->model->finish();
    settleViews(50);
    ASSERT_TRUE(shown("setupError"));
    EXPECT_LT(find("setupError")->mapToScene({0, 0}).y(), find("continueButton")->mapToScene({0, 0}).y());
    EXPECT_TRUE(enabled("continueButton"));
}

TEST_F(SetupWindow, OnlyAStageChangeAnimatesAndThePanelStaysCentred) {
    open(true, QSize(700, 900));
    auto* signIn = find("signInPanel");
    auto* setupPanel = find("setupPanel");
    EXPECT_EQ(signIn->width(), 360);
    EXPECT_NEAR(signIn->mapToScene({0, 0}).x(), (700 - 360) / 2.0, 1);
    const double centred = 32 + (900 - 64 - signIn->height()) / 2;
    EXPECT_NEAR(signIn->y() + 32, centred, 1);

    bench->signInAs(ada());
    animations.step(100);
    // Midway: the old panel fading out below its place, the new one rising into place.
    EXPECT_GT(signIn->opacity(), 0);
    EXPECT_LT(signIn->opacity(), 1);
    EXPECT_GT(setupPanel->opacity(), 0);
    EXPECT_GT(setupPanel->y(), (900 - 64 - setupPanel->height()) / 2);
    animations.step(600);
    EXPECT_EQ(signIn->opacity(), 0);
    EXPECT_EQ(setupPanel->opacity(), 1);
    EXPECT_NEAR(setupPanel->y(), (900 - 64 - setupPanel->height()) / 2, 0.01);

    // The window never lays out smaller than 520 x 600.
    EXPECT_EQ(view->minimumSize(), QSize(520, 600));
}

}  // namespace setup_flow_view_tests
