#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "Support/ModelBundles.hpp"
#include "Support/SafetensorsFiles.hpp"
#include "TegloAudioTests/Support/PocketTtsFailures.hpp"
#include "TegloAudioTests/Support/TemporaryFolder.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsMimiDecoding.hpp"

namespace teglo {
namespace {
namespace mimidecoding {

namespace S = PocketTtsSynthesizer;
using DT = MLMultiArrayDataType;
using testing::feature;

const auto failure = [](auto run) { return testing::pocketTtsFailure<PocketTTSError::ProcessingFailed>(run); };

PocketTtsMimiKeys keys() {
    PocketTtsMimiKeys k;
    k.audioOutput = "audio";
    k.stateMapping = {{"upsample_partial", "var_1"}, {"attn0_offset", "attn0_offset"}, {"conv0_prev", "var_2"}};
    k.stateShapes = {{"upsample_partial", {1, 4}}, {"attn0_offset", {1}}, {"conv0_prev", {1, 0}}};
    return k;
}

/// A decoder whose samples are the latent's first value plus the state's first value, which
/// grows by one per call; the audio comes as `type` with `samples` values.
struct Decoder {
    Decoder(DT type, int64_t samples) {
        const MLModelDescription d{{feature("latent", DT::float32, {1, 32}), feature("upsample_partial", DT::float32, {1, 4}),
                                    feature("attn0_offset", DT::float32, {1}), feature("conv0_prev", DT::float32, {1, 0})},
                                   {feature("audio", type, {1, 1, samples}), feature("var_1", DT::float32, {1, 4}),
                                    feature("attn0_offset", DT::float32, {1}), feature("var_2", DT::float32, {1, 0})}};
        model = testing::functionModel(d, [this, type, samples](const MLArrayMap& in) {
            ++calls;
            const double value = (*in.at("latent"))[0] + (*in.at("upsample_partial"))[0];
            auto audio = MLMultiArray::make({1, 1, samples}, type);
            for (int64_t i = 0; i < samples; ++i) (*audio)[i] = value;
            auto next = MLMultiArray::make({1, 4}, DT::float32);
            (*next)[0] = (*in.at("upsample_partial"))[0] + 1;
            return MLArrayMap{{"audio", audio}, {"var_1", next}, {"attn0_offset", in.at("attn0_offset")},
                              {"var_2", MLMultiArray::make({1, 0}, DT::float32)}};
        });
    }
    std::unique_ptr<MLModel> model;
    std::atomic<int> calls{0};
};

TEST(PocketTtsMimiDecoding, TheInitialStateIsReadWhereItsFilesAreWhole) {
    testing::TemporaryFolder folder("pocket-mimi");
    const auto zeros = S::loadMimiInitialState(folder.path, keys());
    ASSERT_EQ(zeros.tensors.size(), 3u);
    EXPECT_EQ(testing::elements(*zeros.tensors.at("upsample_partial")), std::vector<double>(4, 0.0));
    EXPECT_EQ(zeros.tensors.at("conv0_prev")->count(), 0);

    const auto dir = folder.path / "constants_bin/mimi_init_state";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "upsample_partial.bin", std::ios::binary) << testing::bytesOf(std::vector<float>{1, 2, 3, 4});
    std::ofstream(dir / "attn0_offset.bin", std::ios::binary) << testing::bytesOf(std::vector<float>{});
    const auto loaded = S::loadMimiInitialState(folder.path, keys());
    EXPECT_EQ(testing::elements(*loaded.tensors.at("upsample_partial")), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(testing::elements(*loaded.tensors.at("attn0_offset")), (std::vector<double>{0})) << "one float short: zeros";
    std::ofstream(dir / "upsample_partial.bin", std::ios::binary) << testing::bytesOf(std::vector<float>{1, 2, 3});
    EXPECT_EQ(testing::elements(*S::loadMimiInitialState(folder.path, keys()).tensors.at("upsample_partial")),
              std::vector<double>(4, 0.0));
}

TEST(PocketTtsMimiDecoding, FramesCarryTheStateFromOneCallToTheNext) {
    for (DT type : {DT::float32, DT::float16}) {
        Decoder decoder(type, 1920);
        auto state = S::loadMimiInitialState("/nonexistent", keys());
        std::vector<float> latent(32, 0.5f);
        const auto first = S::runMimiDecoder(latent, state, *decoder.model, keys());
        const auto second = S::runMimiDecoder(latent, state, *decoder.model, keys());
        ASSERT_EQ(first.size(), 1920u);
        EXPECT_EQ(first.back(), 0.5f);
        EXPECT_EQ(second.front(), 1.5f) << "the second call takes the first call's state";
        EXPECT_EQ((*state.tensors.at("upsample_partial"))[0], 2.0);
    }
}

TEST(PocketTtsMimiDecoding, MissingOrShortPiecesAreNamed) {
    Decoder decoder(DT::float32, 1920);
    auto state = S::loadMimiInitialState("/nonexistent", keys());
    auto lacking = state;
    lacking.tensors.erase("upsample_partial");
    EXPECT_EQ(failure([&] { S::runMimiDecoder(std::vector<float>(32), lacking, *decoder.model, keys()); }),
              "Mimi state missing tensor 'upsample_partial'");
    EXPECT_EQ(decoder.calls, 0) << "refused before the model runs";

    auto noAudio = keys();
    noAudio.audioOutput = "pcm";
    EXPECT_EQ(failure([&] { S::runMimiDecoder(std::vector<float>(32), state, *decoder.model, noAudio); }), "Missing Mimi audio output");
    auto noState = keys();
    noState.stateMapping[1].second = "offset_next";
    EXPECT_EQ(failure([&] { S::runMimiDecoder(std::vector<float>(32), state, *decoder.model, noState); }),
              "Missing Mimi state output: offset_next (for attn0_offset)");
    EXPECT_EQ((*state.tensors.at("upsample_partial"))[0], 1.0) << "pairs before the miss were taken";

    Decoder shortAudio(DT::float16, 1000);
    EXPECT_EQ(failure([&] { S::runMimiDecoder(std::vector<float>(32), state, *shortAudio.model, keys()); }),
              "Mimi audio output audio has 1000 values, expected at least 1920");
}

}  // namespace mimidecoding
}  // namespace
}  // namespace teglo
