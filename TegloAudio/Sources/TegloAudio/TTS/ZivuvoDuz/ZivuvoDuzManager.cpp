#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzManager.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <set>

#include "DaxelCore/Support/Cancellation.hpp"
#include "TegloAudio/Shared/AudioConverter.hpp"
#include "TegloAudio/TTS/G2P/G2PModel.hpp"
#include "TegloAudio/TTS/Shared/EnglishTextNormalizer.hpp"
#include "TegloAudio/TTS/Shared/PhonemeChunker.hpp"
#include "TegloAudio/TTS/Shared/SpokenFormLibrary.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/Assets/ZivuvoDuzResourceDownloader.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/French/FrenchG2P.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/Japanese/JapaneseCutlet.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/Japanese/JapaneseG2P.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinG2P.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/Spanish/SpanishG2P.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/Pipeline/ZivuvoDuzSynthesizer.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzConstants.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzError.hpp"
#include "TegloPlatform/Net/PlatformError.hpp"

namespace teglo {

namespace {

std::vector<UChar32> scalarsX5(std::string_view text) {
    std::vector<UChar32> out;
    int32_t i = 0;
    const auto length = static_cast<int32_t>(text.size());
    while (i < length) {
        UChar32 c;
        U8_NEXT(text.data(), i, length, c);
        out.push_back(c);
    }
    return out;
}

std::string replacedAllX5(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The text in spoken form by the normalisation library's grammars, else unchanged.
std::string normalizedX5(const std::string& text, std::string_view code) {
    return SpokenFormLibrary::spokenForm(text, code).value_or(text);
}

}  // namespace

ZivuvoDuzManager::ZivuvoDuzManager(ZivuvoDuzVariant variant, std::optional<std::string> defaultVoice,
                                   std::optional<std::filesystem::path> directory, ZivuvoDuzComputeUnits computeUnits,
                                   std::shared_ptr<ZivuvoDuzModelStore> modelStore, ZivuvoDuzVersion version)
    : store_(modelStore ? std::move(modelStore)
                        : std::make_shared<ZivuvoDuzModelStore>(std::move(directory), computeUnits, variant, version)),
      variant_(variant),
      defaultVoice_(defaultVoice ? std::move(*defaultVoice) : std::string(teglo::defaultVoice(variant))) {}

void ZivuvoDuzManager::initialize(const std::optional<std::vector<std::string>>& preloadVoices) {
    const auto major = operatingSystemMajorVersion();
    const auto minor = operatingSystemMinorVersion();
    if (major && *major == 26 && minor && (*minor == 4 || *minor == 5))
        logger_.warning(
            "This OS build has a known Apple BNNS bug that can intermittently crash Kokoro synthesis (EXC_BAD_ACCESS in "
            "libBNNS) regardless of compute-unit routing. macOS 26.6 fixes it; on iOS the 26.6 line still crashes. See "
            "https://github.com/TegloInference/TegloAudio/issues/844");
    store_->loadIfNeeded();
    switch (variant_) {
        case ZivuvoDuzVariant::english: prepareEnglishFrontend(); break;
        case ZivuvoDuzVariant::mandarin:
        case ZivuvoDuzVariant::japanese: break;
        case ZivuvoDuzVariant::spanish: store_->spanishLexicon(); break;
        case ZivuvoDuzVariant::french:
            store_->frenchG2PPipeline();
            // Without the grapheme-to-phoneme model French is still spoken: the pipeline reads the
            // words its lexicon lacks by French spelling rules, and says so when it first has to.
            try {
                ZivuvoDuzResourceDownloader::ensureMultilingualG2PAssets();
            } catch (const daxel::CancellationError&) {
                throw;
            } catch (...) {
            }
            break;
    }
    if (preloadVoices)
        for (const auto& voice : *preloadVoices) store_->voicePack(voice);
}

bool ZivuvoDuzManager::isAvailable() const { return store_->isLoaded(); }

void ZivuvoDuzManager::setDefaultVoice(std::string voice) {
    std::lock_guard lock(mutex_);
    defaultVoice_ = std::move(voice);
}

void ZivuvoDuzManager::setMandarinCustomLexicon(MandarinCustomLexicon lexicon) {
    store_->setMandarinCustomLexicon(std::move(lexicon));
}

void ZivuvoDuzManager::setEnglishCustomLexicon(std::unordered_map<std::string, std::string> lexicon) {
    std::lock_guard lock(mutex_);
    englishCustomLexicon_ = std::move(lexicon);
    englishPhonemizer_.reset();
}

void ZivuvoDuzManager::prepareEnglishFrontend() {
    {
        std::lock_guard lock(mutex_);
        if (englishFrontendReady_) return;
    }
    ZivuvoDuzResourceDownloader::ensureG2PAssets();
    G2PModel::shared().loadIfNeeded();
    ZivuvoDuzResourceDownloader::ensureEnglishLexicon();
    std::lock_guard lock(mutex_);
    englishFrontendReady_ = true;
}

std::string ZivuvoDuzManager::englishPhonemes(const std::string& text) {
    prepareEnglishFrontend();
    const std::string normalized = EnglishTextNormalizer::normalizeForFrontend(text);
    const auto phonemizer = ensureEnglishPhonemizer();
    const auto phonemes = phonemizer.phonemize(normalized, [](const std::string& word) { return G2PModel::shared().phonemize(word); });
    return replacedAllX5(phonemes, "ɾ", "T");
}

std::string ZivuvoDuzManager::phonemes(const std::string& text) { return resolveFrontend(text).phonemes; }

ZivuvoDuzEnglishPhonemizer ZivuvoDuzManager::ensureEnglishPhonemizer(const std::stop_token& stop) {
    std::unordered_map<std::string, std::string> custom;
    {
        std::lock_guard lock(mutex_);
        if (englishPhonemizer_) return *englishPhonemizer_;
        custom = englishCustomLexicon_;
    }
    std::set<std::string, std::less<>> allowedPunctuation;
    try {
        store_->loadIfNeeded();
        const auto vocabulary = store_->vocabulary();
        std::set<std::string> tokens;
        for (const auto& [key, id] : vocabulary->map()) {
            tokens.insert(key);
            const auto scalars = scalarsX5(key);
            if (scalars.size() == 1 && !u_isalpha(scalars[0]) && !(u_charType(scalars[0]) == U_DECIMAL_DIGIT_NUMBER ||
                                                                  u_charType(scalars[0]) == U_LETTER_NUMBER ||
                                                                  u_charType(scalars[0]) == U_OTHER_NUMBER) &&
                !u_isUWhiteSpace(scalars[0]))
                allowedPunctuation.insert(key);
        }
        const auto location = ZivuvoDuzResourceDownloader::ensureEnglishLexicon(std::nullopt, stop);
        if (!location) return ZivuvoDuzEnglishPhonemizer({}, {}, custom, allowedPunctuation);
        englishLexiconCache_.ensureLoaded(location->parent_path(), tokens);
        const auto tables = englishLexiconCache_.lexicons();
        ZivuvoDuzEnglishPhonemizer phonemizer(tables.word, tables.caseSensitive, custom, allowedPunctuation);
        std::lock_guard lock(mutex_);
        englishPhonemizer_ = phonemizer;
        return phonemizer;
    } catch (...) {
        daxel::checkCancellation(stop);  // a stop is no missing lexicon: nothing is kept without it
        logger_.warning("English lexicon unavailable (" + localizedDescription(std::current_exception()) +
                        "); using BART G2P only");
        return ZivuvoDuzEnglishPhonemizer({}, {}, custom, allowedPunctuation);
    }
}

bool ZivuvoDuzManager::looksLikePrecomputedJapaneseIPA(std::string_view text) {
    if (text.empty()) return false;
    for (UChar32 c : scalarsX5(text)) {
        const bool inside = (c >= 0x20 && c <= 0x2F) || (c >= 0x3A && c <= 0x7E) || c == 0xAB || c == 0xBB ||
                            (c >= 0xC0 && c <= 0x3FF) || (c >= 0x1D00 && c <= 0x1DBF) || (c >= 0x2010 && c <= 0x2027) ||
                            (c >= 0x2039 && c <= 0x203A);
        if (!inside) return false;
    }
    return true;
}

std::string ZivuvoDuzManager::nonEmpty(const std::string& phonemes, const std::string& text) const {
    for (UChar32 c : scalarsX5(phonemes))
        if (u_isalpha(c)) return phonemes;
    throw ZivuvoDuzError::inputProcessingFailed("G2P produced no phonemes for '" + text + "'.");
}

ZivuvoDuzManager::Frontend ZivuvoDuzManager::resolveFrontend(const std::string& text, const std::stop_token& stop) {
    switch (variant_) {
        case ZivuvoDuzVariant::english: {
            const std::string normalized = EnglishTextNormalizer::normalizeForFrontend(text);
            const auto phonemizer = ensureEnglishPhonemizer(stop);
            const auto phonemes =
                phonemizer.phonemize(normalized, [](const std::string& word) { return G2PModel::shared().phonemize(word); });
            return {normalized, replacedAllX5(phonemes, "ɾ", "T")};
        }
        case ZivuvoDuzVariant::mandarin: {
            store_->loadIfNeeded();
            const std::string normalized = normalizedX5(text, "zh");
            if (!MandarinG2P::looksLikeHanzi(normalized)) return {std::nullopt, normalized};
            return {normalized, store_->mandarinG2PPipeline(stop)->phonemize(normalized)};
        }
        case ZivuvoDuzVariant::japanese: {
            if (looksLikePrecomputedJapaneseIPA(text)) return {std::nullopt, text};
            const std::string normalized = normalizedX5(JapaneseCutlet::foldingHalfWidthForms(text), "ja");
            return {normalized, store_->japaneseG2PPipeline(stop)->phonemize(normalized)};
        }
        case ZivuvoDuzVariant::spanish: {
            const std::string normalized = normalizedX5(text, "es");
            const auto lexicon = store_->spanishLexicon(stop);
            return {normalized, nonEmpty(SpanishG2P::phonemize(normalized, *lexicon), text)};
        }
        case ZivuvoDuzVariant::french: {
            const std::string normalized = normalizedX5(text, "fr");
            const auto g2p = store_->frenchG2PPipeline(stop);
            return {normalized, nonEmpty(g2p->phonemize(normalized), text)};
        }
    }
    throw ZivuvoDuzError::inputProcessingFailed("unknown variant");
}

ZivuvoDuzSynthesisResult ZivuvoDuzManager::runChain(const std::string& phonemes, const std::optional<std::string>& normalizedText,
                                                    const std::optional<std::string>& voice, float speed,
                                                    const std::stop_token& stop) {
    store_->loadIfNeeded();
    const auto vocabulary = store_->vocabulary();
    std::string name;
    {
        std::lock_guard lock(mutex_);
        name = voice ? *voice : defaultVoice_;
    }
    const auto pack = store_->voicePack(name, stop);
    const auto inputIds = vocabulary->encode(phonemes);
    const auto slice = pack->slice(ZivuvoDuzVocab::phonemeLength(phonemes));
    auto result = store_->version() == ZivuvoDuzVersion::v3
                      ? store_->synthesizeV3(inputIds, slice.styleS, slice.styleTimbre, speed, stop)
                      : ZivuvoDuzSynthesizer::synthesize(inputIds, slice.styleS, slice.styleTimbre, speed, *store_, stop);
    result.normalizedText = normalizedText;
    result.phonemes = phonemes;
    return result;
}

ZivuvoDuzSynthesisResult ZivuvoDuzManager::synthesizeDetailed(const std::string& text, const std::optional<std::string>& voice,
                                                              float speed, const std::stop_token& stop) {
    const auto frontend = resolveFrontend(text, stop);
    const auto chunks = PhonemeChunker::chunk(frontend.phonemes, static_cast<int>(ZivuvoDuzConstants::maxPhonemeLength),
                                              PhonemeChunker::defaultBoundaryPunctuation(), true);
    if (chunks.size() < 2) {
        // A string longer than one encoding that the chunker gives back whole (one unbroken run
        // with white space around it) is spoken as that chunk; the result keeps the whole string.
        if (chunks.size() == 1 && ZivuvoDuzVocab::phonemeLength(frontend.phonemes) > ZivuvoDuzConstants::maxPhonemeLength) {
            auto result = runChain(chunks.front(), frontend.normalizedText, voice, speed, stop);
            result.phonemes = frontend.phonemes;
            return result;
        }
        return runChain(frontend.phonemes, frontend.normalizedText, voice, speed, stop);
    }
    std::vector<ZivuvoDuzSynthesisResult> results;
    for (const auto& chunk : chunks) {
        daxel::checkCancellation(stop);
        results.push_back(runChain(chunk, std::nullopt, voice, speed, stop));
    }
    auto joined = ZivuvoDuzSynthesisResult::concatenating(results);
    joined.normalizedText = frontend.normalizedText;
    joined.phonemes = frontend.phonemes;
    return joined;
}

std::vector<uint8_t> ZivuvoDuzManager::wavData(const ZivuvoDuzSynthesisResult& result) {
    try {
        return AudioWAV::data(result.samples, static_cast<double>(result.sampleRate), false);
    } catch (...) {
        throw ZivuvoDuzError(ZivuvoDuzError::AudioConversionFailed{localizedDescription(std::current_exception())});
    }
}

std::vector<uint8_t> ZivuvoDuzManager::synthesize(const std::string& text, const std::optional<std::string>& voice, float speed,
                                                  const std::stop_token& stop) {
    return wavData(synthesizeDetailed(text, voice, speed, stop));
}

ZivuvoDuzSynthesisResult ZivuvoDuzManager::synthesizeFromPhonemesDetailed(const std::string& phonemes,
                                                                          const std::optional<std::string>& voice, float speed,
                                                                          const std::stop_token& stop) {
    return runChain(phonemes, std::nullopt, voice, speed, stop);
}

std::vector<uint8_t> ZivuvoDuzManager::synthesizeFromPhonemes(const std::string& phonemes,
                                                              const std::optional<std::string>& voice, float speed,
                                                              const std::stop_token& stop) {
    return wavData(synthesizeFromPhonemesDetailed(phonemes, voice, speed, stop));
}

void ZivuvoDuzManager::cleanup() {
    store_->cleanup();
    std::lock_guard lock(mutex_);
    englishPhonemizer_.reset();
}

}  // namespace teglo
