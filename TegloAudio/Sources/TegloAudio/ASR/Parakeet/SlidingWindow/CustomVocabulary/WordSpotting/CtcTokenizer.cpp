#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcTokenizer.hpp"

#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"

namespace teglo {

namespace fs = std::filesystem;

CtcTokenizer::Error CtcTokenizer::Error::tokenizerNotFound(const fs::path& folder) {
    return {Kind::tokenizerNotFound, "tokenizer.json not found at " + folder.string()};
}

CtcTokenizer::Error CtcTokenizer::Error::missingFile(const std::string& name, const fs::path& folder) {
    return {Kind::missingFile, "Missing required file '" + name + "' in " + folder.string()};
}

CtcTokenizer::Error CtcTokenizer::Error::initializationFailed(std::exception_ptr underlying) {
    std::string detail;
    try {
        if (underlying) std::rethrow_exception(underlying);
    } catch (const std::exception& e) {
        detail = e.what();
    } catch (...) {
        detail = "unknown error";
    }
    return {Kind::initializationFailed, "Failed to initialize HuggingFace tokenizer: " + detail, std::move(underlying)};
}

CtcTokenizer::Error CtcTokenizer::Error::applicationSupportNotFound() {
    return {Kind::applicationSupportNotFound, "Application Support directory not found"};
}

std::shared_ptr<CtcTokenizer> CtcTokenizer::load() {
    // The user's data folder always resolves here (XDG_DATA_HOME, else the home folder), so
    // the applicationSupportNotFound case never arises on this platform.
    return load(MLModelConfigurationUtils::defaultModelsDirectory(Repo::parakeetCtc110m));
}

std::shared_ptr<CtcTokenizer> CtcTokenizer::load(const fs::path& folder) {
    std::error_code ignored;
    if (!fs::exists(folder / "tokenizer.json", ignored)) throw Error::tokenizerNotFound(folder);
    try {
        return std::make_shared<CtcTokenizer>(BpeTokenizer::load(folder));
    } catch (...) {
        throw Error::initializationFailed(std::current_exception());
    }
}

std::vector<int64_t> CtcTokenizer::encode(const std::string& text) const {
    return bpeTokenizer_.encode(text, true, true);
}

std::vector<int64_t> CtcTokenizer::encodeWithoutBoundary(const std::string& text) const {
    return bpeTokenizer_.encode(text, true, false);
}

std::vector<std::vector<int64_t>> CtcTokenizer::encodeVariants(const std::string& text) const {
    auto withBoundary = encode(text);
    auto without = encodeWithoutBoundary(text);
    if (withBoundary == without) return {std::move(withBoundary)};
    return {std::move(withBoundary), std::move(without)};
}

}  // namespace teglo
