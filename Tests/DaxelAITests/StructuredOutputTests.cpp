#include "DaxelAI/Providers/JSONOutputParser.hpp"
#include "DaxelAI/Transport/StructuredSchemaEncoding.hpp"
#include "DaxelCore/Support/CodingError.hpp"
#include "DaxelCore/Support/DaxelError.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace daxel {
namespace {

std::string written(const JSONValue& value, std::optional<std::vector<std::string>> keyOrder = std::nullopt) {
    std::string out;
    StructuredSchemaEncoding::write(value, keyOrder, out);
    return out;
}

TEST(StructuredSchemaEncoding, PropertiesFollowTheRequiredList) {
    struct Case {
        const char* name;
        const char* schema;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"required first, the rest alphabetically",
         R"({"type":"object","required":["b","a"],"properties":{"a":{"type":"string"},"b":{"type":"number"},"c":{"type":"boolean"}},"additionalProperties":false})",
         R"({"additionalProperties":false,"properties":{"b":{"type":"number"},"a":{"type":"string"},"c":{"type":"boolean"}},"required":["b","a"],"type":"object"})"},
        {"required that is not an array", R"({"required":"b","properties":{"b":1,"a":2}})", R"({"properties":{"a":2,"b":1},"required":"b"})"},
        {"required with numbers only", R"({"required":[2,1],"properties":{"b":1,"a":2}})", R"({"properties":{"a":2,"b":1},"required":[2,1]})"},
        {"a required name without a property is skipped", R"({"required":["z","b"],"properties":{"b":1,"a":2}})",
         R"({"properties":{"b":1,"a":2},"required":["z","b"]})"},
        {"a name required twice is written once", R"({"required":["b","b"],"properties":{"b":1,"a":2}})",
         R"({"properties":{"b":1,"a":2},"required":["b","b"]})"},
        {"objects in arrays sort their keys", R"({"anyOf":[{"type":"string","minLength":1},{"b":1,"a":2}]})",
         R"({"anyOf":[{"minLength":1,"type":"string"},{"a":2,"b":1}]})"},
        {"nested object schemas follow their own required",
         R"({"required":["outer"],"properties":{"outer":{"type":"object","required":["y","x"],"properties":{"x":{},"y":{}}},"alpha":{}}})",
         R"({"properties":{"outer":{"properties":{"y":{},"x":{}},"required":["y","x"],"type":"object"},"alpha":{}},"required":["outer"]})"},
        {"a property named properties is only ordered as properties",
         R"({"required":["properties","a"],"properties":{"a":{},"properties":{"required":["k"],"properties":{"m":{},"k":{}}}}})",
         R"({"properties":{"properties":{"properties":{"k":{},"m":{}},"required":["k"]},"a":{}},"required":["properties","a"]})"},
        {"scalars and slashes", R"({"pattern":"^a/b$","n":5,"h":0.5,"big":1e20,"t":true,"z":null})",
         R"({"big":1e+20,"h":0.5,"n":5,"pattern":"^a/b$","t":true,"z":null})"},
        {"escapes", R"({"d":"quote \" backslash \\ tab \t nl \n é"})", R"({"d":"quote \" backslash \\ tab \t nl \n é"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(written(JSONValue::parse(c.schema)), c.expected) << c.name;
}

TEST(StructuredSchemaEncoding, TopLevelKeyOrderAndFailures) {
    EXPECT_EQ(written(JSONValue::parse(R"({"c":1,"a":2,"b":3})"), std::vector<std::string>{"b", "x", "c"}), R"({"b":3,"c":1,"a":2})");
    EXPECT_EQ(written(JSONValue::parse(R"({"c":1,"a":2})"), std::vector<std::string>{}), R"({"a":2,"c":1})");
    EXPECT_EQ(written(JSONValue::parse("[]")), "[]");
    EXPECT_EQ(written(JSONValue("text")), "\"text\"");
    std::string out;
    EXPECT_THROW(StructuredSchemaEncoding::write(JSONValue::object({{"x", std::numeric_limits<double>::infinity()}}), std::nullopt, out),
                 CodingError);
}

struct BodyWithSchema {
    std::string model;
    JSONValue responseFormat;
    bool operator==(const BodyWithSchema&) const = default;
};
DAXEL_RECORD(BodyWithSchema, model, responseFormat)

TEST(StructuredSchemaEncoding, EncodePlacesTheSchemaWhereThePlaceholderStood) {
    const std::string placeholder = "daxel-structured-schema-3F2504E0-4F89-11D3-9A0C-0305E82C3301";
    const BodyWithSchema body{"gpt/x", JSONValue::object({{"type", "json_schema"}, {"schema", placeholder}})};
    const JSONValue schema = JSONValue::parse(R"({"required":["b","a"],"properties":{"a":{},"b":{}},"type":"object"})");

    EXPECT_EQ(StructuredSchemaEncoding::encode(body, placeholder, schema),
              R"({"model":"gpt/x","responseFormat":{"schema":{"properties":{"b":{},"a":{}},"required":["b","a"],"type":"object"},"type":"json_schema"}})");

    for (const BodyWithSchema& bad : {BodyWithSchema{"m", JSONValue::object({{"a", placeholder}, {"b", placeholder}})},
                                      BodyWithSchema{"m", JSONValue("something else")}}) {
        try {
            StructuredSchemaEncoding::encode(bad, placeholder, schema);
            ADD_FAILURE();
        } catch (const DaxelError& e) {
            EXPECT_EQ(e, DaxelError::invalidInput("Could not place the output schema in the request."));
        }
    }
}

TEST(JSONOutputParser, FindsTheObjectInTheReply) {
    struct Case {
        const char* name;
        std::string text;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"blanks and line breaks around", " \n\t{\"a\": 1}\n\n", R"({"a":1})"},
        {"a fenced block after prose", "Here you are:\n```json\n{\"a\":2}\n```", R"({"a":2})"},
        {"a fence without a tag", "```\n{\"a\":3}\n```\nDone.", R"({"a":3})"},
        {"an object inside prose on one line", "The answer is {\"a\": {\"b\": 4}} as asked.", R"({"a":{"b":4}})"},
        {"a fence with the object on its own line", "```json {\"a\":5}```", R"({"a":5})"},
        {"the fence holds no object, the braces do", "```json\nnot json\n``` then {\"a\":6}", R"({"a":6})"},
    };
    for (const auto& c : cases) EXPECT_EQ(JSONOutputParser::parseObject(c.text), JSONValue::parse(c.expected)) << c.name;
}

TEST(JSONOutputParser, FailsWithWhatItGot) {
    struct Case {
        const char* name;
        std::string text;
        std::string detail;
    };
    const std::vector<Case> cases = {
        {"an array", "[1,2]", "Expected a JSON object but got 5 characters of non-JSON text."},
        {"empty", "", "Expected a JSON object but got an empty reply."},
        {"blank", " \n\t\r\n ", "Expected a JSON object but got an empty reply."},
        {"the only } before the only {", "} oops {", "Expected a JSON object but got 8 characters of non-JSON text."},
        {"a string", "\"text\"", "Expected a JSON object but got 6 characters of non-JSON text."},
        {"characters, not bytes", "caf\xC3\xA9 \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "Expected a JSON object but got 6 characters of non-JSON text."},
    };
    for (const auto& c : cases) {
        try {
            JSONOutputParser::parseObject(c.text);
            ADD_FAILURE() << c.name;
        } catch (const DaxelError& e) {
            EXPECT_EQ(e, DaxelError::invalidModelOutput(c.detail)) << c.name;
            EXPECT_EQ(e.errorDescription(), "The model returned unusable output: " + c.detail) << c.name;
        }
    }
}

TEST(JSONOutputParser, FencedBody) {
    EXPECT_EQ(JSONOutputParser::fencedBody("a\n```json\n{ }\n```"), "{ }\n");
    EXPECT_EQ(JSONOutputParser::fencedBody("```json\r\n{}\r\n```"), "{}\r\n");
    EXPECT_EQ(JSONOutputParser::fencedBody("no fence"), std::nullopt);
    EXPECT_EQ(JSONOutputParser::fencedBody("```json {}```"), std::nullopt);
    EXPECT_EQ(JSONOutputParser::fencedBody("```json\n{} never closed"), std::nullopt);
}

}  // namespace
}  // namespace daxel
