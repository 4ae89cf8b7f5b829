#pragma once
// The local Parakeet model (version 3, 8-bit encoder) as a dictation engine: downloaded into the
// speech toolkit's model cache and loaded once on request, kept for the rest of the process, and
// used to transcribe a whole recording at once. It reports no partial text.
//
// At most one load runs; later callers wait for it. The engine's lock is never held across the
// download, the load or a transcription.

#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "DaxelDictation/Speech/SpeechEngine.hpp"

namespace teglo {
class AsrManager;
}

namespace daxel::dictation {

class ParakeetEngine final : public SpeechEngine, public std::enable_shared_from_this<ParakeetEngine> {
public:
    /// Shorter recordings are padded with zeros up to 1.1 s at 16 kHz.
    static constexpr std::size_t minimumInput = 17'600;
    static constexpr int decoderLayers = 2;

    static std::shared_ptr<ParakeetEngine> make();

    SpeechEngineKind kind() const override { return SpeechEngineKind::parakeet; }
    SpeechModelState modelState() override;
    void prepare(const ProgressHandler& progress) override;
    /// Throws modelNotReady unless modelState() is ready.
    std::shared_ptr<SpeechSession> makeSession(const Locale& locale, PartialHandler onPartial) override;
    /// The transcript of 16 kHz mono samples; loads the model first when only its files are present.
    std::string transcribe(std::vector<float> samples);

    /// The samples, with zeros appended up to the minimum input.
    static std::vector<float> padded(std::vector<float> samples);
    /// The folder the model files live in.
    static std::filesystem::path modelFolder();

private:
    ParakeetEngine() = default;
    std::shared_ptr<teglo::AsrManager> loadedManager(const ProgressHandler& progress);
    std::shared_ptr<teglo::AsrManager> load(const ProgressHandler& progress, uint64_t generation);

    std::mutex mutex_;
    std::shared_ptr<teglo::AsrManager> manager_;
    std::optional<std::shared_future<std::shared_ptr<teglo::AsrManager>>> loading_;
    std::optional<std::string> lastError_;
    std::optional<double> downloadProgress_;
    uint64_t loadGeneration_ = 0;
    std::mutex transcribing_;  // one transcription at a time on the recogniser
};

class ParakeetSession final : public SpeechSession {
public:
    explicit ParakeetSession(std::shared_ptr<ParakeetEngine> engine) : engine_(std::move(engine)) {}
    void append(const teglo::PCMBuffer&) override {}
    /// The empty text for an empty recording, without touching the engine.
    std::string finish(const std::vector<float>& samples) override;
    /// A transcription already running goes on.
    void cancel() override {}

private:
    std::shared_ptr<ParakeetEngine> engine_;
};

}  // namespace daxel::dictation
