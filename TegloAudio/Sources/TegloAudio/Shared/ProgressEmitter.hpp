#pragma once
// The progress of a long computation as a stream of fractions: 0.0 when a session opens, each
// report clamped to 0...1, and 1.0 once when it finishes. Consumers asking in turn share the
// stream of the open session.

#include <exception>
#include <memory>
#include <mutex>
#include <optional>

#include "DaxelCore/Support/AsyncStream.hpp"

namespace teglo {

class ProgressEmitter {
public:
    using Stream = daxel::AsyncStream<double>;

    std::shared_ptr<Stream> ensureSession();
    void report(double progress);
    void finishSession();
    void failSession(std::exception_ptr error);

private:
    std::shared_ptr<Stream> startSessionLocked();

    std::mutex mutex_;
    std::optional<Stream::Continuation> continuation_;
    std::shared_ptr<Stream> streamStorage_;
    bool isActive_ = false;
};

}  // namespace teglo
