#include "TegloAudio/TTS/Morvane/MorvaneManager.hpp"

#include <mutex>
#include <set>
#include <string>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/TTS/G2P/G2PModel.hpp"
#include "TegloAudio/TTS/Morvane/MorvaneError.hpp"
#include "TegloAudio/TTS/Morvane/Pipeline/MorvaneSymbols.hpp"
#include "TegloAudio/TTS/Shared/LexiconAssetCache.hpp"
#include "TegloAudio/TTS/Shared/PhonemeChunker.hpp"
#include "TegloAudio/TTS/StyleTTS2/Assets/StyleTTS2ResourceDownloader.hpp"
#include "TegloAudio/TTS/StyleTTS2/StyleTTS2Manager.hpp"
#include "TegloPlatform/Net/PlatformError.hpp"

namespace teglo {

namespace fs = std::filesystem;
namespace Text = daxel::Text;

MorvaneManager::MorvaneManager(MorvaneVariant variant, std::optional<fs::path> directory, MLComputeUnits computeUnits,
                               float noiseScale, float speed, HubCallOptions options)
    : variant_(variant),
      directory_(std::move(directory)),
      computeUnits_(computeUnits),
      noiseScale_(noiseScale),
      speed_(speed),
      options_(std::move(options)) {}

std::unique_ptr<MorvaneManager> MorvaneManager::downloadAndCreate(MorvaneVariant variant, std::optional<fs::path> directory,
                                                                  MLComputeUnits computeUnits, HubCallOptions options) {
    auto manager = std::make_unique<MorvaneManager>(variant, std::move(directory), computeUnits,
                                                    MorvaneConstants::defaultNoiseScale, MorvaneConstants::defaultSpeed,
                                                    std::move(options));
    manager->initialize();
    return manager;
}

bool MorvaneManager::isAvailable() const {
    std::lock_guard lock(mutex_);
    return synthesizer_.has_value();
}

void MorvaneManager::initialize() {
    {
        std::lock_guard lock(mutex_);
        if (synthesizer_) return;
    }
    auto store = std::make_shared<MorvaneModelStore>(variant_, directory_, computeUnits_, options_);
    store->loadIfNeeded();
    {
        std::lock_guard lock(mutex_);
        store_ = store;
        synthesizer_.emplace(store, variant_);
    }
    // From here on IPA input can be spoken; the English front end is a bonus.
    std::shared_ptr<const StyleTTS2Phonemizer> phonemizer;
    try {
        // Into the default root, the only one the shared G2P model reads.
        StyleTTS2ResourceDownloader::ensureG2PAssets(std::nullopt, {}, options_);
        const fs::path lexiconFolder = StyleTTS2ResourceDownloader::ensureLexiconCache(options_.token);
        G2PModel::shared().loadIfNeeded();
        std::set<std::string> allowed;
        for (char32_t scalar : MorvaneSymbols::symbols()) {
            std::string one;
            Text::appendCodePoint(one, scalar);
            allowed.insert(std::move(one));
        }
        LexiconAssetCache cache;
        cache.ensureLoaded(lexiconFolder, allowed);
        const auto tables = cache.lexicons();
        phonemizer = std::make_shared<const StyleTTS2Phonemizer>(StyleTTS2Phonemizer::Table(tables.word.begin(), tables.word.end()),
                                                                 StyleTTS2Phonemizer::Table(tables.caseSensitive.begin(),
                                                                                            tables.caseSensitive.end()));
        logger_.info("Morvane " + std::string(rawValue(variant_)) + " ready \u2014 lexicon " +
                     std::to_string(tables.word.size()) + " entries, compute " +
                     StyleTTS2Manager::computeUnitsName(computeUnits_));
    } catch (...) {
        const std::string description = localizedDescription(std::current_exception());
        logger_.warning("English frontend load failed (" + description +
                        "); text synthesis unavailable, use synthesize(ipa:). Detail: " + description);
        phonemizer = std::make_shared<const StyleTTS2Phonemizer>(StyleTTS2Phonemizer::Table{}, StyleTTS2Phonemizer::Table{});
    }
    std::lock_guard lock(mutex_);
    phonemizer_ = std::move(phonemizer);
}

std::vector<float> MorvaneManager::synthesize(std::string_view text, uint64_t noiseSeed) {
    std::shared_ptr<const StyleTTS2Phonemizer> phonemizer;
    {
        std::lock_guard lock(mutex_);
        phonemizer = phonemizer_;
    }
    if (!phonemizer) throw MorvaneError::notInitialized();
    std::string phonemes;
    try {
        phonemes = phonemizer->phonemize(text);
    } catch (...) {
        throw MorvaneError::phonemizationFailed(localizedDescription(std::current_exception()));
    }
    return synthesizeIPA(phonemes, noiseSeed);
}

std::vector<float> MorvaneManager::synthesizeIPA(std::string_view ipa, uint64_t noiseSeed) {
    std::optional<MorvaneSynthesizer> synthesizer;
    {
        std::lock_guard lock(mutex_);
        synthesizer = synthesizer_;
    }
    if (!synthesizer) throw MorvaneError::notInitialized();
    const auto chunks = PhonemeChunker::chunk(ipa, static_cast<int>(MorvaneConstants::maxPhonemeChunkChars),
                                              PhonemeChunker::defaultBoundaryPunctuation(), false);
    if (chunks.empty()) throw MorvaneError::inputProcessingFailed("no speakable phonemes in input");
    std::vector<float> samples;
    for (size_t i = 0; i < chunks.size(); ++i) {
        const auto ids = MorvaneSymbols::intersperse(MorvaneSymbols::sequence(chunks[i]));
        if (ids.size() < 2) continue;
        // The chunk before decides the silence, even when it was itself skipped.
        if (i > 0) samples.insert(samples.end(), static_cast<size_t>(pauseSamples(chunks[i - 1])), 0.0f);
        const auto chunk = synthesizer->synthesize(ids, noiseScale_, speed_, noiseSeed + i);
        samples.insert(samples.end(), chunk.begin(), chunk.end());
    }
    if (samples.empty()) throw MorvaneError::inputProcessingFailed("synthesis produced no audio");
    return samples;
}

int64_t MorvaneManager::pauseSamples(std::string_view afterChunk) {
    const auto first = afterChunk.find_first_not_of(" \t");
    if (first == std::string_view::npos) return 1920;
    const auto trimmed = afterChunk.substr(first, afterChunk.find_last_not_of(" \t") - first + 1);
    switch (trimmed.back()) {
        case '?': return 6720;
        case '!': return 5760;
        case '.': return 5280;
        case ';': return 3840;
        case ':': return 3120;
        case ',': return 2160;
        default: return 1920;
    }
}

void MorvaneManager::cleanup() {
    std::shared_ptr<MorvaneModelStore> store;
    {
        std::lock_guard lock(mutex_);
        store = store_;
    }
    if (store) store->unload();
    std::lock_guard lock(mutex_);
    store_.reset();
    synthesizer_.reset();
    phonemizer_.reset();
}

}  // namespace teglo
