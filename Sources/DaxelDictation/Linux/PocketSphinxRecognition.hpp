#pragma once
// The system recogniser on Linux: pocketsphinx with its US English model, for English locales,
// always authorised. The decoder is loaded once, on first use, and serves one recognition at a
// time. A task's append only converts the buffer to 16 kHz mono 16-bit samples and queues them;
// a decoding thread of its own feeds the decoder, reports each changed hypothesis as the partial
// transcript and, once the audio has ended, the final one.

#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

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

    /// Loads the decoder when it is not loaded yet; false when the model cannot be loaded.
    bool load();
    /// Starts loading the decoder on a thread of its own, so the first dictation need not wait
    /// for it.
    void preload();

    struct Decoder;
    /// The decoder, loaded on first use; none when the model cannot be loaded.
    std::shared_ptr<Decoder> loadedDecoder();

private:
    explicit PocketSphinxRecognition(std::filesystem::path modelDirectory) : modelDirectory_(std::move(modelDirectory)) {}

    const std::filesystem::path modelDirectory_;
    std::mutex loadMutex_;
    std::shared_ptr<Decoder> decoder_;
    std::jthread preloading_;
};

}  // namespace daxel::dictation
