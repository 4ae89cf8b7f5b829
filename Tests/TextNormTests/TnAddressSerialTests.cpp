#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TextNormTests/TextNormTesting.hpp"
#include "tn/en/Classes.hpp"

namespace textnorm::tn::en {
namespace {

using textnorm::testing::Pair;
using textnorm::testing::taken;

TEST(TnAddress, ReadsStreetAddresses) {
    const Pair cases[] = {
        {"123 Main St", "one twenty three Main Street"},
        {"1600 Pennsylvania Ave", "sixteen hundred Pennsylvania Avenue"},
        {"1905 Oak Dr", "nineteen zero five Oak Drive"},
        {"305 Elm Ln", "three zero five Elm Lane"},
        {"2005 Elm Rd", "two thousand five Elm Road"},
        {"123 N Main St", "one twenty three North Main Street"},
        {"123 n Main St", "one twenty three n Main Street"},
        {"221 5th Ave, New York, NY 10001",
         "two twenty one fifth Avenue, New York, New York one zero zero zero one"},
        {"123 NE Main St, Omaha, NE 68102",
         "one twenty three Northeast Main Street, Omaha, Nebraska six eight one zero two"},
        {"123 Main ST, Springfield IL 62704",
         "one twenty three Main Street, Springfield Illinois six two seven zero four"},
        {"9 Milky Way", "nine Milky Way"},
        {"123 Main St, Apt 4", "one twenty three Main Street, Apt 4"},
        {"10 Downing St,London", "ten Downing Street, London"},
        {"123 Main Street", std::nullopt},
        {"123 Main", std::nullopt},
        {"123 Main St NW", std::nullopt},
        {"123 St Marks Pl", std::nullopt},
        {"123 Main, St", std::nullopt},
        {"12B Main St", std::nullopt},
        // A street named without a house number is a street after a name, a saint after a word
        // that begins a phrase; the full stop of an abbreviated type is the type's.
        {"Main St", "Main Street"},
        {"Main St.", "Main Street"},
        {"The St", std::nullopt},
        {"MAIN St", std::nullopt},
        {"Main Ave", std::nullopt},
        {"123 Main St.", "one twenty three Main Street"},
        {"123 Main Street.", std::nullopt},
        {"123 N", std::nullopt},
        {"4294967296 Main St", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(address::parse(c.written), c.spoken) << '"' << c.written << '"';
}

TEST(TnSerial, ReadsCodes) {
    const Pair cases[] = {
        {"RTX-4090", "RTX-four thousand ninety"},
        {"B2B", "B two B"},
        {"MP3", "MP three"},
        {"F16", "F sixteen"},
        {"F100", "F one hundred"},
        {"A380", "A three eight zero"},
        {"A1B22C333", "A one B twenty two C three three three"},
        {"XJ-220", "XJ-two hundred twenty"},
        {"ABC-12345", "ABC-one two three four five"},
        {"ABC-0123", "ABC-zero one two three"},
        {"B-52", "B-fifty two"},
        {"R2-D2", "R two-D two"},
        {"5/s", "five per S"},
        {"10/a", "ten per A"},
        {"#1", "number one"}, {"#12", "number twelve"}, {"#1a", "hash one a"},
        {"4x4", "four x four"},
        {"A--1", "A--one"},
        {"\u20AC5x", "euro five x"},
        {"CO2", std::nullopt},
        {"A1", std::nullopt},
        {"ABC2", std::nullopt},
        {"ABC", std::nullopt},
        {"AB_12", std::nullopt},
        {"3.5", std::nullopt},
        {"AB 12", std::nullopt},
        {"A10000000000000000000", std::nullopt},
        {"99999999999999999999/s", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(serial::parse(c.written), c.spoken) << '"' << c.written << '"';
}

TEST(TnAddressSerial, OnlyTheSpanReadingAsksThem) {
    EXPECT_EQ(taken(textnorm_tn_normalize_sentence("221 5th Ave, New York, NY 10001")),
              "two twenty one fifth Avenue, New York, New York one zero zero zero one");
    EXPECT_EQ(taken(textnorm_tn_normalize_sentence("I bought an RTX-4090 today")),
              "I bought an RTX-four thousand ninety today");
    // The phrase reading has neither class: a lone code stays as written.
    EXPECT_EQ(taken(textnorm_tn_normalize("B2B")), "B2B");
}

}  // namespace
}  // namespace textnorm::tn::en
