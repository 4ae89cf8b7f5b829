#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "../TegloAudioTests/Support/TemporaryFolder.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "Support/TorchScriptG2pw.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinG2P.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {
namespace mandarin_g2pw_torchscript_tests {

std::string fixture(const std::string& name) { return std::string(DAXEL_FIXTURES_DIR) + "/tts/mandarin/" + name; }

class MandarinG2pwOnTorchScript : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TorchScript::install(); }

    MandarinG2pwOnTorchScript() {
        labels = static_cast<int>(catalog.labels.size());
        model = MLModel::load(testing::TorchScriptG2pw::write(folder.path, labels), {MLComputeUnits::cpuOnly, false});
    }

    int label(const std::string& reading) const {
        for (int i = 0; i < labels; ++i) {
            if (catalog.labels[static_cast<std::size_t>(i)] == reading) return i;
        }
        return -1;
    }

    /// Gives each character an id whose label, in the model's rule, is the reading named.
    MandarinBertTokenizer vocabulary(const std::vector<std::pair<std::string, std::string>>& choices) const {
        std::unordered_map<std::string, std::int32_t> table{{"[PAD]", 0}, {"[UNK]", 1}, {"[CLS]", 2}, {"[SEP]", 3}};
        std::int32_t next = 4;
        for (const auto& [character, reading] : choices) {
            while (next % labels != label(reading)) ++next;
            table[character] = next++;
        }
        return MandarinBertTokenizer(table);
    }

    testing::TemporaryFolder folder{"mandarin-g2pw-torch"};
    MandarinPolyphoneCatalog catalog = MandarinPolyphoneCatalog::load(fixture("POLYPHONIC_CHARS.txt"));
    int labels = 0;
    std::shared_ptr<MLModel> model;
};

TEST_F(MandarinG2pwOnTorchScript, TheNextTokenChoosesAmongTheCandidates) {
    const MandarinG2pwModel g2pw(model, vocabulary({{"人", "ㄏㄤˊ"}, {"走", "ㄒㄧㄥˊ"}, {"大", "ㄓㄤˇ"}}), catalog, 512);
    const std::string text = "行人行走长大行大";
    const auto chars = daxel::Text::graphemes(text);
    const auto chosen = g2pw.disambiguate(chars, {0, 2, 4, 6});
    EXPECT_EQ(chosen.at(0), "ㄏㄤˊ");
    EXPECT_EQ(chosen.at(2), "ㄒㄧㄥˊ");
    EXPECT_EQ(chosen.at(4), "ㄓㄤˇ");
    EXPECT_EQ(chosen.at(6), "ㄒㄧㄥˊ") << "ㄓㄤˇ is no reading of 行: the candidates tie and the first stays";
}

TEST_F(MandarinG2pwOnTorchScript, TheFrontEndTakesTheLabelInDigitFormFromConcurrentCalls) {
    MandarinPinyinDict dict = MandarinPinyinDict::load(fixture("pinyin_single.bin"), fixture("pinyin_phrases.bin"));
    const auto g2pw = std::make_shared<const MandarinG2pwModel>(model, vocabulary({{"人", "ㄏㄤˊ"}, {"我", "ㄓㄤˇ"}}), catalog, 512);
    const MandarinG2P g2p(dict, std::nullopt, g2pw);
    EXPECT_EQ(g2p.phonemize("行人"), "ㄏㄤ2ㄖㄣ2");
    EXPECT_EQ(g2p.phonemize("长我"), "ㄓㄤ3我3") << "the chosen reading is outside sandhi";
    EXPECT_EQ(MandarinG2P(dict, std::nullopt, nullptr).phonemize("行人"), "ㄒ应2ㄖㄣ2");
    std::vector<std::string> results(8);
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < results.size(); ++i) {
            threads.emplace_back([&, i, copy = g2p] { results[i] = copy.phonemize(i % 2 == 0 ? "行人" : "长我"); });
        }
    }
    for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], i % 2 == 0 ? "ㄏㄤ2ㄖㄣ2" : "ㄓㄤ3我3") << i;
}

}  // namespace mandarin_g2pw_torchscript_tests
}  // namespace teglo
