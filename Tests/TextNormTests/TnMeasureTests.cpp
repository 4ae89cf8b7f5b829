#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TextNormTests/TextNormTesting.hpp"
#include "tn/en/Classes.hpp"

namespace textnorm::tn::en {
namespace {

using textnorm::testing::Pair;
using textnorm::testing::taken;

TEST(TnMeasure, ReadsNumbersWithUnits) {
    const Pair cases[] = {
        {"5 km", "five kilometers"},
        {"5km", "five kilometers"},
        {"1 km", "one kilometer"},
        {"-1 km", "minus one kilometer"},
        {"1.5 kg", "one point five kilograms"},
        {"3.5 kg", "three point five kilograms"},
        {"1.0 kg", "one point zero kilograms"},
        {".5 kg", "zero point five kilograms"},
        {"120 km/h", "one hundred and twenty kilometers per hour"},
        {"120 kmh", "one hundred and twenty kilometers per hour"},
        {"-5 \u00B0C", "minus five degrees Celsius"},
        {"25\u00B0C", "twenty five degrees Celsius"},
        {"50%", "fifty percent"},
        {"50 %", "fifty percent"},
        {"3 sq ft", "three square feet"},
        {"3 sq m", "three square meters"},
        {"2 GB", "two gigabytes"},
        {"1,000 m", "one thousand meters"},
        {"5 m", "five meters"},
        {"5 s", "five seconds"},
        {"5 h", "five hours"},
        {"5 C", "five degrees Celsius"},
        {"1 lbs", "one pound"},
        {"2 lb", "two pounds"},
        {"1.0 lb", "one point zero pounds"},
        {"30 psi", "thirty p s i"},
        {"5 million km", "five million kilometers"},
        {"5 Million km", "five million kilometers"},
        {"1995 s", "one thousand nine hundred and ninety five seconds"},
        {"6.1-inch", "six point one inch"},
        {"2.5x", "two point five x"},
        {"2.5X", "two point five x"},
        {"10x20 m2", "ten by twenty square meters"},
        {"3X4 ft2", "three by four square feet"},
        {"100 mg/ml", "one hundred milligrams per milliliter"},
        {"5 mg/ml", "five milligrams per milliliter"},
        {"5/kg", "five per kilogram"},
        {"60/min", "sixty per minute"},
        {"1,999,999,999,999,999,999,999 m",
         "nineteen hundred ninety nine quintillion nine hundred ninety nine quadrillion nine hundred ninety nine "
         "trillion nine hundred ninety nine billion nine hundred ninety nine million nine hundred ninety nine "
         "thousand nine hundred and ninety nine meters"},
        // The "and" reading cannot say 2 × 10^21 or more: declined, never read past the word lists.
        {"2,000,000,000,000,000,000,000 m", std::nullopt},
        {"2000000000000000000000x3 m2", std::nullopt},
        {"2000000000000000000000/kg", std::nullopt},
        {"5m", std::nullopt},
        {"1990 s", std::nullopt},
        {"5 kilometers", std::nullopt},
        {"km", std::nullopt},
        {"5 KM", std::nullopt},
        {"1.2.3 km", std::nullopt},
        {"+5 km", std::nullopt},
        {"6-inch", std::nullopt},
        {"10 x 20 m2", std::nullopt},
        {"5 m/xyz", std::nullopt},
        {"5", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(measure::parse(c.written), c.spoken) << '"' << c.written << '"';
}

TEST(TnMeasure, SentencesThroughTheFlatInterface) {
    EXPECT_EQ(taken(textnorm_tn_normalize_sentence("Drive at 120 km/h for 3.5 kg")),
              "Drive at one hundred and twenty kilometers per hour for three point five kilograms");
    EXPECT_EQ(taken(textnorm_tn_normalize("10x20 m2")), "ten by twenty square meters");
}

}  // namespace
}  // namespace textnorm::tn::en
