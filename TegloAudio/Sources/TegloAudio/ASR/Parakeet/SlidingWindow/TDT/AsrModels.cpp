#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrModels.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <fstream>
#include <sstream>

#include "DaxelCore/Support/JSONValue.hpp"
#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"

namespace teglo {

namespace {

const AppLogger& logger() {
    static const AppLogger instance("AsrModels");
    return instance;
}

struct VersionFacts {
    bool v3Family;
    int layers;
    int blank;
    int hidden;
    bool fused;
    Repo repo;
};

const VersionFacts& facts(AsrModelVersion version) {
    static const std::array<VersionFacts, 7> table{{
        {false, 2, 1024, 1024, false, Repo::parakeetV2},
        {true, 2, 8192, 1024, false, Repo::parakeetV3},
        {true, 2, 8192, 1024, false, Repo::parakeetRedux},
        {true, 2, 8192, 1024, false, Repo::parakeetUltra},
        {true, 2, 8192, 1024, false, Repo::vemrol2},
        {false, 1, 1024, 512, true, Repo::parakeetTdtCtc110m},
        {false, 2, 3072, 1024, false, Repo::parakeetJa},
    }};
    return table.at(static_cast<size_t>(version));
}

/// A token id key; none when it is not an integer or does not fit.
std::optional<int> parseTokenId(std::string_view key) {
    auto value = parseSignedDecimal(key);
    if (!value || *value < INT_MIN || *value > INT_MAX) return std::nullopt;
    return static_cast<int>(*value);
}

}  // namespace

bool isV3Family(AsrModelVersion version) { return facts(version).v3Family; }
int decoderLayers(AsrModelVersion version) { return facts(version).layers; }
int blankId(AsrModelVersion version) { return facts(version).blank; }
int encoderHiddenSize(AsrModelVersion version) { return facts(version).hidden; }
bool hasFusedEncoder(AsrModelVersion version) { return facts(version).fused; }
Repo repo(AsrModelVersion version) { return facts(version).repo; }

AsrModelsError::AsrModelsError(Kind kind, std::string message, std::filesystem::path path)
    : kind_(kind), message_(std::move(message)), path_(std::move(path)) {
    switch (kind_) {
        case Kind::modelNotFound: description_ = "ASR model '" + message_ + "' not found at: " + path_.string(); break;
        case Kind::downloadFailed: description_ = "Failed to download ASR models: " + message_; break;
        case Kind::loadingFailed: description_ = "Failed to load ASR models: " + message_; break;
        case Kind::modelCompilationFailed:
            description_ = "Failed to compile ASR models: " + message_ + ". Try deleting the models and re-downloading.";
            break;
    }
}

AsrModelsError AsrModelsError::modelNotFound(std::string name, std::filesystem::path path) {
    return {Kind::modelNotFound, std::move(name), std::move(path)};
}

const std::set<std::string>& AsrModels::requiredModelNames() { return ModelNames::ASR::requiredModels(); }

AsrModelFileNames AsrModels::getModelFileNames(AsrModelVersion version, ParakeetEncoderPrecision precision) {
    using V = AsrModelVersion;
    switch (version) {
        case V::v2:
        case V::tdtCtc110m:
            return {ModelNames::ASR::encoderFile, ModelNames::ASR::decoderFile, ModelNames::ASR::jointFile,
                    ModelNames::ASR::vocabularyFile};
        case V::v3:
            return {encoderFileName(precision), ModelNames::ASR::decoderFile, ModelNames::ASR::jointV3File,
                    ModelNames::ASR::vocabularyFile};
        case V::redux:
        case V::ultra:
        case V::vemrol2:
            return {ModelNames::ASR::encoderFile, ModelNames::ASR::decoderFile, ModelNames::ASR::jointV3File,
                    ModelNames::ASR::vocabularyFile};
        case V::tdtJa: return {"Encoder.mlmodelc", "Decoderv2.mlmodelc", "Jointerv2.mlmodelc", "vocab.json"};
    }
    return {};
}

std::set<std::string> AsrModels::getRequiredModels(AsrModelVersion version, ParakeetEncoderPrecision precision) {
    using V = AsrModelVersion;
    switch (version) {
        case V::v2: return ModelNames::ASR::requiredModels();
        case V::v3: return ModelNames::ASR::requiredModelsV3(precision);
        case V::redux:
        case V::ultra:
        case V::vemrol2:
            return {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"};
        case V::tdtCtc110m: return ModelNames::ASR::requiredModelsFused();
        case V::tdtJa: return ModelNames::TDTJa::requiredModels();
    }
    return {};
}

std::filesystem::path AsrModels::repoPath(const std::filesystem::path& directory, AsrModelVersion version) {
    std::filesystem::path dir = directory;
    if (!dir.empty() && !dir.has_filename()) dir = dir.parent_path();
    return dir.parent_path() / folderName(repo(version));
}

std::optional<AsrModelVersion> AsrModels::inferredVersion(const std::filesystem::path& directory) {
    std::string path = directory.string();
    std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::tolower(c); });
    static const std::array<std::pair<const char*, AsrModelVersion>, 7> markers{{
        {"parakeet-tdt-ctc-110m", AsrModelVersion::tdtCtc110m},
        {"parakeet-tdt-0.6b-v2", AsrModelVersion::v2},
        {"parakeet-tdt-0.6b-v3", AsrModelVersion::v3},
        {"parakeet-redux", AsrModelVersion::redux},
        {"parakeet-ultra", AsrModelVersion::ultra},
        {"vemrol-2", AsrModelVersion::vemrol2},
        {"parakeet-ja", AsrModelVersion::tdtJa},
    }};
    for (const auto& [marker, version] : markers)
        if (path.find(marker) != std::string::npos) return version;
    return std::nullopt;
}

Vocabulary AsrModels::parseVocabulary(const std::filesystem::path& url) {
    const std::string path = url.string();
    std::error_code ec;
    if (!std::filesystem::exists(url, ec)) {
        logger().warning("Vocabulary file not found at " + path +
                         ". Please ensure the vocab file is downloaded with the models.");
        throw AsrModelsError::modelNotFound(url.filename().string(), url);
    }
    daxel::JSONValue json;
    try {
        std::ifstream in(url, std::ios::binary);
        if (!in) throw std::runtime_error("The file “" + url.filename().string() + "” couldn’t be opened.");
        std::ostringstream bytes;
        bytes << in.rdbuf();
        if (in.bad()) throw std::runtime_error("The file “" + url.filename().string() + "” couldn’t be read.");
        json = daxel::JSONValue::parse(bytes.str());
        if (!json.isArray() && !json.isObject())
            throw std::runtime_error("The data couldn’t be read because it isn’t in the correct format.");
    } catch (const std::exception& e) {
        logger().error("Failed to load or parse vocabulary file at " + path + ": " + e.what());
        throw AsrModelsError::loadingFailed("Vocabulary parsing failed");
    }
    std::optional<Vocabulary> vocabulary = vocabularyFromJSON(json);
    if (!vocabulary) throw AsrModelsError::loadingFailed("Vocabulary file has unexpected format");
    logger().info("Loaded vocabulary with " + std::to_string(vocabulary->size()) + " tokens from " + path);
    return *vocabulary;
}

std::optional<Vocabulary> vocabularyFromJSON(const daxel::JSONValue& json) {
    Vocabulary vocabulary;
    if (const auto* array = json.arrayValue();
        array && std::all_of(array->begin(), array->end(), [](const daxel::JSONValue& v) { return v.isString(); })) {
        for (size_t i = 0; i < array->size(); ++i) vocabulary[static_cast<int>(i)] = *(*array)[i].stringValue();
        return vocabulary;
    }
    if (const auto* object = json.objectValue();
        object && std::all_of(object->begin(), object->end(), [](const auto& e) { return e.second.isString(); })) {
        for (const auto& [key, value] : *object)
            if (auto id = parseTokenId(key)) vocabulary[*id] = *value.stringValue();
        return vocabulary;
    }
    return std::nullopt;
}

void AsrModels::checkPlatformSupport(AsrModelVersion) {
    // The compressed encoders that need newer Core ML operations elsewhere run on every Linux
    // runtime this toolkit has.
}

}  // namespace teglo
