// Dictation's hot and slow paths: the recorder's work per microphone buffer beside a bare
// resampling call and a copy of the buffer (the floor), the system recogniser's decoder load and
// real-time factor, the wait for a first dictation's text while its decoder loads beside one
// whose decoder had loaded before, the key tap's latency from an XTest press (under Tests/DesktopTests/
// with-desktop.sh; skipped without a display), and release to insertion with an instant engine.

#include <benchmark/benchmark.h>
#include <soxr.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "DaxelDictation/Audio/MicrophoneRecorder.hpp"
#include "DaxelDictation/Linux/PocketSphinxRecognition.hpp"
#include "DaxelDictation/Speech/AppleSpeechEngine.hpp"
#include "DaxelDictationTests/DictationRig.hpp"
#include "DaxelPlatform/Desktop/Linux/XInputKeyTap.hpp"
#include "TegloPlatform/Audio/AudioFile.hpp"

using namespace daxel;
using namespace daxel::dictation;

namespace {

teglo::PCMBuffer sineBuffer(double rate, uint32_t frames) {
    auto buffer = teglo::PCMBuffer::make(teglo::AudioFormat::standard(rate, 1), frames);
    float* data = buffer->floatChannelData(0);
    for (uint32_t i = 0; i < frames; ++i) data[i] = 0.3f * static_cast<float>(std::sin(i * 2 * M_PI * 440 / rate));
    buffer->setFrameLength(frames);
    return std::move(*buffer);
}

void RecorderProcess48k(benchmark::State& state) {
    auto input = std::make_shared<teglo::ScriptedAudioInput>(teglo::AudioFormat::standard(48000, 1));
    MicrophoneRecorder recorder(input);
    recorder.setOnLevel([](float level) { benchmark::DoNotOptimize(level); });
    recorder.start();
    const auto buffer = sineBuffer(48000, 2048);
    int64_t n = 0;
    for (auto _ : state) {
        recorder.process(buffer);
        if (++n % 2000 == 0) {  // stays below the sample cap
            state.PauseTiming();
            recorder.stop();
            recorder.start();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RecorderProcess48k);

void BareSoxrProcess48k(benchmark::State& state) {
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    soxr_t soxr = soxr_create(48000, 16000, 1, &error, &io, nullptr, nullptr);
    const auto buffer = sineBuffer(48000, 2048);
    std::vector<float> out(714);
    for (auto _ : state) {
        size_t used = 0, made = 0;
        soxr_process(soxr, buffer.floatChannelData(0), 2048, &used, out.data(), out.size(), &made);
        benchmark::DoNotOptimize(made);
    }
    soxr_delete(soxr);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BareSoxrProcess48k);

void MemcpyOfTheBuffer(benchmark::State& state) {
    const auto buffer = sineBuffer(48000, 2048);
    std::vector<float> copy(2048);
    for (auto _ : state) {
        std::memcpy(copy.data(), buffer.floatChannelData(0), 2048 * sizeof(float));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MemcpyOfTheBuffer);

void PocketSphinxDecoderLoad(benchmark::State& state) {
    for (auto _ : state) {
        auto recognition = PocketSphinxRecognition::make();
        benchmark::DoNotOptimize(recognition->load());
    }
}
BENCHMARK(PocketSphinxDecoderLoad)->Iterations(3)->Unit(benchmark::kMillisecond);

/// The first `seconds` of espeak-ng's American voice saying `words`; none when it fails.
std::optional<teglo::PCMBuffer> spoken(const std::string& name, const std::string& words, double seconds) {
    const auto wav = std::filesystem::temp_directory_path() / (name + ".wav");
    const std::string command = "espeak-ng -v en-us -s 150 -w '" + wav.string() + "' '" + words + "'";
    if (std::system(command.c_str()) != 0) return std::nullopt;
    teglo::AudioFile file(wav.string());
    const double rate = file.processingFormat().sampleRate;
    const auto frames = static_cast<uint32_t>(std::min<int64_t>(file.length(), static_cast<int64_t>(seconds * rate)));
    auto all = teglo::PCMBuffer::make(file.processingFormat(), frames);
    file.read(*all, frames);
    std::filesystem::remove(wav);
    return all;
}

/// Appends the audio to the session in 2048-frame buffers; at the microphone's pace (each buffer
/// once its frames' time has passed) when `paced`.
void appendInBuffers(SpeechSession& session, const teglo::PCMBuffer& all, bool paced) {
    const double rate = all.format().sampleRate;
    auto due = std::chrono::steady_clock::now();
    for (uint32_t at = 0; at < all.frameLength(); at += 2048) {
        const uint32_t n = std::min<uint32_t>(2048, all.frameLength() - at);
        if (paced) {
            due += std::chrono::microseconds(static_cast<int64_t>(n * 1e6 / rate));
            std::this_thread::sleep_until(due);
        }
        auto buffer = teglo::PCMBuffer::make(teglo::AudioFormat::standard(rate, 1), n);
        std::copy_n(all.floatChannelData(0) + at, n, buffer->floatChannelData(0));
        buffer->setFrameLength(n);
        session.append(*buffer);
    }
}

/// 30 s of espeak-ng speech, appended in 2048-frame buffers, then finished: the real-time factor
/// is the wall time over the audio's 30 s.
void PocketSphinxRealTimeFactor(benchmark::State& state) {
    std::string words;
    while (words.size() < 420) words += "the quick brown fox jumps over the lazy dog and then it runs away. ";
    const auto all = spoken("dictation-benchmark-speech", words, 30);
    if (!all) {
        state.SkipWithError("espeak-ng failed");
        return;
    }
    SystemScheduler scheduler;
    auto recognition = PocketSphinxRecognition::make();
    recognition->load();
    AppleSpeechEngine engine(SpeechEngineKind::appleOnDevice, recognition, scheduler);
    double seconds = 0;
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        auto session = engine.makeSession(Locale{"en_US"}, {});
        appendInBuffers(*session, *all, false);
        benchmark::DoNotOptimize(session->finish({}));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    }
    const double audio = all->frameLength() / all->format().sampleRate;
    state.counters["audio_s"] = audio;
    state.counters["rtf"] = seconds / static_cast<double>(state.iterations()) / audio;
}
BENCHMARK(PocketSphinxRealTimeFactor)->Iterations(1)->Unit(benchmark::kMillisecond);

/// A 3 s phrase appended at the microphone's pace (one 2048-frame buffer each 2048 frames' time)
/// from the start of a session, then finished: the time from the end of the audio to its text,
/// on a recogniser that loads its decoder when the session starts (the first dictation after
/// the application's start; arg 1) beside one whose decoder had loaded before (arg 0).
void PocketSphinxFirstDictationWait(benchmark::State& state) {
    const bool loadsOnStart = state.range(0) == 1;
    const auto all = spoken("dictation-benchmark-phrase", "the quick brown fox jumps over the lazy dog and runs away", 3);
    if (!all) {
        state.SkipWithError("espeak-ng failed");
        return;
    }
    SystemScheduler scheduler;
    for (auto _ : state) {
        auto recognition = PocketSphinxRecognition::make();
        if (!loadsOnStart) recognition->load();
        AppleSpeechEngine engine(SpeechEngineKind::appleOnDevice, recognition, scheduler);
        auto session = engine.makeSession(Locale{"en_US"}, {});
        appendInBuffers(*session, *all, true);
        const auto ended = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(session->finish({}));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - ended).count());
    }
}
BENCHMARK(PocketSphinxFirstDictationWait)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

/// From an XTest press of Right Alt to the tap's callback, p50 and p99 over 200 presses.
void XTestPressToTap(benchmark::State& state) {
    desktop::XInputKeyTap tap;
    std::mutex mutex;
    std::condition_variable seen;
    int events = 0;
    if (!tap.install([&](const desktop::KeyTapEvent&) {
            std::lock_guard lock(mutex);
            ++events;
            seen.notify_all();
        })) {
        state.SkipWithError("no X display with XInput 2.1");
        return;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::vector<double> latencies;
    for (auto _ : state) {
        for (int i = 0; i < 200; ++i) {
            for (bool down : {true, false}) {
                int before;
                {
                    std::lock_guard lock(mutex);
                    before = events;
                }
                const auto sent = std::chrono::steady_clock::now();
                xcb_test_fake_input(c, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, 108, XCB_CURRENT_TIME, root, 0, 0, 0);
                xcb_flush(c);
                std::unique_lock lock(mutex);
                seen.wait_for(lock, std::chrono::seconds(1), [&] { return events > before; });
                if (down) latencies.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - sent).count());
            }
        }
    }
    xcb_disconnect(c);
    tap.remove();
    std::sort(latencies.begin(), latencies.end());
    state.counters["p50_us"] = latencies[latencies.size() / 2];
    state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
}
BENCHMARK(XTestPressToTap)->Iterations(1)->Unit(benchmark::kMillisecond);

/// A push-to-talk release to the text in the field, with a recogniser that answers at once and
/// the real inserter on the scripted desktop.
void ReleaseToInsert(benchmark::State& state) {
    dictation::testing::Rig rig;
    for (auto _ : state) {
        state.PauseTiming();
        rig.press();
        rig.wait(1);
        state.ResumeTiming();
        rig.release();  // returns once the controller's finish has inserted
        state.PauseTiming();
        rig.wait(2);
        rig.phases();
        state.ResumeTiming();
    }
}
BENCHMARK(ReleaseToInsert)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
