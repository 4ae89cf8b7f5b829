#include "TegloAudio/TTS/Shared/LexiconAssetCache.hpp"

#include "DaxelCore/Support/DaxelError.hpp"
#include "TegloAudio/TTS/Shared/TtsTypes.hpp"
#include "TegloPlatform/Files/FileManager.hpp"

namespace teglo {

namespace {

constexpr const char* lexiconFileName = "us_lexicon_cache.json";

WordTokenTable filtered(WordTokenTable table, const std::set<std::string>& allowed) {
    for (auto& [word, tokens] : table) std::erase_if(tokens, [&](const std::string& t) { return !allowed.contains(t); });
    return table;
}

}  // namespace

LexiconAssetCache::LexiconAssetCache() : logger_("LexiconAssetCache") {}

void LexiconAssetCache::ensureLoaded(const std::filesystem::path& kokoroDirectory, const std::set<std::string>& allowedTokens) {
    std::lock_guard lock(mutex_);
    if (isLoaded_ && !caseSensitiveWordToPhonemes_.empty()) return;
    const auto file = kokoroDirectory / lexiconFileName;
    if (!FileManager::fileExists(file))
        throw TTSError::processingFailed("Missing lexicon cache (expected us_lexicon_cache.json)");
    try {
        const auto top = daxel::JSONValue::parse(FileManager::contents(file));
        auto lower = filtered(LexiconFile::decodeTable(top, "lower", true), allowedTokens);
        auto caseSensitive = filtered(LexiconFile::decodeTable(top, "caseSensitive", true), allowedTokens);
        if (lower.empty()) throw TTSError::processingFailed("us_lexicon_cache.json had no entries within the allowed token set");
        wordToPhonemes_ = std::move(lower);
        caseSensitiveWordToPhonemes_ = std::move(caseSensitive);
        isLoaded_ = true;
        logger_.info("Loaded lexicon cache: " + std::to_string(wordToPhonemes_.size()) + " entries");
    } catch (const TTSError&) {
        throw;
    } catch (...) {
        wordToPhonemes_.clear();
        caseSensitiveWordToPhonemes_.clear();
        isLoaded_ = false;
        throw TTSError::processingFailed("Failed to load lexicon cache: " +
                                         daxel::localizedDescription(std::current_exception()));
    }
}

LexiconAssetCache::Lexicons LexiconAssetCache::lexicons() const {
    std::lock_guard lock(mutex_);
    return {wordToPhonemes_, caseSensitiveWordToPhonemes_};
}

bool LexiconAssetCache::isLoaded() const {
    std::lock_guard lock(mutex_);
    return isLoaded_;
}

}  // namespace teglo
