#include "DaxelUI/FieldAssist/AppKit/BlubSound.hpp"

#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelPlatform/Sounds/Linux/CanberraSounds.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace daxel::ui {
namespace {

using namespace std::chrono_literals;
using Clip = platform::RecordingSounds::ClipPlay;

std::uint32_t readU32(const std::vector<std::uint8_t>& d, std::size_t at) {
    return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<std::uint32_t>(d[at + 3]) << 24);
}
std::uint16_t readU16(const std::vector<std::uint8_t>& d, std::size_t at) {
    return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8));
}
std::string readTag(const std::vector<std::uint8_t>& d, std::size_t at) {
    return std::string(reinterpret_cast<const char*>(d.data() + at), 4);
}
std::vector<std::int16_t> samplesOf(const std::vector<std::uint8_t>& d) {
    std::vector<std::int16_t> samples((d.size() - 44) / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(readU16(d, 44 + 2 * i));
    return samples;
}

TEST(BlubSoundWAV, HeaderIsCanonicalMonoPCM) {
    const auto& d = *BlubSound::wavData();
    ASSERT_EQ(d.size(), 54728u);
    EXPECT_EQ(readTag(d, 0), "RIFF");
    EXPECT_EQ(readU32(d, 4), 54720u);
    EXPECT_EQ(readTag(d, 8), "WAVE");
    EXPECT_EQ(readTag(d, 12), "fmt ");
    struct Field { std::size_t offset; int size; std::uint32_t value; };
    for (const auto& [offset, size, value] : {Field{16, 4, 16}, Field{20, 2, 1}, Field{22, 2, 1}, Field{24, 4, 44100},
                                               Field{28, 4, 88200}, Field{32, 2, 2}, Field{34, 2, 16},
                                               Field{40, 4, 54684}}) {
        const auto got = size == 4 ? readU32(d, offset) : readU16(d, offset);
        EXPECT_EQ(got, value) << "at offset " << offset;
    }
    EXPECT_EQ(readTag(d, 36), "data");
    EXPECT_EQ(BlubSound::wavData(), BlubSound::wavData()) << "built once and shared";
}

TEST(BlubSoundWAV, SamplesFollowTheTwoNotes) {
    const auto samples = samplesOf(*BlubSound::wavData());
    ASSERT_EQ(samples.size(), 27342u);
    EXPECT_EQ(samples[0], 0);
    const std::vector<std::int16_t> firstNote(samples.begin() + 1, samples.begin() + 6);
    EXPECT_EQ(firstNote, (std::vector<std::int16_t>{11, 35, 70, 117, 175}));
    const std::vector<std::int16_t> secondNote(samples.begin() + 11908, samples.begin() + 11913);
    EXPECT_EQ(secondNote, (std::vector<std::int16_t>{12, 37, 75, 124, 186}));
    EXPECT_TRUE(std::all_of(samples.begin() + 9702, samples.begin() + 11908, [](auto s) { return s == 0; }))
        << "the gap between the notes is silent";
    EXPECT_TRUE(std::all_of(samples.begin() + 23373, samples.end(), [](auto s) { return s == 0; }))
        << "the tail is silent";
    EXPECT_NE(samples[9701], 0) << "the first note runs to its last sample";
    EXPECT_EQ(*std::max_element(samples.begin(), samples.end()), 23579);
    EXPECT_EQ(*std::min_element(samples.begin(), samples.end()), -22657);
}

class BlubSoundLoop : public ::testing::Test {
protected:
    ManualMainActor mainActor;
    VirtualScheduler scheduler;
    platform::RecordingSounds sounds;
    std::optional<BlubSound> blub{std::in_place, mainActor, scheduler, sounds};

    void advance(MonotonicClock::Duration by) {
        scheduler.advance(by);
        mainActor.drain();
    }
    std::size_t plays() const { return sounds.clips().size(); }
};

TEST_F(BlubSoundLoop, PlaysAtOnceThenEveryIntervalAtItsVolume) {
    blub->start();
    EXPECT_EQ(plays(), 0u) << "the first play comes on the next turn, not inside start()";
    mainActor.drain();
    EXPECT_EQ(sounds.clips(), (std::vector<Clip>{{54728, 0.35f, false}}));
    advance(899ms);
    EXPECT_EQ(plays(), 1u);
    advance(1ms);
    EXPECT_EQ(plays(), 2u);
    advance(900ms);
    advance(900ms);
    EXPECT_EQ(plays(), 4u);
    for (const auto& clip : sounds.clips()) EXPECT_FALSE(clip.stopped) << "a play is not cut off by the next";
}

TEST_F(BlubSoundLoop, ASecondStartNeitherRestartsNorOverlaps) {
    blub->start();
    mainActor.drain();
    advance(450ms);
    blub->start();
    mainActor.drain();
    EXPECT_EQ(plays(), 1u);
    advance(450ms);
    EXPECT_EQ(plays(), 2u);
    advance(900ms);
    EXPECT_EQ(plays(), 3u);
}

TEST_F(BlubSoundLoop, StopInTheSameTurnAsStartPlaysNothing) {
    blub->start();
    blub->stop();
    mainActor.drain();
    advance(5s);
    EXPECT_EQ(plays(), 0u);
    EXPECT_FALSE(blub->isRunning());
}

TEST_F(BlubSoundLoop, StopDuringAPlayStopsItAndNoMoreFollow) {
    blub->start();
    mainActor.drain();
    advance(900ms);
    blub->stop();
    EXPECT_EQ(sounds.clips(), (std::vector<Clip>{{54728, 0.35f, false}, {54728, 0.35f, true}}))
        << "only the sound playing is stopped";
    advance(5s);
    EXPECT_EQ(plays(), 2u);
}

TEST_F(BlubSoundLoop, StopWhileIdleDoesNothingAndARestartPlaysAtOnce) {
    blub->stop();
    blub->start();
    mainActor.drain();
    advance(300ms);
    blub->stop();
    blub->start();
    mainActor.drain();
    EXPECT_EQ(plays(), 2u) << "after a stop the next start plays at once";
    advance(600ms);
    EXPECT_EQ(plays(), 2u) << "the old loop's wait was dropped";
    advance(300ms);
    EXPECT_EQ(plays(), 3u);
}

TEST_F(BlubSoundLoop, DestroyingTheSoundEndsTheLoop) {
    blub->start();
    mainActor.drain();
    blub.reset();
    EXPECT_TRUE(sounds.clips().back().stopped);
    advance(5s);
    EXPECT_EQ(plays(), 1u);
}

TEST(CanberraClipVolume, IsDecibelsOfTheLinearVolume) {
    EXPECT_NEAR(platform::CanberraSounds::decibels(0.35f), -9.118, 0.001);
    EXPECT_DOUBLE_EQ(platform::CanberraSounds::decibels(1.0f), 0.0);
}

}  // namespace
}  // namespace daxel::ui
