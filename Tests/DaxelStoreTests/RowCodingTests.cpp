#include <gtest/gtest.h>

#include "DaxelCore/Models/Memory/Node.hpp"
#include "DaxelCore/Models/Memory/SourceRecord.hpp"
#include "DaxelStore/Database/RowCoding.hpp"
#include "StoreTestSupport.hpp"

namespace daxel {
namespace {

using testing::captureDaxelError;

TEST(RowCoding, JSONColumnsAreSortedCompactAndStable) {
    std::map<std::string, std::string> dict = {{"b", "2"}, {"a", "1/2"}};
    EXPECT_EQ(JSONColumn::encode(dict), R"({"a":"1\/2","b":"2"})");
    EXPECT_EQ(JSONColumn::encode(dict), JSONColumn::encode(std::map<std::string, std::string>(dict)));
    ProvenanceHeader header{ProvenanceOrigin::llmExtraction, "extractor/1", Date(12.5)};
    EXPECT_EQ(JSONColumn::encode(header), R"({"origin":"llm_extraction","producer":"extractor\/1","recordedAt":12.5})");
    EXPECT_EQ(JSONColumn::decode<ProvenanceHeader>(JSONColumn::encode(header)), header);
    // The column defaults decode to empty values.
    EXPECT_TRUE((JSONColumn::decode<std::map<std::string, std::string>>("{}").empty()));
    EXPECT_TRUE(JSONColumn::decode<std::vector<std::string>>("[]").empty());
    auto ids = std::vector<TypedID<SourceRecord>>{TypedID<SourceRecord>("s1"), TypedID<SourceRecord>("s2")};
    EXPECT_EQ(JSONColumn::encode(ids), R"(["s1","s2"])");
    EXPECT_EQ(JSONColumn::decode<std::vector<TypedID<SourceRecord>>>(R"(["s1","s2"])"), ids);
}

TEST(RowCoding, BrokenColumnsFailWithTheirTypeName) {
    struct Case {
        std::function<void()> decode;
        std::string prefix;
    } cases[] = {
        {[] { JSONColumn::decode<ProvenanceHeader>(""); }, "Corrupt JSON column for ProvenanceHeader: "},
        {[] { JSONColumn::decode<ProvenanceHeader>(R"({"origin":"imported","producer":"x","recordedAt":1})"); },
         "Corrupt JSON column for ProvenanceHeader: "},
        {[] { JSONColumn::decode<ProvenanceHeader>(R"({"origin":"capture","producer":"x"})"); },
         "Corrupt JSON column for ProvenanceHeader: "},
        {[] { JSONColumn::decode<std::map<std::string, std::string>>(R"({"a":1})"); },
         "Corrupt JSON column for Dictionary<String, String>: "},
        {[] { JSONColumn::decode<std::vector<std::string>>("{"); }, "Corrupt JSON column for Array<String>: "},
    };
    for (const auto& c : cases) {
        DaxelError e = captureDaxelError(c.decode);
        ASSERT_TRUE(e.is<DaxelError::Storage>());
        EXPECT_EQ(e.as<DaxelError::Storage>()->message.rfind(c.prefix, 0), 0u) << e.what();
    }
    EXPECT_EQ(captureDaxelError([] { JSONColumn::checkedUTF8("\"\xff\""); }),
              DaxelError::storage("JSON encoding produced invalid UTF-8."));
}

TEST(RowCoding, StoredEnumerationTexts) {
    EXPECT_EQ(decodeRaw<NodeKind>("style_profile"), NodeKind::styleProfile);
    EXPECT_EQ(decodeRaw<SourceKind>("import"), SourceKind::importFile);
    EXPECT_EQ(captureDaxelError([] { decodeRaw<NodeKind>("Person"); }),
              DaxelError::storage("Unknown NodeKind value 'Person' in the database."));
    EXPECT_EQ(captureDaxelError([] { decodeRaw<ExtractionState>(""); }),
              DaxelError::storage("Unknown ExtractionState value '' in the database."));
}

TEST(RowCoding, LikePatternEscapesItsThreeSpecialCharacters) {
    EXPECT_EQ(LikePattern::escape(R"(50% of a_b\c)"), R"(50\% of a\_b\\c)");
    EXPECT_EQ(LikePattern::escape("plain text é"), "plain text é");
}

TEST(RowCoding, HostNormalizer) {
    struct Case {
        std::optional<std::string> url;
        std::optional<std::string> host;
    } cases[] = {
        {"https://user@WWW.Example.COM:8443/path?q=1", "example.com"},
        {"https://www.www.example.com/", "www.example.com"},
        {"http://wwwexample.com", "wwwexample.com"},
        {"https://docs.example.org", "docs.example.org"},
        {"file:///Users/me/notes.txt", std::nullopt},
        {"not a url at all", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(HostNormalizer::host(c.url), c.host) << c.url.value_or("<none>");
}

TEST(RowCoding, DatesKeepMillisecondsAndReadShorterForms) {
    Date d = Date::fromUnixSeconds(1700000000.123456);
    DatabaseValue v(d);
    ASSERT_TRUE(std::holds_alternative<std::string>(v.storage()));
    const std::string text = std::get<std::string>(v.storage());
    EXPECT_EQ(text, "2023-11-14 22:13:20.123");
    EXPECT_EQ(parseDatabaseDate(text), Date::fromUnixSeconds(1700000000.123));
    struct Case {
        const char* text;
        std::optional<double> unix;
    } cases[] = {
        {"2023-11-14", 1699920000},
        {"2023-11-14 22:13", 1700000000 - 20},
        {"2023-11-14T22:13:20", 1700000000},
        {"2023-11-14 22:13:20.5", 1700000000.5},
        {"2023-11-14 22:13:20.1239", 1700000000.124},
        {"2023-02-30", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = parseDatabaseDate(c.text);
        if (c.unix) {
            ASSERT_TRUE(got) << c.text;
            EXPECT_DOUBLE_EQ(got->unixSeconds(), *c.unix) << c.text;
        } else {
            EXPECT_FALSE(got) << c.text;
        }
    }
    // A number in a date column is seconds since 1970.
    DatabaseQueue db(":memory:", DatabaseConfiguration{});
    auto read = db.read([](Database& c) {
        return c.fetchAll("SELECT 1700000000.5 AS d, '2023-11-14' AS e", {},
                          [](const Row& r) { return std::make_pair(r.date("d"), r.date("e")); });
    });
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].first, Date::fromUnixSeconds(1700000000.5));
    EXPECT_EQ(read[0].second, Date::fromUnixSeconds(1699920000));
}

TEST(RowCoding, RowReadsRefuseToInventValues) {
    DatabaseQueue db(":memory:", DatabaseConfiguration{});
    db.read([](Database& c) {
        c.forEachRow("SELECT NULL AS n, 'x' AS t, 'nope' AS d, 7 AS i", {}, [](const Row& r) {
            EXPECT_THROW(r.text("n"), RowDecodingError);
            EXPECT_THROW(r.int64("n"), RowDecodingError);
            EXPECT_THROW(r.int64("t"), RowDecodingError);
            EXPECT_THROW(r.date("d"), RowDecodingError);
            EXPECT_THROW(r.text("missing"), RowDecodingError);
            EXPECT_EQ(r.optionalText("n"), std::nullopt);
            EXPECT_EQ(r.int64("i"), 7);
            EXPECT_TRUE(r.boolean("i"));
        });
    });
    DaxelError e = captureDaxelError([&] {
        mappingStoreErrors([&] {
            db.read([](Database& c) { c.forEachRow("SELECT NULL AS d", {}, [](const Row& r) { (void)r.date("d"); }); });
        });
    });
    EXPECT_EQ(e, DaxelError::storage("Could not read a date from column \"d\": found NULL."));
}

}  // namespace
}  // namespace daxel
