#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <deque>

#include "Support/ModelBundles.hpp"
#include "Support/SentencePieceModels.hpp"
#include "TegloAudioTests/Support/LogCapture.hpp"
#include "TegloAudioTests/Support/PocketTtsFailures.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsEmbeddings.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsFlowDecoding.hpp"
#include "TegloAudio/TTS/Shared/SplitMix64.hpp"

namespace teglo {
namespace {
namespace flowdecoding {

namespace S = PocketTtsSynthesizer;
using DT = MLMultiArrayDataType;
using testing::feature;

const auto failure = [](auto run) { return testing::pocketTtsFailure<PocketTTSError::ProcessingFailed>(run); };

/// A generator answering the given values in order, counting its draws.
struct Scripted {
    std::deque<uint64_t> values;
    int draws = 0;
    uint64_t next() {
        ++draws;
        const uint64_t v = values.front();
        values.pop_front();
        return v;
    }
};

TEST(PocketTtsFlowDecoding, TheGeneratorsHaveTheirPublishedSequences) {
    SplitMix64 mix(0);
    EXPECT_EQ(mix.next(), 0xE220A8397B1DCDAFull);
    EXPECT_EQ(mix.next(), 0x6E789E6AA1B965F4ull);
    SplitMix64 unit(0);
    EXPECT_DOUBLE_EQ(unit.nextUnitDouble(), static_cast<double>(0xE220A8397B1DCDAFull >> 11) * 0x1p-53);

    S::SeededRNG rng(0);
    EXPECT_EQ(rng.state, (std::array<uint64_t, 4>{0xE220A8397B1DCDAFull, 0x6E789E6AA1B965F4ull, 0x06C45D188009454Full,
                                                  0xF88BB8A8724C81ECull}));
    auto copy = rng;
    EXPECT_EQ(rng.next(), 0x99EC5F36CB75F2B4ull);
    EXPECT_EQ(rng.next(), 0xBF6E1F784956452Aull);
    EXPECT_EQ(rng.next(), 0x1A5F849D4933E6E0ull);
    EXPECT_EQ(copy.next(), 0x99EC5F36CB75F2B4ull) << "a copy continues on its own";
}

TEST(PocketTtsFlowDecoding, UniformDrawsRejectTheBiasedLowProducts) {
    constexpr uint32_t bound = (1u << 24) + 1;
    EXPECT_EQ(static_cast<uint32_t>(0u - bound) % bound, 16776961u);
    // r = 0 gives a low half of 0, below the threshold: rejected. r = 2^31 gives m = 2^31 * b,
    // whose low half is 2^31, kept, with high half b / 2 = 8388608.
    Scripted scripted{{0xFFFFFFFF00000000ull, 0x80000000ull}};
    EXPECT_EQ(S::uniformBelow(scripted, bound), 8388608u);
    EXPECT_EQ(scripted.draws, 2);
    // The largest value gives exactly 1.0; r = 1 gives m = b, kept (not below the threshold), so 0,
    // and u1 is then 2^-149, whose log is finite.
    Scripted top{{0xFFFFFFFFull}};
    EXPECT_EQ(S::uniformUnitFloat(top), 1.0f);
    Scripted one{{1}};
    EXPECT_EQ(S::uniformBelow(one, bound), 0u);
    EXPECT_EQ(one.draws, 1);
    EXPECT_EQ(0.0f + 0x1p-149f, std::bit_cast<float>(1u));
    EXPECT_NEAR(std::log(0x1p-149f), -103.28f, 0.01f);
}

TEST(PocketTtsFlowDecoding, NoiseScalesWithTheTemperatureAndANegativeOneIsRefused) {
    S::SeededRNG a(7), b(7), c(7);
    const auto unit = S::frameNoise(1.0f, a);
    const auto warm = S::frameNoise(0.49f, b);
    ASSERT_EQ(unit.size(), 32u);
    for (std::size_t k = 0; k < 32; ++k) EXPECT_NEAR(warm[k], 0.7f * unit[k], 1e-5f) << k;
    EXPECT_EQ(a.state, b.state) << "the draws do not depend on the temperature";
    EXPECT_EQ(S::frameNoise(0.0f, c), std::vector<float>(32, 0.0f));
    EXPECT_EQ(failure([&] { S::frameNoise(-0.5f, c); }), "PocketTTS temperature must not be negative");
    EXPECT_EQ(failure([&] { S::frameNoise(std::nanf(""), c); }), "PocketTTS temperature must not be negative");
}

/// A fused decoder whose "latent_final" is the first 32 transformer values plus the noise.
std::unique_ptr<MLModel> decoder(const std::string& outputName, DT type, int64_t values, std::vector<float>* noiseSeen) {
    const MLModelDescription d{{feature("transformer_out", DT::float32, {1, 1024}), feature("latent_init", DT::float32, {1, 32})},
                               {feature(outputName, type, {1, values})}};
    return testing::functionModel(d, [=](const MLArrayMap& in) {
        auto out = MLMultiArray::make({1, values}, type);
        for (int64_t k = 0; k < std::min<int64_t>(values, 32); ++k) {
            (*out)[k] = (*in.at("transformer_out"))[k] + (*in.at("latent_init"))[k];
            if (noiseSeen) noiseSeen->push_back(static_cast<float>((*in.at("latent_init"))[k]));
        }
        return MLArrayMap{{outputName, out}};
    });
}

TEST(PocketTtsFlowDecoding, OneDecoderCallPerFrameOnTheDrawnNoise) {
    auto transformer = MLMultiArray::make({1, 1, 1024}, DT::float32);
    for (int64_t i = 0; i < 1024; ++i) (*transformer)[i] = static_cast<double>(i);
    std::vector<float> seen;
    S::SeededRNG rng(42), expected(42);
    const auto latent = S::flowDecode(*transformer, 0.7f, *decoder("latent_final", DT::float32, 32, &seen), rng);
    EXPECT_EQ(seen, S::frameNoise(0.7f, expected));
    EXPECT_EQ(rng.state, expected.state);
    ASSERT_EQ(latent.size(), 32u);
    EXPECT_FLOAT_EQ(latent[5], 5.0f + seen[5]);

    // A decoder naming its one output otherwise still serves; a float16 transformer output and
    // a float16 latent are read through their type.
    auto half = MLMultiArray::make({1, 1, 1024}, DT::float16);
    (*half)[3] = 3;
    S::SeededRNG cold(1);
    const auto fromHalf = S::flowDecode(*half, 0.0f, *decoder("var_9", DT::float16, 48, nullptr), cold);
    EXPECT_EQ(fromHalf[3], 3.0f);
    EXPECT_EQ(fromHalf[4], 0.0f);

    // Outputs too short are refused instead of read past their end.
    auto shortTransformer = MLMultiArray::make({1, 512}, DT::float32);
    EXPECT_EQ(failure([&] { S::flowDecode(*shortTransformer, 0.7f, *decoder("latent_final", DT::float32, 32, nullptr), rng); }),
              "flowlm_step transformer output has 512 values, expected at least 1024");
    EXPECT_EQ(failure([&] { S::flowDecode(*transformer, 0.7f, *decoder("latent_final", DT::float32, 16, nullptr), rng); }),
              "Flow decoder output latent_final has 16 values, expected at least 32");
    const MLModelDescription silent{{feature("transformer_out", DT::float32, {1, 1024}), feature("latent_init", DT::float32, {1, 32})}, {}};
    EXPECT_EQ(failure([&] {
                  S::flowDecode(*transformer, 0.7f, *testing::functionModel(silent, [](const MLArrayMap&) { return MLArrayMap{}; }), rng);
              }),
              "Missing fused flow decoder latent_final output");
}

TEST(PocketTtsFlowDecoding, TokensTakeTheirRowsAndOutOfRangeIdsAreClampedWithAWarning) {
    testing::LogCapture capture;
    PocketTtsConstantsBundle constants{std::vector<float>(32, 0.25f), std::vector<float>(4001 * 1024 + 5), SentencePieceTokenizer(testing::sentencePieceModel({{"a", -1.0f}}, false)), {}};
    for (int64_t row = 0; row < 4001; ++row) constants.textEmbedTable[static_cast<std::size_t>(row * 1024)] = static_cast<float>(row);
    const auto rows = S::embedTokens(std::vector<int>{-5, 0, 4000, 4001, 17}, constants);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0][0], 0.0f);
    EXPECT_EQ(rows[2][0], 4000.0f);
    EXPECT_EQ(rows[3][0], 4000.0f) << "the incomplete last row is no row";
    EXPECT_EQ(rows[4][0], 17.0f);
    EXPECT_EQ(rows[4].size(), 1024u);
    EXPECT_EQ(capture.log->messagesContaining("Token ID -5 out of range [0, 4001), clamping").size(), 1u);
    EXPECT_EQ(capture.log->messagesContaining("Token ID 4001 out of range [0, 4001), clamping").size(), 1u);
    EXPECT_EQ(capture.log->messagesContaining("out of range").size(), 2u);
    EXPECT_TRUE(S::embedTokens(std::vector<int>{}, constants).empty());
    constants.textEmbedTable.resize(1000);
    EXPECT_EQ(failure([&] { S::embedTokens(std::vector<int>{1}, constants); }), "PocketTTS text embedding table has no complete row");

    const auto nan = S::createNaNSequence();
    EXPECT_EQ(nan->shape(), (std::vector<int64_t>{1, 1, 32}));
    for (int k = 0; k < 32; ++k) {
        const float v = static_cast<const float*>(nan->dataPointer())[k];
        EXPECT_NE(v, v);
        EXPECT_EQ(std::bit_cast<uint32_t>(v), 0x7FC00000u);
    }
    std::vector<float> counting(32);
    for (int k = 0; k < 32; ++k) counting[static_cast<std::size_t>(k)] = static_cast<float>(k);
    const auto sequence = S::createSequenceFromLatent(counting);
    for (int k = 0; k < 32; ++k) EXPECT_EQ((*sequence)[k], k);
    const auto bos = S::createBosEmbedding(constants.bosEmbedding);
    EXPECT_EQ(bos->shape(), (std::vector<int64_t>{32}));
    EXPECT_EQ((*bos)[31], 0.25);
}

}  // namespace flowdecoding
}  // namespace
}  // namespace teglo
