#pragma once
// The live capture source: while one consumer holds its observation stream it follows the
// frontmost application, reads the front window after change notifications (debounced, with a
// cap on how long a burst may defer a reading), after workspace and session events and on an
// adaptive poll, runs every reading through the change detector and yields the ones it lets
// through. It reports a capture condition (active, excluded, suspended) and takes the settings
// from its owner. The same object answers snapshots and the latest reading on demand.
//
// Threads: all state sits behind one mutex that is never held across a platform read, a stream
// finish or the cancelling of a timer or task; one FIFO lock keeps readings from overlapping.
// Timers and tasks carry the session they were started for and check it, after taking the lock,
// before acting.

#include "DaxelCapture/Accessibility/AccessibilitySystem.hpp"
#include "DaxelCapture/Change/ChangeDetector.hpp"
#include "DaxelCapture/Reading/AccessibilityReadCache.hpp"
#include "DaxelCapture/Reading/AccessibilitySnapshotReader.hpp"
#include "DaxelCapture/Source/CaptureCondition.hpp"
#include "DaxelCapture/Source/CaptureTiming.hpp"
#include "DaxelCore/Protocols/ContextCaptureSource.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Support/FifoMutex.hpp"
#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelCore/Support/Task.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace daxel {

class AXContextCaptureSource final : public ContextCaptureSource,
                                     public CaptureConditionReporting,
                                     public CaptureSettingsReceiving,
                                     public std::enable_shared_from_this<AXContextCaptureSource> {
public:
    /// `scheduler` runs every sleep and timer; `clock` stamps readings and dates retries. Both
    /// outlive the source.
    static std::shared_ptr<AXContextCaptureSource> make(std::shared_ptr<AccessibilitySystem> system,
                                                        CaptureSettings settings, AccessibilitySnapshotReader reader,
                                                        ChangeDetectionPolicy changePolicy, CaptureTiming timing,
                                                        const WallClock& clock, Scheduler& scheduler);
    ~AXContextCaptureSource() override;

    PermissionStatus permissionStatus() override;
    void requestPermission() override;
    /// Throws DaxelError permissionRequired or captureExcluded.
    std::optional<CaptureObservation> snapshot() override;
    AsyncStream<CaptureObservation> observations() override;
    AsyncStream<CaptureCondition> conditionUpdates() override;
    CaptureCondition currentCondition() override;
    void apply(const CaptureSettings& settings) override;
    std::optional<CaptureObservation> latestObservation();

    // What tests look at.
    size_t abandonedSessionCount();
    double eventLatency();
    double pollInterval();
    std::optional<Date> pendingRetry();
    /// Elements whose reading is kept for the next one.
    size_t keptElements();

    struct Private;

private:
    AXContextCaptureSource(std::shared_ptr<AccessibilitySystem> system, CaptureSettings settings,
                           AccessibilitySnapshotReader reader, ChangeDetectionPolicy changePolicy,
                           CaptureTiming timing, const WallClock& clock, Scheduler& scheduler);
    std::unique_ptr<Private> d_;
};

}  // namespace daxel
