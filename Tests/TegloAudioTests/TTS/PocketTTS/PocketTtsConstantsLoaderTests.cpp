#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TegloAudioTests/Support/LogCapture.hpp"
#include "Support/SafetensorsFiles.hpp"
#include "Support/SentencePieceModels.hpp"
#include "TegloAudioTests/Support/TemporaryFolder.hpp"
#include "TegloAudio/TTS/PocketTTS/Assets/PocketTtsConstantsLoader.hpp"

namespace teglo {
namespace {

namespace Loader = PocketTtsConstantsLoader;
using Loader::LoadError;
using testing::bytesOf;

/// A language pack root "english" with a valid "constants_bin".
struct Pack {
    testing::TemporaryFolder folder{"pocket-constants"};
    std::filesystem::path root = folder.path / "english";
    std::filesystem::path dir = root / "constants_bin";

    Pack() {
        std::filesystem::create_directories(dir);
        write("bos_emb.bin", bytesOf(std::vector<float>(32, 0.25f)));
        write("text_embed_table.bin", bytesOf(std::vector<float>(2048, 1.0f)));
        write("tokenizer.model", testing::sentencePieceModel({{"\u2581", -1.0f}, {"a", -1.0f}}, false));
    }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
};

/// The error `run` throws (fails the test when it throws none).
template <class F>
std::optional<LoadError> loadError(F run) {
    try {
        run();
    } catch (const LoadError& error) {
        return error;
    }
    ADD_FAILURE() << "no LoadError";
    return std::nullopt;
}

void expectInvalidSize(const std::optional<LoadError>& error, const std::string& name, int64_t expected, int64_t actual) {
    ASSERT_TRUE(error.has_value());
    const auto* size = error->as<LoadError::InvalidSize>();
    ASSERT_NE(size, nullptr) << error->what();
    EXPECT_EQ(size->name, name);
    EXPECT_EQ(size->expected, expected);
    EXPECT_EQ(size->actual, actual);
}

TEST(PocketTtsConstantsLoader, LoadsABundleAndLogs) {
    testing::LogCapture capture;
    Pack pack;
    auto bundle = Loader::load(pack.root);
    EXPECT_EQ(bundle.bosEmbedding, std::vector<float>(32, 0.25f));
    EXPECT_EQ(bundle.textEmbedTable.size(), 2048u);
    EXPECT_EQ(bundle.tokenizer.pieces().size(), 2u);
    EXPECT_FALSE(bundle.bosBeforeVoice.has_value());
    pack.write("bos_before_voice.bin", bytesOf(std::vector<float>(1024, 2.0f)));
    EXPECT_EQ(Loader::load(pack.root).bosBeforeVoice, std::vector<float>(1024, 2.0f));
    bool loadedLine = false, absentLine = false;
    for (const auto& entry : capture.log->entries()) {
        loadedLine |= entry.message == "Loaded PocketTTS constants from english";
        absentLine |= entry.message.find("bos_before_voice.bin not present") != std::string::npos;
    }
    EXPECT_TRUE(loadedLine);
    EXPECT_TRUE(absentLine);
}

TEST(PocketTtsConstantsLoader, RawFloatFilesAreCheckedByWholeFloats) {
    struct Case { const char* file; std::size_t bytes; std::optional<int64_t> actual; };
    const Case cases[] = {
        {"bos_emb.bin", 128, std::nullopt},          {"bos_emb.bin", 131, std::nullopt},
        {"bos_emb.bin", 132, 33},                    {"bos_emb.bin", 124, 31},
        {"text_embed_table.bin", 3, 0},              {"text_embed_table.bin", 4096, std::nullopt},
        {"text_embed_table.bin", 6144, 1536},        {"bos_before_voice.bin", 4092, 1023},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " of " + std::to_string(c.bytes));
        Pack pack;
        pack.write(c.file, std::string(c.bytes, '\0'));
        if (!c.actual) {
            EXPECT_NO_THROW(Loader::load(pack.root));
            continue;
        }
        const std::string name = std::filesystem::path(c.file).stem().string();
        const int64_t expected = name == "bos_emb" ? 32 : 1024;
        expectInvalidSize(loadError([&] { Loader::load(pack.root); }), name, expected, *c.actual);
    }
}

TEST(PocketTtsConstantsLoader, MissingFilesAndABrokenTokenizer) {
    {
        Pack pack;  // every file gone: the first one checked is named
        std::filesystem::remove_all(pack.dir);
        std::filesystem::create_directories(pack.dir);
        auto error = loadError([&] { Loader::load(pack.root); });
        ASSERT_TRUE(error && error->as<LoadError::FileNotFound>());
        EXPECT_EQ(error->as<LoadError::FileNotFound>()->what, "bos_emb");
    }
    for (const char* file : {"text_embed_table.bin", "tokenizer.model"}) {
        Pack pack;
        std::filesystem::remove(pack.dir / file);
        auto error = loadError([&] { Loader::load(pack.root); });
        ASSERT_TRUE(error && error->as<LoadError::FileNotFound>());
        EXPECT_EQ(error->as<LoadError::FileNotFound>()->what, std::filesystem::path(file).extension() == ".bin"
                                                                  ? std::filesystem::path(file).stem().string()
                                                                  : std::string(file));
    }
    Pack pack;
    pack.write("tokenizer.model", "\x0b");
    auto error = loadError([&] { Loader::load(pack.root); });
    ASSERT_TRUE(error && error->as<LoadError::TokenizerLoadFailed>());
    EXPECT_EQ(error->as<LoadError::TokenizerLoadFailed>()->description, "invalidData");
}

TEST(PocketTtsConstantsLoader, ReadsAVoiceUnderItsCleanedName) {
    testing::LogCapture capture;
    Pack pack;
    pack.write("alba.safetensors", testing::safetensorsFile(testing::pocketVoiceEntries(2, 3)));
    for (const std::string name : {"alba", "../alba", "al-ba", "alba.safetensors"}) {
        SCOPED_TRACE(name);
        if (name == "alba.safetensors") {
            auto error = loadError([&] { Loader::loadVoice(name, pack.root); });
            ASSERT_TRUE(error && error->as<LoadError::FileNotFound>());
            EXPECT_EQ(error->as<LoadError::FileNotFound>()->what, "albasafetensors.safetensors");
            continue;
        }
        auto voice = Loader::loadVoice(name, pack.root);
        EXPECT_TRUE(voice.audioPrompt.empty());
        EXPECT_EQ(voice.promptLength, 0);
        ASSERT_TRUE(voice.cacheSnapshot.has_value());
        EXPECT_EQ(voice.cacheSnapshot->cacheSeqLen, 3);
        ASSERT_EQ(voice.cacheSnapshot->layers.size(), 2u);
        EXPECT_EQ(voice.cacheSnapshot->layers[1].offset, 101);
        EXPECT_EQ(voice.cacheSnapshot->layers[1].cache, std::vector<float>(2 * 3 * 16 * 64, 1.5f));
    }
    auto error = loadError([&] { Loader::loadVoice("./-", pack.root); });
    ASSERT_TRUE(error && error->as<LoadError::FileNotFound>());
    EXPECT_EQ(error->as<LoadError::FileNotFound>()->what, "invalid voice name: ./-");
    bool logged = false;
    for (const auto& entry : capture.log->entries())
        logged |= entry.message == "Loaded PocketTTS voice 'alba' from safetensors (2 layers, seq=3)";
    EXPECT_TRUE(logged);
}

TEST(PocketTtsConstantsLoader, VoiceFilesThatDoNotHoldACacheFail) {
    using Entries = std::vector<testing::SafetensorsEntry>;
    auto voice = [](int layers, int64_t positions) { return testing::pocketVoiceEntries(layers, positions); };
    auto without = [](Entries entries, const std::string& name) {
        std::erase_if(entries, [&](const auto& e) { return e.name == name; });
        return entries;
    };
    auto renamed = [](Entries entries, const std::string& from, const std::string& to) {
        for (auto& e : entries) if (e.name == from) e.name = to;
        return entries;
    };
    auto changed = [](Entries entries, const std::string& name, auto change) {
        for (auto& e : entries) if (e.name == name) change(e);
        return entries;
    };
    const std::string c0 = "transformer.layers.0.self_attn/cache", o0 = "transformer.layers.0.self_attn/offset";
    const std::string c1 = "transformer.layers.1.self_attn/cache", o1 = "transformer.layers.1.self_attn/offset";
    Entries mismatched = voice(2, 10);
    Entries eleven = voice(1, 11);
    mismatched[2] = {c1, "F32", {2, 1, 11, 16, 64}, eleven[0].bytes};
    struct Case { const char* name; std::string file; std::string message; std::optional<std::pair<int64_t, int64_t>> sizes; };
    const Case cases[] = {
        {"seven bytes", std::string(7, 'x'), "v.safetensors: too small", std::pair<int64_t, int64_t>{8, 7}},
        {"metadata only", testing::safetensorsFile({}), "v.safetensors: no transformer.layers.*.self_attn/cache entries",
         std::pair<int64_t, int64_t>{1, 0}},
        {"layers 0 and 2", testing::safetensorsFile(without(without(voice(3, 1), c1), o1)),
         "v.safetensors: layer indices not contiguous (gap at 1)", std::pair<int64_t, int64_t>{1, 2}},
        {"layers 1 and 2", testing::safetensorsFile(without(without(voice(3, 1), c0), o0)),
         "v.safetensors: layer indices not contiguous (gap at 0)", std::pair<int64_t, int64_t>{0, 1}},
        {"cache without offset", testing::safetensorsFile(without(voice(2, 1), o1)),
         "v.safetensors: cache/offset layer indices differ (caches: [0, 1], offsets: [0])", std::nullopt},
        {"shape mismatch", testing::safetensorsFile(mismatched),
         "v.safetensors: cache shape mismatch at layer 1 ([2, 1, 11, 16, 64] vs [2, 1, 10, 16, 64])", std::nullopt},
        {"unexpected shape", testing::safetensorsFile(changed(voice(1, 1), c0, [](auto& e) { e.shape = {2, 1, 1, 8, 128}; })),
         "v.safetensors: unexpected cache shape [2, 1, 1, 8, 128]", std::nullopt},
        {"half-precision cache", testing::safetensorsFile(changed(voice(1, 1), c0, [](auto& e) { e.dtype = "F16"; })),
         "v.safetensors: layer 0 cache dtype F16 (want F32)", std::nullopt},
        {"offset of [1, 1]", testing::safetensorsFile(changed(voice(1, 1), o0, [](auto& e) { e.shape = {1, 1}; })),
         "v.safetensors: layer 0 offset shape/dtype unexpected ([1, 1], I64)", std::nullopt},
        {"offset of 4 bytes", testing::safetensorsFile(changed(voice(1, 1), o0, [](auto& e) { e.bytes.resize(4); })),
         "v.safetensors: layer 0 offset span of 4 bytes (want 8)", std::nullopt},
        {"negative begin", testing::safetensorsWithHeader(
             R"({"x":{"dtype":"F32","shape":[1],"data_offsets":[-8,0]}})", ""),
         "v.safetensors: negative begin offset for 'x'", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pack pack;
        pack.write("v.safetensors", c.file);
        auto error = loadError([&] { Loader::loadVoice("v", pack.root); });
        ASSERT_TRUE(error.has_value());
        if (c.sizes) {
            expectInvalidSize(error, c.message, c.sizes->first, c.sizes->second);
        } else {
            ASSERT_NE(error->as<LoadError::Malformed>(), nullptr) << error->what();
            EXPECT_EQ(error->as<LoadError::Malformed>()->message, c.message);
        }
    }
    // A leading zero names the same layer; other tensors and non-numeric layers are ignored.
    Pack pack;
    Entries extras = renamed(voice(2, 1), c1, "transformer.layers.01.self_attn/cache");
    extras.push_back({"transformer.layers.x.self_attn/cache", "F32", {1}, "1234"});
    extras.push_back({"transformer.layers.0.mlp/weight", "F32", {1}, "1234"});
    extras.push_back({"transformer.layers.2cache", "F32", {1}, "1234"});
    pack.write("v.safetensors", testing::safetensorsFile(extras));
    EXPECT_EQ(Loader::loadVoice("v", pack.root).cacheSnapshot->layers.size(), 2u);
}

}  // namespace
}  // namespace teglo
