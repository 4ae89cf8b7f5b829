#pragma once
// The one way cancelled work unwinds: CancellationError, thrown where a stop was requested.

#include <exception>
#include <stop_token>

namespace daxel {

class CancellationError : public std::exception {
public:
    const char* what() const noexcept override;
};

/// Throws CancellationError when a stop has been requested on `token`.
void checkCancellation(const std::stop_token& token);

/// While it lives, a stop on `from` is passed on to `to` (at once when `from` has stopped
/// already). Cancels child work along with its parent.
class StopLink {
public:
    StopLink(std::stop_token from, std::stop_source to) : callback_(std::move(from), Forward{std::move(to)}) {}
    StopLink(const StopLink&) = delete;
    StopLink& operator=(const StopLink&) = delete;

private:
    struct Forward {
        std::stop_source target;
        void operator()() noexcept { target.request_stop(); }
    };
    std::stop_callback<Forward> callback_;
};

}  // namespace daxel
