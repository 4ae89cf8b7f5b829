#pragma once
// The source that reads the frontmost window of another application.

#include <optional>

#include "DaxelCore/Models/Memory/CaptureObservation.hpp"
#include "DaxelCore/Models/Runtime/Permission.hpp"
#include "DaxelCore/Support/AsyncStream.hpp"

namespace daxel {

class ContextCaptureSource {
public:
    virtual ~ContextCaptureSource() = default;

    /// Whether the system lets this source read other applications' windows. Never fails.
    virtual PermissionStatus permissionStatus() = 0;
    /// Asks the system for the reading permission. Never fails.
    virtual void requestPermission() = 0;
    /// One reading of the frontmost window now, or none when there is nothing to read. Throws
    /// DaxelError when the window cannot be read.
    virtual std::optional<CaptureObservation> snapshot() = 0;
    /// The readings as the source makes them; one consumer.
    virtual AsyncStream<CaptureObservation> observations() = 0;
};

}  // namespace daxel
