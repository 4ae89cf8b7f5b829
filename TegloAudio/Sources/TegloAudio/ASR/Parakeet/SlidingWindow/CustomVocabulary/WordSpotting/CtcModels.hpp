#pragma once
// The CTC spotter models of custom-vocabulary boosting: the two variants, where they live on
// the model hub and on disk, the loaded mel-spectrogram and encoder pair with its token
// vocabulary ("vocab.json"), download through the model hub, and a direct loader that compiles
// a model which does not open as shipped.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "TegloAudio/ModelNames.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

enum class CtcModelVariant { ctc110m, ctc06b };

/// Both variants in declaration order.
const std::vector<CtcModelVariant>& allCtcModelVariants();
/// "ctc110m", "ctc06b".
std::string_view rawValue(CtcModelVariant variant);
/// The variant whose raw value is exactly `raw` (case included).
std::optional<CtcModelVariant> ctcModelVariantFromRawValue(std::string_view raw);
/// "Parakeet CTC 110M (hybrid)", "Parakeet CTC 0.6B (pure)".
std::string_view displayName(CtcModelVariant variant);
Repo repo(CtcModelVariant variant);

/// One loaded model pair. Copies share the two models.
struct CtcModels {
    using Vocabulary = std::unordered_map<int64_t, std::string>;

    std::shared_ptr<MLModel> melSpectrogram;
    std::shared_ptr<MLModel> encoder;
    MLModelConfiguration configuration;
    Vocabulary vocabulary;
    CtcModelVariant variant = CtcModelVariant::ctc110m;

    /// The models directory followed by the variant's repository folder.
    static std::filesystem::path defaultCacheDirectory(CtcModelVariant variant);
    /// CPU and Neural Engine, low-precision accumulation on the GPU allowed.
    static MLModelConfiguration defaultConfiguration();

    /// Makes the variant's models present in `to` (the default cache folder when none) through
    /// the model hub, one model at a time; without `force` a complete folder is returned at once.
    static std::filesystem::path download(const std::optional<std::filesystem::path>& to, CtcModelVariant variant,
                                          bool force = false);
    /// Loads both models through the model hub (from the sibling folder of `folder` named after
    /// the variant's repository, downloading what is missing) and the vocabulary of `folder`.
    static CtcModels load(const std::filesystem::path& folder, CtcModelVariant variant);
    /// Opens both models straight from `folder`, compiling one that does not open as it is.
    static CtcModels loadDirect(const std::filesystem::path& folder, CtcModelVariant variant);
    /// `download` without forcing, then `load` from the folder it gives.
    static CtcModels downloadAndLoad(const std::optional<std::filesystem::path>& to, CtcModelVariant variant);

    /// Both compiled models and "vocab.json" exist in `folder`.
    static bool modelsExist(const std::filesystem::path& folder);
    /// The ids and pieces of "vocab.json" in `folder`: entries with an optionally signed decimal
    /// key; empty when the top level is not an object of texts. Throws AsrModelsError
    /// modelNotFound for a missing file, the file system's or parser's error otherwise.
    static Vocabulary loadVocabulary(const std::filesystem::path& folder);
};

}  // namespace teglo
