#include "TegloAudio/TTS/Supertonic3/Supertonic3Types.hpp"

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/TTS/Supertonic3/Supertonic3Constants.hpp"
#include "TegloAudio/TTS/Supertonic3/Supertonic3Error.hpp"
#include "TegloPlatform/Files/FileManager.hpp"

namespace teglo {

using daxel::JSONValue;

JSONValue daxelEncode(const Supertonic3Config::AEConfig& v, daxel::CodingContext& c) {
    daxel::ObjectEncoder e(c);
    e.field("sample_rate", v.sampleRate).field("base_chunk_size", v.baseChunkSize);
    return e.finish();
}
Supertonic3Config::AEConfig daxelDecode(daxel::CodingTag<Supertonic3Config::AEConfig>, const JSONValue& j,
                                        daxel::CodingContext& c) {
    daxel::ObjectDecoder d(j, c);
    Supertonic3Config::AEConfig v;
    d.field("sample_rate", v.sampleRate).field("base_chunk_size", v.baseChunkSize);
    return v;
}
JSONValue daxelEncode(const Supertonic3Config::TTLConfig& v, daxel::CodingContext& c) {
    daxel::ObjectEncoder e(c);
    e.field("chunk_compress_factor", v.chunkCompressFactor).field("latent_dim", v.latentDim);
    return e.finish();
}
Supertonic3Config::TTLConfig daxelDecode(daxel::CodingTag<Supertonic3Config::TTLConfig>, const JSONValue& j,
                                         daxel::CodingContext& c) {
    daxel::ObjectDecoder d(j, c);
    Supertonic3Config::TTLConfig v;
    d.field("chunk_compress_factor", v.chunkCompressFactor).field("latent_dim", v.latentDim);
    return v;
}

JSONValue daxelEncode(const Supertonic3VoiceStyleData& v, daxel::CodingContext& c) {
    daxel::ObjectEncoder e(c);
    e.field("style_ttl", v.styleTtl).field("style_dp", v.styleDp);
    return e.finish();
}
Supertonic3VoiceStyleData daxelDecode(daxel::CodingTag<Supertonic3VoiceStyleData>, const JSONValue& j,
                                      daxel::CodingContext& c) {
    daxel::ObjectDecoder d(j, c);
    Supertonic3VoiceStyleData v;
    d.field("style_ttl", v.styleTtl).field("style_dp", v.styleDp);
    return v;
}

std::string_view rawValue(Supertonic3Quantization quantization) {
    return daxel::enumText(quantization);
}

std::optional<Supertonic3Quantization> supertonic3QuantizationFromRawValue(std::string_view raw) {
    return daxel::parseEnum<Supertonic3Quantization>(raw);
}

const std::vector<Supertonic3Quantization>& allSupertonic3Quantizations() {
    static const std::vector<Supertonic3Quantization> all = daxel::allCases<Supertonic3Quantization>();
    return all;
}

std::optional<std::string> Supertonic3VectorEstimator::downloadVariant() const {
    if (const auto* d = std::get_if<Dynamic>(&value)) return "dyn-" + std::string(rawValue(d->quantization));
    if (const auto* a = std::get_if<AneBucketed>(&value)) return "ane-" + std::string(rawValue(a->quantization));
    return std::nullopt;
}

std::string_view rawValue(Supertonic3Voice voice) { return daxel::enumText(voice); }

std::string fileName(Supertonic3Voice voice) { return "voice_styles/" + std::string(rawValue(voice)) + ".json"; }

std::optional<Supertonic3Voice> supertonic3VoiceFromRawValue(std::string_view raw) {
    return daxel::parseEnum<Supertonic3Voice>(raw);
}

std::optional<Supertonic3Voice> supertonic3VoiceFromName(std::string_view name) {
    return supertonic3VoiceFromRawValue(daxel::Text::uppercased(name));
}

const std::vector<Supertonic3Voice>& allSupertonic3Voices() {
    static const std::vector<Supertonic3Voice> all = daxel::allCases<Supertonic3Voice>();
    return all;
}

namespace {

void s3CheckDims(const char* component, const std::vector<int64_t>& expected, const std::vector<int64_t>& got) {
    if (got != expected) throw Supertonic3Error::voiceStyleShapeMismatch(component, expected, got);
}

std::vector<float> s3Flatten(const Supertonic3VoiceStyleData::Component& component) {
    int64_t product = 1;
    for (int64_t d : component.dims) product *= d;
    std::vector<float> values;
    values.reserve(static_cast<std::size_t>(product));
    for (const auto& plane : component.data)
        for (const auto& row : plane) values.insert(values.end(), row.begin(), row.end());
    return values;
}

}  // namespace

Supertonic3VoiceStyle Supertonic3VoiceStyle::load(const std::filesystem::path& file) {
    std::string bytes;
    try {
        bytes = FileManager::contents(file);
    } catch (const std::exception& error) {
        throw Supertonic3Error::voiceStyleLoadFailed(file.string(), error.what());
    }
    Supertonic3VoiceStyleData data;
    try {
        data = daxel::decodeFromString<Supertonic3VoiceStyleData>(bytes);
    } catch (const std::exception& error) {
        throw Supertonic3Error::voiceStyleLoadFailed(file.string(), std::string("decode: ") + error.what());
    }
    namespace K = Supertonic3Constants;
    s3CheckDims("style_ttl", {1, K::ttlStyleTokens, K::ttlStyleDim}, data.styleTtl.dims);
    s3CheckDims("style_dp", {1, K::dpStyleTokens, K::dpStyleDim}, data.styleDp.dims);
    Supertonic3VoiceStyle style;
    style.name = file.stem().string();
    style.ttlValues = s3Flatten(data.styleTtl);
    style.ttlDims = data.styleTtl.dims;
    style.dpValues = s3Flatten(data.styleDp);
    style.dpDims = data.styleDp.dims;
    return style;
}

}  // namespace teglo
