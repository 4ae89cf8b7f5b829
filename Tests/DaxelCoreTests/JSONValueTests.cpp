#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "DaxelCore/Support/CodingError.hpp"
#include "DaxelCore/Support/JSONValue.hpp"

using daxel::CodingError;
using daxel::JSONValue;

TEST(JSONValue, ParsesNestedDocumentAndWritesIntegralNumbersWithoutFraction) {
    JSONValue v = JSONValue::parse(R"({"a": [1, 2.5, "x", true, null], "b": {}})");
    ASSERT_TRUE(v.isObject());
    const auto* a = v.find("a")->arrayValue();
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->size(), 5u);
    EXPECT_EQ((*a)[0], JSONValue(1));
    EXPECT_EQ((*a)[1], JSONValue(2.5));
    EXPECT_EQ((*a)[2], JSONValue("x"));
    EXPECT_EQ((*a)[3], JSONValue(true));
    EXPECT_TRUE((*a)[4].isNull());
    EXPECT_TRUE(v.find("b")->objectValue()->empty());
    EXPECT_EQ(v.serialized(), R"({"a":[1,2.5,"x",true,null],"b":{}})");
}

TEST(JSONValue, ScalarsAtTopLevelAndLiterals) {
    EXPECT_EQ(JSONValue::parse("42"), JSONValue(42));
    EXPECT_EQ(JSONValue::parse("\"hi\""), JSONValue("hi"));
    EXPECT_EQ(JSONValue(3), JSONValue(3.0));
    EXPECT_EQ(JSONValue(0.0), JSONValue(-0.0));
    EXPECT_EQ(std::hash<JSONValue>{}(JSONValue(0.0)), std::hash<JSONValue>{}(JSONValue(-0.0)));
    JSONValue rep = JSONValue::object({{"k", 1}, {"k", 2}});
    EXPECT_EQ(rep.objectValue()->size(), 1u);
    EXPECT_EQ(*rep.find("k"), JSONValue(2));
    // true/false never read as numbers and numbers never as flags
    EXPECT_TRUE(JSONValue::parse("true").isBool());
    EXPECT_TRUE(JSONValue::parse("1").isNumber());
}

TEST(JSONValue, LookupGivesNoneForMissingKeysAndNonObjects) {
    EXPECT_FALSE(JSONValue::array({1, 2})["a"].has_value());
    EXPECT_FALSE(JSONValue("s")["a"].has_value());
    EXPECT_FALSE(JSONValue::object({{"b", 1}})["a"].has_value());
    EXPECT_EQ(JSONValue::object({{"a", 1}})["a"], JSONValue(1));
}

TEST(JSONValue, NaNIsNotEqualToItselfAndCannotBeWritten) {
    JSONValue nan(std::numeric_limits<double>::quiet_NaN());
    EXPECT_NE(nan, nan);
    try {
        (void)nan.serialized();
        FAIL() << "expected invalidValue";
    } catch (const CodingError& e) {
        EXPECT_EQ(e.kind(), CodingError::Kind::invalidValue);
    }
    EXPECT_THROW((void)JSONValue(std::numeric_limits<double>::infinity()).serialized(), CodingError);
}

TEST(JSONValue, MalformedInputFailsAsDataCorrupted) {
    const char* cases[] = {"",          "{",           "[1,]",        "{\"a\":1,}", "01",        "1.",
                           "-",         "tru",         "\"abc",       "\"\\x\"",    "[1] 2",     "{a:1}",
                           "\"\\ud800\"", "\"\\udc00x\"", "\"\x01\"",    "\"\xff\"",   "\"\xc0\xaf\"", "1e400",
                           "NaN",       "// c\n1"};
    // The readers that build nothing check as strictly, inside any member or element too.
    const std::function<void(std::string_view)> readers[] = {
        [](std::string_view text) { (void)JSONValue::parse(text); },
        [](std::string_view text) { (void)JSONValue::parseShallow(text); },
        [](std::string_view text) { JSONValue::forEachMember(text, [](const std::string&, std::string_view) {}); },
        [](std::string_view text) { JSONValue::forEachElement(text, [](std::string_view) {}); },
        [](std::string_view text) {
            if (text.empty()) (void)JSONValue::parse(text);  // an empty element would be an empty array
            JSONValue::forEachMember("{\"a\":[" + std::string(text) + "]}", [](const std::string&, std::string_view) {});
        },
    };
    for (const auto& read : readers) {
        for (const char* c : cases) {
            try {
                read(c);
                ADD_FAILURE() << "read: " << c;
            } catch (const CodingError& e) {
                EXPECT_EQ(e.kind(), CodingError::Kind::dataCorrupted) << c;
            }
        }
        EXPECT_THROW(read(std::string(100000, '[')), CodingError);
    }
}

TEST(JSONValue, MembersAndElementsAreHandedOutAsTheirTextWithoutBuildingThem) {
    std::vector<std::pair<std::string, std::string>> members;
    const auto kind = JSONValue::forEachMember(
        "\xEF\xBB\xBF { \"q\" : \"a\\u00e9\" , \"list\":[1, {\"x\":[]}] ,\"n\":null,\"q\":-1.5e3 } ",
        [&](const std::string& key, std::string_view value) { members.emplace_back(key, value); });
    EXPECT_EQ(kind, JSONValue::Kind::object);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"q", "\"a\\u00e9\""}, {"list", "[1, {\"x\":[]}]"}, {"n", "null"}, {"q", "-1.5e3"}};
    EXPECT_EQ(members, expected);

    std::vector<std::string> elements;
    EXPECT_EQ(JSONValue::forEachElement("[\"\", {}, [0,0], true]", [&](std::string_view e) { elements.emplace_back(e); }),
              JSONValue::Kind::array);
    EXPECT_EQ(elements, (std::vector<std::string>{"\"\"", "{}", "[0,0]", "true"}));

    // Another kind: checked, its kind told, nothing handed out.
    int calls = 0;
    const auto count = [&](const std::string&, std::string_view) { ++calls; };
    EXPECT_EQ(JSONValue::forEachMember("[1,2]", count), JSONValue::Kind::array);
    EXPECT_EQ(JSONValue::forEachMember("\"x\"", count), JSONValue::Kind::string);
    EXPECT_EQ(JSONValue::forEachMember("7", count), JSONValue::Kind::number);
    EXPECT_EQ(JSONValue::forEachElement("{\"a\":1}", [&](std::string_view) { ++calls; }), JSONValue::Kind::object);
    EXPECT_EQ(calls, 0);

    // Arrays and objects read for their kind only; scalars as parse reads them.
    EXPECT_EQ(JSONValue::parseShallow("[0,0,0]"), JSONValue::emptyArray());
    EXPECT_EQ(JSONValue::parseShallow("{\"a\":[1]}"), JSONValue::emptyObject());
    EXPECT_EQ(JSONValue::parseShallow(" \"a\\/b\" "), JSONValue("a/b"));
    EXPECT_EQ(JSONValue::parseShallow("18446744073709551616").serialized(), "18446744073709551616");
}

TEST(JSONValue, StringEscapesReadAndWrite) {
    JSONValue v = JSONValue::parse(R"("a\"b\\c\/d\n\t\u00e9\ud83d\ude00")");
    EXPECT_EQ(*v.stringValue(), "a\"b\\c/d\n\t\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(v.serialized(), R"("a\"b\\c\/d\n\t)" "\xC3\xA9\xF0\x9F\x98\x80\"");
    EXPECT_EQ(v.serialized({false, true, false}), R"("a\"b\\c/d\n\t)" "\xC3\xA9\xF0\x9F\x98\x80\"");
    EXPECT_EQ(JSONValue(std::string("\x01\x1f")).serialized(), "\"\\u0001\\u001f\"");
}

TEST(JSONValue, NumberFormsFollowThePlatformWriter) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {{3.0, "3"},          {-2.0, "-2"},     {0.1, "0.1"},       {2.5, "2.5"},
                 {1e-5, "1e-05"},     {0.0001, "0.0001"}, {123.456, "123.456"}, {-0.0, "0"},
                 {1e20, "1e+20"},     {1.5e-7, "1.5e-07"}, {4503599627370496.5, "4503599627370496"},
                 {1234567.125, "1234567.125"}};
    for (const auto& c : cases) EXPECT_EQ(JSONValue(c.value).serialized(), c.text) << c.value;
}

TEST(JSONValue, LargeIntegersKeepTheirDigits) {
    JSONValue big = JSONValue::parse("9007199254740993");
    EXPECT_EQ(big.serialized(), "9007199254740993");
    EXPECT_EQ(big.int64Value(), 9007199254740993LL);
    EXPECT_EQ(JSONValue(int64_t{-9223372036854775807LL - 1}).serialized(), "-9223372036854775808");
    EXPECT_EQ(JSONValue::parse("1.0").int64Value(), 1);
    EXPECT_FALSE(JSONValue::parse("1.5").int64Value().has_value());
}

TEST(JSONValue, PrettyFormSortsKeysAndIndentsTwoSpaces) {
    JSONValue v = JSONValue::object({{"b", JSONValue::array({1, 2})}, {"a", "x/y"}, {"c", JSONValue::emptyArray()},
                                     {"d", JSONValue::emptyObject()}});
    EXPECT_EQ(v.serialized({true, true, true}),
              "{\n  \"a\" : \"x\\/y\",\n  \"b\" : [\n    1,\n    2\n  ],\n  \"c\" : [\n\n  ],\n  \"d\" : {\n\n  }\n}");
}

TEST(JSONValue, DeepNestingIsRefusedNotOverflowed) {
    std::string deep(100000, '[');
    EXPECT_THROW((void)JSONValue::parse(deep), CodingError);
}

TEST(JSONValue, IntegerLiteralsBeyondSixtyFourBitsAreWrittenBackAsRead) {
    for (const char* text : {"123456789012345678901234567890", "-99999999999999999999", "18446744073709551616"}) {
        JSONValue v = JSONValue::parse(text);
        EXPECT_TRUE(v.isNumber());
        EXPECT_EQ(v.serialized(), text);
        EXPECT_EQ(JSONValue::parse(std::string("[") + text + "]").serialized(), std::string("[") + text + "]");
    }
    // The value itself stays the nearest double: equal to it, and not an exact integer.
    EXPECT_EQ(JSONValue::parse("123456789012345678901234567890"), JSONValue(1.2345678901234568e29));
    EXPECT_FALSE(JSONValue::parse("18446744073709551616").int64Value().has_value());
    // Fractions and exponents keep the platform writer's forms.
    EXPECT_EQ(JSONValue::parse("1.50").serialized(), "1.5");
    EXPECT_EQ(JSONValue::parse("1e2").serialized(), "100");
}
