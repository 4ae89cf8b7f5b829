#include "TextNormTests/ItnTesting.hpp"
#include "itn/en/Classes.hpp"

namespace {

using namespace textnorm::itn::en;
using textnorm::testing::expectTable;
using textnorm::testing::none;

TEST(ItnTelephone, GroupsDigitsByTheirCount) {
    expectTable({
        {"nine one one", "911"}, {"five five five one two three four", "555-1234"},
        {"five five five one two three four five six seven", "555-123-4567"},
        {"one five five five one two three four five six seven", "1 555-123-4567"},
        {"one two three four five six seven eight nine zero one two", "123 4567 8 9012"},
        {"five five five one two", "555-12"}, {"five five five one two three four five", "555-12345"},
        {"plus four four two zero seven nine four six zero nine five eight", "+44 207-946-0958"},
        {"plus one five five five one two three four five six seven", "+15 551-234567"},
        {"plus forty four two zero seven nine four six zero nine five eight", "+44 207-946-0958"},
        {"plus twenty one five five five", "+21 555"}, {"plus two", none}, {"plus call one two", none},
        {"two", none}, {"one two", none}, {"one double two three", "122-3"}, {"triple five", "555"},
        // words before the number stay; a word among its digits makes it no telephone number
        {"call one two three", "call 123"}, {"call me at five five five one two three four", "call me at 555-1234"},
        {"five five five and one two three four", none}, {"the war ended in nineteen forty five", none},
        {"one eight hundred five five five", none}, {"one two, three", none}, {"one point two three", none},
        {"hello world", none}, {"", none},
    }, telephone::parse);
}

TEST(ItnTelephone, DottedNumbersAndSocialSecurityNumbers) {
    expectTable({
        {"one nine two dot one six eight dot one dot one", "192.168.1.1"}, {"one dot five", "1.5"},
        {"ten ten dot one", "20.1"}, {"one dot banana", none},
        {"ssn one two three four five six seven eight nine", "ssn is 123-45-6789"},
        // exactly nine digits: with more or fewer the class takes nothing, so no digit said is lost
        {"ssn one two three four five six seven eight nine zero", none},
        {"ssn one two three four five six seven eight nine zero one", none},
        {"ssn one two three four five six seven eight", none},
        {"my ssn is one two three four five six seven eight nine", "my ssn is 123-45-6789"},
        {"My SSN is one two three four five six seven eight nine", "my SSN is 123-45-6789"},
        // the keyword is copied by characters: a longer lower-case form before it moves nothing
        {"\xC4\xB0 SSN one two three four five six seven eight nine", "i\xCC\x87 SSN is 123-45-6789"},
        {"\xE1\xBA\x9E SsN one two three four five six seven eight nine", "\xC3\x9F SsN is 123-45-6789"},
        // words said around the number stay as said; a plain word among its digits makes it none
        {"SSN is one two three four five six seven eight nine thanks", "SSN is 123-45-6789 thanks"},
        {"ssn one two three four five six seven eight nine Thanks A Lot", "ssn is 123-45-6789 Thanks A Lot"},
        {"ssn is one two three four five thanks six seven eight nine", none},
        {"ssn is one two three four five six seven eight nine thanks one", none},
        {"the IP is one two three dot four five six dot seven eight nine", "the IP is 123.456.789"},
        {"version one dot two dot three Thanks", "version 1.2.3 Thanks"},
        {"one two dot three hello four", none}, {"dot one two", none}, {"one two dot", none},
    }, telephone::parse);
}

TEST(ItnTelephone, LetterAndNumberCodes) {
    expectTable({
        {"r t x four zero nine zero", "RTX 4090"}, {"one nine two zero x one zero eight zero", "1920x1080"},
        {"model a twenty", "model a 20"}, {"u s b three", "USB 3"}, {"u s b", none}, {"g t x nineteen eighty", "GTX 1980"},
        {"r t x twenty eighty", "RTX 2080"}, {"a b forty two", "ab 42"}, {"H D M I two", "HDMI 2"},
        {"o two", none},
        // a number never joins the word before it
        {"i have two apples and one orange", "i have 2 apples and 1 orange"},
        {"meet me at two thirty p m", "meet me at 230 pm"}, {"take the a train", none},
    }, telephone::parse);
}

TEST(ItnTelephone, WordTables) {
    EXPECT_EQ(telephone::word_to_digit("oh"), '0');
    EXPECT_EQ(telephone::word_to_digit("ten"), std::nullopt);
    EXPECT_TRUE(telephone::is_teen_word("ten"));
    EXPECT_FALSE(telephone::is_teen_word("twenty"));
    EXPECT_TRUE(telephone::is_tens_word("ninety"));
    EXPECT_TRUE(telephone::should_uppercase_abbrev("hdmi"));
    EXPECT_FALSE(telephone::should_uppercase_abbrev("HDMI"));
    EXPECT_EQ(telephone::parse_digit_sequence_with_double("banana"), std::nullopt);
    EXPECT_EQ(telephone::parse_phone_number("plus four four"), std::nullopt);  // nothing after the code
    expectTable({
        {"one double two three", "1223"}, {"triple five", "555"}, {"twenty three four", "234"},
        {"double twenty", "2020"}, {"call one two three", "123"}, {"triple", none}, {"double", none},
        {"double banana five", "5"}, {"twenty twenty", "40"},
    }, telephone::parse_digit_sequence_with_double);
}

TEST(ItnElectronic, WritesAddresses) {
    expectTable({
        {"john dot smith at mail dot box", "john.smith@mail.box"},
        {"John Dot Smith at Mail dot Box", "John.Smith@Mail.Box"},
        {"j o h n at mail dot com", "j0hn@mail.com"}, {"b o b at o dot com", "b0b@o.com"},
        {"john underscore smith at g mail dot com", "john_smith@gmail.com"},
        {"h t t p s colon slash slash docs dot site dot org", "https://docs.site.org"},
        {"http colon slash slash site dot org slash page", "http://site.org/page"},
        {"w w w dot shop dot net", "www.shop.net"}, {"w w w. shop dot net", "www.shop.net"},
        {"w w w . shop dot net", "www.shop.net"}, {"g mail dot com", "gmail.com"},
        // only the word before "dot" spells the name; the words before it stay
        {"my site dot org is great", "my site.org is great"}, {"a b c dot net", "abc.net"},
        {"site dot com is down", "site.com is down"}, {"J smith dot com", "jsmith.com"}, {"J dot com", "J.com"},
        {"x1 dot com", none}, {"site dot x1 com", none}, {"a dot on the map", none},
        {"my email is john dot smith at example dot com", "my email is john.smith@example.com"},
        {"write to support at help dot example dot com", "write to support@help.example.com"},
        {"go to docs dot site dot org now", "go to docs.site.org now"},
        {"go to h t t p s colon slash slash docs dot site dot org now", "go to https://docs.site.org now"},
        {"the site is w w w dot shop dot net", "the site is www.shop.net"},
        {"meet at noon", none}, {"hello world", none}, {"", none},
        {"\xC4\xB0 at mail dot com", "\xC4\xB0@mail.com"},
    }, electronic::parse);
    EXPECT_EQ(electronic::parse_domain_part_with_case(""), "");
}

}  // namespace
