#pragma once
// The capture module's factories and queries.

#include "DaxelCapture/Engine/CaptureEngine.hpp"
#include "DaxelCapture/FieldFocus/AXFieldFocusTracker.hpp"
#include "DaxelCapture/Source/AXContextCaptureSource.hpp"
#include "DaxelPlatform/Desktop/Desktop.hpp"

namespace daxel::DaxelCaptureModule {

/// Installs the desktop backend the module's factories use (the composition root does it once
/// at launch).
void installDesktop(std::shared_ptr<desktop::Desktop> desktop);
/// The installed backend; throws std::logic_error when none was installed.
std::shared_ptr<desktop::Desktop> installedDesktop();

/// Whether this process may use the accessibility interface.
bool isAccessibilityTrusted();

/// An engine over a context capture source assembled from the standard parts, on the installed
/// desktop with the system's clocks: permission poll every 2 s, restart 1 s after a stream ends.
std::shared_ptr<CaptureEngine> makeEngine(std::shared_ptr<ObservationSink> sink, const CaptureSettings& settings);

/// The same on a given desktop, scheduler and wall clock (which outlive the engine).
struct Assembly {
    std::shared_ptr<AXContextCaptureSource> source;
    std::shared_ptr<CaptureEngine> engine;
};
Assembly assemble(std::shared_ptr<desktop::Desktop> desktop, std::shared_ptr<ObservationSink> sink,
                  const CaptureSettings& settings, Scheduler& scheduler, const WallClock& clock,
                  const MonotonicClock* walkClock = nullptr);

/// The focused-field tracker on the installed desktop with the system's clocks: the standard read
/// limits and timing, an exclusion policy without extra words, the default settings until
/// `start()` reads the store. Sets the process-wide accessibility messaging timeout first.
std::shared_ptr<AXFieldFocusTracker> makeFieldFocusTracker(std::shared_ptr<SettingsStore> settingsStore);

}  // namespace daxel::DaxelCaptureModule
