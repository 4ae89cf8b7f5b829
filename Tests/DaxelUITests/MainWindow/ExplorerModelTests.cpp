#include "DaxelUI/MainWindow/Explorer/MemoryExplorerViewModel.hpp"

#include "DaxelUITests/MainWindow/ExplorerTestSupport.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace daxel::test {
namespace {

using namespace std::chrono_literals;
using ui::ExplorerSection;
using ui::MemoryExplorerViewModel;

struct ExplorerBench : StoreBench {
    PumpedMainActor main;
    VirtualScheduler scheduler;
    MemoryExplorerViewModel vm{store, settings, clock, main, scheduler};

    ~ExplorerBench() { main.drainUntilIdle(); }

    /// Starts an operation and pumps the main actor until it has ended.
    void run(const std::function<void(MemoryExplorerViewModel::Done)>& operation) {
        bool done = false;
        operation([&] { done = true; });
        main.runUntil([&] { return done; });
    }
    void reload() { run([&](auto done) { vm.reload(done); }); }
    void selectNode(const std::string& id) { run([&](auto done) { vm.selectNode(TypedID<Node>(id), done); }); }

    std::vector<std::string> nodeIDs() const {
        std::vector<std::string> ids;
        for (const auto& n : *vm.nodes()) ids.push_back(n.id.rawValue);
        return ids;
    }
    std::vector<std::string> memoryIDs(const std::vector<Memory>& list) const {
        std::vector<std::string> ids;
        for (const auto& m : list) ids.push_back(m.id.rawValue);
        return ids;
    }
};

// MARK: - Loading

TEST(ExplorerLoading, sectionsHaveRawValuesAndTitlesAndANewModelIsIdle) {
    EXPECT_EQ(allCases<ExplorerSection>(),
              (std::vector<ExplorerSection>{ExplorerSection::entities, ExplorerSection::memories, ExplorerSection::activity}));
    EXPECT_EQ(enumText(ExplorerSection::activity), "activity");
    EXPECT_EQ(parseEnum<ExplorerSection>("memories"), ExplorerSection::memories);
    EXPECT_EQ(parseEnum<ExplorerSection>("Memories"), std::nullopt);
    EXPECT_EQ(ui::title(ExplorerSection::entities), "Entities");
    ExplorerBench b;
    b.main.drainUntilIdle();
    EXPECT_EQ(b.store->calls("nodes"), 0);
    EXPECT_EQ(*b.vm.section, ExplorerSection::entities);
    EXPECT_EQ(*b.vm.memoryStatusFilter, MemoryStatus::active);
    EXPECT_FALSE(*b.vm.hasMoreActivity());
    EXPECT_FALSE(*b.vm.isLoading());
}

TEST(ExplorerLoading, theEntityListIsRecentFirstWithoutSearchAndPrefixMatchesThenTextHitsWithOne) {
    ExplorerBench b;
    b.node("n-alma", NodeKind::person, "Alma Reyes", 50);
    b.node("n-albert", NodeKind::person, "Albert Kahn", 10);
    b.node("n-bea", NodeKind::person, "Bea", 20, std::string("works with alma on the bridge"));
    b.node("n-acme", NodeKind::organization, "Acme", 5, std::nullopt, {"alpha corp"});

    struct Case {
        const char* search;
        std::optional<NodeKind> kind;
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        {"", std::nullopt, {"n-acme", "n-albert", "n-bea", "n-alma"}},
        {" \t ", std::nullopt, {"n-acme", "n-albert", "n-bea", "n-alma"}},
        {"", NodeKind::person, {"n-albert", "n-bea", "n-alma"}},
        // Prefix matches by name (aliases too), then the summary hit that was not listed.
        {"  al ", std::nullopt, {"n-acme", "n-albert", "n-alma", "n-bea"}},
        {"alma", NodeKind::person, {"n-alma", "n-bea"}},
        {"alma", NodeKind::organization, {}},
    };
    for (const auto& c : cases) {
        b.vm.searchText.set(c.search);
        b.vm.kindFilter.set(c.kind);
        b.reload();
        EXPECT_EQ(b.nodeIDs(), c.ids) << "search '" << c.search << "'";
        EXPECT_FALSE(*b.vm.isLoading());
        EXPECT_EQ(*b.vm.errorMessage(), std::nullopt);
    }
}

TEST(ExplorerLoading, theMemoryListFiltersByStatusKindAndWindowAndSearchKeepsTheRankOrder) {
    ExplorerBench b;
    b.memory("m-old", "The bridge opened in spring", 200'000);
    b.memory("m-new", "The bridge toll is two euros", 100);
    b.memory("m-gone", "The bridge was painted red", 50, {}, MemoryStatus::superseded);
    b.memory("m-wrong", "The bridge is in Lyon", 60, {}, MemoryStatus::retracted);
    b.memory("m-plan", "Cross the bridge on Monday", 70, {}, MemoryStatus::active, MemoryKind::commitment);

    struct Case {
        const char* search;
        MemoryStatus status;
        std::optional<MemoryKind> kind;
        ui::TimeWindowFilter window;
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        {"", MemoryStatus::active, std::nullopt, ui::TimeWindowFilter::any, {"m-plan", "m-new", "m-old"}},
        {"", MemoryStatus::active, std::nullopt, ui::TimeWindowFilter::day, {"m-plan", "m-new"}},
        {"", MemoryStatus::superseded, std::nullopt, ui::TimeWindowFilter::any, {"m-gone"}},
        {"", MemoryStatus::active, MemoryKind::commitment, ui::TimeWindowFilter::any, {"m-plan"}},
        {"toll", MemoryStatus::active, std::nullopt, ui::TimeWindowFilter::any, {"m-new"}},
        {"painted", MemoryStatus::active, std::nullopt, ui::TimeWindowFilter::any, {}},
        {"painted", MemoryStatus::superseded, std::nullopt, ui::TimeWindowFilter::any, {"m-gone"}},
        {"Lyon", MemoryStatus::retracted, std::nullopt, ui::TimeWindowFilter::any, {"m-wrong"}},
        {"spring", MemoryStatus::active, std::nullopt, ui::TimeWindowFilter::day, {}},
    };
    b.vm.section.set(ExplorerSection::memories);
    for (const auto& c : cases) {
        b.vm.searchText.set(c.search);
        b.vm.memoryStatusFilter.set(c.status);
        b.vm.memoryKindFilter.set(c.kind);
        b.vm.timeWindow.set(c.window);
        b.reload();
        EXPECT_EQ(b.memoryIDs(*b.vm.memories()), c.ids) << "search '" << c.search << "'";
    }

    // A search keeps the order of the hits, not of update times.
    b.store->resetCalls();
    b.vm.memoryStatusFilter.set(MemoryStatus::active);
    b.vm.timeWindow.set(ui::TimeWindowFilter::any);
    b.vm.memoryKindFilter.set(std::nullopt);
    b.vm.searchText.set("bridge");
    b.reload();
    auto hits = b.real->searchText(TextSearchQuery{"bridge", [] {
                                                       SearchFilters f;
                                                       f.targetKinds = {SearchTargetKind::memory};
                                                       return f;
                                                   }(),
                                                   200});
    std::vector<std::string> ranked;
    for (const auto& h : hits) ranked.push_back(h.target.rawID());
    EXPECT_EQ(b.memoryIDs(*b.vm.memories()), ranked);
    EXPECT_EQ(b.store->calls("searchText"), 1);
}

TEST(ExplorerLoading, capturesComeInPagesOf200AndARepeatedCaptureIsAppendedOnce) {
    ExplorerBench b;
    for (int i = 0; i < 450; ++i)
        b.source("s" + std::to_string(1000 + i), 10.0 * (450 - i), "org.example.editor", "Editor");
    b.vm.section.set(ExplorerSection::activity);
    b.reload();
    EXPECT_EQ(b.vm.activity()->size(), 200u);
    EXPECT_EQ(b.vm.activity()->front().id.rawValue, "s1449");
    EXPECT_TRUE(*b.vm.hasMoreActivity());

    // A capture from further back, focused from elsewhere, sits on top; the page that holds it
    // again does not add it twice, and a full page still expects more.
    b.run([&](auto done) { b.vm.focusSource(TypedID<SourceRecord>("s1100"), done); });
    EXPECT_EQ(b.vm.activity()->front().id.rawValue, "s1100");
    b.run([&](auto done) { b.vm.loadMoreActivity(done); });
    EXPECT_EQ(b.vm.activity()->size(), 400u);
    EXPECT_TRUE(*b.vm.hasMoreActivity());
    b.run([&](auto done) { b.vm.loadMoreActivity(done); });
    EXPECT_EQ(b.vm.activity()->size(), 450u);
    EXPECT_FALSE(*b.vm.hasMoreActivity());
    EXPECT_EQ(b.vm.activity()->back().id.rawValue, "s1000");

    b.store->resetCalls();
    b.run([&](auto done) { b.vm.loadMoreActivity(done); });
    EXPECT_EQ(b.store->calls("activity"), 0);
}

TEST(ExplorerLoading, theApplicationListSkipsCapturesWithoutBundleKeepsTheFirstNameAndSortsWithoutCase) {
    ExplorerBench b;
    b.source("s1", 10, "org.beta", "Beta");
    b.source("s2", 20, std::nullopt, "Nameless");
    b.source("s3", 30, "org.alpha", "alpha");
    b.source("s4", 40, "org.beta", "Beta Renamed");
    b.source("s5", 50, "org.zed", "Zed");
    b.vm.section.set(ExplorerSection::activity);
    b.reload();
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto& app : *b.vm.activityApps()) out.push_back(app.name + "=" + app.bundleID.value_or("-"));
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"alpha=org.alpha", "Beta=org.beta", "Zed=org.zed"}));

    b.vm.activityAppFilter.set("org.zed");
    b.reload();
    EXPECT_EQ(b.vm.activity()->size(), 1u);
    EXPECT_EQ(names(), (std::vector<std::string>{"alpha=org.alpha", "Beta=org.beta", "Zed=org.zed"}));
}

TEST(ExplorerLoading, threeQuickEditsReloadOnceAfterTheLastPause) {
    ExplorerBench b;
    b.node("n1", NodeKind::topic, "Bridges");
    for (const char* text : {"b", "br", "bri"}) {
        b.vm.searchText.set(text);
        b.vm.scheduleReload();
        b.scheduler.advance(100ms);
    }
    b.main.drainUntilIdle();
    EXPECT_EQ(b.store->calls("nodes"), 0);
    b.scheduler.advance(80ms);
    b.main.runUntil([&] { return !b.vm.nodes()->empty(); });
    b.main.drainUntilIdle();
    // One name-prefix query, one text search, one fetch of the extra hits.
    EXPECT_EQ(b.store->calls("searchText"), 1);
    EXPECT_EQ(b.store->calls("nodes"), 2);
    EXPECT_EQ(b.nodeIDs(), std::vector<std::string>{"n1"});
}

TEST(ExplorerLoading, aFailedReloadKeepsTheListUntilTheNextSuccessAndDismissClearsBothTexts) {
    ExplorerBench b;
    b.node("n1", NodeKind::topic, "Bridges");
    b.reload();
    b.store->fail("nodes");
    b.reload();
    EXPECT_EQ(b.nodeIDs(), std::vector<std::string>{"n1"});
    EXPECT_EQ(*b.vm.errorMessage(), ProbedStore::failure("nodes"));
    EXPECT_FALSE(*b.vm.isLoading());
    b.store->fail("nodes", false);
    b.reload();
    EXPECT_EQ(*b.vm.errorMessage(), std::nullopt);

    b.vm.section.set(ExplorerSection::memories);
    b.vm.searchText.set("bridge");
    b.store->fail("searchText");
    b.reload();
    EXPECT_EQ(*b.vm.errorMessage(), ProbedStore::failure("searchText"));
    b.vm.dismissMessage();
    EXPECT_EQ(*b.vm.errorMessage(), std::nullopt);
    EXPECT_EQ(*b.vm.message(), std::nullopt);
}

// MARK: - Selection

struct SelectionBench : ExplorerBench {
    SelectionBench() {
        node("n-ada", NodeKind::person, "Ada", 10);
        node("n-bob", NodeKind::person, "Bob", 20);
        node("n-cy", NodeKind::project, "Cy", 30);
        edge("e1", "n-ada", "n-bob", "WORKS_WITH");
        edge("e2", "n-cy", "n-ada", "OWNED_BY");
        source("s1", 100, "org.mail", "Mail");
        source("s2", 200, "org.mail", "Mail");
        memory("m1", "Ada leads the bridge project", 40, {TypedID<Node>("n-ada")}, MemoryStatus::active,
               MemoryKind::fact, {EvidenceRef{TypedID<SourceRecord>("s1"), std::string("leads")}});
        // The store keeps one reference per capture and none to a capture it lacks; the model
        // must still cope with a memory that names a capture twice and one that is gone.
        store->editListedMemories = [](std::vector<Memory>& list) {
            for (auto& m : list)
                if (m.id.rawValue == "m1")
                    m.provenance.evidence = {EvidenceRef{TypedID<SourceRecord>("s1"), std::string("leads")},
                                             EvidenceRef{TypedID<SourceRecord>("s1"), std::string("leads")},
                                             EvidenceRef{TypedID<SourceRecord>("s-gone")}};
        };
        memory("m2", "Ada moved to Oslo", 50, {TypedID<Node>("n-ada")}, MemoryStatus::superseded);
        memory("m3", "Bob likes tea", 60, {TypedID<Node>("n-bob")});
    }
};

TEST(ExplorerSelection, anEntityComesWithMemoriesOfEveryStatusItsNeighbourhoodAndRelations) {
    SelectionBench b;
    b.selectNode("n-ada");
    ASSERT_TRUE(b.vm.nodeDetail()->has_value());
    const auto& detail = **b.vm.nodeDetail();
    EXPECT_EQ(detail.node.name, "Ada");
    EXPECT_EQ(b.memoryIDs(detail.memories), (std::vector<std::string>{"m1", "m2"}));
    EXPECT_EQ(detail.neighborhood.nodes.size(), 3u);
    EXPECT_EQ(detail.neighborhood.depthByNode.at(TypedID<Node>("n-ada")), 0);
    EXPECT_EQ(detail.edges.size(), 2u);

    // Without an identifier the detail goes, with no store call.
    b.store->resetCalls();
    b.run([&](auto done) { b.vm.selectNode(std::nullopt, done); });
    EXPECT_EQ(*b.vm.nodeDetail(), std::nullopt);
    EXPECT_EQ(b.store->calls("node"), 0);
}

TEST(ExplorerSelection, aMissingOrFailingEntityLeavesItsTextAndOnlyAFullSelectionClearsIt) {
    SelectionBench b;
    b.selectNode("n-ada");
    b.selectNode("n-nobody");
    EXPECT_EQ(*b.vm.nodeDetail(), std::nullopt);
    EXPECT_EQ(*b.vm.selectedNodeID(), TypedID<Node>("n-nobody"));
    EXPECT_EQ(*b.vm.errorMessage(), "That entity no longer exists.");

    b.selectNode("n-ada");
    EXPECT_EQ(*b.vm.errorMessage(), std::nullopt);
    for (const char* operation : {"memories", "neighborhood", "edges"}) {
        b.store->fail(operation);
        b.selectNode("n-bob");
        EXPECT_EQ((*b.vm.nodeDetail())->node.name, "Ada") << operation;
        EXPECT_EQ(*b.vm.errorMessage(), ProbedStore::failure(operation));
        b.store->fail(operation, false);
    }
    b.selectNode("n-bob");
    EXPECT_EQ((*b.vm.nodeDetail())->node.name, "Bob");
    EXPECT_EQ(*b.vm.errorMessage(), std::nullopt);
}

TEST(ExplorerSelection, evidenceIsOneItemPerReferenceFromOneFetchAndAGoneCaptureHasNoSource) {
    SelectionBench b;
    b.selectNode("n-ada");
    b.store->resetCalls();
    b.run([&](auto done) { b.vm.selectMemory(TypedID<Memory>("m1"), done); });
    EXPECT_EQ(b.store->calls("sources"), 1);
    const auto& items = *b.vm.evidence();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].source->id.rawValue, "s1");
    EXPECT_EQ(items[0].id(), items[1].id());
    EXPECT_EQ(items[0].id(), "s1|leads");
    EXPECT_EQ(items[2].source, std::nullopt);
    EXPECT_EQ(items[2].id(), "s-gone|");

    // Selecting another entity drops the memory and its evidence.
    b.selectNode("n-bob");
    EXPECT_EQ(*b.vm.selectedMemoryID(), std::nullopt);
    EXPECT_TRUE(b.vm.evidence()->empty());
}

TEST(ExplorerSelection, theSupersedeChainStopsAtEightAndAtACycle) {
    ExplorerBench b;
    // m0 -> m1 -> ... -> m10, and c0 -> c1 -> c2 -> c0.
    for (int i = 0; i <= 10; ++i) b.memory("m" + std::to_string(i), "statement " + std::to_string(i), 10);
    for (const char* id : {"c0", "c1", "c2"}) b.memory(id, std::string("cycle ") + id, 10);
    auto link = [&](const std::string& id, const std::string& next) {
        Memory m = *b.real->memory(TypedID<Memory>(id));
        m.supersededBy = TypedID<Memory>(next);
        b.real->updateMemory(m);
    };
    for (int i = 0; i < 10; ++i) link("m" + std::to_string(i), "m" + std::to_string(i + 1));
    link("c0", "c1");
    link("c1", "c2");
    // The store refuses to close the cycle; one that got in anyway is read as written.
    b.store->editFetchedMemory = [](std::optional<Memory>& m) {
        if (m && m->id.rawValue == "c2") m->supersededBy = TypedID<Memory>("c0");
    };
    b.vm.section.set(ExplorerSection::memories);
    b.reload();

    b.run([&](auto done) { b.vm.selectMemory(TypedID<Memory>("m0"), done); });
    EXPECT_EQ(b.memoryIDs(*b.vm.supersedeChain()), (std::vector<std::string>{"m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8"}));
    b.run([&](auto done) { b.vm.selectMemory(TypedID<Memory>("c0"), done); });
    EXPECT_EQ(b.memoryIDs(*b.vm.supersedeChain()), (std::vector<std::string>{"c1", "c2"}));

    // A chain walked for a memory that is no longer selected is dropped.
    b.store->hold("memory");
    b.store->onHeld = [&] { b.main.post([] {}); };
    b.vm.selectMemory(TypedID<Memory>("m0"));
    b.main.runUntil([&] { return b.store->isHeld(); });
    b.vm.selectMemory(TypedID<Memory>("m10"));
    b.store->release();
    b.main.drainUntilIdle();
    EXPECT_EQ(*b.vm.selectedMemoryID(), TypedID<Memory>("m10"));
    EXPECT_TRUE(b.vm.supersedeChain()->empty());
}

TEST(ExplorerSelection, focusingFindsLoadedRecordsOrFetchesThemAndNamesWhatIsGone) {
    SelectionBench b;
    b.selectNode("n-ada");
    // Held only by the entity detail: selected, the memory list untouched.
    b.run([&](auto done) { b.vm.focusMemory(TypedID<Memory>("m2"), done); });
    EXPECT_EQ(*b.vm.section, ExplorerSection::memories);
    EXPECT_EQ(b.vm.selectedMemory()->id.rawValue, "m2");
    EXPECT_TRUE(b.vm.memories()->empty());
    // Held by no list: fetched and put on top, whatever the filters.
    b.run([&](auto done) { b.vm.focusMemory(TypedID<Memory>("m3"), done); });
    EXPECT_EQ(b.memoryIDs(*b.vm.memories()), std::vector<std::string>{"m3"});
    EXPECT_EQ(*b.vm.selectedMemoryID(), TypedID<Memory>("m3"));
    // Gone: the section still switches.
    b.vm.section.set(ExplorerSection::entities);
    b.run([&](auto done) { b.vm.focusMemory(TypedID<Memory>("m-none"), done); });
    EXPECT_EQ(*b.vm.section, ExplorerSection::memories);
    EXPECT_EQ(*b.vm.errorMessage(), "That memory no longer exists.");
    EXPECT_EQ(*b.vm.selectedMemoryID(), TypedID<Memory>("m3"));

    b.run([&](auto done) { b.vm.focusSource(TypedID<SourceRecord>("s-none"), done); });
    EXPECT_EQ(*b.vm.section, ExplorerSection::activity);
    EXPECT_EQ(*b.vm.errorMessage(), "That capture was deleted.");
    EXPECT_EQ(*b.vm.selectedSource(), std::nullopt);
}

// Opening a capture or a memory from elsewhere switches the section, whose list loads while the
// record is fetched: when the list lands first and holds the record, it is listed once.
TEST(ExplorerSelection, aRecordFocusedWhileItsListLoadsIsListedOnce) {
    ExplorerBench b;
    b.source("s1", 60, "org.example.Notes", "Notes");
    b.memory("m1", "The budget was approved.");
    for (const auto& [operation, section] : {std::pair{"source", ExplorerSection::activity},
                                             std::pair{"memory", ExplorerSection::memories}}) {
        SCOPED_TRACE(operation);
        b.store->hold(operation);
        bool focused = false;
        if (section == ExplorerSection::activity)
            b.vm.focusSource(TypedID<SourceRecord>("s1"), [&] { focused = true; });
        else
            b.vm.focusMemory(TypedID<Memory>("m1"), [&] { focused = true; });
        b.store->waitUntilHeld();
        b.reload();
        b.store->release();
        b.main.runUntil([&] { return focused; });
        if (section == ExplorerSection::activity) {
            ASSERT_EQ(b.vm.activity()->size(), 1u);
            EXPECT_EQ((*b.vm.selectedSource())->id.rawValue, "s1");
        } else {
            EXPECT_EQ(b.memoryIDs(*b.vm.memories()), std::vector<std::string>{"m1"});
            EXPECT_EQ(*b.vm.selectedMemoryID(), TypedID<Memory>("m1"));
        }
    }
}

TEST(ExplorerSelection, aRefreshSelectsBothAgainAndReloadsOnlyTheMemoryList) {
    SelectionBench b;
    b.selectNode("n-ada");
    b.run([&](auto done) { b.vm.selectMemory(TypedID<Memory>("m1"), done); });
    b.store->resetCalls();
    b.run([&](auto done) { b.vm.verifyNode((*b.vm.nodeDetail())->node, done); });
    EXPECT_EQ(*b.vm.selectedNodeID(), TypedID<Node>("n-ada"));
    EXPECT_EQ(*b.vm.selectedMemoryID(), TypedID<Memory>("m1"));
    EXPECT_EQ(b.vm.evidence()->size(), 3u);
    EXPECT_TRUE((*b.vm.nodeDetail())->node.isUserVerified);
    // Entities section: no list query, only the detail's own.
    EXPECT_EQ(b.store->calls("nodes"), 0);
}

// The user clicks A, then B before A's detail has come: B stays with B's detail.
TEST(ExplorerSelection, aLateDetailOrEvidenceOfAnEarlierSelectionIsDropped) {
    SelectionBench b;
    b.store->hold("node");
    b.vm.selectNode(TypedID<Node>("n-ada"));
    b.store->waitUntilHeld();
    b.selectNode("n-bob");
    EXPECT_EQ((*b.vm.nodeDetail())->node.name, "Bob");
    b.store->release();
    b.main.drainUntilIdle();
    EXPECT_EQ(*b.vm.selectedNodeID(), TypedID<Node>("n-bob"));
    EXPECT_EQ((*b.vm.nodeDetail())->node.name, "Bob");

    b.selectNode("n-ada");
    b.store->hold("sources");
    b.vm.selectMemory(TypedID<Memory>("m1"));
    b.store->waitUntilHeld();
    b.run([&](auto done) { b.vm.selectMemory(TypedID<Memory>("m2"), done); });
    b.store->release();
    b.main.drainUntilIdle();
    EXPECT_EQ(*b.vm.selectedMemoryID(), TypedID<Memory>("m2"));
    EXPECT_TRUE(b.vm.evidence()->empty());
}

// MARK: - Corrections

TEST(ExplorerEdits, memoryEditsChangeOnlyTheirFieldsAndConfirm) {
    SelectionBench b;
    const Memory m1 = *b.real->memory(TypedID<Memory>("m1"));
    b.clock->advance(60);

    // Blank and unchanged statements do nothing.
    for (const char* text : {"  \n ", "  Ada leads the bridge project\n"}) {
        b.run([&](auto done) { b.vm.editMemory(m1, text, done); });
        EXPECT_EQ(*b.vm.message(), std::nullopt) << text;
    }
    b.run([&](auto done) { b.vm.editMemory(m1, "  Ada leads the tunnel project ", done); });
    auto stored = *b.real->memory(m1.id);
    EXPECT_EQ(*b.vm.message(), "Memory updated.");
    EXPECT_EQ(stored.statement, "Ada leads the tunnel project");
    EXPECT_TRUE(stored.isUserEdited);
    EXPECT_EQ(stored.confidence, Confidence::userAsserted);
    EXPECT_EQ(stored.provenance.origin, ProvenanceOrigin::userEdit);
    EXPECT_EQ(stored.provenance.producer, "user");
    EXPECT_EQ(stored.provenance.evidence, m1.provenance.evidence);
    EXPECT_EQ(stored.updatedAt, b.clock->now());

    b.run([&](auto done) { b.vm.retractMemory(m1, done); });
    EXPECT_EQ(*b.vm.message(), "Marked as wrong. It won't be learned again.");
    EXPECT_EQ(b.real->memory(m1.id)->status, MemoryStatus::retracted);

    const Memory m2 = *b.real->memory(TypedID<Memory>("m2"));
    Memory successor = m2;
    successor.supersededBy = TypedID<Memory>("m1");
    b.real->updateMemory(successor);
    b.run([&](auto done) { b.vm.restoreMemory(m2, done); });
    stored = *b.real->memory(m2.id);
    EXPECT_EQ(*b.vm.message(), "Memory restored.");
    EXPECT_EQ(stored.status, MemoryStatus::active);
    EXPECT_EQ(stored.supersededBy, TypedID<Memory>("m1"));
    EXPECT_FALSE(stored.isUserEdited);
}

// The view hands in the memory it drew; the pipeline superseded it meanwhile. The edit keeps the
// status and the successor the pipeline wrote.
TEST(ExplorerEdits, anEditReReadsTheRecordSoWhatThePipelineWroteMeanwhileStays) {
    SelectionBench b;
    const Memory drawn = *b.real->memory(TypedID<Memory>("m3"));
    Memory newer = drawn;
    newer.status = MemoryStatus::superseded;
    newer.supersededBy = TypedID<Memory>("m1");
    b.real->updateMemory(newer);
    b.run([&](auto done) { b.vm.editMemory(drawn, "Bob likes green tea", done); });
    const auto stored = *b.real->memory(drawn.id);
    EXPECT_EQ(stored.statement, "Bob likes green tea");
    EXPECT_EQ(stored.status, MemoryStatus::superseded);
    EXPECT_EQ(stored.supersededBy, TypedID<Memory>("m1"));

    Node bob = *b.real->node(TypedID<Node>("n-bob"));
    Node summarised = bob;
    summarised.summary = "Bob runs the lab";
    b.real->upsertNode(summarised);
    b.run([&](auto done) { b.vm.renameNode(bob, "Robert", done); });
    const auto renamed = *b.real->node(bob.id);
    EXPECT_EQ(renamed.name, "Robert");
    EXPECT_EQ(renamed.summary, "Bob runs the lab");

    // A record gone meanwhile says so and writes nothing.
    b.real->deleteMemory(drawn.id);
    b.store->resetCalls();
    b.run([&](auto done) { b.vm.retractMemory(drawn, done); });
    EXPECT_EQ(*b.vm.errorMessage(), "That memory no longer exists.");
    EXPECT_EQ(b.store->calls("updateMemory"), 0);
    b.real->deleteNode(bob.id);
    b.run([&](auto done) { b.vm.verifyNode(bob, done); });
    EXPECT_EQ(*b.vm.errorMessage(), "That entity no longer exists.");
    EXPECT_EQ(b.store->calls("upsertNode"), 0);
}

TEST(ExplorerEdits, renamingKeepsTheOldNameAsAnAliasOnceAndACaseChangeCounts) {
    struct Case {
        std::vector<std::string> aliases;
        const char* newName;
        const char* name;
        std::vector<std::string> after;
        bool renamed;
    };
    const Case cases[] = {
        {{"B"}, "B", "B", {"B", "A"}, true},
        {{}, "a", "a", {"A"}, true},
        {{"A"}, "C", "C", {"A"}, true},
        {{}, "  \t", "A", {}, false},
        {{"Z"}, " A ", "A", {"Z"}, false},
    };
    for (const auto& c : cases) {
        ExplorerBench b;
        const Node n = b.node("n", NodeKind::person, "A", 10, std::nullopt, c.aliases);
        b.run([&](auto done) { b.vm.renameNode(n, c.newName, done); });
        // What the model writes (the store then drops an alias equal to the name).
        const auto written = b.store->lastUpserted().value_or(n);
        EXPECT_EQ(written.name, c.name) << c.newName;
        EXPECT_EQ(written.aliases, c.renamed ? c.after : c.aliases) << c.newName;
        EXPECT_EQ(written.isUserVerified, c.renamed);
        EXPECT_EQ(b.real->node(n.id)->name, c.name);
        EXPECT_EQ(*b.vm.message(), c.renamed ? std::optional<std::string>("Renamed.") : std::nullopt);
    }
}

TEST(ExplorerEdits, deletionsDeselectEvenAfterAFailure) {
    SelectionBench b;
    b.vm.section.set(ExplorerSection::entities);
    b.reload();
    b.selectNode("n-ada");
    b.run([&](auto done) { b.vm.selectMemory(TypedID<Memory>("m1"), done); });
    b.store->fail("deleteMemory");
    b.run([&](auto done) { b.vm.deleteMemory(*b.vm.selectedMemory(), done); });
    EXPECT_EQ(*b.vm.errorMessage(), ProbedStore::failure("deleteMemory"));
    EXPECT_EQ(*b.vm.selectedMemoryID(), std::nullopt);
    EXPECT_TRUE(b.vm.evidence()->empty());
    b.store->fail("deleteMemory", false);
    b.run([&](auto done) { b.vm.deleteMemory(*b.real->memory(TypedID<Memory>("m2")), done); });
    EXPECT_EQ(*b.vm.message(), "Memory deleted. Its source captures were kept.");
    EXPECT_EQ(b.real->memory(TypedID<Memory>("m2")), std::nullopt);

    const Node bob = *b.real->node(TypedID<Node>("n-bob"));
    b.selectNode("n-bob");
    b.store->fail("deleteNode");
    b.run([&](auto done) { b.vm.deleteNode(bob, done); });
    EXPECT_EQ(*b.vm.errorMessage(), ProbedStore::failure("deleteNode"));
    EXPECT_NE(b.real->node(bob.id), std::nullopt);
    EXPECT_EQ(*b.vm.selectedNodeID(), std::nullopt);
    EXPECT_EQ(*b.vm.nodeDetail(), std::nullopt);
    EXPECT_EQ(b.nodeIDs(), (std::vector<std::string>{"n-ada", "n-cy"}));
    b.store->fail("deleteNode", false);
    const Node cy = *b.real->node(TypedID<Node>("n-cy"));
    b.run([&](auto done) { b.vm.deleteNode(cy, done); });
    EXPECT_EQ(*b.vm.message(), "Deleted Cy. Source captures and memories about others were kept.");
    EXPECT_EQ(b.nodeIDs(), (std::vector<std::string>{"n-ada"}));
}

TEST(ExplorerEdits, deletingACaptureReportsWhatWentAndKeepsAnEarlierError) {
    SelectionBench b;
    b.vm.section.set(ExplorerSection::activity);
    b.reload();
    const auto older = b.vm.activity()->back();
    b.vm.selectSource(older);
    b.run([&](auto done) { b.vm.focusMemory(TypedID<Memory>("m-none"), done); });
    b.vm.section.set(ExplorerSection::activity);
    b.run([&](auto done) { b.vm.deleteSource(older, done); });
    EXPECT_EQ(*b.vm.message(), "Deleted 1 capture.");
    EXPECT_EQ(*b.vm.errorMessage(), "That memory no longer exists.");
    EXPECT_EQ(b.vm.activity()->size(), 1u);
    EXPECT_EQ(*b.vm.selectedSource(), std::nullopt);
}

TEST(ExplorerEdits, describeNamesCapturesDerivedRecordsAndReducedEvidence) {
    struct Case {
        DeletionReport report;
        const char* text;
    };
    const Case cases[] = {
        {{1, 0, 0, 0, 0}, "Deleted 1 capture."},
        {{0, 0, 0, 0, 0}, "Deleted 0 captures."},
        {{3, 2, 1, 0, 4}, "Deleted 3 captures, 3 derived records that relied only on them, 4 kept with less evidence."},
        {{1, 0, 0, 1, 0}, "Deleted 1 capture, 1 derived record that relied only on them."},
        {{2, 0, 0, 0, 1}, "Deleted 2 captures, 1 kept with less evidence."},
    };
    for (const auto& c : cases) EXPECT_EQ(MemoryExplorerViewModel::describe(c.report), c.text);
}

TEST(ExplorerEdits, exclusionsGoIntoTheCaptureSettingsAndWithHistoryDeleteWhatWasCaptured) {
    using Target = MemoryExplorerViewModel::ExclusionTarget;
    struct Case {
        std::optional<std::string> bundleID;
        std::optional<std::string> url;
        Target target;
        bool history;
        const char* message;
        const char* error;
        const char* excluded;
    };
    const Case cases[] = {
        {"org.mail", std::nullopt, Target::app, false, "Mail won't be captured again.", nullptr, "org.mail"},
        {"org.mail", std::nullopt, Target::app, true, "Deleted 2 captures.", nullptr, "org.mail"},
        {std::nullopt, std::nullopt, Target::app, false, nullptr,
         "This app has no bundle identifier, so it can't be excluded.", nullptr},
        {"", std::nullopt, Target::app, false, "Mail won't be captured again.", nullptr, ""},
        {"org.web", "https://WWW.Example.COM/page", Target::site, false, "example.com won't be captured again.", nullptr,
         "example.com"},
        {"org.web", "https://news.example.com/a", Target::site, true, "Deleted 2 captures.", nullptr, "news.example.com"},
        {"org.web", "http://localhost:8080/", Target::site, false, "localhost won't be captured again.", nullptr,
         "localhost"},
        {"org.web", "http://intranet/", Target::site, false, nullptr, "This capture has no website to exclude.", nullptr},
        {"org.web", std::nullopt, Target::site, false, nullptr, "This capture has no website to exclude.", nullptr},
    };
    for (const auto& c : cases) {
        ExplorerBench b;
        const auto record = b.source("s1", 10, c.bundleID, "Mail", c.url);
        b.source("s2", 20, c.bundleID, "Mail", c.url);
        b.vm.section.set(ExplorerSection::activity);
        b.vm.selectSource(record);
        b.run([&](auto done) { b.vm.exclude(record, c.target, c.history, done); });
        const auto label = c.url.value_or(c.bundleID.value_or("none"));
        // The open capture is let go only when it was deleted with the history.
        EXPECT_EQ(b.vm.selectedSource()->has_value(), !(c.excluded && c.history)) << label;
        EXPECT_EQ(*b.vm.message(), c.message ? std::optional<std::string>(c.message) : std::nullopt) << label;
        EXPECT_EQ(*b.vm.errorMessage(), c.error ? std::optional<std::string>(c.error) : std::nullopt) << label;
        const auto capture = b.settings->current().capture;
        const auto& set = c.target == Target::app ? capture.excludedBundleIDs : capture.excludedHosts;
        if (c.excluded) {
            EXPECT_EQ(set, (std::set<std::string>{c.excluded})) << label;
        } else {
            EXPECT_TRUE(set.empty()) << label;
        }
        // The section is reloaded after every exclusion that was saved.
        if (c.excluded) {
            EXPECT_EQ(b.vm.activity()->size(), c.history ? 0u : 2u) << label;
        }
    }
}

TEST(ExplorerEdits, aFailedHistoryDeletionKeepsTheExclusionAndDoesNotReload) {
    ExplorerBench b;
    const auto record = b.source("s1", 10, "org.mail", "Mail");
    b.store->fail("deleteSourcesFrom");
    b.run([&](auto done) { b.vm.exclude(record, MemoryExplorerViewModel::ExclusionTarget::app, true, done); });
    EXPECT_EQ(*b.vm.errorMessage(), ProbedStore::failure("deleteSourcesFrom"));
    EXPECT_EQ(b.store->calls("activity"), 0);
    EXPECT_EQ(b.settings->current().capture.excludedBundleIDs, (std::set<std::string>{"org.mail"}));
    // Excluding again keeps one entry and confirms again.
    b.store->fail("deleteSourcesFrom", false);
    for (int i = 0; i < 2; ++i) {
        b.run([&](auto done) { b.vm.exclude(record, MemoryExplorerViewModel::ExclusionTarget::app, false, done); });
        EXPECT_EQ(*b.vm.message(), "Mail won't be captured again.");
    }
    EXPECT_EQ(b.settings->current().capture.excludedBundleIDs, (std::set<std::string>{"org.mail"}));
}

}  // namespace
}  // namespace daxel::test
