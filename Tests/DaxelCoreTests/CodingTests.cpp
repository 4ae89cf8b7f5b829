#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/TypedID.hpp"

namespace daxel {
namespace {

enum class Colour { red, darkBlue };
DAXEL_ENUM(Colour, (red, "red"), (darkBlue, "dark_blue"))

struct Widget {
    std::string name;
    int64_t count = 0;
    std::optional<std::string> note;
    std::vector<Colour> colours;
    Date made;
    bool operator==(const Widget&) const = default;
};
DAXEL_RECORD(Widget, name, count, note, colours, made)

struct Plain {
    static constexpr std::string_view caseName = "plain";
    bool operator==(const Plain&) const = default;
};
DAXEL_RECORD(Plain)
struct Labelled {
    static constexpr std::string_view caseName = "labelled";
    std::string bundleID;
    bool operator==(const Labelled&) const = default;
};
DAXEL_RECORD(Labelled, bundleID)
struct Unlabelled {
    static constexpr std::string_view caseName = "unlabelled";
    std::string value;
    bool operator==(const Unlabelled&) const = default;
};
DAXEL_SINGLE_PAYLOAD(Unlabelled, value)
using Reason = std::variant<Plain, Labelled, Unlabelled>;

TEST(Coding, RecordRoundTripsWithDeclaredKeysAndOmitsAbsentOptionals) {
    Widget w{"w", 3, std::nullopt, {Colour::red, Colour::darkBlue}, Date(10.5)};
    JSONValue j = encodeToJSON(w);
    EXPECT_EQ(j.serialized(), R"({"colours":["red","dark_blue"],"count":3,"made":10.5,"name":"w"})");
    EXPECT_EQ(decodeFromJSON<Widget>(j), w);
    w.note = "n";
    EXPECT_EQ(decodeFromString<Widget>(encodeToString(w)), w);
    EXPECT_EQ(std::hash<Widget>{}(w), std::hash<Widget>{}(decodeFromString<Widget>(encodeToString(w))));
}

TEST(Coding, StrictDecodingTable) {
    struct Case {
        const char* json;
        CodingError::Kind kind;
        const char* path;
    } cases[] = {
        {R"({"count":3,"colours":[],"made":0})", CodingError::Kind::keyNotFound, ""},
        {R"({"name":1,"count":3,"colours":[],"made":0})", CodingError::Kind::typeMismatch, "name"},
        {R"({"name":null,"count":3,"colours":[],"made":0})", CodingError::Kind::valueNotFound, "name"},
        {R"({"name":"a","count":3.5,"colours":[],"made":0})", CodingError::Kind::dataCorrupted, "count"},
        {R"({"name":"a","count":3,"colours":["green"],"made":0})", CodingError::Kind::dataCorrupted, "colours.0"},
        {R"({"name":"a","count":3,"colours":[],"made":0,"note":5})", CodingError::Kind::typeMismatch, "note"},
        {R"([1])", CodingError::Kind::typeMismatch, ""},
    };
    for (const auto& c : cases) {
        try {
            (void)decodeFromString<Widget>(c.json);
            ADD_FAILURE() << c.json;
        } catch (const CodingError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.json;
            EXPECT_EQ(e.pathText(), c.path) << c.json;
        }
    }
    // Unknown keys are ignored, null reads as absent for an optional, integral doubles read as integers.
    Widget w = decodeFromString<Widget>(R"({"name":"a","count":3.0,"colours":[],"made":0,"note":null,"x":1})");
    EXPECT_EQ(w.count, 3);
    EXPECT_FALSE(w.note.has_value());
}

TEST(Coding, PayloadEnumerationsUseOneKey) {
    EXPECT_EQ(encodeToString(Reason{Plain{}}), R"({"plain":{}})");
    EXPECT_EQ(encodeToString(Reason{Labelled{"com.x"}}), R"({"labelled":{"bundleID":"com.x"}})");
    EXPECT_EQ(encodeToString(Reason{Unlabelled{"h"}}), R"({"unlabelled":{"_0":"h"}})");
    for (Reason r : {Reason{Plain{}}, Reason{Labelled{"a"}}, Reason{Unlabelled{"b"}}})
        EXPECT_EQ(decodeFromString<Reason>(encodeToString(r)), r);
    EXPECT_EQ(decodeFromString<Reason>(R"({"plain":{},"other":1})"), Reason{Plain{}});
    for (const char* bad : {R"({})", R"({"plain":{},"labelled":{"bundleID":"a"}})", R"({"nope":{}})"}) {
        try {
            (void)decodeFromString<Reason>(bad);
            ADD_FAILURE() << bad;
        } catch (const CodingError& e) {
            EXPECT_EQ(e.debugDescription(), "Invalid number of keys found, expected one.");
        }
    }
}

TEST(Coding, MapsKeyedByStringsAreObjectsOthersAreFlatArrays) {
    struct Tag {};
    std::map<TypedID<Tag>, int64_t> byID{{TypedID<Tag>("b"), 2}, {TypedID<Tag>("a"), 1}};
    JSONValue j = encodeToJSON(byID);
    EXPECT_EQ(j.serialized(), R"(["a",1,"b",2])");
    EXPECT_EQ((decodeFromJSON<std::map<TypedID<Tag>, int64_t>>(j)), byID);
    EXPECT_THROW((decodeFromString<std::map<TypedID<Tag>, int64_t>>(R"(["a",1,"b"])")), CodingError);

    std::map<std::string, int> byName{{"x", 1}};
    EXPECT_EQ(encodeToString(byName), R"({"x":1})");
    std::map<int, std::string> byInt{{7, "s"}};
    EXPECT_EQ(encodeToString(byInt), R"({"7":"s"})");
    EXPECT_EQ((decodeFromString<std::map<int, std::string>>(R"({"7":"s"})")), byInt);
    std::set<std::string> set{"b", "a"};
    EXPECT_EQ(encodeToString(set), R"(["a","b"])");
}

TEST(Coding, TypedIdentifiersAreBareStrings) {
    struct Node {};
    auto a = TypedID<Node>::make();
    auto b = TypedID<Node>::make();
    EXPECT_NE(a, b);
    EXPECT_TRUE(isUUIDText(a.rawValue));
    for (char ch : a.rawValue) EXPECT_FALSE(ch >= 'A' && ch <= 'F');
    EXPECT_EQ(a.rawValue[14], '4');
    TypedID<Node> abc("ABC");
    EXPECT_EQ(encodeToString(abc), "\"ABC\"");
    EXPECT_EQ(decodeFromString<TypedID<Node>>("\"ABC\""), abc);
    EXPECT_EQ(decodeFromString<TypedID<Node>>("\"\""), TypedID<Node>(""));
    EXPECT_NE(TypedID<Node>("a"), TypedID<Node>("A"));
    EXPECT_THROW(decodeFromString<TypedID<Node>>("1"), CodingError);
    EXPECT_THROW(decodeFromString<TypedID<Node>>("{\"rawValue\":\"a\"}"), CodingError);
}

TEST(Coding, DateStrategies) {
    Date d = Date::fromUnixSeconds(1709647629.75);  // 2024-03-05T14:07:09.750Z
    EXPECT_EQ(encodeToString(d), "731340429.75");
    EXPECT_EQ(encodeToString(d, {DateCodingStrategy::iso8601}), "\"2024-03-05T14:07:09Z\"");
    EXPECT_EQ(encodeToString(d, {DateCodingStrategy::databaseText}), "\"2024-03-05 14:07:09.750\"");
    EXPECT_EQ(decodeFromString<Date>("\"2024-03-05T15:07:09+01:00\"", {DateCodingStrategy::iso8601}),
              Date::fromUnixSeconds(1709647629));
    EXPECT_EQ(decodeFromString<Date>("\"2024-03-05 14:07:09.750\"", {DateCodingStrategy::databaseText}), d);
    for (const char* bad : {"\"2024-03-05\"", "\"2024-02-30T00:00:00Z\"", "\"2024-03-05T14:07:09.5Z\"", "3"})
        EXPECT_THROW(decodeFromString<Date>(bad, {DateCodingStrategy::iso8601}), CodingError) << bad;
}

TEST(Coding, Base64Data) {
    for (std::string s : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
        Data d{std::vector<uint8_t>(s.begin(), s.end())};
        EXPECT_EQ(decodeFromJSON<Data>(encodeToJSON(d)), d);
    }
    EXPECT_EQ(encodeToString(Data{{'f', 'o', 'o', 'b'}}), "\"Zm9vYg==\"");
    EXPECT_THROW(decodeFromString<Data>("\"Zm9v*g==\""), CodingError);
}

}  // namespace
}  // namespace daxel
