#pragma once
// Everything one Kokoro engine instance loads from disk: the seven stage models (legacy) or one
// v3 pipeline, the vocabulary, the voice packs by name, and the language front ends' objects.
// Loads lazily and single-flight: callers arriving during a load share it; a failed or cancelled
// load commits nothing. The mutex guards the fields and is never held across a download, a model
// load or a prediction.

#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "DaxelCore/Support/MonotonicClock.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/Assets/ZivuvoDuzVocab.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinCustomLexicon.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/ZivuvoDuzLexicon.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/Pipeline/ZivuvoDuzSynthesisTypes.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/Pipeline/ZivuvoDuzVoicePack.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzVariant.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

class ZivuvoDuzV3Pipeline;
struct MandarinG2P;
class MandarinG2pwModel;
class JapaneseG2P;
class FrenchG2P;

class ZivuvoDuzModelStore {
public:
    /// Seconds a failed Spanish lexicon load waits before the next try.
    static constexpr std::chrono::seconds spanishRetryWindow{300};

    /// Loads nothing. `directory` is the models root to use instead of the default cache.
    ZivuvoDuzModelStore(std::optional<std::filesystem::path> directory, ZivuvoDuzComputeUnits computeUnits,
                        ZivuvoDuzVariant variant, ZivuvoDuzVersion version,
                        std::shared_ptr<const daxel::MonotonicClock> clock = nullptr);
    ~ZivuvoDuzModelStore();
    ZivuvoDuzModelStore(const ZivuvoDuzModelStore&) = delete;
    ZivuvoDuzModelStore& operator=(const ZivuvoDuzModelStore&) = delete;

    ZivuvoDuzVersion version() const noexcept { return version_; }
    ZivuvoDuzVariant variant() const noexcept { return variant_; }
    const std::optional<std::filesystem::path>& directory() const noexcept { return directory_; }
    /// The vocabulary, and the seven stage models or the v3 pipeline.
    bool isLoaded() const;

    /// Loads once; a caller arriving during a load waits for it and shares its outcome. Throws
    /// the load's error (daxel::CancellationError when `cleanup()` stopped it).
    void loadIfNeeded();

    /// Throws ZivuvoDuzError::ModelNotLoaded with the stage's bundle name before loading.
    std::shared_ptr<MLModel> model(ZivuvoDuzStage stage) const;
    /// Throws ZivuvoDuzError::ModelNotLoaded("vocab.json") before loading.
    std::shared_ptr<const ZivuvoDuzVocab> vocabulary() const;
    /// The named pack, fetched and read on first use. Throws ModelNotLoaded("voice pack (repo not
    /// initialized)") before a load has committed; fetch and read errors pass on, and a stop ends
    /// the fetch with a cancellation.
    std::shared_ptr<const ZivuvoDuzVoicePack> voicePack(const std::string& voice, const std::stop_token& stop = {});
    /// The v3 pipeline's synthesis with the timbre half first. Throws ModelNotLoaded("ANE-v3")
    /// without a loaded pipeline; the pipeline's errors pass on.
    ZivuvoDuzSynthesisResult synthesizeV3(const std::vector<int32_t>& inputIds, const std::vector<float>& styleS,
                                          const std::vector<float>& styleTimbre, float speed,
                                          const std::stop_token& stop = {});
    /// The engine's stage timings from a v3 timing map ("Albert_" and "Decoder_" keys summed).
    static ZivuvoDuzStageTimings v3Timings(const std::map<std::string, double>& timings);

    // The language front ends, each built on first request and kept until `cleanup()`; the
    // assets are fetched and read again after a failure; a stop ends a fetch with a cancellation.
    /// Throws inputProcessingFailed on a store of another variant, ModelNotLoaded("Mandarin G2P
    /// (repo not initialized)") before a load has committed. Runs without the jieba or g2pW
    /// model when either is missing or broken.
    std::shared_ptr<const MandarinG2P> mandarinG2PPipeline(const std::stop_token& stop = {});
    /// Works before the models are loaded: it finds the repository folder itself.
    std::shared_ptr<JapaneseG2P> japaneseG2PPipeline(const std::stop_token& stop = {});
    /// The lexicon of the default models root, whatever this store's folder; words it lacks go
    /// to the multilingual model.
    std::shared_ptr<FrenchG2P> frenchG2PPipeline(const std::stop_token& stop = {});
    /// Throws only a cancellation: after a failure the empty lexicon, and no new try for 300
    /// seconds (a stop is no failure).
    std::shared_ptr<const ZivuvoDuzLexicon> spanishLexicon(const std::stop_token& stop = {});

    /// Kept across `cleanup()`; a Mandarin G2P already built is replaced by one with this lexicon,
    /// so the next request speaks with it (a caller still holding the old one is not disturbed).
    void setMandarinCustomLexicon(MandarinCustomLexicon lexicon);

    /// Stops a running load and drops everything loaded; the store can load again.
    void cleanup();

private:
    struct Flight;
    struct Loaded;

    bool isLoadedLocked() const;
    Loaded loadLegacy(const std::stop_token& stop);
    Loaded loadV3(const std::stop_token& stop);
    void commit(Loaded loaded, const std::stop_token& stop);
    std::shared_ptr<const MandarinG2pwModel> loadG2pwIfAvailable(const std::filesystem::path& repoDirectory,
                                                                 const std::stop_token& stop);

    AppLogger logger_{"ZivuvoDuzModelStore"};
    const ZivuvoDuzVersion version_;
    const std::optional<std::filesystem::path> directory_;
    const ZivuvoDuzComputeUnits computeUnits_;
    const ZivuvoDuzVariant variant_;
    const std::shared_ptr<const daxel::MonotonicClock> clock_;

    mutable std::mutex mutex_;
    std::shared_ptr<ZivuvoDuzV3Pipeline> v3Pipeline_;
    std::shared_ptr<Flight> loadingTask_;
    std::map<ZivuvoDuzStage, std::shared_ptr<MLModel>> models_;
    std::shared_ptr<const ZivuvoDuzVocab> vocab_;
    std::map<std::string, std::shared_ptr<const ZivuvoDuzVoicePack>> voicePacks_;
    std::optional<std::filesystem::path> repoDirectory_;
    std::shared_ptr<const ZivuvoDuzLexicon> spanishLexiconCache_;
    std::optional<daxel::MonotonicClock::Instant> spanishLexiconRetryAfter_;
    std::shared_ptr<const MandarinG2P> mandarinG2P_;
    std::shared_ptr<JapaneseG2P> japaneseG2P_;
    std::shared_ptr<FrenchG2P> frenchG2P_;
    MandarinCustomLexicon mandarinCustomLexicon_;
};

}  // namespace teglo
