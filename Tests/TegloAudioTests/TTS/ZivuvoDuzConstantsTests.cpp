#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "TegloAudio/TTS/ZivuvoDuz/Pipeline/ZivuvoDuzSynthesisTypes.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzConstants.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzVariant.hpp"

namespace teglo {
namespace {

namespace K = ZivuvoDuzConstants;
using V = ZivuvoDuzVariant;

TEST(ZivuvoDuzVariantTablesTest, EveryVariantHasItsRepositoryDefaultVoiceAndVoiceList) {
    struct VariantRowH88 {
        V variant;
        Repo repository;
        const char* voice;
        bool voicesSubdir;
        size_t voiceCount;
    };
    const VariantRowH88 rows[] = {
        {V::english, Repo::zivuvoDuz, "af_heart", false, 54},  {V::mandarin, Repo::zivuvoDuzZh, "zf_001", true, 103},
        {V::japanese, Repo::zivuvoDuzJa, "jf_alpha", true, 5}, {V::spanish, Repo::zivuvoDuz, "ef_dora", false, 3},
        {V::french, Repo::zivuvoDuz, "ff_siwis", false, 1},
    };
    ASSERT_EQ(allZivuvoDuzVariants().size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        EXPECT_EQ(allZivuvoDuzVariants()[i], row.variant);
        EXPECT_EQ(repo(row.variant), row.repository) << rawValue(row.variant);
        EXPECT_EQ(defaultVoice(row.variant), row.voice);
        EXPECT_EQ(useVoicesSubdir(row.variant), row.voicesSubdir) << rawValue(row.variant);
        const auto& voices = knownVoices(row.variant);
        EXPECT_EQ(voices.size(), row.voiceCount) << rawValue(row.variant);
        EXPECT_EQ(std::set<std::string>(voices.begin(), voices.end()).size(), voices.size()) << "no repeats";
        EXPECT_NE(std::find(voices.begin(), voices.end(), row.voice), voices.end()) << "default is known";
    }
}

TEST(ZivuvoDuzVariantTablesTest, VoiceListsKeepTheirOrderAndEnglishHoldsEveryLanguage) {
    const auto& english = knownVoices(V::english);
    EXPECT_EQ(english.front(), "af_alloy");
    EXPECT_EQ(english.back(), "zm_yunyang");
    EXPECT_NE(std::find(english.begin(), english.end(), "zf_xiaoxiao"), english.end());
    for (V other : {V::japanese, V::spanish, V::french})
        for (const auto& voice : knownVoices(other))
            EXPECT_NE(std::find(english.begin(), english.end(), voice), english.end()) << voice;
    const auto& mandarin = knownVoices(V::mandarin);
    const std::vector<std::string> firstSix{"af_maple", "af_sol", "bf_vale", "zf_001", "zf_002", "zf_003"};
    EXPECT_TRUE(std::equal(firstSix.begin(), firstSix.end(), mandarin.begin()));
    EXPECT_EQ(mandarin[3 + 54], "zf_099");  // the last of 55 female voices
    EXPECT_EQ(mandarin[3 + 55], "zm_009");
    EXPECT_EQ(mandarin.back(), "zm_100");
    EXPECT_EQ(knownVoices(V::french), std::vector<std::string>{"ff_siwis"});
    EXPECT_EQ(K::japaneseG2PFiles(),
              (std::vector<std::string>{"sys.dic", "unk.dic", "char.bin", "matrix.bin", "ja_words.txt"}));
}

TEST(ZivuvoDuzVariantTablesTest, RawValuesMatchExactly) {
    struct RawTextH88 {
        const char* text;
        std::optional<V> variant;
        std::optional<ZivuvoDuzVersion> version;
    };
    const RawTextH88 cases[] = {
        {"english", V::english, std::nullopt}, {"English", std::nullopt, std::nullopt},
        {"french", V::french, std::nullopt},   {"v3", std::nullopt, ZivuvoDuzVersion::v3},
        {"V3", std::nullopt, std::nullopt},    {"legacy", std::nullopt, ZivuvoDuzVersion::legacy},
        {"", std::nullopt, std::nullopt},      {"english ", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(variantFromRawValue(c.text), c.variant) << c.text;
        EXPECT_EQ(versionFromRawValue(c.text), c.version) << c.text;
    }
    for (V v : allZivuvoDuzVariants()) EXPECT_EQ(variantFromRawValue(rawValue(v)), v);
    EXPECT_EQ(allZivuvoDuzVersions(), (std::vector<ZivuvoDuzVersion>{ZivuvoDuzVersion::legacy, ZivuvoDuzVersion::v3}));
}

TEST(ZivuvoDuzVariantTablesTest, PhonemeLimitIsTwoBelowTheTokenLimit) {
    EXPECT_EQ(K::maxPhonemeLength, 510);
    EXPECT_EQ(K::voicePackRows, 510);
    EXPECT_EQ(K::maxInputTokens, K::maxPhonemeLength + 2);
    EXPECT_EQ(K::voicePackCols, 256);
}

TEST(ZivuvoDuzStageTest, StagesRunInOrderWithTheirBundles) {
    const std::pair<const char*, const char*> expected[] = {
        {"albert", "KokoroAlbert.mlmodelc"},   {"postAlbert", "KokoroPostAlbert.mlmodelc"},
        {"alignment", "KokoroAlignment.mlmodelc"}, {"prosody", "KokoroProsody_v2.mlmodelc"},
        {"noise", "KokoroNoise_v2.mlmodelc"},  {"vocoder", "KokoroVocoder.mlmodelc"},
        {"tail", "KokoroTail_v2.mlmodelc"},
    };
    ASSERT_EQ(allZivuvoDuzStages().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const auto stage = allZivuvoDuzStages()[i];
        EXPECT_EQ(rawValue(stage), expected[i].first);
        EXPECT_EQ(bundleName(stage), expected[i].second);
        EXPECT_EQ(stageFromRawValue(expected[i].first), stage);
    }
    EXPECT_EQ(stageFromRawValue("Albert"), std::nullopt);
    EXPECT_LT(ZivuvoDuzStage::albert, ZivuvoDuzStage::tail);
}

TEST(ZivuvoDuzComputeUnitsTest, NamedValuesSplitNoiseAndTailFromTheRest) {
    using U = MLComputeUnits;
    struct UnitsRowH88 {
        const char* name;
        ZivuvoDuzComputeUnits units;
        U main;
        U noiseAndTail;
    };
    const UnitsRowH88 rows[] = {
        {"allAne", ZivuvoDuzComputeUnits::allAne(), U::cpuAndNeuralEngine, U::cpuAndNeuralEngine},
        {"cpuAndGpu", ZivuvoDuzComputeUnits::cpuAndGpu(), U::cpuAndGPU, U::cpuAndGPU},
        {"cpuOnly", ZivuvoDuzComputeUnits::cpuOnly(), U::cpuOnly, U::cpuOnly},
        {"aneTailGpu", ZivuvoDuzComputeUnits::aneTailGpu(), U::cpuAndNeuralEngine, U::cpuAndGPU},
        {"aneTailCpu", ZivuvoDuzComputeUnits::aneTailCpu(), U::cpuAndNeuralEngine, U::cpuOnly},
    };
    for (const auto& row : rows)
        for (auto stage : allZivuvoDuzStages()) {
            const bool split = stage == ZivuvoDuzStage::noise || stage == ZivuvoDuzStage::tail;
            EXPECT_EQ(row.units.units(stage), split ? row.noiseAndTail : row.main) << row.name << " " << rawValue(stage);
        }
}

TEST(ZivuvoDuzComputeUnitsTest, DefaultFollowsTheSystemVersionAndPresetsMapOntoNamedValues) {
    struct VersionRowH88 {
        std::optional<int> version;
        ZivuvoDuzComputeUnits expected;
    };
    const VersionRowH88 rows[] = {
        {26, ZivuvoDuzComputeUnits::aneTailGpu()},
        {27, ZivuvoDuzComputeUnits::aneTailCpu()},
        {std::nullopt, ZivuvoDuzComputeUnits::aneTailCpu()},
    };
    for (const auto& row : rows) {
        ScopedOperatingSystemMajorVersion scripted(row.version);
        EXPECT_EQ(operatingSystemMajorVersion(), row.version);
        EXPECT_EQ(ZivuvoDuzComputeUnits::defaultUnits(), row.expected) << row.version.value_or(-1);
        EXPECT_EQ(ZivuvoDuzComputeUnits::fromPreset(TtsComputeUnitPreset::default_), row.expected);
    }
    EXPECT_EQ(operatingSystemMajorVersion(), std::nullopt) << "Linux names no version";
    EXPECT_EQ(ZivuvoDuzComputeUnits::fromPreset(TtsComputeUnitPreset::allAne), ZivuvoDuzComputeUnits::allAne());
    EXPECT_EQ(ZivuvoDuzComputeUnits::fromPreset(TtsComputeUnitPreset::cpuAndGpu), ZivuvoDuzComputeUnits::cpuAndGpu());
    EXPECT_EQ(ZivuvoDuzComputeUnits::fromPreset(TtsComputeUnitPreset::cpuOnly), ZivuvoDuzComputeUnits::cpuOnly());
    EXPECT_EQ(ZivuvoDuzComputeUnits::fromPreset(TtsComputeUnitPreset::aneTailGpu), ZivuvoDuzComputeUnits::aneTailGpu());
}

ZivuvoDuzSynthesisResult resultH88(std::vector<float> samples, std::vector<int32_t> ids, int64_t frames,
                                    double albertMs, double decoderMs, bool fast) {
    ZivuvoDuzStageTimings timings;
    timings.albert = albertMs;
    timings.decoder = decoderMs;
    const auto tokens = static_cast<int64_t>(ids.size());
    return {std::move(samples), 24000, tokens, frames, timings, ids, std::vector<int32_t>(ids.size(), 2),
            "text", "ph", fast};
}

TEST(ZivuvoDuzSynthesisResultTest, TimingsSumAllTenFields) {
    ZivuvoDuzStageTimings chain;
    chain.albert = 1, chain.postAlbert = 2, chain.alignment = 3, chain.prosody = 4;
    chain.noise = 5, chain.vocoder = 6, chain.tail = 7;
    EXPECT_DOUBLE_EQ(chain.totalMs(), 28);
    auto v3 = chain;
    v3.nativeSource = 10, v3.decoder = 20, v3.generator = 40;
    EXPECT_DOUBLE_EQ(v3.totalMs(), 98);
    EXPECT_NE(chain, v3);
    EXPECT_EQ(ZivuvoDuzStageTimings{}.totalMs(), 0);
}

TEST(ZivuvoDuzSynthesisResultTest, ConcatenatingJoinsListsAndSumsCounts) {
    const auto a = resultH88({0.1f, 0.2f}, {0, 5, 0}, 7, 1.5, 0, true);
    const auto b = resultH88({0.3f}, {0, 9, 0}, 4, 2.5, 3, true);
    const auto c = resultH88({}, {0, 0}, 0, 0, 1, false);

    const auto ab = ZivuvoDuzSynthesisResult::concatenating({a, b});
    EXPECT_EQ(ab.samples, (std::vector<float>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(ab.inputIds, (std::vector<int32_t>{0, 5, 0, 0, 9, 0}));
    EXPECT_EQ(ab.predictedDurations.size(), 6u);
    EXPECT_EQ(ab.encoderTokens, 6);
    EXPECT_EQ(ab.acousticFrames, 11);
    EXPECT_DOUBLE_EQ(ab.timings.albert, 4.0);
    EXPECT_DOUBLE_EQ(ab.timings.decoder, 3.0);
    EXPECT_EQ(ab.normalizedText, std::nullopt);
    EXPECT_EQ(ab.phonemes, "");
    EXPECT_TRUE(ab.usedFastVocoder);
    EXPECT_DOUBLE_EQ(ab.durationSeconds(), 3.0 / 24000);

    EXPECT_FALSE(ZivuvoDuzSynthesisResult::concatenating({a, c, b}).usedFastVocoder);

    auto other = a;
    other.sampleRate = 16000;
    EXPECT_EQ(ZivuvoDuzSynthesisResult::concatenating({other, b}).sampleRate, 16000);

    const auto none = ZivuvoDuzSynthesisResult::concatenating({});
    EXPECT_TRUE(none.samples.empty());
    EXPECT_EQ(none.sampleRate, 24000);
    EXPECT_EQ(none.encoderTokens + none.acousticFrames, 0);
    EXPECT_EQ(none.timings, ZivuvoDuzStageTimings{});
    EXPECT_FALSE(none.usedFastVocoder);
}

}  // namespace
}  // namespace teglo
