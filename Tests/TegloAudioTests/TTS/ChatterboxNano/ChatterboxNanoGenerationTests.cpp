#include <gtest/gtest.h>

#include <functional>

#include "Support/ModelBundles.hpp"
#include "TegloAudio/TTS/Chatterbox/ChatterboxError.hpp"
#include "TegloAudio/TTS/ChatterboxNano/ChatterboxNanoConstants.hpp"
#include "TegloAudio/TTS/ChatterboxNano/ChatterboxNanoGeneration.hpp"
#include "TegloAudio/TTS/Shared/SpeechTokenModelContracts.hpp"

// The decode state is full size (24 buffers of 1179648 half floats); the tests' names carry
// "FullSize".
namespace teglo {
namespace chatterbox_nano_generation_tests {

namespace Nano = ChatterboxNanoConstants;
namespace Contracts = SpeechTokenModelContracts;
using Tokens = std::vector<int32_t>;
using DT = MLMultiArrayDataType;

ChatterboxTables::Table table(int64_t rows) {
    ChatterboxTables::Table t{rows, 768, std::vector<float>(static_cast<std::size_t>(rows * 768))};
    for (int64_t r = 0; r < rows; ++r) t.values[static_cast<std::size_t>(r * 768)] = static_cast<float>(r);
    return t;
}

/// A prefill and decode pair that speak `script` one token a call (the prefill the first), and
/// record what each decode call was fed.
class ScriptedNano {
public:
    struct Options {
        int64_t logitsLength;
        int64_t cacheLayers;
    };
    explicit ScriptedNano(Tokens script, Options options = {6563, 12}) : script_(std::move(script)) {
        auto prefillDescription = Contracts::nanoPrefill(DT::float32);
        for (auto& output : prefillDescription.outputs) {
            if (output.name == "logits") output.multiArrayConstraint.shape = {1, 1, options.logitsLength};
            else output.multiArrayConstraint.shape = {options.cacheLayers, 1179648};
        }
        prefill = testing::functionModel(prefillDescription, [this, options](const MLArrayMap& in) {
            prefillRows = static_cast<int64_t>((*in.at("input_len"))[0]);
            firstColumn.clear();
            for (int64_t r = 0; r < 8; ++r) firstColumn.push_back(static_cast<float>((*in.at("inputs_embeds"))[r * 768]));
            auto cache = MLMultiArray::make({options.cacheLayers, 1179648}, DT::float32);
            return MLArrayMap{{"logits", peak(0, options.logitsLength)}, {"kv_k", cache}, {"kv_v", cache}};
        });
        decode = testing::functionModel(Contracts::nanoDecode(DT::float32), [this](const MLArrayMap& in) {
            fed.push_back(static_cast<int32_t>((*in.at("inputs_embeds"))[0]));
            positions.push_back(static_cast<int32_t>((*in.at("cur_len"))[0]));
            MLArrayMap out{{"logits", peak(fed.size(), 6563)}};
            for (const auto& [name, tensor] : in)
                if (name.rfind("kv_", 0) == 0) out.emplace(name, tensor);
            return out;
        });
    }

    std::shared_ptr<MLMultiArray> peak(std::size_t call, int64_t length) const {
        auto logits = MLMultiArray::make({1, 1, length}, DT::float32);
        const int32_t token = call < script_.size() ? script_[call] : script_.back();
        if (token < length) (*logits)[token] = 30;
        return logits;
    }

    std::unique_ptr<MLModel> prefill, decode;
    int64_t prefillRows = 0;
    std::vector<float> firstColumn;
    Tokens fed, positions;

private:
    Tokens script_;
};

struct Run {
    ChatterboxNanoGeneration::Result result;
    std::string failure = "ok";
};

const ChatterboxTables::Nano& tables() {
    static const ChatterboxTables::Nano shared{table(20), table(6563)};
    return shared;
}

Run generate(ScriptedNano& nano, int64_t steps = 1000, int64_t budget = 497, const ChatterboxTables::Nano& t = tables()) {
    ChatterboxTables::Voice voice;
    voice.condEmb = table(3);
    SplitMix64 rng(7);
    PredictionIsolation isolation(nullptr);
    Run run;
    try {
        run.result = ChatterboxNanoGeneration::generate(*nano.prefill, *nano.decode, t, voice, Tokens{5, 9}, {0.8f, 1, 1.0f, 1.2f},
                                                         steps, budget, rng, isolation);
    } catch (const ChatterboxError& error) {
        run.failure = error.errorDescription();
    }
    return run;
}

TEST(ChatterboxNanoFullSizeGeneration, FeedsTokensAtConsecutivePositionsUntilTheStop) {
    ScriptedNano nano({10, 6561, 11, 6562});
    const auto run = generate(nano);
    ASSERT_EQ(run.failure, "ok");
    EXPECT_EQ(run.result.speechTokens, (Tokens{10, 11}));
    EXPECT_EQ(run.result.generatedCount, 4);
    EXPECT_EQ(nano.fed, (Tokens{10, 6561, 11})) << "the start token is fed back but not kept";
    EXPECT_EQ(nano.prefillRows, 6) << "three conditioning rows, two text ids, the start row";
    EXPECT_EQ(nano.positions, (Tokens{6, 7, 8}));
    EXPECT_EQ(nano.firstColumn, (std::vector<float>{0, 1, 2, 5, 9, 6561, 0, 0}));
    EXPECT_EQ(ChatterboxNanoGeneration::stepLimit(6), 1000);
    EXPECT_EQ(ChatterboxNanoGeneration::stepLimit(600), 935);
}

TEST(ChatterboxNanoFullSizeGeneration, TheBudgetTheStepLimitAndTheStop) {
    struct Case { std::string name; Tokens script; int64_t steps, budget; std::string failure; int64_t generated, decodes; };
    const std::vector<Case> cases{
        {"stop first", {6562}, 1000, 5, "ok", 1, 0},
        {"exactly the budget", {1, 2, 3, 6562}, 1000, 3, "ok", 4, 3},
        {"one past the budget", {1, 2, 3, 4, 5}, 1000, 3,
         "Generated 4 speech tokens but the usable budget is 3 ", 0, 3},
        {"start tokens do not count", {6561, 6561, 1, 6561, 6562}, 1000, 1, "ok", 5, 4},
        {"the step limit", {6561}, 4, 0, "ok", 4, 4},
    };
    for (const auto& c : cases) {
        ScriptedNano nano(c.script);
        const auto run = generate(nano, c.steps, c.budget);
        EXPECT_EQ(run.failure.substr(0, std::min(run.failure.size(), c.failure.size())), c.failure) << c.name << ": " << run.failure;
        if (c.failure == "ok") {
            EXPECT_EQ(run.result.generatedCount, c.generated) << c.name;
        }
        EXPECT_EQ(static_cast<int64_t>(nano.fed.size()), c.decodes) << c.name;
    }
}

TEST(ChatterboxNanoFullSizeGeneration, RefusesWhatWouldBeReadFromOutsideItsArrays) {
    ScriptedNano shortLogits({1, 6562}, {6562, 12});
    EXPECT_EQ(generate(shortLogits).failure, "Chatterbox synthesis failed: prefill logits hold 6562 values, not 6563");
    ScriptedNano shortCaches({1, 6562}, {6563, 11});
    EXPECT_NE(generate(shortCaches).failure.find("kv_k holds 12976128 values, fewer than 14155776"), std::string::npos)
        << generate(shortCaches).failure;
    const ChatterboxTables::Nano small{table(20), table(6561)};
    ScriptedNano start({1, 6562});
    EXPECT_EQ(generate(start, 1000, 497, small).failure, "Chatterbox synthesis failed: speechEmb has no row 6561");
    ScriptedNano outside({1, 6562});
    const ChatterboxTables::Nano noText{table(6), table(6563)};
    EXPECT_EQ(generate(outside, 1000, 497, noText).failure, "Chatterbox synthesis failed: textEmb has no row 9");
}

}  // namespace chatterbox_nano_generation_tests
}  // namespace teglo
