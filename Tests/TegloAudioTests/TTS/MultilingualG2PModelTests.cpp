#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Support/ModelBundles.hpp"
#include "Support/SyntheticMultilingualG2P.hpp"
#include "TegloAudio/TTS/G2P/MultilingualG2PModel.hpp"
#include "TegloAudioTests/Support/LogCapture.hpp"
#include "TegloAudioTests/Support/ScopedEnvironment.hpp"
#include "TegloAudioTests/Support/ScriptedModelPair.hpp"
#include "TegloAudioTests/Support/TemporaryFolder.hpp"

namespace teglo {
namespace {

using testing::SyntheticMultilingualG2P;
using G2PCharacters = std::optional<std::vector<std::string>>;
using G2PLanguage = MultilingualG2PLanguage;
namespace G2PLanguages = MultilingualG2PLanguages;

/// Byte ids of a text.
std::vector<int64_t> byteIds(std::string_view text) {
    std::vector<int64_t> out;
    for (const char c : text) out.push_back(static_cast<unsigned char>(c) + 3);
    return out;
}

// A home folder of its own with the models in ".cache/tegloaudio/Models/kokoro"; "CI" unset.
class MultilingualG2PModelTest : public ::testing::Test {
protected:
    MultilingualG2PModelTest() : kokoro(home.path / ".cache" / "tegloaudio" / "Models" / "kokoro") {
        environment.set("HOME", home.path.c_str());
        environment.set("CI", nullptr);
        std::filesystem::create_directories(kokoro);
    }

    void writeModels(ScriptedModel encoder, ScriptedModel decoder) { pair.write(std::move(encoder), std::move(decoder)); }

    static std::string failure(const std::function<void()>& call) { return testing::failureOf(call); }

    testing::TemporaryFolder home{"multilingual-g2p-home"};
    testing::ScopedEnvironment environment;
    testing::LogCapture logs;
    std::filesystem::path kokoro;
    testing::ScriptedModelPair pair{kokoro, "MultilingualG2PEncoder.mlmodelc", "MultilingualG2PDecoder.mlmodelc"};
};

TEST(MultilingualG2PLanguageTest, CodesPrefixesAndVoices) {
    std::vector<std::string> codes;
    for (const G2PLanguage language : G2PLanguages::allCases()) codes.emplace_back(G2PLanguages::charsiuCode(language));
    EXPECT_EQ(codes, (std::vector<std::string>{"eng-us", "eng-uk", "spa", "fra", "hin", "ita", "jpn", "por-bz", "cmn"}));
    EXPECT_EQ(G2PLanguages::prefix(G2PLanguage::french), "<fra>: ");
    EXPECT_EQ(G2PLanguages::fromRawValue("por-bz"), G2PLanguage::brazilianPortuguese);
    EXPECT_EQ(G2PLanguages::fromRawValue("fr"), std::nullopt);
    struct Case {
        const char* voice;
        std::optional<G2PLanguage> language;
    };
    const Case cases[] = {{"ff_siwis", G2PLanguage::french}, {"fm", G2PLanguage::french},   {"am_adam", G2PLanguage::americanEnglish},
                          {"zf_xiaobei", G2PLanguage::mandarinChinese}, {"f", std::nullopt}, {"", std::nullopt},
                          {"xx_voice", std::nullopt}, {"Ff_siwis", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(G2PLanguages::fromKokoroVoice(c.voice), c.language) << c.voice;
}

TEST_F(MultilingualG2PModelTest, SpellsTheBytesAfterTheLanguagePrefix) {
    std::vector<int64_t> seen;
    writeModels(SyntheticMultilingualG2P::encoder([&](const MLMultiArray& in) {
                    seen.clear();
                    for (int64_t i = 0; i < in.count(); ++i) seen.push_back(static_cast<int64_t>(in[i]));
                }),
                SyntheticMultilingualG2P::spellingDecoder());
    MultilingualG2PModel model;
    EXPECT_EQ(model.phonemize("chat", G2PLanguage::french), (std::vector<std::string>{"c", "h", "a", "t"}));
    EXPECT_EQ(seen, byteIds("<fra>: chat")) << "the prefix's bytes, then the word's, each plus 3";
    EXPECT_EQ(model.phonemize("ça va", G2PLanguage::french), (std::vector<std::string>{"ç", "a", "v", "a"}))
        << "characters, not bytes, and white space dropped";
    EXPECT_EQ(model.phonemize("", G2PLanguage::french), std::nullopt) << "the end token first: no bytes";
    EXPECT_EQ(logs.log->messagesContaining("Loaded multilingual G2P CoreML models from " + kokoro.string()).size(), 1u);
}

TEST_F(MultilingualG2PModelTest, ScriptedAnswers) {
    std::vector<int64_t> ninetyNine(200, byteIds("a")[0]);
    struct Case {
        const char* name;
        std::vector<int64_t> answers;
        G2PCharacters characters;
    };
    const Case cases[] = {
        {"ids 0, 2 and above 258 dropped", {0, byteIds("b")[0], 2, 259, 299, byteIds("c")[0]}, std::vector<std::string>{"b", "c"}},
        {"only dropped ids", {0, 2, 259}, std::nullopt},
        {"a cut UTF-8 sequence", {byteIds("é")[0]}, std::nullopt},
        {"a whole two-byte character", byteIds("é"), std::vector<std::string>{"é"}},
        {"only spaces and tabs", byteIds("  \t "), std::vector<std::string>{}},
        {"never ends: 128 bytes", ninetyNine, std::vector<std::string>(128, "a")},
    };
    for (const Case& c : cases) {
        writeModels(SyntheticMultilingualG2P::encoder(), SyntheticMultilingualG2P::answerDecoder(c.answers));
        MultilingualG2PModel model;
        EXPECT_EQ(model.phonemize("mot", G2PLanguage::french), c.characters) << c.name;
    }
}

TEST_F(MultilingualG2PModelTest, ModelFailuresAndUnreadableLogitsAreTheirOwnErrors) {
    auto failing = SyntheticMultilingualG2P::encoder();
    failing.predict = [](const MLArrayMap&) -> MLArrayMap { throw std::runtime_error("boom"); };
    auto silent = SyntheticMultilingualG2P::encoder();
    silent.predict = [](const MLArrayMap&) { return MLArrayMap{}; };
    auto failingDecoder = SyntheticMultilingualG2P::spellingDecoder();
    failingDecoder.predict = [](const MLArrayMap&) -> MLArrayMap { throw std::runtime_error("boom"); };
    const std::string encoderFailed = "Multilingual G2P encoder prediction failed.";
    const std::string decoderFailed = "Multilingual G2P decoder prediction failed.";
    struct Case {
        const char* name;
        ScriptedModel encoder;
        ScriptedModel decoder;
        std::string message;
    };
    const Case cases[] = {
        {"encoder throws", failing, SyntheticMultilingualG2P::spellingDecoder(), encoderFailed},
        {"encoder without last_hidden_state", silent, SyntheticMultilingualG2P::spellingDecoder(), encoderFailed},
        {"decoder throws", SyntheticMultilingualG2P::encoder(), failingDecoder, decoderFailed},
        {"decoder without logits", SyntheticMultilingualG2P::encoder(), SyntheticMultilingualG2P::fixedDecoder({1, 1, 4}, true),
         decoderFailed},
        {"logits without dimensions", SyntheticMultilingualG2P::encoder(), SyntheticMultilingualG2P::fixedDecoder({}),
         decoderFailed},
        {"logits of rank 2", SyntheticMultilingualG2P::encoder(), SyntheticMultilingualG2P::fixedDecoder({1, 300}),
         decoderFailed},
        {"logits with fewer positions than tokens", SyntheticMultilingualG2P::encoder(),
         SyntheticMultilingualG2P::fixedDecoder({1, 0, 300}), decoderFailed},
    };
    for (const Case& c : cases) {
        writeModels(c.encoder, c.decoder);
        MultilingualG2PModel model;
        EXPECT_EQ(failure([&] { model.phonemize("chat", G2PLanguage::french); }), c.message) << c.name;
    }
    writeModels(SyntheticMultilingualG2P::encoder(), SyntheticMultilingualG2P::fixedDecoder({1, -1, 0}));
    MultilingualG2PModel emptyVocabulary;
    EXPECT_EQ(emptyVocabulary.phonemize("chat", G2PLanguage::french), std::nullopt)
        << "V = 0 chooses 0 every step: 128 pad ids, no bytes";
}

TEST_F(MultilingualG2PModelTest, MissingModelsFailUnlessCIIsSet) {
    MultilingualG2PModel model;
    EXPECT_EQ(failure([&] { model.phonemize("chat", G2PLanguage::french); }),
              "Failed to load multilingual G2P CoreML model: MultilingualG2PEncoder.mlmodelc not found at " +
                  (kokoro / "MultilingualG2PEncoder.mlmodelc").string())
        << "both files are tested before loading, the encoder first";
    writeModels(SyntheticMultilingualG2P::encoder(), SyntheticMultilingualG2P::spellingDecoder());
    std::filesystem::remove_all(kokoro / "MultilingualG2PDecoder.mlmodelc");
    EXPECT_EQ(failure([&] { model.ensureModelsAvailable(); }),
              "Failed to load multilingual G2P CoreML model: MultilingualG2PDecoder.mlmodelc not found at " +
                  (kokoro / "MultilingualG2PDecoder.mlmodelc").string());

    environment.set("CI", "");
    EXPECT_EQ(model.phonemize("chat", G2PLanguage::french), std::nullopt);
    EXPECT_EQ(logs.log->messagesContaining("Multilingual G2P unavailable in CI, returning nil for word: chat").size(), 1u);
    EXPECT_NE(failure([&] { model.ensureModelsAvailable(); }), "(no failure)") << "a direct load still fails in CI";

    writeModels(SyntheticMultilingualG2P::encoder(), SyntheticMultilingualG2P::spellingDecoder());
    EXPECT_EQ(model.phonemize("chat", G2PLanguage::french), (std::vector<std::string>{"c", "h", "a", "t"}))
        << "the next call loads both again";

    environment.set("CI", nullptr);
    auto refusing = SyntheticMultilingualG2P::spellingDecoder();
    refusing.willLoad = [](const std::filesystem::path&, const MLModelConfiguration& configuration) {
        EXPECT_EQ(configuration.computeUnits, MLComputeUnits::cpuOnly);
        throw std::runtime_error("damaged decoder");
    };
    writeModels(SyntheticMultilingualG2P::encoder(), refusing);
    MultilingualG2PModel fresh;
    EXPECT_EQ(failure([&] { fresh.phonemize("chat", G2PLanguage::french); }), "damaged decoder");
}

TEST_F(MultilingualG2PModelTest, CallsFromManyThreadsRunOneAtATime) {
    writeModels(SyntheticMultilingualG2P::encoder(), SyntheticMultilingualG2P::spellingDecoder());
    MultilingualG2PModel model;
    const std::vector<std::string> words = {"chat", "mot", "lune", "eau"};
    std::atomic<int> wrong = 0;
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < 8; ++i) {
                    const std::string& word = words[static_cast<std::size_t>((t + i) % 4)];
                    std::vector<std::string> letters;
                    for (const char c : word) letters.emplace_back(1, c);
                    if (model.phonemize(word, G2PLanguage::french) != letters) ++wrong;
                }
            });
    }
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(logs.log->messagesContaining("Loaded multilingual G2P CoreML models").size(), 1u);
    EXPECT_EQ(&MultilingualG2PModel::shared(), &MultilingualG2PModel::shared());
}

}  // namespace
}  // namespace teglo
