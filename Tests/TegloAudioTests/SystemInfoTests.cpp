#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "DaxelCore/Support/JSONValue.hpp"
#include "TegloAudio/Shared/ASRPerformanceMetrics.hpp"
#include "TegloAudio/Shared/SystemInfo.hpp"
#include "TegloAudioTests/Support/LogCapture.hpp"

namespace teglo {
namespace {

TEST(SystemInfo, SummaryNamesTheHostAndFallsBackForTheChip) {
    ScriptedHostFacts facts;
    facts.osVersion = "Debian GNU/Linux 12 (bookworm) (6.1.0-18-amd64)";
    facts.active = 6;
    facts.total = 8;
    facts.memory = 24ull << 30;
    const std::string prefix = "Linux Debian GNU/Linux 12 (bookworm) (6.1.0-18-amd64), arch=" +
                               std::string(SystemInfo::architecture) + ", chip=";
    struct Case {
        std::optional<std::string> brand, model;
        std::optional<int32_t> translated;
        std::string chip, rosetta;
    };
    const Case cases[] = {
        {"AMD Ryzen 7", "Board X", std::nullopt, "AMD Ryzen 7", "false"},
        {std::nullopt, "Raspberry Pi 5", 0, "Raspberry Pi 5", "false"},
        {"", std::nullopt, 1, "UnknownChip", "true"},
    };
    for (const auto& c : cases) {
        facts.brand = c.brand;
        facts.model = c.model;
        facts.translated = c.translated;
        EXPECT_EQ(SystemInfo::summary(facts), prefix + c.chip + ", cores=6/8, mem=24 GB, rosetta=" + c.rosetta);
    }
}

TEST(SystemInfo, MemoryTextUsesBinaryUnits) {
    EXPECT_EQ(SystemInfo::memoryText(512), "512 bytes");
    EXPECT_EQ(SystemInfo::memoryText(2048), "2 KB");
    EXPECT_EQ(SystemInfo::memoryText(512ull << 20), "512 MB");
    EXPECT_EQ(SystemInfo::memoryText((16ull << 30) - (384ull << 20)), "15.62 GB");
}

TEST(SystemInfo, RealHostSummaryBeginsWithLinux) {
    EXPECT_THAT(SystemInfo::summary(), ::testing::StartsWith("Linux "));
    EXPECT_THAT(SystemInfo::summary(), ::testing::EndsWith(", rosetta=false"));
    auto current = SystemInfo::currentResidentMemoryBytes(), peak = SystemInfo::peakResidentMemoryBytes();
    ASSERT_TRUE(current && peak);
    EXPECT_GT(*current, 0u);
    EXPECT_GE(*peak, *current);
}

TEST(SystemInfo, ConcurrentFirstCallsLogTheHostLineOnce) {
    testing::LogCapture capture;
    AppLogger logger("DownloadUtils");
    std::vector<std::jthread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([&] { SystemInfo::logOnce(logger); });
    threads.clear();
    SystemInfo::logOnce(logger);
    auto lines = capture.log->messagesContaining("Host environment: ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Host environment: " + SystemInfo::summary());
    EXPECT_EQ(capture.log->entries().at(0).type, LogType::info);
}

TEST(ASRPerformanceMetrics, SummaryLines) {
    ASRPerformanceMetrics m{0.0123, 0.5, 1.25, 2.0, 120.0f, 512.0f, std::nullopt};
    EXPECT_EQ(m.summary(),
              "Performance Metrics:\n- Preprocessor: 0.012s\n- Encoder: 0.500s\n- Decoder: 1.250s\n"
              "- Total: 2.000s\n- RTFx: 120.0x real-time\n- Peak Memory: 512.0 MB\n- GPU Utilization: N/A");
    m.gpuUtilization = 37.5f;
    EXPECT_THAT(m.summary(), ::testing::EndsWith("\n- GPU Utilization: 37.5%"));
}

TEST(ASRPerformanceMetrics, Coding) {
    ASRPerformanceMetrics m{0.25, 0.5, 1.25, 2.0, 120.5f, 512.0f, std::nullopt};
    auto json = daxel::encodeToJSON(m);
    ASSERT_TRUE(json.objectValue());
    EXPECT_EQ(json.objectValue()->size(), 6u);
    EXPECT_FALSE(json.objectValue()->contains("gpuUtilization"));
    EXPECT_EQ(daxel::decodeFromJSON<ASRPerformanceMetrics>(json), m);
    m.gpuUtilization = 0.1f;
    EXPECT_EQ(daxel::decodeFromJSON<ASRPerformanceMetrics>(daxel::encodeToJSON(m)), m);
    EXPECT_THROW(daxel::decodeFromString<ASRPerformanceMetrics>(
                     R"({"preprocessorTime":1,"encoderTime":1,"decoderTime":1,"totalProcessingTime":1,"peakMemoryMB":1})"),
                 std::exception);
}

}  // namespace
}  // namespace teglo
