#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DaxelCore/Support/CodingError.hpp"
#include "Support/ModelBundles.hpp"
#include "Support/SyntheticG2P.hpp"
#include "TegloAudio/TTS/G2P/G2PModel.hpp"
#include "TegloAudioTests/Support/LogCapture.hpp"
#include "TegloAudioTests/Support/ScopedEnvironment.hpp"
#include "TegloAudioTests/Support/ScriptedModelPair.hpp"
#include "TegloAudioTests/Support/TemporaryFolder.hpp"

namespace teglo {
namespace {

using testing::SyntheticG2P;
using Error = G2PModel::G2PModelError;
using Tokens = std::optional<std::vector<std::string>>;

// A home folder of its own with the assets in ".cache/tegloaudio/Models/kokoro"; "CI" unset.
class G2PModelTest : public ::testing::Test {
protected:
    G2PModelTest() : kokoro(home.path / ".cache" / "tegloaudio" / "Models" / "kokoro") {
        environment.set("HOME", home.path.c_str());
        environment.set("CI", nullptr);
        std::filesystem::create_directories(kokoro);
    }

    void writeVocabulary(const std::string& json = SyntheticG2P::vocabularyJSON) {
        home.write(".cache/tegloaudio/Models/kokoro/g2p_vocab.json", json);
    }
    void writeModels(ScriptedModel encoder, ScriptedModel decoder) { pair.write(std::move(encoder), std::move(decoder)); }
    void writeAll(ScriptedModel decoder = SyntheticG2P::tableDecoder()) {
        writeVocabulary();
        writeModels(SyntheticG2P::encoder(), std::move(decoder));
    }

    static std::string failure(const std::function<void()>& call) { return testing::failureOf(call); }

    testing::TemporaryFolder home{"g2p-home"};
    testing::ScopedEnvironment environment;
    testing::LogCapture logs;
    std::filesystem::path kokoro;
    testing::ScriptedModelPair pair{kokoro, "G2PEncoder.mlmodelc", "G2PDecoder.mlmodelc"};
};

TEST_F(G2PModelTest, SpellsWordsThroughTheTableDecoder) {
    writeAll();
    G2PModel model;
    struct Case {
        const char* word;
        Tokens tokens;
    };
    const Case cases[] = {
        {"cat", std::vector<std::string>{"k", "æ", "t"}},
        {"dog", std::vector<std::string>{"d", "ɔ", "ɡ"}},
        {"cxt", std::vector<std::string>{"k", "t"}},  // x is unknown: its id is dropped from the output
        {"Cat", std::vector<std::string>{"æ", "t"}},  // no case folding here
        {"", std::nullopt},                           // [start, end] is decoded like any word: nothing
        {"xyz", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(model.phonemize(c.word), c.tokens) << c.word;
    EXPECT_EQ(logs.log->messagesContaining("Loaded G2P vocab (6 graphemes, 10 phonemes)").size(), 1u)
        << "keys of two characters, empty keys and ids that are no number are left out; loaded once";
    EXPECT_EQ(logs.log->messagesContaining("Loaded G2P CoreML models").size(), 1u);
}

TEST_F(G2PModelTest, GreedyDecodingStopsAtTheEndTokenOrAfterSixtyFourTokens) {
    struct Case {
        const char* name;
        std::function<int64_t(int64_t)> table;
        Tokens tokens;
    };
    const Case cases[] = {
        {"never ends", [](int64_t) { return int64_t{10}; }, std::vector<std::string>(64, "k")},
        {"first choice is the end token", [](int64_t) { return int64_t{2}; }, std::nullopt},
        {"only special ids", [](int64_t id) { return id == 2 ? int64_t{2} : int64_t{0}; }, std::nullopt},
        {"ids without a phoneme", [](int64_t id) { return id == 2 ? int64_t{2} : int64_t{9}; }, std::nullopt},
    };
    for (const auto& c : cases) {
        writeAll(SyntheticG2P::tableDecoder(c.table));
        G2PModel model;
        EXPECT_EQ(model.phonemize("cat"), c.tokens) << c.name;
    }
}

TEST_F(G2PModelTest, TheLowestIndexWinsTiesAndNaNIsNeverChosen) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::vector<float> firstRow;
        Tokens tokens;
    };
    std::vector<float> tie(16, 0.0f);
    tie[11] = tie[13] = 4.0f;
    std::vector<float> nans(16, nan);
    nans[12] = 1.0f;
    std::vector<float> allNaN(16, nan);
    std::vector<float> minusInfinity(16, -inf);
    minusInfinity[14] = -inf;
    const Case cases[] = {
        {"tie", tie, std::vector<std::string>{"æ"}},
        {"NaN around a score", nans, std::vector<std::string>{"t"}},
        {"only NaN chooses index 0, which is dropped", allNaN, std::nullopt},
        {"minus infinity everywhere chooses index 0", minusInfinity, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto first = c.firstRow;
        writeAll(SyntheticG2P::rowDecoder([first](int64_t n) {
            if (n == 1) return first;
            std::vector<float> end(16, 0.0f);
            end[2] = 1.0f;
            return end;
        }));
        G2PModel model;
        EXPECT_EQ(model.phonemize("cat"), c.tokens) << c.name;
    }
}

TEST_F(G2PModelTest, ModelFailuresAndUnreadableOutputsAreTheirOwnErrors) {
    auto failing = SyntheticG2P::encoder();
    failing.predict = [](const MLArrayMap&) -> MLArrayMap { throw std::runtime_error("boom"); };
    auto silent = SyntheticG2P::encoder();
    silent.predict = [](const MLArrayMap&) { return MLArrayMap{}; };
    auto failingDecoder = SyntheticG2P::tableDecoder();
    failingDecoder.predict = [](const MLArrayMap&) -> MLArrayMap { throw std::runtime_error("boom"); };
    struct Case {
        const char* name;
        ScriptedModel encoder;
        ScriptedModel decoder;
        const char* description;
    };
    const Case cases[] = {
        {"encoder throws", failing, SyntheticG2P::tableDecoder(), "G2P encoder prediction failed."},
        {"encoder drops its output", silent, SyntheticG2P::tableDecoder(), "G2P encoder prediction failed."},
        {"decoder throws", SyntheticG2P::encoder(), failingDecoder, "G2P decoder prediction failed."},
        {"decoder drops its output", SyntheticG2P::encoder(), SyntheticG2P::fixedDecoder({1, 1, 16}, true),
         "G2P decoder prediction failed."},
        {"logits of rank 2", SyntheticG2P::encoder(), SyntheticG2P::fixedDecoder({1, 16}), "G2P decoder prediction failed."},
        {"logits not of one batch", SyntheticG2P::encoder(), SyntheticG2P::fixedDecoder({2, 1, 16}),
         "G2P decoder prediction failed."},
        // One position is enough for the first step, not for the second.
        {"fewer positions than the sequence", SyntheticG2P::encoder(), SyntheticG2P::fixedDecoder({1, 1, 16}),
         "G2P decoder prediction failed."},
    };
    for (const auto& c : cases) {
        writeVocabulary();
        writeModels(c.encoder, c.decoder);
        G2PModel model;
        EXPECT_EQ(failure([&] { model.phonemize("cat"); }), c.description) << c.name;
    }
    // An empty vocabulary dimension chooses index 0 and goes on: nothing is read outside the array.
    writeModels(SyntheticG2P::encoder(), SyntheticG2P::fixedDecoder({1, 64, 0}));
    G2PModel empty;
    EXPECT_EQ(empty.phonemize("cat"), std::nullopt);
}

TEST_F(G2PModelTest, VocabularyFilesOfTheWrongShapeFailTheLoad) {
    struct Case {
        const char* name;
        const char* json;
        const char* description;
    };
    const char* invalid = "Failed to load G2P g2p_vocab.json: invalid JSON structure";
    const Case cases[] = {
        {"not an object", "[1]", invalid},
        {"no graphemes", R"({"id_to_phoneme": {}})", invalid},
        {"no phonemes", R"({"grapheme_to_id": {}})", invalid},
        {"a grapheme id that is text", R"({"grapheme_to_id": {"a": "5"}, "id_to_phoneme": {}})", invalid},
        {"a phoneme that is a number", R"({"grapheme_to_id": {}, "id_to_phoneme": {"5": 5}})", invalid},
        {"a grapheme id beyond 32 bits", R"({"grapheme_to_id": {"a": 2147483648}, "id_to_phoneme": {}})", invalid},
        {"a token id beyond 32 bits",
         R"({"grapheme_to_id": {}, "id_to_phoneme": {}, "eos_token_id": -2147483649})", invalid},
    };
    for (const auto& c : cases) {
        writeVocabulary(c.json);
        G2PModel model;
        EXPECT_EQ(failure([&] { model.loadIfNeeded(); }), c.description) << c.name;
        EXPECT_FALSE(model.hasVocabulary()) << c.name;
    }
    writeVocabulary("{not json");
    G2PModel model;
    try {
        model.loadIfNeeded();
        ADD_FAILURE() << "bad JSON loaded";
    } catch (const daxel::CodingError& e) {
        EXPECT_EQ(e.kind(), daxel::CodingError::Kind::dataCorrupted) << "the parse failure passes unchanged";
    }
}

TEST_F(G2PModelTest, TokenIdsAndSignedKeysComeFromTheFile) {
    // "+14" and "14" name one id; a token id of another type is ignored.
    writeVocabulary(R"({"grapheme_to_id": {"c": 4, "a": 5, "t": 6},
                        "id_to_phoneme": {"10": "k", "+11": "æ", "-1": "neg", "12": "t", "+-3": "x", "2": "END"},
                        "eos_token_id": 12, "unk_token_id": "3"})");
    writeModels(SyntheticG2P::encoder(), SyntheticG2P::tableDecoder([](int64_t id) {
                    return id == 12 ? int64_t{12} : SyntheticG2P::phonemeOf(id);
                }));
    G2PModel model;
    // The input ends with 12 (the end token), which the table maps to 12: decoding stops there;
    // "t" (6 → 12) is then the end token too, and 2 is an ordinary id with a phoneme.
    EXPECT_EQ(model.phonemize("cat"), (std::vector<std::string>{"k", "æ"}));
    EXPECT_EQ(logs.log->messagesContaining("Loaded G2P vocab (3 graphemes, 5 phonemes)").size(), 1u);
}

TEST_F(G2PModelTest, MissingAssetsFailUnlessCIIsSetAndTheVocabularyStays) {
    G2PModel model;
    const auto vocabularyPath = (kokoro / "g2p_vocab.json").string();
    EXPECT_EQ(failure([&] { model.phonemize("cat"); }),
              "Failed to load G2P g2p_vocab.json: g2p_vocab.json not found at " + vocabularyPath);

    writeVocabulary();
    EXPECT_EQ(failure([&] { model.loadIfNeeded(); }),
              "Failed to load G2P CoreML model: G2PEncoder.mlmodelc not found at " + (kokoro / "G2PEncoder.mlmodelc").string());
    EXPECT_TRUE(model.hasVocabulary()) << "the vocabulary is stored before the models are looked for";
    writeModels(SyntheticG2P::encoder(), SyntheticG2P::tableDecoder());
    std::filesystem::remove_all(kokoro / "G2PDecoder.mlmodelc");
    EXPECT_EQ(failure([&] { model.loadIfNeeded(); }),
              "Failed to load G2P CoreML model: G2PDecoder.mlmodelc not found at " + (kokoro / "G2PDecoder.mlmodelc").string());

    environment.set("CI", "");
    EXPECT_EQ(model.phonemize("cat"), std::nullopt);
    EXPECT_EQ(model.phonemize("dog"), std::nullopt);
    EXPECT_EQ(logs.log->messagesContaining("G2P unavailable in CI, returning nil for word: cat").size(), 1u);
    EXPECT_EQ(logs.log->messagesContaining("G2P unavailable in CI, returning nil for word: dog").size(), 1u);
    EXPECT_NE(failure([&] { model.loadIfNeeded(); }), "(no failure)") << "a direct load still fails in CI";

    // The next call repeats the whole load and succeeds once the decoder is there.
    writeModels(SyntheticG2P::encoder(), SyntheticG2P::tableDecoder());
    EXPECT_EQ(model.phonemize("cat"), (std::vector<std::string>{"k", "æ", "t"}));

    // A model that does not load passes the runtime's failure on.
    environment.set("CI", nullptr);
    auto refusing = SyntheticG2P::encoder();
    refusing.willLoad = [](const std::filesystem::path&, const MLModelConfiguration& configuration) {
        EXPECT_EQ(configuration.computeUnits, MLComputeUnits::cpuOnly);
        throw std::runtime_error("damaged encoder");
    };
    writeModels(refusing, SyntheticG2P::tableDecoder());
    G2PModel fresh;
    EXPECT_EQ(failure([&] { fresh.phonemize("cat"); }), "damaged encoder");
}

TEST_F(G2PModelTest, CallsFromManyThreadsRunOneAtATimeAndEachGetsItsOwnWord) {
    writeAll();
    G2PModel model;
    const std::vector<std::pair<std::string, std::vector<std::string>>> words = {
        {"cat", {"k", "æ", "t"}}, {"dog", {"d", "ɔ", "ɡ"}}, {"god", {"ɡ", "ɔ", "d"}}, {"tad", {"t", "æ", "d"}}};
    std::atomic<int> wrong = 0;
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < 12; ++i) {
                    const auto& [word, tokens] = words[static_cast<std::size_t>((t + i) % 4)];
                    if (model.phonemize(word) != tokens) ++wrong;
                }
            });
    }
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(logs.log->messagesContaining("Loaded G2P CoreML models").size(), 1u) << "the first caller loads for all";
}

TEST(G2PModelSharedTest, IsOneInstance) { EXPECT_EQ(&G2PModel::shared(), &G2PModel::shared()); }

}  // namespace
}  // namespace teglo
