#include <gtest/gtest.h>

#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsModelKeys.hpp"

namespace teglo {
namespace {

using KeysKind = PocketTtsLayerKeys::ModelKind;

MLFeatureDescription array(const std::string& name, std::vector<int64_t> shape) {
    return {name, MLFeatureType::multiArray, MLMultiArrayConstraint(std::move(shape))};
}

const std::vector<int64_t> kCache{2, 1, 512, 16, 64};

/// A flow model description whose cache outputs carry the numbers given, in the order given.
MLModelDescription flowModel(const std::vector<int>& cacheNumbers, int positions, bool transformer, bool eos) {
    MLModelDescription model;
    for (int n : cacheNumbers) model.outputs.push_back(array("new_cache_" + std::to_string(n) + "_internal", kCache));
    for (int p = positions; p > 0; --p) model.outputs.push_back(array("var_" + std::to_string(p * 2), {1}));
    if (transformer) model.outputs.push_back(array("out_1024", {1, 1, 1024}));
    if (eos) model.outputs.push_back(array("logit", {1, 1, 1}));
    model.outputs.push_back(array("unrelated", {3, 3}));
    model.outputs.push_back({"no_array", MLFeatureType::invalid, {}});
    return model;
}

std::string discoveryMessage(const MLModelDescription& model, KeysKind kind, int64_t layers) {
    try {
        PocketTtsLayerKeys::discover(model, kind, layers, "flowlm_step");
    } catch (const PocketTtsLayerKeys::DiscoveryError& error) {
        return error.what();
    }
    return "no error";
}

TEST(PocketTtsModelKeys, LayerOutputsAreFoundByShapeInNumericOrder) {
    auto keys = PocketTtsLayerKeys::discover(flowModel({11, 3, 1, 9, 5, 7}, 6, true, true), KeysKind::flowLM, 6, "flowlm_step");
    EXPECT_EQ(keys.cacheKeys, (std::vector<std::string>{"new_cache_1_internal", "new_cache_3_internal",
                                                        "new_cache_5_internal", "new_cache_7_internal",
                                                        "new_cache_9_internal", "new_cache_11_internal"}));
    EXPECT_EQ(keys.positionKeys, (std::vector<std::string>{"var_2", "var_4", "var_6", "var_8", "var_10", "var_12"}));
    EXPECT_EQ(keys.transformerOut, "out_1024");
    EXPECT_EQ(keys.eosLogit, "logit");
    EXPECT_FALSE(keys.vCacheKeys.has_value());

    auto conditioner = PocketTtsLayerKeys::discover(flowModel({1, 3}, 2, true, true), KeysKind::conditioner, 2, "cond_prefill");
    EXPECT_FALSE(conditioner.transformerOut.has_value());
    EXPECT_FALSE(conditioner.eosLogit.has_value());

    struct Case { MLModelDescription model; KeysKind kind; const char* message; };
    const Case cases[] = {
        {flowModel({1, 3, 5, 7, 9}, 6, true, true), KeysKind::flowLM,
         "PocketTTS layer-key discovery on flowlm_step: expected 6 cache outputs, found 5"},
        {flowModel({1, 3, 5, 7, 9, 11}, 5, true, true), KeysKind::flowLM,
         "PocketTTS layer-key discovery on flowlm_step: 6 cache outputs but 5 position outputs"},
        {flowModel({1, 3, 5, 7, 9, 11}, 6, true, false), KeysKind::flowLM,
         "PocketTTS flowlm_step missing flowlm outputs (transformer=true, eos=false)"},
        {flowModel({1, 3, 5, 7, 9, 11}, 6, false, false), KeysKind::conditioner, "no error"},
    };
    for (const auto& c : cases) EXPECT_EQ(discoveryMessage(c.model, c.kind, 6), c.message);
}

TEST(PocketTtsModelKeys, NumbersInNames) {
    struct Case { const char* name; std::optional<int64_t> number; };
    const Case cases[] = {{"var_12", 12}, {"x", std::nullopt}, {"a\u0663", std::nullopt},
                          {"big99999999999999999999", std::nullopt}, {"v007", 7}};
    for (const auto& c : cases) EXPECT_EQ(PocketTtsLayerKeys::trailingNumber(c.name), c.number) << c.name;
    // Names without an index sort after the numbered ones; n = 0 and n = 2 share layer 0.
    MLModelDescription model;
    for (const char* name : {"new_cache_x_a", "new_cache_2_b", "new_cache_0_a", "other"})
        model.outputs.push_back(array(name, kCache));
    for (int p = 0; p < 4; ++p) model.outputs.push_back(array("p" + std::to_string(p), {1}));
    EXPECT_EQ(PocketTtsLayerKeys::discover(model, KeysKind::conditioner, 4, "m").cacheKeys,
              (std::vector<std::string>{"new_cache_0_a", "new_cache_2_b", "new_cache_x_a", "other"}));
}

TEST(PocketTtsModelKeys, AneKeysAreFixedNames) {
    auto keys = PocketTtsLayerKeys::aneKeys(2, KeysKind::flowLM);
    EXPECT_EQ(keys.cacheKeys, (std::vector<std::string>{"new_k_cache0", "new_k_cache1"}));
    EXPECT_EQ(keys.vCacheKeys, (std::vector<std::string>{"new_v_cache0", "new_v_cache1"}));
    EXPECT_EQ(keys.positionKeys, (std::vector<std::string>{"new_position0", "new_position1"}));
    EXPECT_EQ(keys.transformerOut, "transformer_out");
    EXPECT_EQ(keys.eosLogit, "is_eos");
    auto none = PocketTtsLayerKeys::aneKeys(0, KeysKind::conditioner);
    EXPECT_TRUE(none.cacheKeys.empty() && none.vCacheKeys->empty() && none.positionKeys.empty());
    EXPECT_FALSE(none.transformerOut.has_value());
}

TEST(PocketTtsModelKeys, MimiStatesPairByNameThenByShape) {
    EXPECT_EQ(PocketTtsMimiKeys::canonicalStateOrder().size(), 24u);
    const std::vector<int64_t> attn{2, 1, 8, 250, 64};
    MLModelDescription model;
    model.inputs = {array("latent", {1, 1, 32}), array("attn1_cache", attn), array("attn0_cache", attn),
                    array("conv0_prev", {1, 64, 3}), array("extra_state", {9})};
    model.outputs = {array("var_12", attn), array("audio", {1, 1, 1920}), array("var_7", attn),
                     array("conv0_prev", {5}), array("leftover", {4})};
    auto keys = PocketTtsMimiKeys::discover(model);
    EXPECT_EQ(keys.audioOutput, "audio");
    EXPECT_EQ(keys.stateMapping, (std::vector<std::pair<std::string, std::string>>{
                                     {"attn0_cache", "var_7"}, {"attn1_cache", "var_12"}, {"conv0_prev", "conv0_prev"}}));
    EXPECT_EQ(keys.stateShapes.size(), 4u);
    EXPECT_FALSE(keys.stateShapes.count("latent"));

    auto message = [](const MLModelDescription& m) {
        try {
            PocketTtsMimiKeys::discover(m);
        } catch (const PocketTtsMimiKeys::DiscoveryError& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
    MLModelDescription unmatched = model;
    unmatched.outputs[3].name = "renamed";
    EXPECT_EQ(message(unmatched), "PocketTTS Mimi decoder: no output of shape [1, 64, 3] for state input 'conv0_prev'");
    MLModelDescription flatAudio = model;
    flatAudio.outputs[1] = array("audio", {1, 1920});
    EXPECT_EQ(message(flatAudio), "PocketTTS Mimi decoder is missing a [1, 1, 1920] audio output");
}

}  // namespace
}  // namespace teglo
