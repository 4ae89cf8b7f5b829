// German, Spanish and French through their grammars: each fixture table (Tests/Fixtures/textnorm/
// fst-<lang>.tsv) pairs a written text with its spoken form, case by case, over every class the
// grammars read: numbers, decimals, fractions, measures, amounts, dates, ordinals, times,
// telephone numbers, addresses and plain text that must come back as it was.

#include "TextNormTesting.hpp"
#include "textnorm.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using textnorm::testing::taken;

struct Pair {
    std::string written;
    std::string spoken;
};

std::vector<Pair> pairs(const std::string& language) {
    std::ifstream file(std::string(DAXEL_FIXTURES_DIR) + "/textnorm/fst-" + language + ".tsv");
    std::vector<Pair> out;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') continue;
        const auto tab = line.find('\t');
        if (tab == std::string::npos) continue;
        out.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return out;
}

bool hasAsciiDigit(const std::string& text) {
    for (const char c : text)
        if (c >= '0' && c <= '9') return true;
    return false;
}

class FstLanguageTable : public ::testing::TestWithParam<const char*> {};

TEST_P(FstLanguageTable, EveryWrittenTextReadsAsItsSpokenForm) {
    const auto cases = pairs(GetParam());
    ASSERT_GE(cases.size(), 150u) << "the table of " << GetParam() << " was not read";
    for (const Pair& c : cases) {
        const auto spoken = taken(textnorm_tn_fst(c.written.c_str(), GetParam()));
        EXPECT_EQ(spoken, c.spoken) << GetParam() << ": " << c.written;
        // Every number of these texts belongs to a class the grammars read: no digit survives.
        EXPECT_FALSE(hasAsciiDigit(spoken.value_or(""))) << GetParam() << ": " << c.written;
    }
}

// Words, accents, capitals and punctuation as written; runs of white space are made one space, as
// in every language the grammars read.
TEST_P(FstLanguageTable, ATextWithNothingToReadComesBackByteForByte) {
    for (const char* text : {"Hallo Welt.", "¿Qué tal? Bien.", "« Bonjour », dit-il.", "Straße und GRÖSSE, Ärger!", "l'été"})
        EXPECT_EQ(taken(textnorm_tn_fst(text, GetParam())), std::string(text)) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Languages, FstLanguageTable, ::testing::Values("de", "es", "fr"));

}  // namespace
