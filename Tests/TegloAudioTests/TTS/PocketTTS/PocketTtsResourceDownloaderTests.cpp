#include <gtest/gtest.h>

#include <future>

#include "Support/SafetensorsFiles.hpp"
#include "Support/SentencePieceModels.hpp"
#include "TegloAudio/Shared/AssetDownloader.hpp"
#include "TegloAudio/TTS/PocketTTS/Assets/PocketTtsResourceDownloader.hpp"
#include "TegloAudio/TTS/PocketTTS/PocketTTSError.hpp"
#include "TegloAudioTests/Support/ModelHubFixture.hpp"

#include "TegloAudio/Shared/Download/RetryPolicy.hpp"

namespace teglo {
namespace {
namespace pocketdownloader {

namespace fs = std::filesystem;
namespace D = PocketTtsResourceDownloader;
using L = PocketTtsLanguage;
using P = PocketTtsModelPlacement;
using testing::bytesOf;

const std::vector<std::string> everyPackModel{
    "cond_prefill.mlmodelc",     "cond_prefill_ane.mlmodelc",   "flowlm_step.mlmodelc", "flowlm_stepv2.mlmodelc",
    "flowlm_step_ane.mlmodelc",  "flow_decoder_fused.mlmodelc", "mimi_decoder.mlmodelc", "mimi_encoderv3.mlmodelc"};

class PocketTtsDownloaderTest : public ::testing::Test {
protected:
    /// A pack on the hub with every model variant, the constants, and what a download leaves out.
    void publishPack(L language, bool withStateModel = false) {
        const std::string pack = repoSubdirectory(language) + "/";
        auto models = everyPackModel;
        if (withStateModel) models.push_back("pocket_state.mlmodelc");
        for (const auto& model : models) {
            f.publish(Repo::pocketTts, pack + model + "/coremldata.bin", "manifest " + model);
            f.publish(Repo::pocketTts, pack + model + "/weights/weight.bin", "weights");
        }
        f.publish(Repo::pocketTts, pack + "constants_bin/tokenizer.model", testing::sentencePieceModel({{"a", -1}}, false));
        f.publish(Repo::pocketTts, pack + "constants_bin/bos_emb.bin", bytesOf(std::vector<float>(32, 0.5f)));
        f.publish(Repo::pocketTts, pack + "constants/legacy.npy", "old");
        f.publish(Repo::pocketTts, pack + "verify.wav", "RIFF");
        f.publish(Repo::pocketTts, pack + "flowlm_step.mlpackage/Manifest.json", "{}");
        f.publish(Repo::pocketTts, pack + "README.md", "pack");
    }
    /// A cached pack with the required set of the placement and precision.
    fs::path cachePack(L language, PocketTtsPrecision precision, P placement) {
        const fs::path root = D::languageRoot(D::repositoryRoot(base()), language);
        for (const auto& name : ModelNames::PocketTTS::requiredModels(precision, placement))
            fs::create_directories(root / name);
        return root;
    }
    fs::path base() const { return f.models(); }
    fs::path repoRoot() const { return D::repositoryRoot(base()); }
    fs::path ensure(L language, PocketTtsPrecision precision = PocketTtsPrecision::fp16, P placement = P::gpu) {
        return f.run([&] { return D::ensureModels(language, base(), precision, placement, {}, f.options()); });
    }
    bool loggedAt(LogType type, const std::string& text) const {
        for (const auto& entry : f.hub.capture.log->entries())
            if (entry.type == type && entry.message == text) return true;
        return false;
    }

    testing::ModelHubFixture f;
};

TEST_F(PocketTtsDownloaderTest, SkipRulesKeepOnlyWhatThePlacementUses) {
    const auto required = ModelNames::PocketTTS::requiredModels(PocketTtsPrecision::fp16, P::gpu);
    struct Case { const char* path; bool skipped; };
    const Case cases[] = {
        {"v2.1/german/flowlm_step_ane.mlmodelc/weights/weight.bin", true},
        {"v2.1/german/flow_decoder_fused.mlmodelc/model.mil", false},
        {"v2.1/german/constants_bin/tokenizer.model", false},
        {"v2.1/german/constants/anything.bin", true},
        {"v2.1/german/verify.wav", true},
        {"v2.1/german/mimi_encoderv3.mlmodelc/coremldata.bin", true},
        {"v2.1/german/.DS_Store", true},
        {"v2.1/german/flowlm_step.mlpackage", true},
        {"v2.1/german/flowlm_step.mlpackage/Data/weights.bin", true},
        {"v2.1/german/flowlm_stepv2.mlmodelc/coremldata.bin", true},
        {"v2.1/german/flowlm_step.mlmodelc/coremldata.bin", false},
        // Only the first model folder of a path counts; a "constants" folder inside one still skips.
        {"v2.1/german/mimi_decoder.mlmodelc/inner_ane.mlmodelc/x", false},
        {"v2.1/german/mimi_decoder.mlmodelc/constants/x", true},
        {"v2.1//german//README.md", false},
    };
    for (const auto& c : cases) EXPECT_EQ(D::shouldSkipAsset(c.path, required), c.skipped) << c.path;
}

TEST_F(PocketTtsDownloaderTest, AColdPackBringsOnlyTheRequiredModelsAndTheConstants) {
    publishPack(L::german);
    const fs::path root = ensure(L::german);
    EXPECT_EQ(root, base() / "Models/pocket-tts/v2.1/german");
    for (const auto& name : ModelNames::PocketTTS::requiredModels(PocketTtsPrecision::fp16, P::gpu))
        EXPECT_TRUE(fs::exists(root / name)) << name;
    EXPECT_TRUE(fs::exists(root / "constants_bin/tokenizer.model"));
    EXPECT_TRUE(fs::exists(root / "README.md"));
    for (const char* absent : {"flowlm_step_ane.mlmodelc", "cond_prefill_ane.mlmodelc", "flowlm_stepv2.mlmodelc",
                               "mimi_encoderv3.mlmodelc", "constants", "verify.wav", "flowlm_step.mlpackage"})
        EXPECT_FALSE(fs::exists(root / absent)) << absent;
    EXPECT_EQ(f.logged("Downloading PocketTTS german (fp16) language pack from HuggingFace (v2.1/german)...").size(), 1u);
    // A six-layer pack fetches no projection inverse after its download.
    EXPECT_FALSE(fs::exists(repoRoot() / "encoder_recover_pinv.bin"));

    // The ane placement of the same pack downloads again and keeps the gpu folders it finds.
    ensure(L::german, PocketTtsPrecision::int8, P::ane);
    EXPECT_TRUE(fs::exists(root / "flowlm_step_ane.mlmodelc/coremldata.bin"));
    EXPECT_FALSE(fs::exists(root / "flowlm_step.mlmodelc")) << "the fp16 gpu variant goes when int8 is kept";
    EXPECT_EQ(f.logged("Removed unused PocketTTS variant on disk: flowlm_step.mlmodelc").size(), 1u);
}

TEST_F(PocketTtsDownloaderTest, ACachedPackLosesTheOtherPrecisionAndGetsItsBackfills) {
    const fs::path root = cachePack(L::english, PocketTtsPrecision::fp16, P::gpu);
    fs::create_directories(root / "flowlm_stepv2.mlmodelc");
    f.publish(Repo::pocketTts, "v2.1/english/constants_bin/bos_before_voice.bin", std::string(4096, '\1'));
    EXPECT_EQ(ensure(L::english), root);
    EXPECT_FALSE(fs::exists(root / "flowlm_stepv2.mlmodelc"));
    EXPECT_TRUE(loggedAt(LogType::info, "Removed unused PocketTTS variant on disk: flowlm_stepv2.mlmodelc"));
    EXPECT_TRUE(loggedAt(LogType::info, "PocketTTS english (fp16) models found in cache"));
    EXPECT_TRUE(loggedAt(LogType::info, "Backfilling bos_before_voice.bin for cached english pack..."));
    EXPECT_TRUE(loggedAt(LogType::info, "Wrote bos_before_voice.bin (4096 bytes)"));
    EXPECT_EQ(testing::contentOf(root / "constants_bin/bos_before_voice.bin"), std::string(4096, '\1'));
    EXPECT_TRUE(f.targets("/api/").empty()) << "a cached pack lists nothing";
    // A six-layer pack asks for no projection files.
    for (const auto& target : f.fileTargets()) EXPECT_EQ(target.find("speaker_proj"), std::string::npos) << target;
    for (const auto& target : f.fileTargets()) EXPECT_EQ(target.find("encoder_recover"), std::string::npos) << target;

    // Present now: the next call fetches nothing.
    const auto requests = f.targets().size();
    ensure(L::english);
    EXPECT_EQ(f.targets().size(), requests);
}

TEST_F(PocketTtsDownloaderTest, BackfillFailuresOfACachedTwentyFourLayerPackAreOnlyLogged) {
    const fs::path root = cachePack(L::german24L, PocketTtsPrecision::fp16, P::gpu);
    f.publish(Repo::pocketTts, "encoder_recover_pinv.bin", std::string(131072, '\0'));
    EXPECT_EQ(ensure(L::german24L), root);
    // Each names the file in the repository and says why, in words.
    const std::string repo = remotePath(Repo::pocketTts);
    EXPECT_TRUE(loggedAt(LogType::debug,
                         "No speaker_proj_weight.bin for german_24l (Unexpected response (status 404) while downloading "
                         "speaker_proj_weight.bin (german_24l) (" + repo + "/v2.1/german_24l/constants_bin/speaker_proj_weight.bin): "
                         "the file is not in the repository); voice cloning there is unaffected or unsupported."));
    EXPECT_EQ(f.logged("Failed to backfill bos_before_voice.bin for german_24l: Unexpected response (status 404) while "
                       "downloading bos_before_voice.bin (german_24l) (" + repo + "/v2.1/german_24l/constants_bin/bos_before_voice.bin): "
                       "the file is not in the repository. Cloned-voice v1 prefill will fail until this file "
                       "is available; shipped snapshot voices are unaffected.")
                  .size(),
              1u);
    EXPECT_TRUE(loggedAt(LogType::info, "Fetching encoder_recover_pinv.bin (voice-clone reprojection)..."));
    EXPECT_TRUE(loggedAt(LogType::info, "Wrote encoder_recover_pinv.bin (131072 bytes)"));
    EXPECT_EQ(fs::file_size(repoRoot() / "encoder_recover_pinv.bin"), 131072u);
    EXPECT_FALSE(fs::exists(root / "constants_bin/speaker_proj_weight.bin"));

    // The projection weight published later is backfilled on the next call.
    f.publish(Repo::pocketTts, "v2.1/german_24l/constants_bin/speaker_proj_weight.bin", std::string(8, '\2'));
    ensure(L::german24L);
    EXPECT_TRUE(loggedAt(LogType::info, "Backfilled speaker_proj_weight.bin for german_24l (8 bytes)"));

    // The projection inverse that cannot be had is a warning.
    fs::remove(repoRoot() / "encoder_recover_pinv.bin");
    fs::remove(f.hubRepository(Repo::pocketTts) / "encoder_recover_pinv.bin");
    ensure(L::german24L);
    EXPECT_EQ(f.logged("Failed to fetch encoder_recover_pinv.bin: Unexpected response (status 404) while downloading "
                       "encoder_recover_pinv.bin (" + repo + "/encoder_recover_pinv.bin): the file is not in the repository. "
                       "Non-English live voice cloning will not re-project correctly until it "
                       "is available; other paths are unaffected.")
                  .size(),
              1u);
}

TEST_F(PocketTtsDownloaderTest, TheStatePlacementNeedsAStateModelThePackDoesNotPublish) {
    publishPack(L::english);
    try {
        ensure(L::english, PocketTtsPrecision::fp16, P::aneState);
        ADD_FAILURE() << "no error";
    } catch (const PocketTTSError& error) {
        ASSERT_NE(error.as<PocketTTSError::ModelNotFound>(), nullptr);
        const std::string message = error.as<PocketTTSError::ModelNotFound>()->message;
        EXPECT_EQ(message.rfind("pocket_state.mlmodelc is required for the `.aneState` placement but is not published "
                                "upstream. Install the Trial 23 multifunction artifact (",
                                0),
                  0u);
        const std::string tail = "bench_pipeline_mlstate.py, pocket_flowlm_mf_state.mlmodelc) at " +
                                 (base() / "Models/pocket-tts/v2.1/english/pocket_state.mlmodelc").string() + ".";
        EXPECT_EQ(message.substr(message.size() - tail.size()), tail);
    }
    EXPECT_TRUE(fs::exists(base() / "Models/pocket-tts/v2.1/english/mimi_decoder.mlmodelc")) << "the pack stays";

    publishPack(L::english, true);
    const fs::path root = ensure(L::english, PocketTtsPrecision::fp16, P::aneState);
    EXPECT_TRUE(fs::exists(root / "pocket_state.mlmodelc/coremldata.bin"));
    EXPECT_FALSE(fs::exists(root / "flowlm_step_ane.mlmodelc"));
}

TEST_F(PocketTtsDownloaderTest, TwentyFourLayerDownloadsFetchTheProjectionInverseOnly) {
    publishPack(L::french24L);
    f.publish(Repo::pocketTts, "encoder_recover_pinv.bin", "pinv");
    f.publish(Repo::pocketTts, "v2.1/french_24l/constants_bin/bos_before_voice.bin", std::string(4096, '\0'));
    const fs::path root = ensure(L::french24L);
    EXPECT_EQ(testing::contentOf(repoRoot() / "encoder_recover_pinv.bin"), "pinv");
    EXPECT_TRUE(fs::exists(root / "constants_bin/bos_before_voice.bin")) << "part of the pack folder";
    EXPECT_TRUE(f.logged("Backfilling").empty()) << "no backfill after a download";
}

TEST_F(PocketTtsDownloaderTest, VoicesAreFetchedOnceUnderTheirCleanedName) {
    const fs::path root = cachePack(L::english, PocketTtsPrecision::fp16, P::gpu);
    const std::string voice = testing::safetensorsFile(testing::pocketVoiceEntries(6, 2));
    f.publish(Repo::pocketTts, "v2.1/english/constants_bin/alba.safetensors", voice);
    auto data = D::ensureVoice("../alba", L::english, root);
    ASSERT_TRUE(data.cacheSnapshot.has_value());
    EXPECT_EQ(data.cacheSnapshot->layers.size(), 6u);
    EXPECT_EQ(testing::contentOf(root / "constants_bin/alba.safetensors"), voice);
    EXPECT_TRUE(loggedAt(LogType::info, "Downloading voice 'alba' for english from HuggingFace (alba.safetensors)..."));
    EXPECT_TRUE(loggedAt(LogType::info, "Downloaded voice 'alba' (" + std::to_string(voice.size() / 1024) + " KB)"));
    EXPECT_EQ(f.logged("Fetching alba voice prompt (english) from http").size(), 1u);
    const auto requests = f.targets().size();
    EXPECT_EQ(D::ensureVoice("alba", L::english, root), data);
    EXPECT_EQ(f.targets().size(), requests) << "a voice on disk is read, not fetched";

    for (const char* name : {"..", "", "./-"}) {
        try {
            D::ensureVoice(name, L::english, root);
            ADD_FAILURE() << name;
        } catch (const PocketTTSError& error) {
            EXPECT_EQ(error.errorDescription(), std::string("Processing failed: Invalid voice name: ") + name);
        }
    }
    try {
        D::ensureVoice("nobody", L::english, root);
        ADD_FAILURE() << "no error";
    } catch (const AssetDownloader::Error& error) {
        EXPECT_EQ(error.statusCode(), 404);
        EXPECT_FALSE(fs::exists(root / "constants_bin/nobody.safetensors"));
    }
}

TEST_F(PocketTtsDownloaderTest, DownloadedVoiceSizesAreWholeKilobytesAndAParseErrorRemovesTheFile) {
    const fs::path root = cachePack(L::english, PocketTtsPrecision::fp16, P::gpu);
    struct Case { const char* name; std::size_t bytes; const char* kilobytes; };
    for (const Case c : {Case{"big", 2047, "1"}, Case{"small", 1023, "0"}}) {
        f.publish(Repo::pocketTts, std::string("v2.1/english/constants_bin/") + c.name + ".safetensors",
                  std::string(c.bytes, 'x'));
        EXPECT_THROW(D::ensureVoice(c.name, L::english, root), PocketTtsConstantsLoader::LoadError) << c.name;
        EXPECT_EQ(f.logged(std::string("Downloaded voice '") + c.name + "' (" + c.kilobytes + " KB)").size(), 1u) << c.name;
        // Kept, it would be read (and fail) on every later call without ever being fetched again.
        EXPECT_FALSE(fs::exists(root / "constants_bin" / (std::string(c.name) + ".safetensors")));
    }
    const auto requests = f.targets().size();
    EXPECT_THROW(D::ensureVoice("big", L::english, root), PocketTtsConstantsLoader::LoadError);
    EXPECT_EQ(f.targets().size(), requests + 1) << "the next call fetches the voice again";
}

TEST_F(PocketTtsDownloaderTest, AVoiceFetchEndsOnTheCallersStopWhateverTheServerSends) {
    // A server that trickles a byte now and then: the stop ends the fetch, nothing is kept.
    const fs::path root = cachePack(L::english, PocketTtsPrecision::fp16, P::gpu);
    auto live = f.hub.hub.server().enqueueLive();
    std::stop_source stop;
    auto done = std::async(std::launch::async, [&] { return D::ensureVoice("slow", L::english, root, stop.get_token()); });
    live->waitForRequest();
    live->writeHead(200, {{"Content-Type", "application/octet-stream"}}, false);
    live->write("x");
    stop.request_stop();
    ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(RetryPolicy::isCancellation([&] {
        try {
            done.get();
        } catch (...) {
            return std::current_exception();
        }
        return std::exception_ptr();
    }()));
    live->hangUp();
    EXPECT_FALSE(fs::exists(root / "constants_bin/slow.safetensors"));
    for (const auto& entry : fs::directory_iterator(root / "constants_bin"))
        EXPECT_EQ(entry.path().filename().string().find("slow"), std::string::npos) << entry.path();

    // One that announces 600 MB is refused before its body.
    auto huge = f.hub.hub.server().enqueueLive();
    auto refused = std::async(std::launch::async, [&] { return D::ensureVoice("huge", L::english, root); });
    huge->waitForRequest();
    huge->writeHead(200, {{"Content-Type", "application/octet-stream"}, {"Content-Length", "600000000"}}, false);
    huge->write(std::string(4096, 'x'));
    try {
        refused.get();
        ADD_FAILURE() << "accepted";
    } catch (const DownloadError& e) {
        EXPECT_NE(e.errorDescription().find("huge voice prompt (english) (" + remotePath(Repo::pocketTts) +
                                            "/v2.1/english/constants_bin/huge.safetensors): the file is larger than expected"),
                  std::string::npos)
            << e.errorDescription();
    }
    huge->hangUp();
    EXPECT_FALSE(fs::exists(root / "constants_bin/huge.safetensors"));
}

TEST_F(PocketTtsDownloaderTest, TheSharedEncoderIsTakenAsItIsWhenItsFolderExists) {
    fs::create_directories(repoRoot() / "mimi_encoderv2.mlmodelc");
    EXPECT_EQ(f.run([&] { return D::ensureMimiEncoder(base(), f.options()); }), repoRoot() / "mimi_encoderv2.mlmodelc");
    EXPECT_TRUE(f.targets().empty());
    EXPECT_EQ(f.logged("Mimi encoder found in cache").size(), 1u);

    fs::remove_all(repoRoot());
    f.publish(Repo::pocketTts, "mimi_encoderv2.mlmodelc/coremldata.bin", "manifest");
    const fs::path encoder = f.run([&] { return D::ensureMimiEncoder(base(), f.options()); });
    EXPECT_TRUE(fs::exists(encoder / "coremldata.bin"));
    EXPECT_EQ(f.logged("Downloading Mimi encoder for voice cloning...").size(), 1u);
}

TEST_F(PocketTtsDownloaderTest, APackEncoderIsFetchedOnceMoreWhenIncompleteAndElseGivenUp) {
    const auto packEncoder = [&](L language) {
        return f.run([&] { return D::ensurePackMimiEncoder(language, base(), f.options()); });
    };
    // Not on the hub: a warning and nothing.
    EXPECT_FALSE(packEncoder(L::german).has_value());
    EXPECT_EQ(f.logged("Failed to fetch per-language Mimi encoder for german: ").size(), 1u);

    f.publish(Repo::pocketTts, "v2.1/german/mimi_encoderv3.mlmodelc/coremldata.bin", "manifest");
    const auto encoder = packEncoder(L::german);
    ASSERT_TRUE(encoder.has_value());
    EXPECT_EQ(*encoder, repoRoot() / "v2.1/german/mimi_encoderv3.mlmodelc");
    // The first attempt, when the hub had no encoder, announced its download too.
    EXPECT_EQ(f.logged("Downloading per-language Mimi encoder for german voice cloning...").size(), 2u);
    const auto requests = f.targets().size();
    EXPECT_EQ(packEncoder(L::german), encoder);
    EXPECT_EQ(f.targets().size(), requests) << "a complete encoder is taken as it is";

    // A bundle whose download leaves a partial file is cleared and fetched once more, then given up.
    f.publish(Repo::pocketTts, "v2.1/italian/mimi_encoderv3.mlmodelc/coremldata.bin", "manifest");
    f.publish(Repo::pocketTts, "v2.1/italian/mimi_encoderv3.mlmodelc/weights/weight.bin.partial", "half");
    EXPECT_FALSE(packEncoder(L::italian).has_value());
    EXPECT_EQ(f.logged("Per-language Mimi encoder bundle for italian is corrupt after resume; clearing and "
                       "re-downloading once...")
                  .size(),
              1u);
    EXPECT_EQ(f.logged("Per-language Mimi encoder unavailable or incomplete for italian; falling back to the shared "
                       "encoder + reprojection.")
                  .size(),
              1u);
    EXPECT_TRUE(fs::exists(repoRoot() / "v2.1/italian/mimi_encoderv3.mlmodelc")) << "the incomplete folder stays";

    // A stop is a cancellation, passed on.
    std::stop_source stop;
    stop.request_stop();
    HubCallOptions stopped = f.options();
    stopped.token = stop.get_token();
    EXPECT_ANY_THROW(f.run([&] { return D::ensurePackMimiEncoder(L::spanish, base(), stopped); }));
}

}  // namespace pocketdownloader
}  // namespace
}  // namespace teglo
