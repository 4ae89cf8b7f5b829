#pragma once
// The client of the maker's account service: e-mail-and-password and browser (Google) sign-in,
// account creation, password reset, the session kept as a refresh token in the secret store and
// a short-lived access token in memory, and the published account state.
//
// Operations may run on any threads at once. The client's fields are guarded by one mutex that
// is never held across a network exchange, a secret-store call, the browser callback or the
// sign-in poll's pause, so cancelGoogleSignIn(), signOut() and currentState() answer while a
// sign-in waits; where two flows overlap, the last assignment of the state wins. Account
// requests go straight to the HTTP transport, once each: no outbound gate, no ledger, no retry.
//
// Keys, passwords and tokens never travel in the clear: a request that carries one to an
// address that is neither https: nor a loopback host is refused before it is sent.

#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "DaxelAI/Account/AccountProtocol.hpp"
#include "DaxelAI/Transport/HTTPTransport.hpp"
#include "DaxelCore/Account/AccountUser.hpp"
#include "DaxelCore/Protocols/SecretStore.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Support/AsyncStreamBroadcaster.hpp"
#include "DaxelCore/Support/JSONValue.hpp"
#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelCore/Support/Task.hpp"

namespace daxel {

class AccountClient final : public AccountServicing, public std::enable_shared_from_this<AccountClient> {
public:
    struct Dependencies {
        std::string baseURL;  ///< the account service's base address
        std::shared_ptr<HTTPTransport> transport;
        std::shared_ptr<SecretStore> secrets;  ///< holds the refresh token
        std::string appVersion;                ///< sent when a session is registered
        std::string osVersion;                 ///< likewise
        std::shared_ptr<const WallClock> clock;  ///< token expiry and the browser sign-in deadline
        std::shared_ptr<Scheduler> scheduler;    ///< the pauses between polls of the browser sign-in
        MonotonicClock::Duration pollInterval = std::chrono::seconds(2);
    };

    /// The client starts `checking`; restore() settles the state.
    static std::shared_ptr<AccountClient> make(Dependencies dependencies);
    ~AccountClient() override;

    /// Each subscriber's first value is the state when it subscribed; a slow subscriber keeps
    /// only the newest state. The streams end only when the client goes away.
    AsyncStream<AccountState> stateUpdates() override;
    AccountState currentState() override;
    void restore() override;
    void signIn(const std::string& email, const std::string& password) override;
    SignUpOutcome signUp(const std::string& email, const std::string& password,
                         const std::optional<std::string>& firstName,
                         const std::optional<std::string>& lastName) override;
    void forgotPassword(const std::string& email) override;
    /// Throws AccountError, or CancellationError when the poll is cancelled while it pauses.
    void signInWithGoogle(std::function<void(const std::string& url)> openURL) override;
    void cancelGoogleSignIn() override;
    void signOut() override;
    void completeOnboarding() override;
    std::string accessToken() override;

    /// The longest a browser sign-in is polled, in seconds.
    static constexpr double googleSignInLimit = 600;
    /// How long a stored access token without a readable expiry counts as valid, in seconds.
    static constexpr double assumedAccessLifetime = 840;
    /// A stored access token is used only while it stays valid at least this much longer.
    static constexpr double accessRenewalMargin = 60;

private:
    explicit AccountClient(Dependencies dependencies);

    struct Access {
        std::string token;
        Date expires;
    };
    struct Body {
        JSONValue json;
        bool carriesSecret = false;  ///< a password or token is in it
    };

    /// One request of the common form; transport failures become `offline` or `cancelled`.
    HTTPResponse request(const std::string& method, const std::string& path, const std::optional<Body>& body,
                         const std::optional<std::string>& bearer, std::stop_token stop = {});
    std::optional<std::string> storedRefreshToken();
    void forgetRefreshToken();
    void store(const AccountProtocol::Tokens& tokens);
    void begin(const AccountProtocol::Tokens& tokens, std::stop_token stop = {});
    /// The refresh request with the stored token; returns its answer.
    HTTPResponse refresh(const std::string& refreshToken);
    void pollGoogle(const std::string& loginID, std::stop_token stop);
    /// Assigns and publishes; the caller holds `mutex_`.
    void setStateLocked(AccountState state);
    void setState(AccountState state);
    /// Takes the running poll's handle and asks it to stop.
    void cancelPoll();

    const Dependencies deps_;

    std::mutex mutex_;
    AccountState state_ = AccountState::checking();
    std::optional<Access> access_;
    std::shared_ptr<Task<void>> googleTask_;
    AsyncStreamBroadcaster<AccountState> subscribers_{BufferingPolicy::bufferingNewest(1)};
};

}  // namespace daxel
