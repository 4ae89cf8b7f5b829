#include "DaxelCapture/DaxelCapture.hpp"

#include "DaxelCapture/FieldFocus/SystemFieldFocusSystem.hpp"

#include <mutex>
#include <stdexcept>

namespace daxel::DaxelCaptureModule {

namespace {
std::mutex installMutex;
std::shared_ptr<desktop::Desktop>& installed() {
    static std::shared_ptr<desktop::Desktop> desktop;
    return desktop;
}
}  // namespace

void installDesktop(std::shared_ptr<desktop::Desktop> desktop) {
    std::lock_guard lock(installMutex);
    installed() = std::move(desktop);
}

std::shared_ptr<desktop::Desktop> installedDesktop() {
    std::lock_guard lock(installMutex);
    if (!installed()) throw std::logic_error("DaxelCapture: no desktop backend is installed");
    return installed();
}

bool isAccessibilityTrusted() { return installedDesktop()->isProcessTrusted(); }

Assembly assemble(std::shared_ptr<desktop::Desktop> desktop, std::shared_ptr<ObservationSink> sink,
                  const CaptureSettings& settings, Scheduler& scheduler, const WallClock& clock,
                  const MonotonicClock* walkClock) {
    auto system = std::make_shared<SystemAccessibility>(std::move(desktop));
    AccessibilitySnapshotReader reader{TreeWalkLimits::standard, CaptureExclusionPolicy{}, walkClock};
    auto source = AXContextCaptureSource::make(system, settings, reader, ChangeDetectionPolicy::standard,
                                               CaptureTiming::standard, clock, scheduler);
    auto engine = CaptureEngine::make(source, std::move(sink), settings, 2.0, 1.0, scheduler);
    return {std::move(source), std::move(engine)};
}

std::shared_ptr<CaptureEngine> makeEngine(std::shared_ptr<ObservationSink> sink, const CaptureSettings& settings) {
    static SystemScheduler scheduler;
    static const SystemWallClock clock;
    return assemble(installedDesktop(), std::move(sink), settings, scheduler, clock).engine;
}

std::shared_ptr<AXFieldFocusTracker> makeFieldFocusTracker(std::shared_ptr<SettingsStore> settingsStore) {
    static SystemScheduler scheduler;
    static const SystemWallClock clock;
    // Making the accessibility system sets the messaging timeout on the system-wide element.
    auto accessibility = std::make_shared<SystemAccessibility>(installedDesktop());
    return AXFieldFocusTracker::make(std::make_shared<SystemFieldFocusSystem>(std::move(accessibility)), AppSettings{},
                                     std::move(settingsStore), FieldReadLimits::standard, CaptureExclusionPolicy{},
                                     FieldFocusTiming::standard, clock, scheduler);
}

}  // namespace daxel::DaxelCaptureModule
