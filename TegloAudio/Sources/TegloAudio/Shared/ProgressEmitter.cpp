#include "TegloAudio/Shared/ProgressEmitter.hpp"

#include <algorithm>

namespace teglo {

std::shared_ptr<ProgressEmitter::Stream> ProgressEmitter::ensureSession() {
    std::lock_guard lock(mutex_);
    if (isActive_ && streamStorage_) return streamStorage_;
    return startSessionLocked();
}

std::shared_ptr<ProgressEmitter::Stream> ProgressEmitter::startSessionLocked() {
    if (streamStorage_) return streamStorage_;
    auto made = Stream::makeStream(daxel::BufferingPolicy::unbounded());
    streamStorage_ = std::make_shared<Stream>(std::move(made.stream));
    continuation_.emplace(made.continuation);
    isActive_ = true;
    continuation_->yield(0.0);
    return streamStorage_;
}

void ProgressEmitter::report(double progress) {
    std::lock_guard lock(mutex_);
    if (!isActive_ || !continuation_) return;
    continuation_->yield(std::clamp(progress, 0.0, 1.0));
}

void ProgressEmitter::finishSession() {
    std::lock_guard lock(mutex_);
    if (!isActive_) return;
    if (continuation_) {
        continuation_->yield(1.0);
        continuation_->finish();
    }
    continuation_.reset();
    streamStorage_.reset();
    isActive_ = false;
}

void ProgressEmitter::failSession(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    if (continuation_) continuation_->finish(std::move(error));
    continuation_.reset();
    streamStorage_.reset();
    isActive_ = false;
}

}  // namespace teglo
