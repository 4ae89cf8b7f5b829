#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TegloAudio/TTS/ZivuvoDuz/G2P/Japanese/JapaneseG2P.hpp"

namespace teglo {
namespace {

// The installed ipadic dictionary and the one compiled in the build tree from its sources come
// from mecab-ipadic-utf8 and mecab-utils (scripts/install-deps).

std::filesystem::path fixtures() { return std::filesystem::path(DAXEL_FIXTURES_DIR) / "tts" / "japanese"; }

std::filesystem::path installedIpadic() { return "/var/lib/mecab/dic/ipadic-utf8"; }

/// Compiled next to the test program by the build.
std::filesystem::path fixtureDictionary() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Fixtures" / "japanese-dictionary";
}

std::vector<std::string> lines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(JapaneseIpadicTest, SurfacesOverTheCorpusEqualMecabOnTheInstalledDictionary) {
    ASSERT_TRUE(std::filesystem::exists(installedIpadic() / "sys.dic")) << "mecab-ipadic-utf8 is not installed";
    const JapaneseTokenizer tokenizer{std::make_shared<const JapaneseMecabDictionary>(installedIpadic())};
    const std::vector<std::string> sentences = lines(fixtures() / "corpus.txt");
    const std::vector<std::string> expected = lines(fixtures() / "corpus-wakati.txt");
    ASSERT_EQ(sentences.size(), expected.size());
    for (std::size_t i = 0; i < sentences.size(); ++i) {
        std::string joined;
        for (const JapaneseTokenizer::Word& word : tokenizer.tokenize(sentences[i])) {
            joined += (joined.empty() ? "" : " ") + word.surface;
        }
        EXPECT_EQ(joined, expected[i]) << "sentence " << i + 1;
    }
}

TEST(JapaneseIpadicTest, FixtureSentencesGiveTheirGoldenPhonemes) {
    ASSERT_TRUE(std::filesystem::exists(fixtureDictionary() / "sys.dic")) << "the build compiles it with mecab-utils";
    const JapaneseG2P g2p(fixtureDictionary());
    const std::vector<std::string> sentences = lines(fixtures() / "corpus.txt");
    const std::vector<std::string> golden = lines(fixtures() / "corpus-phonemes.txt");
    ASSERT_EQ(sentences.size(), golden.size());
    for (std::size_t i = 0; i < sentences.size(); ++i) {
        EXPECT_EQ(g2p.phonemize(sentences[i]), golden[i]) << sentences[i];
    }
}

}  // namespace
}  // namespace teglo
