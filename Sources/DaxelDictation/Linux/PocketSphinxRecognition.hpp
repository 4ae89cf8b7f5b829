#pragma once
// The system recogniser on Linux: pocketsphinx with its US English model, for English locales,
// always authorised. The decoder (some 80 MB) is loaded on first use, on a thread of its own, and
// serves one recognition at a time. A task starts at once, before the decoder has loaded: its
// append only converts the buffer to 16 kHz mono 16-bit samples and queues them, and a decoding
// thread of its own, once the decoder is there, feeds it everything queued so far and what
// follows, reports each changed hypothesis as the partial transcript and, once the audio has
// ended, the final one. So the first dictation hears every word said while the model loads.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "DaxelDictation/Speech/SpeechRecognition.hpp"

namespace daxel::dictation {

class PocketSphinxRecognition final : public SpeechRecognition, public std::enable_shared_from_this<PocketSphinxRecognition> {
public:
    /// The model folder the package installs ("en-us/en-us", "en-us/en-us.lm.bin", "en-us/cmudict-en-us.dict").
    static std::filesystem::path defaultModelDirectory();
    static std::shared_ptr<PocketSphinxRecognition> make(std::filesystem::path modelDirectory = defaultModelDirectory());
    ~PocketSphinxRecognition() override;

    bool isAuthorized() override { return true; }
    bool requestAuthorization() override { return true; }
    /// A recogniser for English locales; none for others.
    std::shared_ptr<SpeechRecognizer> recognizer(const Locale& locale) override;

    /// Loads the decoder when it is not loaded yet, waiting for it; false when the model cannot
    /// be loaded.
    bool load();
    /// Starts loading the decoder on a thread of its own unless it is loaded or loading.
    void preload();
    /// Whether a recognition can start: the decoder is loaded, or (not tried yet) the model's
    /// files are there; after a failed load, loading again now answers.
    bool isAvailable();

    struct Decoder;
    using LoadedHandler = std::function<void(std::shared_ptr<Decoder>)>;
    /// Calls `then` with the decoder once it has loaded (at once when it has), or with none when
    /// the model cannot be loaded; starts loading when nothing is loading. `then` runs on the
    /// loading thread or the caller's and must return promptly.
    void whenLoaded(LoadedHandler then);
    /// The decoder, loaded on first use (waiting for it); none when the model cannot be loaded.
    std::shared_ptr<Decoder> loadedDecoder();

private:
    explicit PocketSphinxRecognition(std::filesystem::path modelDirectory) : modelDirectory_(std::move(modelDirectory)) {}

    void startLoadingLocked();

    const std::filesystem::path modelDirectory_;
    std::mutex loadMutex_;  // held while loading
    std::mutex stateMutex_;
    std::shared_ptr<Decoder> decoder_;
    bool failed_ = false;
    bool loading_ = false;
    std::vector<LoadedHandler> waiting_;
    std::jthread loader_;
};

}  // namespace daxel::dictation
