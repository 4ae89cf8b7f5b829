#include "TegloAudio/TTS/Supertonic3/Supertonic3Manager.hpp"

#include <cmath>

#include "DaxelCore/Support/Coding.hpp"
#include "TegloAudio/TTS/Supertonic3/Pipeline/Preprocess/Supertonic3TextChunker.hpp"
#include "TegloAudio/TTS/Supertonic3/Supertonic3Error.hpp"
#include "TegloPlatform/Files/FileManager.hpp"
#include "TegloPlatform/Net/PlatformError.hpp"

namespace teglo {

Supertonic3Manager::Supertonic3Manager(std::optional<std::filesystem::path> directory, MLComputeUnits computeUnits,
                                       Supertonic3VectorEstimator vectorEstimator, HubCallOptions options)
    : directory_(std::move(directory)),
      computeUnits_(computeUnits),
      vectorEstimatorOption_(std::move(vectorEstimator)),
      options_(std::move(options)) {}

std::unique_ptr<Supertonic3Manager> Supertonic3Manager::downloadAndCreate(std::optional<std::filesystem::path> cacheDirectory,
                                                                          MLComputeUnits computeUnits,
                                                                          Supertonic3VectorEstimator vectorEstimator,
                                                                          HubCallOptions options) {
    auto manager = std::make_unique<Supertonic3Manager>(std::move(cacheDirectory), computeUnits, std::move(vectorEstimator),
                                                        std::move(options));
    manager->initialize();
    return manager;
}

void Supertonic3Manager::initialize() {
    {
        std::lock_guard lock(mutex_);
        if (synthesizer_) return;
    }
    auto store = std::make_shared<Supertonic3ModelStore>(directory_, computeUnits_, vectorEstimatorOption_, options_);
    store->loadIfNeeded();
    std::vector<int64_t> indexer;
    try {
        const auto url = store->unicodeIndexerURL();
        try {
            indexer = daxel::decodeFromString<std::vector<int64_t>>(FileManager::contents(url));
        } catch (...) {
            throw Supertonic3Error::unicodeIndexerLoadFailed(localizedDescription(std::current_exception()));
        }
    } catch (...) {
        store->unload();
        throw;
    }
    {
        std::lock_guard lock(mutex_);
        store_ = store;
        synthesizer_ = Supertonic3Synthesizer{AppLogger("Supertonic3Synthesizer"), store,
                                              Supertonic3UnicodeProcessor{std::move(indexer)}};
    }
    logger_.info("Supertonic-3 ready (compute units: " + std::string(name(computeUnits_).value_or("unknown")) + ")");
}

bool Supertonic3Manager::isAvailable() const {
    std::lock_guard lock(mutex_);
    return synthesizer_.has_value();
}

Supertonic3Manager::Synthesis Supertonic3Manager::synthesize(const std::string& text, const std::string& language,
                                                             const Supertonic3VoiceStyle& style, int64_t totalSteps,
                                                             float speed, float silenceDuration) {
    std::optional<Supertonic3Synthesizer> synthesizer;
    {
        std::lock_guard lock(mutex_);
        synthesizer = synthesizer_;
    }
    if (!synthesizer) throw Supertonic3Error::notInitialized();
    if (totalSteps < 0)
        throw Supertonic3Error::inferenceFailed("synthesize", "totalSteps must not be negative (got " +
                                                                  std::to_string(totalSteps) + ")");
    if (!std::isfinite(silenceDuration))
        throw Supertonic3Error::inferenceFailed("synthesize", "silenceDuration must be finite");

    namespace K = Supertonic3Constants;
    const int64_t maxLen = K::cjkLanguages().contains(language) ? K::maxChunkLengthCJK : K::maxChunkLengthLatin;
    const auto chunks = Supertonic3TextChunker::chunk(text, maxLen);
    if (chunks.empty()) throw Supertonic3Error::emptyText();

    const float silenceSamples = silenceDuration * static_cast<float>(synthesizer->store->config().ae.sampleRate);
    if (silenceSamples > static_cast<float>(Supertonic3Synthesizer::largestSampleCount))
        throw Supertonic3Error::inferenceFailed("synthesize", "silenceDuration asks for more than " +
                                                                  std::to_string(Supertonic3Synthesizer::largestSampleCount) +
                                                                  " samples");
    // A negative silence joins the chunks directly, however large it is.
    const std::vector<float> silence(silenceSamples > 0 ? static_cast<std::size_t>(silenceSamples) : 0, 0.0f);

    auto first = synthesizer->infer(chunks.front(), language, style, totalSteps, speed);
    Synthesis out{std::move(first.samples), first.duration};
    for (std::size_t i = 1; i < chunks.size(); ++i) {
        const auto next = synthesizer->infer(chunks[i], language, style, totalSteps, speed);
        out.samples.insert(out.samples.end(), silence.begin(), silence.end());
        out.samples.insert(out.samples.end(), next.samples.begin(), next.samples.end());
        out.duration += silenceDuration + next.duration;
    }
    return out;
}

void Supertonic3Manager::cleanup() {
    std::shared_ptr<Supertonic3ModelStore> store;
    {
        std::lock_guard lock(mutex_);
        store = std::move(store_);
        store_.reset();
        synthesizer_.reset();
    }
    if (store) store->unload();
}

}  // namespace teglo
