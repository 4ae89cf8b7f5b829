#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Pretokenizer.hpp"
#include "lib/SentenceNormalizer.hpp"

namespace textnorm {
namespace {

// A pretoken's text, written "_text" when a space stood before it.
std::vector<std::string> shown(const std::vector<Pretoken>& pretokens) {
    std::vector<std::string> out;
    for (const auto& p : pretokens) out.push_back((p.separator.empty() ? "" : "_") + p.text);
    return out;
}

TEST(Pretokenizer, SplitsWordsIntoEdgePunctuationAndCorePieces) {
    struct Case {
        const char* text;
        std::vector<std::string> pretokens;
    };
    const Case cases[] = {
        {"(twenty-five),", {"(", "twenty-five", ")", ","}},
        {"don't", {"don", "'", "t"}},
        {"well-known", {"well-known"}},
        {"Hello!world", {"Hello", "!", "world"}},
        {"a\u2013b", {"a", "\u2013", "b"}},
        {"x\u00A7y", {"x", "\u00A7", "y"}},
        {"(a)b", {"(", "a", ")", "b"}},
        {"[a]{b}", {"[", "a", "]", "{", "b", "}"}},
        {"!!a!!", {"!", "!", "a", "!", "!"}},
        {"a!b!", {"a", "!", "b", "!"}},
        {"'tis rock'n'roll", {"'", "tis", "_rock", "'", "n", "'", "roll"}},
        // A word of edge punctuation only is all single characters, inner ones included.
        {"...", {".", ".", "."}},
        {"\"(\"", {"\"", "(", "\""}},
        {"`quoted`", {"`", "quoted", "`"}},
        // Characters that only split at the edges stay inside the core.
        {"a.b,c:d;e\"f`g", {"a.b,c:d;e\"f`g"}},
        // An apostrophe at the edge is not edge punctuation but still splits the core.
        {"dogs'.", {"dogs", "'", "."}},
        {"\u00A7\u00A7", {"\u00A7", "\u00A7"}},
    };
    for (const auto& c : cases) EXPECT_EQ(shown(pretokenize(c.text)), c.pretokens) << c.text;
}

TEST(Pretokenizer, WordsAreSeparatedByAnyWhiteSpaceRunAndOnlyTheFirstHasNoSeparator) {
    struct Case {
        const char* text;
        std::vector<std::string> pretokens;
    };
    const Case cases[] = {
        {"one two", {"one", "_two"}},
        {"one \t\r\n two", {"one", "_two"}},
        {"a\u00A0b\u3000c\u2028d\u0085e", {"a", "_b", "_c", "_d", "_e"}},
        {"(one) (two)", {"(", "one", ")", "_(", "two", ")"}},
        // Split by code points: a combining mark after a space starts the next word.
        {"a \u0301b", {"a", "_\u0301b"}},
        // Zero-width space is no White_Space.
        {"a\u200Bb", {"a\u200Bb"}},
        {"x", {"x"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(shown(pretokenize(c.text)), c.pretokens) << c.text;
}

TEST(Detokenizer, RebuildsTheTextWithASpaceOnlyAfterAClosingCharacterBeforeALetterOrDigit) {
    struct Case {
        const char* text;
        const char* rebuilt;
        const char* spoken = nullptr;  // what spoken-form normalisation gives, where it reads something
    };
    const Case cases[] = {
        {"Hello!world", "Hello! world"},
        {"(a)b", "(a) b"},
        {"a\u2013b", "a\u2013 b"},
        {"a?b a]b a}b x)1", "a? b a] b a} b x) 1", "a? b a] b a} b x) one"},
        {"don't", "don't"},
        {"well-known", "well-known"},
        // Not a closing character, or not an ASCII letter or digit after it.
        {"a(b a[b a{b a\u00A7b", "a(b a[b a{b a\u00A7b", "a(b a[b a{b a section b"},
        {"x)\u00E9 x)- x)(", "x)\u00E9 x)- x)("},
        {"(twenty-five),", "(twenty-five),"},
        {"  alpha \t beta\n\ngamma  ", "alpha beta gamma"},
        {"end.) Next", "end.) Next"},
        {"", ""},
        {" \t\r\n\u3000", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalize_sentence_with({}, c.text, 16, {}), c.rebuilt) << c.text;
        EXPECT_EQ(normalize_sentence_inner(c.text, 16, false, false), c.rebuilt) << c.text;
        EXPECT_EQ(tn_normalize_sentence_with_max_span(c.text, 16), c.spoken ? c.spoken : c.rebuilt) << c.text;
    }
}

TEST(Detokenizer, PushesOnePieceAtATime) {
    struct Case {
        const char* output;
        std::string_view separator;
        const char* piece;
        const char* result;
    };
    const Case cases[] = {
        {"a", kSpaceSeparator, "b", "a b"},
        {"a", "", "b", "ab"},
        {"a!", "", "b", "a! b"},
        {"a!", kSpaceSeparator, "b", "a! b"},
        {"a!", "", "!", "a!!"},
        {"", "", "b", "b"},
        {"a\u2013", "", "7", "a\u2013 7"},
        // Only the last character counts, not the last byte of another character.
        {"a\u2014", "", "b", "a\u2014b"},
    };
    for (const auto& c : cases) {
        std::string output = c.output;
        push_detokenized(output, c.separator, c.piece);
        EXPECT_EQ(output, c.result) << c.output << " + " << c.piece;
    }
}

}  // namespace
}  // namespace textnorm
