#include <gtest/gtest.h>

#include <regex>

#include "Support/PocketTtsPacks.hpp"
#include "Support/SafetensorsFiles.hpp"
#include "TegloAudio/Shared/AssetDownloader.hpp"
#include "TegloAudio/TTS/PocketTTS/Assets/PocketTtsResourceDownloader.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsModelStore.hpp"
#include "TegloAudio/TTS/PocketTTS/PocketTTSError.hpp"
#include "TegloAudioTests/Support/PocketTtsFailures.hpp"
#include "TegloAudioTests/Support/ModelHubFixture.hpp"

namespace teglo {
namespace {
namespace pocketstore {

const auto notFound = [](auto run) { return testing::pocketTtsFailure<PocketTTSError::ModelNotFound>(run); };

namespace fs = std::filesystem;
using L = PocketTtsLanguage;
using P = PocketTtsModelPlacement;
using Precision = PocketTtsPrecision;

class PocketTtsStoreTest : public ::testing::Test {
protected:
    fs::path base() const { return f.models(); }
    fs::path repoRoot() const { return PocketTtsResourceDownloader::repositoryRoot(base()); }
    fs::path packRoot(L language) const { return PocketTtsResourceDownloader::languageRoot(repoRoot(), language); }
    /// A cached pack of the language with the placement's models.
    fs::path cache(L language, P placement, bool int8 = false) {
        const fs::path root = packRoot(language);
        pack.write(root, transformerLayers(language), std::string(rawValue(placement)), int8);
        return root;
    }
    std::unique_ptr<PocketTtsModelStore> store(L language, P placement, Precision precision = Precision::fp16,
                                               PocketTtsComputeUnits units = {}) {
        return std::make_unique<PocketTtsModelStore>(language, base(), precision, placement, units, f.options());
    }
    void load(PocketTtsModelStore& s) { f.run([&] { s.loadIfNeeded(); }); }
    std::size_t count(const std::string& text) const { return f.logged(text).size(); }

    testing::ModelHubFixture f;
    testing::SyntheticPocketPack pack;
};

TEST_F(PocketTtsStoreTest, AnEnglishPackLoadsItsChainOnceAndLogsEachModel) {
    const fs::path root = cache(L::english, P::gpu);
    auto s = store(L::english, P::gpu);
    load(*s);
    EXPECT_EQ(s->repoDir(), root);
    EXPECT_EQ(s->condStep(), s->condPrefill()) << "one conditioner object";
    EXPECT_TRUE(s->hasCondPrefill());
    EXPECT_EQ(s->condStepLayerKeys().cacheKeys.size(), 6u);
    EXPECT_EQ(s->condPrefillStepLayerKeys(), s->condStepLayerKeys());
    EXPECT_EQ(s->flowLMStepLayerKeys().cacheKeys.front(), "new_cache_1");
    EXPECT_EQ(s->flowLMStepLayerKeys().transformerOut, "transformer_out");
    EXPECT_EQ(s->mimiDecoderKeys().audioOutput, "audio");
    EXPECT_EQ(s->flowDecoder()->modelDescription().outputs.front().name, "latent_final");
    EXPECT_EQ(s->constants().bosEmbedding.size(), 32u);
    EXPECT_EQ(s->constants().textEmbedTable.size(), 2048u);
    EXPECT_THROW(s->stateModels(), PocketTTSError);

    for (const char* line : {"Loading PocketTTS CoreML models (language=english, precision=fp16)...",
                             "Loaded cond_prefill.mlmodelc (computeUnits=all)", "Loaded flowlm_step.mlmodelc (computeUnits=all)",
                             "Loaded flow_decoder_fused.mlmodelc (computeUnits=all)",
                             "Loaded mimi_decoder.mlmodelc (computeUnits=cpuOnly)", "PocketTTS constants loaded"})
        EXPECT_EQ(count(line), 1u) << line;
    const auto done = f.logged("All PocketTTS models loaded in ");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_TRUE(std::regex_match(done.front(), std::regex(R"(All PocketTTS models loaded in \d+\.\d\ds)"))) << done.front();
    for (const auto& entry : f.hub.capture.log->entries()) {
        if (entry.message.rfind("Loaded ", 0) == 0 && entry.category == "PocketTtsModelStore") {
            EXPECT_EQ(entry.subsystem, "vir.erorodorav.izi");
        }
    }

    // Loaded: the next call touches neither the hub nor the disk.
    const auto requests = f.targets().size();
    fs::remove_all(root);
    load(*s);
    EXPECT_EQ(f.targets().size(), requests);
    EXPECT_EQ(count("Loading PocketTTS CoreML models"), 1u);
}

TEST_F(PocketTtsStoreTest, ThePlacementAndPrecisionChooseTheFilesAndTheUnits) {
    struct Case { L language; P placement; Precision precision; const char* flowLine; const char* conditionerLine; std::size_t layers; };
    const Case cases[] = {
        {L::english, P::gpu, Precision::int8, "Loaded flowlm_stepv2.mlmodelc (computeUnits=all)",
         "Loaded cond_prefill.mlmodelc (computeUnits=all)", 6},
        {L::german24L, P::gpu, Precision::fp16, "Loaded flowlm_step.mlmodelc (computeUnits=all)",
         "Loaded cond_prefill.mlmodelc (computeUnits=all)", 24},
        {L::german24L, P::ane, Precision::int8, "Loaded flowlm_step_ane.mlmodelc (computeUnits=cpuAndNeuralEngine)",
         "Loaded cond_prefill_ane.mlmodelc (computeUnits=all)", 24},
        {L::spanish, P::ane, Precision::fp16, "Loaded flowlm_step_ane.mlmodelc (computeUnits=cpuAndNeuralEngine)",
         "Loaded cond_prefill_ane.mlmodelc (computeUnits=all)", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.language)) + " " + std::string(rawValue(c.placement)));
        fs::remove_all(repoRoot());
        cache(c.language, c.placement, c.precision == Precision::int8);
        const auto before = count(c.flowLine);
        const auto conditioners = count(c.conditionerLine);
        auto s = store(c.language, c.placement, c.precision);
        load(*s);
        EXPECT_EQ(count(c.flowLine), before + 1);
        EXPECT_EQ(count(c.conditionerLine), conditioners + 1);
        EXPECT_EQ(s->flowLMStepLayerKeys().cacheKeys.size(), c.layers);
        if (c.placement == P::ane) {
            EXPECT_EQ(s->condStepLayerKeys().cacheKeys.back(), "new_k_cache" + std::to_string(c.layers - 1));
            EXPECT_EQ(s->flowLMStepLayerKeys().eosLogit, "is_eos");
        }
    }
    // Units given for the models win over the placement's defaults.
    fs::remove_all(repoRoot());
    cache(L::english, P::gpu);
    auto s = store(L::english, P::gpu, Precision::fp16, PocketTtsComputeUnits::avoidNeuralEngine());
    load(*s);
    EXPECT_EQ(s->mimiDecoder()->configuration().computeUnits, MLComputeUnits::cpuOnly);
    EXPECT_EQ(s->flowlmStep()->configuration().computeUnits, MLComputeUnits::cpuAndGPU);
}

TEST_F(PocketTtsStoreTest, TheStatePlacementLoadsTwoFunctionsOfOneBundleAndNoChain) {
    for (L language : {L::english, L::italian24L}) {
        SCOPED_TRACE(std::string(rawValue(language)));
        cache(language, P::aneState);
        auto s = store(language, P::aneState);
        load(*s);
        const auto state = s->stateModels();
        EXPECT_EQ(state.prefill->configuration().functionName, "prefill");
        EXPECT_EQ(state.generate->configuration().functionName, "generate");
        EXPECT_NE(state.prefill->modelDescription().input("valid_len"), nullptr);
        EXPECT_NE(state.generate->modelDescription().output("is_eos"), nullptr);
        EXPECT_EQ(state.generate->modelDescription().states.size(), 2u * static_cast<std::size_t>(transformerLayers(language)));
        EXPECT_EQ(notFound([&] { s->condStep(); }), "PocketTTS cond_step model not loaded");
        EXPECT_EQ(notFound([&] { s->flowLMStepLayerKeys(); }), "PocketTTS flowlm_step layer keys not discovered");
        EXPECT_FALSE(s->condPrefillStepLayerKeys().has_value());
        EXPECT_FALSE(s->hasCondPrefill());
        EXPECT_EQ(s->mimiDecoderKeys().audioOutput, "audio");
        EXPECT_NO_THROW(s->constants());
        EXPECT_EQ(s->mimiDecoder()->configuration().computeUnits, MLComputeUnits::cpuOnly);
    }
    EXPECT_EQ(count("Loaded pocket_state.mlmodelc (functions: prefill, generate; computeUnits=cpuAndNeuralEngine)"), 2u);
    EXPECT_EQ(count("Loaded mimi_decoder.mlmodelc (computeUnits=cpuOnly)"), 2u);
    EXPECT_EQ(count("PocketTTS state-pipeline models loaded in "), 2u);

    // Both functions run against the one state the generate function makes.
    auto s = store(L::english, P::aneState);
    load(*s);
    const auto models = s->stateModels();
    auto state = models.generate->makeState();
    const MLDictionaryFeatureProvider prefill(MLArrayMap{{"conditioning", MLMultiArray::make({1, 256, 1024}, MLMultiArrayDataType::float32)},
                                                        {"valid_len", MLMultiArray::make({1}, MLMultiArrayDataType::float32)},
                                                        {"position", MLMultiArray::make({1}, MLMultiArrayDataType::float32)}});
    EXPECT_NO_THROW(models.prefill->prediction(prefill, *state));
    const MLDictionaryFeatureProvider step(MLArrayMap{{"sequence", MLMultiArray::make({1, 1, 32}, MLMultiArrayDataType::float32)},
                                                     {"latent_init", MLMultiArray::make({1, 32}, MLMultiArrayDataType::float32)},
                                                     {"position", MLMultiArray::make({1}, MLMultiArrayDataType::float32)}});
    EXPECT_NE(models.generate->prediction(step, *state)->multiArray("latent_final"), nullptr);
}

TEST_F(PocketTtsStoreTest, AccessorsNameTheirMissingItemBeforeALoad) {
    auto s = store(L::english, P::gpu);
    const std::vector<std::pair<std::function<void()>, const char*>> cases = {
        {[&] { s->stateModels(); }, "PocketTTS state models not loaded"},
        {[&] { s->condStep(); }, "PocketTTS cond_step model not loaded"},
        {[&] { s->condPrefill(); }, "PocketTTS cond_prefill model not loaded"},
        {[&] { s->flowlmStep(); }, "PocketTTS flowlm_step model not loaded"},
        {[&] { s->flowDecoder(); }, "PocketTTS flow_decoder model not loaded"},
        {[&] { s->mimiDecoder(); }, "PocketTTS mimi_decoder model not loaded"},
        {[&] { s->constants(); }, "PocketTTS constants not loaded"},
        {[&] { s->condStepLayerKeys(); }, "PocketTTS cond_step layer keys not discovered"},
        {[&] { s->flowLMStepLayerKeys(); }, "PocketTTS flowlm_step layer keys not discovered"},
        {[&] { s->mimiDecoderKeys(); }, "PocketTTS mimi_decoder keys not discovered"},
        {[&] { s->repoDir(); }, "PocketTTS repository not loaded"},
        {[&] { s->mimiEncoder(); }, "Mimi encoder not loaded. Call loadMimiEncoderIfNeeded() first."},
        {[&] { s->voiceData("alba"); }, "PocketTTS repository not loaded"},
    };
    for (const auto& [call, message] : cases) EXPECT_EQ(notFound(call), message);
    EXPECT_FALSE(s->hasCondPrefill());
    EXPECT_FALSE(s->condPrefillStepLayerKeys().has_value());
    EXPECT_FALSE(s->isMimiEncoderAvailable());
    EXPECT_FALSE(s->loadSpeakerProjection().has_value());
}

TEST_F(PocketTtsStoreTest, ALoadThatFailsAfterItsModelsIsTakenUpAgainByTheNextCall) {
    // Constants that do not load: the models stay, the constants keep failing until mended.
    const fs::path root = cache(L::english, P::gpu);
    fs::remove(root / "constants_bin/tokenizer.model");
    auto s = store(L::english, P::gpu);
    EXPECT_THROW(load(*s), PocketTtsConstantsLoader::LoadError);
    EXPECT_NO_THROW(s->condStep());
    EXPECT_EQ(notFound([&] { s->constants(); }), "PocketTTS constants not loaded");
    testing::SyntheticPocketPack::writeConstants(root);
    load(*s);
    EXPECT_NO_THROW(s->constants());
    EXPECT_EQ(count("Loaded cond_prefill.mlmodelc (computeUnits=all)"), 1u) << "models already there are kept";

    // Key discovery that fails (a six-layer conditioner in a 24-layer pack) is retried too.
    cache(L::german24L, P::gpu);
    testing::writeScriptedBundle(packRoot(L::german24L) / "cond_prefill.mlmodelc", "pocket/cond-6",
                                 testing::SyntheticPocketPack::conditioner(6));
    auto german = store(L::german24L, P::gpu);
    EXPECT_THROW(load(*german), PocketTtsLayerKeys::DiscoveryError);
    EXPECT_EQ(notFound([&] { german->condStepLayerKeys(); }), "PocketTTS cond_step layer keys not discovered");
    EXPECT_EQ(notFound([&] { german->mimiDecoderKeys(); }), "PocketTTS mimi_decoder keys not discovered");
    EXPECT_THROW(load(*german), PocketTtsLayerKeys::DiscoveryError) << "the loaded six-layer model is kept and fails again";

    // A state pipeline whose Mimi decoder lacks its audio output.
    cache(L::spanish, P::aneState);
    auto mimi = testing::SyntheticPocketPack::mimiDecoder();
    mimi.outputs.erase(mimi.outputs.begin());
    testing::ScriptedModelRegistration silent("pocket/silent-mimi", {mimi, nullptr, nullptr});
    testing::writeScriptedBundle(packRoot(L::spanish) / "mimi_decoder.mlmodelc", silent.name(), mimi);
    auto spanish = store(L::spanish, P::aneState);
    EXPECT_THROW(load(*spanish), PocketTtsMimiKeys::DiscoveryError);
    EXPECT_NO_THROW(spanish->stateModels());
    EXPECT_EQ(notFound([&] { spanish->constants(); }), "PocketTTS constants not loaded");
    // Mended on disk, the same store loads; the decoder already loaded stays, so a new store shows the mend.
    cache(L::spanish, P::aneState);
    auto mended = store(L::spanish, P::aneState);
    load(*mended);
    EXPECT_NO_THROW(mended->constants());
}

TEST_F(PocketTtsStoreTest, AVoiceFromTheHubIsFetchedOnceAndThenServedFromTheStore) {
    cache(L::english, P::gpu);
    const std::string voice = testing::safetensorsFile(testing::pocketVoiceEntries(6, 3));
    f.publish(Repo::pocketTts, "v2.1/english/constants_bin/alba.safetensors", voice);
    auto s = store(L::english, P::gpu);
    load(*s);
    const auto first = s->voiceData("alba");
    ASSERT_TRUE(first.cacheSnapshot.has_value());
    EXPECT_EQ(first.cacheSnapshot->cacheSeqLen, 3);
    EXPECT_EQ(count("Downloaded voice 'alba'"), 1u);
    const auto requests = f.targets().size();
    fs::remove(packRoot(L::english) / "constants_bin/alba.safetensors");
    EXPECT_EQ(s->voiceData("alba"), first) << "the second call is the store's cache";
    EXPECT_EQ(f.targets().size(), requests);
    EXPECT_EQ(count("Loaded PocketTTS voice 'alba'"), 1u);

    // The name is kept as given: a differently written name is read again under its own key.
    f.publish(Repo::pocketTts, "v2.1/english/constants_bin/alba.safetensors", voice);
    EXPECT_EQ(s->voiceData("alba!"), first);
    EXPECT_EQ(count("Loaded PocketTTS voice 'alba'"), 2u);
    EXPECT_THROW(s->voiceData("nobody"), AssetDownloader::Error);
}

TEST_F(PocketTtsStoreTest, TheMimiEncoderIsThePacksOwnElseTheSharedOne) {
    cache(L::english, P::gpu);
    cache(L::german, P::gpu);
    testing::SyntheticPocketPack::writeEncoder(f.hubRepository(Repo::pocketTts) / "mimi_encoderv2.mlmodelc");
    auto english = store(L::english, P::gpu);
    load(*english);
    EXPECT_FALSE(english->isMimiEncoderAvailable());
    f.run([&] { english->loadMimiEncoderIfNeeded(); });
    EXPECT_FALSE(english->mimiEncoderIsPackLocal());
    EXPECT_EQ(english->mimiEncoder()->configuration().computeUnits, MLComputeUnits::cpuAndGPU);
    EXPECT_TRUE(english->isMimiEncoderAvailable());
    EXPECT_EQ(count("Loading Mimi encoder for voice cloning..."), 1u);
    EXPECT_EQ(count("Mimi encoder loaded in "), 1u);
    f.run([&] { english->loadMimiEncoderIfNeeded(); });
    EXPECT_EQ(count("Mimi encoder loaded in "), 1u) << "loaded once";

    testing::SyntheticPocketPack::writeEncoder(f.hubRepository(Repo::pocketTts) / "v2.1/german/mimi_encoderv3.mlmodelc");
    auto german = store(L::german, P::gpu);
    load(*german);
    f.run([&] { german->loadMimiEncoderIfNeeded(); });
    EXPECT_TRUE(german->mimiEncoderIsPackLocal());
    EXPECT_EQ(count("Loading pack-local Mimi encoder (german)..."), 1u);

    // An encoder folder in the English pack counts as available too.
    fs::remove_all(repoRoot() / "mimi_encoderv2.mlmodelc");
    EXPECT_FALSE(english->isMimiEncoderAvailable());
    fs::create_directories(packRoot(L::english) / "mimi_encoderv3.mlmodelc");
    EXPECT_TRUE(english->isMimiEncoderAvailable());
}

TEST_F(PocketTtsStoreTest, TheSpeakerProjectionWarnsByLanguageUntilBothFilesAreWhole) {
    const auto warnings = [&] {
        std::vector<std::string> out;
        for (const auto& entry : f.hub.capture.log->entries())
            if (entry.type == LogType::error && entry.category == "PocketTtsModelStore") out.push_back(entry.message);
        return out;
    };
    struct Case { L language; std::string warning; };
    const Case cases[] = {
        {L::english, ""},
        {L::german,
         "PocketTTS live voice cloning for the german (6-layer) pack requires the pack-local mimi_encoderv3.mlmodelc, which is "
         "unavailable \u2014 the shared-encoder fallback produces garbled/truncated output for this pack. Retry once the "
         "encoder can be downloaded, or use the 24-layer variant (german_24l)."},
        {L::german24L,
         "PocketTTS speaker projection assets missing for german_24l (need encoder_recover_pinv.bin at repo root and "
         "speaker_proj_weight.bin in constants_bin). Live voice cloning will not place the voice correctly until they are "
         "available."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.language)));
        cache(c.language, P::gpu);
        auto s = store(c.language, P::gpu);
        load(*s);
        const auto before = warnings().size();
        EXPECT_FALSE(s->loadSpeakerProjection().has_value());
        EXPECT_FALSE(s->loadSpeakerProjection().has_value());
        const auto after = warnings();
        if (c.warning.empty()) {
            EXPECT_EQ(after.size(), before);
        } else {
            ASSERT_EQ(after.size(), before + 2) << "a warning on every attempt";
            EXPECT_EQ(after.back(), c.warning);
        }
    }

    // Four bytes short: ignored with its size; whole: read once and kept.
    const fs::path root = packRoot(L::german24L);
    std::vector<float> pinv(32768, 1.0f), weight(32768, 2.0f);
    std::ofstream(repoRoot() / "encoder_recover_pinv.bin", std::ios::binary) << testing::bytesOf(pinv);
    std::ofstream(root / "constants_bin/speaker_proj_weight.bin", std::ios::binary) << std::string(131068, '\0');
    auto s = store(L::german24L, P::gpu);
    load(*s);
    EXPECT_FALSE(s->loadSpeakerProjection().has_value());
    EXPECT_EQ(count("PocketTTS projection file speaker_proj_weight.bin has 131068 bytes, expected 131072; ignoring."), 1u);
    std::ofstream(root / "constants_bin/speaker_proj_weight.bin", std::ios::binary) << testing::bytesOf(weight);
    const auto projection = s->loadSpeakerProjection();
    ASSERT_TRUE(projection.has_value());
    EXPECT_EQ(projection->encoderRecoverPinv, pinv);
    EXPECT_EQ(projection->targetProj, weight);
    fs::remove(repoRoot() / "encoder_recover_pinv.bin");
    EXPECT_EQ(s->loadSpeakerProjection(), projection) << "kept after its first complete read";
}

}  // namespace pocketstore
}  // namespace
}  // namespace teglo
