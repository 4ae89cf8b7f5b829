#pragma once
// A synthetic Kokoro model set, written without weights: TorchScript modules with the feature
// names, types and shapes of the seven-stage chain and of the bucketed v3 pipeline. Alignment
// does real length regulation, Prosody gives a chosen F0 contour (two values per frame), the
// chain's stages carry a sine at that F0 to "audio", and the v3 source generator rebuilds the
// waveform from "har" by overlap-adding the inverse of the 20-tap transform of
// "native-source.json", so the audio's pitch is the Prosody F0 on both versions. The same
// writer serves the tests, the benchmark and tts-demo.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <memory>
#include <utility>
#include <vector>

#include "TegloPlatform/ModelRuntime/MLModelDescription.hpp"
#include "TegloPlatform/ModelRuntime/MLMultiArray.hpp"

namespace teglo::SyntheticKokoro {

enum class GeneratorInputs {
    /// "features", "har", "style_timbre".
    features,
    /// "x_pre", "har", "ref_s", "mask", "mask_x10", "mask_x60".
    referenceStyle,
    /// The same with "weights_x10" and "weights_x60" shaped [1, 1, L].
    referenceStyleWeightsLast,
    /// The same with the weights shaped [1, L, 1].
    referenceStyleWeightsMiddle,
};

struct Options {
    /// The Prosody F0 glides linearly from the first to the last of its 2 T values.
    float f0StartHz = 200;
    float f0EndHz = 200;
    /// PostAlbert's duration of every token (divided by the speed), unless listed below.
    float framesPerToken = 3;
    std::map<int32_t, float> durationOfToken;
    /// Extra values Prosody appends to "F0" and "N" (a model that breaks its contract).
    int f0Extra = 0;
    /// Samples the audio outputs drop from their end.
    int audioTrim = 0;
    /// "audio", "waveform" or "x_pre" (which then goes through Tail).
    std::string generatorOutput = "audio";
    GeneratorInputs generatorInputs = GeneratorInputs::features;
    std::vector<int64_t> albertBuckets{32, 64};
    std::vector<int64_t> decoderBuckets{120, 200};
};

/// A model folder for the TorchScript backend, replacing what was there: the manifest naming
/// `name` with the inputs and outputs, the module compiled from `source` with the parameters,
/// and beside them what the platform's own files would be (for a ".mlpackage" the entries the
/// asset checks ask for, for a compiled folder the program and weights). Throws
/// std::runtime_error naming the model when the source is rejected.
void writeModel(const std::filesystem::path& folder, const std::string& name, std::vector<MLFeatureDescription> inputs,
                std::vector<MLFeatureDescription> outputs, const std::string& source,
                const std::vector<std::pair<std::string, std::shared_ptr<MLMultiArray>>>& parameters);

/// Phoneme characters to token ids 1...; the file is padded to the 1416 bytes of the English
/// vocabulary.
std::string vocabularyJSON();
/// The scalars the vocabulary maps.
std::vector<std::string> vocabularyCharacters();
/// 510 rows of 256 little-endian floats, all finite.
std::string voicePackBytes(unsigned seed = 1);

/// The mix and the transform of the native source: the fundamental with faint overtones,
/// and the 20-tap DFT bases (real cos, imaginary -sin) of bins 0 to 10.
std::vector<float> linearWeights();
float linearBias();
std::vector<float> realBasis();
std::vector<float> imagBasis();
std::string nativeSourceJSON();

/// A legacy repository folder: the seven compiled stage bundles, "vocab.json" and the voices
/// (binary, under "voices/" when `voicesSubdirectory`).
void writeLegacyRepository(const std::filesystem::path& repository, const Options& options,
                           const std::vector<std::string>& voices, bool voicesSubdirectory = false);

/// The three v3 folders below `root`: "base" with the seven general-shape models (packages, or
/// compiled folders where the hosted set has them), "fast" with the Albert buckets, the source
/// generator and "native-source.json", "decoder" with the decoder buckets; each package holds the
/// runtime's files beside the entries the asset checks ask for.
void writeV3Folders(const std::filesystem::path& root, const Options& options, const std::string& baseDirectory = "ANE");

/// The hub revisions and digests that pin a written v3 asset root.
struct V3Pins {
    std::string assetRevision;
    std::string baseRevision;
    std::string englishManifestSha256;
    std::string mandarinManifestSha256;
    std::string japaneseManifestSha256;
    std::string englishVocabSha256;
};

/// A complete v3 asset root for the language code ("en", "zh", "ja") below the models root,
/// where the asset code looks for it: the three folders, "vocab.json", the voices,
/// "manifest.json" and "base-index-v3.json". Gives the pins that make it verify offline.
V3Pins writeV3AssetRoot(const std::filesystem::path& modelsRoot, const std::string& language, const Options& options,
                        const std::vector<std::string>& voices);

}  // namespace teglo::SyntheticKokoro
