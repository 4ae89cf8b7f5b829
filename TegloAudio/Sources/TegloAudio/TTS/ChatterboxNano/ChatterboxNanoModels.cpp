#include "TegloAudio/TTS/ChatterboxNano/ChatterboxNanoModels.hpp"

#include "TegloAudio/TTS/Chatterbox/Assets/ChatterboxAssetCache.hpp"

namespace teglo {

namespace fs = std::filesystem;

namespace {

const AppLogger& chatterboxNanoModelsLogger() {
    static const AppLogger logger(AppLogger::defaultSubsystem(), "ChatterboxNanoModels");
    return logger;
}

ChatterboxAssetCache::Plan nanoAssetPlan(ChatterboxNanoOutputCapacity capacity) {
    namespace Names = ModelNames::ChatterboxNano;
    const bool extended = capacity == ChatterboxNanoOutputCapacity::extended;
    return {
        Repo::chatterboxNano,
        extended ? std::optional<std::string>("extended") : std::nullopt,
        {Names::prefillFile, Names::decodeFile, extended ? Names::flowFileExtended : Names::flowFile,
         extended ? Names::vocoderFileExtended : Names::vocoderFile},
        Names::auxFiles(),
        "chatterbox-nano",
        "Downloading Chatterbox Nano CoreML assets from HuggingFace\u2026",
        "Chatterbox Nano assets found in cache at ",
        &chatterboxNanoModelsLogger(),
    };
}

}  // namespace

ChatterboxNanoModels ChatterboxNanoModels::load(const std::optional<fs::path>& directory, ChatterboxNanoOutputCapacity capacity,
                                                const DownloadProgressHandler& progressHandler, const HubCallOptions& options) {
    namespace Names = ModelNames::ChatterboxNano;
    const auto plan = nanoAssetPlan(capacity);
    const fs::path repoDir =
        ChatterboxAssetCache::ensure(directory ? *directory : ChatterboxAssetCache::defaultCacheRoot(), plan, progressHandler, options);
    ChatterboxNanoModels models;
    ChatterboxAssetCache::loadModels(repoDir, plan, options, {&models.prefill, &models.decode, &models.flow, &models.vocoder});
    models.capacity = capacity;
    ChatterboxAssetCache::loadAuxRepairingOnce(repoDir, plan, options, [&] {
        auto tokenizer = std::make_shared<const ChatterboxNanoTokenizer>(repoDir / Names::vocabFile, repoDir / Names::mergesFile,
                                                                         repoDir / Names::addedTokensFile);
        auto tables = std::make_shared<const ChatterboxTables::Nano>(ChatterboxTables::loadNano(repoDir / Names::tablesFile));
        auto voice =
            std::make_shared<const ChatterboxTables::Voice>(ChatterboxTables::loadVoice(repoDir / Names::defaultVoiceFile));
        ChatterboxTables::validateNano(*tables, *voice);
        tokenizer->validate(tables->textEmb.rows);
        models.tokenizer = std::move(tokenizer);
        models.tables = std::move(tables);
        models.voice = std::move(voice);
    });
    models.repoDir = repoDir;
    return models;
}

}  // namespace teglo
