#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "DaxelCore/Support/Cancellation.hpp"
#include "Support/ModelBundles.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"
#include "TegloPlatform/ModelRuntime/MLModelError.hpp"
#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"

namespace teglo {
namespace {

using DT = MLMultiArrayDataType;
using testing::elements;
using testing::feature;
using testing::makeArray;
namespace fs = std::filesystem;

class ModelFolder : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = fs::temp_directory_path() / (std::string("teglo-models-") + info->test_suite_name() + "-" + info->name() +
                                             "-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

// A prediction-network step in miniature: "h_out" is "h_in" reversed plus the token and "c_out"
// is "c_in" shifted by one, so writing an output while its aliased input is still being read
// would show.
MLModelDescription stepDescription() {
    return {{feature("targets", DT::int32, {1, 1}), feature("h_in", DT::float32, {2, 1, 4}),
             feature("c_in", DT::float32, {2, 1, 4})},
            {feature("decoder", DT::float32, {1, 4, 1}), feature("h_out", DT::float32, {2, 1, 4}),
             feature("c_out", DT::float32, {2, 1, 4})}};
}

MLArrayMap step(const MLArrayMap& in) {
    const double token = (*in.at("targets"))[0];
    const auto& h = *in.at("h_in");
    const auto& c = *in.at("c_in");
    auto decoder = MLMultiArray::make({1, 4, 1}, DT::float32);
    auto hOut = MLMultiArray::make({2, 1, 4}, DT::float32);
    auto cOut = MLMultiArray::make({2, 1, 4}, DT::float32);
    for (int64_t i = 0; i < 8; ++i) {
        (*hOut)[i] = h[7 - i] + token;
        (*cOut)[i] = c[(i + 1) % 8];
    }
    for (int64_t i = 0; i < 4; ++i) (*decoder)[i] = h[i] * 2;
    return {{"decoder", decoder}, {"h_out", hOut}, {"c_out", cOut}};
}

std::shared_ptr<MLMultiArray> state(double base) {
    return makeArray({2, 1, 4}, DT::float32, {base, base + 1, base + 2, base + 3, base + 4, base + 5, base + 6, base + 7});
}

MLDictionaryFeatureProvider stepInputs(double token, std::shared_ptr<MLMultiArray> h, std::shared_ptr<MLMultiArray> c) {
    return MLDictionaryFeatureProvider(MLArrayMap{{"targets", makeArray({1, 1}, DT::int32, {token})}, {"h_in", h}, {"c_in", c}});
}

class StepModel : public ModelFolder {
protected:
    void SetUp() override {
        ModelFolder::SetUp();
        testing::writeScriptedBundle(root_ / "Step.mlmodelc", registration_.name(), stepDescription());
        model_ = MLModel::load(root_ / "Step.mlmodelc");
    }
    testing::ScriptedModelRegistration registration_{"tests/step", ScriptedModel{stepDescription(), step, nullptr}};
    std::shared_ptr<MLModel> model_;
};

TEST(MLFeatureProvider, DictionaryKeepsTheGivenObjectsAndRefusesEmptyValues) {
    auto a = makeArray({1}, DT::int32, {3});
    MLDictionaryFeatureProvider provider(MLArrayMap{{"b", makeArray({2}, DT::float32)}, {"a", a}});
    EXPECT_EQ(provider.featureNames(), (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(provider.multiArray("a"), a);
    EXPECT_EQ(provider.featureValue("a")->type(), MLFeatureType::multiArray);
    EXPECT_FALSE(provider.featureValue("c").has_value());
    EXPECT_EQ(provider.multiArray("c"), nullptr);

    EXPECT_EQ(MLFeatureValue().type(), MLFeatureType::invalid);
    EXPECT_EQ(MLFeatureValue(nullptr).type(), MLFeatureType::invalid);
    try {
        MLDictionaryFeatureProvider refused(MLDictionaryFeatureProvider::Dictionary{{"a", MLFeatureValue(a)}, {"x", MLFeatureValue()}});
        FAIL() << "an empty value was accepted";
    } catch (const MLModelError& e) {
        EXPECT_EQ(e.code(), MLModelError::Code::featureType);
        EXPECT_NE(std::string(e.what()).find("'x'"), std::string::npos);
    }
}

TEST(MLModelConfiguration, ComputeUnitsHaveThePlatformsRawValuesAndNames) {
    const std::pair<MLComputeUnits, const char*> cases[] = {{MLComputeUnits::cpuOnly, "cpuOnly"},
                                                            {MLComputeUnits::cpuAndGPU, "cpuAndGPU"},
                                                            {MLComputeUnits::all, "all"},
                                                            {MLComputeUnits::cpuAndNeuralEngine, "cpuAndNeuralEngine"}};
    int64_t raw = 0;
    for (const auto& [units, text] : cases) {
        EXPECT_EQ(static_cast<int64_t>(units), raw++);
        EXPECT_EQ(name(units), text);
        EXPECT_EQ(parseComputeUnits(text), units);
    }
    EXPECT_FALSE(name(static_cast<MLComputeUnits>(7)).has_value());
    const MLModelConfiguration platformDefault;
    EXPECT_EQ(platformDefault.computeUnits, MLComputeUnits::all);
    EXPECT_FALSE(platformDefault.allowLowPrecisionAccumulationOnGPU);
}

TEST_F(StepModel, LoadedModelKeepsItsConfigurationAndDescribesItsFeaturesInOrder) {
    for (auto units : allComputeUnits()) {
        for (bool lowPrecision : {false, true}) {
            auto model = MLModel::load(root_ / "Step.mlmodelc", {units, lowPrecision});
            EXPECT_EQ(model->configuration(), (MLModelConfiguration{units, lowPrecision}));
        }
    }
    const auto& d = model_->modelDescription();
    ASSERT_EQ(d.inputs.size(), 3u);
    EXPECT_EQ(d.inputs[0].name, "targets");
    EXPECT_EQ(d.inputs[2].name, "c_in");
    auto byName = d.inputDescriptionsByName();
    EXPECT_EQ(byName.size(), 3u);
    EXPECT_EQ(byName.at("h_in").multiArrayConstraint, (MLMultiArrayConstraint{{2, 1, 4}, DT::float32}));
    EXPECT_EQ(d.output("decoder")->multiArrayConstraint.shape, (std::vector<int64_t>{1, 4, 1}));
    EXPECT_EQ(d.output("h_in"), nullptr);
}

TEST_F(StepModel, BackedOutputsAreWrittenIntoTheCallersArraysAndHandedBack) {
    auto h = state(0), c = state(10);
    auto hOut = makeArray({2, 1, 4}, DT::float32), cOut = makeArray({2, 1, 4}, DT::float32);
    MLPredictionOptions options;
    options.outputBackings = {{"h_out", hOut}, {"c_out", cOut}};
    auto result = model_->prediction(stepInputs(5, h, c), options);
    EXPECT_EQ(result->multiArray("h_out"), hOut);
    EXPECT_EQ(result->multiArray("c_out"), cOut);
    EXPECT_EQ(elements(*hOut), (std::vector<double>{12, 11, 10, 9, 8, 7, 6, 5}));
    EXPECT_EQ(elements(*cOut), (std::vector<double>{11, 12, 13, 14, 15, 16, 17, 10}));
    EXPECT_EQ(elements(*result->multiArray("decoder")), (std::vector<double>{0, 2, 4, 6}));
    EXPECT_EQ(result->featureNames(), (std::set<std::string>{"decoder", "h_out", "c_out"}));

    // No backings: the runtime allocates every output, and the inputs stay as they were.
    auto allocated = model_->prediction(stepInputs(5, h, c));
    EXPECT_NE(allocated->multiArray("h_out"), hOut);
    EXPECT_EQ(elements(*allocated->multiArray("h_out")), elements(*hOut));
    EXPECT_EQ(elements(*h), elements(*state(0)));
}

TEST_F(StepModel, AnOutputBackedByItsOwnInputGivesTheSameResultAsSeparateArrays) {
    auto separate = model_->prediction(stepInputs(3, state(0), state(10)));

    // "h_out" into "h_in" and "c_out" into "c_in", as the decoder carries its state; and one
    // backing laid out with padding.
    auto h = state(0), c = state(10);
    std::vector<float> padded(2 * 16, -1.0f);
    auto paddedDecoder = std::make_shared<MLMultiArray>(padded.data(), std::vector<int64_t>{1, 4, 1}, DT::float32,
                                                        std::vector<int64_t>{32, 8, 1});
    MLPredictionOptions options;
    options.outputBackings = {{"h_out", h}, {"c_out", c}, {"decoder", paddedDecoder}};
    auto aliased = model_->prediction(stepInputs(3, h, c), options);
    EXPECT_EQ(aliased->multiArray("h_out"), h);
    EXPECT_EQ(elements(*h), elements(*separate->multiArray("h_out")));
    EXPECT_EQ(elements(*c), elements(*separate->multiArray("c_out")));
    EXPECT_EQ(elements(*paddedDecoder), elements(*separate->multiArray("decoder")));
    EXPECT_EQ(padded[1], -1.0f);

    // A second step reads the state the first one wrote.
    auto again = model_->prediction(stepInputs(3, h, c), options);
    auto expected = model_->prediction(stepInputs(3, separate->multiArray("h_out"), separate->multiArray("c_out")));
    EXPECT_EQ(elements(*again->multiArray("h_out")), elements(*expected->multiArray("h_out")));
}

TEST_F(StepModel, InputsAndBackingsOfTheWrongKindFailThePredictionAndWriteNothing) {
    struct Case {
        const char* what;
        MLArrayMap inputs;
        MLArrayMap backings;
        MLModelError::Code code;
        const char* message;
    };
    auto token = makeArray({1, 1}, DT::int32, {1});
    const Case cases[] = {
        {"missing input", {{"targets", token}, {"h_in", state(0)}}, {}, MLModelError::Code::featureType,
         "Feature c_in is required but not specified."},
        {"input of another type", {{"targets", makeArray({1, 1}, DT::float32)}, {"h_in", state(0)}, {"c_in", state(0)}}, {},
         MLModelError::Code::featureType, "Feature targets is float32 [1, 1], the model takes int32 [1, 1]"},
        {"input of another shape", {{"targets", token}, {"h_in", makeArray({1, 1, 4}, DT::float32)}, {"c_in", state(0)}},
         {}, MLModelError::Code::featureType, "Feature h_in is float32 [1, 1, 4], the model takes float32 [2, 1, 4]"},
        {"backing of another shape", {{"targets", token}, {"h_in", state(0)}, {"c_in", state(0)}},
         {{"h_out", state(0)}, {"c_out", makeArray({2, 4}, DT::float32)}}, MLModelError::Code::featureType,
         "Output backing c_out is float32 [2, 4], the output is float32 [2, 1, 4]"},
        {"backing of another type", {{"targets", token}, {"h_in", state(0)}, {"c_in", state(0)}},
         {{"h_out", state(0)}, {"decoder", makeArray({1, 4, 1}, DT::float64)}}, MLModelError::Code::featureType,
         "Output backing decoder is float64 [1, 4, 1], the output is float32 [1, 4, 1]"},
        {"backing for no output", {{"targets", token}, {"h_in", state(0)}, {"c_in", state(0)}},
         {{"h_out", state(0)}, {"h_in", state(0)}}, MLModelError::Code::featureType,
         "Output backing h_in is not an output of the model"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MLPredictionOptions options;
        options.outputBackings = c.backings;
        std::vector<std::vector<double>> before;
        for (const auto& [name, backing] : c.backings) before.push_back(elements(*backing));
        try {
            model_->prediction(MLDictionaryFeatureProvider(c.inputs), options);
            ADD_FAILURE() << "the prediction succeeded";
        } catch (const MLModelError& e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_STREQ(e.what(), c.message);
        }
        size_t i = 0;
        for (const auto& [name, backing] : c.backings) EXPECT_EQ(elements(*backing), before[i++]) << name;
    }
}

TEST_F(ModelFolder, OutputsTheBehaviourGetsWrongFailThePrediction) {
    const MLModelDescription description{{feature("x", DT::float32, {1, -1})}, {feature("y", DT::float32, {1, -1})}};
    struct Case {
        const char* what;
        std::function<MLArrayMap(const MLArrayMap&)> predict;
        const char* message;
    };
    const Case cases[] = {
        {"no output", [](const MLArrayMap&) { return MLArrayMap{}; }, "The model did not produce its output y"},
        {"another rank", [](const MLArrayMap&) { return MLArrayMap{{"y", makeArray({3}, DT::float32)}}; },
         "The model produced y as float32 [3], it declares float32 [1, -1]"},
        {"another type", [](const MLArrayMap&) { return MLArrayMap{{"y", makeArray({1, 3}, DT::int32)}}; },
         "The model produced y as int32 [1, 3], it declares float32 [1, -1]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::ScriptedModelRegistration registration("tests/wrong", {description, c.predict, nullptr});
        testing::writeScriptedBundle(root_ / "Wrong.mlmodelc", registration.name(), description);
        auto model = MLModel::load(root_ / "Wrong.mlmodelc");
        try {
            model->prediction(MLDictionaryFeatureProvider(MLArrayMap{{"x", makeArray({1, 5}, DT::float32)}}));
            ADD_FAILURE() << "the prediction succeeded";
        } catch (const MLModelError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // A flexible dimension takes any length; a backing must then match the length produced.
    testing::ScriptedModelRegistration echo("tests/echo", {description, [](const MLArrayMap& in) {
                                                               return MLArrayMap{{"y", in.at("x")}};
                                                           },
                                                           nullptr});
    testing::writeScriptedBundle(root_ / "Echo.mlmodelc", echo.name(), description);
    auto model = MLModel::load(root_ / "Echo.mlmodelc");
    auto x = makeArray({1, 7}, DT::float32, {1, 2, 3, 4, 5, 6, 7});
    MLPredictionOptions options;
    options.outputBackings = {{"y", makeArray({1, 3}, DT::float32)}};
    EXPECT_THROW(model->prediction(MLDictionaryFeatureProvider(MLArrayMap{{"x", x}}), options), MLModelError);
    // Backed by its own input, an echo leaves the array as it was.
    options.outputBackings = {{"y", x}};
    auto result = model->prediction(MLDictionaryFeatureProvider(MLArrayMap{{"x", x}}), options);
    EXPECT_EQ(result->multiArray("y"), x);
    EXPECT_EQ(elements(*x), (std::vector<double>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(ModelFolder, BundlesThatAreNotThisRuntimesFailToLoadWithAClearError) {
    const MLModelDescription description = stepDescription();
    testing::ScriptedModelRegistration registration("tests/load", {description, step, nullptr});
    auto manifest = [&](const fs::path& bundle, const std::string& text) {
        fs::create_directories(bundle);
        std::ofstream(bundle / "coremldata.bin", std::ios::binary) << text;
    };
    const auto good = ModelBundle::encode({"scripted", "tests/load", description});
    auto replaced = [&](const std::string& from, const std::string& to) {
        auto text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        MLModelError::Code code;
        const char* messageStart;
    };
    const Case cases[] = {
        {"no folder", [](const fs::path&) {}, MLModelError::Code::io, "Model bundle not found: "},
        {"no coremldata.bin", [](const fs::path& b) { fs::create_directories(b / "weights"); }, MLModelError::Code::io,
         "Model bundle X.mlmodelc has no readable coremldata.bin"},
        {"a platform Core ML manifest",
         [&](const fs::path& b) { manifest(b, std::string("\x08\x05\x12\x0a\x00\xff\x01", 7) + "pipeline"); },
         MLModelError::Code::generic,
         "Model bundle X.mlmodelc cannot be loaded: coremldata.bin is not a TegloAudio model manifest (Core ML "
         "bundles do not run on Linux; convert the model to TorchScript)"},
        {"another format tag", [&](const fs::path& b) { manifest(b, replaced("tegloaudio-model", "coreml-model")); },
         MLModelError::Code::generic, "Model bundle X.mlmodelc cannot be loaded: coremldata.bin has format 'coreml-model'"},
        {"an unknown data type", [&](const fs::path& b) { manifest(b, replaced("\"int32\"", "\"int8\"")); },
         MLModelError::Code::generic, "Model bundle X.mlmodelc cannot be loaded: feature 'targets' has unknown data type"},
        {"an unknown backend", [&](const fs::path& b) { manifest(b, replaced("\"scripted\"", "\"onnx\"")); },
         MLModelError::Code::generic, "Model bundle X.mlmodelc needs the 'onnx' backend"},
        {"an unregistered scripted name", [&](const fs::path& b) { manifest(b, replaced("tests/load", "tests/gone")); },
         MLModelError::Code::generic, "Model bundle X.mlmodelc names the scripted model 'tests/gone'"},
        {"features other than the behaviour's", [&](const fs::path& b) { manifest(b, replaced("\"h_in\"", "\"hidden\"")); },
         MLModelError::Code::generic, "Model bundle X.mlmodelc describes other features than the scripted model"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto bundle = root_ / "X.mlmodelc";
        fs::remove_all(bundle);
        c.make(bundle);
        try {
            MLModel::load(bundle);
            ADD_FAILURE() << "the bundle loaded";
        } catch (const MLModelError& e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(std::string(e.what()).rfind(c.messageStart, 0), 0u) << e.what();
        }
    }
    manifest(root_ / "X.mlmodelc", good);
    EXPECT_NO_THROW(MLModel::load(root_ / "X.mlmodelc"));
}

TEST_F(ModelFolder, AScriptedModelFailsToLoadOnDemand) {
    int loads = 0;
    std::vector<MLModelConfiguration> seen;
    testing::ScriptedModelRegistration registration(
        "tests/flaky", {stepDescription(), step, [&](const fs::path& bundle, const MLModelConfiguration& configuration) {
                            seen.push_back(configuration);
                            EXPECT_EQ(bundle.filename(), "Flaky.mlmodelc");
                            if (++loads == 1) throw MLModelError(MLModelError::Code::generic, "damaged weights");
                            if (loads == 2) throw daxel::CancellationError();
                        }});
    testing::writeScriptedBundle(root_ / "Flaky.mlmodelc", registration.name(), stepDescription());
    const MLModelConfiguration cpu{MLComputeUnits::cpuOnly, true};
    EXPECT_THROW(MLModel::load(root_ / "Flaky.mlmodelc", cpu), MLModelError);
    EXPECT_THROW(MLModel::load(root_ / "Flaky.mlmodelc", cpu), daxel::CancellationError);
    EXPECT_NO_THROW(MLModel::load(root_ / "Flaky.mlmodelc", cpu));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2], cpu);
}

TEST_F(ModelFolder, APackageCompilesIntoAFreshTemporaryBundle) {
    testing::ScriptedModelRegistration registration("tests/packaged-step", {stepDescription(), step, nullptr});
    const fs::path package = root_ / "Step.mlpackage";
    testing::writeScriptedBundle(package, registration.name(), stepDescription());
    const fs::path first = MLModel::compileModel(package);
    const fs::path second = MLModel::compileModel(package);
    EXPECT_EQ(first.filename(), "Step.mlmodelc");
    EXPECT_NE(first.parent_path(), second.parent_path());
    EXPECT_NE(first.parent_path(), root_);
    EXPECT_TRUE(fs::exists(first / "weights" / "weight.bin"));
    EXPECT_EQ(MLModel::load(first)->modelDescription(), stepDescription());
    EXPECT_TRUE(fs::exists(package / "coremldata.bin"));  // the package stays as it was
    fs::remove_all(first.parent_path());
    fs::remove_all(second.parent_path());

    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        MLModelError::Code code;
    };
    const std::vector<Case> cases{
        {"no package", [](const fs::path&) {}, MLModelError::Code::io},
        {"no manifest", [](const fs::path& p) { fs::create_directories(p); }, MLModelError::Code::io},
        {"a foreign manifest",
         [](const fs::path& p) {
             fs::create_directories(p);
             std::ofstream(p / "coremldata.bin") << "not a manifest";
         },
         MLModelError::Code::generic},
        {"a TorchScript package without its module",
         [](const fs::path& p) { ModelBundle::write(p, {"torchscript", "Step", stepDescription()}); }, MLModelError::Code::generic},
    };
    for (const auto& c : cases) {
        const fs::path broken = root_ / (std::string(c.name) + ".mlpackage");
        c.make(broken);
        try {
            MLModel::compileModel(broken);
            ADD_FAILURE() << c.name;
        } catch (const MLModelError& error) {
            EXPECT_EQ(error.code(), c.code) << c.name << ": " << error.what();
        }
    }
}

TEST_F(StepModel, ATorchScriptBundleNeedsTheBackendInTheProgram) {
    ModelBundle::write(root_ / "Torch.mlmodelc", {"torchscript", "Step", stepDescription()});
    try {
        MLModel::load(root_ / "Torch.mlmodelc");
        FAIL();
    } catch (const MLModelError& e) {
        EXPECT_STREQ(e.what(), "Model bundle Torch.mlmodelc needs the 'torchscript' backend, which this program does not have");
    }
}

TEST_F(StepModel, CompilingCopiesAPackageIntoAFreshBundleThatLoads) {
    // A package holds the same manifest and files; the compiled bundle is named after it.
    fs::copy(root_ / "Step.mlmodelc", root_ / "Step.mlpackage", fs::copy_options::recursive);
    for (const char* source : {"Step.mlmodelc", "Step.mlpackage"}) {
        const fs::path compiled = MLModel::compileModel(root_ / source);
        EXPECT_EQ(compiled.filename(), "Step.mlmodelc");
        EXPECT_NE(compiled.parent_path(), root_);
        EXPECT_TRUE(fs::exists(compiled / "weights" / "weight.bin"));
        EXPECT_TRUE(fs::exists(root_ / source / "coremldata.bin"));
        const auto model = MLModel::load(compiled);
        auto h = state(0), c = state(10);
        EXPECT_EQ(elements(*model->prediction(stepInputs(1, h, c))->multiArray("h_out")),
                  elements(*model_->prediction(stepInputs(1, h, c))->multiArray("h_out")));
        fs::remove_all(compiled.parent_path());
    }
    struct Row {
        std::string name;
        MLModelError::Code code;
    } rows[] = {{"Missing.mlmodelc", MLModelError::Code::io}, {"Foreign.mlmodelc", MLModelError::Code::generic},
                {"Torch.mlpackage", MLModelError::Code::generic}};
    fs::create_directories(root_ / "Foreign.mlmodelc");
    std::ofstream(root_ / "Foreign.mlmodelc" / "coremldata.bin") << "not ours";
    ModelBundle::write(root_ / "Torch.mlpackage", {"torchscript", "Step", stepDescription()});
    for (const auto& row : rows) {
        try {
            MLModel::compileModel(root_ / row.name);
            ADD_FAILURE() << row.name;
        } catch (const MLModelError& e) {
            EXPECT_EQ(e.code(), row.code) << row.name << ": " << e.what();
        }
    }
}

TEST_F(StepModel, APredictionStoppedBeforeItRunsThrowsCancellation) {
    std::stop_source stop;
    stop.request_stop();
    auto h = state(0);
    MLPredictionOptions options;
    options.outputBackings = {{"h_out", h}};
    EXPECT_THROW(model_->prediction(stepInputs(1, h, state(0)), options, stop.get_token()), daxel::CancellationError);
    EXPECT_EQ(elements(*h), elements(*state(0)));
}

TEST_F(ModelFolder, OneModelServesSeveralThreadsAtOnceWithoutSerialisingThem) {
    // Every call waits (bounded) until two calls are inside the behaviour together; a runtime
    // that held a lock across the call would never get there.
    std::mutex mutex;
    std::condition_variable changed;
    int inside = 0;
    std::atomic<int> metAnother{0};
    auto behaviour = [&](const MLArrayMap& in) {
        {
            std::unique_lock lock(mutex);
            ++inside;
            changed.notify_all();
            if (changed.wait_for(lock, std::chrono::seconds(20), [&] { return inside >= 2; })) ++metAnother;
        }
        return step(in);
    };
    testing::ScriptedModelRegistration registration("tests/shared", {stepDescription(), behaviour, nullptr});
    testing::writeScriptedBundle(root_ / "Shared.mlmodelc", registration.name(), stepDescription());
    auto model = MLModel::load(root_ / "Shared.mlmodelc");
    const auto reference = step({{"targets", makeArray({1, 1}, DT::int32, {2})}, {"h_in", state(1)}, {"c_in", state(2)}});

    std::vector<std::vector<double>> results(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t) {
        threads.emplace_back([&, t] {
            auto h = state(1);
            MLPredictionOptions options;
            options.outputBackings = {{"h_out", h}};
            for (int i = 0; i < 20; ++i) {
                auto r = model->prediction(stepInputs(2, state(1), state(2)), options);
                results[t] = elements(*r->multiArray("h_out"));
            }
        });
    }
    for (auto& t : threads) t.join();
    for (const auto& r : results) EXPECT_EQ(r, elements(*reference.at("h_out")));
    EXPECT_EQ(metAnother.load(), 80);
}

TEST_F(ModelFolder, TheSyntheticParakeetSetLoadsAndAnswersWithTheDecodersFeatures) {
    testing::SyntheticParakeetV3 parakeet;
    parakeet.writeFolder(root_);
    for (auto units : {MLComputeUnits::cpuOnly, MLComputeUnits::cpuAndNeuralEngine}) {
        SCOPED_TRACE(std::string(*name(units)));
        std::map<std::string, std::shared_ptr<MLModel>> models;
        for (const auto& bundle : testing::SyntheticParakeetV3::bundleNames) {
            EXPECT_TRUE(fs::exists(root_ / bundle / "coremldata.bin"));
            EXPECT_TRUE(fs::exists(root_ / bundle / "weights" / "weight.bin"));
            models[bundle] = MLModel::load(root_ / bundle, {units, true});
            EXPECT_EQ(models[bundle]->configuration().computeUnits, units);
        }
        // Three 80 ms frames: token 41, silence, token 7 (a frame holds the token id plus one).
        auto audio = MLMultiArray::make({1, 240000}, DT::float32);
        for (int64_t s = 0; s < 1280; ++s) {
            (*audio)[s] = 42;
            (*audio)[2560 + s] = 8;
        }
        auto pre = models["Preprocessor.mlmodelc"]->prediction(MLDictionaryFeatureProvider(
            MLArrayMap{{"audio_signal", audio}, {"audio_length", makeArray({1}, DT::int32, {3840})}}));
        EXPECT_EQ(pre->multiArray("mel")->shape(), (std::vector<int64_t>{1, 128, 1501}));
        auto names = models["Encoder.mlmodelc"]->modelDescription().inputDescriptionsByName();
        for (const auto& [inputName, description] : names) EXPECT_TRUE(pre->featureValue(inputName)) << inputName;
        auto enc = models["Encoder.mlmodelc"]->prediction(*pre);
        const auto encoder = enc->multiArray("encoder");
        EXPECT_EQ(encoder->shape(), (std::vector<int64_t>{1, 1024, 188}));
        EXPECT_EQ((*enc->multiArray("encoder_length"))[0], 4);

        auto h = MLMultiArray::make({2, 1, 640}, DT::float32), c = MLMultiArray::make({2, 1, 640}, DT::float32);
        MLPredictionOptions decoderOptions;
        decoderOptions.outputBackings = {{"h_out", h}, {"c_out", c}};
        auto runDecoder = [&](double token) {
            return models["Decoder.mlmodelc"]->prediction(
                MLDictionaryFeatureProvider(MLArrayMap{{"targets", makeArray({1, 1}, DT::int32, {token})},
                                                       {"target_length", makeArray({1}, DT::int32, {1})},
                                                       {"h_in", h},
                                                       {"c_in", c}}),
                decoderOptions);
        };
        auto joint = [&](int64_t frame, const std::shared_ptr<MLMultiArray>& decoderStep) -> double {
            auto encoderStep = MLMultiArray::make({1, 1024, 1}, DT::float32);
            (*encoderStep)[0] = (*encoder)[frame];
            auto out = models["JointDecisionv3.mlmodelc"]->prediction(
                MLDictionaryFeatureProvider(MLArrayMap{{"encoder_step", encoderStep}, {"decoder_step", decoderStep}}));
            EXPECT_EQ(out->multiArray("top_k_ids")->count(), testing::SyntheticParakeetV3::topK);
            return (*out->multiArray("token_id"))[0];
        };
        auto primed = runDecoder(testing::SyntheticParakeetV3::blankId);
        EXPECT_EQ(primed->multiArray("h_out"), h);
        EXPECT_EQ(joint(0, primed->multiArray("decoder")), 41);
        auto after41 = runDecoder(41);
        EXPECT_EQ(joint(0, after41->multiArray("decoder")), testing::SyntheticParakeetV3::blankId);
        EXPECT_EQ(joint(1, after41->multiArray("decoder")), testing::SyntheticParakeetV3::blankId);
        EXPECT_EQ(joint(2, after41->multiArray("decoder")), 7);
        EXPECT_EQ((*h)[0], 2);  // two decoder steps, written back into the state array
    }
    std::ifstream vocabulary(root_ / "parakeet_vocab.json");
    std::string text((std::istreambuf_iterator<char>(vocabulary)), {});
    EXPECT_NE(text.find("\"7883\":\".\""), std::string::npos);
    EXPECT_NE(text.find("\"8191\":\"\u2581w8191\""), std::string::npos);
}

// MARK: - Model states

// A running sum kept as state: "total" grows by "x" at every prediction and is handed out as "sum".
MLModelDescription accumulatorDescription() {
    return {{feature("x", DT::float32, {2})}, {feature("sum", DT::float32, {2})}, {feature("total", DT::float32, {2})}};
}

MLArrayMap accumulate(const MLArrayMap& in) {
    auto total = MLMultiArray::make({2}, DT::float32);
    for (int64_t i = 0; i < 2; ++i) (*total)[i] = (*in.at("total"))[i] + (*in.at("x"))[i];
    auto sum = MLMultiArray::make({2}, DT::float32);
    total->transfer(*sum);
    return {{"sum", sum}, {"total", total}};
}

TEST_F(ModelFolder, AStatefulModelKeepsOneStreamsTensorsInItsStateBetweenPredictions) {
    testing::ScriptedModelRegistration registration("tests/accumulator", {accumulatorDescription(), accumulate, nullptr});
    testing::writeScriptedBundle(root_ / "Acc.mlmodelc", registration.name(), accumulatorDescription());
    const auto model = MLModel::load(root_ / "Acc.mlmodelc");
    EXPECT_EQ(model->modelDescription().states, accumulatorDescription().states);
    auto one = model->makeState();
    auto two = model->makeState();
    EXPECT_EQ(elements(*one->tensor("total")), (std::vector<double>{0, 0}));
    const MLDictionaryFeatureProvider x(MLArrayMap{{"x", makeArray({2}, DT::float32, {1, 2})}});
    model->prediction(x, *one);
    const auto out = model->prediction(x, *one);
    EXPECT_EQ(elements(*out->multiArray("sum")), (std::vector<double>{2, 4}));
    EXPECT_EQ(elements(*one->tensor("total")), (std::vector<double>{2, 4}));
    EXPECT_EQ(elements(*two->tensor("total")), (std::vector<double>{0, 0}));
    EXPECT_EQ(one->tensor("missing"), nullptr);

    // Without a state, or with another model's, the prediction is refused.
    EXPECT_THROW(model->prediction(x), MLModelError);
    const auto other = MLModel::load(root_ / "Acc.mlmodelc");
    EXPECT_THROW(model->prediction(x, *other->makeState()), MLModelError);
    // A failing prediction leaves the state as it was.
    EXPECT_THROW(model->prediction(MLDictionaryFeatureProvider(MLArrayMap{}), *one), MLModelError);
    EXPECT_EQ(elements(*one->tensor("total")), (std::vector<double>{2, 4}));
}

TEST_F(ModelFolder, ABehaviourThatGivesNoNewStateFailsAndAManifestStateMustBeFixedAndNamedApart) {
    testing::ScriptedModelRegistration registration(
        "tests/forgetful", {accumulatorDescription(), [](const MLArrayMap& in) { return MLArrayMap{{"sum", in.at("x")}}; }, nullptr});
    testing::writeScriptedBundle(root_ / "Forgetful.mlmodelc", registration.name(), accumulatorDescription());
    const auto model = MLModel::load(root_ / "Forgetful.mlmodelc");
    auto state = model->makeState();
    EXPECT_THROW(model->prediction(MLDictionaryFeatureProvider(MLArrayMap{{"x", makeArray({2}, DT::float32, {1, 2})}}), *state), MLModelError);
    EXPECT_EQ(elements(*state->tensor("total")), (std::vector<double>{0, 0}));

    for (const auto& states : {std::vector<MLFeatureDescription>{feature("total", DT::float32, {-1})},
                               std::vector<MLFeatureDescription>{feature("x", DT::float32, {2})}}) {
        ModelBundle::Manifest manifest{std::string(ModelBundle::scriptedBackend), "tests/forgetful",
                                       {accumulatorDescription().inputs, accumulatorDescription().outputs, states}};
        ModelBundle::write(root_ / "Bad.mlmodelc", manifest);
        EXPECT_THROW(ModelBundle::read(root_ / "Bad.mlmodelc"), MLModelError);
    }
    // A manifest without states reads as before, and one with states round-trips.
    ModelBundle::Manifest plain{std::string(ModelBundle::scriptedBackend), "tests/step", stepDescription()};
    EXPECT_EQ(ModelBundle::encode(plain).find("states"), std::string::npos);
    ModelBundle::Manifest stateful{std::string(ModelBundle::scriptedBackend), "tests/forgetful", accumulatorDescription()};
    ModelBundle::write(root_ / "Good.mlmodelc", stateful);
    EXPECT_EQ(ModelBundle::read(root_ / "Good.mlmodelc"), stateful);
}

// MARK: - Multifunction bundles and state buffers

// Two functions of one bundle over one cache: "prefill" stores "x" in the cache and gives the
// position 4; "generate" gives twice the cache plus "position" and keeps the cache.
MLModelDescription prefillDescription() {
    return {{feature("x", DT::float32, {4})}, {feature("new_position", DT::float32, {1})}, {feature("k_cache0", DT::float16, {4})}};
}
MLModelDescription generateDescription() {
    return {{feature("position", DT::float32, {1})}, {feature("out", DT::float32, {4})}, {feature("k_cache0", DT::float16, {4})}};
}

MLArrayMap prefill(const MLArrayMap& in) {
    auto cache = MLMultiArray::make({4}, DT::float16);
    for (int64_t i = 0; i < 4; ++i) (*cache)[i] = (*in.at("x"))[i];
    return {{"new_position", makeArray({1}, DT::float32, {4})}, {"k_cache0", cache}};
}
MLArrayMap generate(const MLArrayMap& in) {
    auto out = MLMultiArray::make({4}, DT::float32);
    for (int64_t i = 0; i < 4; ++i) (*out)[i] = (*in.at("k_cache0"))[i] * 2 + (*in.at("position"))[0];
    return {{"out", out}, {"k_cache0", in.at("k_cache0")}};
}

TEST_F(ModelFolder, TheFunctionsOfOneBundleLoadByNameAndRunAgainstOneState) {
    testing::ScriptedModelRegistration prefiller("tests/prefill", {prefillDescription(), prefill, nullptr});
    testing::ScriptedModelRegistration generator("tests/generate", {generateDescription(), generate, nullptr});
    const ModelBundle::Manifest manifest{std::string(ModelBundle::scriptedBackend), generator.name(), generateDescription(),
                                         {{"prefill", prefiller.name(), prefillDescription()},
                                          {"generate", generator.name(), generateDescription()}}};
    const auto bundle = root_ / "State.mlmodelc";
    ModelBundle::write(bundle, manifest);
    EXPECT_EQ(ModelBundle::read(bundle), manifest);

    MLModelConfiguration config;
    config.functionName = "prefill";
    const auto prefillModel = MLModel::load(bundle, config);
    config.functionName = "generate";
    const auto generateModel = MLModel::load(bundle, config);
    EXPECT_EQ(prefillModel->modelDescription(), prefillDescription());
    EXPECT_EQ(generateModel->configuration().functionName, "generate");
    EXPECT_EQ(MLModel::load(bundle)->modelDescription(), generateDescription()) << "no name: the default function";

    auto state = generateModel->makeState();
    prefillModel->prediction(MLDictionaryFeatureProvider(MLArrayMap{{"x", makeArray({4}, DT::float32, {1, 2, 3, 4})}}), *state);
    const MLDictionaryFeatureProvider position(MLArrayMap{{"position", makeArray({1}, DT::float32, {0.5})}});
    EXPECT_EQ(elements(*generateModel->prediction(position, *state)->multiArray("out")), (std::vector<double>{2.5, 4.5, 6.5, 8.5}));

    // A buffer opened by name is the state itself: what is written there is what the next call reads.
    state->withMultiArray("k_cache0", [](MLMultiArray& buffer) {
        EXPECT_EQ(buffer.dataType(), DT::float16);
        EXPECT_EQ(buffer.count(), 4);
        EXPECT_TRUE(buffer.isContiguous());
        EXPECT_EQ(elements(buffer), (std::vector<double>{1, 2, 3, 4}));
        auto* halves = static_cast<uint16_t*>(buffer.dataPointer());
        for (int i = 0; i < 4; ++i) halves[i] = 0x3C00;  // 1.0
    });
    EXPECT_EQ(elements(*generateModel->prediction(position, *state)->multiArray("out")), (std::vector<double>{2.5, 2.5, 2.5, 2.5}));
    EXPECT_THROW(state->withMultiArray("v_cache0", [](MLMultiArray&) {}), MLModelError);

    // Another bundle's state is refused, and so is that of another load of the same function,
    // and a function the bundle does not declare.
    fs::copy(bundle, root_ / "Other.mlmodelc", fs::copy_options::recursive);
    const auto other = MLModel::load(root_ / "Other.mlmodelc", config);
    EXPECT_THROW(other->prediction(position, *state), MLModelError);
    EXPECT_THROW(MLModel::load(bundle, config)->prediction(position, *state), MLModelError);
    config.functionName = "decode";
    try {
        MLModel::load(bundle, config);
        ADD_FAILURE() << "no error";
    } catch (const MLModelError& error) {
        EXPECT_EQ(error.message(), "Model bundle State.mlmodelc has no function 'decode'");
    }
    auto twice = manifest;
    twice.functions.push_back(twice.functions.front());
    ModelBundle::write(root_ / "Twice.mlmodelc", twice);
    EXPECT_THROW(ModelBundle::read(root_ / "Twice.mlmodelc"), MLModelError);
    EXPECT_EQ(ModelBundle::encode(ModelBundle::Manifest{"scripted", "tests/step", stepDescription()}).find("functions"),
              std::string::npos);
}

}  // namespace
}  // namespace teglo
