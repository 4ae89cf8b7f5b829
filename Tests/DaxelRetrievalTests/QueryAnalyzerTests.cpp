#include <gtest/gtest.h>

#include "DaxelRetrieval/Query/FullTextQueryPlan.hpp"
#include "DaxelRetrieval/Query/QueryAnalyzer.hpp"

namespace daxel {
namespace {

using Strings = std::vector<std::string>;

QueryAnalyzer analyzer(int64_t maxKeywords = 8) {
    return QueryAnalyzer(std::make_shared<const GregorianCalendar>(TimeZone::utc()), maxKeywords);
}

const Date kAnalyzerNow(797896800 + 15 * 3600);

Strings terms(const std::vector<SearchKeyword>& keywords) {
    Strings out;
    for (const auto& k : keywords) out.push_back(k.term);
    return out;
}

TEST(QueryAnalyzer, NamesPhrasesAndKeywordsOfAQuestion) {
    const auto a = analyzer().analyze("What did Sarah Chen say about Project Atlas pricing?", kAnalyzerNow);
    EXPECT_EQ(a.original, "What did Sarah Chen say about Project Atlas pricing?");
    EXPECT_EQ(a.tokens.size(), 9u);
    EXPECT_EQ(a.properNouns, (Strings{"Sarah Chen", "Project Atlas"}));
    EXPECT_EQ(a.requiredNames, (Strings{"Sarah Chen", "Project Atlas"}));
    EXPECT_EQ(a.entityPhrases, (Strings{"sarah chen", "project atlas", "project atlas pricing", "atlas pricing", "sarah",
                                        "chen", "project", "atlas", "pricing"}));
    const std::vector<SearchKeyword> expected{{"project", 1.0, {"projects"}},
                                              {"pricing", 1.0, {"pricings"}},
                                              {"sarah", 1.0, {"sarahs"}},
                                              {"atlas", 1.0, {"atla"}},
                                              {"chen", 1.0, {"chens"}}};
    EXPECT_EQ(a.keywords, expected);
    EXPECT_EQ(a.intent, QueryIntent::recall);
    EXPECT_EQ(a.time, std::nullopt);
    EXPECT_TRUE(a.hasContentTerms());
    EXPECT_EQ(a.semanticText, "What did Sarah Chen say about Project Atlas pricing");
}

TEST(QueryAnalyzer, NamesAndTheirExclusions) {
    struct Case {
        const char* question;
        Strings properNouns, requiredNames;
    } cases[] = {
        {"Dana's notes from Monday", {"Dana"}, {}},
        {"notes from May", {}, {}},
        {"plans for Jan and Mar", {}, {}},
        {"Search Slack for the Q3 plan", {"Slack", "Q3"}, {"Slack", "Q3"}},
        {"Acme pricing versus ACME costs", {"Acme"}, {"ACME"}},
        {"Did Élodie and elodie meet", {"Élodie"}, {"Élodie"}},
        {"the Standup with Decisions and X", {}, {}},
        {"What happened in 2024", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        const auto a = analyzer().analyze(c.question, kAnalyzerNow);
        EXPECT_EQ(a.properNouns, c.properNouns);
        EXPECT_EQ(a.requiredNames, c.requiredNames);
    }
    // Search Slack: no preposition before the name, so no application is mentioned.
    EXPECT_TRUE(analyzer().analyze("Search Slack for the Q3 plan", kAnalyzerNow).apps.empty());
}

TEST(QueryAnalyzer, TimeAndApplicationWordsAreConsumed) {
    const auto a = analyzer().analyze("summary of my call in zoom yesterday", kAnalyzerNow);
    ASSERT_TRUE(a.time.has_value());
    EXPECT_EQ(a.time->phrase, "yesterday");
    EXPECT_EQ(a.apps, (std::vector<AppMention>{{"zoom", {5, 6}}}));
    EXPECT_EQ(terms(a.keywords), (Strings{"summary", "call"}));
    EXPECT_EQ(a.keywords[1].weight, 0.5);
    EXPECT_EQ(a.semanticText, "summary of my call in zoom");
    EXPECT_EQ(a.intent, QueryIntent::meetingSummary);
    EXPECT_EQ(a.entityPhrases, (Strings{"summary", "call"}));
}

TEST(QueryAnalyzer, KeywordChoiceOrderAndLimit) {
    struct Case {
        const char* question;
        int64_t limit;
        Strings keywords;
    } cases[] = {
        {"meeting notes", 1, {"notes"}},  // full weight beats the longer meeting word
        {"meeting notes", 0, {}},
        {"x 7 decisions", 8, {"7"}},
        {"budget budget Budget review", 8, {"budget", "review"}},
        {"what's the deadline for the launch", 8, {"launch"}},
        // A commitment question's state words rank after its content words.
        {"open commitments for the launch", 8, {"launch", "open"}},
        {"open the launch plan", 8, {"launch", "open", "plan"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        EXPECT_EQ(terms(analyzer(c.limit).analyze(c.question, kAnalyzerNow).keywords), c.keywords);
    }
    const auto meetingsOnly = analyzer().analyze("the meeting", kAnalyzerNow);
    EXPECT_FALSE(meetingsOnly.hasContentTerms());
    // Asking for the open commitments asks for the list: no content term, so nothing narrows it.
    for (const char* question : {"What other commitments do I have open?", "Any outstanding promises?"}) {
        const auto list = analyzer().analyze(question, kAnalyzerNow);
        EXPECT_EQ(list.intent, QueryIntent::commitmentLookup) << question;
        EXPECT_FALSE(list.hasContentTerms()) << question;
    }
    EXPECT_TRUE(analyzer().analyze("Can you open the budget?", kAnalyzerNow).hasContentTerms())
        << "outside a commitment question the word counts";
    const auto empty = analyzer().analyze("?!", kAnalyzerNow);
    EXPECT_TRUE(empty.tokens.empty());
    EXPECT_EQ(empty.intent, QueryIntent::recall);
    EXPECT_EQ(empty.semanticText, "");
    EXPECT_FALSE(empty.hasContentTerms());
}

TEST(QueryAnalyzer, PluralAndSingularVariants) {
    struct Case {
        const char* term;
        Strings variants;
    } cases[] = {
        {"companies", {"company"}}, {"classes", {"class"}},     {"boxes", {"box"}},      {"batches", {"batch"}},
        {"wishes", {"wish"}},       {"class", {"classes"}},     {"status", {"statuses"}}, {"analysis", {"analysises"}},
        {"notes", {"note"}},        {"invoices", {"invoice"}},  {"company", {"companies"}}, {"batch", {"batches"}},
        {"inbox", {"inboxes"}},     {"meeting", {"meetings"}},  {"days", {"day"}},        {"monday", {"mondays"}},
        {"day", {}},                {"cat", {}},                {"q3plan", {}},           {"2024", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(QueryAnalyzer::variants(c.term), c.variants) << c.term;
}

TEST(FullTextQueryPlan, CleansTermsAndBoundsTheTermTexts) {
    EXPECT_EQ(FullTextQueryPlan::sanitize("ÉCOLE"), "école");
    EXPECT_EQ(FullTextQueryPlan::sanitize("o'neil-smith"), "oneilsmith");
    EXPECT_EQ(FullTextQueryPlan::sanitize("3.5"), "35");
    EXPECT_EQ(FullTextQueryPlan::sanitize("--"), std::nullopt);
    EXPECT_EQ(FullTextQueryPlan::sanitize("\u0663x*\"\U0001F389"), "x");  // other scripts' digits go
    EXPECT_EQ(FullTextQueryPlan::sanitize(std::string(70, 'a')), std::string(64, 'a'));

    const FullTextQueryPlan worked({{"budget", 1.0, {"budgets"}}, {"review", 1.0, {"reviews"}}, {"call", 0.5, {}}}, 10);
    EXPECT_EQ(worked.combined, "budget review");
    EXPECT_EQ(worked.terms, (std::vector<FullTextQueryPlan::Term>{
                                {0, "budget"}, {1, "review"}, {2, "call"}, {0, "budgets"}, {1, "reviews"}}));

    const FullTextQueryPlan dropped({{"--", 1.0, {}}, {"alpha", 1.0, {"al-phas", "!!"}}}, 10);
    EXPECT_EQ(dropped.keywords, (std::vector<SearchKeyword>{{"alpha", 1.0, {"alphas"}}}));
    EXPECT_EQ(dropped.terms, (std::vector<FullTextQueryPlan::Term>{{0, "alpha"}, {0, "alphas"}}));
    EXPECT_EQ(dropped.combined, std::nullopt);  // one strong keyword

    std::vector<SearchKeyword> eight;
    for (char c = 'a'; c < 'i'; ++c) eight.push_back({std::string(4, c), 1.0, {std::string(5, c), std::string(6, c)}});
    const FullTextQueryPlan bounded(eight, 10);
    ASSERT_EQ(bounded.terms.size(), 10u);
    EXPECT_EQ(bounded.terms[7], (FullTextQueryPlan::Term{7, "hhhh"}));
    EXPECT_EQ(bounded.terms[8], (FullTextQueryPlan::Term{0, "aaaaa"}));
    EXPECT_EQ(bounded.terms[9], (FullTextQueryPlan::Term{0, "aaaaaa"}));

    const FullTextQueryPlan none({}, 10);
    EXPECT_TRUE(none.isEmpty());
    const FullTextQueryPlan zeroBound({{"alpha", 1.0, {}}, {"beta", 2.0, {}}, {"gamma", std::nan(""), {}}}, 0);
    EXPECT_TRUE(zeroBound.terms.empty());
    EXPECT_EQ(zeroBound.combined, "alpha beta");
    EXPECT_FALSE(zeroBound.isEmpty());
}

}  // namespace
}  // namespace daxel
