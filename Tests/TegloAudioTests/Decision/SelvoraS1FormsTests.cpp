#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../Streaming/ScriptedStreamingModels.hpp"
#include "../Support/ModelHubFixture.hpp"
#include "../Support/ScopedEnvironment.hpp"
#include "../Support/TestAudio.hpp"
#include "TegloAudio/Decision/SelvoraS1Forms/SelvoraS1FormsManager.hpp"
#include "TegloAudio/ModelNames.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using DT = MLMultiArrayDataType;
using testing::feature;
using Kind = SelvoraS1FormsError::Kind;

MLModelDescription selvoraDescription() {
    return {{feature("context_ids", DT::int32, {1, 224}), feature("option_ids", DT::int32, {1, 32, 96}),
             feature("option_mask", DT::int32, {1, 32})},
            {feature("logits", DT::float32, {1, 32}), feature("probabilities", DT::float32, {1, 32})}};
}

// Scores each live option by its first byte identifier; the model's own probabilities are
// uniform over the live slots.
MLArrayMap firstByteScores(const MLArrayMap& in) {
    auto logits = MLMultiArray::make({1, 32}, DT::float32);
    auto probabilities = MLMultiArray::make({1, 32}, DT::float32);
    double live = 0;
    for (int i = 0; i < 32; ++i) live += (*in.at("option_mask"))[i];
    for (int i = 0; i < 32; ++i) {
        if ((*in.at("option_mask"))[i] == 0) continue;
        (*logits)[i] = (*in.at("option_ids"))[i * 96];
        (*probabilities)[i] = 1.0 / live;
    }
    return MLArrayMap{{"logits", logits}, {"probabilities", probabilities}};
}

template <class Body>
SelvoraS1FormsError errorOf(Body body) {
    try {
        body();
    } catch (const SelvoraS1FormsError& error) {
        return error;
    }
    ADD_FAILURE() << "no error";
    return SelvoraS1FormsError::emptyContext();
}

TEST(SelvoraS1FormsInput, BytesAreWrittenAsBytePlusOneAndCutsAreFlagged) {
    const SelvoraS1FormsInput abc("abc", {"x", "yz"});
    EXPECT_EQ(std::vector<int32_t>(abc.contextIds.begin(), abc.contextIds.begin() + 4), (std::vector<int32_t>{98, 99, 100, 0}));
    EXPECT_TRUE(std::all_of(abc.contextIds.begin() + 3, abc.contextIds.end(), [](int32_t v) { return v == 0; }));
    EXPECT_EQ(abc.optionIds[0], 'x' + 1);
    EXPECT_EQ(abc.optionIds[96], 'y' + 1);
    EXPECT_EQ(abc.optionIds[97], 'z' + 1);
    EXPECT_EQ(std::count(abc.optionMask.begin(), abc.optionMask.end(), 1), 2);
    EXPECT_EQ(abc.optionMask[1], 1);
    EXPECT_FALSE(abc.contextWasTruncated);

    struct Case {
        const char* name;
        std::string context;
        std::vector<std::string> options;
        bool contextTruncated;
        std::vector<int64_t> truncatedOptions;
    };
    const std::string twoByte = "\u00e9";  // 0xC3 0xA9
    const std::vector<Case> cases{
        {"224-byte context", std::string(224, 'a'), {"a", "b"}, false, {}},
        {"225-byte context", std::string(225, 'a'), {"a", "b"}, true, {}},
        {"a character cut at byte 224", std::string(223, 'a') + twoByte, {"a", "b"}, true, {}},
        {"96- and 97-byte options", "c", {std::string(96, 'o'), std::string(97, 'p'), "q", std::string(200, 'r')}, false, {1, 3}},
    };
    for (const auto& c : cases) {
        const SelvoraS1FormsInput input(c.context, c.options);
        EXPECT_EQ(input.contextWasTruncated, c.contextTruncated) << c.name;
        EXPECT_EQ(input.truncatedOptionIndices, c.truncatedOptions) << c.name;
        for (size_t k = 0; k < 224; ++k)
            ASSERT_EQ(input.contextIds[k], k < c.context.size() ? static_cast<unsigned char>(c.context[k]) + 1 : 0) << c.name << " " << k;
    }
    EXPECT_EQ(SelvoraS1FormsInput(std::string(223, 'a') + twoByte, {"a", "b"}).contextIds[223], 0xC3 + 1);
    EXPECT_EQ(SelvoraS1FormsInput("c", {"a", std::string(97, 'p')}).optionIds[96 + 95], 'p' + 1);
}

TEST(SelvoraS1FormsInput, RequestErrorsAndTheirTexts) {
    struct Case {
        const char* name;
        std::string context;
        std::vector<std::string> options;
        SelvoraS1FormsError expected;
        std::string text;
    };
    const std::vector<Case> cases{
        {"empty context with one option", "", {"a"}, SelvoraS1FormsError::emptyContext(), "SELVORA-S1-FORMS requires a nonempty context."},
        {"one option", "c", {"a"}, SelvoraS1FormsError::invalidOptionCount(1), "SELVORA-S1-FORMS requires 2\u201332 options; received 1."},
        {"33 options", "c", std::vector<std::string>(33, "a"), SelvoraS1FormsError::invalidOptionCount(33),
         "SELVORA-S1-FORMS requires 2\u201332 options; received 33."},
        {"an empty second option", "c", {"a", ""}, SelvoraS1FormsError::emptyOption(1), "SELVORA-S1-FORMS option 1 is empty."},
    };
    for (const auto& c : cases) {
        const auto error = errorOf([&] { SelvoraS1FormsInput(c.context, c.options); });
        EXPECT_EQ(error, c.expected) << c.name;
        EXPECT_EQ(std::string(error.what()), c.text) << c.name;
    }
    EXPECT_NO_THROW(SelvoraS1FormsInput("c", std::vector<std::string>(32, "a")));
}

TEST(SelvoraS1FormsOutput, AnswersAreCheckedInOrderAndTheChoiceIsTheLiveSoftmax) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto slots = [](std::vector<float> head) {
        head.resize(32, 0.0f);
        return head;
    };
    struct Case {
        const char* name;
        std::vector<float> logits, raw;
        int64_t m;
        std::string message;
    };
    const std::vector<Case> cases{
        {"31 logits", std::vector<float>(31, 0.0f), slots({0.5f, 0.5f}), 2, "Unexpected output size"},
        {"one option", slots({}), slots({1.0f}), 1, "Unexpected output size"},
        {"an infinite logit in a padded slot", slots({0, 0, 0, 0, 0, inf}), slots({0.5f, 0.5f}), 2, "Model outputs contain a nonfinite value"},
        {"a NaN probability", slots({}), slots({nan, 0.5f}), 2, "Model outputs contain a nonfinite value"},
        {"a probability of 1.5", slots({}), slots({1.5f, 0.5f}), 2, "Probabilities must be between zero and one"},
        {"a negative padded probability", slots({}), slots({0.5f, 0.5f, -0.1f}), 2, "Probabilities must be between zero and one"},
        {"mass just past the live options", slots({}), slots({0.5f, 0.499f, 0.001f}), 2, "Padded options received probability mass"},
    };
    for (const auto& c : cases) {
        const auto error = errorOf([&] { SelvoraS1FormsOutput(c.logits, c.raw, c.m); });
        EXPECT_EQ(error, SelvoraS1FormsError::invalidOutput(c.message)) << c.name << ": " << error.what();
    }
    const SelvoraS1FormsOutput ties(slots({2.0f, 2.0f}), slots({0.9f, 0.1f}), 2);
    EXPECT_EQ(ties.selectedIndex, 0);
    EXPECT_EQ(ties.probabilities, (std::vector<float>{0.5f, 0.5f}));
    EXPECT_EQ(ties.rawProbabilities, (std::vector<float>{0.9f, 0.1f}));
    const SelvoraS1FormsOutput third(slots({0.0f, std::log(3.0f), 1000.0f, 5.0f}), slots({0.25f, 0.25f, 0.25f}), 3);
    EXPECT_EQ(third.selectedIndex, 2);
    EXPECT_EQ(third.logits.size(), 3u);
    EXPECT_NEAR(third.probabilities[2], 1.0f, 1e-6);
    const SelvoraS1FormsOutput quarter(slots({0.0f, std::log(3.0f)}), slots({0.5f, 0.5f}), 2);
    EXPECT_EQ(quarter.selectedIndex, 1);
    EXPECT_NEAR(quarter.probabilities[0], 0.25f, 1e-6);
    EXPECT_NEAR(quarter.probabilities[1], 0.75f, 1e-6);
}

TEST(SelvoraS1FormsManager, ModelsOutsideTheContractAreRefused) {
    struct Case {
        const char* name;
        std::function<void(MLModelDescription&)> change;
        std::string message;
    };
    const std::vector<Case> cases{
        {"16-bit logits", [](MLModelDescription& d) { d.outputs[0] = feature("logits", DT::float16, {1, 32}); }, "Unexpected shape or type for logits"},
        {"no probabilities", [](MLModelDescription& d) { d.outputs.pop_back(); }, "Unexpected shape or type for probabilities"},
        {"a fourth input", [](MLModelDescription& d) { d.inputs.push_back(feature("extra", DT::int32, {1})); }, "Unexpected input names"},
        {"float option ids", [](MLModelDescription& d) { d.inputs[1] = feature("option_ids", DT::float32, {1, 32, 96}); },
         "Unexpected shape or type for option_ids"},
        {"a short context", [](MLModelDescription& d) { d.inputs[0] = feature("context_ids", DT::int32, {1, 128}); },
         "Unexpected shape or type for context_ids"},
    };
    for (const auto& c : cases) {
        testing::TestAudioFolder folder;
        testing::ScriptedModelSet models;
        auto description = selvoraDescription();
        c.change(description);
        const auto model = models.load(folder.path(), "selvora.mlmodelc", description, firstByteScores);
        EXPECT_EQ(errorOf([&] { SelvoraS1FormsManager manager(model); }), SelvoraS1FormsError::invalidModel(c.message)) << c.name;
    }
}

TEST(SelvoraS1FormsManager, ScoresThroughTheModelAndLoadsEveryForm) {
    testing::ScopedEnvironment env;
    testing::TestAudioFolder folder;
    const fs::path temporary = folder.path() / "tmp";
    fs::create_directories(temporary);
    env.set("TMPDIR", temporary.c_str());
    testing::ScriptedModelSet models;
    models.write(folder.path(), "selvora.mlmodelc", selvoraDescription(), firstByteScores);
    models.write(folder.path(), "selvora.mlpackage", selvoraDescription(), firstByteScores);

    const auto compiled = SelvoraS1FormsManager::load(folder.path() / "selvora.mlmodelc", MLComputeUnits::cpuOnly);
    const auto result = compiled->score(std::string(300, 'k'), {"b", "z", std::string(100, 'm')});
    EXPECT_EQ(result.selectedIndex, 1);
    EXPECT_EQ(result.selectedOption, "z");
    EXPECT_EQ(result.logits, (std::vector<float>{'b' + 1, 'z' + 1, 'm' + 1}));
    EXPECT_TRUE(result.contextWasTruncated);
    EXPECT_EQ(result.truncatedOptionIndices, (std::vector<int64_t>{2}));
    EXPECT_EQ(errorOf([&] { compiled->score("", {"a", "b"}); }), SelvoraS1FormsError::emptyContext());

    const auto packaged = SelvoraS1FormsManager::load(folder.path() / "selvora.mlpackage", MLComputeUnits::cpuOnly);
    EXPECT_EQ(packaged->score("c", {"a", "b"}).selectedIndex, 1);
    EXPECT_TRUE(fs::is_empty(temporary));  // the compiled copy is not kept

    EXPECT_EQ(errorOf([&] { SelvoraS1FormsManager::load(folder.path() / "selvora.mlmodel", MLComputeUnits::cpuOnly); }),
              SelvoraS1FormsError::invalidModel("Expected a .mlpackage or .mlmodelc URL"));

    // A package whose files are links is copied with the links resolved.
    const fs::path linked = folder.path() / "linked.mlpackage";
    fs::create_directories(linked);
    fs::create_symlink(folder.path() / "selvora.mlpackage" / "coremldata.bin", linked / "coremldata.bin");
    fs::create_directory_symlink(folder.path() / "selvora.mlpackage" / "weights", linked / "weights");
    const auto package = SelvoraS1FormsPackage::prepare(linked);
    ASSERT_TRUE(package.temporaryDirectory);
    EXPECT_FALSE(fs::is_symlink(package.url / "coremldata.bin"));
    EXPECT_TRUE(fs::is_regular_file(package.url / "weights" / "weight.bin"));
    package.cleanup();
    EXPECT_TRUE(fs::is_empty(temporary));
    EXPECT_EQ(SelvoraS1FormsManager::load(linked, MLComputeUnits::cpuOnly)->score("c", {"y", "a"}).selectedIndex, 0);
    EXPECT_FALSE(SelvoraS1FormsPackage::prepare(folder.path() / "selvora.mlpackage").temporaryDirectory);

    // A link to an ancestor is a cycle, and no temporary folder stays behind.
    fs::create_directory_symlink(linked, linked / "loop");
    EXPECT_EQ(errorOf([&] { SelvoraS1FormsPackage::prepare(linked); }),
              SelvoraS1FormsError::invalidModel("Package contains a symbolic-link cycle"));
    EXPECT_TRUE(fs::is_empty(temporary));
}

TEST(SelvoraS1FormsManager, LoadsFromTheHub) {
    testing::ModelHubFixture f;
    testing::ScriptedModelSet models;
    models.write(f.hubRepository(Repo::selvoraS1Forms), ModelNames::SelvoraS1Forms::modelFile, selvoraDescription(), firstByteScores);
    const auto manager = f.run([&] { return SelvoraS1FormsManager::load(f.models(), MLComputeUnits::cpuOnly, f.recorder(), f.options()); });
    EXPECT_TRUE(fs::exists(f.models() / "selvora-s1-forms" / ModelNames::SelvoraS1Forms::modelFile));
    EXPECT_GT(f.fileTargets().size(), 0u);
    EXPECT_EQ(manager->score("context", {"a", "c", "b"}).selectedOption, "c");

    // A damaged bundle is fetched again once.
    const auto downloads = f.fileTargets().size();
    testing::writeFile(f.models() / "selvora-s1-forms" / ModelNames::SelvoraS1Forms::modelFile / "coremldata.bin", "not a manifest");
    const auto again = f.run([&] { return SelvoraS1FormsManager::load(f.models(), MLComputeUnits::cpuOnly, {}, f.options()); });
    EXPECT_EQ(f.logged("First load failed: ").size(), 1u);
    EXPECT_GT(f.fileTargets().size(), downloads);
    EXPECT_EQ(again->score("context", {"a", "c"}).selectedIndex, 1);
}

}  // namespace
}  // namespace teglo
