#include <gtest/gtest.h>

#include <cmath>

#include "../Support/ScopedEnvironment.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/ContextBiasingConstants.hpp"

namespace teglo {
namespace {

namespace C = ContextBiasingConstants;

TEST(ContextBiasingConstants, IntegerSwitchReadsOnlyWholeSignedDigits) {
    const std::pair<const char*, int64_t> cases[] = {
        {"+2", 2}, {"-3", -3}, {"17", 17}, {"2.0", 1}, {" 2", 1}, {"2 ", 1}, {"", 1}, {"+", 1}, {"+-2", 1},
        {"abc", 1}, {"99999999999999999999", 1}, {"9223372036854775807", 9223372036854775807},
    };
    testing::ScopedEnvironment env;
    env.set("TEGLO_CBW_TAPER_PIVOT", nullptr);
    EXPECT_EQ(C::defaultShortTermCbwTaperPivot(), 1);
    for (const auto& [value, expected] : cases) {
        env.set("TEGLO_CBW_TAPER_PIVOT", value);
        EXPECT_EQ(C::defaultShortTermCbwTaperPivot(), expected) << '"' << value << '"';
    }
}

TEST(ContextBiasingConstants, FloatSwitchesReadTheWholeValueInThePosixLocale) {
    const std::pair<const char*, float> cases[] = {
        {"1.5", 1.5f}, {"-0.25", -0.25f}, {"3e-1", 0.3f}, {"0x1p1", 2.0f}, {"2.5x", 2.0f}, {" 1.5", 2.0f},
        {"\t1.5", 2.0f}, {"", 2.0f}, {"1,5", 2.0f}, {"-7", -7.0f},
    };
    testing::ScopedEnvironment env;
    for (const auto& [value, expected] : cases) {
        env.set("TEGLO_CBW_TAPER_EXP", value);
        EXPECT_FLOAT_EQ(C::defaultShortTermCbwTaperExponent(), expected) << '"' << value << '"';
    }
    env.set("TEGLO_CBW_TAPER_EXP", "inf");
    EXPECT_TRUE(std::isinf(C::defaultShortTermCbwTaperExponent()));
    env.set("TEGLO_SPOTTER_MIN_SIM", "0.7");
    env.set("TEGLO_SPOTTER_MIN_SIM_MULTI", nullptr);
    EXPECT_FLOAT_EQ(C::defaultSpotterRescueMinSimilarity(), 0.7f);
    EXPECT_FLOAT_EQ(C::defaultSpotterRescueMultiWordMinSimilarity(), 0.0f);
    env.set("TEGLO_SPOTTER_MIN_SIM_MULTI", "0.9");
    EXPECT_FLOAT_EQ(C::defaultSpotterRescueMultiWordMinSimilarity(), 0.9f);
}

TEST(ContextBiasingConstants, RescueSwitchIsCaseInsensitiveAndDefaultsOn) {
    const std::pair<const char*, bool> cases[] = {
        {"OFF", false}, {"0", false}, {"No", false}, {"false", false}, {"on", true}, {"YES", true},
        {"maybe", true}, {" off", true}, {"", true},
    };
    testing::ScopedEnvironment env;
    for (const auto& [value, expected] : cases) {
        env.set("TEGLO_SPOTTER_RESCUE", value);
        EXPECT_EQ(C::defaultSpotterRescueEnabled(), expected) << '"' << value << '"';
    }
}

TEST(ContextBiasingConstants, RescorerTiersByVocabularySize) {
    const std::pair<int64_t, float> cases[] = {{0, 0.5f}, {10, 0.5f}, {11, 0.55f}, {100, 0.55f}, {101, 0.6f}};
    for (const auto& [size, similarity] : cases)
        EXPECT_EQ(C::rescorerConfig(size), (C::VocabSizeConfig{similarity, 4.5f})) << size;
}

}  // namespace
}  // namespace teglo
