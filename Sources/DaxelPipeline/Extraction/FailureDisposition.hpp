#pragma once
// What a failed background model call means: pause all background calls, retry later, or count
// a failed attempt; and whether the request can have left the program at all.

#include <exception>
#include <optional>
#include <string>
#include <variant>

namespace daxel {

struct FailureDisposition {
    struct Pause {
        std::string message;
        bool operator==(const Pause&) const = default;
    };
    struct RetryLater {
        std::string message;
        std::optional<double> retryAfter;
        bool operator==(const RetryLater&) const = default;
    };
    struct Failed {
        std::string message;
        bool operator==(const Failed&) const = default;
    };
    std::variant<Pause, RetryLater, Failed> value;

    const std::string& message() const;
    bool operator==(const FailureDisposition&) const = default;

    /// The message of a cancelled task.
    static constexpr const char* cancelledMessage = "Extraction was cancelled.";

    static FailureDisposition classify(const std::exception_ptr& error);
    /// False only for failures that stop a request before it leaves the program or gets an
    /// answer: no provider, provider unreachable, cloud sending blocked or declined, keychain.
    static bool mayHaveReachedProvider(const std::exception_ptr& error);
};

}  // namespace daxel
