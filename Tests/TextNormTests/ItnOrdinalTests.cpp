#include "TextNormTests/ItnTesting.hpp"
#include "itn/en/Classes.hpp"

namespace {

using namespace textnorm::itn::en;
using textnorm::testing::expectTable;
using textnorm::testing::none;

TEST(ItnOrdinal, WritesDigitsWithTheirSuffix) {
    expectTable({
        {"first", "1st"}, {"Second", "2nd"}, {"third", "3rd"}, {"fourth", "4th"}, {"zeroth", "0th"},
        {"eleventh", "11th"}, {"twelfth", "12th"}, {"thirteenth", "13th"}, {"hundredth", "100th"},
        {"twenty first", "21st"}, {"twenty second", "22nd"}, {"ninety ninth", "99th"},
        {"one hundred eleventh", "111th"}, {"one hundred twelfth", "112th"}, {"one hundred thirteenth", "113th"},
        {"one hundred and first", "101st"}, {"a hundred and third", "103rd"}, {"one thousand first", "1001st"},
        {"two thousandth", "2000th"}, {"one hundred thousandth", "100000th"}, {"twenty one hundredth", "2100th"},
        {"three millionth", "3000000th"}, {"twenty zeroth", "20th"}, {"TWENTY THIRD", "23rd"},
        {"twenty twentieth", none}, {"twenty eleventh", none}, {"thirty tenth", none},
        {"first place", none}, {"banana first", none}, {"", none}, {"twenty", none},
    }, ordinal::parse);
}

TEST(ItnOrdinal, NumbersBeyondSixtyFourBitsAreDeclined) {
    expectTable({
        {"twenty quintillion first", none},          // the number before the ordinal is beyond 64 bits
        {"nine quintillion billionth", none},        // the product is beyond 64 bits
        {"nine quintillion first", "9000000000000000001st"},
    }, ordinal::parse);
}

}  // namespace
