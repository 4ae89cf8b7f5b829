#include "TextNormTests/ItnTesting.hpp"
#include "itn/en/Classes.hpp"

namespace {

using namespace textnorm::itn::en;
using textnorm::testing::expectTable;
using textnorm::testing::none;

TEST(ItnDecimal, ReadsPointDecimals) {
    expectTable({
        {"one point five", "1.5"}, {"zero point two five", "0.25"}, {"point five", ".5"},
        {"minus one point five", "-1.5"}, {"negative point five", "-.5"}, {"one point oh five", "1.05"},
        {"one point twenty five", "1.205"}, {"three point one four", "3.14"}, {"One Point Five", "1.5"},
        {"one point", none}, {"one point five point two", none}, {"five", none}, {"point", none},
        {"banana point five", none}, {"one point banana", none},
    }, decimal::parse);
}

TEST(ItnDecimal, KeepsTheScaleWordAsSpoken) {
    expectTable({
        {"five million", "5 million"}, {"two point five billion", "2.5 billion"}, {"Five Million", "5 Million"},
        {"Three Trillion", "3 Trillion"}, {"one point five million", "1.5 million"},
        // a whole number of thousands is left to the cardinal class ("ten thousand" is 10000)
        {"two thousand", none}, {"one point five thousand", "1.5 thousand"},
        {"  five   BILLION ", "5 BILLION"},
        {"a million", none}, {"million", none}, {"banana million", none},
        // the scale word is the end of the input by characters, whatever lower-casing does to lengths
        {"five \xC4\xB0 million", none},
    }, decimal::parse);
}

TEST(ItnDecimal, NumbersBeyondSixtyFourBitsAreDeclined) {
    expectTable({
        {"twenty quintillion million", none},
        {"twenty quintillion point five", none},
        {"nine quintillion million", "9000000000000000000 million"},
    }, decimal::parse);
}

TEST(ItnFraction, WritesNumeratorAndDenominator) {
    expectTable({
        {"one half", "1/2"}, {"three quarters", "3/4"}, {"one quarter", "1/4"}, {"five eighths", "5/8"},
        {"seven hundredths", "7/100"}, {"two thirds", "2/3"}, {"one thirds", "1/3"}, {"one third", "1/3"},
        {"three halves", "3/2"}, {"twenty one fortieths", "21/40"}, {"nine millionths", "9/1000000"},
        {"One Fifth", "1/5"},
        {"one hundredth", none}, {"a half", none}, {"zero thirds", none}, {"three halfs", none},
        {"two third", none}, {"two seconds", none}, {"thirds", none}, {"banana thirds", none},
    }, fraction::parse);
}

}  // namespace
