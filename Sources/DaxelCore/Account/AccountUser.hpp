#pragma once
// The user's account at the maker's account service: the signed-in user, the sign-in state, the
// ways an account operation fails, and the account service as the rest of the system sees it.

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "DaxelCore/Support/AsyncStream.hpp"
#include "DaxelCore/Support/Coding.hpp"

namespace daxel {

struct AccountUser {
    std::string id;  ///< the account's identifier at the account service
    std::string email;
    std::optional<std::string> firstName;
    std::optional<std::string> lastName;
    std::string plan;  ///< the plan's name as the service reports it
    bool onboardingCompleted = false;

    /// The first and last names, each trimmed of spaces and tabs (not line breaks), the
    /// non-empty ones joined by one space; the e-mail address when none is left.
    std::string displayName() const;

    bool operator==(const AccountUser&) const = default;
};
DAXEL_RECORD(AccountUser, id, email, firstName, lastName, plan, onboardingCompleted)

struct AccountState {
    /// The stored session is being checked.
    struct Checking {
        bool operator==(const Checking&) const = default;
    };
    struct SignedOut {
        bool operator==(const SignedOut&) const = default;
    };
    struct SignedIn {
        AccountUser user;
        bool operator==(const SignedIn&) const = default;
    };
    using Value = std::variant<Checking, SignedOut, SignedIn>;
    Value value;

    static AccountState checking() { return {Checking{}}; }
    static AccountState signedOut() { return {SignedOut{}}; }
    static AccountState signedIn(AccountUser user) { return {SignedIn{std::move(user)}}; }

    /// The signed-in user; absent while checking and when signed out.
    std::optional<AccountUser> user() const {
        if (auto* s = std::get_if<SignedIn>(&value)) return s->user;
        return std::nullopt;
    }
    bool operator==(const AccountState&) const = default;
};
DAXEL_HASHABLE(AccountState::Checking)
DAXEL_HASHABLE(AccountState::SignedOut)
DAXEL_HASHABLE(AccountState::SignedIn, user)
inline size_t hashValue(const AccountState& s) { return hashOf(s.value); }

class AccountError : public std::exception {
public:
    enum class Kind {
        weakInput,           ///< the input was not accepted; the text says what to change
        server,              ///< any other failure; the text describes it
        invalidCredentials,  ///< the address and password do not match, or no session is accepted
        emailNotVerified,
        emailTaken,
        googleExpired,  ///< the browser sign-in expired or was already used
        cancelled,
        offline,  ///< the account service could not be reached
    };

    static AccountError weakInput(std::string text) { return AccountError(Kind::weakInput, std::move(text)); }
    static AccountError server(std::string text) { return AccountError(Kind::server, std::move(text)); }
    static AccountError invalidCredentials() { return AccountError(Kind::invalidCredentials); }
    static AccountError emailNotVerified() { return AccountError(Kind::emailNotVerified); }
    static AccountError emailTaken() { return AccountError(Kind::emailTaken); }
    static AccountError googleExpired() { return AccountError(Kind::googleExpired); }
    static AccountError cancelled() { return AccountError(Kind::cancelled); }
    static AccountError offline() { return AccountError(Kind::offline); }

    Kind kind() const noexcept { return kind_; }
    /// The payload text of `weakInput` and `server`; empty for the other cases.
    const std::string& payload() const noexcept { return payload_; }
    /// The sentence shown to the user.
    const std::string& message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

    friend bool operator==(const AccountError& a, const AccountError& b) noexcept {
        return a.kind_ == b.kind_ && a.payload_ == b.payload_;
    }

private:
    explicit AccountError(Kind kind, std::string payload = {});
    Kind kind_;
    std::string payload_;
    std::string message_;
};

/// The account exists and the confirming e-mail was sent; nobody is signed in yet.
enum class SignUpOutcome { verificationEmailSent };

/// The account service. Operations run one at a time; every state change reaches every open
/// `stateUpdates()` stream. Failing operations throw AccountError.
class AccountServicing {
public:
    virtual ~AccountServicing() = default;
    /// The current state at once, then every later state; a slow reader gets only the newest.
    virtual AsyncStream<AccountState> stateUpdates() = 0;
    virtual AccountState currentState() = 0;
    /// Resumes the stored session: `signedIn` when it is still accepted, else `signedOut`.
    virtual void restore() = 0;
    virtual void signIn(const std::string& email, const std::string& password) = 0;
    /// Creates the account without signing in.
    virtual SignUpOutcome signUp(const std::string& email, const std::string& password,
                                 const std::optional<std::string>& firstName,
                                 const std::optional<std::string>& lastName) = 0;
    virtual void forgotPassword(const std::string& email) = 0;
    /// Hands the sign-in page to `openURL` (callable from any thread) and waits for the browser
    /// sign-in to finish; `googleExpired` for an expired or used sign-in.
    virtual void signInWithGoogle(std::function<void(const std::string& url)> openURL) = 0;
    virtual void cancelGoogleSignIn() = 0;
    virtual void signOut() = 0;
    virtual void completeOnboarding() = 0;
    /// A current access token, renewing the session when needed; `invalidCredentials` without a
    /// session or when the service no longer accepts it (then the session is forgotten).
    virtual std::string accessToken() = 0;
};

}  // namespace daxel
