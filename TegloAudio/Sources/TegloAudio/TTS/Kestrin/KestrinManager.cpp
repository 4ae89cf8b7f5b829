#include "TegloAudio/TTS/Kestrin/KestrinManager.hpp"

#include <set>

#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/TTS/G2P/G2PModel.hpp"
#include "TegloAudio/TTS/Kestrin/KestrinError.hpp"
#include "TegloAudio/TTS/Kestrin/Pipeline/KestrinSynthesizer.hpp"
#include "TegloAudio/TTS/Shared/EnglishTextNormalizer.hpp"
#include "TegloAudio/TTS/Shared/PhonemeChunker.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/Assets/ZivuvoDuzResourceDownloader.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzError.hpp"
#include "TegloPlatform/Net/PlatformError.hpp"

namespace teglo {

namespace fs = std::filesystem;

namespace {

/// The flap "ɾ" as "T" and the glottal stop "ʔ" as "t"; every other byte as it is.
std::string withStopsAsLetters(std::string_view phonemes) {
    std::string out;
    out.reserve(phonemes.size());
    for (std::size_t at = 0; at < phonemes.size();) {
        const std::size_t start = at;
        const char32_t scalar = daxel::Text::decodeCodePoint(phonemes, at);
        if (scalar == 0x027E) out += 'T';
        else if (scalar == 0x0294) out += 't';
        else out.append(phonemes.substr(start, at - start));
    }
    return out;
}

std::vector<std::string> chunksOf(const std::string& phonemes) {
    return PhonemeChunker::chunk(phonemes, static_cast<int>(KestrinConstants::maxPhonemeLength),
                                 PhonemeChunker::defaultBoundaryPunctuation(), true);
}

char32_t firstScalar(std::string_view character) {
    std::size_t offset = 0;
    return daxel::Text::decodeCodePoint(character, offset);
}

}  // namespace

KestrinManager::KestrinManager(KestrinVariant variant, std::optional<fs::path> directory, MLComputeUnits computeUnits)
    : logger_(AppLogger::defaultSubsystem(), "KestrinManager"),
      store_(std::make_shared<KestrinModelStore>(variant, std::move(directory), computeUnits)) {}

void KestrinManager::initialize(const HubCallOptions& options) {
    store_->loadIfNeeded(options);
    {
        std::lock_guard lock(mutex_);
        if (englishFrontendReady_) return;
    }
    ZivuvoDuzResourceDownloader::ensureG2PAssets(std::nullopt, {}, options);
    G2PModel::shared().loadIfNeeded();
    ZivuvoDuzResourceDownloader::ensureEnglishLexicon(std::nullopt, options.token);
    std::lock_guard lock(mutex_);
    englishFrontendReady_ = true;
}

bool KestrinManager::isAvailable() const {
    try {
        store_->models();
        return true;
    } catch (const KestrinError&) {
        return false;
    }
}

std::vector<std::string> KestrinManager::sentences(std::string_view text) {
    std::vector<std::string> found;
    std::string current;
    std::string_view previous;
    bool skippingWhiteSpace = false;
    const auto end = [&] {
        found.push_back(std::move(current));
        current.clear();
        previous = {};
        skippingWhiteSpace = true;
    };
    for (const std::string_view character : daxel::Text::graphemes(text)) {
        const char32_t first = firstScalar(character);
        if (skippingWhiteSpace) {
            if (daxel::Text::isWhiteSpace(first)) continue;
            skippingWhiteSpace = false;
        }
        if (daxel::Text::isLineBreak(first)) {
            end();
            continue;
        }
        if (daxel::Text::isWhiteSpace(first) && (previous == "." || previous == "!" || previous == "?" || previous == "\u2026")) {
            end();
            continue;
        }
        current += character;
        previous = character;
    }
    found.push_back(std::move(current));

    std::vector<std::string> out;
    for (const auto& sentence : found) {
        const auto trimmed = daxel::Text::trimmingSpacesAndTabs(sentence);
        if (!trimmed.empty()) out.emplace_back(trimmed);
    }
    return out;
}

std::string KestrinManager::frontEndPhonemes(const std::string& text, const std::stop_token& stop) {
    {
        std::lock_guard lock(mutex_);
        if (!englishFrontendReady_) throw KestrinError::notInitialized();
    }
    const auto phonemizer = ensureEnglishPhonemizer(stop);
    const std::string normalized = EnglishTextNormalizer::normalizeForFrontend(text);
    const std::string phonemes =
        phonemizer.phonemize(normalized, [](const std::string& word) { return G2PModel::shared().phonemize(word); });
    return withStopsAsLetters(phonemes);
}

std::vector<float> KestrinManager::synthesize(const std::string& text, float speed, uint64_t noiseSeed,
                                              const std::stop_token& stop) {
    std::vector<std::string> chunks;
    for (const auto& sentence : sentences(text))
        for (auto& piece : chunksOf(frontEndPhonemes(sentence, stop))) chunks.push_back(std::move(piece));
    return synthesize(chunks, speed, noiseSeed, stop);
}

std::vector<float> KestrinManager::synthesizeFromPhonemes(const std::string& phonemes, float speed, uint64_t noiseSeed,
                                                          const std::stop_token& stop) {
    return synthesize(chunksOf(phonemes), speed, noiseSeed, stop);
}

std::string KestrinManager::phonemes(const std::string& text) { return frontEndPhonemes(text); }

std::vector<float> KestrinManager::synthesize(const std::vector<std::string>& chunks, float speed, uint64_t noiseSeed,
                                              const std::stop_token& stop) {
    const auto models = store_->models();
    const auto vocabulary = store_->vocabulary();
    std::vector<float> output;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        daxel::checkCancellation(stop);
        const auto ids = vocabulary->encode(chunks[i]);
        if (ids.size() < 3) continue;
        const auto samples =
            KestrinSynthesizer::synthesize(ids, speed, noiseSeed + static_cast<uint64_t>(i), *models.text, *models.acoustic);
        output.insert(output.end(), samples.begin(), samples.end());
    }
    if (output.empty()) throw KestrinError::inputProcessingFailed("no speakable phonemes in input");
    return output;
}

ZivuvoDuzEnglishPhonemizer KestrinManager::ensureEnglishPhonemizer(const std::stop_token& stop) {
    {
        std::lock_guard lock(mutex_);
        if (englishPhonemizer_) return *englishPhonemizer_;
    }
    const auto warn = [this](const std::exception_ptr& error) {
        logger_.warning("English lexicon unavailable (" + localizedDescription(error) + "); using BART G2P only");
    };
    std::shared_ptr<const ZivuvoDuzVocab> vocabulary;
    try {
        vocabulary = store_->vocabulary();
    } catch (...) {
        warn(std::current_exception());
        return ZivuvoDuzEnglishPhonemizer({}, {}, {}, {});
    }
    std::set<std::string, std::less<>> allowedPunctuation;
    std::set<std::string> tokens;
    for (const auto& [key, id] : vocabulary->map()) {
        tokens.insert(key);
        const char32_t first = firstScalar(key);
        if (!daxel::Text::isAlphabetic(first) && !daxel::Text::isNumeric(first) && !daxel::Text::isWhiteSpace(first))
            allowedPunctuation.insert(key);
    }
    const auto lexiconFile = ZivuvoDuzResourceDownloader::ensureEnglishLexicon(std::nullopt, stop);
    if (!lexiconFile) return ZivuvoDuzEnglishPhonemizer({}, {}, {}, allowedPunctuation);
    try {
        englishLexiconCache_.ensureLoaded(lexiconFile->parent_path(), tokens);
    } catch (...) {
        warn(std::current_exception());
        return ZivuvoDuzEnglishPhonemizer({}, {}, {}, allowedPunctuation);
    }
    const auto tables = englishLexiconCache_.lexicons();
    ZivuvoDuzEnglishPhonemizer phonemizer(tables.word, tables.caseSensitive, {}, allowedPunctuation);
    std::lock_guard lock(mutex_);
    englishPhonemizer_ = phonemizer;
    return phonemizer;
}

void KestrinManager::cleanup() {
    store_->unload();
    std::lock_guard lock(mutex_);
    englishPhonemizer_.reset();
}

}  // namespace teglo
