#include "TextNormTests/ItnTesting.hpp"
#include "itn/en/Classes.hpp"

namespace {

using namespace textnorm::itn::en;
using textnorm::testing::expectTable;
using textnorm::testing::none;

TEST(ItnMoney, WritesDollarsAndCents) {
    expectTable({
        {"one dollars", none}, {"one dollar", "$1"}, {"two dollars", "$2"}, {"a dollar", none},
        {"One Dollar", "$1"}, {"  five dollars ", "$5"},
        {"one hundred dollars", "$100"}, {"two hundred fifty dollars", "$250"}, {"one twenty five dollars", "$125"},
        {"nine ninety nine dollars", "$999"}, {"nine ninety five dollars", "$995"}, {"five fifty dollars", "$550"},
        {"twenty five hundred dollars", "$2500"}, {"fifteen hundred dollars", "$1500"},
        {"five dollars and fifty cents", "$5.50"}, {"seven dollars and five cents", "$7.05"},
        {"one dollar and one cent", "$1.01"}, {"zero dollars and five cents", "$0.05"},
        {"five dollars and zero cents", "$5.00"}, {"twenty united states dollars and five cents", "$20.05"},
        {"five dollars fifty", "$5.50"}, {"five dollars fifty cents", "$5.50"}, {"five dollars and fifty", "$5.50"},
        {"five dollars one hundred", none}, {"five dollars and banana cents", none},
        {"point five dollars", "$.5"}, {"five point oh five dollars", "$5.05"}, {"five point two five dollars", "$5.25"},
        {"five point five dollars", "$5.5"}, {"five point twenty dollars", none},
        {"one cent", "$0.01"}, {"five cents", "$0.05"}, {"fifty cents", "$0.50"}, {"ninety nine cents", "$0.99"},
        {"one hundred cents", "$0.100"}, {"cents", none}, {"dollars", none}, {"five", none}, {"banana dollars", none},
    }, money::parse);
}

TEST(ItnMoney, ScaledAmountsAndOtherCurrencies) {
    expectTable({
        {"five million dollars", "$5 million"}, {"Five Million Dollars", "$5 Million"},
        {"two point five billion dollars", "$2.5 billion"}, {"two point five million dollars", "$2.5 million"},
        {"three billion yen", "\u00A53 billion"}, {"five million won", "\u20A95 million"},
        {"one point five million yuan", "1.5 million yuan"}, {"seven trillion yuan", "7 trillion yuan"},
        {"two point five million yuan", "2.5 million yuan"},
        {"five yen", none}, {"five won", none}, {"five yuan", none}, {"banana million won", none},
        // the scale word is copied by characters: a longer lower-case form before it moves nothing
        {"\xC4\xB0 five MILLION dollars", none},
        {"five MILLION dollars", "$5 MILLION"},
    }, money::parse);
}

TEST(ItnMoney, AmountsBeyondSixtyFourBitsAreDeclined) {
    expectTable({
        {"twenty quintillion dollars", none},
        {"nine quintillion dollars", "$9000000000000000000"},
        {"twenty quintillion cents", none},
        {"ninety quintillion hundred dollars", none},
        {"twenty quintillion million dollars", none},
    }, money::parse);
}

TEST(ItnMoney, AmountReaders) {
    EXPECT_EQ(money::parse_money_number("twenty five hundred"), 2500);
    EXPECT_EQ(money::parse_money_number("five fifty"), 550);
    EXPECT_EQ(money::parse_money_number("one twenty five"), 125);
    EXPECT_EQ(money::parse_money_number("two hundred fifty"), 250);
    EXPECT_EQ(money::parse_money_number("five five"), 55);  // digit words: a digit string
    EXPECT_EQ(money::parse_money_number("twenty quintillion"), std::nullopt);
    EXPECT_EQ(money::parse_decimal_digits("oh five"), "05");
    EXPECT_EQ(money::parse_decimal_digits(""), "");
    EXPECT_EQ(money::parse_decimal_digits("five ten"), std::nullopt);
}

}  // namespace
