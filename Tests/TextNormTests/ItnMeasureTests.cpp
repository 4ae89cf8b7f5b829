#include <set>

#include "TextNormTests/ItnTesting.hpp"
#include "itn/en/Classes.hpp"

namespace {

using namespace textnorm::itn::en;
using textnorm::testing::expectTable;
using textnorm::testing::none;

TEST(ItnMeasure, WritesNumberAndSymbol) {
    expectTable({
        {"five kilograms", "5 kg"}, {"Five Kilograms", "5 kg"}, {"minus five degrees celsius", "-5 \u00B0C"},
        {"sixty miles per hour", "60 mph"}, {"minus five miles per hour", "-5 mph"},
        {"five kilometers per hour", "5 km/h"}, {"five meters per second", "5 m/s"},
        {"ten gigabits per second", "10 gbps"}, {"five kilo watt hours", "5 kWh"}, {"five watt hours", "5 Wh"},
        {"two hours", "2 h"}, {"two point five kilometers", "2.5 km"}, {"three point five kilograms", "3.5 kg"},
        {"a hundred meters", "100 m"}, {"fifty percent", "50 %"}, {"five megawatts", "5 mW"},
        {"two gigawatts", "2 gW"}, {"five megahertz", "5 mhz"}, {"two peta bytes", "2 pb"},
        {"three mega siemens", "3 ms"}, {"nine volts", "9 v"}, {"five micrometers", "5 \u03BCm"},
        {"seventy degrees fahrenheit", "70 \u00B0F"}, {"five c c", "5 cc"}, {"one point five million watts", "1.5 million W"},
        {"point five liters", ".5 l"},
        {"five square feet", "5 sq ft"}, {"three square miles", "3 sq mi"}, {"two square kilometers", "2 km\u00B2"},
        {"two cubic meters", "2 m\u00B3"}, {"two cubic centimeters", "2 cm\u00B3"}, {"two square bananas", none},
        {"five per square meter", "5 /m\u00B2"}, {"five per cubic meter", "5 /m\u00B3"},
        {"five hundred kilograms force per square centimeter", "500 kgf/cm\u00B2"},
        {"five kilograms per liter", "5 kg/l"}, {"five kilograms per banana", none},
        {"kilograms", none}, {"five", none}, {"five bananas", none}, {"", none},
        {"twenty quintillion meters", none}, {"minus minus five meters", none},
    }, measure::parse);
}

TEST(ItnMeasure, UnitSymbolsSpokenAlone) {
    expectTable({
        {"hour", "h"}, {"hours", "h"}, {"meters", "m"}, {"meter", "m"}, {"second", "s"}, {"minutes", "min"},
        {"litre", "l"}, {"deci meter", "dm"}, {" kilogram ", "kg"}, {"kilograms force", "kgf"},
        {"miles per hour", "mph"}, {"banana", none}, {"", none},
    }, measure::get_unit_symbol);
}

TEST(ItnMeasure, TheUnitTableHasNinetyDistinctEndingsInOrder) {
    const auto table = measure::get_unit_mappings();
    ASSERT_EQ(table.size(), 90u);
    EXPECT_EQ(table.front(), (std::pair<std::string, std::string>{" kilo watt hours", "kWh"}));
    EXPECT_EQ(table.back(), (std::pair<std::string, std::string>{" percent", "%"}));
    std::set<std::string> endings;
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].first.front(), ' ') << table[i].first;
        EXPECT_TRUE(endings.insert(table[i].first).second) << table[i].first;
        // an ending is never hidden behind an earlier one that it ends with
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(table[i].first.ends_with(table[j].first)) << table[i].first << " after " << table[j].first;
    }
}

TEST(ItnMeasure, NumberAndUnit) {
    EXPECT_EQ(measure::parse_number_and_unit("minus two point five meters"), (std::pair<std::string, std::string>{"-2.5", "m"}));
    EXPECT_EQ(measure::parse_number_and_unit("five square feet"), (std::pair<std::string, std::string>{"5", "sq ft"}));
    EXPECT_EQ(measure::parse_number_and_unit("five"), std::nullopt);
}

}  // namespace
