#include <gtest/gtest.h>

#include "DaxelStore/Search/FTSQuery.hpp"
#include "DaxelStore/Search/FilterSQL.hpp"

namespace daxel {
namespace {

using Terms = std::vector<std::string>;

TEST(FTSQuery, Tokens) {
    struct Case {
        std::string text;
        Terms terms;
    } cases[] = {
        {"", {}},
        {"?!, ... —", {}},
        {"Apple apple APPLE pie", {"apple", "pie"}},
        {"don't snake_case A+B", {"don", "t", "snake", "case", "a", "b"}},
        {"Café über", {"café", "über"}},
        {"Meeting notes, Q3-review!", {"meeting", "notes", "q3", "review"}},
        {"東京 タワー 2024年", {"東京", "タワー", "2024年"}},
        {"smile😀face", {"smile", "face"}},
    };
    for (const auto& c : cases) EXPECT_EQ(FTSQuery::tokens(c.text), c.terms) << c.text;

    std::string thirty;
    for (int i = 0; i < 30; ++i) thirty += "w" + std::string(1, static_cast<char>('a' + i % 26)) + std::to_string(i) + " ";
    auto t = FTSQuery::tokens(thirty);
    ASSERT_EQ(t.size(), 24u);
    EXPECT_EQ(t.front(), "wa0");
    EXPECT_EQ(t.back(), "wx23");

    std::string longWord(100, 'x');
    EXPECT_EQ(FTSQuery::tokens(longWord), Terms{std::string(64, 'x')});
    EXPECT_EQ(FTSQuery::tokens(std::string(64, 'Y') + "a " + std::string(64, 'y') + "b"), Terms{std::string(64, 'y')});
    // Characters, not bytes: 64 accented letters survive whole.
    std::string accented;
    for (int i = 0; i < 70; ++i) accented += "é";
    auto at = FTSQuery::tokens(accented);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_EQ(at[0].size(), 64u * 2);
}

TEST(FTSQuery, Expressions) {
    struct Case {
        std::string text;
        std::optional<std::string> all, any;
    } cases[] = {
        {"", std::nullopt, std::nullopt},
        {"...", std::nullopt, std::nullopt},
        {"Meeting notes, Q3-review!", R"("meeting" "notes" "q3" "review"*)", R"("meeting" OR "notes" OR "q3" OR "review")"},
        {"x", R"("x")", std::nullopt},
        {"launch", R"("launch"*)", std::nullopt},
        {"what is the plan for launch", R"("what" "is" "the" "plan" "for" "launch"*)", R"("plan" OR "launch")"},
        {"what is the plan", R"("what" "is" "the" "plan"*)", R"("plan")"},
        {"the and", R"("the" "and"*)", R"("the" OR "and")"},
        {"near OR NOT", R"("near" "or" "not"*)", R"("near" OR "not")"},
        {"é x", R"("é" "x")", R"("é" OR "x")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FTSQuery::allTerms(c.text, true), c.all) << c.text;
        EXPECT_EQ(FTSQuery::anyTerms(c.text), c.any) << c.text;
    }
    EXPECT_EQ(FTSQuery::allTerms("launch dat", false), R"("launch" "dat")");
    EXPECT_EQ(FTSQuery::stopwords().size(), 58u);
}

std::vector<std::string> texts(const StatementArguments& args) {
    std::vector<std::string> out;
    for (const auto& a : args) {
        if (auto* s = std::get_if<std::string>(&a.storage())) out.push_back(*s);
        else out.push_back("<other>");
    }
    return out;
}

TEST(FilterSQL, MemoriesWithLayersAndHosts) {
    SearchFilters f;
    f.layers = std::set<MemoryLayer>{MemoryLayer::inferred, MemoryLayer::extracted};
    f.urlHosts = std::set<std::string>{"WWW.Example.com", "example.com"};
    auto m = FilterSQL::memories("m", f);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->clauses.size(), 3u);
    EXPECT_EQ(m->clauses[0], "m.status = 'active'");
    EXPECT_EQ(m->clauses[1], "m.layer IN (?,?)");
    EXPECT_EQ(m->clauses[2],
              "EXISTS (SELECT 1 FROM evidence_refs er JOIN source_records es ON es.id = er.source_id\n"
              "        WHERE er.owner_type = 'memory' AND er.owner_id = m.id AND "
              "(es.url_host = ? OR es.url_host LIKE ? ESCAPE '\\'))");
    EXPECT_EQ(texts(m->arguments), (std::vector<std::string>{"extracted", "inferred", "example.com", "%.example.com"}));
}

TEST(FilterSQL, HostsAreNormalisedAndEscapedInThePatternOnly) {
    SearchFilters f;
    f.urlHosts = std::set<std::string>{"my_host%.org"};
    auto s = FilterSQL::sources("s", f);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->clauses, (std::vector<std::string>{"(s.url_host = ? OR s.url_host LIKE ? ESCAPE '\\')"}));
    EXPECT_EQ(texts(s->arguments), (std::vector<std::string>{"my_host%.org", "%.my\\_host\\%.org"}));
}

TEST(FilterSQL, WhatExcludesAKind) {
    auto with = [](auto change) {
        SearchFilters f = SearchFilters::unfiltered();
        change(f);
        return std::array<bool, 3>{FilterSQL::sources("s", f).has_value(), FilterSQL::memories("m", f).has_value(),
                                   FilterSQL::nodes("n", f).has_value()};
    };
    using R = std::array<bool, 3>;
    EXPECT_EQ(with([](SearchFilters&) {}), (R{true, true, true}));
    EXPECT_EQ(with([](SearchFilters& f) { f.appBundleIDs = std::set<std::string>{}; }), (R{false, false, false}));
    EXPECT_EQ(with([](SearchFilters& f) { f.urlHosts = std::set<std::string>{}; }), (R{false, false, false}));
    EXPECT_EQ(with([](SearchFilters& f) { f.layers = std::set<MemoryLayer>{MemoryLayer::extracted}; }),
              (R{false, true, true}));
    EXPECT_EQ(with([](SearchFilters& f) { f.layers = std::set<MemoryLayer>{}; }), (R{false, false, false}));
    EXPECT_EQ(with([](SearchFilters& f) { f.nodeKinds = std::set<NodeKind>{}; }), (R{true, false, false}));
}

TEST(FilterSQL, UnrestrictedFiltersAddNothing) {
    SearchFilters f = SearchFilters::unfiltered();
    f.includeInactiveMemories = true;
    for (const auto& built : {FilterSQL::sources("s", f), FilterSQL::memories("m", f), FilterSQL::nodes("n", f)}) {
        ASSERT_TRUE(built);
        EXPECT_TRUE(built->clauses.empty());
        EXPECT_TRUE(built->arguments.empty());
        EXPECT_EQ(built->andClauses(), "");
    }
}

TEST(FilterSQL, TimeKindsAndApplications) {
    SearchFilters f = SearchFilters::unfiltered();
    f.capturedWithin = DateInterval{Date(0), 60};
    f.nodeKinds = std::set<NodeKind>{NodeKind::project, NodeKind::person};
    f.appBundleIDs = std::set<std::string>{"com.b", "com.a"};
    auto s = FilterSQL::sources("s", f);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->clauses,
              (std::vector<std::string>{"s.last_seen_at >= ? AND s.captured_at <= ?", "s.app_bundle_id IN (?,?)"}));
    EXPECT_EQ(texts(s->arguments), (std::vector<std::string>{"2001-01-01 00:00:00.000", "2001-01-01 00:01:00.000",
                                                             "com.a", "com.b"}));
    auto n = FilterSQL::nodes("n", f);
    ASSERT_TRUE(n);
    ASSERT_EQ(n->clauses.size(), 3u);
    EXPECT_EQ(n->clauses[0], "n.kind IN (?,?)");
    EXPECT_EQ(n->clauses[1], "n.updated_at BETWEEN ? AND ?");
    EXPECT_EQ(n->clauses[2].rfind("EXISTS (SELECT 1 FROM evidence_refs er", 0), 0u);
    EXPECT_EQ(texts(n->arguments)[0], "person");
    auto m = FilterSQL::memories("m", f);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->clauses[1],
              "EXISTS (SELECT 1 FROM memory_subjects ms JOIN nodes sn ON sn.id = ms.node_id\n"
              "        WHERE ms.memory_id = m.id AND sn.kind IN (?,?))");
    EXPECT_EQ(m->clauses[2], "COALESCE(m.occurred_at, m.created_at) BETWEEN ? AND ?");
}

}  // namespace
}  // namespace daxel
