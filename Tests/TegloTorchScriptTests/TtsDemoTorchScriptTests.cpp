#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "../TegloAudioTests/Support/ScopedEnvironment.hpp"
#include "../TegloAudioTests/Support/TemporaryFolder.hpp"
#include "Support/TorchScriptChatterbox.hpp"
#include "Support/TorchScriptNeuTts.hpp"

namespace teglo {
namespace {

struct WavX5 {
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bits = 0;
    std::vector<int16_t> samples;
};

WavX5 readWavX5(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    WavX5 wav;
    if (bytes.size() < 44) return wav;
    std::memcpy(&wav.channels, bytes.data() + 22, 2);
    std::memcpy(&wav.sampleRate, bytes.data() + 24, 4);
    std::memcpy(&wav.bits, bytes.data() + 34, 2);
    wav.samples.resize((bytes.size() - 44) / 2);
    std::memcpy(wav.samples.data(), bytes.data() + 44, wav.samples.size() * 2);
    return wav;
}

/// Upward zero crossings per second.
double crossingRateX5(const std::vector<int16_t>& samples) {
    int crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) crossings += samples[i - 1] < 0 && samples[i] >= 0;
    return crossings / (static_cast<double>(samples.size()) / 24000);
}

std::pair<int, std::string> runTtsDemoX5(const std::string& arguments) {
    FILE* pipe = ::popen((std::string(TTS_DEMO) + " " + arguments + " 2>&1").c_str(), "r");
    std::string out;
    char block[4096];
    while (size_t n = std::fread(block, 1, sizeof block, pipe)) out.append(block, n);
    return {::pclose(pipe), out};
}

TEST(TtsDemoTest, SpeaksSyntheticTestSignalsWithoutWeights) {
    testing::TemporaryFolder home("tts-demo-home");
    testing::ScopedEnvironment environment;
    environment.set("HOME", home.path.c_str());
    const auto out = home.path / "hello.wav";
    for (const char* extra : {"--text \"Hello there.\"", "--text \"Hello there.\" --variant spanish",
                              "--text \"Hello there.\" --version v3", "--text \"Hello there.\" --phonemes",
                              "--text \"Les amis sont ici.\" --variant french", "--text 你好，你好。 --variant mandarin"}) {
        std::filesystem::remove(out);
        const auto [status, printed] = runTtsDemoX5(std::string(extra) + " --out '" + out.string() + "'");
        EXPECT_EQ(status, 0) << extra << "\n" << printed;
        EXPECT_NE(printed.find("synthetic networks"), std::string::npos) << extra;
        EXPECT_NE(printed.find("phonemes: "), std::string::npos) << extra;
        EXPECT_NE(printed.find("timings (ms):"), std::string::npos) << extra;
        const auto wav = readWavX5(out);
        EXPECT_EQ(wav.channels, 1) << extra;
        EXPECT_EQ(wav.sampleRate, 24000u) << extra;
        EXPECT_EQ(wav.bits, 16) << extra;
        EXPECT_NEAR(crossingRateX5(wav.samples), 200, 3) << extra;
    }
    const auto [status, printed] = runTtsDemoX5("--engine pockettts --text hi --out '" + out.string() + "'");
    EXPECT_NE(status, 0);
    EXPECT_NE(printed.find("Unknown engine 'pockettts'; built engines: kokoro, chatterbox"), std::string::npos) << printed;
}

// Full size: each run holds the synthetic decode network's 252 MB of caches (about 1 GB at its peak).
TEST(TtsDemoTest, ChatterboxFullSizeSpeaksTheSyntheticSetWithItsSeedAndSettings) {
    TorchScript::install();
    testing::TemporaryFolder home("tts-demo-chatterbox");
    testing::ScopedEnvironment environment;
    environment.set("HOME", home.path.c_str());
    environment.set("REGISTRY_URL", "http://127.0.0.1:9");
    testing::TorchScriptChatterbox::writeRepository(home.path / ".cache/tegloaudio/Models/chatterbox-multilingual");
    const auto speak = [&](const std::string& name, const std::string& extra) {
        const auto file = home.path / name;
        const auto [status, printed] =
            runTtsDemoX5("--engine chatterbox --text \"Hello world\" --out '" + file.string() + "' " + extra);
        EXPECT_EQ(status, 0) << extra << "\n" << printed;
        EXPECT_NE(printed.find("duration: 0.48 s at 24000 Hz (11520 samples)"), std::string::npos) << printed;
        return readWavX5(file);
    };
    const auto first = speak("a.wav", "--language en --seed 7");
    EXPECT_EQ(first.channels, 1);
    EXPECT_EQ(first.sampleRate, 24000u);
    EXPECT_EQ(first.bits, 16);
    ASSERT_EQ(first.samples.size(), 960u * 12);
    for (std::size_t i = 0; i <= 480; ++i) ASSERT_EQ(first.samples[i], 0) << i;
    EXPECT_NE(first.samples[1000], 0);
    // The sampling settings at their defaults speak what none given speaks; another seed differs.
    EXPECT_EQ(speak("b.wav", "--language EN --seed 7 --cfg-weight 0.5 --temperature 0.8 --repetition-penalty 2 "
                             "--min-p 0.05 --top-p 1")
                  .samples,
              first.samples);
    EXPECT_NE(speak("c.wav", "--seed 8").samples, first.samples);

    const std::string out = " --out '" + (home.path / "refused.wav").string() + "'";
    const std::pair<const char*, const char*> refused[] = {
        {"--engine chatterbox --language zh --text hi", "Chatterbox language 'zh' is not supported"},
        {"--engine chatterbox --phonemes --text hi", "--phonemes does not apply to the chatterbox engine"},
        {"--engine chatterbox --models /tmp --text hi", "--models does not apply to the chatterbox engine"},
        {"--engine kokoro --seed 3 --text hi", "--seed does not apply to the kokoro engine"},
        {"--engine chatterbox --top-p high --text hi", "usage: tts-demo"},
    };
    for (const auto& [arguments, message] : refused) {
        const auto [status, printed] = runTtsDemoX5(arguments + out);
        EXPECT_NE(status, 0) << arguments;
        EXPECT_NE(printed.find(message), std::string::npos) << arguments << "\n" << printed;
    }
}

TEST(TtsDemoTest, NeuTtsFullSizeSpeaksTheSyntheticSetWithItsVoiceEmotionAndSeed) {
    TorchScript::install();
    testing::TemporaryFolder home("tts-demo-neutts");
    testing::ScopedEnvironment environment;
    environment.set("HOME", home.path.c_str());
    environment.set("REGISTRY_URL", "http://127.0.0.1:9");
    testing::TorchScriptNeuTts::writeRepository(home.path / ".cache/tegloaudio/Models/neutts-2e");
    const auto speak = [&](const std::string& name, const std::string& extra) {
        const auto file = home.path / name;
        const auto [status, printed] = runTtsDemoX5("--engine neutts --text world --out '" + file.string() + "' " + extra);
        EXPECT_EQ(status, 0) << extra << "\n" << printed;
        EXPECT_NE(printed.find("duration: 1.20 s at 24000 Hz (28800 samples)"), std::string::npos) << printed;
        return readWavX5(file);
    };
    const auto first = speak("a.wav", "");
    EXPECT_EQ(first.sampleRate, 24000u);
    ASSERT_EQ(first.samples.size(), 60u * 480);
    EXPECT_EQ(first.samples[0], static_cast<int16_t>(9.0 / 64 * 32767));
    // A voice and an emotion change the prompt: Paul's happy one is 14 long.
    EXPECT_EQ(speak("b.wav", "--voice paul --emotion happy --seed 3 --temperature 1 --top-k 50").samples[0], static_cast<int16_t>(14.0 / 64 * 32767));

    const std::string out = " --out '" + (home.path / "refused.wav").string() + "'";
    const std::pair<const char*, const char*> refused[] = {
        {"--engine neutts --voice Emily --text hi", "Unknown speaker 'Emily'. Available: emily, paul, sophie, steven"},
        {"--engine neutts --emotion calm --text hi", "Unknown emotion 'calm'"},
        {"--engine neutts --top-k 0 --text hi", "Top-k must be at least 1, got 0"},
        {"--engine neutts --language en --text hi", "--language does not apply to the neutts engine"},
        {"--engine neutts --speed 2 --text hi", "--speed does not apply to the neutts engine"},
        {"--engine chatterbox --emotion sad --text hi", "--emotion does not apply to the chatterbox engine"},
        {"--engine kokoro --top-k 3 --text hi", "--top-k does not apply to the kokoro engine"},
        {"--engine neutts --top-k many --text hi", "usage: tts-demo"},
    };
    for (const auto& [arguments, message] : refused) {
        const auto [status, printed] = runTtsDemoX5(arguments + out);
        EXPECT_NE(status, 0) << arguments;
        EXPECT_NE(printed.find(message), std::string::npos) << arguments << "\n" << printed;
    }
}

}  // namespace
}  // namespace teglo
