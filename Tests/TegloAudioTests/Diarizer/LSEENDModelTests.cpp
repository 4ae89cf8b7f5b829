#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../Support/ModelHubFixture.hpp"
#include "../Support/TemporaryFolder.hpp"
#include "DaxelCore/Support/CodingError.hpp"
#include "Support/SyntheticLSEEND.hpp"
#include "TegloAudio/Diarizer/LS-EEND/LSEENDModel.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
using testing::SyntheticLSEEND;

template <class Body>
LSEENDError lseendErrorOf(Body body) {
    try {
        body();
    } catch (const LSEENDError& error) {
        return error;
    }
    ADD_FAILURE() << "no LSEENDError";
    return LSEENDError::notInitialized();
}

std::vector<float> lseendValues(const MLMultiArray& array) {
    std::vector<float> out;
    for (int64_t i = 0; i < array.count(); ++i) out.push_back(static_cast<float>(array[i]));
    return out;
}

TEST(LSEENDMetadata, DerivedSizes) {
    struct Case { int64_t winLength; int64_t nFFT; };
    for (const Case c : {Case{400, 512}, Case{512, 512}, Case{513, 1024}, Case{1, 1}, Case{2, 2}, Case{0, 0}, Case{-4, 0}}) {
        LSEENDMetadata m;
        m.winLength = c.winLength;
        EXPECT_EQ(m.nFFT(), c.nFFT) << c.winLength;
    }
    LSEENDMetadata m;
    m.chunkSize = 10, m.subsampling = 10, m.contextSize = 7, m.nUnits = 256, m.nHeads = 4;
    EXPECT_EQ(m.melFrames(), 105);
    EXPECT_EQ(m.headDim(), 64);
    m.nHeads = 0;
    EXPECT_EQ(m.headDim(), 0);
}

TEST(LSEENDMetadata, SnakeCaseKeysAndFieldNamesDecodeAlike) {
    const std::string snake =
        R"({"chunk_size":10,"frame_duration_seconds":0.1,"max_speakers":4,"sample_rate":8000,"max_nspks":5,)"
        R"("hop_length":80,"win_length":200,"n_mels":8,"context_size":3,"subsampling":2,"conv_delay":2,)"
        R"("n_units":8,"n_heads":2,"enc_n_layers":2,"dec_n_layers":1,"conv_kernel_size":3,"extra_key":true})";
    const auto fromSnake = LSEENDMetadata::decode(snake);
    EXPECT_EQ(fromSnake, SyntheticLSEEND::smallMetadata());
    // Encoding writes the field names, which decode to the same record.
    const auto encoded = daxel::encodeToString(fromSnake);
    EXPECT_NE(encoded.find("\"chunkSize\":10"), std::string::npos) << encoded;
    EXPECT_NE(encoded.find("\"encNLayers\":2"), std::string::npos) << encoded;
    EXPECT_EQ(LSEENDMetadata::decode(encoded), fromSnake);

    // Every key is required; a value of another type does not decode.
    EXPECT_THROW(LSEENDMetadata::decode(R"({"chunk_size":10})"), daxel::CodingError);
    std::string wrongType = snake;
    wrongType.replace(wrongType.find("\"n_mels\":8"), 10, "\"n_mels\":\"8\"");
    EXPECT_THROW(LSEENDMetadata::decode(wrongType), daxel::CodingError);
    EXPECT_THROW(LSEENDMetadata::decode("not json"), daxel::CodingError);
}

TEST(LSEENDMetadata, NumbersThatCannotDescribeAModelAreRefused) {
    struct Case { const char* name; void (*change)(LSEENDMetadata&); const char* text; };
    const Case cases[] = {
        {"no heads", [](LSEENDMetadata& m) { m.nHeads = 0; }, "nHeads must be positive, got 0"},
        {"fewer units than heads", [](LSEENDMetadata& m) { m.nUnits = 1; }, "nUnits 1 gives no head dimension over 2 heads"},
        {"empty chunk", [](LSEENDMetadata& m) { m.chunkSize = 0; }, "chunkSize must be positive, got 0"},
        {"negative delay", [](LSEENDMetadata& m) { m.convDelay = -1; }, "convDelay must be positive, got -1"},
        {"negative context", [](LSEENDMetadata& m) { m.contextSize = -1; }, "contextSize must not be negative, got -1"},
        {"no speakers", [](LSEENDMetadata& m) { m.maxSpeakers = 0; }, "maxSpeakers must be positive, got 0"},
    };
    for (const auto& c : cases) {
        auto m = SyntheticLSEEND::smallMetadata();
        c.change(m);
        for (const auto& error : {lseendErrorOf([&] { LSEENDMetadata::decode(SyntheticLSEEND::configText(m)); }),
                                  lseendErrorOf([&] { LSEENDState state(m); })}) {
            EXPECT_EQ(error.kind(), LSEENDError::Kind::initializationFailed) << c.name;
            EXPECT_NE(error.message().find(c.text), std::string::npos) << c.name << ": " << error.message();
        }
    }
    auto noContext = SyntheticLSEEND::smallMetadata();
    noContext.contextSize = 0;
    EXPECT_NO_THROW(LSEENDState{noContext});
}

TEST(LSEENDState, ShapesFollowTheMetadataAndStartAtZero) {
    const LSEENDState state(SyntheticLSEEND::smallMetadata());
    using Shape = std::vector<int64_t>;
    const std::pair<std::string_view, Shape> expected[] = {
        {"enc_kv", {2, 1, 2, 4, 4}}, {"enc_scale", {2, 1}}, {"enc_conv_cache", {2, 1, 3, 8}},
        {"cnn_window", {1, 8, 4}},   {"dec_kv", {1, 5, 2, 4, 4}}, {"dec_scale", {1, 1}}};
    const auto named = state.named();
    ASSERT_EQ(named.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(named[i].first, expected[i].first);
        EXPECT_EQ(named[i].second->shape(), expected[i].second) << expected[i].first;
        EXPECT_EQ(named[i].second->dataType(), MLMultiArrayDataType::float32);
        EXPECT_EQ(named[i].second->strides().back(), 1);
        // Rows are padded to 16 elements, as the aligned arrays are.
        const auto& strides = named[i].second->strides();
        if (strides.size() > 1) {
            EXPECT_EQ(strides[strides.size() - 2], 16);
        }
        for (float v : lseendValues(*named[i].second)) EXPECT_EQ(v, 0.0f);
    }
}

TEST(LSEENDState, CopiesAreDeepAndCopyToKeepsTheTargetsArrays) {
    LSEENDState source(SyntheticLSEEND::smallMetadata());
    (*source.encRetKv)[7] = 1.5;
    (*source.cnnWindow)[31] = -2;
    (*source.decRetScale)[0] = 3;

    const LSEENDState shared = source;  // shares the arrays
    EXPECT_EQ(shared.encRetKv, source.encRetKv);

    LSEENDState snapshot = source.copy();
    EXPECT_NE(snapshot.encRetKv, source.encRetKv);
    (*source.encRetKv)[7] = 9;
    (*source.cnnWindow)[31] = 9;
    EXPECT_EQ((*snapshot.encRetKv)[7], 1.5);
    EXPECT_EQ((*snapshot.cnnWindow)[31], -2);
    EXPECT_EQ((*snapshot.decRetScale)[0], 3);
    EXPECT_EQ((*shared.encRetKv)[7], 9);

    const auto targetArrays = source.named();
    snapshot.copy(source);
    const auto after = source.named();
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(after[i].second, targetArrays[i].second);
        EXPECT_EQ(lseendValues(*after[i].second), lseendValues(*snapshot.named()[i].second)) << after[i].first;
    }
    EXPECT_EQ((*source.encRetKv)[7], 1.5);

    source.reset();
    for (const auto& [name, array] : source.named())
        for (float v : lseendValues(*array)) EXPECT_EQ(v, 0.0f) << name;
    EXPECT_EQ((*snapshot.encRetKv)[7], 1.5);
}

TEST(LSEENDInput, FeaturesBindingsAndLoading) {
    const auto m = SyntheticLSEEND::smallMetadata();
    LSEENDInput input(m);
    EXPECT_EQ(input.featureNames(), (std::set<std::string>{"features", "enc_kv", "enc_scale", "enc_conv_cache",
                                                            "cnn_window", "dec_kv", "dec_scale", "valid_mask"}));
    EXPECT_EQ(input.melFeatures->shape(), (std::vector<int64_t>{1, 25, 8}));
    EXPECT_EQ(input.decoderMask->shape(), (std::vector<int64_t>{10}));
    EXPECT_EQ(input.outputProbs->shape(), (std::vector<int64_t>{1, 10, 4}));
    EXPECT_EQ(input.featureValue("features")->multiArrayValue(), input.melFeatures);
    EXPECT_EQ(input.featureValue("valid_mask")->multiArrayValue(), input.decoderMask);
    EXPECT_EQ(input.featureValue("dec_kv")->multiArrayValue(), input.state().decRetKv);
    EXPECT_FALSE(input.featureValue("probs"));
    EXPECT_FALSE(input.featureValue("enc_kv_new"));

    // Every state output is bound to the array that feeds its input, "probs" to the output.
    const auto& backings = input.predictionOptions.outputBackings;
    EXPECT_EQ(backings.size(), 7u);
    EXPECT_EQ(backings.at("probs"), input.outputProbs);
    for (const auto& [name, array] : input.state().named()) EXPECT_EQ(backings.at(std::string(name) + "_new"), array);
    LSEENDState other(m);
    input.setState(other);
    EXPECT_EQ(input.predictionOptions.outputBackings.at("dec_scale_new"), other.decRetScale);
    EXPECT_EQ(input.featureValue("dec_scale")->multiArrayValue(), other.decRetScale);

    std::vector<float> mel(25 * 8);
    for (size_t i = 0; i < mel.size(); ++i) mel[i] = static_cast<float>(i);
    std::vector<float> mask{0, -0.0f, 0, 1, 1, 1, 1, 1, 1, 1};
    input.loadInputs(mel, mask);
    EXPECT_EQ(input.warmupFrames, 3);
    EXPECT_EQ(lseendValues(*input.melFeatures), mel);
    EXPECT_EQ(lseendValues(*input.decoderMask)[3], 1.0f);
    input.loadInputs(mel, mask, 1);
    EXPECT_EQ(input.warmupFrames, 1);

    struct Case { size_t mel; size_t mask; const char* text; };
    for (const Case c : {Case{25 * 8, 9, "Input size mismatch: new=9 expected=10"},
                         Case{199, 10, "Input size mismatch: new=199 expected=200"}}) {
        const std::vector<float> badMel(c.mel, 7.0f), badMask(c.mask, 0.5f);
        const auto error = lseendErrorOf([&] { input.loadInputs(badMel, badMask); });
        EXPECT_EQ(error.kind(), LSEENDError::Kind::invalidInputSize);
        EXPECT_EQ(error.message(), c.text);
        EXPECT_EQ(lseendValues(*input.melFeatures), mel) << "a wrong buffer is not copied";
    }
    // The mask was right in the second case and is already in place.
    EXPECT_EQ(lseendValues(*input.decoderMask), std::vector<float>(10, 0.5f));
}

struct LoadedLSEEND {
    testing::TemporaryFolder folder{"lseend-model"};
    SyntheticLSEEND network;
    LSEENDModel model;
    explicit LoadedLSEEND(std::optional<std::map<std::string, std::string, std::less<>>> metadata = std::nullopt)
        : network("synthetic-lseend", folder.path / "ls_eend.mlmodelc", SyntheticLSEEND::smallMetadata(), metadata),
          model(folder.path / "ls_eend.mlmodelc", MLComputeUnits::cpuOnly) {}

    /// Predicts one chunk whose features are all `level`, with `warmup` masked frames.
    std::vector<float> chunk(LSEENDInput& input, float level, int64_t warmup = 0) const {
        std::vector<float> mask(10, 1.0f);
        for (int64_t i = 0; i < warmup; ++i) mask[static_cast<size_t>(i)] = 0;
        input.loadInputs(std::vector<float>(25 * 8, level), mask);
        return model.predict(input);
    }
};

TEST(LSEENDModel, PredictionCarriesTheStateInPlaceAndDropsWarmUpRows) {
    LoadedLSEEND loaded;
    EXPECT_EQ(loaded.model.metadata(), SyntheticLSEEND::smallMetadata());
    EXPECT_EQ(loaded.model.model().configuration().computeUnits, MLComputeUnits::cpuOnly);

    LSEENDInput input(loaded.model.metadata());
    const auto arrays = input.state().named();
    auto first = loaded.chunk(input, 2.0f, 3);
    ASSERT_EQ(first.size(), 7u * 4u);
    // Rows 3..9 of the chunk: counter 2 + 0.1 t + 0.01 k.
    EXPECT_NEAR(first[0], 2.3f, 1e-5);
    EXPECT_NEAR(first[1 * 4 + 2], 2.42f, 1e-5);
    EXPECT_NEAR(first[6 * 4 + 3], 2.93f, 1e-5);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(input.state().named()[i].second, arrays[i].second) << "written in place";
    EXPECT_EQ((*input.state().decRetScale)[0], 1.0);

    // The next chunk reads the updated state: the counter goes on.
    const auto snapshot = input.state().copy();
    auto second = loaded.chunk(input, 1.0f);
    ASSERT_EQ(second.size(), 40u);
    EXPECT_NEAR(second[0], 3.0f, 1e-5);

    // Rolling back to the snapshot repeats the second chunk exactly.
    input.setState(snapshot);
    EXPECT_EQ(loaded.chunk(input, 1.0f), second);

    // A chunk that is all warm-up gives no rows, and the state still advances.
    EXPECT_TRUE(loaded.chunk(input, 1.0f, 10).empty());
    EXPECT_NEAR(loaded.chunk(input, 0.0f)[0], 4.0f, 1e-5);  // 3 + 1 from the warm-up chunk

    input.resetState();
    EXPECT_NEAR(loaded.chunk(input, 0.5f)[0], 0.5f, 1e-5);

    input.warmupFrames = -1;
    EXPECT_EQ(lseendErrorOf([&] { loaded.model.predict(input); }).kind(), LSEENDError::Kind::invalidInputSize);
}

TEST(LSEENDModel, OutputWithAnInnermostStrideOtherThanOneFails) {
    LoadedLSEEND loaded;
    LSEENDInput input(loaded.model.metadata());
    // Slots outermost within a row: element (t, k) at t + 10 k.
    std::vector<float> memory(40);
    input.outputProbs = std::make_shared<MLMultiArray>(memory.data(), std::vector<int64_t>{1, 10, 4},
                                                       MLMultiArrayDataType::float32, std::vector<int64_t>{40, 1, 10});
    input.refreshOutputBackings();
    input.loadInputs(std::vector<float>(200, 1.0f), std::vector<float>(10, 1.0f));
    const auto error = lseendErrorOf([&] { loaded.model.predict(input); });
    EXPECT_EQ(error.kind(), LSEENDError::Kind::inferenceFailed);
    EXPECT_EQ(error.message(), "Probs innermost stride must be 1. CoreML model produced strides: [40, 1, 10].");
    EXPECT_NEAR(memory[10 * 2 + 1], 1.12f, 1e-5) << "the prediction itself ran";
}

TEST(LSEENDModel, ModelsWithoutConfigAreRefused) {
    for (const auto& metadata : {std::map<std::string, std::string, std::less<>>{},
                                 std::map<std::string, std::string, std::less<>>{{"chunk_size", "10"}}}) {
        const auto error = lseendErrorOf([&] { LoadedLSEEND loaded(metadata); });
        EXPECT_EQ(error.kind(), LSEENDError::Kind::initializationFailed);
        EXPECT_EQ(error.message(), "No `config` found in model metadata");
    }
    using Metadata = std::map<std::string, std::string, std::less<>>;
    EXPECT_THROW(LoadedLSEEND(Metadata{{"config", "{\"chunk_size\":10}"}}), daxel::CodingError);
}

TEST(LSEENDModelHub, FetchesTheVariantsStepIntoItsRepositoryFolderOnce) {
    testing::ModelHubFixture f;
    const auto relative = std::string("optimized/dih2/300ms/ls_eend_dih2_300ms.mlmodelc");
    EXPECT_EQ(ModelNames::LSEEND::fileName(ModelNames::LSEEND::Variant::dihard2, ModelNames::LSEEND::StepSize::step300ms),
              "300ms/ls_eend_dih2_300ms.mlmodelc");
    EXPECT_EQ(remotePath(Repo::lseendDihard2), "TegloInference/ls-eend-coreml");
    SyntheticLSEEND network("synthetic-lseend-hub", f.hubRepository(Repo::lseendDihard2) / relative);

    const auto load = [&] {
        return f.run([&] {
            return LSEENDModel::loadFromHuggingFace(ModelNames::LSEEND::Variant::dihard2,
                                                    ModelNames::LSEEND::StepSize::step300ms, f.models());
        });
    };
    const auto model = load();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->metadata(), SyntheticLSEEND::smallMetadata());
    const auto location = f.models() / "ls-eend" / "dih2" / relative;
    EXPECT_TRUE(fs::exists(location));
    const auto downloading = f.logged("Models not found in cache at " + location.string() + "; downloading " + relative + "\u2026");
    EXPECT_EQ(downloading.size(), 1u);

    // Cached now: no second download even with the hub's copy gone.
    fs::remove_all(f.hubRepository(Repo::lseendDihard2));
    ASSERT_TRUE(load());
    EXPECT_EQ(f.logged("Models not found in cache").size(), 1u);
}

}  // namespace
}  // namespace teglo
