// The grammar-based spoken form and the input's white space: what the grammars leave alone comes
// back byte for byte, white space included, in every language; and no long text with blank lines
// keeps the driver cutting it into pieces from returning. The texts are written for this project
// from its authors' own knowledge of the seven languages.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "TextNormTesting.hpp"

namespace {

using textnorm::testing::taken;

std::string fst(const std::string& text, const char* language) {
    return taken(textnorm_tn_fst(text.c_str(), language)).value_or("<null>");
}

struct Language {
    const char* code;
    const char* sentence;  // a plain sentence of the language with a number in it
};

const std::vector<Language>& languages() {
    static const std::vector<Language> all = {
        {"en", "I have 3 cats and a dog."},
        {"de", "Ich habe 3 Katzen und einen Hund."},
        {"es", "Tengo 3 gatos y un perro."},
        {"fr", "J'ai 3 chats et un chien."},
        {"hi", "मेरे पास 3 बिल्लियाँ और एक कुत्ता है।"},
        {"ja", "猫が3匹と犬が1匹います。"},
        {"zh", "我有3只猫和一只狗。"},
    };
    return all;
}

TEST(FstWhiteSpace, PlainTextComesBackByteForByteInEveryLanguage) {
    const char* const texts[] = {
        "one\ntwo", "a  b", "  leading and trailing  ", "the final newline\n", "tab\tseparated\tvalues",
        "windows\r\nline\r\nends\r\n", "\n\nblank lines first", "para one\n\n\npara two\n", " \t\n ",
        "form\ffeed and\vvertical tab", "x \u00A0 y", "no\u2028break\u3000here", "\t(quoted)  \"words\" \n",
    };
    for (const Language& language : languages()) {
        for (const char* text : texts) EXPECT_EQ(fst(text, language.code), text) << language.code << ": " << text;
    }
}

TEST(FstWhiteSpace, TheWhiteSpaceAroundReadTokensIsTheInputs) {
    struct Case {
        const char* language;
        const char* written;
        const char* spoken;
    };
    const Case cases[] = {
        {"en", "I have 3\tcats\n", "I have three\tcats\n"},
        {"en", "  3  cats  ", "  three  cats  "},
        {"en", "Total:\n\n12 apples.\n", "Total:\n\ntwelve apples.\n"},
        {"en", "(5)\n(6)", "(five)\n(six)"},
        {"en", "Wait 5 ,\tthen go .", "Wait five ,\tthen go ."},
        {"en", "On Jan 5, 2024\nwe met.", "On january fifth, twenty twenty four\nwe met."},
        {"de", "Ich habe 3\n\nKatzen.\n", "Ich habe drei\n\nKatzen.\n"},
        {"es", "  Página 3  de 10\n", "  Página tres  de diez\n"},
        {"fr", "J'ai 3\tchats.\n", "J'ai trois\tchats.\n"},
        {"hi", "मेरे पास 3\nबिल्लियाँ हैं।\nऔर 5 कुत्ते।\n", "मेरे पास तीन\nबिल्लियाँ हैं।\nऔर पाँच कुत्ते।\n"},
        {"ja", "猫が 3 匹\nいます。\n", "猫が 三 匹\nいます。\n"},
        {"zh", "我有 3  只猫\n\n很好\n", "我有 三  只猫\n\n很好\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(fst(c.written, c.language), c.spoken) << c.language << ": " << c.written;
}

// The driver reads a long text in pieces of about 4 kB, each ending after a run of white space
// that holds a line break or follows a sentence's end. Every run of white space put at every
// offset around the first place it may cut: each call returns (a call that spun would be
// stopped by the alarm, one alarm per call), and the run comes back as it was.
TEST(FstWhiteSpaceDeathTest, NoTextStopsTheCutsAroundFourKilobytes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* const shapes[] = {"\n", "\n\n", "\n ", "\n\t", " \n", "\t\n\n", "\r\n", "\r\n\r\n", " \n \n ",
                                  "\n\n\n\n", ". \n"};
    EXPECT_EXIT(
        {
            bool kept = true;
            for (const Language& language : languages()) {
                // The sentence without its number before the cut (quicker to read), with it after.
                std::string plain;
                for (const char c : std::string(language.sentence))
                    if (c < '0' || c > '9') plain += c;
                std::string head;
                while (head.size() < 4000) head += plain + " ";
                std::string tail;
                while (tail.size() < 100) tail += std::string(language.sentence) + "\n";
                for (std::size_t offset = 4093; offset <= 4099; ++offset) {
                    std::string before = head;
                    while (before.size() < offset) before += 'x';
                    for (const char* shape : shapes) {
                        const std::string text = before + shape + tail;
                        std::cerr << language.code << " at " << offset << ": " << ::testing::PrintToString(shape)
                                  << std::endl;
                        alarm(120);  // far beyond any one call, even under the sanitizers
                        const std::string spoken = fst(text, language.code);
                        alarm(0);
                        if (spoken.find(shape) == std::string::npos) {
                            std::cerr << "  the white space did not come back" << std::endl;
                            kept = false;
                        }
                    }
                }
            }
            std::cerr << (kept ? "every call returned" : "white space lost") << std::endl;
            std::exit(kept ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "every call returned");
}

}  // namespace
