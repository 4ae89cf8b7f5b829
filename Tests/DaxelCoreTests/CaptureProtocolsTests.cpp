#include "DaxelCore/Protocols/CaptureController.hpp"
#include "DaxelCore/Protocols/ContextCaptureSource.hpp"
#include "DaxelCore/Protocols/IngestPipelineControl.hpp"
#include "DaxelCore/Protocols/ObservationSink.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace daxel {
namespace {

/// A pipeline that provides only what it must; it takes the default for the rest.
class MinimalPipeline final : public IngestPipelineControl, public ObservationSink {
public:
    PipelineStatus current{PipelineStatus::Phase::idle, 3, Date(100), std::string("last"), false};
    std::vector<CaptureObservation> received;
    int flushes = 0;

    PipelineStatus status() override { return current; }
    AsyncStream<PipelineStatus> statusUpdates() override {
        auto made = AsyncStream<PipelineStatus>::makeStream();
        made.continuation.yield(PipelineStatus(current));
        return std::move(made.stream);
    }
    void flush() override { ++flushes; }
    void ingest(const CaptureObservation& observation) override { received.push_back(observation); }
};

TEST(CaptureProtocols, DefaultDiscardLocalStateOfThePipelineChangesNothing) {
    MinimalPipeline pipeline;
    IngestPipelineControl& control = pipeline;
    const PipelineStatus before = control.status();
    EXPECT_NO_THROW(control.discardLocalState());
    EXPECT_NO_THROW(control.discardLocalState());
    EXPECT_EQ(control.status(), before);
    EXPECT_EQ(pipeline.flushes, 0);
    EXPECT_TRUE(pipeline.received.empty());
    auto updates = control.statusUpdates();
    EXPECT_EQ(updates.next(), before);
}

}  // namespace
}  // namespace daxel
