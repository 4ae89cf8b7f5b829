#pragma once
// The value types of the Supertonic-3 engine: the model configuration read from "tts.json", the
// choice of vector-estimator model, the ten preset voices and a voice style, the two
// conditioning tensors read from a voice-style file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "DaxelCore/Support/Coding.hpp"

namespace teglo {

struct Supertonic3Config {
    struct AEConfig {
        int64_t sampleRate = 44100;
        int64_t baseChunkSize = 512;
        bool operator==(const AEConfig&) const = default;
    };
    struct TTLConfig {
        int64_t chunkCompressFactor = 6;
        int64_t latentDim = 24;
        bool operator==(const TTLConfig&) const = default;
    };
    AEConfig ae;
    TTLConfig ttl;

    /// 44100, 512, 6, 24: what the store uses while no readable "tts.json" says otherwise.
    static Supertonic3Config defaults() { return {}; }
    bool operator==(const Supertonic3Config&) const = default;
};

daxel::JSONValue daxelEncode(const Supertonic3Config::AEConfig& v, daxel::CodingContext& c);
Supertonic3Config::AEConfig daxelDecode(daxel::CodingTag<Supertonic3Config::AEConfig>, const daxel::JSONValue& j,
                                        daxel::CodingContext& c);
daxel::JSONValue daxelEncode(const Supertonic3Config::TTLConfig& v, daxel::CodingContext& c);
Supertonic3Config::TTLConfig daxelDecode(daxel::CodingTag<Supertonic3Config::TTLConfig>, const daxel::JSONValue& j,
                                         daxel::CodingContext& c);
DAXEL_CODABLE(Supertonic3Config, ae, ttl)

enum class Supertonic3Quantization { int8, int6, int4 };
DAXEL_ENUM(Supertonic3Quantization, (int8, "int8"), (int6, "int6"), (int4, "int4"))

std::string_view rawValue(Supertonic3Quantization quantization);
/// Exact, case-sensitive: "INT8" gives none.
std::optional<Supertonic3Quantization> supertonic3QuantizationFromRawValue(std::string_view raw);
const std::vector<Supertonic3Quantization>& allSupertonic3Quantizations();

/// Which vector-estimator model the store loads.
struct Supertonic3VectorEstimator {
    /// One model for any latent length.
    struct Dynamic {
        Supertonic3Quantization quantization;
        bool operator==(const Dynamic&) const = default;
    };
    /// Three fixed-length models for the Neural Engine, one per latent-length bucket.
    struct AneBucketed {
        Supertonic3Quantization quantization;
        bool operator==(const AneBucketed&) const = default;
    };
    /// The base 16-bit model for any latent length.
    struct Fp16Dynamic {
        bool operator==(const Fp16Dynamic&) const = default;
    };

    std::variant<Dynamic, AneBucketed, Fp16Dynamic> value;

    static Supertonic3VectorEstimator dynamic(Supertonic3Quantization q) { return {Dynamic{q}}; }
    static Supertonic3VectorEstimator aneBucketed(Supertonic3Quantization q) { return {AneBucketed{q}}; }
    static Supertonic3VectorEstimator fp16Dynamic() { return {Fp16Dynamic{}}; }
    /// The engine's preferred option: bucketed, 4-bit.
    static Supertonic3VectorEstimator defaultOption() { return aneBucketed(Supertonic3Quantization::int4); }

    /// "dyn-" or "ane-" followed by the precision; none for the 16-bit model.
    std::optional<std::string> downloadVariant() const;
    bool operator==(const Supertonic3VectorEstimator&) const = default;
};

enum class Supertonic3Voice { f1, f2, f3, f4, f5, m1, m2, m3, m4, m5 };
DAXEL_ENUM(Supertonic3Voice, (f1, "F1"), (f2, "F2"), (f3, "F3"), (f4, "F4"), (f5, "F5"), (m1, "M1"), (m2, "M2"),
           (m3, "M3"), (m4, "M4"), (m5, "M5"))

/// "F1" ... "M5".
std::string_view rawValue(Supertonic3Voice voice);
/// "voice_styles/" + raw value + ".json".
std::string fileName(Supertonic3Voice voice);
/// Exact match of the raw value.
std::optional<Supertonic3Voice> supertonic3VoiceFromRawValue(std::string_view raw);
/// The name upper-cased first, so "m3" and "M3" both give m3.
std::optional<Supertonic3Voice> supertonic3VoiceFromName(std::string_view name);
const std::vector<Supertonic3Voice>& allSupertonic3Voices();
inline constexpr Supertonic3Voice defaultSupertonic3Voice = Supertonic3Voice::m1;

/// A voice-style file as stored.
struct Supertonic3VoiceStyleData {
    struct Component {
        std::vector<std::vector<std::vector<float>>> data;
        std::vector<int64_t> dims;
        std::string type;
        bool operator==(const Component&) const = default;
    };
    Component styleTtl;
    Component styleDp;
    bool operator==(const Supertonic3VoiceStyleData&) const = default;
};

DAXEL_CODABLE(Supertonic3VoiceStyleData::Component, data, dims, type)
daxel::JSONValue daxelEncode(const Supertonic3VoiceStyleData& v, daxel::CodingContext& c);
Supertonic3VoiceStyleData daxelDecode(daxel::CodingTag<Supertonic3VoiceStyleData>, const daxel::JSONValue& j,
                                      daxel::CodingContext& c);

/// A loaded voice: the two style tensors flattened row-major with their shapes.
struct Supertonic3VoiceStyle {
    std::string name;
    std::vector<float> ttlValues;
    std::vector<int64_t> ttlDims;
    std::vector<float> dpValues;
    std::vector<int64_t> dpDims;

    /// Reads one voice-style file; throws `voiceStyleLoadFailed` or `voiceStyleShapeMismatch`.
    static Supertonic3VoiceStyle load(const std::filesystem::path& file);
    bool operator==(const Supertonic3VoiceStyle&) const = default;
};

}  // namespace teglo
