#pragma once
// The lock of a speech-token engine's manager around one request: held (when there is one) for
// the isolation's lifetime, except while `predicting` runs a model, so overlapping requests
// interleave between predictions.

#include "DaxelCore/Support/FifoMutex.hpp"

namespace teglo {

class PredictionIsolation {
public:
    explicit PredictionIsolation(daxel::FifoMutex* mutex) : mutex_(mutex) {
        if (mutex_) mutex_->lock();
    }
    ~PredictionIsolation() {
        if (mutex_) mutex_->unlock();
    }
    PredictionIsolation(const PredictionIsolation&) = delete;
    PredictionIsolation& operator=(const PredictionIsolation&) = delete;

    template <class Body>
    auto predicting(Body&& body) {
        struct Relock {
            daxel::FifoMutex* mutex;
            ~Relock() {
                if (mutex) mutex->lock();
            }
        };
        if (mutex_) mutex_->unlock();
        Relock relock{mutex_};
        return body();
    }

private:
    daxel::FifoMutex* mutex_;
};

}  // namespace teglo
