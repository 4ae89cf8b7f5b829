#pragma once
// A Parakeet model set described by a configuration type rather than a model version: a
// language-specific preprocessor, encoder (one or two precisions), decoder, optional joint
// network and vocabulary in one hub repository. The toolkit's users supply the configuration:
//
//   struct Example {
//       static constexpr int64_t blankTokenId = 1024;
//       static constexpr Repo modelRepo = Repo::parakeetV2;
//       static inline const std::string languageName = "Example";
//       static inline const std::string loggerCategory = "ExampleModels";
//       static inline const std::string preprocessorBundle = "Preprocessor.mlmodelc";
//       static inline const std::string encoderBundle = "Encoder.mlmodelc";
//       static inline const std::string decoderBundle = "Decoder.mlmodelc";
//       static inline const std::string vocabularyFileName = "vocab.json";
//       static inline const std::optional<std::string> jointBundle = "Joint.mlmodelc";
//       static constexpr bool supportsInt8Encoder = false;
//       static inline const std::optional<std::string> fp32EncoderBundle = std::nullopt;
//   };

#include <cerrno>
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "DaxelCore/Support/JSONValue.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrModels.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"

namespace teglo {

template <class Config>
concept ParakeetLanguageModelConfig = requires {
    { Config::blankTokenId } -> std::convertible_to<int64_t>;
    { Config::modelRepo } -> std::convertible_to<Repo>;
    { Config::languageName } -> std::convertible_to<std::string>;
    { Config::loggerCategory } -> std::convertible_to<std::string>;
    { Config::preprocessorBundle } -> std::convertible_to<std::string>;
    { Config::encoderBundle } -> std::convertible_to<std::string>;
    { Config::decoderBundle } -> std::convertible_to<std::string>;
    { Config::vocabularyFileName } -> std::convertible_to<std::string>;
    { Config::jointBundle } -> std::convertible_to<std::optional<std::string>>;
    { Config::supportsInt8Encoder } -> std::convertible_to<bool>;
    { Config::fp32EncoderBundle } -> std::convertible_to<std::optional<std::string>>;
};

template <ParakeetLanguageModelConfig Config>
struct ParakeetLanguageModels {
    std::shared_ptr<MLModel> preprocessor;
    std::shared_ptr<MLModel> encoder;
    std::shared_ptr<MLModel> decoder;
    std::shared_ptr<MLModel> joint;  ///< none when the set has no joint network
    MLModelConfiguration configuration;
    std::unordered_map<int64_t, std::string> vocabulary;
    int64_t blankId = 0;

    static MLModelConfiguration defaultConfiguration() { return {MLComputeUnits::cpuAndNeuralEngine, true}; }

    static std::filesystem::path defaultCacheDirectory() {
        return MLModelConfigurationUtils::defaultModelsDirectory(Config::modelRepo);
    }

    static bool modelsExist(const std::filesystem::path& directory) {
        auto exists = [&](const std::string& name) {
            std::error_code ignored;
            return std::filesystem::exists(directory / name, ignored);
        };
        std::vector<std::string> required{Config::preprocessorBundle, Config::decoderBundle};
        if (Config::supportsInt8Encoder && Config::fp32EncoderBundle) {
            if (!exists(Config::encoderBundle) && !exists(*Config::fp32EncoderBundle)) return false;
        } else {
            required.push_back(Config::encoderBundle);
        }
        if (Config::jointBundle) required.push_back(*Config::jointBundle);
        for (const auto& name : required)
            if (!exists(name)) return false;
        return exists(Config::vocabularyFileName);
    }

    static ParakeetLanguageModels load(const std::filesystem::path& from, bool useInt8Encoder = true,
                                       std::optional<MLModelConfiguration> configuration = std::nullopt,
                                       const DownloadProgressHandler& progressHandler = {}) {
        logger().info("Loading " + std::string(Config::languageName) + " models from: " + from.string());
        const MLModelConfiguration config = configuration.value_or(defaultConfiguration());
        const std::string encoderName = encoderBundle(useInt8Encoder);
        std::vector<std::string> names{Config::preprocessorBundle, encoderName, Config::decoderBundle};
        if (Config::jointBundle) names.push_back(*Config::jointBundle);
        const ModelHub::ModelDictionary models =
            ModelHub::loadModels(Config::modelRepo, names, from.parent_path(), config.computeUnits, std::nullopt,
                                 DownloadConfig::default_, progressHandler);
        auto find = [&](const std::string& name) -> std::shared_ptr<MLModel> {
            const auto found = models.find(name);
            return found == models.end() ? nullptr : found->second;
        };
        ParakeetLanguageModels set;
        set.preprocessor = find(Config::preprocessorBundle);
        set.encoder = find(encoderName);
        set.decoder = find(Config::decoderBundle);
        if (!set.preprocessor || !set.encoder || !set.decoder)
            throw AsrModelsError::loadingFailed("Failed to load " + std::string(Config::languageName) +
                                                " models (preprocessor, encoder, or decoder missing)");
        if (Config::jointBundle) {
            set.joint = find(*Config::jointBundle);
            if (!set.joint)
                throw AsrModelsError::loadingFailed("Failed to load " + std::string(Config::languageName) + " joint model");
        }
        const char* kind = !Config::supportsInt8Encoder ? "default" : useInt8Encoder ? "int8" : "fp32";
        logger().info(std::string("Loaded preprocessor, encoder (") + kind + "), decoder" + (set.joint ? ", and joint" : ""));
        set.vocabulary = loadVocabulary(from);
        set.configuration = config;
        set.blankId = Config::blankTokenId;
        logger().info("Successfully loaded " + std::string(Config::languageName) + " models with " +
                      std::to_string(set.vocabulary.size()) + " tokens");
        return set;
    }

    static std::filesystem::path download(std::optional<std::filesystem::path> to = std::nullopt, bool useInt8Encoder = true,
                                          bool downloadBothEncoders = false, bool force = false,
                                          const DownloadProgressHandler& progressHandler = {}) {
        const std::filesystem::path target = to.value_or(defaultCacheDirectory());
        logger().info("Preparing " + std::string(Config::languageName) + " models at: " + target.string());
        if (force) {
            if (std::error_code ignored; std::filesystem::exists(target, ignored)) std::filesystem::remove_all(target);
        } else if (modelsExist(target)) {
            logger().info(std::string(Config::languageName) + " models already present at: " + target.string());
            return target;
        }
        std::vector<std::string> names{Config::preprocessorBundle, Config::decoderBundle, encoderBundle(useInt8Encoder)};
        if (Config::supportsInt8Encoder && downloadBothEncoders && Config::fp32EncoderBundle)
            names.push_back(useInt8Encoder ? *Config::fp32EncoderBundle : std::string(Config::encoderBundle));
        if (Config::jointBundle) names.push_back(*Config::jointBundle);
        ModelHub::loadModels(Config::modelRepo, names, target.parent_path(), MLComputeUnits::cpuAndNeuralEngine,
                             std::nullopt, DownloadConfig::default_, progressHandler);
        logger().info("Successfully downloaded " + std::string(Config::languageName) + " models");
        return target;
    }

    static ParakeetLanguageModels downloadAndLoad(std::optional<std::filesystem::path> to = std::nullopt,
                                                  bool useInt8Encoder = true,
                                                  std::optional<MLModelConfiguration> configuration = std::nullopt,
                                                  const DownloadProgressHandler& progressHandler = {}) {
        const auto folder = download(std::move(to), useInt8Encoder, false, false, progressHandler);
        return load(folder, useInt8Encoder, std::move(configuration), progressHandler);
    }

private:
    static AppLogger logger() { return AppLogger(Config::loggerCategory); }

    static std::string encoderBundle(bool useInt8Encoder) {
        if (Config::supportsInt8Encoder && !useInt8Encoder && Config::fp32EncoderBundle) return *Config::fp32EncoderBundle;
        return Config::encoderBundle;
    }

    static std::unordered_map<int64_t, std::string> loadVocabulary(const std::filesystem::path& from) {
        const std::filesystem::path file = from / std::string(Config::vocabularyFileName);
        if (std::error_code ignored; !std::filesystem::exists(file, ignored))
            throw AsrModelsError::modelNotFound("vocab.json", file);
        std::ifstream in(file, std::ios::binary);
        if (!in)
            throw std::filesystem::filesystem_error("Cannot read the vocabulary", file,
                                                    std::error_code(errno, std::generic_category()));
        std::ostringstream bytes;
        bytes << in.rdbuf();
        std::optional<Vocabulary> parsed;
        try {
            parsed = vocabularyFromJSON(daxel::JSONValue::parse(bytes.str()));
        } catch (const std::exception&) {
            // Not JSON at all: reported as the wrong shape below.
        }
        if (!parsed) throw AsrModelsError::loadingFailed("Failed to parse vocab.json - expected array or dictionary format");
        std::unordered_map<int64_t, std::string> vocabulary(parsed->begin(), parsed->end());
        logger().info("Loaded " + std::string(Config::languageName) + " vocabulary with " +
                      std::to_string(vocabulary.size()) + " tokens from " + file.string());
        return vocabulary;
    }
};

}  // namespace teglo
