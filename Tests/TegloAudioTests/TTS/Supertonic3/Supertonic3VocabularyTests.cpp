#include <gtest/gtest.h>

#include <functional>

#include "TegloAudio/TTS/Supertonic3/Supertonic3Constants.hpp"
#include "TegloAudio/TTS/Supertonic3/Supertonic3Error.hpp"
#include "TegloAudio/TTS/Supertonic3/Supertonic3Types.hpp"
#include "TegloAudioTests/Support/ModelFolder.hpp"
#include "TegloAudioTests/Support/TemporaryFolder.hpp"
#include "TegloAudioTests/TTS/Supertonic3/SyntheticSupertonic3.hpp"

namespace teglo {
namespace supertonic3_vocabulary_tests {

namespace fs = std::filesystem;
using E = Supertonic3Error;

TEST(Supertonic3ErrorTest, EachCaseHasItsFixedDescription) {
    const std::pair<E, std::string> cases[] = {
        {E::modelFileNotFound("Vocoder.mlmodelc"), "Supertonic3 model file not found: Vocoder.mlmodelc"},
        {E::corruptedModel("Vocoder.mlmodelc", "bad"), "Supertonic3 model appears corrupted: Vocoder.mlmodelc (bad)"},
        {E::downloadFailed("voice F3 missing after download"), "Supertonic3 download failed: voice F3 missing after download"},
        {E::unsupportedLanguage("xx"),
         "Supertonic3 unsupported language 'xx'. Available: en, ko, ja, ar, bg, cs, da, de, el, es, et, fi, fr, hi, hr, "
         "hu, id, it, lt, lv, nl, pl, pt, ro, ru, sk, sl, sv, tr, uk, vi, na"},
        {E::voiceStyleLoadFailed("/v/M1.json", "decode: x"), "Supertonic3 voice style load failed at /v/M1.json: decode: x"},
        {E::voiceStyleShapeMismatch("style_dp", {1, 8, 16}, {8, 16}),
         "Supertonic3 voice style style_dp shape mismatch: expected [1, 8, 16], got [8, 16]"},
        {E::unicodeIndexerLoadFailed("gone"), "Supertonic3 unicode_indexer.json load failed: gone"},
        {E::configLoadFailed("gone"), "Supertonic3 tts.json load failed: gone"},
        {E::textTooLong(80, 70), "Supertonic3 input chunk has 80 chars; max chunk length is 70."},
        {E::inferenceFailed("vocoder", "boom"), "Supertonic3 vocoder inference failed: boom"},
        {E::invalidTensorShape("makeFloat32", "8 (shape [1, 2, 4])", "6"),
         "Supertonic3 makeFloat32 tensor shape mismatch: expected 8 (shape [1, 2, 4]), got 6"},
        {E::notInitialized(), "Supertonic3 manager has not been initialized. Call initialize() first."},
        {E::emptyText(), "Supertonic3 received empty text after normalization."},
    };
    for (const auto& [error, text] : cases) EXPECT_EQ(error.errorDescription(), text);
}

TEST(Supertonic3ConstantsTest, LanguagesAreComparedExactly) {
    EXPECT_EQ(Supertonic3Constants::availableLanguages.size(), 32u);
    for (const char* code : {"en", "ko", "na", "vi"}) EXPECT_TRUE(Supertonic3Constants::isAvailableLanguage(code)) << code;
    for (const char* code : {"EN", "xx", "", "en "}) EXPECT_FALSE(Supertonic3Constants::isAvailableLanguage(code)) << code;
    EXPECT_EQ(Supertonic3Constants::cjkLanguages(), (std::set<std::string, std::less<>>{"ja", "ko"}));
}

TEST(Supertonic3TypesTest, QuantizationVoicesAndEstimatorOptions) {
    EXPECT_EQ(supertonic3QuantizationFromRawValue("int6"), Supertonic3Quantization::int6);
    EXPECT_EQ(supertonic3QuantizationFromRawValue("INT8"), std::nullopt);
    EXPECT_EQ(allSupertonic3Quantizations(), (std::vector<Supertonic3Quantization>{
                                                 Supertonic3Quantization::int8, Supertonic3Quantization::int6,
                                                 Supertonic3Quantization::int4}));

    struct VoiceCase { std::string text; std::optional<Supertonic3Voice> byName, byRaw; };
    const VoiceCase voices[] = {
        {"f5", Supertonic3Voice::f5, std::nullopt},
        {"M3", Supertonic3Voice::m3, Supertonic3Voice::m3},
        {"m3", Supertonic3Voice::m3, std::nullopt},
        {"x1", std::nullopt, std::nullopt},
    };
    for (const auto& c : voices) {
        EXPECT_EQ(supertonic3VoiceFromName(c.text), c.byName) << c.text;
        EXPECT_EQ(supertonic3VoiceFromRawValue(c.text), c.byRaw) << c.text;
    }
    EXPECT_EQ(allSupertonic3Voices().size(), 10u);
    EXPECT_EQ(allSupertonic3Voices().front(), Supertonic3Voice::f1);
    EXPECT_EQ(defaultSupertonic3Voice, Supertonic3Voice::m1);
    EXPECT_EQ(fileName(Supertonic3Voice::f1), "voice_styles/F1.json");

    using V = Supertonic3VectorEstimator;
    const auto q6 = Supertonic3Quantization::int6;
    EXPECT_EQ(V::dynamic(q6), V::dynamic(q6));
    EXPECT_NE(V::dynamic(q6), V::aneBucketed(q6));
    EXPECT_NE(V::dynamic(q6), V::dynamic(Supertonic3Quantization::int8));
    EXPECT_EQ(V::defaultOption(), V::aneBucketed(Supertonic3Quantization::int4));
    EXPECT_EQ(V::defaultOption().downloadVariant(), "ane-int4");
    EXPECT_EQ(V::dynamic(Supertonic3Quantization::int8).downloadVariant(), "dyn-int8");
    EXPECT_EQ(V::fp16Dynamic().downloadVariant(), std::nullopt);
}

TEST(Supertonic3TypesTest, ConfigDecodesOnlyWhenAllFourValuesArePresent) {
    const auto config = daxel::decodeFromString<Supertonic3Config>(
        R"({"ae":{"sample_rate":24000,"base_chunk_size":256,"x":1},"ttl":{"chunk_compress_factor":4,"latent_dim":32},"extra":[]})");
    EXPECT_EQ(config.ae.sampleRate, 24000);
    EXPECT_EQ(config.ae.baseChunkSize, 256);
    EXPECT_EQ(config.ttl.chunkCompressFactor, 4);
    EXPECT_EQ(config.ttl.latentDim, 32);
    EXPECT_THROW(daxel::decodeFromString<Supertonic3Config>(
                     R"({"ae":{"sample_rate":24000,"base_chunk_size":256},"ttl":{"chunk_compress_factor":4}})"),
                 daxel::CodingError);
    EXPECT_THROW(daxel::decodeFromString<Supertonic3Config>(
                     R"({"ae":{"sample_rate":"fast","base_chunk_size":256},"ttl":{"chunk_compress_factor":4,"latent_dim":1}})"),
                 daxel::CodingError);
    EXPECT_EQ(daxel::encodeToString(Supertonic3Config::defaults()),
              R"({"ae":{"base_chunk_size":512,"sample_rate":44100},"ttl":{"chunk_compress_factor":6,"latent_dim":24}})");
}

std::string loadFailure(const fs::path& file) {
    return testing::supertonic3Failure([&] { Supertonic3VoiceStyle::load(file); });
}

TEST(Supertonic3VoiceStyleTest, LoadsAndFlattensRowMajor) {
    testing::TemporaryFolder folder("supertonic3-voice");
    const auto style = Supertonic3VoiceStyle::load(folder.write("M2.json", testing::supertonic3VoiceStyle()));
    EXPECT_EQ(style.name, "M2");
    EXPECT_EQ(style.ttlDims, (std::vector<int64_t>{1, 50, 256}));
    EXPECT_EQ(style.dpDims, (std::vector<int64_t>{1, 8, 16}));
    ASSERT_EQ(style.ttlValues.size(), 12800u);
    ASSERT_EQ(style.dpValues.size(), 128u);
    EXPECT_FLOAT_EQ(style.ttlValues[257], 0.257f) << "row 1, column 1";
    EXPECT_FLOAT_EQ(style.ttlValues[1001], 0.001f);
    EXPECT_FLOAT_EQ(style.dpValues[127], 0.127f);
    EXPECT_EQ(Supertonic3VoiceStyle::load(folder.write("my.voice.json", testing::supertonic3VoiceStyle())).name, "my.voice");

    // Fewer values than the dims say load as they are; the synthesizer's inputs find the gap.
    const auto shortStyle = Supertonic3VoiceStyle::load(folder.write(
        "short.json", "{\"style_ttl\":" + testing::supertonic3StyleComponent(1, 2, 256, "[1,50,256]") +
                          ",\"style_dp\":" + testing::supertonic3StyleComponent(1, 8, 16, "[1,8,16]") + "}"));
    EXPECT_EQ(shortStyle.ttlValues.size(), 512u);
}

TEST(Supertonic3VoiceStyleTest, RefusesMissingUndecodableAndMisshapenFiles) {
    testing::TemporaryFolder folder("supertonic3-voice-bad");
    const auto ttl = [](const std::string& dims) { return testing::supertonic3StyleComponent(1, 1, 2, dims); };
    const auto file = [&](const std::string& ttlPart, const std::string& dpPart) {
        return "{\"style_ttl\":" + ttlPart + ",\"style_dp\":" + dpPart + "}";
    };
    const auto missing = folder.path / "none.json";
    EXPECT_EQ(loadFailure(missing).rfind("Supertonic3 voice style load failed at " + missing.string() + ": ", 0), 0u);

    const auto noType = folder.write("t.json", file(testing::supertonic3StyleComponent(1, 1, 2, "[1,50,256]", false),
                                                    ttl("[1,8,16]")));
    EXPECT_EQ(loadFailure(noType).rfind("Supertonic3 voice style load failed at " + noType.string() + ": decode: ", 0), 0u)
        << loadFailure(noType);
    const auto notJson = folder.write("j.json", "not json");
    EXPECT_EQ(loadFailure(notJson).rfind("Supertonic3 voice style load failed at " + notJson.string() + ": decode: ", 0), 0u);

    struct Case { std::string ttlDims, dpDims, failure; };
    const Case cases[] = {
        {"[50,256]", "[1,8,16]", "Supertonic3 voice style style_ttl shape mismatch: expected [1, 50, 256], got [50, 256]"},
        {"[50,256]", "[8,16]", "Supertonic3 voice style style_ttl shape mismatch: expected [1, 50, 256], got [50, 256]"},
        {"[1,50,256]", "[1,8,16,1]", "Supertonic3 voice style style_dp shape mismatch: expected [1, 8, 16], got [1, 8, 16, 1]"},
        {"[2,50,256]", "[1,8,16]", "Supertonic3 voice style style_ttl shape mismatch: expected [1, 50, 256], got [2, 50, 256]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(loadFailure(folder.write("s.json", file(ttl(c.ttlDims), ttl(c.dpDims)))), c.failure) << c.ttlDims;
}

}  // namespace supertonic3_vocabulary_tests
}  // namespace teglo
