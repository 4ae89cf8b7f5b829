// The account client against a loopback account service: sign-in flows, tokens, restore, the
// browser sign-in poll and the published state.

#include "DaxelAI/Account/AccountClient.hpp"
#include "DaxelAI/Secrets/KeychainSecretStore.hpp"
#include "DaxelAI/Transport/CurlHTTPTransport.hpp"
#include "DaxelCore/Support/URLError.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelPlatform/Keychain/InMemoryKeychain.hpp"
#include "DaxelAITests/ThrownErrors.hpp"
#include "Support/LoopbackHTTPServer.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace daxel {
namespace {

using namespace std::chrono_literals;
using testsupport::LoopbackHTTPServer;
using testsupport::RecordedRequest;
using testsupport::ScriptedReply;

const std::string refreshAccount(AccountProtocol::refreshAccount);
const Date startDate = Date::fromUnixSeconds(1'700'000'000);

/// An access token that expires `seconds` after `from`.
std::string tokenExpiring(Date from, double seconds) {
    std::string claims = R"({"exp":)" + JSONValue(from.unixSeconds() + seconds).compact() + "}";
    std::string middle = base64Encode(std::vector<uint8_t>(claims.begin(), claims.end()));
    while (!middle.empty() && middle.back() == '=') middle.pop_back();
    return "header." + middle + ".signature";
}

std::string tokensBody(const std::string& access, const std::string& refresh) {
    return JSONValue::object({{"accessToken", access}, {"refreshToken", refresh}}).compact();
}

const char* userBody = R"({"user":{"id":"u-1","email":"Ada@Example.com","firstName":"Ada","lastName":7}})";
const char* sessionBody = R"({"account":{"plan":"pro","onboardingCompleted":false}})";

AccountUser expectedUser() {
    AccountUser user;
    user.id = "u-1";
    user.email = "Ada@Example.com";
    user.firstName = "Ada";
    user.plan = "pro";
    return user;
}

/// Counts the requests a client would send, and sends none.
class RecordingTransport final : public HTTPTransport {
public:
    std::atomic<int> sent{0};
    HTTPResponse send(const HTTPRequest&, std::stop_token) override {
        ++sent;
        return HTTPResponse(500, {}, "");
    }
    HTTPStreamResponse stream(const HTTPRequest&, std::stop_token) override { throw URLError(URLErrorCode::unknown); }
};

JSONValue bodyOf(const RecordedRequest& request) { return JSONValue::parse(request.body); }

class AccountClientTest : public ::testing::Test {
protected:
    LoopbackHTTPServer server;
    std::shared_ptr<InMemoryKeychain> keychain = std::make_shared<InMemoryKeychain>();
    std::shared_ptr<KeychainSecretStore> secrets = std::make_shared<KeychainSecretStore>("test.daxel", keychain);
    std::shared_ptr<VirtualScheduler> scheduler = std::make_shared<VirtualScheduler>();
    std::shared_ptr<VirtualWallClock> clock = std::make_shared<VirtualWallClock>(*scheduler, startDate);
    std::shared_ptr<AccountClient> client = makeClient(server.url("/service/base/"));

    std::shared_ptr<AccountClient> makeClient(std::string baseURL,
                                              std::shared_ptr<HTTPTransport> transport = nullptr) {
        if (!transport) transport = std::make_shared<CurlHTTPTransport>();
        return AccountClient::make(
            {std::move(baseURL), std::move(transport), secrets, "1.4.0", "Linux 6.1", clock, scheduler, 2s});
    }

    std::optional<std::string> storedRefresh() { return secrets->secret(refreshAccount); }

    /// Replies for a session established after `first` (the sign-in or refresh answer).
    void enqueueSession(const std::string& access, const std::string& refresh = "refresh-1") {
        server.enqueue(ScriptedReply::json(200, tokensBody(access, refresh)));
        server.enqueue(ScriptedReply::json(200, userBody));
        server.enqueue(ScriptedReply::json(200, sessionBody));
    }

    void signIn(const std::string& access = "opaque-access") {
        enqueueSession(access);
        client->signIn("ada@example.com", "correct horse");
    }

    template <class Body>
    static std::optional<AccountError> accountErrorOf(Body body) {
        return testing::errorThrownBy<AccountError>(body);
    }
};

TEST_F(AccountClientTest, SignInSendsTheCommonFormAndEstablishesTheSession) {
    auto updates = client->stateUpdates();
    EXPECT_EQ(updates.next(), AccountState::checking());

    enqueueSession("access-1");
    client->signIn("  Ada@Example.COM\n", "correct horse");

    ASSERT_EQ(server.requestCount(), 3u);
    RecordedRequest signin = server.requests()[0];
    EXPECT_EQ(signin.method, "POST");
    EXPECT_EQ(signin.target, "/api/auth/signin") << "the base address's path is replaced";
    EXPECT_EQ(signin.header("Accept"), "application/json");
    EXPECT_EQ(signin.header("Content-Type"), "application/json");
    EXPECT_EQ(signin.header("Authorization"), std::nullopt);
    EXPECT_EQ(bodyOf(signin), JSONValue::object({{"email", "ada@example.com"}, {"password", "correct horse"}}));

    RecordedRequest me = server.requests()[1];
    EXPECT_EQ(me.method, "GET");
    EXPECT_EQ(me.target, "/api/auth/me");
    EXPECT_EQ(me.header("Authorization"), "Bearer access-1");
    EXPECT_EQ(me.header("Content-Type"), std::nullopt);
    EXPECT_EQ(me.body, "");

    RecordedRequest session = server.requests()[2];
    EXPECT_EQ(session.method, "POST");
    EXPECT_EQ(session.target, "/v1/session");
    EXPECT_EQ(session.header("Authorization"), "Bearer access-1");
    EXPECT_EQ(bodyOf(session),
              JSONValue::object({{"email", "Ada@Example.com"}, {"appVersion", "1.4.0"}, {"osVersion", "Linux 6.1"}}));

    EXPECT_EQ(client->currentState(), AccountState::signedIn(expectedUser()));
    EXPECT_EQ(updates.next(), AccountState::signedIn(expectedUser()));
    EXPECT_EQ(storedRefresh(), "refresh-1");
    auto item = keychain->item({"test.daxel", refreshAccount});
    ASSERT_TRUE(item);
    EXPECT_EQ(item->label, "Corvanelle Daxel: corvanelle.daxel.refresh-token");
    EXPECT_EQ(client->accessToken(), "access-1") << "a fresh token comes from memory";
    EXPECT_EQ(server.requestCount(), 3u);
}

TEST_F(AccountClientTest, SessionDefaultsAndFailuresOfEstablishing) {
    server.enqueue(ScriptedReply::json(200, tokensBody("a", "r")));
    server.enqueue(ScriptedReply::json(200, R"({"user":{"id":"u-2","email":"b@c.de"}})"));
    server.enqueue(ScriptedReply::json(200, R"({"account":{"plan":3,"onboardingCompleted":"yes"}})"));
    client->signIn("b@c.de", "12345678");
    AccountUser user{"u-2", "b@c.de", std::nullopt, std::nullopt, "beta", false};
    EXPECT_EQ(client->currentState(), AccountState::signedIn(user));

    struct Case {
        ScriptedReply me;
        std::optional<ScriptedReply> session;
        AccountError expected;
    };
    const Case cases[] = {
        {ScriptedReply::json(500, userBody), std::nullopt, AccountError::server("Couldn't load your account.")},
        {ScriptedReply::text(200, "not json"), std::nullopt, AccountError::server("Couldn't load your account.")},
        {ScriptedReply::json(200, R"({"user":{"email":"b@c.de"}})"), std::nullopt,
         AccountError::server("Couldn't load your account.")},
        {ScriptedReply::json(200, userBody), ScriptedReply::json(404, sessionBody),
         AccountError::server("Couldn't reach your Daxel account.")},
        {ScriptedReply::json(200, userBody), ScriptedReply::json(200, R"({"plan":"pro"})"),
         AccountError::server("Couldn't reach your Daxel account.")},
    };
    for (const auto& c : cases) {
        server.enqueue(ScriptedReply::json(200, tokensBody("a2", "r2")));
        server.enqueue(c.me);
        if (c.session) server.enqueue(*c.session);
        EXPECT_EQ(accountErrorOf([&] { client->signIn("b@c.de", "12345678"); }), c.expected);
        EXPECT_EQ(client->currentState(), AccountState::signedIn(user)) << "a failed sign-in keeps the state";
        EXPECT_EQ(storedRefresh(), "r2") << "the pair stays stored";
    }
}

TEST_F(AccountClientTest, InvalidEntriesSendNothing) {
    EXPECT_EQ(accountErrorOf([&] { client->signIn("ada@example", "long enough"); }),
              AccountError::weakInput("Enter a valid email address."));
    EXPECT_EQ(accountErrorOf([&] { client->signIn("ada@example.com", "1234567"); }),
              AccountError::weakInput("Use at least 8 characters for the password."));
    EXPECT_EQ(accountErrorOf([&] { client->signUp("ada@example.com", "short", "A", "B"); }),
              AccountError::weakInput("Use at least 8 characters for the password."));
    EXPECT_EQ(accountErrorOf([&] { client->forgotPassword("nobody"); }),
              AccountError::weakInput("Enter the email you signed up with."));
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(AccountClientTest, StatusChecksPerOperation) {
    server.enqueue(ScriptedReply::json(403, R"({"error":{"message":"Blocked"}})"));
    EXPECT_EQ(accountErrorOf([&] { client->signIn("ada@example.com", "correct horse"); }),
              AccountError::emailNotVerified());
    server.enqueue(ScriptedReply::json(401, ""));
    EXPECT_EQ(accountErrorOf([&] { client->signIn("ada@example.com", "correct horse"); }),
              AccountError::invalidCredentials());
    server.enqueue(ScriptedReply::json(403, ""));
    EXPECT_EQ(accountErrorOf([&] { client->signUp("ada@example.com", "correct horse", {}, {}); }),
              AccountError::server("Not allowed."));
    server.enqueue(ScriptedReply::json(409, ""));
    EXPECT_EQ(accountErrorOf([&] { client->signUp("ada@example.com", "correct horse", {}, {}); }),
              AccountError::emailTaken());
    server.enqueue(ScriptedReply::json(500, ""));
    EXPECT_EQ(accountErrorOf([&] { client->forgotPassword("ada@example.com"); }),
              AccountError::server("Something went wrong (500)."));
    server.enqueue(ScriptedReply::json(503, ""));
    EXPECT_EQ(accountErrorOf([&] { client->forgotPassword("ada@example.com"); }), AccountError::offline());
    EXPECT_EQ(client->currentState(), AccountState::checking()) << "no failure changes the state";
}

TEST_F(AccountClientTest, SignUpAndPasswordResetBodies) {
    server.enqueue(ScriptedReply::json(201, "{}"));
    EXPECT_EQ(client->signUp(" New@Example.com ", "  eight  ", std::string(" \t "), std::string("\tLovelace ")),
              SignUpOutcome::verificationEmailSent);
    RecordedRequest signup = server.waitForRequest(0);
    EXPECT_EQ(signup.target, "/api/auth/signup");
    EXPECT_EQ(bodyOf(signup),
              JSONValue::object({{"email", "new@example.com"}, {"password", "  eight  "}, {"lastName", "Lovelace"}}));
    EXPECT_EQ(storedRefresh(), std::nullopt);
    EXPECT_EQ(client->currentState(), AccountState::checking());

    server.enqueue(ScriptedReply::json(200, ""));
    client->forgotPassword("\nNew@Example.com");
    RecordedRequest reset = server.waitForRequest(1);
    EXPECT_EQ(reset.target, "/api/auth/forgot-password");
    EXPECT_EQ(bodyOf(reset), JSONValue::object({{"email", "new@example.com"}}));
}

TEST_F(AccountClientTest, TokenExpiryDecidesWhenToRefresh) {
    signIn(tokenExpiring(startDate, 61));
    const size_t before = server.requestCount();
    EXPECT_EQ(client->accessToken(), tokenExpiring(startDate, 61));
    EXPECT_EQ(server.requestCount(), before);

    scheduler->advance(2s);  // 59 s left
    server.enqueue(ScriptedReply::json(200, tokensBody("access-2", "refresh-2")));
    EXPECT_EQ(client->accessToken(), "access-2");
    RecordedRequest refresh = server.waitForRequest(before);
    EXPECT_EQ(refresh.target, "/api/auth/refresh");
    EXPECT_EQ(refresh.header("Authorization"), std::nullopt);
    EXPECT_EQ(bodyOf(refresh), JSONValue::object({{"refreshToken", "refresh-1"}}));
    EXPECT_EQ(storedRefresh(), "refresh-2");
    EXPECT_EQ(client->currentState(), AccountState::signedIn(expectedUser())) << "a refresh leaves the state";
    EXPECT_EQ(server.requestCount(), before + 1) << "and does not fetch the user again";
}

TEST_F(AccountClientTest, TokenWithoutExpiryIsTrustedFor840Seconds) {
    signIn("opaque-access");
    const size_t before = server.requestCount();
    scheduler->advance(779s);
    EXPECT_EQ(client->accessToken(), "opaque-access");
    EXPECT_EQ(server.requestCount(), before);
    scheduler->advance(2s);
    server.enqueue(ScriptedReply::json(200, tokensBody("access-2", "refresh-2")));
    EXPECT_EQ(client->accessToken(), "access-2");
}

TEST_F(AccountClientTest, RejectedRefreshSignsOutAndOtherFailuresChangeNothing) {
    signIn(tokenExpiring(startDate, 10));

    server.enqueue(ScriptedReply::json(500, ""));
    EXPECT_EQ(accountErrorOf([&] { client->accessToken(); }), AccountError::server("Couldn't refresh your session."));
    EXPECT_EQ(storedRefresh(), "refresh-1");
    EXPECT_EQ(client->currentState(), AccountState::signedIn(expectedUser()));

    server.enqueue(ScriptedReply::json(200, "{}"));
    EXPECT_EQ(accountErrorOf([&] { client->accessToken(); }),
              AccountError::server("The sign-in answer wasn't what we expected."));

    auto updates = client->stateUpdates();
    EXPECT_EQ(updates.next(), AccountState::signedIn(expectedUser()));
    server.enqueue(ScriptedReply::json(401, ""));
    EXPECT_EQ(accountErrorOf([&] { client->accessToken(); }), AccountError::invalidCredentials());
    EXPECT_EQ(updates.next(), AccountState::signedOut());
    EXPECT_EQ(storedRefresh(), std::nullopt);
    const size_t sent = server.requestCount();
    EXPECT_EQ(accountErrorOf([&] { client->accessToken(); }), AccountError::invalidCredentials())
        << "no access token is left in memory and no refresh token in the store";
    EXPECT_EQ(server.requestCount(), sent);
}

TEST_F(AccountClientTest, RestoreWithoutTokenSendsNothing) {
    auto updates = client->stateUpdates();
    EXPECT_EQ(updates.next(), AccountState::checking()) << "a subscriber before restore sees checking";
    client->restore();
    EXPECT_EQ(updates.next(), AccountState::signedOut());
    EXPECT_EQ(server.requestCount(), 0u);

    secrets->setSecret("", refreshAccount);
    client->restore();
    EXPECT_EQ(server.requestCount(), 0u) << "an empty token counts as none";
}

TEST_F(AccountClientTest, RestoreOfflineKeepsTheTokenForTheNextStart) {
    secrets->setSecret("stored-refresh", refreshAccount);
    std::string unreachable;
    {
        LoopbackHTTPServer gone;
        unreachable = gone.url("/");
    }
    auto offline = makeClient(unreachable);
    offline->restore();
    EXPECT_EQ(offline->currentState(), AccountState::signedOut());
    EXPECT_EQ(storedRefresh(), "stored-refresh");

    enqueueSession("access-1", "refresh-2");
    client->restore();
    EXPECT_EQ(bodyOf(server.waitForRequest(0)), JSONValue::object({{"refreshToken", "stored-refresh"}}));
    EXPECT_EQ(client->currentState(), AccountState::signedIn(expectedUser()));
    EXPECT_EQ(storedRefresh(), "refresh-2");
}

TEST_F(AccountClientTest, RestoreFailingOtherwiseForgetsTheToken) {
    struct Case {
        std::vector<ScriptedReply> replies;
    };
    const Case cases[] = {
        {{ScriptedReply::json(401, "")}},
        {{ScriptedReply::json(503, "")}},  // not a transport failure: a rejected token
        {{ScriptedReply::json(200, "{}")}},
        {{ScriptedReply::json(200, tokensBody("a", "r")), ScriptedReply::json(500, "")}},
    };
    for (const auto& c : cases) {
        secrets->setSecret("stored-refresh", refreshAccount);
        for (const auto& reply : c.replies) server.enqueue(reply);
        auto fresh = makeClient(server.url("/"));
        fresh->restore();
        EXPECT_EQ(fresh->currentState(), AccountState::signedOut());
        EXPECT_EQ(storedRefresh(), std::nullopt);
        EXPECT_EQ(accountErrorOf([&] { fresh->accessToken(); }), AccountError::invalidCredentials())
            << "no access token is kept";
    }
}

TEST_F(AccountClientTest, SignOutWithAndWithoutAccessToken) {
    client->signOut();
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(client->currentState(), AccountState::signedOut());

    signIn("access-1");
    server.enqueue(ScriptedReply::json(500, ""));
    client->signOut();
    RecordedRequest logout = server.waitForRequest(3);
    EXPECT_EQ(logout.method, "POST");
    EXPECT_EQ(logout.target, "/api/auth/logout");
    EXPECT_EQ(logout.header("Content-Type"), "application/json");
    EXPECT_EQ(logout.header("Authorization"), "Bearer access-1");
    EXPECT_EQ(logout.body, "{}");
    EXPECT_EQ(client->currentState(), AccountState::signedOut());
    EXPECT_EQ(storedRefresh(), std::nullopt);
}

TEST_F(AccountClientTest, CompletingOnboarding) {
    signIn("access-1");
    server.enqueue(ScriptedReply::json(500, ""));
    client->completeOnboarding();
    EXPECT_EQ(client->currentState(), AccountState::signedIn(expectedUser()));

    server.enqueue(ScriptedReply::json(204, ""));
    client->completeOnboarding();
    RecordedRequest patch = server.waitForRequest(4);
    EXPECT_EQ(patch.method, "PATCH");
    EXPECT_EQ(patch.target, "/v1/me");
    EXPECT_EQ(patch.header("Authorization"), "Bearer access-1");
    EXPECT_EQ(bodyOf(patch), JSONValue::object({{"onboardingCompleted", true}}));
    AccountUser done = expectedUser();
    done.onboardingCompleted = true;
    EXPECT_EQ(client->currentState(), AccountState::signedIn(done));
}

TEST_F(AccountClientTest, LateSubscriberGetsOnlyTheCurrentState) {
    client->restore();      // signedOut
    signIn("access-1");     // signedIn
    client->signOut();      // signedOut
    auto updates = client->stateUpdates();
    EXPECT_EQ(updates.next(), AccountState::signedOut());
    client->signOut();
    EXPECT_EQ(updates.next(), AccountState::signedOut()) << "every assignment is published";
}

TEST_F(AccountClientTest, CredentialsNeverGoInTheClearToAnotherHost) {
    auto transport = std::make_shared<RecordingTransport>();
    auto cleartext = makeClient("http://account.example/", transport);
    const AccountError refused = AccountError::server("The account service must be reached over https.");
    EXPECT_EQ(accountErrorOf([&] { cleartext->signIn("ada@example.com", "correct horse"); }), refused);
    EXPECT_EQ(accountErrorOf([&] { cleartext->signUp("ada@example.com", "correct horse", {}, {}); }), refused);
    secrets->setSecret("stored-refresh", refreshAccount);
    EXPECT_EQ(accountErrorOf([&] { cleartext->accessToken(); }), refused);
    EXPECT_EQ(transport->sent.load(), 0);

    // Without a secret in it a request may go; a loopback host takes secrets over http.
    EXPECT_EQ(accountErrorOf([&] { cleartext->forgotPassword("ada@example.com"); }),
              AccountError::server("Something went wrong (500)."));
    EXPECT_EQ(transport->sent.load(), 1);
    EXPECT_EQ(accountErrorOf([&] {
                  makeClient("https://account.example/", transport)->signUp("ada@example.com", "correct horse", {}, {});
              }),
              AccountError::server("Something went wrong (500)."));
    EXPECT_EQ(transport->sent.load(), 2) << "over https: the password goes";
}

TEST_F(AccountClientTest, BadBaseAddressFailsBeforeSending) {
    auto transport = std::make_shared<RecordingTransport>();
    auto broken = makeClient("no address", transport);
    EXPECT_EQ(accountErrorOf([&] { broken->forgotPassword("ada@example.com"); }), AccountError::server("Bad address."));
    EXPECT_EQ(transport->sent.load(), 0);
}

// MARK: - Browser sign-in

class GoogleSignInTest : public AccountClientTest {
protected:
    std::vector<std::string> opened;
    std::mutex openedMutex;

    void enqueueStart(const std::string& loginID, const std::string& authURL = "https://accounts.example/o/abc") {
        server.enqueue(ScriptedReply::json(200, JSONValue::object({{"loginId", loginID}, {"authUrl", authURL}}).compact()));
    }

    /// Runs signInWithGoogle on a task; its value is the failure, or none on success.
    Task<std::exception_ptr> signingIn() {
        return Task<std::exception_ptr>([this](std::stop_token) -> std::exception_ptr {
            try {
                client->signInWithGoogle([this](const std::string& url) {
                    std::lock_guard lock(openedMutex);
                    opened.push_back(url);
                });
            } catch (...) {
                return std::current_exception();
            }
            return nullptr;
        });
    }

    static bool isCancellation(const std::exception_ptr& error) {
        auto account = accountError(error);
        return testing::errorIn<CancellationError>(error) || (account && account->kind() == AccountError::Kind::cancelled);
    }
    static std::optional<AccountError> accountError(const std::exception_ptr& error) {
        return testing::errorIn<AccountError>(error);
    }
};

TEST_F(GoogleSignInTest, PendingStatusesPollUntilCompletion) {
    enqueueStart("login/../1?x");
    server.enqueue(ScriptedReply::text(404, "no json"));
    server.enqueue(ScriptedReply::json(200, R"({"status":"pending"})"));
    server.enqueue(ScriptedReply::json(200, R"({"status":"completed","accessToken":"g-access","refreshToken":"g-r"})"));
    server.enqueue(ScriptedReply::json(200, userBody));
    server.enqueue(ScriptedReply::json(200, sessionBody));
    auto task = signingIn();
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(scheduler->waitForSleepers(1));
        scheduler->advance(2s);
    }
    EXPECT_EQ(task.value(), nullptr);

    RecordedRequest start = server.waitForRequest(0);
    EXPECT_EQ(start.target, "/api/oauth/google/cli/start");
    EXPECT_EQ(bodyOf(start), JSONValue::object({{"returnTo", "corvan-daxel://auth"}, {"clientName", "corvan-daxel"}}));
    EXPECT_EQ(opened, std::vector<std::string>{"https://accounts.example/o/abc"});
    for (size_t i = 1; i <= 3; ++i) {
        RecordedRequest status = server.waitForRequest(i);
        EXPECT_EQ(status.method, "GET");
        EXPECT_EQ(status.target, "/api/oauth/google/cli/status/login%2F%2E%2E%2F1%3Fx")
            << "the login id stays one path segment";
        EXPECT_EQ(status.header("Authorization"), std::nullopt);
    }
    EXPECT_EQ(server.waitForRequest(4).header("Authorization"), "Bearer g-access");
    EXPECT_EQ(client->currentState(), AccountState::signedIn(expectedUser()));
    EXPECT_EQ(storedRefresh(), "g-r");
}

TEST_F(GoogleSignInTest, NeverAnsweredPollExpiresAfter600Seconds) {
    enqueueStart("login-1");
    server.setFallback([](const RecordedRequest&) { return ScriptedReply::text(404, "Not Found"); });
    auto task = signingIn();
    while (!task.isFinished()) {
        if (scheduler->waitForSleepers(1, 2s)) scheduler->advance(2s);
    }
    EXPECT_EQ(accountError(task.value()), AccountError::googleExpired());
    EXPECT_EQ(server.requestCount(), 1u + 300u) << "the start and one status request every 2 s";
    EXPECT_EQ(client->currentState(), AccountState::checking());
}

TEST_F(GoogleSignInTest, ExpiredOrConsumedEndsAtOnceAndMissingTokensAreNoSession) {
    struct Case {
        const char* status;
        AccountError expected;
    };
    const Case cases[] = {
        {R"({"status":"consumed"})", AccountError::googleExpired()},
        {R"({"status":"expired","accessToken":"a","refreshToken":"r"})", AccountError::googleExpired()},
        {R"({"status":"completed","accessToken":"a"})", AccountError::server("Google sign-in returned no session.")},
    };
    for (const auto& c : cases) {
        enqueueStart("login-1");
        server.enqueue(ScriptedReply::json(410, c.status));
        auto task = signingIn();
        EXPECT_EQ(accountError(task.value()), c.expected) << c.status;
    }
    EXPECT_EQ(client->currentState(), AccountState::checking());
}

TEST_F(GoogleSignInTest, UnusableStartAnswers) {
    const std::string unusable[] = {
        R"({"loginId":"l"})",
        R"({"loginId":7,"authUrl":"https://accounts.example/"})",
        R"({"loginId":"l","authUrl":"not an address"})",
        R"({"loginId":"l","authUrl":"http://accounts.example/o"})",  // must be https:
        R"j({"loginId":"l","authUrl":"javascript:alert(1)"})j",
        "no json",
    };
    for (const auto& body : unusable) {
        server.enqueue(ScriptedReply::json(200, body));
        auto task = signingIn();
        EXPECT_EQ(accountError(task.value()), AccountError::server("Google sign-in isn't available right now."))
            << body;
    }
    EXPECT_TRUE(opened.empty());
    server.enqueue(ScriptedReply::json(409, ""));
    EXPECT_EQ(accountError(signingIn().value()), AccountError::emailTaken()) << "the start's status is checked";
}

TEST_F(GoogleSignInTest, CancelAndSignOutAnswerWhileThePollWaits) {
    enqueueStart("login-1");
    server.setFallback([](const RecordedRequest&) { return ScriptedReply::json(200, R"({"status":"pending"})"); });
    auto first = signingIn();
    ASSERT_TRUE(scheduler->waitForSleepers(1));
    EXPECT_EQ(client->currentState(), AccountState::checking());
    client->cancelGoogleSignIn();
    EXPECT_TRUE(isCancellation(first.value()));

    enqueueStart("login-2");
    auto second = signingIn();
    ASSERT_TRUE(scheduler->waitForSleepers(1));
    client->signOut();
    EXPECT_TRUE(isCancellation(second.value()));
    EXPECT_EQ(client->currentState(), AccountState::signedOut());
}

TEST_F(GoogleSignInTest, ASecondSignInCancelsTheFirstPoll) {
    enqueueStart("login-1");
    server.setFallback([](const RecordedRequest& request) {
        if (request.target.find("login-2") != std::string::npos) {
            return ScriptedReply::json(200, R"({"status":"consumed"})");
        }
        return ScriptedReply::json(200, R"({"status":"pending"})");
    });
    auto first = signingIn();
    ASSERT_TRUE(scheduler->waitForSleepers(1));
    enqueueStart("login-2");
    auto second = signingIn();
    EXPECT_TRUE(isCancellation(first.value()));
    EXPECT_EQ(accountError(second.value()), AccountError::googleExpired());
}

}  // namespace
}  // namespace daxel
