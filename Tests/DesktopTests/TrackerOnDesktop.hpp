#pragma once
// The field tracker as the application makes it, over the live Linux desktop, for the desktop
// tests: settings at their defaults, changed only by `update`.

#include "DaxelCapture/DaxelCapture.hpp"
#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelPlatform/Desktop/Linux/LinuxDesktop.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace daxel::desktoptests {

class FixedSettingsStore final : public SettingsStore {
public:
    AppSettings current() override { return settings_; }
    AppSettings update(const std::function<void(AppSettings&)>& change) override {
        change(settings_);
        return settings_;
    }
    AsyncStream<AppSettings> updates() override {
        auto made = AsyncStream<AppSettings>::makeStream(BufferingPolicy::bufferingNewest(8));
        made.continuation.yield(settings_);
        continuations_.push_back(made.continuation);
        return std::move(made.stream);
    }

private:
    AppSettings settings_;
    std::vector<AsyncStream<AppSettings>::Continuation> continuations_;
};

/// A test with the live desktop installed and a tracker made over it (not yet started).
class TrackerOnDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        // The application compiles the redactor's scan at launch; made here first, a field's first
        // reading would compile it (seconds in a sanitized build, more under load) while the
        // test's bounded waits run.
        CredentialRedactor::shared();
        desktop_ = std::make_shared<desktop::LinuxDesktop>();
        desktop_->promptForTrust();
        DaxelCaptureModule::installDesktop(desktop_);
        tracker_ = DaxelCaptureModule::makeFieldFocusTracker(std::make_shared<FixedSettingsStore>());
    }
    void TearDown() override {
        tracker_->stop();
        tracker_.reset();
        DaxelCaptureModule::installDesktop(nullptr);
    }

    std::shared_ptr<desktop::LinuxDesktop> desktop_;
    std::shared_ptr<AXFieldFocusTracker> tracker_;
};

}  // namespace daxel::desktoptests
