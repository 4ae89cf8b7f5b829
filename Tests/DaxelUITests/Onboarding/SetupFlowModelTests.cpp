// The setup flow's model on scripted services, a manual main actor and virtual time: the form's
// rules, the account actions and their texts, the stages the account state moves it through,
// the permission poll, finishing, and a build without an account service.
#include "SetupFlowFixtures.hpp"

#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"

#include <algorithm>

#include <gtest/gtest.h>

using namespace daxel;
using namespace daxel::testing;
using Stage = daxel::ui::SetupFlowModel::Stage;
using FormMode = daxel::ui::SetupFlowModel::FormMode;
using namespace std::chrono_literals;

namespace setup_flow_model_tests {

TEST(SetupFlowModel, CanSubmitNeedsAnAddressAPasswordOfEightCharactersAndInSignUpAFirstName) {
    struct Case {
        FormMode mode;
        const char* email;
        const char* password;
        const char* firstName;
        bool expected;
    };
    const Case cases[] = {
        {FormMode::signIn, "a@b", "12345678", "", true},
        {FormMode::signIn, " @ ", "12345678", "", true},        // "@" anywhere, untrimmed
        {FormMode::signIn, "ab.example", "12345678", "", false},
        {FormMode::signIn, "a@b", "1234567", "", false},
        {FormMode::signIn, "a@b", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD" "123456", "", false},  // 7 characters
        {FormMode::signIn, "a@b", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "", true},
        {FormMode::signUp, "a@b", "12345678", " \t ", false},
        {FormMode::signUp, "a@b", "12345678", "\n", true},      // line breaks are not trimmed
        {FormMode::signUp, "a@b", "12345678", " Ada ", true},
        {FormMode::signUp, "a@b", "12345678", "", false},
    };
    for (const auto& c : cases) {
        SetupBench bench;
        auto& model = *bench.model;
        model.setMode(c.mode);
        model.setEmail(c.email);
        model.setPassword(c.password);
        model.setFirstName(c.firstName);
        model.setLastName("");
        EXPECT_EQ(model.canSubmit(), c.expected) << c.email << " / " << c.password << " / [" << c.firstName << "]";
    }
}

TEST(SetupFlowModel, SubmitSendsTheFieldsAsTypedAndIsBlockedWhileBusy) {
    SetupBench bench;
    auto& model = *bench.model;
    model.setEmail(" Ada@Example.com ");
    model.setPassword(" correct horse ");
    model.submit();
    EXPECT_TRUE(*model.isBusy());
    EXPECT_FALSE(model.canSubmit());
    model.submit();  // blocked while busy
    bench.main.drainUntilIdle();
    EXPECT_FALSE(*model.isBusy());
    EXPECT_EQ(bench.account->calls(), std::vector<std::string>{"signIn( Ada@Example.com , correct horse )"});
    EXPECT_EQ(*model.stage(), Stage::signIn) << "only the state stream moves the stage";
}

TEST(SetupFlowModel, FailuresKeepTheFormAndShowTheirText) {
    struct Case {
        std::exception_ptr failure;
        const char* shown;
    };
    const Case cases[] = {
        {std::make_exception_ptr(AccountError::invalidCredentials()), "That email and password don't match."},
        {std::make_exception_ptr(AccountError::server("Try later.")), "Try later."},
        {std::make_exception_ptr(DaxelError::storage("disk full")), nullptr},
    };
    for (const auto& c : cases) {
        SetupBench bench;
        auto& model = *bench.model;
        model.setEmail("ada@example.com");
        model.setPassword("wrong password");
        bench.account->signInFailure = c.failure;
        model.submit();
        bench.main.drainUntilIdle();
        ASSERT_TRUE(model.error()->has_value());
        if (c.shown)
            EXPECT_EQ(**model.error(), c.shown);
        else
            EXPECT_EQ(**model.error(), ui::DisplayText::errorMessage(c.failure)) << "not an account error";
        EXPECT_EQ(*model.email(), "ada@example.com");
        EXPECT_EQ(*model.password(), "wrong password");
        EXPECT_FALSE(*model.isBusy());
    }
}

TEST(SetupFlowModel, ARealModeChangeClearsBothLines) {
    SetupBench bench;
    auto& model = *bench.model;
    model.setEmail("ada@example.com");
    model.setPassword("12345678");
    bench.account->signInFailure = std::make_exception_ptr(AccountError::offline());
    model.submit();
    bench.main.drainUntilIdle();
    model.forgotPassword();  // keeps the error until it answers, then adds the notice
    bench.main.drainUntilIdle();
    ASSERT_TRUE(model.notice()->has_value());
    EXPECT_EQ(*model.error(), std::nullopt) << "a reset clears the error";

    bench.account->forgotFailure = std::make_exception_ptr(AccountError::offline());
    model.forgotPassword();
    bench.main.drainUntilIdle();
    EXPECT_TRUE(model.error()->has_value());
    EXPECT_TRUE(model.notice()->has_value()) << "the notice stays";

    model.setMode(FormMode::signIn);  // no change
    EXPECT_TRUE(model.error()->has_value());
    EXPECT_TRUE(model.notice()->has_value());
    model.setMode(FormMode::signUp);
    EXPECT_EQ(*model.error(), std::nullopt);
    EXPECT_EQ(*model.notice(), std::nullopt);
}

TEST(SetupFlowModel, SignUpEndsInSignInModeWithTheNoticeInOrder) {
    SetupBench bench;
    auto& model = *bench.model;
    model.setMode(FormMode::signUp);
    model.setEmail(" \tada@example.com ");
    model.setPassword("12345678");
    model.setFirstName(" Ada ");
    model.setLastName("");
    std::vector<std::string> order;
    auto m = model.mode().observe([&](FormMode mode) { order.push_back(mode == FormMode::signIn ? "signIn" : "signUp"); });
    auto p = model.password().observe([&](const std::string& text) { order.push_back("password=" + text); });
    auto n = model.notice().observe([&](const auto& text) { order.push_back("notice=" + text.value_or("-")); });
    auto b = model.isBusy().observe([&](bool busy) { order.push_back(busy ? "busy" : "idle"); });
    model.submit();
    bench.main.drainUntilIdle();
    EXPECT_EQ(bench.account->calls(), std::vector<std::string>{"signUp( \tada@example.com ,12345678, Ada ,)"});
    EXPECT_EQ(order, (std::vector<std::string>{
                         "busy", "signIn", "password=",
                         "notice=We sent a link to ada@example.com. Click it, then come back and sign in.", "idle"}));
    EXPECT_EQ(*model.email(), " \tada@example.com ");
    EXPECT_EQ(*model.firstName(), " Ada ");
    EXPECT_EQ(*model.stage(), Stage::signIn);
}

TEST(SetupFlowModel, ForgotPasswordHasNoGuardAndAnswersWithItsNotice) {
    SetupBench bench;
    auto& model = *bench.model;
    model.setEmail(" x ");
    model.forgotPassword();
    model.forgotPassword();
    bench.main.drainUntilIdle();
    EXPECT_EQ(bench.account->calls(), (std::vector<std::string>{"forgotPassword( x )", "forgotPassword( x )"}));
    EXPECT_EQ(*model.notice(), "If there's an account for that email, we sent a code to reset the password.");
    EXPECT_FALSE(*model.isBusy());
}

TEST(SetupFlowModel, TheAccountStateMovesTheStages) {
    SetupBench bench;
    auto& model = *bench.model;
    int ready = 0;
    model.onReady = [&](const AccountUser&) { ++ready; };
    bench.start();
    EXPECT_EQ(*model.stage(), Stage::signIn);

    bench.publish(AccountState::checking(), [] { return true; });
    EXPECT_EQ(*model.stage(), Stage::signIn) << "checking changes nothing";

    bench.signInAs(ada());
    EXPECT_EQ(*model.stage(), Stage::setup);
    auto renamed = ada();
    renamed.firstName = "Augusta";
    bench.signInAs(renamed);
    EXPECT_EQ(*model.stage(), Stage::setup) << "again in setup: only the account changes";

    // Onboarded on the service but not here: setup still runs.
    bench.signInAs(ada(true));
    EXPECT_EQ(ready, 0);

    bench.publish(AccountState::signedOut(), [&] { return !model.account()->has_value(); });
    EXPECT_EQ(*model.stage(), Stage::signIn);

    auto done = AppSettings::defaults();
    done.hasCompletedOnboarding = true;
    bench.status->setSettings(done);
    ASSERT_TRUE(bench.status->settings()->hasCompletedOnboarding);
    bench.signInAs(ada(true));
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(*model.stage(), Stage::signIn) << "onReady, and the stage stays";
}

TEST(SetupFlowModel, StartReadsPermissionsThenTheKeyAndKeepsOneReaderAndOnePoll) {
    SetupBench bench;
    auto& model = *bench.model;
    std::vector<std::string> log;
    bench.permission->log = &log;
    bench.secrets->value = "sk-ant";
    bench.start();
    bench.start();
    EXPECT_EQ(bench.account->subscriptions, 1) << "one state reader across starts";
    EXPECT_EQ(bench.secrets->readAccounts, (std::vector<std::string>{"anthropic-api-key", "anthropic-api-key"}));
    EXPECT_EQ(log, (std::vector<std::string>{"accessibility", "accessibility"}));
    EXPECT_TRUE(*model.hasKey());

    // Granted in the system's settings: seen within a second, by one poll, without the keychain.
    bench.permission->trusted = true;
    bench.inputGranted = true;
    bench.scheduler->advance(999ms);
    bench.main.drainUntilIdle();
    EXPECT_FALSE(*model.isAccessibilityTrusted());
    bench.scheduler->advance(1ms);
    bench.main.drainUntilIdle();
    EXPECT_TRUE(*model.isAccessibilityTrusted());
    EXPECT_TRUE(*model.isInputMonitoringGranted());
    log.clear();
    for (int second = 0; second < 3; ++second) {
        bench.scheduler->advance(1s);
        bench.main.drainUntilIdle();
    }
    EXPECT_EQ(log.size(), 3u) << "one poll, once a second";
    EXPECT_EQ(bench.secrets->readCount(), 2);

    model.stop();
    for (int second = 0; second < 3; ++second) {
        bench.scheduler->advance(1s);
        bench.main.drainUntilIdle();
    }
    EXPECT_EQ(log.size(), 3u) << "stopped";
}

TEST(SetupFlowModel, AKeychainThatFailsCountsAsNoKey) {
    SetupBench bench;
    bench.secrets->value = "sk-ant";
    bench.secrets->fails = true;
    bench.start();
    EXPECT_FALSE(*bench.model->hasKey());
    EXPECT_EQ(*bench.model->error(), std::nullopt);
}

TEST(SetupFlowModel, PermissionRequestsAskAndOpenTheSettings) {
    SetupBench bench;
    bench.model->requestAccessibility();
    bench.model->requestInputMonitoring();
    EXPECT_EQ(bench.permission->calls, (std::vector<std::string>{"requestTrust", "openSystemSettings"}));
    EXPECT_EQ(bench.inputRequests, 1);
}

// MARK: - Browser sign-in

TEST(SetupFlowModel, BrowserSignInOpensTheAddressAndCancelledShowsNothing) {
    SetupBench bench;
    auto& model = *bench.model;
    int signedIn = 0;
    model.onGoogleSignedIn = [&] { ++signedIn; };
    model.continueWithGoogle();
    EXPECT_TRUE(*model.isGoogleWaiting());
    model.continueWithGoogle();  // already waiting
    bench.account->endGoogle(0);
    bench.main.drainUntilIdle();
    EXPECT_EQ(signedIn, 1);
    EXPECT_FALSE(*model.isGoogleWaiting());
    EXPECT_EQ(bench.opened, std::vector<std::string>{"https://accounts.example/o/1"});

    model.continueWithGoogle();
    model.cancelGoogle();
    EXPECT_FALSE(*model.isGoogleWaiting()) << "at once";
    bench.account->endGoogle(1, std::make_exception_ptr(AccountError::cancelled()));
    bench.main.drainUntilIdle();
    EXPECT_EQ(*model.error(), std::nullopt);

    model.continueWithGoogle();
    bench.account->endGoogle(2, std::make_exception_ptr(AccountError::googleExpired()));
    bench.main.drainUntilIdle();
    EXPECT_EQ(*model.error(), "The Google sign-in took too long. Try again.");
    EXPECT_EQ(signedIn, 1);
    const auto calls = bench.account->calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "signInWithGoogle"), 3);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "cancelGoogleSignIn"), 1);
}

TEST(SetupFlowModel, OnlyTheNewestBrowserSignInsEndTouchesTheFlagAndTheError) {
    SetupBench bench;
    auto& model = *bench.model;
    model.continueWithGoogle();
    bench.account->waitForGoogleSignIns(1);  // the first sign-in is number 0
    model.cancelGoogle();
    model.continueWithGoogle();  // while the first is still ending
    ASSERT_TRUE(*model.isGoogleWaiting());
    bench.account->waitForGoogleSignIns(2);

    bench.account->endGoogle(0, std::make_exception_ptr(AccountError::offline()));
    takeGoogleEnd(bench.main, *bench.account, 1);
    EXPECT_TRUE(*model.isGoogleWaiting()) << "the old sign-in's end leaves the new one waiting";
    EXPECT_EQ(*model.error(), std::nullopt);
    model.continueWithGoogle();  // still waiting: no third sign-in
    const auto calls = bench.account->calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "signInWithGoogle"), 2);

    bench.account->endGoogle(1, std::make_exception_ptr(AccountError::offline()));
    bench.main.drainUntilIdle();
    EXPECT_FALSE(*model.isGoogleWaiting());
    EXPECT_EQ(*model.error(), "Couldn't reach Daxel. Check your connection and try again.");
}

// MARK: - Finishing

TEST(SetupFlowModel, FinishWritesTheOnboardingSettingsInOneChange) {
    struct Case {
        bool hasKey;
        bool managed;
        bool cloudBefore;
        bool managedDefaultBefore;
        std::optional<std::string> nameBefore;
        bool cloudAfter;
        bool managedDefaultAfter;
        std::optional<std::string> nameAfter;
    };
    const Case cases[] = {
        {false, false, true, false, std::nullopt, false, false, "Ada Lovelace"},  // off even when it was on
        {false, false, false, true, std::nullopt, false, true, "Ada Lovelace"},   // left as it was
        {true, false, false, false, "", true, true, ""},                         // an empty name stays
        {false, true, false, false, "Countess", true, true, "Countess"},
    };
    for (const auto& c : cases) {
        SetupBench bench(true, c.managed);
        auto before = AppSettings::defaults();
        before.privacy.cloudProcessingEnabled = c.cloudBefore;
        before.privacy.managedDefaultApplied = c.managedDefaultBefore;
        before.userDisplayName = c.nameBefore;
        bench.settings->replace(before);
        if (c.hasKey) bench.secrets->value = "sk-ant";
        bench.start();
        bench.signInAs(ada());
        std::vector<AccountUser> finished;
        bench.model->onFinish = [&](const AccountUser& user) { finished.push_back(user); };

        bench.model->finish();
        bench.model->finish();
        bench.main.drainUntilIdle();
        EXPECT_EQ(bench.settings->writes, 1) << "once";
        const AppSettings after = bench.settings->current();
        EXPECT_EQ(after.privacy.cloudProcessingEnabled, c.cloudAfter);
        EXPECT_EQ(after.privacy.managedDefaultApplied, c.managedDefaultAfter);
        EXPECT_TRUE(after.hasCompletedOnboarding);
        EXPECT_EQ(after.userDisplayName, c.nameAfter);
        ASSERT_TRUE(after.ai.activeProviderID.has_value());
        const auto active = after.ai.activeProvider();
        ASSERT_TRUE(active.has_value());
        EXPECT_EQ(active->kind, ProviderKind::anthropic);
        EXPECT_EQ(finished, std::vector<AccountUser>{ada()});
        EXPECT_TRUE(*bench.model->isFinishing()) << "stays: the window is about to close";
    }
}

TEST(SetupFlowModel, AFailedFinishShowsTheErrorAndCanRunAgain) {
    SetupBench bench;
    bench.start();
    bench.signInAs(ada());
    int finished = 0;
    bench.model->onFinish = [&](const auto&) { ++finished; };
    bench.settings->refuseWrites = true;
    bench.model->finish();
    bench.main.drainUntilIdle();
    EXPECT_EQ(*bench.model->error(), ui::DisplayText::errorMessage(std::make_exception_ptr(DaxelError::storage("disk full"))));
    EXPECT_FALSE(*bench.model->isFinishing());
    EXPECT_FALSE(bench.settings->current().hasCompletedOnboarding);
    EXPECT_EQ(finished, 0);

    bench.settings->refuseWrites = false;
    bench.model->finish();
    bench.main.drainUntilIdle();
    EXPECT_EQ(bench.settings->writes, 2);
    EXPECT_EQ(finished, 1);
    // A successful finish stops the poll.
    std::vector<std::string> log;
    bench.permission->log = &log;
    bench.scheduler->advance(2s);
    bench.main.drainUntilIdle();
    EXPECT_TRUE(log.empty());
}

TEST(SetupFlowModel, FinishWaitsForAKeyReadStillUnderWayAndNeedsAnAccount) {
    SetupBench bench;
    bench.secrets->value = "sk-ant";
    bench.secrets->hold();
    bench.model->start();
    bench.model->finish();
    EXPECT_FALSE(*bench.model->isFinishing()) << "nobody is signed in yet";
    bench.signInAs(ada());
    bench.model->finish();
    EXPECT_TRUE(*bench.model->isFinishing());
    bench.main.drain();
    EXPECT_EQ(bench.settings->writes, 0) << "the key is still being read";
    bench.secrets->release();
    bench.main.drainUntilIdle();
    EXPECT_EQ(bench.settings->writes, 1);
    EXPECT_TRUE(bench.settings->current().privacy.cloudProcessingEnabled) << "the key that was read counts";
}

// MARK: - Without an account service

TEST(SetupFlowModel, WithoutAnAccountServiceTheFlowBeginsAtSetupAndFinishesWithoutAUser) {
    SetupBench bench(false);
    auto& model = *bench.model;
    EXPECT_FALSE(model.isAvailable());
    EXPECT_EQ(*model.stage(), Stage::setup);
    bench.start();
    model.setEmail("ada@example.com");
    model.setPassword("12345678");
    model.submit();
    model.continueWithGoogle();
    model.forgotPassword();
    model.cancelGoogle();
    model.signOut();
    bench.main.drainUntilIdle();
    EXPECT_FALSE(*model.isBusy());
    EXPECT_FALSE(*model.isGoogleWaiting());
    EXPECT_EQ(*model.notice(), std::nullopt);

    std::vector<AccountUser> finished;
    model.onFinish = [&](const AccountUser& user) { finished.push_back(user); };
    model.finish();
    bench.main.drainUntilIdle();
    EXPECT_EQ(finished, std::vector<AccountUser>{AccountUser{}}) << "a user with neither names nor address";
    const AppSettings after = bench.settings->current();
    EXPECT_TRUE(after.hasCompletedOnboarding);
    EXPECT_EQ(after.userDisplayName, std::nullopt) << "no name to record";
    EXPECT_TRUE(after.ai.activeProviderID.has_value());
}

}  // namespace setup_flow_model_tests
