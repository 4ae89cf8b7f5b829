#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DaxelCore/Support/Text.hpp"
#include "Support/BuildFixturesDirectory.hpp"
#include "Support/ModelBundles.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinG2P.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinG2pwModel.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzError.hpp"
#include "TegloAudioTests/Support/LogCapture.hpp"
#include "TegloAudioTests/Support/TemporaryFolder.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"
#include "TegloPlatform/ModelRuntime/MLMultiArray.hpp"

namespace teglo {
namespace mandarin_g2p_tests {

std::string fixture(const std::string& name) { return std::string(DAXEL_FIXTURES_DIR) + "/tts/mandarin/" + name; }

const MandarinPinyinDict& fixtureDict() {
    static const MandarinPinyinDict dict = MandarinPinyinDict::load(fixture("pinyin_single.bin"), fixture("pinyin_phrases.bin"));
    return dict;
}

std::string failure(const MandarinG2P& g2p, const std::string& text) {
    try {
        return "(no failure) " + g2p.phonemize(text);
    } catch (const ZivuvoDuzError& e) {
        return e.what();
    }
}

std::vector<std::string_view> characters(const std::string& text) { return daxel::Text::graphemes(text); }

TEST(MandarinG2P, FixtureTexts) {
    const MandarinG2P g2p(fixtureDict(), std::nullopt, nullptr);
    struct Case { std::string text, expected; };
    const std::vector<Case> cases{
        {"你好。", "ㄋㄧ2ㄏㄠ3."},
        {"不要", "ㄅㄨ2要4"},
        {"一个", "ㄧ2ㄍㄜ4"},
        {"花儿", "ㄏ穵1ㄦ2"},
        {"小院儿", "ㄒ要3元ㄦ4"},
        {"，", ","},
        {"哥儿", "ㄍㄜㄦ1"},                         // an erhua word of the phrase table
        {"胡同儿", "ㄏㄨ2ㄊ中ㄦ4"},                   // always erhua; 胡 alone has no reading
        {"你好你好", "ㄋㄧ2ㄏㄠ2ㄋㄧ2ㄏㄠ3"},          // one stretch across words
        {"  你好 \n\t 你好  ", "ㄋㄧ2ㄏㄠ3 ㄋㄧ2ㄏㄠ3"},  // a blank ends the stretch
        {"你😀", "ㄋㄧ3😀"},
        {"abc你好", "abcㄋㄧ2ㄏㄠ3"},
        {"3个", "ㄙㄢ1ㄍㄜ4"},
        {"1个", "ㄧ2ㄍㄜ4"},
        {"「你好」（你）", "“ㄋㄧ2ㄏㄠ3”(ㄋㄧ3)"},
        {"行", "ㄒ应2"},
        {"好", "ㄏㄠ3"},                              // the last character never starts a phrase
        {"你好a你好", "ㄋㄧ2ㄏㄠ3aㄋㄧ2ㄏㄠ3"},         // a letter ends the stretch
        {"我有3个！", "我2又3ㄙㄢ1ㄍㄜ4!"},
    };
    for (const auto& c : cases) EXPECT_EQ(g2p.phonemize(c.text), c.expected) << c.text;
}

TEST(MandarinG2P, FailuresAndDroppedSyllables) {
    const MandarinG2P g2p(fixtureDict(), std::nullopt, nullptr);
    const std::string prefix = "ZivuvoDuz input processing failed: ";
    EXPECT_EQ(failure(g2p, ""), prefix + "(empty input)");
    EXPECT_EQ(failure(g2p, " \n\t "), prefix + "(empty input)");
    testing::LogCapture logs;
    EXPECT_EQ(failure(g2p, "嗯"), prefix + "Mandarin G2P produced no phonemes for input '嗯'");
    bool dropped = false;
    for (const auto& entry : logs.log->entries()) {
        dropped = dropped || (entry.message == "Mandarin G2P dropped untranslatable syllable 'ng2'" && entry.category == "MandarinG2P");
    }
    EXPECT_TRUE(dropped);
}

TEST(MandarinG2P, CustomLexiconComesFirst) {
    MandarinG2P g2p(fixtureDict(), MandarinCustomLexicon::parse("行 hang2\n"));
    EXPECT_EQ(g2p.phonemize("行"), "ㄏㄤ2");
    EXPECT_EQ(g2p.phonemize("银行"), "阴2ㄏㄤ2") << "the phrase is matched from its first character";
    g2p.customLexicon = MandarinCustomLexicon::parse("行长 xing2 zhang3\n");
    EXPECT_EQ(g2p.phonemize("银行长"), "阴2ㄏㄤ2ㄔㄤ2") << "an entry inside a phrase matched further left is not seen";
    g2p.customLexicon = MandarinCustomLexicon::parse("中国 @ㄓ中1 guo2\n不 bu4\n");
    EXPECT_EQ(g2p.phonemize("中国人"), "ㄓ中1ㄍ我2ㄖㄣ2") << "an entry beats a longer phrase at its position";
    EXPECT_EQ(g2p.phonemize("不要"), "ㄅㄨ2要4") << "lexicon syllables still take sandhi";
    // Characters waiting in the run come out before the entry.
    g2p.customLexicon = MandarinCustomLexicon::parse("人 @ㄖㄣ2\n");
    EXPECT_EQ(g2p.phonemize("他人"), "ㄊㄚ1ㄖㄣ2");
    const auto segments = g2p.segment(characters("他人")).segments;
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[1], MandarinG2P::Segment(MandarinG2P::SegmentCases::Literal{"ㄖㄣ2"}));
}

TEST(MandarinG2P, SegmentsAndTargets) {
    const MandarinG2P g2p(fixtureDict(), std::nullopt, nullptr);
    using C = MandarinG2P::SegmentCases;
    const std::string text = "我行,好人";
    const auto result = g2p.segment(characters(text));
    const std::vector<MandarinG2P::Segment> expected{C::Pinyin{{"wǒ"}, "我"}, C::Pinyin{{"xíng"}, "行"}, C::Punctuation{","},
                                                     C::Pinyin{{"hǎo"}, "好"}, C::Pinyin{{"rén"}, "人"}};
    EXPECT_EQ(result.segments, expected);
    EXPECT_EQ(result.targets, (std::vector<MandarinG2P::PolyphoneTarget>{{1, 1}, {3, 3}}));
    EXPECT_EQ(MandarinG2P::normalizeText("  a\u3000\n b、c。"), "a b,c.");
    EXPECT_EQ(MandarinG2P::normalizeText("！？；：／『』（）「」，\r\n\t "), "!?;:/“”()“”,");
    // One literal segment per unreadable character.
    const std::string emoji = "你😀😀";
    EXPECT_EQ(g2p.segment(characters(emoji)).segments.size(), 3u);
    // An empty reading list counts as no reading.
    const MandarinG2P bare(MandarinPinyinDict({}, {{0x4E2D, {}}, {0x56FD, {"guó"}}}), MandarinCustomLexicon::empty());
    EXPECT_EQ(bare.phonemize("中国"), "中ㄍ我2");
    EXPECT_TRUE(MandarinG2P::looksLikeHanzi("abc中"));
    EXPECT_TRUE(MandarinG2P::looksLikeHanzi("〇"));
    EXPECT_TRUE(MandarinG2P::looksLikeHanzi("\U00020000"));
    EXPECT_FALSE(MandarinG2P::looksLikeHanzi("ㄋㄧ3"));
    EXPECT_FALSE(MandarinG2P::looksLikeHanzi(""));
}

TEST(MandarinG2P, HmmCutEqualsJiebasOnTheCorpus) {
    const std::string folder = std::string(daxel::testing::buildFixturesDirectory()) + "/mandarin";
    const MandarinJiebaHmm hmm(MandarinJiebaHmmTables::load(folder));
    EXPECT_GT(hmm.tables.emit().size(), 10000u);
    std::ifstream cuts(folder + "/jieba-hmm-cuts.txt");
    std::string line;
    int runs = 0;
    while (std::getline(cuts, line)) {
        std::vector<std::string> expected;
        std::istringstream words(line);
        for (std::string w; words >> w;) expected.push_back(w);
        std::string run;
        for (const auto& w : expected) run += w;
        EXPECT_EQ(hmm.segment(run), expected) << run;
        ++runs;
    }
    EXPECT_GE(runs, 50);
    // The front end with the segmenter: uncovered characters are cut into words first.
    const MandarinG2P g2p(fixtureDict(), hmm, nullptr);
    EXPECT_EQ(g2p.phonemize("你好。"), "ㄋㄧ2ㄏㄠ3.");
    EXPECT_FALSE(g2p.phonemize("国家统计局今天发布数据").empty());
}

// MARK: - Tokenizer and polyphone model

MandarinBertTokenizer tokenizer(const std::string& vocabText) {
    testing::TemporaryFolder folder("mandarin-vocab");
    std::ofstream(folder.path / "vocab.txt", std::ios::binary) << vocabText;
    return MandarinBertTokenizer::load(folder.path / "vocab.txt");
}

TEST(MandarinBertTokenizer, VocabularyLines) {
    const auto lf = tokenizer("[PAD]\n[UNK]\n[CLS]\n[SEP]\n中\n \n\n\n国\n中\n");
    const auto crlf = tokenizer("[PAD]\r\n[UNK]\r\n[CLS]\r\n[SEP]\r\n中\r\n \r\n\r\n\r\n国\r\n中");
    EXPECT_EQ(lf.vocab, crlf.vocab);
    EXPECT_EQ(lf.vocab.size(), 8u);
    EXPECT_EQ(lf.vocab.at("中"), 9) << "the later line wins";
    EXPECT_EQ(lf.vocab.at(" "), 5) << "blanks belong to the token";
    EXPECT_EQ(lf.vocab.at(""), 7) << "the second empty line";
    EXPECT_EQ((std::vector<int>{lf.padId, lf.unkId, lf.clsId, lf.sepId}), (std::vector<int>{0, 1, 2, 3}));
    const auto message = [](const std::string& text) {
        try {
            tokenizer(text);
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("(no failure)");
    };
    EXPECT_EQ(message("[CLS]\n[SEP]\n[UNK]\n"), "BERT vocab is missing required special token '[PAD]'");
    EXPECT_EQ(message(""), "BERT vocab is missing required special token '[CLS]'");
}

TEST(MandarinBertTokenizer, Encode) {
    const auto t = tokenizer("[PAD]\n[UNK]\n[CLS]\n[SEP]\n中\n国\n");
    const auto encoded = t.encode(characters("中国人"), 8);
    EXPECT_EQ(encoded.inputIds, (std::vector<int32_t>{2, 4, 5, 1, 3, 0, 0, 0}));
    EXPECT_EQ(encoded.attentionMask, (std::vector<int32_t>{1, 1, 1, 1, 1, 0, 0, 0}));
    EXPECT_EQ(encoded.tokenTypeIds, std::vector<int32_t>(8, 0));
    EXPECT_EQ(encoded.tokenPositionForChar, (std::vector<std::size_t>{1, 2, 3}));
    const auto shortest = t.encode(characters("中国人"), 2);
    EXPECT_EQ(shortest.inputIds, (std::vector<int32_t>{2, 3}));
    EXPECT_TRUE(shortest.tokenPositionForChar.empty());
    EXPECT_THROW(t.encode({}, 1), std::invalid_argument);
}

/// The synthetic polyphone model: the label is the id of the token right after the target,
/// modulo the label count (a masked token gives label 0).
MLArrayMap syntheticLogits(const MLArrayMap& inputs, int labels, MLMultiArrayDataType type) {
    const auto& ids = *inputs.at("input_ids");
    const auto& mask = *inputs.at("attention_mask");
    const auto position = static_cast<int64_t>((*inputs.at("target_position"))[0]);
    const int64_t next = position + 1;
    const int chosen = next < ids.count() && mask[next] != 0 ? static_cast<int>(ids[next]) % labels : 0;
    auto logits = MLMultiArray::make({1, labels}, type);
    for (int k = 0; k < labels; ++k) (*logits)[k] = k == chosen ? 8.0 : 0.0;
    return {{"logits", logits}};
}

MLModelDescription g2pwDescription(int labels, MLMultiArrayDataType type) {
    using testing::feature;
    return MLModelDescription({feature("input_ids", MLMultiArrayDataType::int32, {1, 512}),
                               feature("attention_mask", MLMultiArrayDataType::int32, {1, 512}),
                               feature("token_type_ids", MLMultiArrayDataType::int32, {1, 512}),
                               feature("target_position", MLMultiArrayDataType::int32, {1})},
                              {feature("logits", type, {1, labels})}, {}, {});
}

struct PolyphoneFixture {
    MandarinPolyphoneCatalog catalog = MandarinPolyphoneCatalog::load(fixture("POLYPHONIC_CHARS.txt"));
    int labels = static_cast<int>(catalog.labels.size());
    testing::TemporaryFolder folder{"mandarin-g2pw"};

    int label(const std::string& reading) const {
        for (int i = 0; i < labels; ++i) {
            if (catalog.labels[static_cast<std::size_t>(i)] == reading) return i;
        }
        return -1;
    }

    /// A vocabulary that gives each character of `choices` an id selecting its label.
    MandarinBertTokenizer vocabulary(const std::vector<std::pair<std::string, std::string>>& choices) const {
        std::vector<std::string> lines{"[PAD]", "[UNK]", "[CLS]", "[SEP]"};
        for (const auto& [character, reading] : choices) {
            const int want = label(reading);
            while (static_cast<int>(lines.size()) % labels != want) lines.push_back("filler" + std::to_string(lines.size()));
            lines.push_back(character);
        }
        std::unordered_map<std::string, int32_t> table;
        for (std::size_t i = 0; i < lines.size(); ++i) table[lines[i]] = static_cast<int32_t>(i);
        return MandarinBertTokenizer(table);
    }

    std::shared_ptr<const MandarinG2pwModel> model(const std::string& scripted, MandarinBertTokenizer t,
                                                   const std::optional<MLModelDescription>& description = std::nullopt) const {
        const auto bundle = folder.path / (scripted + ".mlmodelc");
        testing::writeScriptedBundle(bundle, scripted, description.value_or(g2pwDescription(labels, MLMultiArrayDataType::float32)));
        return std::make_shared<MandarinG2pwModel>(MLModel::load(bundle), std::move(t), catalog, 512);
    }
};

TEST(MandarinG2pwModel, ChoosesAmongTheCharactersCandidates) {
    PolyphoneFixture f;
    const auto type = MLMultiArrayDataType::float32;
    testing::ScriptedModelRegistration registration(
        "g2pw-follows-next", {g2pwDescription(f.labels, type), [&](const MLArrayMap& in) { return syntheticLogits(in, f.labels, type); }, {}});
    const auto model = f.model("g2pw-follows-next", f.vocabulary({{"人", "ㄏㄤˊ"}, {"走", "ㄒㄧㄥˊ"}, {"大", "ㄌㄜ˙"}}));
    const std::string text = "行人行走行大好";
    const auto chars = characters(text);
    const auto chosen = model->disambiguate(chars, {0, 2, 4, 6, -1, 99});
    EXPECT_EQ(chosen.at(0), "ㄏㄤˊ");
    EXPECT_EQ(chosen.at(2), "ㄒㄧㄥˊ");
    EXPECT_EQ(chosen.at(4), "ㄒㄧㄥˊ") << "a label outside the candidates: every candidate ties and the first stays";
    // After the last character comes [SEP] (id 3): its label when 好 allows it, else 好's first.
    const auto& good = f.catalog.candidatesByChar.at("好");
    EXPECT_EQ(chosen.at(6), std::find(good.begin(), good.end(), 3) != good.end() ? f.catalog.labels[3] : "ㄏㄠˇ");
    EXPECT_EQ(chosen.size(), 4u);
    EXPECT_TRUE(model->disambiguate(chars, {}).empty());
    EXPECT_TRUE(model->disambiguate(chars, {1}).empty()) << "人 is no polyphone";
    // A target beyond the first 510 characters is never sent to the model.
    std::string longText;
    for (int i = 0; i < 700; ++i) longText += "行";
    EXPECT_TRUE(model->disambiguate(characters(longText), {600}).empty());

    // With the front end: the label in digit form, outside sandhi; the dictionary's reading without.
    MandarinG2P g2p(fixtureDict(), std::nullopt, model);
    EXPECT_EQ(g2p.phonemize("行人"), "ㄏㄤ2ㄖㄣ2");
    EXPECT_EQ(MandarinG2P(fixtureDict(), std::nullopt, nullptr).phonemize("行人"), "ㄒ应2ㄖㄣ2");
}

TEST(MandarinG2pwModel, OutputsOfEveryTypeAndFailures) {
    PolyphoneFixture f;
    const auto t = f.vocabulary({{"人", "ㄏㄤˊ"}});
    const std::string text = "行人";
    const auto chars = characters(text);
    for (const auto type : {MLMultiArrayDataType::float16, MLMultiArrayDataType::float64}) {
        const std::string name = "g2pw-" + std::string(teglo::name(type));
        testing::ScriptedModelRegistration registration(
            name, {g2pwDescription(f.labels, type), [&, type](const MLArrayMap& in) { return syntheticLogits(in, f.labels, type); }, {}});
        const auto bundle = f.folder.path / (name + ".mlmodelc");
        testing::writeScriptedBundle(bundle, name, g2pwDescription(f.labels, type));
        const MandarinG2pwModel model(MLModel::load(bundle), t, f.catalog, 512);
        EXPECT_EQ(model.disambiguate(chars, {0}).at(0), "ㄏㄤˊ") << name;
    }

    // A model whose one output goes by another name.
    auto renamed = g2pwDescription(f.labels, MLMultiArrayDataType::float32);
    renamed.outputs = {testing::feature("scores", MLMultiArrayDataType::float32, {1, f.labels})};
    testing::ScriptedModelRegistration missing("g2pw-missing", {renamed, [&](const MLArrayMap&) {
        return MLArrayMap{{"scores", MLMultiArray::make({1, f.labels}, MLMultiArrayDataType::float32)}};
    }, {}});
    testing::ScriptedModelRegistration failing(
        "g2pw-failing", {g2pwDescription(f.labels, MLMultiArrayDataType::float32),
                         [](const MLArrayMap&) -> MLArrayMap { throw std::runtime_error("the network broke"); }, {}});
    const auto missingModel = f.model("g2pw-missing", t, renamed);
    try {
        missingModel->disambiguate(chars, {0});
        ADD_FAILURE() << "no failure";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "g2pW model output 'logits' is missing");
    }
    testing::LogCapture logs;
    const MandarinG2P without(fixtureDict(), std::nullopt, nullptr);
    for (const auto& model : {missingModel, f.model("g2pw-failing", t)}) {
        const MandarinG2P g2p(fixtureDict(), std::nullopt, model);
        EXPECT_EQ(g2p.phonemize("行人。我们行"), without.phonemize("行人。我们行"));
    }
    int warnings = 0;
    for (const auto& entry : logs.log->entries()) {
        if (entry.message.starts_with("g2pW disambiguation failed (") && entry.message.ends_with(") — falling back to dict pick")) ++warnings;
    }
    EXPECT_EQ(warnings, 2);

    try {
        MandarinG2pwModel::makeInt32Array(std::vector<int32_t>(511, 0), {1, 512});
        ADD_FAILURE() << "no failure";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "g2pW shape mismatch: expected 512 elements for shape [1, 512], got 511");
    }
}

}  // namespace mandarin_g2p_tests
}  // namespace teglo
