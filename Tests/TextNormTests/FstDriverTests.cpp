// The grammar driver: reading tagged text, field orders and candidates, punctuation repair, the
// driver on fixture grammars, and the seven languages' entries over the embedded grammars.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DaxelCore/Support/Text.hpp"
#include "FstFixtures.hpp"
#include "TextNormTesting.hpp"
#include "fst/Driver.hpp"
#include "fst/Languages.hpp"

namespace textnorm::fst {

// Fields as the tagged text they stand for, in failure messages.
void PrintTo(const Field& field, std::ostream* out) {
    *out << field.key;
    if (const auto* value = std::get_if<std::string>(&field.val)) {
        *out << ": \"" << *value << "\"";
    } else if (const auto* list = std::get_if<std::vector<Field>>(&field.val)) {
        *out << " {";
        for (const Field& inner : *list) {
            *out << ' ';
            PrintTo(inner, out);
        }
        *out << " }";
    }
}

}  // namespace textnorm::fst

namespace {

namespace fst = textnorm::fst;
using fst::Field;
using fst::OrderMarker;
using textnorm::testing::fst_fixture;
using textnorm::testing::taken;

Field text(std::string key, std::string value) { return {std::move(key), std::move(value)}; }
Field list(std::string key, std::vector<Field> fields) { return {std::move(key), std::move(fields)}; }
Field marker() { return {"preserve_order", OrderMarker{}}; }

TEST(TagParser, ReadsFieldsAsTheGrammarsWriteThem) {
    struct Case {
        const char* tagged;
        std::vector<Field> fields;
    };
    const Case cases[] = {
        {"tokens { name: \"Hi\" } tokens { cardinal { integer: \"120\" } }",
         {list("tokens", {text("name", "Hi")}), list("tokens", {list("cardinal", {text("integer", "120")})})}},
        // A quote ends the value only before a space or the end.
        {"name: \"say \"hi\"\"", {text("name", "say \"hi\"")}},
        {"name: \"a\"} b: \"c\"", {text("name", "a\"} b: \"c")}},
        {"name: \"open", {text("name", "open")}},
        {"name: bare\" k: \"v\"", {text("name", "bare"), text("k", "v")}},
        {"name:", {text("name", "")}},
        {"name:   ", {text("name", "")}},
        // A nested list without its opening brace.
        {"tokens name: \"x\" } next: \"y\"", {list("tokens", {text("name", "x")}), text("next", "y")}},
        {"tokens", {list("tokens", {})}},
        {"t { a: \"1\" preserve_order: true b: \"2\" }", {list("t", {text("a", "1"), marker(), text("b", "2")})}},
        {"preserve_order:true k: \"v\"", {marker(), text("k", "v")}},
        {"preserve_order true k: \"v\"", {marker(), text("k", "v")}},
        {"\u3000a_1\t:\u00A0\"caf\u00E9\" ", {text("a_1", "caf\u00E9")}},
        {"  ", {}},
        {"} name: \"x\"", {}},
        {"\"x\" name: \"y\"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(fst::TagParser(c.tagged).fields(), c.fields) << c.tagged;
}

std::size_t depth_of(const std::vector<Field>& fields) {
    std::size_t deepest = 0;
    for (const Field& field : fields) {
        if (const auto* nested = std::get_if<std::vector<Field>>(&field.val))
            deepest = std::max(deepest, 1 + depth_of(*nested));
    }
    return deepest;
}

TEST(TagParser, StopsReadingListsNestedTooDeep) {
    // 40 KB of "a{" once overflowed the stack; the reading now ends at the depth limit.
    std::string deep;
    for (int i = 0; i < 20'000; ++i) deep += "a{";
    const std::vector<Field> fields = fst::TagParser(deep).fields();
    EXPECT_EQ(depth_of(fields), fst::TagParser::kMaxDepth - 1);
    // Lists as deep as a grammar writes them are read whole, and what follows them too.
    const std::vector<Field> token =
        fst::TagParser("tokens { measure { cardinal { integer: \"5\" } units: \"km\" } } tokens { name: \"x\" }").fields();
    EXPECT_EQ(token, (std::vector<Field>{
                         list("tokens", {list("measure", {list("cardinal", {text("integer", "5")}), text("units", "km")})}),
                         list("tokens", {text("name", "x")})}));
}

TEST(FstDriver, PermsGiveEveryOrderTheGivenOneFirst) {
    const std::vector<Field> three{text("a", "1"), text("b", "2"), text("c", "3")};
    const std::vector<std::vector<std::size_t>> orders{{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                                       {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    EXPECT_EQ(fst::driver::perms(three), orders);
    EXPECT_EQ(fst::driver::perms({}), (std::vector<std::vector<std::size_t>>{{}}));

    std::vector<Field> five;
    for (const char* key : {"a", "b", "c", "d", "e"}) five.push_back(text(key, "v"));
    const auto all = fst::driver::perms(five);
    ASSERT_EQ(all.size(), 120u);
    EXPECT_EQ(all.front(), (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(all.back(), (std::vector<std::size_t>{4, 3, 2, 1, 0}));
}

TEST(FstDriver, PermuteWritesEveryCandidateInOrder) {
    struct Case {
        const char* name;
        std::vector<Field> fields;
        std::vector<std::string> candidates;
    };
    const Case cases[] = {
        {"three fields",
         {text("a", "1"), text("b", "2"), text("c", "3")},
         {"a: \"1\" b: \"2\" c: \"3\" ", "a: \"1\" c: \"3\" b: \"2\" ", "b: \"2\" a: \"1\" c: \"3\" ",
          "b: \"2\" c: \"3\" a: \"1\" ", "c: \"3\" a: \"1\" b: \"2\" ", "c: \"3\" b: \"2\" a: \"1\" "}},
        {"a token of two fields",
         {list("tokens", {list("money", {text("currency", "$"), text("integer", "5")})})},
         {" tokens {  money { currency: \"$\" integer: \"5\"  }  } ",
          " tokens {  money { integer: \"5\" currency: \"$\"  }  } "}},
        {"the order marker keeps its list as given",
         {text("b", "2"), marker(), text("a", "1")},
         {"b: \"2\" preserve_order: true a: \"1\" "}},
        {"a marker in the nested list only",
         {list("n", {text("x", "1"), text("y", "2"), marker()}), text("k", "v")},
         {" n { x: \"1\" y: \"2\" preserve_order: true  } k: \"v\" ",
          "k: \"v\"  n { x: \"1\" y: \"2\" preserve_order: true  } "}},
        {"an empty list", {}, {""}},
    };
    for (const Case& c : cases) EXPECT_EQ(fst::driver::permute(c.fields), c.candidates) << c.name;

    std::vector<Field> five;
    for (const char* key : {"a", "b", "c", "d", "e"}) five.push_back(text(key, "v"));
    EXPECT_EQ(fst::driver::permute(five).size(), 120u);
    five.push_back(marker());
    EXPECT_EQ(fst::driver::permute(five).size(), 1u);
}

TEST(FstDriver, PunctuationRepairFollowsTheInputsSpacing) {
    struct Case {
        const char* input;
        const char* text;
        const char* repaired;
    };
    const Case cases[] = {
        {"call (now)", "call ( now )", "call (now)"},
        {"a,b", "a , b", "a,b"},
        {"Hi, there", "Hi ,there", "Hi, there"},
        // The input has two full stops, the text one: only a match whose neighbour agrees is
        // repaired, and the first input stop is skipped.
        {"a.b c.d", "a b c. d", "a b c.d"},
        {"a. b c.d", "a b c. d", "a b c. d"},
        // Only U+0020 is a space; where the text has a space and the input another white space
        // character, the input's character is kept.
        {"a\t,b", "a ,b", "a\t,b"},
        {"a,\u00A0b", "a,b", "a,b"},
        {"Hello.\nWorld.", "Hello. World.", "Hello.\nWorld."},
        {"one,\ttwo", "one , two", "one,\ttwo"},
        {"(\u3000x)", "( x )", "(\u3000x)"},
        {"end.\r\nNext", "end. Next", "end.\r\nNext"}, {"a \t(b)", "a (b)", "a \t(b)"},
        // Backquote pairs stand for a double quote when the text has none.
        {"x ``y`` z", "x \" y \" z", "x \"y\" z"},
        {"no marks", "no  marks", "no  marks"},
        {"", "", ""},
        {"a,b", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fst::post_process_punct(c.input, c.text), c.repaired) << c.input << " | " << c.text;
    }
}

TEST(FstDriver, RunsTheFixtureGrammars) {
    const auto classify = fst_fixture("classify");
    const auto verbalize = fst_fixture("verbalize");
    const auto post = fst_fixture("post");
    const auto reject = fst_fixture("reject");
    struct Case {
        const char* name;
        const fst::Grammar* classify;
        const fst::Grammar* post;
        const char* separator;
        const char* input;
        const char* output;
    };
    const Case cases[] = {
        {"a rejected text comes back byte for byte", reject.get(), nullptr, " ", "  Hi ,  x\t", "  Hi ,  x\t"},
        {"a space before a comma goes", classify.get(), nullptr, " ", "Hi, there", "Hi, there"},
        {"a token no candidate verbalizes keeps its text", classify.get(), nullptr, " ", "a x b", "a x b"},
        {"no separator for Japanese and Chinese", classify.get(), nullptr, "", "a x b", "axb"},
        {"the post-processing output replaces the text", classify.get(), post.get(), " ", "a x b", "a and b"},
        {"a rejecting post-processing grammar keeps the text", classify.get(), reject.get(), " ", "a x b", "a x b"},
        {"fields in another order than the verbalizer's", classify.get(), nullptr, " ", "p q", "pq"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fst::driver::normalize(*c.classify, *verbalize, c.post, c.input, c.separator), c.output) << c.name;
    }
}

TEST(FstLanguages, EnglishNumbersAreSaidInWords) {
    struct Case {
        const char* input;
        const char* spoken;
    };
    const Case cases[] = {
        {"I have 3 cats and 120 dogs", "I have three cats and one hundred and twenty dogs"},
        {"Wait 5, then go.", "Wait five, then go."},
        // Counts of any length are numbers; a leading zero makes a code, said digit by digit.
        {"0, 7, 10 and 1005; 20000 or 999999", "zero, seven, ten and one thousand five; twenty thousand or "
                                               "nine hundred ninety nine thousand nine hundred and ninety nine"},
        // Seven digits or more in groups are a telephone number, zero said "oh".
        {"0 7 10 1005", "oh, seven, one oh, one oh oh five"},
        {"007 12,345 -42", "zero zero seven twelve thousand three hundred and forty five minus forty two"},
        {"Ready? 3?! 4:", "Ready? three?! four:"},
        // The text's own white space comes back as it was.
        {"  spaced \t out\n", "  spaced \t out\n"},
        {"x \u00A0", "x \u00A0"},  // a no-break space is a word of its own
        {"caf\u00E9 2 \u00A0x", "caf\u00E9 two \u00A0x"},
        {"", ""},
        {" \t ", " \t "},
    };
    for (const Case& c : cases) EXPECT_EQ(taken(textnorm_tn_fst(c.input, "en")), c.spoken) << c.input;
}

// The driver finds a token's written text between the closing brace of the token before and its
// own: no token's text there is empty (but the full stop that a token reading its own full stop
// at the end of the text writes again), and a word kept as written is that word.
TEST(FstLanguages, EveryClassifyGrammarClosesEachTokenAfterItsText) {
    struct Case {
        fst::LazyGrammar& classify;
        const char* input;
    };
    const Case cases[] = {
        {fst::en::CLASSIFY, "On 21st May 2100 it cost $1,299.99 at 3:05 PM (see Dr. Smith), e.g. 555-123-4567."},
        {fst::en::CLASSIFY, "  Chapter IV: 3 1/2 cups, 50% off, 6 ft 2 in and 3 p.m."},
        {fst::de::CLASSIFY, "Am 5. März 2024 um 14:30 Uhr kostet es 12,50 €."},
        {fst::es::CLASSIFY, "El 5 de marzo de 2024 cuesta 12,50 €, el 1.º de mayo."},
        {fst::fr::CLASSIFY, "Le 5 mars 2024 à 14h30, j'ai payé 12,50 €."},
        {fst::hi::CLASSIFY, "मेरे पास 3 बिल्लियाँ हैं और ₹500 हैं।"},
        {fst::ja::CLASSIFY, "2024年3月5日14:30に500円払いました。"},
        {fst::zh::CLASSIFY, "2024年3月5日14:30，我付了12.5元。"},
    };
    for (const Case& c : cases) {
        const std::string_view input = c.input;
        const auto tagged = fst::engine::run(c.classify.get(), input);
        ASSERT_TRUE(tagged) << c.input;
        std::vector<std::size_t> braces;
        const std::vector<Field> tokens = fst::TagParser(tagged->text).fields(braces);
        ASSERT_EQ(braces.size(), tokens.size());
        std::size_t read = 0;
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            ASSERT_GT(braces[i], 0u) << c.input;
            ASSERT_LE(braces[i], tagged->closings.size()) << c.input;
            const std::size_t end = tagged->closings[braces[i] - 1];
            ASSERT_GE(end, read) << c.input << " token " << i;
            const std::string_view span = daxel::Text::trimmingWhiteSpace(input.substr(read, end - read));
            const auto& fields = std::get<std::vector<Field>>(tokens[i].val);
            const auto* name = fields.size() == 1 ? std::get_if<std::string>(&fields[0].val) : nullptr;
            const bool word = name != nullptr && fields[0].key == "name";
            if (word && span.empty() && *name == "." && i + 1 == tokens.size()) continue;
            EXPECT_FALSE(span.empty()) << c.input << ": token " << i << " " << ::testing::PrintToString(tokens[i]);
            // A word written as it stands ("Dr." is tagged "doctor").
            if (word && input.find(*name) != std::string_view::npos) { EXPECT_EQ(span, *name) << c.input; }
            read = end;
        }
        EXPECT_EQ(daxel::Text::trimmingWhiteSpace(input.substr(read)), "") << c.input << ": text after the last token";
    }
}

TEST(FstLanguages, TheSixteenEmbeddedGrammarsLoadUnderTheirNames) {
    const char* const names[] = {
        "de_classify.fst", "de_verbalize.fst", "en_classify.fst", "en_postprocess.fst",
        "en_verbalize.fst", "es_classify.fst", "es_verbalize.fst", "fr_classify.fst",
        "fr_verbalize.fst", "hi_classify.fst", "hi_postprocess.fst", "hi_verbalize.fst",
        "ja_classify.fst", "ja_verbalize.fst", "zh_classify.fst", "zh_verbalize.fst",
    };
    const auto grammars = fst::embedded_grammars();
    ASSERT_EQ(grammars.size(), std::size(names));
    for (std::size_t i = 0; i < grammars.size(); ++i) {
        const fst::EmbeddedGrammar& grammar = *grammars[i];
        EXPECT_EQ(grammar.name, names[i]);
        // The gzip header: magic, deflate, the FNAME flag, and the name after the ten fixed bytes.
        const std::string_view bytes = grammar.bytes();
        ASSERT_GT(bytes.size(), 10u) << names[i];
        EXPECT_EQ(bytes.substr(0, 3), std::string_view("\x1F\x8B\x08", 3)) << names[i];
        ASSERT_NE(bytes[3] & 0x08, 0) << names[i];
        ASSERT_EQ(bytes[3] & 0x04, 0) << names[i];  // no extra field before the name
        EXPECT_EQ(std::string(bytes.substr(10).data()), names[i]);
        EXPECT_NE(fst::load_gz(bytes), nullptr) << names[i];
    }
}

// The tests below need a process in which no grammar is loaded yet: each check runs in a fresh one.
TEST(FstLanguagesDeathTest, ALanguagesFirstCallLoadsAllItsGrammarsOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* language;
        std::vector<fst::LazyGrammar*> grammars;
        const char* text;
    };
    const Case cases[] = {
        {"fr", {&fst::fr::CLASSIFY, &fst::fr::VERBALIZE}, "Il a 3 chats"},
        {"hi", {&fst::hi::CLASSIFY, &fst::hi::VERBALIZE, &fst::hi::POST}, "3 billiyan"},
        {"en", {&fst::en::CLASSIFY, &fst::en::VERBALIZE, &fst::en::POST}, "3 cats"},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                bool ok = fst::lazy_grammar_loads() == 0;
                ok = ok && taken(textnorm_tn_fst(c.text, c.language)).has_value();
                ok = ok && fst::lazy_grammar_loads() == c.grammars.size();
                for (fst::LazyGrammar* grammar : c.grammars) ok = ok && grammar->loaded();
                ok = ok && taken(textnorm_tn_fst("again", c.language)) == "again";
                ok = ok && fst::lazy_grammar_loads() == c.grammars.size();
                std::cerr << (ok ? "loaded once" : "unexpected loads") << std::endl;
                std::exit(ok ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "loaded once")
            << c.language;
    }
}

TEST(FstLanguagesDeathTest, EightFirstGermanCallsShareOneLoad) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atomic<bool> go{false};
            std::atomic<int> unchanged{0};
            std::vector<std::thread> threads;
            for (int i = 0; i < 8; ++i) {
                threads.emplace_back([&] {
                    while (!go.load()) std::this_thread::yield();
                    if (taken(textnorm_tn_fst("Ich habe 3 Katzen", "de")) == "Ich habe drei Katzen") ++unchanged;  // counts the calls that read it right
                });
            }
            go = true;
            for (auto& thread : threads) thread.join();
            const bool ok = unchanged == 8 && fst::lazy_grammar_loads() == 2 && fst::de::CLASSIFY.loaded() &&
                            fst::de::VERBALIZE.loaded();
            std::cerr << (ok ? "loaded once" : "unexpected loads") << std::endl;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "loaded once");
}

}  // namespace
