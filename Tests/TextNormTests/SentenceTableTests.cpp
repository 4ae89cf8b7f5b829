// Whole sentences as a user of the library meets them: dictated speech with numbers, money,
// dates, times and addresses among ordinary words, read into written form, and news-like prose
// said in words. Each table is a file of its own, one case a line: the input, a tab, the result.

#include <fstream>
#include <string>
#include <vector>

#include "TextNormTests/TextNormTesting.hpp"

namespace {

using textnorm::testing::EmptyRules;
using textnorm::testing::taken;

struct TableCase {
    int line = 0;
    std::string input;
    std::string expected;
};

std::vector<TableCase> table(const char* file) {
    std::vector<TableCase> cases;
    std::ifstream in(std::string(DAXEL_FIXTURES_DIR) + "/textnorm/" + file);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.empty()) continue;
        const auto tab = line.find('\t');
        if (tab == std::string::npos) {
            ADD_FAILURE() << file << ":" << number << ": no tab";
            continue;
        }
        cases.push_back({number, line.substr(0, tab), line.substr(tab + 1)});
    }
    return cases;
}

template <class Normalize>
void expectTable(const char* file, Normalize normalize) {
    const auto cases = table(file);
    ASSERT_GE(cases.size(), 100u) << file;
    for (const auto& c : cases)
        EXPECT_EQ(taken(normalize(c.input.c_str())), c.expected) << file << ":" << c.line << ": " << c.input;
}

using SentenceTables = EmptyRules;

TEST_F(SentenceTables, DictatedSentencesAreWritten) {
    expectTable("spoken-to-written.tsv", textnorm_normalize_sentence);
}

TEST_F(SentenceTables, NewsSentencesAreSaid) {
    expectTable("written-to-spoken.tsv", textnorm_tn_normalize_sentence);
}

}  // namespace
