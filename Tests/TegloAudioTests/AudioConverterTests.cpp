#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <numeric>
#include <optional>

#include "TegloAudio/Shared/AudioConverter.hpp"
#include "TegloPlatform/Audio/AudioFile.hpp"
#include "TegloAudioTests/Support/LogCapture.hpp"
#include "TegloAudioTests/Support/TestAudio.hpp"

namespace teglo {
namespace {

using testing::rms;

PCMBuffer floatBuffer(double rate, const std::vector<std::vector<float>>& channels) {
    auto b = PCMBuffer::make(AudioFormat::standard(rate, uint32_t(channels.size())), uint32_t(channels[0].size()));
    for (size_t c = 0; c < channels.size(); ++c) std::copy(channels[c].begin(), channels[c].end(), b->floatChannelData(uint32_t(c)));
    b->setFrameLength(uint32_t(channels[0].size()));
    return std::move(*b);
}

std::vector<float> sine(double rate, double seconds, double hz = 440, float amplitude = 0.5f) {
    std::vector<float> out(size_t(rate * seconds));
    for (size_t i = 0; i < out.size(); ++i) out[i] = amplitude * float(std::sin(2 * M_PI * hz * double(i) / rate));
    return out;
}

class AudioConverterFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() { folder = new testing::TestAudioFolder(); }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    static testing::TestAudioFolder* folder;
};
testing::TestAudioFolder* AudioConverterFiles::folder = nullptr;

TEST_F(AudioConverterFiles, EveryFormatComesBackAsMonoAt16kHz) {
    const std::string speech = folder->speech();
    AudioFile source(speech);
    const double seconds = double(source.length()) / source.processingFormat().sampleRate;
    const double sourceRMS = rms(AudioConverter(22050.0).resampleAudioFile(speech));
    ASSERT_GT(sourceRMS, 0.01);

    struct Case {
        const char* name;
        const char* soxOptions;
    };
    const Case cases[] = {
        {"stereo48k.wav", "-r 48000 -c 2"}, {"mono441.wav", "-r 44100"}, {"mono16k.wav", "-r 16000"},
        {"stereo16k.wav", "-r 16000 -c 2"}, {"stereo48k.flac", "-r 48000 -c 2"}, {"mono441.ogg", "-r 44100"},
        {"mono441.mp3", "-r 44100"},        {"mono22k.aiff", ""},
    };
    AudioConverter converter;
    for (const auto& c : cases) {
        auto samples = converter.resampleAudioFile(folder->fromSpeech(c.name, c.soxOptions));
        // Lossy codecs pad a little at the ends.
        const double tolerance = std::strstr(c.name, ".mp3") || std::strstr(c.name, ".ogg") ? 0.06 : 0.002;
        EXPECT_NEAR(double(samples.size()) / 16000.0, seconds, tolerance) << c.name;
        EXPECT_NEAR(rms(samples) / sourceRMS, 1.0, 0.1) << c.name;
    }

    folder->run("sox -M speech.wav speech.wav speech.wav speech.wav speech.wav speech.wav -r 48000 six.wav");
    auto six = converter.resampleAudioFile(folder->file("six.wav"));
    EXPECT_NEAR(double(six.size()) / 16000.0, seconds, 0.002);
    EXPECT_NEAR(rms(six) / sourceRMS, 1.0, 0.1);
}

TEST_F(AudioConverterFiles, AFileAtTheTargetIsReturnedAsStoredAndAnEmptyFileIsEmpty) {
    const std::string path = folder->fromSpeech("float16k.wav", "-r 16000 -e floating-point -b 32");
    AudioFile file(path);
    auto block = PCMBuffer::make(file.processingFormat(), uint32_t(file.length()));
    file.read(*block, block->frameCapacity());
    const std::vector<float> stored(block->floatChannelData(0), block->floatChannelData(0) + block->frameLength());
    EXPECT_EQ(AudioConverter().resampleAudioFile(path), stored);

    folder->run("sox -n -r 48000 -c 2 empty.wav trim 0 0");
    EXPECT_TRUE(AudioConverter().resampleAudioFile(folder->file("empty.wav")).empty());
}

TEST_F(AudioConverterFiles, AFileThatIsNotAudioFailsWithTheReadersError) {
    folder->run("echo 'not audio at all' > notes.txt");
    EXPECT_THROW(AudioConverter().resampleAudioFile(folder->file("notes.txt")), AudioFileError);
    EXPECT_THROW(AudioConverter().resampleAudioFile(folder->file("missing.wav")), AudioFileError);
    EXPECT_THROW(AudioConverter().resampleAudioFileURL("https://example.com/a.wav"), AudioFileError);
}

TEST_F(AudioConverterFiles, SampleRatesOutsideAudioAreRefusedBeforeConverting) {
    // A 1.4 KB WAV whose header claims 1 Hz once took half a minute and half a gigabyte.
    const struct {
        double rate;
        const char* said;
    } cases[] = {
        {1, "Audio conversion failed: the file's sample rate of 1 Hz is outside the supported 1 kHz to 768 kHz"},
        {999, "Audio conversion failed: the file's sample rate of 999 Hz is outside the supported 1 kHz to 768 kHz"},
        {2120512058, "Audio conversion failed: the file's sample rate of 2.12051e+09 Hz is outside the supported 1 kHz to 768 kHz"},
    };
    const std::vector<float> samples(700, 0.25f);
    for (const auto& c : cases) {
        const auto bytes = AudioWAV::data(samples, c.rate, false);
        const std::string path = folder->file("claims.wav");
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        try {
            AudioConverter().resampleAudioFile(path);
            ADD_FAILURE() << c.rate << " Hz converted";
        } catch (const AudioConverterError& e) {
            EXPECT_STREQ(e.what(), c.said);
        } catch (const AudioFileError&) {
            // The reader may refuse the header itself; either way nothing is converted.
        }
    }
    // The edges of the range convert; buffers and arrays are held to the same range.
    for (double rate : {1000.0, 768000.0}) EXPECT_FALSE(AudioConverter().resample(sine(rate, 0.01), rate).empty()) << rate;
    EXPECT_THROW(AudioConverter().resample(sine(48000, 0.01), 800000), AudioConverterError);
    EXPECT_THROW(AudioConverter().resampleBuffer(floatBuffer(500, {std::vector<float>(100, 0.1f)})), AudioConverterError);
    EXPECT_THROW(AudioConverter(AudioFormat::standard(1, 1)).resample(sine(16000, 0.01), 16000), AudioConverterError);
}

/// A data chunk that claims more than the file holds: what is there is read, with a warning that
/// names the file and how much of it was there; an honest file, or one with chunks after its
/// data, says nothing.
TEST_F(AudioConverterFiles, AWavCutShortIsReadWithAWarningNamingTheFile) {
    const std::vector<float> samples(512, 0.25f);
    const auto honest = AudioWAV::data(samples, 16000, false);  // 44-byte header, 1024 bytes of data
    const auto withSize = [&](uint32_t claimed, const std::string& tail = {}) {
        std::vector<uint8_t> bytes = honest;
        for (int i = 0; i < 4; ++i) bytes[40 + i] = uint8_t(claimed >> (8 * i));
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        std::optional<AudioFile::CutShort> cutShort;
    } cases[] = {
        {"claims 4 GB", withSize(0xFFFFFF00u), AudioFile::CutShort{0xFFFFFF00u, 1024}},
        {"claims one byte more", withSize(1025), AudioFile::CutShort{1025, 1024}},
        {"honest", honest, std::nullopt},
        {"a chunk after the data", withSize(1024, std::string("LIST\4\0\0\0abcd", 12)), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::LogCapture capture;
        const std::string path = folder->file("cut-short.wav");
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        {
            AudioFile file(path);
            EXPECT_EQ(file.cutShort(), c.cutShort);
            EXPECT_EQ(file.length(), 512) << "the frames that are there";
        }
        EXPECT_EQ(AudioConverter().resampleAudioFile(path).size(), 512u);
        const auto warned = capture.log->messagesContaining("is cut short");
        if (!c.cutShort) {
            EXPECT_TRUE(warned.empty());
            continue;
        }
        ASSERT_EQ(warned.size(), 1u);
        EXPECT_EQ(warned[0], "The audio file \"" + path + "\" is cut short: its header claims " +
                                 std::to_string(c.cutShort->claimedBytes) + " bytes of audio, only 1024 are there; reading those (512 frames).");
    }
}

TEST_F(AudioConverterFiles, AFileURLReadsTheFileItNames) {
    const std::string path = folder->fromSpeech("with space.wav", "-r 16000");
    std::string encoded = path;
    encoded.replace(encoded.find("with space"), 10, "with%20space");
    EXPECT_EQ(AudioConverter().resampleAudioFileURL("file://" + encoded), AudioConverter().resampleAudioFile(path));
}

TEST(AudioConverter, LinearResamplingOfThreeOrMoreChannels) {
    // Three identical channels average to the values themselves.
    std::vector<float> ten(10);
    std::iota(ten.begin(), ten.end(), 1.0f);
    auto down = AudioConverter(16000.0).resampleBuffer(floatBuffer(48000, {ten, ten, ten}));
    EXPECT_THAT(down, ::testing::Pointwise(::testing::FloatEq(), std::vector<float>{1, 4, 7}));

    std::vector<float> x{1, 3, 7, 15};
    auto up = AudioConverter(16000.0).resampleBuffer(floatBuffer(8000, {x, x, x}));
    EXPECT_THAT(up, ::testing::Pointwise(::testing::FloatEq(), std::vector<float>{1, 2, 3, 5, 7, 11, 15, 15}));

    // The reciprocal is taken first: (1/3) * (a + b + c).
    auto mixed = AudioConverter(16000.0).resampleBuffer(floatBuffer(16000, {{0.1f}, {0.2f}, {0.4f}}));
    ASSERT_EQ(mixed.size(), 1u);
    EXPECT_EQ(mixed[0], (1.0f / 3.0f) * (0.1f + 0.2f + 0.4f));
}

TEST(AudioConverter, SixChannelBufferLogsTheManualLineWhenDebugging) {
    testing::LogCapture capture;
    auto s = sine(48000, 0.1);
    auto out = AudioConverter(std::nullopt, true).resampleBuffer(floatBuffer(48000, {s, s, s, s, s, s}));
    EXPECT_EQ(out.size(), 1600u);
    EXPECT_THAT(capture.log->messagesContaining("Manual resampling"),
                ::testing::ElementsAre("Manual resampling: 6 channels → mono, 48000.0Hz → 16000.0Hz"));
    AudioConverter().resampleBuffer(floatBuffer(48000, {s, s, s, s, s, s}));
    EXPECT_EQ(capture.log->entries().size(), 1u);
}

TEST(AudioConverter, BuffersAndArrays) {
    AudioConverter converter;
    const auto s = sine(16000, 0.25);
    EXPECT_EQ(converter.resampleBuffer(floatBuffer(16000, {s})), s);

    // Two channels at the target rate go through the converter and are averaged.
    std::vector<float> quiet(s.size());
    std::transform(s.begin(), s.end(), quiet.begin(), [](float v) { return v * 0.5f; });
    auto stereo = converter.resampleBuffer(floatBuffer(16000, {s, quiet}));
    ASSERT_EQ(stereo.size(), s.size());
    EXPECT_NEAR(stereo[100], 0.75f * s[100], 1e-6);

    auto from48 = converter.resample(sine(48000, 1.0), 48000);
    EXPECT_EQ(from48.size(), 16000u);
    EXPECT_NEAR(rms(from48), 0.5 / std::sqrt(2.0), 0.01);
    auto from8 = converter.resample(sine(8000, 1.0, 440), 8000);
    EXPECT_EQ(from8.size(), 16000u);

    EXPECT_TRUE(converter.resample({}, 48000).empty());
    EXPECT_EQ(converter.resample(s, 16000), s);
    EXPECT_THROW(converter.resample(s, 0), AudioConverterError);
}

TEST(AudioConverter, ConversionLogsItsRatioWhenDebugging) {
    testing::LogCapture capture;
    AudioConverter(std::nullopt, true).resample(sine(48000, 0.5), 48000);
    EXPECT_THAT(capture.log->messagesContaining("Audio conversion: "),
                ::testing::ElementsAre("Audio conversion: 24000 samples → 8000 samples, ratio: 0.3333333333333333"));
}

TEST(AudioConverter, CaptureSampleBuffers) {
    AudioConverter converter;
    CaptureSampleBuffer missing;
    try {
        converter.resampleSampleBuffer(missing);
        FAIL();
    } catch (const AudioConverterError& e) {
        EXPECT_EQ(e.kind(), AudioConverterError::Kind::sampleBufferFormatMissing);
        EXPECT_STREQ(e.what(), "Sample buffer is missing a valid audio format description.");
    }

    CaptureSampleBuffer badFormat{AudioFormat{16000, 0, CommonFormat::pcmFormatInt16, true}, 0, {}};
    EXPECT_THROW(converter.extractAVAudioPCMBuffer(badFormat), AudioConverterError);

    CaptureSampleBuffer empty{AudioFormat{48000, 2, CommonFormat::pcmFormatInt16, true}, 0, {}};
    EXPECT_EQ(converter.extractAVAudioPCMBuffer(empty).frameLength(), 0u);
    EXPECT_TRUE(converter.resampleSampleBuffer(empty).empty());

    // Interleaved 16-bit stereo at 48 kHz: half scale on the left, silence on the right.
    CaptureSampleBuffer pcm{AudioFormat{48000, 2, CommonFormat::pcmFormatInt16, true}, 4800, {}};
    for (int i = 0; i < 4800; ++i) {
        const int16_t frame[2] = {int16_t(16384 * std::sin(2 * M_PI * 440 * i / 48000.0)), 0};
        const auto* bytes = reinterpret_cast<const std::byte*>(frame);
        pcm.data.insert(pcm.data.end(), bytes, bytes + sizeof frame);
    }
    auto out = converter.resampleSampleBuffer(pcm);
    EXPECT_EQ(out.size(), 1600u);
    EXPECT_NEAR(rms(out), 0.25 / std::sqrt(2.0), 0.01);

    // A buffer already in the target format still goes through the converter; a short payload
    // fails the copy with the routine's status.
    CaptureSampleBuffer target{AudioFormat::standard(16000, 1), 3, {}};
    const float three[3] = {0.25f, -0.5f, 0.75f};
    target.data.assign(reinterpret_cast<const std::byte*>(three), reinterpret_cast<const std::byte*>(three) + 12);
    EXPECT_EQ(converter.resampleSampleBuffer(target), std::vector<float>(three, three + 3));
    target.numSamples = 4;
    try {
        converter.resampleSampleBuffer(target);
        FAIL();
    } catch (const AudioConverterError& e) {
        EXPECT_STREQ(e.what(), "Failed to copy samples from CMSampleBuffer (status: -12737)");
    }
}

TEST(AudioConverter, ErrorDescriptions) {
    using K = AudioConverterError::Kind;
    EXPECT_STREQ(AudioConverterError::conversionFailed(std::nullopt).what(), "Audio conversion failed: Unknown error");
    EXPECT_STREQ(AudioConverterError::conversionFailed("bad rate").what(), "Audio conversion failed: bad rate");
    EXPECT_STREQ(AudioConverterError::sampleBufferCopyFailed(-50).what(),
                 "Failed to copy samples from CMSampleBuffer (status: -50)");
    EXPECT_STREQ(AudioConverterError(K::failedToCreateConverter).what(), "Failed to create audio converter");
    EXPECT_STREQ(AudioConverterError(K::failedToCreateBuffer).what(), "Failed to create conversion buffer");
    EXPECT_STREQ(AudioConverterError(K::failedToCreateSourceFormat).what(),
                 "Failed to create a source audio format description for CMSampleBuffer.");
}

std::vector<int16_t> wavSamples(const std::vector<uint8_t>& wav) {
    std::vector<int16_t> out((wav.size() - 44) / 2);
    std::memcpy(out.data(), wav.data() + 44, out.size() * 2);
    return out;
}

uint32_t u32At(const std::vector<uint8_t>& b, size_t o) {
    return uint32_t(b[o]) | uint32_t(b[o + 1]) << 8 | uint32_t(b[o + 2]) << 16 | uint32_t(b[o + 3]) << 24;
}

TEST(AudioWAV, HeaderAndSamples) {
    const std::vector<uint8_t> empty = AudioWAV::data({}, 16000, true);
    const uint8_t header[44] = {'R', 'I', 'F', 'F', 36, 0,    0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't',  ' ',
                                16,  0,   0,   0,   1,  0,    1, 0, 0x80, 0x3E, 0, 0, 0, 0x7D, 0, 0,
                                2,   0,   16,  0,   'd', 'a', 't', 'a', 0, 0,   0, 0};
    EXPECT_EQ(empty, std::vector<uint8_t>(header, header + 44));

    const std::vector<float> in{0.5f, -1.5f, 2.0f};
    auto plain = AudioWAV::data(in, 22050, false);
    EXPECT_EQ(plain.size(), 50u);
    EXPECT_EQ(u32At(plain, 4), 42u);
    EXPECT_EQ(u32At(plain, 24), 22050u);
    EXPECT_EQ(u32At(plain, 28), 44100u);
    EXPECT_EQ(u32At(plain, 40), 6u);
    EXPECT_THAT(wavSamples(plain), ::testing::ElementsAre(16383, -32767, 32767));
    EXPECT_THAT(wavSamples(AudioWAV::data(in, 22050, true)), ::testing::ElementsAre(8191, -24575, 32767));
    EXPECT_THAT(wavSamples(AudioWAV::data(std::vector<float>{0, 0}, 16000, true)), ::testing::ElementsAre(0, 0));
    EXPECT_EQ(u32At(AudioWAV::data({}, 44100.9, false), 28), 88201u);
}

}  // namespace
}  // namespace teglo
