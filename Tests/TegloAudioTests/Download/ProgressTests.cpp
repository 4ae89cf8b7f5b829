#include <gtest/gtest.h>

#include "TegloAudio/Shared/Download/ProgressReporter.hpp"
#include "TegloAudio/Shared/ProgressEmitter.hpp"

namespace teglo {
namespace {

struct Seen {
    double fraction;
    int completedFiles;
};

DownloadProgressHandler recorder(std::vector<Seen>& into) {
    return [&into](const DownloadProgress& p) {
        into.push_back({p.fractionCompleted, std::get<DownloadPhase::Downloading>(p.phase.value).completedFiles});
    };
}

TEST(ProgressReporterTest, OneFileAtATimeScalesByTheDownloadWeight) {
    std::vector<Seen> seen;
    const ProgressReporter reporter{recorder(seen), 0.5};
    const auto live = reporter.liveBytesCallback(400, 1000, 1, 3);
    live(100, -1);
    live(900, -1);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_DOUBLE_EQ(seen[0].fraction, 0.25);
    EXPECT_EQ(seen[0].completedFiles, 1);
    EXPECT_DOUBLE_EQ(seen[1].fraction, 0.5);
    EXPECT_FALSE(ProgressReporter{}.liveBytesCallback(0, 1, 0, 1));
}

TEST(ConcurrentProgressTest, NeverGoesBackwards) {
    std::vector<Seen> seen;
    auto progress = std::make_shared<ConcurrentProgress>(ProgressReporter{recorder(seen), 1.0}, 1000, 2);
    progress->liveBytesCallback(0)(300, -1);
    progress->liveBytesCallback(1)(200, -1);
    EXPECT_EQ(progress->completeFile(0, 600), 1);
    progress->liveBytesCallback(1)(50, -1);  // file 1 restarted
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_DOUBLE_EQ(seen[0].fraction, 0.3);
    EXPECT_DOUBLE_EQ(seen[1].fraction, 0.5);
    EXPECT_DOUBLE_EQ(seen[2].fraction, 0.8);
    EXPECT_EQ(seen[2].completedFiles, 1);
    EXPECT_DOUBLE_EQ(seen[3].fraction, 0.8);
}

TEST(ConcurrentProgressTest, WithoutSizesCountsFiles) {
    std::vector<Seen> seen;
    auto progress = std::make_shared<ConcurrentProgress>(ProgressReporter{recorder(seen), 1.0}, 0, 4);
    progress->liveBytesCallback(0)(100, -1);
    for (int i = 0; i < 4; ++i) progress->completeFile(i, 0);
    ASSERT_EQ(seen.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(seen[static_cast<size_t>(i)].fraction, 0.25 * (i + 1));

    std::vector<Seen> none;
    auto empty = std::make_shared<ConcurrentProgress>(ProgressReporter{recorder(none), 0.5}, 0, 0);
    empty->completeFile(0, 0);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_DOUBLE_EQ(none[0].fraction, 0.5);
}

std::vector<double> drain(ProgressEmitter::Stream& stream) {
    std::vector<double> values;
    while (auto value = stream.next()) values.push_back(*value);
    return values;
}

TEST(ProgressEmitterTest, OpensAtZeroClampsAndFinishesOnce) {
    ProgressEmitter emitter;
    emitter.report(0.5);  // no session: dropped
    emitter.failSession(std::make_exception_ptr(std::runtime_error("x")));  // nothing visible
    auto stream = emitter.ensureSession();
    EXPECT_EQ(emitter.ensureSession(), stream);
    emitter.report(1.7);
    emitter.report(-0.2);
    emitter.report(0.4);
    emitter.finishSession();
    emitter.finishSession();
    EXPECT_EQ(drain(*stream), (std::vector<double>{0.0, 1.0, 0.0, 0.4, 1.0}));

    auto next = emitter.ensureSession();
    EXPECT_NE(next, stream);
    emitter.failSession(std::make_exception_ptr(std::runtime_error("failed")));
    EXPECT_EQ(next->next(), 0.0);
    EXPECT_THROW(next->next(), std::runtime_error);
}

}  // namespace
}  // namespace teglo
