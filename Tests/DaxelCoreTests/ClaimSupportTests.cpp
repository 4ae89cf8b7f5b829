#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DaxelCore/Privacy/ClaimSupport.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "SourceRecordFixtures.hpp"

namespace daxel {
namespace {

using Strings = std::vector<std::string>;

using testing::sourceRecord;

EvidenceRef quote(const char* id, std::optional<std::string> excerpt) {
    return EvidenceRef{TypedID<SourceRecord>(id), std::move(excerpt)};
}

std::vector<std::set<std::string>> formsOf(std::string_view text) {
    std::vector<std::set<std::string>> out;
    for (const auto& n : ClaimSupport::numberForms(text)) out.push_back(n.forms);
    return out;
}

TEST(ClaimSupport, Constants) {
    EXPECT_EQ(ClaimSupport::stopwords().size(), 83u);
    EXPECT_EQ(ClaimSupport::descriptiveKinds(), (std::set<NodeKind>{NodeKind::event, NodeKind::decision,
                                                                    NodeKind::commitment, NodeKind::preference,
                                                                    NodeKind::topic}));
}

TEST(ClaimSupport, WordsAndContentTokens) {
    EXPECT_EQ(ClaimSupport::words("Caf\u00E9-Cr\u00E8me, 3.14!"), (Strings{"cafe", "creme", "3", "14"}));
    EXPECT_EQ(ClaimSupport::words("\u201CNa\u00EFve\u201D \u2014 r\u00E9sum\u00E9\u2019s \u0661\u0662"),
              (Strings{"naive", "resume", "s", "\u0661\u0662"}));
    EXPECT_EQ(ClaimSupport::contentTokens("The user is in Paris, I think"), (Strings{"paris", "think"}));
    EXPECT_TRUE(ClaimSupport::contentTokens("it was the one that they would have").size() == 1);  // "one"
    EXPECT_TRUE(ClaimSupport::contentTokens("It is what it was, and so on.").empty());
    EXPECT_EQ(ClaimSupport::contentTokens("plan B in 5 steps"), (Strings{"plan", "5", "steps"}));
    EXPECT_EQ(ClaimSupport::contentTokens("Budget, budget BUDGET review"), (Strings{"budget", "review"}));
}

TEST(ClaimSupport, ThousandsSeparators) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"1,234", "1234"},       {"1.234", "1234"},   {"1,234.56", "1234.56"}, {"5,000,000", "5000000"},
        {"3.14", "3.14"},        {"1,2345", "1,2345"}, {"12,34", "12,34"},      {",123", ",123"},
        {"a,123", "a,123"},      {"1,23", "1,23"},     {"\u0661,\u0662\u0663\u0664", "\u0661\u0662\u0663\u0664"},
    };
    for (const auto& c : cases) EXPECT_EQ(ClaimSupport::removingThousandsSeparators(c.in), c.out) << c.in;
}

TEST(ClaimSupport, NumberForms) {
    using Forms = std::vector<std::set<std::string>>;
    EXPECT_EQ(formsOf("007"), (Forms{{"007", "7"}}));
    EXPECT_EQ(formsOf("000"), (Forms{{"000", "0"}}));
    EXPECT_EQ(formsOf("5k"), (Forms{{"5k", "5", "5000"}}));
    EXPECT_EQ(formsOf("3bn"), (Forms{{"3bn", "3", "3000000000"}}));
    EXPECT_EQ(formsOf("12mm"), (Forms{{"12mm", "12", "12000000"}}));
    EXPECT_EQ(formsOf("5m 2B"), (Forms{{"5m", "5", "5000000"}, {"2b", "2", "2000000000"}}));
    EXPECT_EQ(formsOf("5kg"), (Forms{{"5kg", "5"}}));
    EXPECT_EQ(formsOf("q3 and v2x10"), (Forms{{"q3", "3"}, {"v2x10", "2", "10"}}));
    EXPECT_EQ(formsOf("1,234 words"), (Forms{{"1234"}}));
    EXPECT_TRUE(formsOf("no digits here").empty());

    const auto years = ClaimSupport::numberForms("2024 1999s 2150 1899 1900");
    ASSERT_EQ(years.size(), 5u);
    EXPECT_TRUE(years[0].isYear);
    EXPECT_FALSE(years[1].isYear);  // five characters
    EXPECT_FALSE(years[2].isYear);  // begins with 21
    EXPECT_FALSE(years[3].isYear);
    EXPECT_TRUE(years[4].isYear);
}

TEST(ClaimSupport, TokenMatching) {
    // One content token each: the claim is supported exactly when its token matches the other.
    const struct {
        const char* claim;
        const char* other;
        bool match;
    } cases[] = {
        {"prefers", "prefer", true},     {"plan", "planning", true},      {"planning", "plan", true},
        {"contract", "control", true},   // five characters in common
        {"contest", "control", false},  {"2023", "2024", false},         {"ux", "uxd", false},
        {"ux", "ux", true},              {"budgets", "budgeting", true},  {"caf\u00E9s", "cafe", true},
        {"bud", "budget", true},         {"bu", "budget", false},         {"12345", "123456", false},
        {"r\u00E9sum\u00E9", "resumes", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClaimSupport::supports(c.claim, {c.other}, {c.other}, 1.0), c.match) << c.claim << " ~ " << c.other;
}

TEST(ClaimSupport, Supports) {
    const std::string window = "the q3 budget of 5,000,000 was approved";
    const struct {
        const char* what;
        const char* claim;
        Strings quotes;
        Strings windows;
        double containment;
        bool supported;
    } cases[] = {
        {"anchored, covered, numbers meet", "Q3 budget approved at 5m", {"Q3 budget"}, {window}, 0.6, true},
        {"another amount", "Q3 budget approved at 5m", {"Q3 budget"}, {"the q3 budget of 5,500,000 was approved"}, 0.6,
         false},
        {"a missing year is exempt", "Budget approved for 2025 launch", {"budget approved"},
         {"the budget was approved for the launch"}, 0.6, true},
        {"a missing other number is not", "Budget approved for 12 launches", {"budget approved"},
         {"the budget was approved for the launches"}, 0.6, false},
        {"nothing in the quotes", "budget approved", {"hiring plan"}, {window}, 0.6, false},
        {"no quotes at all", "budget approved", {}, {window}, 0.6, false},
        {"no windows", "budget approved", {"budget"}, {}, 0.6, false},
        {"no content tokens", "it was the", {"it was the"}, {"it was the"}, 0.6, false},
        {"three of five", "alpha beta gamma delta epsilon", {"alpha"}, {"alpha beta gamma"}, 0.6, true},
        {"two of five", "alpha beta gamma delta epsilon", {"alpha"}, {"alpha beta"}, 0.6, false},
        {"full containment needs every token", "alpha beta gamma", {"alpha"}, {"alpha beta"}, 1.0, false},
        {"windows joined by line breaks", "alpha beta gamma", {"alpha"}, {"alpha beta", "gamma"}, 1.0, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClaimSupport::supports(c.claim, c.quotes, c.windows, c.containment), c.supported) << c.what;
}

TEST(ClaimSupport, Mentions) {
    EXPECT_FALSE(ClaimSupport::mentions({"Ana"}, {"a banana split"}));
    EXPECT_TRUE(ClaimSupport::mentions({"Ana L\u00F3pez"}, {"met ana lopez today"}));
    EXPECT_TRUE(ClaimSupport::mentions({"O'Brien"}, {"Sean o brien said"}));
    EXPECT_TRUE(ClaimSupport::mentions({"Ana"}, {"first line", "ana at the start of the second"}));
    EXPECT_FALSE(ClaimSupport::mentions({"line ana"}, {"first line.", "x", "no"}));
    EXPECT_FALSE(ClaimSupport::mentions({"!!!", "--"}, {"!!! --"}));
    EXPECT_TRUE(ClaimSupport::mentions({"...", "Atlas"}, {"the Atlas project"}));
    EXPECT_FALSE(ClaimSupport::mentions({}, {"anything"}));
}

TEST(ClaimSupport, Names) {
    const Strings windows{"the team discussed quarterly planning for 2025 and budget review"};
    EXPECT_TRUE(ClaimSupport::names({"Budget Review"}, NodeKind::person, {}, windows));
    EXPECT_FALSE(ClaimSupport::names({"Ana Lopez"}, NodeKind::person, {"Ana Lopez"}, windows));
    EXPECT_FALSE(ClaimSupport::names({"Planning quarterly"}, std::nullopt, {"quarterly"}, windows));
    EXPECT_FALSE(ClaimSupport::names({"Planning quarterly"}, NodeKind::project, {"quarterly"}, windows));
    EXPECT_TRUE(ClaimSupport::names({"Planning quarterly"}, NodeKind::topic, {"quarterly"}, windows));
    EXPECT_FALSE(ClaimSupport::names({"Planning quarterly"}, NodeKind::topic, {"nothing"}, windows));
    EXPECT_FALSE(ClaimSupport::names({"Quarterly planning offsite"}, NodeKind::event, {"quarterly"}, windows));
    EXPECT_TRUE(ClaimSupport::names({"Planning 2025 quarterly"}, NodeKind::decision, {"planning"}, windows));
    // Full containment: a year the windows lack is one token short, though exempt from the number check.
    EXPECT_FALSE(ClaimSupport::names({"Planning 2026 quarterly"}, NodeKind::decision, {"planning"}, windows));
    EXPECT_FALSE(ClaimSupport::names({"Planning 12 quarterly"}, NodeKind::decision, {"planning"}, windows));
    EXPECT_TRUE(ClaimSupport::names({"Nothing", "planning quarterly"}, NodeKind::topic, {"planning"}, windows));
}

TEST(ClaimSupport, WindowsAroundExcerpts) {
    std::string before(300, 'a'), after(300, 'b');
    const std::string body = "start of the text " + before + " the budget was approved " + after;
    SourceRecordMap sources;
    for (auto r : {sourceRecord("plain", std::nullopt, body), sourceRecord("titled", "Weekly Sync", "alpha beta gamma delta"),
                   sourceRecord("accented", std::nullopt, std::string(250, 'x') + " \u00E9t\u00E9 " +
                                                        [] {
                                                            std::string s;
                                                            for (int i = 0; i < 250; ++i) s += "\u00E9";
                                                            return s;
                                                        }())})
        sources.emplace(r.id, r);

    // At the very start: from the text's start to 240 characters past the excerpt's end.
    auto w = ClaimSupport::windows({quote("plain", "Start of the")}, sources, ClaimSupport::windowRadius);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0], body.substr(0, 12 + 240));

    // In the middle: 240 characters on each side.
    w = ClaimSupport::windows({quote("plain", "budget  WAS approved")}, sources);
    ASSERT_EQ(w.size(), 1u);
    const std::size_t at = body.find("budget was approved");
    EXPECT_EQ(w[0], body.substr(at - 240, 19 + 480));

    // Two references into one titled source: two windows, then the title once.
    w = ClaimSupport::windows({quote("titled", "beta"), quote("titled", "delta"), quote("titled", "missing")}, sources, 3);
    EXPECT_EQ(w, (Strings{"ha beta ga", "weekly sync", "ma delta"}));

    // Radii count characters, not bytes.
    w = ClaimSupport::windows({quote("accented", "\u00C9T\u00C9")}, sources, 240);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(Text::graphemeCount(w[0]), 240u + 3u + 240u);
    EXPECT_TRUE(w[0].starts_with(std::string(239, 'x') + " \u00E9t\u00E9 \u00E9"));

    // Nothing for an unknown record, a reference without excerpt, an empty excerpt or an empty map.
    EXPECT_TRUE(ClaimSupport::windows({quote("nope", "alpha"), quote("titled", std::nullopt), quote("titled", " \n ")},
                                      sources)
                    .empty());
    EXPECT_TRUE(ClaimSupport::windows({quote("titled", "alpha")}, SourceRecordMap{}).empty());

    // Folding the batch once gives the same windows.
    const ClaimSupport::FoldedSources folded(sources);
    const std::vector<EvidenceRef> refs{quote("plain", "budget was approved"), quote("titled", "beta"),
                                        quote("accented", "\u00E9t\u00E9")};
    EXPECT_EQ(ClaimSupport::windows(refs, folded), ClaimSupport::windows(refs, sources));
    EXPECT_EQ(ClaimSupport::windows(refs, folded, 0), (Strings{"budget was approved", "beta", "weekly sync", "\u00E9t\u00E9"}));
}

TEST(ClaimSupport, StatementCheckedAgainstItsWindows) {
    SourceRecordMap sources;
    auto r = sourceRecord("s", "Finance \u2014 Q3 review",
                    "Minutes.\nAfter discussion the Q3 budget of 5,000,000 was approved by the board on Tuesday.");
    sources.emplace(r.id, r);
    const std::vector<EvidenceRef> refs{quote("s", "the Q3 budget of 5,000,000 was approved")};
    const auto windows = ClaimSupport::windows(refs, sources);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[1], "finance - q3 review");
    EXPECT_TRUE(ClaimSupport::supports("Q3 budget approved at 5m", {*refs[0].excerpt}, windows));
    EXPECT_FALSE(ClaimSupport::supports("Q3 budget approved at 6m", {*refs[0].excerpt}, windows));
}

}  // namespace
}  // namespace daxel
