#include "DaxelUI/FieldAssist/AppKit/BlubSound.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

namespace daxel::ui {

namespace {

constexpr std::size_t sampleCount = 27342;
constexpr double sampleRate = 44100;

struct Note {
    std::size_t first;
    std::size_t length;
    double startFrequency;
    double rise;
    double amplitude;
};

void writeNote(std::vector<std::int16_t>& samples, const Note& note) {
    double phase = 0;
    for (std::size_t k = 0; k < note.length; ++k) {
        const double t = static_cast<double>(k) / static_cast<double>(note.length);
        const double frequency = note.startFrequency + note.rise * (1 - std::pow(1 - t, 3));
        phase += 2 * std::numbers::pi * frequency / sampleRate;
        const double envelope = std::min(static_cast<double>(k) / 176.4, 1.0) * std::exp(-5.5 * t);
        auto& stored = samples[note.first + k];
        const double v = note.amplitude * envelope * std::sin(phase) + stored / 32767.0;
        stored = static_cast<std::int16_t>(v < 1 ? std::max(v, -1.0) * 32767 : 32767);
    }
}

void put(std::vector<std::uint8_t>& out, std::string_view tag) { out.insert(out.end(), tag.begin(), tag.end()); }

void put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::vector<std::uint8_t> synthesise() {
    std::vector<std::int16_t> samples(sampleCount, 0);
    writeNote(samples, {0, 9702, 280, 480, 0.8});
    writeNote(samples, {11907, 11466, 340, 640, 0.7});

    const auto dataBytes = static_cast<std::uint32_t>(2 * sampleCount);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    put(out, "RIFF");
    put(out, 36 + dataBytes, 4);
    put(out, "WAVE");
    put(out, "fmt ");
    put(out, 16, 4);
    put(out, 1, 2);       // integer PCM
    put(out, 1, 2);       // one channel
    put(out, 44100, 4);   // samples per second
    put(out, 88200, 4);   // bytes per second
    put(out, 2, 2);       // bytes per frame
    put(out, 16, 2);      // bits per sample
    put(out, "data");
    put(out, dataBytes, 4);
    for (const auto sample : samples) put(out, static_cast<std::uint16_t>(sample), 2);
    return out;
}

}  // namespace

BlubSound::BlubSound(MainActor& mainActor, Scheduler& scheduler, platform::SystemSounds& sounds)
    : mainActor_(mainActor), scheduler_(scheduler), sounds_(sounds) {}

BlubSound::~BlubSound() {
    stop();
    self_.reset();
}

std::shared_ptr<const std::vector<std::uint8_t>> BlubSound::wavData() {
    static const auto data = std::make_shared<const std::vector<std::uint8_t>>(synthesise());
    return data;
}

void BlubSound::start() {
    if (loop_) return;
    if (!wavData()) return;
    loop_ = std::make_shared<Loop>();
    mainActor_.post([self = std::weak_ptr<BlubSound*>(self_), loop = loop_] {
        if (const auto owner = self.lock()) (*owner)->pass(loop);
    });
}

void BlubSound::pass(const std::shared_ptr<Loop>& loop) {
    if (loop->cancelled) return;
    // The previous sound plays on; only stop() cuts one short.
    sound_ = sounds_.playClip(wavData(), volume);
    wait_ = scheduler_.scheduleAfter(interval, [this, self = std::weak_ptr<BlubSound*>(self_), loop] {
        mainActor_.post([self, loop] {
            if (const auto owner = self.lock()) (*owner)->pass(loop);
        });
    });
}

void BlubSound::stop() {
    if (loop_) {
        loop_->cancelled = true;
        loop_.reset();
    }
    wait_.cancel();
    if (sound_) {
        sound_->stop();
        sound_.reset();
    }
}

}  // namespace daxel::ui
