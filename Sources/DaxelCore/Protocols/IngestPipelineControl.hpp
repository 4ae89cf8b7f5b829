#pragma once
// The user interface's hold on the ingest pipeline: its status and a way to run it now.

#include "DaxelCore/Models/Runtime/PipelineStatus.hpp"
#include "DaxelCore/Support/AsyncStream.hpp"

namespace daxel {

/// Every operation may be called from any thread; none fails.
class IngestPipelineControl {
public:
    virtual ~IngestPipelineControl() = default;

    virtual PipelineStatus status() = 0;
    /// The status after every change; one consumer.
    virtual AsyncStream<PipelineStatus> statusUpdates() = 0;
    /// Waits until the queued observations are taken in, runs one processing cycle at once,
    /// outside the schedule, and returns when it has finished.
    virtual void flush() = 0;
    /// Forgets what the pipeline keeps locally; by default there is nothing to forget.
    virtual void discardLocalState() {}
};

}  // namespace daxel
