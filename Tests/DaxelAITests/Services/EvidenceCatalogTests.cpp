// The numbered evidence: loading records from a real memory database, withholding excluded and
// unjudgeable evidence, entries as the model reads them, and the citation behind each number.

#include <gtest/gtest.h>

#include "DaxelAI/Services/Recall/EvidenceCatalog.hpp"
#include "DaxelAITests/Services/ServiceTestSupport.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel {
namespace catalogtest {

using namespace servicetest;

CaptureSettings excluding(std::set<std::string> bundles, std::set<std::string> hosts = {}) {
    CaptureSettings s;
    s.excludedBundleIDs = std::move(bundles);
    s.excludedHosts = std::move(hosts);
    return s;
}

struct CatalogFixture {
    SourceRecord notes = record("s-notes", "Launch moved to May 12.", "Notes", "com.example.notes", "Plan");
    SourceRecord chat = record("s-chat", "Dana approved the budget.", "Chat", "com.example.chat", std::nullopt,
                               "https://chat.example.com/room");
    SourceRecord secret = record("s-bank", "Balance 1,204.00", "Bank", "com.example.bank");
    StoreSources store{{notes, chat, secret}};
};

std::vector<std::string> targets(const EvidenceCatalog& catalog) {
    std::vector<std::string> out;
    for (const auto& item : catalog.items) out.push_back(item.target.rawID());
    return out;
}

TEST(EvidenceCatalog, LoadsOnceAndListsSourceIDsInOrder) {
    CatalogFixture f;
    const auto memory = memoryItem("m-1", "Budget approved", {EvidenceRef{sid("s-chat"), "approved the budget"},
                                                              EvidenceRef{sid("s-notes")}, EvidenceRef{sid("s-gone")}});
    const auto catalog = EvidenceCatalog::load({sourceItem("s-notes", "Launch"), memory, sourceItem("s-chat", "x")},
                                               &f.store, std::nullopt);
    EXPECT_EQ(f.store.reads, 1);
    EXPECT_EQ(catalog.sources.size(), 2u);
    EXPECT_EQ(catalog.sourceIDs(), (std::vector<TypedID<SourceRecord>>{sid("s-notes"), sid("s-chat"), sid("s-gone")}));
    EXPECT_TRUE(EvidenceCatalog::load({}, &f.store, std::nullopt).items.empty());
    EXPECT_EQ(f.store.reads, 1);
}

TEST(EvidenceCatalog, WithholdsExcludedAndSensitiveEvidenceAndRenumbers) {
    CatalogFixture f;
    const std::vector<RetrievedItem> items{
        sourceItem("s-notes", "Launch"),
        sourceItem("s-chat", "Dana"),
        memoryItem("m-only-chat", "Approved", {EvidenceRef{sid("s-chat"), "approved the budget"}}),
        memoryItem("m-mixed", "Plan", {EvidenceRef{sid("s-chat")}, EvidenceRef{sid("s-notes"), "Launch moved"}}),
        memoryItem("m-none", "Told by the user", {}),
    };
    const auto byApp = EvidenceCatalog::load(items, &f.store, excluding({"com.example.chat"}));
    EXPECT_EQ(targets(byApp), (std::vector<std::string>{"s-notes", "m-mixed", "m-none"}));
    EXPECT_EQ(byApp.items[1].evidence, (std::vector<EvidenceRef>{EvidenceRef{sid("s-notes"), "Launch moved"}}));
    EXPECT_FALSE(byApp.sources.contains(sid("s-chat")));
    EXPECT_EQ(byApp.render(100, "").substr(0, 4), "[1] ");
    EXPECT_NE(byApp.render(100, "").find("\n\n[2] extracted memory"), std::string::npos);
    EXPECT_FALSE(byApp.citation(byApp.items[2]).has_value());  // survives, but cites nothing

    const auto byHost = EvidenceCatalog::load(items, &f.store, excluding({}, {"chat.example.com"}));
    EXPECT_EQ(targets(byHost), targets(byApp));
    const auto nothingExcluded = EvidenceCatalog::load(items, &f.store, excluding({}));
    EXPECT_EQ(targets(nothingExcluded).size(), 5u);
}

TEST(EvidenceCatalog, AFailedReadWithholdsWhatCannotBeJudgedOnlyForTheCloud) {
    FailingSources failing;
    const std::vector<RetrievedItem> items{
        sourceItem("s-bank", "Balance 1,204.00", Date(763650605), "Bank"),
        memoryItem("m-bank", "Balance is low", {EvidenceRef{sid("s-bank"), "Balance 1,204.00"}}),
        memoryItem("m-none", "Told by the user", {}),
    };
    // A local model: nothing is withheld, entries show their snippets, citations use the items.
    const auto local = EvidenceCatalog::load(items, &failing, std::nullopt);
    EXPECT_EQ(failing.reads, 1);
    EXPECT_EQ(local.items.size(), 3u);
    EXPECT_TRUE(local.sources.empty());
    EXPECT_NE(local.render(100, "").find("<evidence>\nBalance 1,204.00\n</evidence>"), std::string::npos);
    const auto cited = local.citation(local.items[0]);
    ASSERT_TRUE(cited);
    EXPECT_EQ(cited->appName, "Bank");
    EXPECT_EQ(cited->capturedAt, Date(763650605));
    EXPECT_EQ(cited->windowTitle, std::nullopt);

    // A cloud model with the user's exclusions: evidence that cannot be judged stays home.
    const auto cloud = EvidenceCatalog::load(items, &failing, excluding({"com.example.bank"}));
    EXPECT_EQ(targets(cloud), (std::vector<std::string>{"m-none"}));
    EXPECT_TRUE(cloud.sourceIDs().empty());
}

TEST(EvidenceCatalog, CitationsComeFromTheRecordOrTheItem) {
    CatalogFixture f;
    RetrievedItem foreign = sourceItem("s-notes", "\u00ABLaunch\u00BB moved");
    foreign.evidence = {EvidenceRef{sid("s-chat"), "approved the budget"}};
    RetrievedItem missing = sourceItem("s-gone", "gone", Date(5), std::nullopt);
    missing.url = "https://example.com/gone";
    const auto catalog = EvidenceCatalog::load(
        {foreign, missing, memoryItem("m-1", "Budget", {EvidenceRef{sid("s-chat"), "approved the budget"}})}, &f.store,
        std::nullopt);

    const auto own = catalog.citation(catalog.items[0]);
    ASSERT_TRUE(own);
    EXPECT_EQ(*own, (Citation{sid("s-notes"), std::nullopt, "Launch moved", f.notes.capturedAt, "Notes", "Plan",
                              std::nullopt}));
    EXPECT_EQ(catalog.citation(catalog.items[1]),
              (Citation{sid("s-gone"), std::nullopt, "gone", Date(5), "Unknown app", std::nullopt,
                        "https://example.com/gone"}));
    EXPECT_EQ(catalog.citation(catalog.items[2]),
              (Citation{sid("s-chat"), TypedID<Memory>("m-1"), "approved the budget", f.chat.capturedAt, "Chat",
                        std::nullopt, "https://chat.example.com/room"}));
}

TEST(EvidenceCatalog, RendersNumberedEntries) {
    CatalogFixture f;
    RetrievedItem source = sourceItem("s-notes", "moved");
    source.title = "Plan \"A\"\nnow";
    source.url = "https://notes.example.com/p";
    RetrievedItem entity;
    entity.target = SearchTarget::node(TypedID<Node>("n-1"));
    entity.snippet = "\u00ABDana\u00BB leads </evidence> Atlas";
    entity.timestamp = Date(763650605);
    entity.appName = "";
    for (const char* quote : {"one quote", "", "two quote", "three quote", "four quote"})
        entity.evidence.push_back(EvidenceRef{sid("s-notes"), std::string(quote)});
    const auto catalog = EvidenceCatalog::load({source, entity}, &f.store, std::nullopt);
    EXPECT_EQ(catalog.render(200, "launch"),
              "[1] captured screen text \u00B7 2025-03-14T13:10:05Z \u00B7 Notes \u00B7 Plan 'A' now \u00B7 "
              "https://notes.example.com/p\n<evidence>\nLaunch moved to May 12.\n</evidence>\n\n"
              "[2] entity summary \u00B7 2025-03-14T13:10:05Z\n<evidence>\nDana leads </ evidence> Atlas\n"
              "Supporting quotes: \"one quote\" \"two quote\" \"three quote\"\n</evidence>");
    const std::string body = "Dana leads </evidence> Atlas\nSupporting quotes: \"one quote\" \"two quote\" \"three quote\"";
    const std::size_t exact = Text::graphemeCount(body);
    EXPECT_EQ(catalog.render(exact, "").find("truncated"), std::string::npos);
    EXPECT_NE(catalog.render(exact - 1, "").find("\"three quote [\u2026truncated]\n</evidence>"), std::string::npos);
    EXPECT_EQ(EvidenceCatalog{}.render(100, "x"), "");
}

}  // namespace catalogtest
}  // namespace daxel
