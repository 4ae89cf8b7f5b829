#pragma once
// Tracks the text field that has focus in other applications.

#include <optional>

#include "DaxelCore/Models/FieldAssist/FieldDescriptor.hpp"
#include "DaxelCore/Models/FieldAssist/FieldFocusEvent.hpp"
#include "DaxelCore/Support/AsyncStream.hpp"

namespace daxel {

/// Every operation may be called from any thread; none fails.
class FieldFocusSource {
public:
    virtual ~FieldFocusSource() = default;

    /// Fields focused, moved, updated and blurred, and tracking suppressed with its reason; one
    /// consumer.
    virtual AsyncStream<FieldFocusEvent> events() = 0;
    /// The field that has focus now, or none.
    virtual std::optional<FieldDescriptor> currentField() = 0;
    /// Begins tracking the focused field.
    virtual void start() = 0;
    /// Ends tracking.
    virtual void stop() = 0;
};

}  // namespace daxel
