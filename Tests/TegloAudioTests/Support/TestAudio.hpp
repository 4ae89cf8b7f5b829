#pragma once
// Audio made at test time: speech from espeak-ng, turned by sox into the rates, channel counts
// and containers a test needs, in a folder removed when the suite ends. Tests compare lengths,
// rates and loudness, never individual samples of the speech.

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace teglo::testing {

/// The header of a mono 16-bit PCM WAV file of `sampleCount` samples at `rate`; the samples follow.
inline void writePcm16WavHeader(std::ostream& out, int64_t sampleCount, int64_t rate) {
    const auto put32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto put16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const auto bytes = static_cast<uint32_t>(sampleCount * 2);
    out.write("RIFF", 4);
    put32(36 + bytes);
    out.write("WAVEfmt ", 8);
    put32(16);
    put16(1);
    put16(1);
    put32(static_cast<uint32_t>(rate));
    put32(static_cast<uint32_t>(rate * 2));
    put16(2);
    put16(16);
    out.write("data", 4);
    put32(bytes);
}

class TestAudioFolder {
public:
    TestAudioFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "teglo-audio-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TestAudioFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TestAudioFolder(const TestAudioFolder&) = delete;
    TestAudioFolder& operator=(const TestAudioFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

    /// Runs a shell command in the folder; throws when it fails.
    void run(const std::string& command) const {
        const std::string full = "cd '" + path_.string() + "' && " + command + " >/dev/null 2>&1";
        if (std::system(full.c_str()) != 0) throw std::runtime_error("command failed: " + command);
    }

    /// "speech.wav": espeak-ng's 22 050 Hz mono speech of a sentence.
    std::string speech() {
        if (!std::filesystem::exists(path_ / "speech.wav"))
            run("espeak-ng -w speech.wav 'The quick brown fox jumps over the lazy dog, twice.'");
        return file("speech.wav");
    }
    /// `name` made from the speech by sox with the given options before the output name
    /// (for example "-r 48000 -c 2").
    std::string fromSpeech(const std::string& name, const std::string& options) {
        speech();
        run("sox speech.wav " + options + " '" + name + "'");
        return file(name);
    }

private:
    std::filesystem::path path_;
};

inline double rms(std::span<const float> samples) {
    if (samples.empty()) return 0;
    double sum = 0;
    for (float s : samples) sum += double(s) * s;
    return std::sqrt(sum / double(samples.size()));
}

}  // namespace teglo::testing
