#include "TegloAudio/TTS/StyleTTS2/StyleTTS2Manager.hpp"

#include <mutex>
#include <set>

#include "TegloAudio/Shared/AudioConverter.hpp"
#include "TegloAudio/TTS/G2P/G2PModel.hpp"
#include "TegloAudio/TTS/Shared/LexiconAssetCache.hpp"
#include "TegloAudio/TTS/Shared/PhonemeChunker.hpp"
#include "TegloAudio/TTS/StyleTTS2/Assets/StyleTTS2ResourceDownloader.hpp"
#include "TegloAudio/TTS/StyleTTS2/Pipeline/Tokenizer/StyleTTS2TextCleaner.hpp"
#include "TegloAudio/TTS/StyleTTS2/StyleTTS2Error.hpp"
#include "TegloPlatform/Net/PlatformError.hpp"

namespace teglo {

namespace fs = std::filesystem;
namespace K = StyleTTS2Constants;

namespace styletts2_manager {

StyleTTS2Phonemizer::Table ordered(const WordTokenTable& table) { return {table.begin(), table.end()}; }

}  // namespace styletts2_manager

StyleTTS2Manager::StyleTTS2Manager(std::optional<fs::path> directory, MLComputeUnits computeUnits, HubCallOptions options)
    : directory_(std::move(directory)), computeUnits_(computeUnits), options_(std::move(options)) {}

std::unique_ptr<StyleTTS2Manager> StyleTTS2Manager::downloadAndCreate(std::optional<fs::path> cacheDirectory,
                                                                      MLComputeUnits computeUnits, HubCallOptions options) {
    auto manager = std::make_unique<StyleTTS2Manager>(std::move(cacheDirectory), computeUnits, std::move(options));
    manager->initialize();
    return manager;
}

std::string StyleTTS2Manager::computeUnitsName(MLComputeUnits units) {
    const auto known = name(units);
    return known ? std::string(*known) : "unknown";
}

bool StyleTTS2Manager::isAvailable() const {
    std::lock_guard lock(mutex_);
    return synthesizer_ != nullptr;
}

void StyleTTS2Manager::initialize() {
    {
        std::lock_guard lock(mutex_);
        if (synthesizer_) return;
    }
    logger_.info("StyleTTS2 phonemizer mirrors Kokoro: Misaki lexicon-cache lookup first, BART G2P CoreML for OOV. "
                 "Pass IPA directly via synthesize(ipa:...) when you have a higher-quality phonemizer.");
    auto store = std::make_shared<StyleTTS2ModelStore>(directory_, computeUnits_, options_);
    store->loadIfNeeded();
    {
        std::lock_guard lock(mutex_);
        store_ = store;
    }
    // The shared G2P model reads only the default root, so its files go there whatever root the
    // engine's models use.
    StyleTTS2ResourceDownloader::ensureG2PAssets(std::nullopt, {}, options_);
    const fs::path lexiconFolder = StyleTTS2ResourceDownloader::ensureLexiconCache(options_.token);
    G2PModel::shared().loadIfNeeded();

    std::set<std::string> allowed;
    for (const auto& [symbol, id] : StyleTTS2TextCleaner::dictionary()) allowed.insert(symbol);
    std::shared_ptr<const StyleTTS2Phonemizer> phonemizer;
    try {
        LexiconAssetCache cache;
        cache.ensureLoaded(lexiconFolder, allowed);
        const auto tables = cache.lexicons();
        logger_.info("Loaded Misaki lexicon cache: " + std::to_string(tables.word.size()) + " lower entries, " +
                     std::to_string(tables.caseSensitive.size()) + " case-sensitive entries");
        phonemizer = std::make_shared<const StyleTTS2Phonemizer>(styletts2_manager::ordered(tables.word),
                                                                 styletts2_manager::ordered(tables.caseSensitive));
    } catch (...) {
        logger_.warning("Lexicon cache load failed (" + localizedDescription(std::current_exception()) +
                        "); falling back to G2P-only path");
        phonemizer = std::make_shared<const StyleTTS2Phonemizer>(StyleTTS2Phonemizer::Table{}, StyleTTS2Phonemizer::Table{});
    }
    auto melExtractor = std::make_shared<const StyleTTS2MelExtractor>(K::melNFFT, K::melWinLength, K::melHopLength,
                                                                      K::melNMels, K::melFilterSampleRate, K::melLogMean,
                                                                      K::melLogStd, K::melLogEpsilon);
    auto synthesizer = std::make_shared<const StyleTTS2Synthesizer>(store);
    {
        std::lock_guard lock(mutex_);
        phonemizer_ = std::move(phonemizer);
        melExtractor_ = std::move(melExtractor);
        synthesizer_ = std::move(synthesizer);
    }
    logger_.info("StyleTTS2 ready (compute units: " + computeUnitsName(computeUnits_) + ")");
}

StyleTTS2Manager::Parts StyleTTS2Manager::parts() const {
    std::lock_guard lock(mutex_);
    return {phonemizer_, melExtractor_, synthesizer_};
}

std::shared_ptr<const StyleTTS2MelExtractor> StyleTTS2Manager::requireMelExtractor() const {
    auto extractor = parts().melExtractor;
    if (!extractor) throw StyleTTS2Error::notInitialized();
    return extractor;
}

std::shared_ptr<const StyleTTS2Synthesizer> StyleTTS2Manager::requireSynthesizer() const {
    auto synthesizer = parts().synthesizer;
    if (!synthesizer) throw StyleTTS2Error::notInitialized();
    return synthesizer;
}

std::vector<float> StyleTTS2Manager::loadReferenceAudio(const fs::path& url) {
    try {
        const AudioConverter converter(AudioFormat::standard(static_cast<double>(K::sampleRate), 1), false);
        return converter.resampleAudioFile(url.string());
    } catch (...) {
        throw StyleTTS2Error::unsupportedReferenceAudio(localizedDescription(std::current_exception()));
    }
}

StyleTTS2MelExtractor::Result StyleTTS2Manager::framedReferenceMel(const StyleTTS2MelExtractor& extractor,
                                                                   const fs::path& url) const {
    auto mel = extractor.compute(loadReferenceAudio(url));
    if (mel.frames < 1)
        throw StyleTTS2Error::unsupportedReferenceAudio("reference audio at " + url.filename().string() +
                                                        " yielded 0 mel frames");
    return mel;
}

std::vector<float> StyleTTS2Manager::speakOnce(std::vector<int32_t> ids, const fs::path& referenceAudioURL, float alpha,
                                               float beta, uint64_t noiseSeed) {
    const auto current = parts();
    if (!current.melExtractor || !current.synthesizer) throw StyleTTS2Error::notInitialized();
    const auto mel = framedReferenceMel(*current.melExtractor, referenceAudioURL);
    return current.synthesizer->synthesize(ids, mel.mel, mel.frames, alpha, beta, noiseSeed);
}

std::vector<float> StyleTTS2Manager::synthesize(std::string_view text, const fs::path& referenceAudioURL, float alpha,
                                                float beta, uint64_t noiseSeed) {
    const auto phonemizer = parts().phonemizer;
    if (!phonemizer) throw StyleTTS2Error::notInitialized();
    const std::string phonemes = phonemizer->phonemize(text);
    const auto pieces = PhonemeChunker::chunk(phonemes, static_cast<int>(K::maxPhonemeChunkChars),
                                              PhonemeChunker::defaultBoundaryPunctuation(), false);
    // One piece or none: the whole string goes, untrimmed.
    if (pieces.size() < 2)
        return speakOnce(StyleTTS2TextCleaner::encode(phonemes, true), referenceAudioURL, alpha, beta, noiseSeed);

    const auto mel = framedReferenceMel(*requireMelExtractor(), referenceAudioURL);
    std::vector<float> samples;
    for (const auto& piece : pieces) {
        const auto ids = StyleTTS2TextCleaner::encode(piece, true);
        const auto chunk = requireSynthesizer()->synthesize(ids, mel.mel, mel.frames, alpha, beta, noiseSeed);
        samples.insert(samples.end(), chunk.begin(), chunk.end());
    }
    return samples;
}

std::vector<float> StyleTTS2Manager::synthesizeIPA(std::string_view ipa, const fs::path& referenceAudioURL, float alpha,
                                                   float beta, uint64_t noiseSeed) {
    return speakOnce(StyleTTS2TextCleaner::encode(ipa, true), referenceAudioURL, alpha, beta, noiseSeed);
}

std::vector<float> StyleTTS2Manager::synthesize(const std::vector<int32_t>& tokenIds, const fs::path& referenceAudioURL,
                                                float alpha, float beta, uint64_t noiseSeed) {
    return speakOnce(tokenIds, referenceAudioURL, alpha, beta, noiseSeed);
}

std::vector<float> StyleTTS2Manager::synthesize(const std::vector<int32_t>& tokenIds, const std::vector<float>& referenceMel,
                                                int64_t referenceMelFrames, float alpha, float beta, uint64_t noiseSeed) {
    return requireSynthesizer()->synthesize(tokenIds, referenceMel, referenceMelFrames, alpha, beta, noiseSeed);
}

StyleTTS2MelExtractor::Result StyleTTS2Manager::referenceMel(const fs::path& from) {
    const auto extractor = requireMelExtractor();
    return extractor->compute(loadReferenceAudio(from));
}

void StyleTTS2Manager::cleanup() {
    std::shared_ptr<StyleTTS2ModelStore> store;
    {
        std::lock_guard lock(mutex_);
        store = store_;
    }
    if (store) store->unload();
    std::lock_guard lock(mutex_);
    store_.reset();
    phonemizer_.reset();
    melExtractor_.reset();
    synthesizer_.reset();
}

}  // namespace teglo
