#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudioTests/Support/LogCapture.hpp"

namespace teglo {
namespace {

using Level = AppLogger::Level;
using testing::LogCapture;
using ::testing::MatchesRegex;

TEST(AppLogger, EachLevelReachesTheSystemLogAndWarningsAndAboveTheConsole) {
    struct Case {
        Level level;
        LogType type;
        const char* consoleName;  // nullptr: not mirrored
    };
    const Case cases[] = {
        {Level::debug, LogType::debug, nullptr},     {Level::info, LogType::info, nullptr},
        {Level::notice, LogType::defaultType, nullptr}, {Level::warning, LogType::error, "WARN"},
        {Level::error, LogType::error, "ERROR"},     {Level::fault, LogType::fault, "FAULT"},
    };
    for (const auto& c : cases) {
        LogCapture capture;
        AppLogger logger("ModelRegistry");
        switch (c.level) {
            case Level::debug: logger.debug("hello"); break;
            case Level::info: logger.info("hello"); break;
            case Level::notice: logger.notice("hello"); break;
            case Level::warning: logger.warning("hello"); break;
            case Level::error: logger.error("hello"); break;
            case Level::fault: logger.fault("hello"); break;
        }
        auto entries = capture.log->entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0], (InMemoryLogSystem::Entry{"zov.azizavevazizur", "ModelRegistry", c.type, "hello"}));
        auto lines = capture.log->standardErrorWrites();
        if (!c.consoleName) {
            EXPECT_TRUE(lines.empty()) << AppLogger::consoleName(c.level);
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_THAT(lines[0], MatchesRegex("\\[[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\\.[0-9]{3}\\] \\[" +
                                           std::string(c.consoleName) +
                                           "\\] \\[TegloAudio\\.ModelRegistry\\] hello\n"));
    }
}

TEST(AppLogger, MinimumLevelAndMirrorSwitch) {
    LogCapture capture;
    AppLogger logger("AudioConverter");
    AppLogger::setMinimumLevel(Level::error);
    logger.warning("dropped");
    EXPECT_TRUE(capture.log->entries().empty());
    EXPECT_TRUE(capture.log->standardErrorWrites().empty());
    logger.fault("kept");
    EXPECT_EQ(capture.log->entries().size(), 1u);
    EXPECT_EQ(capture.log->standardErrorWrites().size(), 1u);

    AppLogger::setMinimumLevel(Level::debug);
    AppLogger::setMirrorsToConsole(false);
    logger.fault("quiet");
    EXPECT_EQ(capture.log->entries().size(), 2u);
    EXPECT_EQ(capture.log->standardErrorWrites().size(), 1u);
}

TEST(AppLogger, ConsoleLineKeepsTheFixedPrefixAndEndsEvenForAnEmptyMessage) {
    LogCapture capture;
    AppLogger("com.example.other", "HFTreeLister").warning("");
    auto lines = capture.log->standardErrorWrites();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], ::testing::EndsWith("] [WARN] [TegloAudio.HFTreeLister] \n"));
    EXPECT_EQ(capture.log->entries().at(0).subsystem, "com.example.other");
}

TEST(AppLogger, DisabledTypeSkipsTheSystemLogButStillMirrors) {
    LogCapture capture;
    capture.log->disable(LogType::error);
    AppLogger("X").error("boom");
    EXPECT_TRUE(capture.log->entries().empty());
    EXPECT_EQ(capture.log->standardErrorWrites().size(), 1u);
}

TEST(AppLogger, FailingStandardErrorIsReportedOnStandardOutput) {
    LogCapture capture;
    capture.log->failStandardError(EBADF);
    AppLogger("X").error("boom");
    EXPECT_EQ(capture.log->entries().size(), 1u);
    EXPECT_EQ(capture.log->standardOutput(), "Failed to write to stderr: Bad file descriptor\n");
}

TEST(AppLogger, DefaultSubsystemAppliesToLoggersMadeAfterwards) {
    LogCapture capture;
    AppLogger before("A");
    AppLogger::setDefaultSubsystem("com.example.changed");
    AppLogger after("B");
    AppLogger::setDefaultSubsystem("zov.azizavevazizur");
    EXPECT_EQ(before.subsystem(), "zov.azizavevazizur");
    EXPECT_EQ(after.subsystem(), "com.example.changed");
}

TEST(AppLogger, LevelFromRawValue) {
    EXPECT_EQ(AppLogger::level(4), Level::error);
    EXPECT_EQ(AppLogger::level(0), Level::debug);
    EXPECT_FALSE(AppLogger::level(6));
    EXPECT_FALSE(AppLogger::level(-1));
    EXPECT_LT(Level::notice, Level::warning);
}

TEST(AppLogger, FloatingValuesPrintInShortestFormWithAFraction) {
    EXPECT_EQ(describeFloating(48000.0), "48000.0");
    EXPECT_EQ(describeFloating(16000), "16000.0");
    EXPECT_EQ(describeFloating(0.5), "0.5");
    EXPECT_EQ(describeFloating(1.0 / 3.0), "0.3333333333333333");
}

}  // namespace
}  // namespace teglo
