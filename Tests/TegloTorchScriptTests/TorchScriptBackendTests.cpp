#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Support/ModelBundles.hpp"
#include "Support/TinyNetworks.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"
#include "TegloPlatform/ModelRuntime/MLModelError.hpp"
#include "TegloPlatform/ModelRuntime/ModelBackendModule.hpp"
#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"
#include "TegloTorchScript/TorchScriptBackend.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using DT = MLMultiArrayDataType;
using testing::TinyNetwork;

class TorchScriptBundles : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TorchScript::install(); }
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = fs::temp_directory_path() / (std::string("teglo-torch-") + info->name() + "-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path writeTorchBundle(const TinyNetwork& network) {
        const auto bundle = root_ / (network.name + ".mlmodelc");
        ModelBundle::write(bundle, {"torchscript", network.name, network.description});
        TorchScript::writeModule(bundle / "model.pt", network.torchScript, network.parameters);
        return bundle;
    }

    fs::path root_;
};

// Every output of `a` equals the same output of `b`: integers exactly, floats within `tolerance`.
void expectSameOutputs(const MLModelDescription& description, const MLFeatureProvider& a, const MLFeatureProvider& b,
                       double tolerance = 1e-4) {
    for (const auto& feature : description.outputs) {
        SCOPED_TRACE(feature.name);
        auto x = a.multiArray(feature.name), y = b.multiArray(feature.name);
        ASSERT_TRUE(x && y);
        ASSERT_EQ(x->shape(), y->shape());
        ASSERT_EQ(x->dataType(), y->dataType());
        for (int64_t i = 0; i < x->count(); ++i) {
            if (x->dataType() == DT::int32) {
                ASSERT_EQ((*x)[i], (*y)[i]) << "element " << i;
            } else {
                ASSERT_NEAR((*x)[i], (*y)[i], tolerance * std::max(1.0, std::abs((*y)[i]))) << "element " << i;
            }
        }
    }
}

TEST_F(TorchScriptBundles, TinyNetworksGiveTheOutputsOfTheirScriptedReferences) {
    // A bare tensor, a dictionary and a tuple (with int64 indices) come back by the manifest's names.
    const TinyNetwork networks[] = {testing::linearProjection(16, 8), testing::lstmStep(32),
                                    testing::jointDecision(1024, 640, 64, 8193, 16)};
    std::mt19937 random(7);
    for (const auto& network : networks) {
        SCOPED_TRACE(network.name);
        testing::ScriptedModelRegistration reference("reference/" + network.name, {network.description, network.reference, nullptr});
        testing::writeScriptedBundle(root_ / ("Reference" + network.name + ".mlmodelc"), reference.name(), network.description);
        auto scripted = MLModel::load(root_ / ("Reference" + network.name + ".mlmodelc"));
        auto torch = MLModel::load(writeTorchBundle(network), {MLComputeUnits::cpuAndNeuralEngine, true});
        EXPECT_EQ(torch->modelDescription(), network.description);
        EXPECT_EQ(torch->configuration().computeUnits, MLComputeUnits::cpuAndNeuralEngine);
        for (int run = 0; run < 3; ++run) {
            const MLDictionaryFeatureProvider input(network.sampleInputs(random));
            expectSameOutputs(network.description, *torch->prediction(input), *scripted->prediction(input));
        }
    }
}

TEST_F(TorchScriptBundles, StateBackedByItsOwnInputAndFourThreadsAtOnceGiveTheSingleThreadResults) {
    const auto network = testing::lstmStep(32);
    auto model = MLModel::load(writeTorchBundle(network));
    std::mt19937 random(11);
    auto inputs = network.sampleInputs(random);
    const auto separate = model->prediction(MLDictionaryFeatureProvider(inputs));

    // "h_out" into "h_in" and "c_out" into "c_in", as the decoder carries its state.
    auto h = MLMultiArray::make({2, 1, 640}, DT::float32), c = MLMultiArray::make({2, 1, 640}, DT::float32);
    inputs.at("h_in")->transfer(*h);
    inputs.at("c_in")->transfer(*c);
    MLPredictionOptions options;
    options.outputBackings = {{"h_out", h}, {"c_out", c}};
    auto aliasedInputs = inputs;
    aliasedInputs["h_in"] = h;
    aliasedInputs["c_in"] = c;
    const auto aliased = model->prediction(MLDictionaryFeatureProvider(aliasedInputs), options);
    EXPECT_EQ(aliased->multiArray("h_out"), h);
    expectSameOutputs(network.description, *aliased, *separate, 1e-6);

    std::vector<MLArrayMap> cases;
    std::vector<std::shared_ptr<MLFeatureProvider>> expected;
    for (int i = 0; i < 8; ++i) {
        cases.push_back(network.sampleInputs(random));
        expected.push_back(model->prediction(MLDictionaryFeatureProvider(cases.back())));
    }
    std::vector<std::vector<std::shared_ptr<MLFeatureProvider>>> got(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < got.size(); ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round)
                for (const auto& input : cases) got[t].push_back(model->prediction(MLDictionaryFeatureProvider(input)));
        });
    for (auto& t : threads) t.join();
    for (const auto& results : got)
        for (size_t i = 0; i < results.size(); ++i) expectSameOutputs(network.description, *results[i], *expected[i % 8], 1e-6);
}

TEST_F(TorchScriptBundles, AnOutputThatIsAnInputIsHandedBackInItsOwnMemory) {
    const TinyNetwork echo{"echo",
                           {{testing::feature("x", DT::float32, {1, 4})}, {testing::feature("y", DT::float32, {1, 4})}},
                           "\ndef forward(self, x: Tensor):\n    return {\"y\": x}\n",
                           {},
                           nullptr,
                           nullptr};
    auto model = MLModel::load(writeTorchBundle(echo));
    auto x = testing::makeArray({1, 4}, DT::float32, {1, 2, 3, 4});
    auto y = model->prediction(MLDictionaryFeatureProvider(MLArrayMap{{"x", x}}))->multiArray("y");
    EXPECT_FALSE(y->overlaps(*x));
    (*x)[0] = 9;
    EXPECT_EQ(testing::elements(*y), (std::vector<double>{1, 2, 3, 4}));
}

TEST_F(TorchScriptBundles, AStatefulModuleTakesItsStateAfterTheInputsAndKeepsItBetweenPredictions) {
    // The module adds x to its running total and hands the total out as "sum".
    const TinyNetwork accumulator{
        "accumulator",
        {{testing::feature("x", DT::float32, {2})}, {testing::feature("sum", DT::float32, {2})}, {testing::feature("total", DT::float32, {2})}},
        "\ndef forward(self, x: Tensor, total: Tensor):\n    t = total + x\n    return {\"sum\": t, \"total\": t}\n",
        {},
        nullptr,
        nullptr};
    auto model = MLModel::load(writeTorchBundle(accumulator));
    auto one = model->makeState();
    auto two = model->makeState();
    const MLDictionaryFeatureProvider x(MLArrayMap{{"x", testing::makeArray({2}, DT::float32, {1, 2})}});
    model->prediction(x, *one);
    const auto out = model->prediction(x, *one);
    EXPECT_EQ(testing::elements(*out->multiArray("sum")), (std::vector<double>{2, 4}));
    EXPECT_EQ(testing::elements(*one->tensor("total")), (std::vector<double>{2, 4}));
    EXPECT_EQ(testing::elements(*two->tensor("total")), (std::vector<double>{0, 0}));
    EXPECT_THROW(model->prediction(x), MLModelError);
}

TEST_F(TorchScriptBundles, TheFunctionsOfAModuleRunAgainstOneStateWhoseBuffersOpenByName) {
    // "prefill" writes x into the cache; "generate" gives twice the cache plus the position.
    const auto cache = testing::feature("k_cache0", DT::float16, {4});
    const MLModelDescription prefill{{testing::feature("x", DT::float32, {4})}, {testing::feature("new_position", DT::float32, {1})}, {cache}};
    const MLModelDescription generate{{testing::feature("position", DT::float32, {1})}, {testing::feature("out", DT::float32, {4})}, {cache}};
    const auto bundle = root_ / "pocket_state.mlmodelc";
    ModelBundle::write(bundle, {"torchscript", "state", generate, {{"prefill", "state", prefill}, {"generate", "state", generate}}});
    TorchScript::writeModule(bundle / "model.pt",
                             "\ndef prefill(self, x: Tensor, k_cache0: Tensor):\n"
                             "    return {\"new_position\": torch.ones(1) * 4, \"k_cache0\": x.to(k_cache0.dtype)}\n"
                             "\ndef generate(self, position: Tensor, k_cache0: Tensor):\n"
                             "    return {\"out\": k_cache0.float() * 2 + position, \"k_cache0\": k_cache0}\n",
                             {});
    MLModelConfiguration config;
    config.functionName = "prefill";
    const auto prefillModel = MLModel::load(bundle, config);
    config.functionName = "generate";
    const auto generateModel = MLModel::load(bundle, config);
    auto state = generateModel->makeState();
    prefillModel->prediction(MLDictionaryFeatureProvider(MLArrayMap{{"x", testing::makeArray({4}, DT::float32, {1, 2, 3, 4})}}), *state);
    state->withMultiArray("k_cache0", [](MLMultiArray& buffer) {
        EXPECT_EQ(buffer.dataType(), DT::float16);
        EXPECT_EQ(buffer.count(), 4);
        EXPECT_EQ(testing::elements(buffer), (std::vector<double>{1, 2, 3, 4}));
        buffer[3] = 10;
    });
    const MLDictionaryFeatureProvider position(MLArrayMap{{"position", testing::makeArray({1}, DT::float32, {1})}});
    EXPECT_EQ(testing::elements(*generateModel->prediction(position, *state)->multiArray("out")), (std::vector<double>{3, 5, 7, 21}));

    // The default function of this bundle is not a method of the module.
    try {
        MLModel::load(bundle);
        ADD_FAILURE() << "no error";
    } catch (const MLModelError& error) {
        EXPECT_EQ(error.message(), "Model bundle pocket_state.mlmodelc cannot be loaded: model.pt has no forward method");
    }
}

// The application opens the backend as a library of its own on its first model load; through it
// the same networks give the same outputs, and a library that is missing or is not the backend
// fails that load with where it looked or what the loader said.
TEST_F(TorchScriptBundles, TheBackendOpenedAsALibraryOnTheFirstLoadRunsTheSameNetworks) {
    struct Restore {
        ~Restore() { TorchScript::install(); }
    } restore;
    const std::string backend(ModelBundle::torchScriptBackend);
    const auto network = testing::linearProjection(16, 8);
    const auto bundle = writeTorchBundle(network);
    auto linked = MLModel::load(bundle);

    const struct {
        const char* what;
        std::vector<fs::path> candidates;
        const char* messageStart;
    } failing[] = {
        {"no library", {root_ / "missing.so"},
         "The 'torchscript' model backend is not installed (looked for "},
        {"not a library", {root_ / "model-as-library.so"}, "The 'torchscript' model backend cannot be opened: "},
    };
    fs::copy_file(bundle / "model.pt", root_ / "model-as-library.so");
    for (const auto& c : failing) {
        SCOPED_TRACE(c.what);
        registerModelBackendModule(backend, c.candidates, TorchScript::moduleEntry);
        try {
            MLModel::load(bundle);
            ADD_FAILURE() << "the bundle loaded";
        } catch (const MLModelError& e) {
            EXPECT_EQ(e.code(), MLModelError::Code::io);
            EXPECT_EQ(std::string(e.what()).rfind(c.messageStart, 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.candidates.front().filename().string()), std::string::npos) << e.what();
        }
    }

    // The first candidate that exists is opened.
    registerModelBackendModule(backend, {root_ / "missing.so", TORCHSCRIPT_MODULE}, TorchScript::moduleEntry);
    auto opened = MLModel::load(bundle);
    EXPECT_EQ(opened->modelDescription(), network.description);
    std::mt19937 random(11);
    for (int run = 0; run < 3; ++run) {
        const MLDictionaryFeatureProvider input(network.sampleInputs(random));
        expectSameOutputs(network.description, *opened->prediction(input), *linked->prediction(input));
    }
    // Its own errors come through as the linked backend's do.
    fs::remove(bundle / "model.pt");
    try {
        MLModel::load(bundle);
        ADD_FAILURE() << "the bundle loaded";
    } catch (const MLModelError& e) {
        EXPECT_EQ(std::string(e.what()), "Model bundle linear.mlmodelc has no model.pt");
    }
}

TEST_F(TorchScriptBundles, BrokenTorchScriptBundlesFailToLoadOrPredictWithAClearError) {
    const auto network = testing::linearProjection(4, 2);
    const auto good = writeTorchBundle(network);
    std::ifstream in(good / "model.pt", std::ios::binary);
    const std::string module((std::istreambuf_iterator<char>(in)), {});
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> damage;
        MLModelError::Code code;
        const char* messageStart;
    };
    const Case cases[] = {
        {"no model.pt", [](const fs::path& b) { fs::remove(b / "model.pt"); }, MLModelError::Code::io,
         "Model bundle linear.mlmodelc has no model.pt"},
        {"garbage", [](const fs::path& b) { std::ofstream(b / "model.pt", std::ios::binary) << "not a module"; },
         MLModelError::Code::generic, "Model bundle linear.mlmodelc cannot be loaded: model.pt is not a TorchScript module"},
        {"truncated",
         [&](const fs::path& b) { std::ofstream(b / "model.pt", std::ios::binary) << module.substr(0, module.size() / 2); },
         MLModelError::Code::generic, "Model bundle linear.mlmodelc cannot be loaded: model.pt is not a TorchScript module"},
        {"a manifest with an input forward does not take",
         [&](const fs::path& b) {
             auto description = network.description;
             description.inputs.push_back(testing::feature("extra", DT::float32, {1}));
             ModelBundle::write(b, {"torchscript", "linear", description});
         },
         MLModelError::Code::generic, "Model bundle linear.mlmodelc cannot be loaded: forward takes 1 inputs, the manifest declares 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeTorchBundle(network);
        c.damage(good);
        try {
            MLModel::load(good);
            ADD_FAILURE() << "the bundle loaded";
        } catch (const MLModelError& e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(std::string(e.what()).rfind(c.messageStart, 0), 0u) << e.what();
        }
    }

    // A module that names its outputs otherwise, or fails while running, fails the prediction.
    const TinyNetwork misnamed{"misnamed",
                               {{testing::feature("x", DT::float32, {1, 4})}, {testing::feature("y", DT::float32, {1, 4})}},
                               "\ndef forward(self, x: Tensor):\n    return {\"z\": x}\n", {}, nullptr, nullptr};
    const TinyNetwork failing{"failing",
                              {{testing::feature("x", DT::float32, {1, 4})}, {testing::feature("y", DT::float32, {1, 4})}},
                              "\ndef forward(self, x: Tensor):\n    return {\"y\": x.view(3, 5)}\n", {}, nullptr, nullptr};
    const MLDictionaryFeatureProvider input(MLArrayMap{{"x", testing::makeArray({1, 4}, DT::float32)}});
    try {
        MLModel::load(writeTorchBundle(misnamed))->prediction(input);
        ADD_FAILURE();
    } catch (const MLModelError& e) {
        EXPECT_STREQ(e.what(), "The model did not produce its output y");
    }
    try {
        MLModel::load(writeTorchBundle(failing))->prediction(input);
        ADD_FAILURE();
    } catch (const MLModelError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("TorchScript model failing.mlmodelc failed: shape '[3, 5]' is invalid", 0), 0u)
            << e.what();
    }
    EXPECT_THROW(TorchScript::writeModule(root_ / "x.pt", "def forward(self, x: Tensor):\n    return undefined_name\n", {}),
                 std::runtime_error);
}

}  // namespace
}  // namespace teglo
