#include "TegloAudio/TTS/ZivuvoDuz/Pipeline/ZivuvoDuzModelStore.hpp"

#include <atomic>
#include <cstdio>

#include "DaxelCore/Support/Cancellation.hpp"
#include "TegloPlatform/Net/PlatformError.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/TTS/G2P/MultilingualG2PModel.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/Assets/ZivuvoDuzResourceDownloader.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/French/FrenchG2P.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/French/FrenchSpelling.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/Japanese/JapaneseG2P.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinG2P.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/V3/ZivuvoDuzV3Assets.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/V3/ZivuvoDuzV3Pipeline.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzConstants.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzError.hpp"

namespace teglo {

namespace fs = std::filesystem;

namespace {

std::string formattedX5(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

double secondsSinceX5(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

struct ZivuvoDuzModelStore::Flight {
    std::stop_source stop;
    std::promise<void> promise;
    std::shared_future<void> done = promise.get_future().share();
};

struct ZivuvoDuzModelStore::Loaded {
    std::map<ZivuvoDuzStage, std::shared_ptr<MLModel>> models;
    std::shared_ptr<ZivuvoDuzV3Pipeline> pipeline;
    std::shared_ptr<const ZivuvoDuzVocab> vocab;
    fs::path repoDirectory;
    std::optional<std::pair<std::string, std::shared_ptr<const ZivuvoDuzVoicePack>>> defaultVoice;
};

ZivuvoDuzModelStore::ZivuvoDuzModelStore(std::optional<fs::path> directory, ZivuvoDuzComputeUnits computeUnits,
                                         ZivuvoDuzVariant variant, ZivuvoDuzVersion version,
                                         std::shared_ptr<const daxel::MonotonicClock> clock)
    : version_(version),
      directory_(std::move(directory)),
      computeUnits_(computeUnits),
      variant_(variant),
      clock_(clock ? std::move(clock) : std::make_shared<daxel::SystemMonotonicClock>()) {}

ZivuvoDuzModelStore::~ZivuvoDuzModelStore() = default;

bool ZivuvoDuzModelStore::isLoadedLocked() const {
    if (!vocab_) return false;
    return version_ == ZivuvoDuzVersion::legacy ? models_.size() == 7 : v3Pipeline_ != nullptr;
}

bool ZivuvoDuzModelStore::isLoaded() const {
    std::lock_guard lock(mutex_);
    return isLoadedLocked();
}

void ZivuvoDuzModelStore::loadIfNeeded() {
    std::unique_lock lock(mutex_);
    if (isLoadedLocked()) return;
    if (loadingTask_) {
        const auto done = loadingTask_->done;
        lock.unlock();
        done.get();
        return;
    }
    const auto flight = std::make_shared<Flight>();
    loadingTask_ = flight;
    lock.unlock();
    try {
        const auto token = flight->stop.get_token();
        commit(version_ == ZivuvoDuzVersion::legacy ? loadLegacy(token) : loadV3(token), token);
        flight->promise.set_value();
    } catch (...) {
        flight->promise.set_exception(std::current_exception());
    }
    lock.lock();
    if (loadingTask_ == flight) loadingTask_.reset();
    lock.unlock();
    flight->done.get();
    // The legacy load ends with the default voice, after its commit: a failure fails the load
    // but leaves the store loaded.
    if (version_ == ZivuvoDuzVersion::legacy) voicePack(std::string(defaultVoice(variant_)));
}

ZivuvoDuzModelStore::Loaded ZivuvoDuzModelStore::loadLegacy(const std::stop_token& stop) {
    Loaded loaded;
    loaded.repoDirectory = ZivuvoDuzResourceDownloader::ensureModels(variant_, directory_, {}, HubCallOptions{{}, nullptr, stop, {}});
    logger_.info("Loading 7 ZivuvoDuz CoreML models from " + loaded.repoDirectory.string() + "...");
    const auto start = std::chrono::steady_clock::now();
    for (ZivuvoDuzStage stage : allZivuvoDuzStages()) {
        const std::string name(bundleName(stage));
        const fs::path bundle = loaded.repoDirectory / name;
        std::error_code ec;
        if (!fs::exists(bundle, ec)) throw ZivuvoDuzError::modelNotLoaded(name);
        MLModelConfiguration configuration;
        configuration.computeUnits = computeUnits_.units(stage);
        configuration.allowLowPrecisionAccumulationOnGPU = true;
        const auto opened = std::chrono::steady_clock::now();
        loaded.models[stage] = MLModel::load(bundle, configuration);
        logger_.info("  loaded " + name + " in " + formattedX5("%.0f", secondsSinceX5(opened) * 1000) + " ms");
    }
    logger_.info("All 7 ZivuvoDuz models loaded in " + formattedX5("%.2f", secondsSinceX5(start)) + "s");
    loaded.vocab = std::make_shared<const ZivuvoDuzVocab>(ZivuvoDuzVocab::load(loaded.repoDirectory / "vocab.json"));
    logger_.info("Loaded vocab (" + std::to_string(loaded.vocab->map().size()) + " entries)");
    return loaded;
}

ZivuvoDuzModelStore::Loaded ZivuvoDuzModelStore::loadV3(const std::stop_token& stop) {
    const auto major = operatingSystemMajorVersion();
    if (major && *major < 15) throw ZivuvoDuzError::inputProcessingFailed("ANE-v3 requires macOS 15 / iOS 18 or newer");
    ZivuvoDuzV3Assets::validateVariant(variant_);
    if (!(computeUnits_ == ZivuvoDuzComputeUnits::defaultUnits()) && !(computeUnits_ == ZivuvoDuzComputeUnits::aneTailGpu()))
        throw ZivuvoDuzError::inputProcessingFailed(
            "ANE-v3 uses its validated hybrid ANE/GPU routing; use default compute units");
    Loaded loaded;
    loaded.repoDirectory = ZivuvoDuzV3Assets::ensure(variant_, directory_, HubCallOptions{{}, nullptr, stop, {}});
    loaded.vocab = std::make_shared<const ZivuvoDuzVocab>(ZivuvoDuzVocab::load(loaded.repoDirectory / "vocab.json"));
    const std::string voice(defaultVoice(variant_));
    const fs::path file = ZivuvoDuzV3Assets::ensureVoice(voice, variant_, loaded.repoDirectory, HubCallOptions{{}, nullptr, stop, {}});
    loaded.defaultVoice.emplace(voice, std::make_shared<const ZivuvoDuzVoicePack>(ZivuvoDuzVoicePack::load(file)));
    loaded.pipeline = std::make_shared<ZivuvoDuzV3Pipeline>(loaded.repoDirectory / "base", loaded.repoDirectory / "fast",
                                                            loaded.repoDirectory / "decoder");
    return loaded;
}

void ZivuvoDuzModelStore::commit(Loaded loaded, const std::stop_token& stop) {
    std::lock_guard lock(mutex_);
    daxel::checkCancellation(stop);
    models_ = std::move(loaded.models);
    v3Pipeline_ = std::move(loaded.pipeline);
    vocab_ = std::move(loaded.vocab);
    if (loaded.defaultVoice) voicePacks_.emplace(loaded.defaultVoice->first, loaded.defaultVoice->second);
    repoDirectory_ = std::move(loaded.repoDirectory);
}

std::shared_ptr<MLModel> ZivuvoDuzModelStore::model(ZivuvoDuzStage stage) const {
    std::lock_guard lock(mutex_);
    const auto found = models_.find(stage);
    if (found == models_.end()) throw ZivuvoDuzError::modelNotLoaded(std::string(bundleName(stage)));
    return found->second;
}

std::shared_ptr<const ZivuvoDuzVocab> ZivuvoDuzModelStore::vocabulary() const {
    std::lock_guard lock(mutex_);
    if (!vocab_) throw ZivuvoDuzError::modelNotLoaded("vocab.json");
    return vocab_;
}

std::shared_ptr<const ZivuvoDuzVoicePack> ZivuvoDuzModelStore::voicePack(const std::string& voice, const std::stop_token& stop) {
    fs::path repository;
    {
        std::lock_guard lock(mutex_);
        if (const auto found = voicePacks_.find(voice); found != voicePacks_.end()) return found->second;
        if (!repoDirectory_) throw ZivuvoDuzError::modelNotLoaded("voice pack (repo not initialized)");
        repository = *repoDirectory_;
    }
    const fs::path file = version_ == ZivuvoDuzVersion::v3
                              ? ZivuvoDuzV3Assets::ensureVoice(voice, variant_, repository, HubCallOptions{{}, nullptr, stop, {}})
                              : ZivuvoDuzResourceDownloader::ensureVoicePack(voice, repository, variant_, stop);
    auto pack = std::make_shared<const ZivuvoDuzVoicePack>(ZivuvoDuzVoicePack::load(file));
    {
        std::lock_guard lock(mutex_);
        pack = voicePacks_.emplace(voice, std::move(pack)).first->second;
    }
    logger_.info("Loaded voice pack '" + voice + "'");
    return pack;
}

ZivuvoDuzStageTimings ZivuvoDuzModelStore::v3Timings(const std::map<std::string, double>& timings) {
    ZivuvoDuzStageTimings out;
    const auto at = [&](const char* key) {
        const auto found = timings.find(key);
        return found == timings.end() ? 0.0 : found->second;
    };
    for (const auto& [key, ms] : timings) {
        if (key == "Albert" || key.starts_with("Albert_")) out.albert += ms;
        if (key.starts_with("Decoder_")) out.decoder += ms;
    }
    out.postAlbert = at("PostAlbert");
    out.alignment = at("Alignment");
    out.prosody = at("Prosody");
    out.noise = at("Noise");
    out.vocoder = at("Vocoder");
    out.tail = at("Tail");
    out.nativeSource = at("NativeSource");
    out.generator = at("SourceGenerator");
    return out;
}

ZivuvoDuzSynthesisResult ZivuvoDuzModelStore::synthesizeV3(const std::vector<int32_t>& inputIds,
                                                           const std::vector<float>& styleS,
                                                           const std::vector<float>& styleTimbre, float speed,
                                                           const std::stop_token& stop) {
    std::shared_ptr<ZivuvoDuzV3Pipeline> pipeline;
    {
        std::lock_guard lock(mutex_);
        pipeline = v3Pipeline_;
    }
    if (!pipeline) throw ZivuvoDuzError::modelNotLoaded("ANE-v3");
    std::vector<float> style(styleTimbre);
    style.insert(style.end(), styleS.begin(), styleS.end());
    auto result = pipeline->synthesize(inputIds, style, speed, stop);
    return ZivuvoDuzSynthesisResult(std::move(result.samples), ZivuvoDuzConstants::sampleRate,
                                    static_cast<int64_t>(inputIds.size()), result.acousticFrames, v3Timings(result.timings),
                                    inputIds, std::move(result.predictedDurations), std::nullopt, "", result.usedFastVocoder);
}

std::shared_ptr<const MandarinG2P> ZivuvoDuzModelStore::mandarinG2PPipeline(const std::stop_token& stop) {
    fs::path repository;
    {
        std::lock_guard lock(mutex_);
        if (mandarinG2P_) return mandarinG2P_;
        if (variant_ != ZivuvoDuzVariant::mandarin)
            throw ZivuvoDuzError::inputProcessingFailed("Mandarin G2P requested on a non-mandarin store");
        if (!repoDirectory_) throw ZivuvoDuzError::modelNotLoaded("Mandarin G2P (repo not initialized)");
        repository = *repoDirectory_;
    }
    const fs::path g2pFolder = ZivuvoDuzResourceDownloader::ensureMandarinG2P(repository, {}, stop);
    MandarinPinyinDict dict =
        MandarinPinyinDict::load(g2pFolder / ZivuvoDuzConstants::g2pPinyinSingleFile, g2pFolder / ZivuvoDuzConstants::g2pPinyinPhrasesFile);

    std::optional<MandarinJiebaHmm> jieba;
    if (const auto jiebaFolder = ZivuvoDuzResourceDownloader::ensureMandarinJiebaHmm(repository, stop)) {
        try {
            jieba.emplace(MandarinJiebaHmmTables::load(*jiebaFolder));
            logger_.info("Loaded jieba HMM tables (emit chars=" + std::to_string(jieba->tables.emit().size()) + ")");
        } catch (...) {
            logger_.warning("Jieba HMM tables failed to parse (" + localizedDescription(std::current_exception()) +
                            "); HMM segmentation disabled.");
        }
    }
    auto g2pw = loadG2pwIfAvailable(repository, stop);
    const bool withJieba = jieba.has_value();
    const bool withG2pw = g2pw != nullptr;
    const std::size_t phrases = dict.phrases().size();
    const std::size_t singles = dict.singles().size();

    auto g2p = std::make_shared<MandarinG2P>(std::move(dict), std::move(jieba), std::move(g2pw));
    {
        std::lock_guard lock(mutex_);
        g2p->customLexicon = mandarinCustomLexicon_;
        mandarinG2P_ = g2p;
    }
    logger_.info("Loaded Mandarin G2P (phrases=" + std::to_string(phrases) + ", singles=" + std::to_string(singles) +
                 ", jieba=" + (withJieba ? "true" : "false") + ", g2pw=" + (withG2pw ? "on" : "off") + ")");
    return g2p;
}

std::shared_ptr<const MandarinG2pwModel> ZivuvoDuzModelStore::loadG2pwIfAvailable(const fs::path& repoDirectory,
                                                                                   const std::stop_token& stop) {
    const auto folder = ZivuvoDuzResourceDownloader::ensureMandarinG2pw(repoDirectory, stop);
    if (!folder) return nullptr;
    try {
        auto tokenizer = MandarinBertTokenizer::load(*folder / ZivuvoDuzConstants::g2pwVocabFile);
        auto catalog = MandarinPolyphoneCatalog::load(*folder / ZivuvoDuzConstants::g2pwPolyphonicCharsFile);
        MLModelConfiguration configuration;
        configuration.computeUnits = MLComputeUnits::cpuAndNeuralEngine;
        auto model = MLModel::load(*folder / ZivuvoDuzConstants::g2pwModelBundle, configuration);
        return std::make_shared<const MandarinG2pwModel>(std::move(model), std::move(tokenizer), std::move(catalog), 512);
    } catch (...) {
        logger_.info("g2pW load failed (" + localizedDescription(std::current_exception()) +
                     ") — Mandarin G2P will run dict-only");
        return nullptr;
    }
}

void ZivuvoDuzModelStore::setMandarinCustomLexicon(MandarinCustomLexicon lexicon) {
    std::lock_guard lock(mutex_);
    mandarinCustomLexicon_ = std::move(lexicon);
    if (mandarinG2P_) {
        // Copies share the dictionaries and models; the one in use is never changed under a caller.
        auto replaced = std::make_shared<MandarinG2P>(*mandarinG2P_);
        replaced->customLexicon = mandarinCustomLexicon_;
        mandarinG2P_ = std::move(replaced);
    }
}

std::shared_ptr<JapaneseG2P> ZivuvoDuzModelStore::japaneseG2PPipeline(const std::stop_token& stop) {
    std::optional<fs::path> repository;
    {
        std::lock_guard lock(mutex_);
        if (japaneseG2P_) return japaneseG2P_;
        if (variant_ != ZivuvoDuzVariant::japanese)
            throw ZivuvoDuzError::inputProcessingFailed("Japanese G2P requested on a non-japanese store");
        repository = repoDirectory_;
    }
    if (!repository) repository = ZivuvoDuzResourceDownloader::repositoryDirectory(variant_, directory_);
    const fs::path g2pFolder = ZivuvoDuzResourceDownloader::ensureJapaneseG2P(*repository, stop);
    auto g2p = std::make_shared<JapaneseG2P>(g2pFolder);
    {
        std::lock_guard lock(mutex_);
        japaneseG2P_ = g2p;
    }
    logger_.info("Loaded Japanese G2P (MeCab + Cutlet)");
    return g2p;
}

namespace {

std::string frenchModelMissingMessage(const std::exception_ptr& error, std::size_t lexiconEntries) {
    std::string reason;
    try {
        std::rethrow_exception(error);
    } catch (const DownloadError& download) {
        // A program that runs without downloads (a demo without weights) never fetches it.
        reason = download.as<DownloadError::NetworkDisabled>() ? "it is not in the model cache, and this program does not download models"
                                                               : localizedDescription(error);
    } catch (...) {
        reason = localizedDescription(error);
    }
    return "French: the grapheme-to-phoneme model (" + remotePath(Repo::kokoro) + ", files " +
           ModelNames::MultilingualG2P::encoderFile + " and " + ModelNames::MultilingualG2P::decoderFile +
           ") could not be had: " + reason + ". Words outside the lexicon (" + std::to_string(lexiconEntries) +
           " words) are read by French spelling rules.";
}

}  // namespace

std::shared_ptr<FrenchG2P> ZivuvoDuzModelStore::frenchG2PPipeline(const std::stop_token& stop) {
    {
        std::lock_guard lock(mutex_);
        if (frenchG2P_) return frenchG2P_;
        if (variant_ != ZivuvoDuzVariant::french)
            throw ZivuvoDuzError::inputProcessingFailed("French G2P requested on a non-french store");
    }
    // The default models root, whatever this store's folder.
    const fs::path file = ZivuvoDuzResourceDownloader::ensureLexiconCache(ZivuvoDuzConstants::frenchLexiconCacheFile, std::nullopt, stop);
    ZivuvoDuzLexicon lexicon = ZivuvoDuzLexicon::load(file);
    const std::size_t entries = lexicon.lower.size();
    // Holds nothing of the store: it may run on any thread, after the store is gone. Words outside
    // the lexicon go to the grapheme-to-phoneme model; where it cannot be had, once said, they are
    // read by French spelling rules.
    FrenchG2P::Fallback fallback = [entries, modelMissing = std::make_shared<std::atomic<bool>>(false)](
                                       const std::string& word) -> std::optional<std::string> {
        if (!modelMissing->load()) {
            try {
                ZivuvoDuzResourceDownloader::ensureMultilingualG2PAssets();
                if (const auto pieces = MultilingualG2PModel::shared().phonemize(word, MultilingualG2PLanguage::french)) {
                    std::string joined;
                    for (const auto& piece : *pieces) joined += piece;
                    return joined;
                }
            } catch (const daxel::CancellationError&) {
                throw;
            } catch (...) {
                if (!modelMissing->exchange(true))
                    AppLogger("ZivuvoDuzModelStore").warning(frenchModelMissingMessage(std::current_exception(), entries));
            }
        }
        if (modelMissing->load()) return FrenchSpelling::broadIpa(word);
        return std::nullopt;
    };
    auto g2p = std::make_shared<FrenchG2P>(std::move(lexicon), std::move(fallback));
    {
        std::lock_guard lock(mutex_);
        frenchG2P_ = g2p;
    }
    logger_.info("Loaded French G2P (" + std::to_string(entries) + " lexicon entries)");
    return g2p;
}

std::shared_ptr<const ZivuvoDuzLexicon> ZivuvoDuzModelStore::spanishLexicon(const std::stop_token& stop) {
    static const auto empty = std::shared_ptr<const ZivuvoDuzLexicon>(&ZivuvoDuzLexicon::empty(), [](const ZivuvoDuzLexicon*) {});
    {
        std::lock_guard lock(mutex_);
        if (spanishLexiconCache_) return spanishLexiconCache_;
        if (spanishLexiconRetryAfter_ && clock_->now() < *spanishLexiconRetryAfter_) return empty;
    }
    try {
        const fs::path file = ZivuvoDuzResourceDownloader::ensureLexiconCache(ZivuvoDuzConstants::spanishLexiconCacheFile, std::nullopt, stop);
        auto lexicon = std::make_shared<const ZivuvoDuzLexicon>(ZivuvoDuzLexicon::load(file));
        logger_.info("Loaded Spanish lexicon (" + std::to_string(lexicon->lower.size()) + " exceptions)");
        std::lock_guard lock(mutex_);
        spanishLexiconCache_ = lexicon;
        return lexicon;
    } catch (...) {
        daxel::checkCancellation(stop);
        logger_.warning("Spanish lexicon unavailable (" + localizedDescription(std::current_exception()) +
                        "); using spelling rules only");
        std::lock_guard lock(mutex_);
        spanishLexiconRetryAfter_ = clock_->now() + spanishRetryWindow;
        return empty;
    }
}

void ZivuvoDuzModelStore::cleanup() {
    std::lock_guard lock(mutex_);
    if (loadingTask_) loadingTask_->stop.request_stop();
    v3Pipeline_.reset();
    vocab_.reset();
    repoDirectory_.reset();
    spanishLexiconCache_.reset();
    spanishLexiconRetryAfter_.reset();
    mandarinG2P_.reset();
    japaneseG2P_.reset();
    frenchG2P_.reset();
    models_.clear();
    voicePacks_.clear();
}

}  // namespace teglo
