#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <numeric>

#include "TegloAudio/Shared/AudioSampleSource.hpp"
#include "TegloPlatform/Audio/AudioFile.hpp"
#include "TegloAudioTests/Support/LogCapture.hpp"
#include "TegloAudioTests/Support/TestAudio.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;

TEST(AudioSampleSource, CopyingClampsToTheSource) {
    std::vector<float> ten(10);
    std::iota(ten.begin(), ten.end(), 0.0f);
    ArrayAudioSampleSource source(ten);
    struct Case {
        int offset, count;
        std::vector<float> expected;  // the destination afterwards; it starts as five -1s
    };
    const Case cases[] = {
        {8, 5, {8, 9, -1, -1, -1}}, {-3, 4, {0, 1, 2, 3, -1}}, {10, 5, {-1, -1, -1, -1, -1}},
        {0, 0, {-1, -1, -1, -1, -1}}, {2, -1, {-1, -1, -1, -1, -1}}, {5, 5, {5, 6, 7, 8, 9}},
    };
    for (const auto& c : cases) {
        std::vector<float> destination(5, -1.0f);
        source.copySamples(destination.data(), c.offset, c.count);
        EXPECT_EQ(destination, c.expected) << c.offset << "," << c.count;
    }
    std::vector<float> destination(5, -1.0f);
    ArrayAudioSampleSource({}).copySamples(destination.data(), 0, 5);
    EXPECT_EQ(destination, std::vector<float>(5, -1.0f));
}

class DiskBackedSources : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TMPDIR");
        oldTmp_ = old ? std::optional<std::string>(old) : std::nullopt;
        tmp_ = audio_.file("tmp");
        fs::create_directory(tmp_);
        ::setenv("TMPDIR", tmp_.c_str(), 1);
    }
    void TearDown() override {
        if (oldTmp_) ::setenv("TMPDIR", oldTmp_->c_str(), 1);
        else ::unsetenv("TMPDIR");
    }
    std::vector<fs::path> sampleFiles() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(tmp_)) out.push_back(e.path());
        return out;
    }

    testing::TestAudioFolder audio_;
    std::string tmp_;
    std::optional<std::string> oldTmp_;
};

TEST_F(DiskBackedSources, AStereoFileBecomesAPrivateSampleFileThatCleanupRemoves) {
    testing::LogCapture capture;
    const std::string path = audio_.fromSpeech("stereo441.wav", "-r 44100 -c 2");
    AudioFile reference(path);
    const double seconds = double(reference.length()) / 44100.0;

    auto [source, loadDuration] = AudioSourceFactory().makeDiskBackedSource(path, 16000);
    EXPECT_GE(loadDuration, 0.0);
    EXPECT_NEAR(source.sampleCount() / 16000.0, seconds, 0.002);
    auto files = sampleFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].string(), source.fileURL());
    EXPECT_THAT(files[0].filename().string(),
                ::testing::MatchesRegex("tegloaudio-streaming-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.raw"));
    struct stat st {};
    ASSERT_EQ(::stat(source.fileURL().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, source.sampleCount() * 4);
    EXPECT_TRUE(capture.log->messagesContaining("Mapped sample count mismatch").empty());
    EXPECT_THAT(capture.log->messagesContaining("Streaming conversion "),
                ::testing::ElementsAre("Streaming conversion 44100.0Hz×2ch → 16000.0Hz×1ch"));
    EXPECT_EQ(capture.log->messagesContaining("Streaming audio total samples=").at(0),
              "Streaming audio total samples=" + std::to_string(source.sampleCount()));

    std::vector<float> window(1600, 0.0f);
    source.copySamples(window.data(), source.sampleCount() / 2, 1600);
    EXPECT_GT(testing::rms(window), 0.001);

    auto copy = source;
    source.cleanup();
    source.cleanup();
    EXPECT_TRUE(sampleFiles().empty());
    std::vector<float> again(1600, 0.0f);
    copy.copySamples(again.data(), copy.sampleCount() / 2, 1600);
    EXPECT_EQ(again, window);
}

TEST_F(DiskBackedSources, FailuresLeaveNoSampleFile) {
    testing::LogCapture capture;
    audio_.run("echo 'not audio' > notes.txt");
    try {
        AudioSourceFactory().makeDiskBackedSource(audio_.file("notes.txt"), 16000);
        FAIL();
    } catch (const AudioSourceError& e) {
        EXPECT_THAT(e.what(), ::testing::StartsWith("Processing failed: Streaming audio source creation failed: "));
        EXPECT_EQ(capture.log->messagesContaining("Streaming audio source creation failed: ").size(), 1u);
    }
    EXPECT_TRUE(sampleFiles().empty());

    ::setenv("TMPDIR", audio_.file("no-such-folder").c_str(), 1);
    try {
        AudioSourceFactory().makeDiskBackedSource(audio_.speech(), 16000);
        FAIL();
    } catch (const AudioSourceError& e) {
        EXPECT_THAT(e.what(), ::testing::StartsWith("Processing failed: Failed to create temporary audio buffer at " +
                                                    audio_.file("no-such-folder") + "/tegloaudio-streaming-"));
    }
}

TEST_F(DiskBackedSources, AnEmptyFileGivesAnEmptySource) {
    audio_.run("sox -n -r 22050 -c 1 empty.wav trim 0 0");
    auto result = AudioSourceFactory().makeDiskBackedSource(audio_.file("empty.wav"), 16000);
    EXPECT_EQ(result.source.sampleCount(), 0);
    std::vector<float> destination(4, 1.0f);
    result.source.copySamples(destination.data(), 0, 4);
    EXPECT_EQ(destination, std::vector<float>(4, 1.0f));
    result.source.cleanup();
}

TEST(AudioSourceError, Descriptions) {
    EXPECT_STREQ(AudioSourceError::processingFailed("x").what(), "Processing failed: x");
    EXPECT_STREQ(AudioSourceError::failedToAllocateBuffer("Input", 16384).what(),
                 "Processing failed: Failed to allocate input buffer (16384 frames)");
}

}  // namespace
}  // namespace teglo
