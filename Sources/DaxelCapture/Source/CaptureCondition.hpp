#pragma once
// What a capture source reports besides its readings, and the seams through which the engine
// talks to it.

#include "DaxelCore/Models/Runtime/CaptureState.hpp"
#include "DaxelCore/Models/Runtime/DropReason.hpp"
#include "DaxelCore/Models/Settings/CaptureSettings.hpp"
#include "DaxelCore/Support/AsyncStream.hpp"
#include "DaxelCore/Support/MonotonicClock.hpp"

#include <variant>

namespace daxel {

/// The frontmost context as the source sees it, whatever the user asked for.
struct CaptureCondition {
    struct Active {
        bool operator==(const Active&) const = default;
    };
    struct Excluded {
        DropReason reason;
        bool operator==(const Excluded&) const = default;
    };
    struct Suspended {
        PauseReason reason;
        bool operator==(const Suspended&) const = default;
    };
    std::variant<Active, Excluded, Suspended> value;

    static CaptureCondition active() { return {Active{}}; }
    static CaptureCondition excluded(DropReason r) { return {Excluded{std::move(r)}}; }
    static CaptureCondition suspended(PauseReason r) { return {Suspended{r}}; }
    bool operator==(const CaptureCondition&) const = default;
};

/// A source that is told every capture-settings value the engine adopts.
class CaptureSettingsReceiving {
public:
    virtual ~CaptureSettingsReceiving() = default;
    virtual void apply(const CaptureSettings& settings) = 0;
};

/// A source that reports its condition: a new stream per call, the current condition first.
class CaptureConditionReporting {
public:
    virtual ~CaptureConditionReporting() = default;
    virtual AsyncStream<CaptureCondition> conditionUpdates() = 0;
    /// The condition published last; every condition published before a reading was yielded is
    /// in force here by the time the reading is taken.
    virtual CaptureCondition currentCondition() = 0;
};

/// Seconds as a sleep: whole milliseconds, halves away from zero, negative values as zero.
MonotonicClock::Duration asDuration(double seconds);

}  // namespace daxel
