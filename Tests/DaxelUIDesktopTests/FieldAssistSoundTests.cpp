// Rader Ivadev's working sound through the real sound layer (libcanberra) into the desktop's
// sound server, heard on the monitor of its sink "feed": while the loop runs, the blub begins
// every 0.9 s, the first at once, at 0.35 of the clip's level; once stopped, nothing more is heard.
#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelPlatform/Sounds/Linux/CanberraSounds.hpp"
#include "DaxelUI/AppKit/QtMainActor.hpp"
#include "DaxelUI/FieldAssist/AppKit/BlubSound.hpp"
#include "DaxelUIDesktopTests/DesktopTestSupport.hpp"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using namespace daxel;
using namespace std::chrono_literals;

namespace {

constexpr int kRate = 48000;

/// The mono 16-bit samples of a WAV file parecord wrote: the data after its "data" chunk header.
std::vector<int16_t> samplesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const auto data = bytes.find("data");
    if (data == std::string::npos || data + 8 > bytes.size()) return {};
    std::vector<int16_t> samples((bytes.size() - data - 8) / 2);
    std::memcpy(samples.data(), bytes.data() + data + 8, samples.size() * 2);
    return samples;
}

/// The times (in seconds from the recording's start) at which sound begins after at least 0.2 s
/// of quiet: where the level over 5 ms windows first passes a threshold.
std::vector<double> onsets(const std::vector<int16_t>& samples) {
    constexpr size_t window = kRate / 200;
    constexpr double threshold = 300;  // the clip peaks above 7,000 at its volume; silence is 0
    std::vector<double> found;
    double quietSince = 0;
    bool sounding = false;
    for (size_t start = 0; start + window <= samples.size(); start += window) {
        double peak = 0;
        for (size_t i = start; i < start + window; ++i) peak = std::max(peak, std::abs(double(samples[i])));
        const double at = double(start) / kRate;
        if (peak >= threshold) {
            if (!sounding && (found.empty() || at - quietSince >= 0.2)) found.push_back(at);
            sounding = true;
        } else {
            if (sounding) quietSince = at;
            sounding = false;
        }
    }
    return found;
}

}  // namespace

TEST(FieldAssistSoundUnderOpenbox, theBlubIsHeardEvery900MillisecondsWhileTheLoopRunsAndNotAfter) {
    const auto file = std::filesystem::path(test::outputDir()) / "field-assist-working-sound.wav";
    std::filesystem::remove(file);
    QProcess recorder;
    recorder.start("parecord", {"--device=feed.monitor", "--channels=1", "--rate=48000", "--format=s16le",
                                "--file-format=wav", "--latency-msec=10", QString::fromStdString(file.string())});
    ASSERT_TRUE(recorder.waitForStarted());
    // The recording is under way once its file grows past the header.
    ASSERT_TRUE(test::waitFor([&] { return std::filesystem::exists(file) && std::filesystem::file_size(file) > 4096; }))
        << recorder.readAllStandardError().toStdString();

    ui::QtMainActor main;
    SystemScheduler scheduler;
    platform::CanberraSounds sounds;
    {
        ui::BlubSound blub(main, scheduler, sounds);
        blub.start();
        blub.start();  // a second start overlaps nothing
        test::waitFor([] { return false; }, 3100ms);  // four plays: at 0, 0.9, 1.8 and 2.7 s
        blub.stop();
        test::waitFor([] { return false; }, 1500ms);  // past the stop, nothing more
    }
    recorder.terminate();
    ASSERT_TRUE(recorder.waitForFinished(10000));

    const auto samples = samplesOf(file);
    const auto heard = onsets(samples);
    ASSERT_EQ(heard.size(), 4u) << "onsets heard: " << ::testing::PrintToString(heard);
    // One late play (a loaded machine, the sound server's latency) moves its own onset by tens of
    // milliseconds; the cadence over the whole loop stays at 0.9 s.
    for (size_t i = 1; i < heard.size(); ++i)
        EXPECT_NEAR(heard[i] - heard[i - 1], 0.9, 0.15) << "between onsets " << i - 1 << " and " << i;
    EXPECT_NEAR((heard.back() - heard.front()) / double(heard.size() - 1), 0.9, 0.05)
        << "onsets heard: " << ::testing::PrintToString(heard);
    // At 0.35 of the clip's level: its loudest sample is 23,579, and the way to the server's rate
    // lowers peaks by up to a tenth (played at full level it peaks near 21,800, not 8,000).
    int peak = 0;
    for (const int16_t sample : samples) peak = std::max(peak, std::abs(int(sample)));
    EXPECT_NEAR(peak, 0.35 * 23579, 0.15 * 0.35 * 23579);
}
