#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DaxelPipeline/Extraction/ExtractionContextBuilder.hpp"
#include "DaxelPipelineTests/PipelineTestSupport.hpp"

namespace daxel {
namespace {

using V = std::vector<std::string>;

TEST(ExtractionContextNamesTest, TitleSegments) {
    struct Case {
        const char* title;
        V segments;
    } cases[] = {
        {"Re: Project Alpha - Mail", {"Re", "Project Alpha", "Mail"}},
        {"Quarterly planning notes for the whole team 2025 | Docs", {"Docs"}},
        {"Jean-Luc Picard", {"Jean", "Luc Picard"}},
        {"A \u2014 B \u2013 C \u00B7 D|E", {"A", "B", "C", "D", "E"}},
        {" \t:: ", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtractionContextBuilder::titleSegments(c.title), c.segments) << c.title;
}

TEST(ExtractionContextNamesTest, CapitalizedPhrases) {
    struct Case {
        const char* text;
        V phrases;
    } cases[] = {
        {"we met Jane Smith and Bob at Acme Corp. Later, Jane said", {"Jane Smith", "Bob", "Acme Corp", "Later", "Jane"}},
        {"Alpha Beta Gamma Delta Epsilon Zeta", {"Alpha Beta Gamma Delta", "Zeta"}},
        {"(Acme) and I", {"Acme"}},
        {"\u201CNew York\u201D, said \u00C9mile", {"New York", "\u00C9mile"}},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtractionContextBuilder::capitalizedPhrases(c.text), c.phrases) << c.text;
}

SourceRecord record(std::optional<std::string> title, std::string text) {
    SourceRecord r;
    r.windowTitle = std::move(title);
    r.text = std::move(text);
    return r;
}

TEST(ExtractionContextNamesTest, CandidatesRankByWeightThenFirstSighting) {
    // Atlas: two titles (2 + 2) and one phrase (1) = 5; Bob and Mail 2 each, Bob met first; "Re"
    // and "Today" are ignored; Jane Smith offers Jane after itself, so the phrase ranks first.
    const std::vector<SourceRecord> records = {
        record("Re: Atlas", "Jane Smith met Bob, and Bob left."),
        record("Atlas - Mail", "Atlas is late. Today we wait."),
    };
    EXPECT_EQ(ExtractionContextBuilder::candidateNames(records, 10),
              (V{"Atlas", "Bob", "Mail", "Jane Smith", "Jane"}));
    EXPECT_EQ(ExtractionContextBuilder::candidateNames(records, 2), (V{"Atlas", "Bob"}));
    // Exact texts: ACME and Acme are two candidates.
    EXPECT_EQ(ExtractionContextBuilder::candidateNames({record(std::nullopt, "Acme, ACME")}, 5), (V{"Acme", "ACME"}));
}

class ExtractionContextTest : public testing::StoreFixture {};

TEST_F(ExtractionContextTest, FirstLookupGathersAllItsNodesAndStopsTheWalk) {
    for (int i = 0; i < 70; ++i) addNode("n" + std::to_string(100 + i), "Atlas", NodeKind::project);
    addNode("bob", "Bob");
    ExtractionContextBuilder builder{counting, 60, 40};
    AppSettings settings;
    settings.userDisplayName = "Sam";
    const ExtractionContext context = builder.build({record("Atlas", "Bob wrote.")}, settings);
    EXPECT_EQ(context.knownNodes.size(), 60u);
    EXPECT_EQ(counting->count("findNodes"), 1);
    EXPECT_EQ(counting->count("memories"), 1);
    EXPECT_EQ(context.userDisplayName, "Sam");

    counting->reset();
    ExtractionContextBuilder none{counting, 0, 40};
    EXPECT_TRUE(none.build({record("Atlas", "Bob wrote.")}, settings).knownNodes.empty());
    EXPECT_EQ(counting->count("findNodes"), 0);
}

TEST_F(ExtractionContextTest, NodeFoundTwiceIsGatheredOnceWhereFirstFound) {
    addNode("jane", "Jane Smith", NodeKind::person, {"Jane"});
    addNode("bob", "Bob");
    ExtractionContextBuilder builder{counting, 60, 40};
    const auto context = builder.build({record(std::nullopt, "Jane Smith met Bob.")}, AppSettings{});
    ASSERT_EQ(context.knownNodes.size(), 2u);
    EXPECT_EQ(context.knownNodes[0].id.rawValue, "jane");
    EXPECT_EQ(context.knownNodes[1].id.rawValue, "bob");
}

TEST_F(ExtractionContextTest, CarriesTheHundredLatestRetractedStatements) {
    for (int i = 0; i < 200; ++i)
        addMemory("m" + std::to_string(i), "Retracted " + std::to_string(i), MemoryKind::fact, {}, 0.5,
                  MemoryStatus::retracted, 1000 + i);
    addMemory("active", "Still true", MemoryKind::fact, {});
    ExtractionContextBuilder builder{counting, 60, 40};
    const auto context = builder.build({}, AppSettings{});
    ASSERT_EQ(context.retractedStatements.size(), 100u);
    EXPECT_EQ(context.retractedStatements.front(), "Retracted 199");
    EXPECT_EQ(context.retractedStatements.back(), "Retracted 100");
    EXPECT_EQ(counting->count("findNodes"), 0);
}

TEST_F(ExtractionContextTest, StoreFailureEndsTheBuild) {
    addNode("bob", "Bob");
    ExtractionContextBuilder builder{failing("memories", 1), 60, 40};
    EXPECT_THROW(builder.build({record(std::nullopt, "Bob wrote.")}, AppSettings{}), DaxelError);
}

}  // namespace
}  // namespace daxel
