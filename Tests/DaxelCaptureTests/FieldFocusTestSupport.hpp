#pragma once
// The scripted desktop for the field tracker's tests: the field focus system over it, field
// elements by node id, and fixture pieces for forms.

#include "CaptureTestSupport.hpp"
#include "DaxelCapture/FieldFocus/SystemFieldFocusSystem.hpp"
#include "DaxelCore/Support/Task.hpp"

#include <utility>

namespace daxel::fieldtest {

struct FieldDesk : capturetest::Desk {
    explicit FieldDesk(const std::string& fixture) : Desk(fixture) {
        fields = std::make_shared<SystemFieldFocusSystem>(system);
    }
    FieldElementPointer field(const std::string& id) const { return asFieldElement(element(id)); }
    std::shared_ptr<SystemFieldFocusSystem> fields;
};

/// Consumes a stream on a task of its own and keeps what arrived; act on the desk inside
/// `scheduler.settle` or `advance` so that the task has taken everything before looking.
template <class T>
class Collector {
public:
    Collector(VirtualScheduler& scheduler, AsyncStream<T> stream) {
        auto shared = std::make_shared<AsyncStream<T>>(std::move(stream));
        scheduler.settle([&] {
            task_ = std::make_unique<Task<void>>([this, shared](std::stop_token token) {
                while (auto v = shared->next(token)) {
                    std::lock_guard lock(mutex_);
                    values_.push_back(std::move(*v));
                }
                std::lock_guard lock(mutex_);
                ended_ = true;
            });
        });
    }
    ~Collector() { stop(); }
    /// Drops the stream, as a consumer that goes away.
    void stop() { task_.reset(); }
    std::vector<T> values() const {
        std::lock_guard lock(mutex_);
        return values_;
    }
    /// What arrived since the last call.
    std::vector<T> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(values_, {});
    }
    bool ended() const {
        std::lock_guard lock(mutex_);
        return ended_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<T> values_;
    bool ended_ = false;
    std::unique_ptr<Task<void>> task_;
};

/// One application with the given tree under its application element.
inline std::string app(int pid, const std::string& bundleID, const std::string& name, const std::string& tree,
                       const std::string& extra = "") {
    return R"({"pid": )" + std::to_string(pid) + R"(, "bundleID": ")" + bundleID + R"(", "name": ")" + name + R"(", )" +
           extra + R"("tree": )" + tree + "}";
}

inline std::string desktopOf(const std::string& apps, int frontmost, const std::string& extra = "") {
    return R"({"trusted": true, "frontmost": )" + std::to_string(frontmost) +
           R"(, "screens": [[0, 0, 1440, 900]], )" + extra + R"("apps": [)" + apps + "]}";
}

}  // namespace daxel::fieldtest
