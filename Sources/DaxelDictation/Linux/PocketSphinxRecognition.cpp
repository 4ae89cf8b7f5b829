#include "DaxelDictation/Linux/PocketSphinxRecognition.hpp"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <optional>
#include <thread>
#include <vector>

#include "DaxelDictation/Audio/MicrophoneRecorder.hpp"
#include "TegloPlatform/Audio/PCMConverter.hpp"

namespace daxel::dictation {

/// The loaded decoder; one utterance at a time.
struct PocketSphinxRecognition::Decoder {
    std::mutex busy;
    ps_decoder_t* decoder = nullptr;
    cmd_ln_t* config = nullptr;
    ~Decoder() {
        if (decoder) ps_free(decoder);
        if (config) cmd_ln_free_r(config);
    }
};

namespace {

using Decoder = PocketSphinxRecognition::Decoder;

/// What the decoding thread works on; shared with it, so the task may go away on any thread.
struct SphinxState {
    RecognitionResultHandler handler;
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::vector<int16_t>> queue;
    bool ended = false;
    bool cancelled = false;
    /// Set once the load has answered; `decoder` is none when the model could not be loaded.
    bool loaded = false;
    std::shared_ptr<Decoder> decoder;

    void arrive(std::shared_ptr<Decoder> loadedDecoder) {
        {
            std::lock_guard lock(mutex);
            decoder = std::move(loadedDecoder);
            loaded = true;
        }
        ready.notify_one();
    }

    /// Waits for the decoder (the audio queues meanwhile), then decodes.
    void run() {
        {
            std::unique_lock lock(mutex);
            ready.wait(lock, [&] { return cancelled || loaded; });
            if (cancelled) return;
            if (!decoder) {
                lock.unlock();
                handler(std::nullopt, std::string("The speech model could not be loaded."));
                return;
            }
        }
        decode();
    }

    void report(const SpeechRecognitionResult& result) {
        {
            std::lock_guard lock(mutex);
            if (cancelled) return;
        }
        handler(result, std::nullopt);
    }

    void decode() {
        std::lock_guard busy(decoder->busy);
        ps_decoder_t* ps = decoder->decoder;
        if (ps_start_utt(ps) < 0) {
            handler(std::nullopt, std::string("The recogniser could not start."));
            return;
        }
        std::string last;
        for (;;) {
            std::vector<int16_t> chunk;
            bool done;
            {
                std::unique_lock lock(mutex);
                ready.wait(lock, [&] { return cancelled || ended || !queue.empty(); });
                if (cancelled) break;
                done = ended && queue.size() <= 1;
                if (!queue.empty()) {
                    chunk = std::move(queue.front());
                    queue.pop_front();
                }
            }
            if (!chunk.empty()) {
                ps_process_raw(ps, chunk.data(), chunk.size(), FALSE, FALSE);
                int32 score = 0;
                const char* hyp = ps_get_hyp(ps, &score);
                const std::string text = hyp ? hyp : "";
                if (text != last) {
                    last = text;
                    report({text, false});
                }
            }
            if (done) {
                ps_end_utt(ps);
                int32 score = 0;
                const char* hyp = ps_get_hyp(ps, &score);
                report({hyp ? hyp : "", true});
                return;
            }
        }
        ps_end_utt(ps);
    }
};

class SphinxTask final : public SpeechRecognitionTask {
public:
    SphinxTask(PocketSphinxRecognition& owner, RecognitionResultHandler handler) : state_(std::make_shared<SphinxState>()) {
        state_->handler = std::move(handler);
        thread_ = std::thread([state = state_] { state->run(); });
        owner.whenLoaded([weak = std::weak_ptr<SphinxState>(state_)](std::shared_ptr<Decoder> decoder) {
            if (auto state = weak.lock()) state->arrive(std::move(decoder));
        });
    }
    ~SphinxTask() override {
        cancel();
        // Dropped from its own handler, the thread ends by itself after it.
        if (thread_.joinable()) thread_.detach();
    }

    void append(const teglo::PCMBuffer& buffer) override {
        std::vector<int16_t> samples = convert(buffer);
        if (samples.empty()) return;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->ended) return;
            state_->queue.push_back(std::move(samples));
        }
        state_->ready.notify_one();
    }

    void endAudio() override {
        {
            std::lock_guard lock(state_->mutex);
            state_->ended = true;
        }
        state_->ready.notify_one();
    }

    void cancel() override {
        {
            std::lock_guard lock(state_->mutex);
            state_->cancelled = true;
        }
        state_->ready.notify_one();
        if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    }

private:
    /// 16 kHz mono 16-bit samples of a raw buffer; on the capture thread.
    std::vector<int16_t> convert(const teglo::PCMBuffer& buffer) {
        const teglo::AudioFormat target = teglo::AudioFormat::standard(16000, 1);
        if (!converter_ || converter_->inputFormat() != buffer.format()) converter_ = teglo::PCMConverter::make(buffer.format(), target);
        if (!converter_) return {};
        const auto output = MicrophoneRecorder::convert(*converter_, buffer);
        if (!output) return {};
        const float* data = output->floatChannelData(0);
        std::vector<int16_t> out(output->frameLength());
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<int16_t>(std::lround(std::clamp(data[i], -1.0f, 1.0f) * 32767.0f));
        return out;
    }

    std::shared_ptr<SphinxState> state_;
    std::unique_ptr<teglo::PCMConverter> converter_;  // capture thread only
    std::thread thread_;
};

class SphinxRecognizer final : public SpeechRecognizer {
public:
    SphinxRecognizer(std::shared_ptr<PocketSphinxRecognition> owner) : owner_(std::move(owner)) {}
    bool isAvailable() override { return owner_->isAvailable(); }
    bool supportsOnDeviceRecognition() override { return true; }
    std::unique_ptr<SpeechRecognitionTask> start(RecognitionResultHandler handler) override;

private:
    std::shared_ptr<PocketSphinxRecognition> owner_;
};

}  // namespace

std::filesystem::path PocketSphinxRecognition::defaultModelDirectory() { return DAXEL_POCKETSPHINX_MODELDIR; }

std::shared_ptr<PocketSphinxRecognition> PocketSphinxRecognition::make(std::filesystem::path modelDirectory) {
    return std::shared_ptr<PocketSphinxRecognition>(new PocketSphinxRecognition(std::move(modelDirectory)));
}

PocketSphinxRecognition::~PocketSphinxRecognition() {
    if (loader_.joinable()) loader_.join();
}

void PocketSphinxRecognition::preload() {
    std::lock_guard lock(stateMutex_);
    if (!decoder_) startLoadingLocked();
}

void PocketSphinxRecognition::whenLoaded(LoadedHandler then) {
    std::shared_ptr<Decoder> decoder;
    {
        std::lock_guard lock(stateMutex_);
        if (!decoder_) {
            waiting_.push_back(std::move(then));
            startLoadingLocked();
            return;
        }
        decoder = decoder_;
    }
    then(std::move(decoder));
}

void PocketSphinxRecognition::startLoadingLocked() {
    if (loading_) return;
    loading_ = true;
    // A thread left from an earlier attempt has answered its waiters (or is about to): it ends
    // without the state lock.
    if (loader_.joinable()) loader_.join();
    loader_ = std::jthread([this] {
        auto decoder = loadedDecoder();
        std::vector<LoadedHandler> waiting;
        {
            std::lock_guard lock(stateMutex_);
            loading_ = false;
            waiting.swap(waiting_);
        }
        for (auto& then : waiting) then(decoder);
    });
}

bool PocketSphinxRecognition::isAvailable() {
    {
        std::lock_guard lock(stateMutex_);
        if (decoder_) return true;
        if (!failed_) {
            const auto folder = modelDirectory_ / "en-us";
            std::error_code ec;
            for (const char* name : {"en-us", "en-us.lm.bin", "cmudict-en-us.dict"})
                if (!std::filesystem::exists(folder / name, ec)) return false;
            return true;
        }
    }
    return load();
}

bool PocketSphinxRecognition::load() { return loadedDecoder() != nullptr; }

std::shared_ptr<PocketSphinxRecognition::Decoder> PocketSphinxRecognition::loadedDecoder() {
    {
        std::lock_guard lock(stateMutex_);
        if (decoder_) return decoder_;
    }
    std::lock_guard loading(loadMutex_);
    {
        std::lock_guard lock(stateMutex_);
        if (decoder_) return decoder_;
    }
    const auto folder = modelDirectory_ / "en-us";
    const std::string hmm = (folder / "en-us").string(), lm = (folder / "en-us.lm.bin").string(),
                      dict = (folder / "cmudict-en-us.dict").string();
    err_set_logfp(nullptr);  // the decoder's log goes nowhere
    auto decoder = std::make_shared<Decoder>();
    decoder->config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-lm", lm.c_str(), "-dict", dict.c_str(),
                                  "-logfn", "/dev/null", nullptr);
    if (decoder->config) decoder->decoder = ps_init(decoder->config);
    std::lock_guard lock(stateMutex_);
    failed_ = !decoder->decoder;
    if (!failed_) decoder_ = std::move(decoder);
    return decoder_;
}

std::shared_ptr<SpeechRecognizer> PocketSphinxRecognition::recognizer(const Locale& locale) {
    if (locale.languageCode() != "en") return nullptr;
    return std::make_shared<SphinxRecognizer>(shared_from_this());
}

std::unique_ptr<SpeechRecognitionTask> SphinxRecognizer::start(RecognitionResultHandler handler) {
    return std::make_unique<SphinxTask>(*owner_, std::move(handler));
}

}  // namespace daxel::dictation
