#include "TextNormTests/ItnTesting.hpp"
#include "itn/en/Classes.hpp"

namespace {

using namespace textnorm::itn::en;
using textnorm::testing::expectTable;
using textnorm::testing::none;

TEST(ItnWhitelist, ReplacesFixedPhrases) {
    expectTable({
        {"r t x", "RTX"}, {" R T X ", "RTX"}, {"the r t x card", none}, {"p c i e x eight", "PCIe x8"},
        {"cat five e", "CAT5e"}, {"c u d n n", "cuDNN"},
        {"s and p five hundred index", "S&P 500 index"}, {"l g a eleven fifty socket", "LGA 1150 socket"},
        {"Saint Louis", "St. Louis"}, {"doctor and mister", "dr. and mr."}, {"Doctor Smith", "Dr. Smith"},
        {"For example this", "E.g. this"}, {"seven eleven", "7-eleven"}, {"Seven Eleven", "7-eleven"},
        {"misses jones", "mrs. jones"}, {"doctoral", "dr.al"}, {"saintly", "st.ly"},
        // only the first occurrence of each phrase
        {"doctor doctor", "dr. doctor"},
        {"hello", none}, {"", none},
        // places are found by characters: a longer lower-case form before the phrase moves nothing
        {"\xC4\xB0stanbul doctor", "\xC4\xB0stanbul dr."},
        {"\xE1\xBA\x9E doctor", "\xE1\xBA\x9E dr."},
    }, whitelist::parse);
}

TEST(ItnPunctuation, NamesOfMarks) {
    expectTable({
        {"period", "."}, {"ellipsis", "..."}, {"back slash", "\\"}, {"  Comma  ", ","}, {"Question Mark", "?"},
        {"double quote", "\""}, {"at sign", "@"}, {"pipe", "|"}, {"slash", "/"}, {"forward slash", "/"},
        {"right brace", "}"}, {"exclamation point", "!"},
        {"commas", none}, {"a comma", none}, {"", none},
    }, punctuation::parse);
}

TEST(ItnWord, LettersBeforeANumberAndNumbersBeforeAMark) {
    expectTable({
        {"b two", "b2"}, {"A B C five", "ABC5"}, {"x hundred", "x100"},
        {"bb two", none}, {"b oh", none}, {"one two", none},
        {"forty two!", "42 !"}, {"twenty one,", "21 ,"}, {"five.", "5 ."}, {"zero.", "zero ."},
        {"hello.", none}, {".", none}, {"", none},
        {"b twenty quintillion", none}, {"\xC3\xA9 two", none},
    }, word::parse);
}

}  // namespace
