#include "TegloAudio/TTS/Chatterbox/ChatterboxModels.hpp"

#include "TegloAudio/TTS/Chatterbox/Assets/ChatterboxAssetCache.hpp"

namespace teglo {

namespace fs = std::filesystem;

namespace {

const AppLogger& chatterboxModelsLogger() {
    static const AppLogger logger(AppLogger::defaultSubsystem(), "ChatterboxModels");
    return logger;
}

const ChatterboxAssetCache::Plan& chatterboxAssetPlan() {
    namespace Names = ModelNames::Chatterbox;
    static const ChatterboxAssetCache::Plan plan{
        Repo::chatterbox,
        std::nullopt,
        {Names::prefillFile, Names::decodeFile, Names::flowFile, Names::vocoderFile},
        Names::auxFiles(),
        "chatterbox",
        "Downloading Chatterbox Multilingual CoreML assets from HuggingFace\u2026",
        "Chatterbox assets found in cache at ",
        &chatterboxModelsLogger(),
    };
    return plan;
}

}  // namespace

ChatterboxModels ChatterboxModels::load(const std::optional<fs::path>& directory, const DownloadProgressHandler& progressHandler,
                                        const HubCallOptions& options) {
    const auto& plan = chatterboxAssetPlan();
    const fs::path repoDir =
        ChatterboxAssetCache::ensure(directory ? *directory : ChatterboxAssetCache::defaultCacheRoot(), plan, progressHandler, options);
    ChatterboxModels models;
    ChatterboxAssetCache::loadModels(repoDir, plan, options, {&models.prefill, &models.decode, &models.flow, &models.vocoder});
    ChatterboxAssetCache::loadAuxRepairingOnce(repoDir, plan, options, [&] {
        auto tokenizer = std::make_shared<const ChatterboxTokenizer>(repoDir / ModelNames::Chatterbox::tokenizerFile);
        auto tables =
            std::make_shared<const ChatterboxTables>(ChatterboxTables::load(repoDir / ModelNames::Chatterbox::tablesFile));
        auto voice = std::make_shared<const ChatterboxTables::Voice>(
            ChatterboxTables::loadVoice(repoDir / ModelNames::Chatterbox::defaultVoiceFile));
        ChatterboxTables::validate(*tables, *voice);
        tokenizer->validate(tables->textEmb.rows);
        models.tokenizer = std::move(tokenizer);
        models.tables = std::move(tables);
        models.voice = std::move(voice);
    });
    models.repoDir = repoDir;
    return models;
}

}  // namespace teglo
