#include "DaxelAI/Account/AccountClient.hpp"

#include "DaxelAI/Transport/CleartextCredentialPolicy.hpp"
#include "DaxelCore/Support/URLError.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/URLComponents.hpp"

namespace daxel {

namespace {

using AccountProtocol::Tokens;

/// The "user" object of the current-user answer read into the user record's first half.
std::optional<AccountUser> userOf(const HTTPResponse& response) {
    if (!response.isSuccess()) return std::nullopt;
    auto json = AccountProtocol::jsonBody(response.body);
    const JSONValue* user = json ? json->find("user") : nullptr;
    if (!user || !user->isObject()) return std::nullopt;
    const JSONValue* id = user->find("id");
    const JSONValue* email = user->find("email");
    if (!id || !email || !id->stringValue() || !email->stringValue()) return std::nullopt;
    auto optionalText = [&](std::string_view key) -> std::optional<std::string> {
        const JSONValue* value = user->find(key);
        if (value && value->stringValue()) return *value->stringValue();
        return std::nullopt;
    };
    AccountUser out;
    out.id = *id->stringValue();
    out.email = *email->stringValue();
    out.firstName = optionalText("firstName");
    out.lastName = optionalText("lastName");
    return out;
}

/// Fills in plan and onboarding from the session answer; false without an "account" object.
bool applySession(const HTTPResponse& response, AccountUser& user) {
    if (!response.isSuccess()) return false;
    auto json = AccountProtocol::jsonBody(response.body);
    const JSONValue* account = json ? json->find("account") : nullptr;
    if (!account || !account->isObject()) return false;
    const JSONValue* plan = account->find("plan");
    user.plan = plan && plan->stringValue() ? *plan->stringValue() : "beta";
    const JSONValue* onboarding = account->find("onboardingCompleted");
    user.onboardingCompleted = onboarding && onboarding->boolValue() ? *onboarding->boolValue() : false;
    return true;
}

/// A sign-in address that opens in the browser: an absolute https: address with a host.
bool isSecureWebAddress(const std::string& text) {
    auto url = URLComponents::parse(text);
    return url && url->scheme() && Text::lowercased(*url->scheme()) == "https" && url->host() &&
           !url->host()->empty();
}

}  // namespace

std::shared_ptr<AccountClient> AccountClient::make(Dependencies dependencies) {
    return std::shared_ptr<AccountClient>(new AccountClient(std::move(dependencies)));
}

AccountClient::AccountClient(Dependencies dependencies) : deps_(std::move(dependencies)) {}

AccountClient::~AccountClient() {
    std::shared_ptr<Task<void>> poll;
    {
        std::lock_guard lock(mutex_);
        poll = std::move(googleTask_);
    }
    if (poll) poll->cancel();
}

// MARK: - Requests

HTTPResponse AccountClient::request(const std::string& method, const std::string& path,
                                    const std::optional<Body>& body, const std::optional<std::string>& bearer,
                                    std::stop_token stop) {
    auto url = AccountProtocol::endpointURL(deps_.baseURL, path);
    if (!url) throw AccountError::server("Bad address.");
    HTTPRequest request;
    request.url = *url;
    request.method = method;
    request.timeout = 20;
    request.headers["Accept"] = "application/json";
    if (body) {
        request.headers["Content-Type"] = "application/json";
        try {
            request.body = body->json.compact();
        } catch (...) {
            request.body.clear();  // an object that cannot be encoded goes out empty
        }
    }
    if (bearer) request.headers["Authorization"] = "Bearer " + *bearer;
    try {
        refuseCleartextCredentials(request, body && body->carriesSecret);
    } catch (const DaxelError&) {
        throw AccountError::server("The account service must be reached over https.");
    }
    try {
        return deps_.transport->send(request, stop);
    } catch (const URLError& error) {
        if (error.code() == URLErrorCode::cancelled) throw AccountError::cancelled();
        throw AccountError::offline();
    } catch (const CancellationError&) {
        throw AccountError::cancelled();
    } catch (const DaxelError& error) {
        if (error.is<DaxelError::Cancelled>()) throw AccountError::cancelled();
        throw AccountError::offline();
    } catch (const std::exception&) {
        throw AccountError::offline();
    }
}

// MARK: - Tokens

std::optional<std::string> AccountClient::storedRefreshToken() {
    try {
        auto token = deps_.secrets->secret(std::string(AccountProtocol::refreshAccount));
        if (token && !token->empty()) return token;
    } catch (...) {
        // A failed read counts as no token.
    }
    return std::nullopt;
}

void AccountClient::forgetRefreshToken() {
    try {
        deps_.secrets->deleteSecret(std::string(AccountProtocol::refreshAccount));
    } catch (...) {
        // Not reported: the next sign-in replaces the token anyway.
    }
}

void AccountClient::store(const Tokens& tokens) {
    try {
        deps_.secrets->setSecret(tokens.refreshToken, std::string(AccountProtocol::refreshAccount));
    } catch (...) {
        // Not reported: the session still works until the application quits.
    }
    const Date expires =
        AccountProtocol::expiry(tokens.accessToken).value_or(deps_.clock->now().adding(assumedAccessLifetime));
    std::lock_guard lock(mutex_);
    access_ = Access{tokens.accessToken, expires};
}

HTTPResponse AccountClient::refresh(const std::string& refreshToken) {
    return request("POST", "/api/auth/refresh", Body{JSONValue::object({{"refreshToken", refreshToken}}), true},
                   std::nullopt);
}

std::string AccountClient::accessToken() {
    {
        std::lock_guard lock(mutex_);
        if (access_ && access_->expires > deps_.clock->now().adding(accessRenewalMargin)) return access_->token;
    }
    auto stored = storedRefreshToken();
    if (!stored) throw AccountError::invalidCredentials();
    HTTPResponse response = refresh(*stored);
    if (response.isSuccess()) {
        Tokens tokens = AccountProtocol::tokens(response);
        store(tokens);
        return tokens.accessToken;
    }
    if (response.status == 401) {
        forgetRefreshToken();
        std::lock_guard lock(mutex_);
        access_.reset();
        setStateLocked(AccountState::signedOut());
        throw AccountError::invalidCredentials();
    }
    throw AccountError::server("Couldn't refresh your session.");
}

// MARK: - Sessions

void AccountClient::begin(const Tokens& tokens, std::stop_token stop) {
    store(tokens);
    auto user = userOf(request("GET", "/api/auth/me", std::nullopt, tokens.accessToken, stop));
    if (!user) throw AccountError::server("Couldn't load your account.");
    HTTPResponse session = request("POST", "/v1/session",
                                   Body{JSONValue::object({{"email", user->email},
                                                           {"appVersion", deps_.appVersion},
                                                           {"osVersion", deps_.osVersion}})},
                                   tokens.accessToken, stop);
    if (!applySession(session, *user)) throw AccountError::server("Couldn't reach your Daxel account.");
    setState(AccountState::signedIn(std::move(*user)));
}

void AccountClient::restore() {
    auto stored = storedRefreshToken();
    if (!stored) {
        setState(AccountState::signedOut());
        return;
    }
    try {
        HTTPResponse response = refresh(*stored);
        if (!response.isSuccess()) throw AccountError::invalidCredentials();
        begin(AccountProtocol::tokens(response));
    } catch (const AccountError& error) {
        if (error.kind() == AccountError::Kind::offline) {
            // The service could not be reached: the next start tries the same token again.
            setState(AccountState::signedOut());
            return;
        }
        forgetRefreshToken();
        std::lock_guard lock(mutex_);
        access_.reset();
        setStateLocked(AccountState::signedOut());
    }
}

void AccountClient::signIn(const std::string& email, const std::string& password) {
    auto credentials = AccountProtocol::validated(email, password);
    HTTPResponse response = request(
        "POST", "/api/auth/signin",
        Body{JSONValue::object({{"email", credentials.email}, {"password", credentials.password}}), true},
        std::nullopt);
    if (auto failure = AccountProtocol::failure(response, true)) throw *failure;
    begin(AccountProtocol::tokens(response));
}

SignUpOutcome AccountClient::signUp(const std::string& email, const std::string& password,
                                    const std::optional<std::string>& firstName,
                                    const std::optional<std::string>& lastName) {
    auto credentials = AccountProtocol::validated(email, password);
    JSONValue::Object body{{"email", JSONValue(credentials.email)}, {"password", JSONValue(credentials.password)}};
    for (auto [key, name] : {std::pair{"firstName", &firstName}, std::pair{"lastName", &lastName}}) {
        if (!*name) continue;
        auto trimmed = Text::trimmingSpacesAndTabs(**name);
        if (!trimmed.empty()) body[key] = JSONValue(trimmed);
    }
    HTTPResponse response = request("POST", "/api/auth/signup", Body{JSONValue(std::move(body)), true}, std::nullopt);
    if (auto failure = AccountProtocol::failure(response)) throw *failure;
    return SignUpOutcome::verificationEmailSent;
}

void AccountClient::forgotPassword(const std::string& email) {
    std::string normalized = AccountProtocol::normalizedEmail(email);
    if (!AccountProtocol::looksLikeEmail(normalized)) throw AccountError::weakInput("Enter the email you signed up with.");
    HTTPResponse response =
        request("POST", "/api/auth/forgot-password", Body{JSONValue::object({{"email", normalized}})}, std::nullopt);
    if (auto failure = AccountProtocol::failure(response)) throw *failure;
}

void AccountClient::signOut() {
    cancelPoll();
    std::optional<std::string> token;
    {
        std::lock_guard lock(mutex_);
        if (access_) token = access_->token;
    }
    if (token) {
        try {
            request("POST", "/api/auth/logout", Body{JSONValue::emptyObject()}, token);
        } catch (...) {
            // Signing out goes on whatever the service answers.
        }
    }
    forgetRefreshToken();
    std::lock_guard lock(mutex_);
    access_.reset();
    setStateLocked(AccountState::signedOut());
}

void AccountClient::completeOnboarding() {
    std::string token = accessToken();
    HTTPResponse response =
        request("PATCH", "/v1/me", Body{JSONValue::object({{"onboardingCompleted", true}})}, token);
    if (!response.isSuccess()) return;
    std::lock_guard lock(mutex_);
    if (auto user = state_.user()) {
        user->onboardingCompleted = true;
        setStateLocked(AccountState::signedIn(std::move(*user)));
    }
}

// MARK: - Browser sign-in

void AccountClient::cancelPoll() {
    std::shared_ptr<Task<void>> poll;
    {
        std::lock_guard lock(mutex_);
        poll = std::move(googleTask_);
    }
    if (poll) poll->cancel();
}

void AccountClient::cancelGoogleSignIn() { cancelPoll(); }

void AccountClient::signInWithGoogle(std::function<void(const std::string& url)> openURL) {
    cancelPoll();
    HTTPResponse response = request(
        "POST", "/api/oauth/google/cli/start",
        Body{JSONValue::object({{"returnTo", AccountProtocol::returnURL}, {"clientName", AccountProtocol::clientName}})},
        std::nullopt);
    if (auto failure = AccountProtocol::failure(response)) throw *failure;
    auto json = AccountProtocol::jsonBody(response.body);
    const JSONValue* loginID = json ? json->find("loginId") : nullptr;
    const JSONValue* authURL = json ? json->find("authUrl") : nullptr;
    if (!loginID || !authURL || !loginID->stringValue() || !authURL->stringValue() ||
        !isSecureWebAddress(*authURL->stringValue())) {
        throw AccountError::server("Google sign-in isn't available right now.");
    }
    openURL(*authURL->stringValue());

    auto poll = std::make_shared<Task<void>>(
        [weak = weak_from_this(), id = *loginID->stringValue()](std::stop_token stop) {
            if (auto self = weak.lock()) self->pollGoogle(id, stop);
        });
    std::shared_ptr<Task<void>> earlier;
    {
        std::lock_guard lock(mutex_);
        earlier = std::exchange(googleTask_, poll);
    }
    if (earlier) earlier->cancel();
    struct Forget {
        AccountClient& client;
        const std::shared_ptr<Task<void>>& poll;
        ~Forget() {
            std::lock_guard lock(client.mutex_);
            if (client.googleTask_ == poll) client.googleTask_.reset();
        }
    } forget{*this, poll};
    poll->value();
}

void AccountClient::pollGoogle(const std::string& loginID, std::stop_token stop) {
    const Date deadline = deps_.clock->now().adding(googleSignInLimit);
    const std::string path = "/api/oauth/google/cli/status/" + AccountProtocol::percentEncodedSegment(loginID);
    for (;;) {
        if (!(deps_.clock->now() < deadline)) throw AccountError::googleExpired();
        checkCancellation(stop);
        HTTPResponse response = request("GET", path, std::nullopt, std::nullopt, stop);
        auto json = AccountProtocol::jsonBody(response.body);
        const JSONValue* status = json ? json->find("status") : nullptr;
        const std::string* text = status ? status->stringValue() : nullptr;
        if (text && *text == "completed") {
            auto tokens = AccountProtocol::tokenPair(*json);
            if (!tokens) throw AccountError::server("Google sign-in returned no session.");
            begin(*tokens, stop);
            return;
        }
        if (text && (*text == "expired" || *text == "consumed")) throw AccountError::googleExpired();
        deps_.scheduler->sleep(deps_.pollInterval, stop);
    }
}

// MARK: - State

void AccountClient::setStateLocked(AccountState state) {
    state_ = std::move(state);
    subscribers_.yield(state_);
}

void AccountClient::setState(AccountState state) {
    std::lock_guard lock(mutex_);
    setStateLocked(std::move(state));
}

AccountState AccountClient::currentState() {
    std::lock_guard lock(mutex_);
    return state_;
}

AsyncStream<AccountState> AccountClient::stateUpdates() {
    std::lock_guard lock(mutex_);
    return subscribers_.subscribe(state_);
}

}  // namespace daxel
