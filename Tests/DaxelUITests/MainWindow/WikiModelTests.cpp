#include "DaxelUI/MainWindow/Wiki/WikiPresentation.hpp"
#include "DaxelUI/MainWindow/Wiki/WikiViewModel.hpp"

#include "DaxelUITests/MainWindow/ExplorerTestSupport.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace daxel::test {
namespace {

using namespace std::chrono_literals;
using ui::WikiTab;
using ui::WikiViewModel;

struct WikiBench : StoreBench {
    PumpedMainActor main;
    VirtualScheduler scheduler;
    WikiViewModel vm{store, main, scheduler};

    ~WikiBench() { main.drainUntilIdle(); }

    void run(const std::function<void(WikiViewModel::Done)>& operation) {
        bool done = false;
        operation([&] { done = true; });
        main.runUntil([&] { return done; });
    }
    void reload() { run([&](auto done) { vm.reload(done); }); }
    void open(const std::string& id) { run([&](auto done) { vm.open(TypedID<Node>(id), done); }); }
    std::vector<std::string> nodeIDs() const {
        std::vector<std::string> ids;
        for (const auto& n : *vm.nodes()) ids.push_back(n.id.rawValue);
        return ids;
    }
};

TEST(WikiTabs, rawValuesTitlesKindsAndTheTabOfEachKind) {
    EXPECT_EQ(enumText(WikiTab::sources), "sources");
    EXPECT_EQ(parseEnum<WikiTab>("other"), WikiTab::other);
    EXPECT_EQ(parseEnum<WikiTab>("Other"), std::nullopt);
    EXPECT_EQ(ui::title(WikiTab::sources), "Sites & docs");
    EXPECT_EQ(ui::kinds(WikiTab::all), std::nullopt);
    const std::pair<NodeKind, WikiTab> cases[] = {
        {NodeKind::person, WikiTab::people},         {NodeKind::project, WikiTab::projects},
        {NodeKind::organization, WikiTab::organizations}, {NodeKind::topic, WikiTab::topics},
        {NodeKind::website, WikiTab::sources},       {NodeKind::document, WikiTab::sources},
        {NodeKind::event, WikiTab::other},           {NodeKind::commitment, WikiTab::other},
        {NodeKind::styleProfile, WikiTab::other},
    };
    for (const auto& [kind, tab] : cases) EXPECT_EQ(ui::wikiTab(kind), tab) << enumText(kind);
}

TEST(WikiList, summariesFirstThenLatestStyleProfilesDroppedAndCountsOnlyAfterAnUnfilteredAll) {
    WikiBench b;
    b.node("p-al", NodeKind::person, "Alice", 30);
    b.node("p-alf", NodeKind::person, "Alfred", 10, std::string(""));
    b.node("p-ala", NodeKind::person, "Alan", 40, std::string("  "));
    b.node("p-bo", NodeKind::person, "Bo", 20, std::string("Runs the lab"), {"Albo"});
    b.node("o-1", NodeKind::organization, "Acme", 5);
    b.node("s-1", NodeKind::styleProfile, "Formal", 1);
    b.node("w-1", NodeKind::website, "alpine.example", 50);

    b.reload();
    EXPECT_EQ(b.nodeIDs(), (std::vector<std::string>{"p-bo", "p-ala", "o-1", "p-alf", "p-al", "w-1"}));
    const std::map<WikiTab, int64_t> counted = {{WikiTab::all, 6},      {WikiTab::people, 4},
                                                {WikiTab::projects, 0}, {WikiTab::organizations, 1},
                                                {WikiTab::topics, 0},   {WikiTab::sources, 1},
                                                {WikiTab::other, 0}};
    EXPECT_EQ(*b.vm.counts(), counted);
    EXPECT_FALSE(*b.vm.isLoading());

    // "al" on People: prefix matches of names and aliases; no count refresh.
    b.store->resetCalls();
    b.vm.setTab(WikiTab::people);
    b.main.drainUntilIdle();
    EXPECT_EQ(b.store->calls("nodes"), 1);
    b.vm.setQuery("al");
    b.scheduler.advance(180ms);
    b.main.drainUntilIdle();
    EXPECT_EQ(b.nodeIDs(), (std::vector<std::string>{"p-bo", "p-ala", "p-alf", "p-al"}));
    EXPECT_EQ(b.store->calls("nodes"), 2);

    // Spaces and line breaks only: the whole tab again.
    b.vm.setQuery(" \n ");
    b.scheduler.advance(180ms);
    b.main.drainUntilIdle();
    EXPECT_EQ(b.nodeIDs().size(), 4u);
}

TEST(WikiList, quickEditsSearchOnceAndTheSameTextOrTabStartsNothing) {
    WikiBench b;
    b.node("p-1", NodeKind::person, "Alma", 10);
    for (const char* text : {"a", "al", "alm"}) {
        b.vm.setQuery(text);
        b.scheduler.advance(100ms);
    }
    b.main.drainUntilIdle();
    EXPECT_EQ(b.store->calls("nodes"), 0);
    b.vm.setQuery("alm");
    b.scheduler.advance(80ms);
    b.main.drainUntilIdle();
    EXPECT_EQ(b.store->calls("nodes"), 1);
    EXPECT_EQ(b.nodeIDs(), (std::vector<std::string>{"p-1"}));
    b.vm.setTab(WikiTab::all);
    b.main.drainUntilIdle();
    EXPECT_EQ(b.store->calls("nodes"), 1);
}

TEST(WikiList, aFailedReloadKeepsTheListACountFailureCountsZeroAndCountsAreCapped) {
    WikiBench b;
    for (int i = 0; i < 1005; ++i) b.node("p" + std::to_string(i), NodeKind::person, "P" + std::to_string(i), i);
    b.node("t1", NodeKind::topic, "Tides");
    b.reload();
    EXPECT_EQ(b.vm.nodes()->size(), 300u);
    EXPECT_EQ(b.vm.counts()->at(WikiTab::people), 1000);
    EXPECT_EQ(b.vm.counts()->at(WikiTab::all), 1001);

    b.store->fail("nodes");
    b.reload();
    EXPECT_EQ(*b.vm.errorMessage(), ProbedStore::failure("nodes"));
    EXPECT_EQ(b.vm.nodes()->size(), 300u);
    EXPECT_FALSE(*b.vm.isLoading());
    b.store->fail("nodes", false);
    b.reload();
    EXPECT_EQ(*b.vm.errorMessage(), std::nullopt);

    // Counts that fail count 0 and are no error: the list is there.
    b.store->fail("countNodes");
    b.store->resetCalls();
    b.reload();
    EXPECT_EQ(b.store->calls("countNodes"), 6);
    EXPECT_EQ(b.vm.counts()->at(WikiTab::people), 0);
    EXPECT_EQ(b.vm.counts()->at(WikiTab::all), 0);
    EXPECT_EQ(b.vm.nodes()->size(), 300u);
    EXPECT_EQ(*b.vm.errorMessage(), std::nullopt);
    EXPECT_FALSE(*b.vm.isLoading());
}

TEST(WikiList, onlyTheLastStartedReloadIsShown) {
    WikiBench b;
    b.node("p-1", NodeKind::person, "Ann", 10);
    b.node("j-1", NodeKind::project, "Bridge", 20);
    // People is asked first and answers last.
    b.store->hold("nodes");
    b.vm.setTab(WikiTab::people);
    b.main.runUntil([&] { return *b.vm.isLoading(); });
    b.store->waitUntilHeld();
    b.vm.setTab(WikiTab::projects);
    b.main.runUntil([&] { return !*b.vm.isLoading(); });
    EXPECT_EQ(b.nodeIDs(), (std::vector<std::string>{"j-1"}));
    b.store->release();
    b.main.drainUntilIdle();
    EXPECT_EQ(b.nodeIDs(), (std::vector<std::string>{"j-1"}));
    EXPECT_EQ(*b.vm.tab(), WikiTab::projects);
    EXPECT_FALSE(*b.vm.isLoading());
}

struct PageBench : WikiBench {
    PageBench() {
        node("a", NodeKind::person, "Ada", 10, std::string("Engineer"));
        node("b", NodeKind::organization, "Bureau", 20);
        node("s", NodeKind::styleProfile, "Formal", 20);
        edge("e1", "a", "b", "WORKS_ON", 5);
        edge("e2", "b", "a", "WORKS_ON", 6);
        edge("e3", "a", "b", "MEMBER_OF", 7);
        edge("e4", "a", "s", "WRITES_IN", 8);
        node("c", NodeKind::person, "Cleo", 20);
        edge("e5", "a", "c", "KNOWS", 9);
        // Cleo goes between the fetch of the edges and the fetch of their other ends.
        store->editNodesByID = [](std::vector<Node>& list) {
            std::erase_if(list, [](const Node& n) { return n.id.rawValue == "c"; });
        };
        // The store refuses a relation of an entity to itself; one written before that rule
        // still lists the entity among its own links.
        edge("e6", "a", "b", "MENTORS", 10);
        store->editEdges = [](std::vector<Edge>& list) {
            for (auto& e : list)
                if (e.id.rawValue == "e6") e.to = e.from;
        };
        Memory older = memory("m-old", "Ada joined in 2019", 500, {TypedID<Node>("a")});
        older.occurredAt = ago(100'000);
        real->updateMemory(older);
        memory("m-new", "Ada gave a talk", 50, {TypedID<Node>("a")});
        memory("m-wrong", "Ada lives in Rome", 40, {TypedID<Node>("a")}, MemoryStatus::retracted);
        Memory happened = memory("m-event", "Ada won a prize", 900, {TypedID<Node>("a")});
        happened.occurredAt = ago(1);
        real->updateMemory(happened);
    }
    std::vector<std::string> links() const {
        std::vector<std::string> out;
        for (const auto& l : (*vm.page())->related) out.push_back(l.node.id.rawValue + ":" + l.relation);
        return out;
    }
};

TEST(WikiPage, linksOncePerRelationSkipStyleProfilesAndGoneNodesAndMemoriesAreByWhenTheyHappened) {
    PageBench b;
    b.open("a");
    ASSERT_TRUE(b.vm.page()->has_value());
    EXPECT_EQ((*b.vm.page())->node.name, "Ada");
    std::vector<std::string> memories;
    for (const auto& m : (*b.vm.page())->memories) memories.push_back(m.id.rawValue);
    EXPECT_EQ(memories, (std::vector<std::string>{"m-event", "m-new", "m-old"}));
    auto links = b.links();
    std::sort(links.begin(), links.end());
    EXPECT_EQ(links, (std::vector<std::string>{"a:mentors", "b:member of", "b:works on"}));
    EXPECT_EQ((*b.vm.page())->related.size(), 3u);

    // A gone entity changes nothing, not even the message.
    b.open("nobody");
    EXPECT_EQ((*b.vm.page())->node.name, "Ada");
    EXPECT_EQ(*b.vm.errorMessage(), std::nullopt);

    // A failing build keeps the page and tells; a later build does not clear the text.
    b.store->fail("edges");
    b.open("b");
    EXPECT_EQ((*b.vm.page())->node.name, "Ada");
    EXPECT_EQ(*b.vm.errorMessage(), ProbedStore::failure("edges"));
    b.store->fail("edges", false);
    b.open("b");
    EXPECT_EQ((*b.vm.page())->node.name, "Bureau");
    EXPECT_EQ(*b.vm.errorMessage(), ProbedStore::failure("edges"));
    b.vm.closePage();
    EXPECT_EQ(*b.vm.page(), std::nullopt);
}

TEST(WikiPage, onlyTheLastOpenedPageIsShown) {
    PageBench b;
    b.store->hold("node");
    b.vm.open(TypedID<Node>("a"));
    b.main.drain();
    b.store->waitUntilHeld();
    b.open("b");
    EXPECT_EQ((*b.vm.page())->node.name, "Bureau");
    b.store->release();
    b.main.drainUntilIdle();
    EXPECT_EQ((*b.vm.page())->node.name, "Bureau");
}

TEST(WikiPresentation, badgesTabLabelsEmptyTextsAliasesAndReadableKeys) {
    using namespace ui;
    EXPECT_EQ(KindBadge::label(NodeKind::organization), "ORG");
    EXPECT_EQ(KindBadge::label(NodeKind::commitment), "PROMISE");
    EXPECT_EQ(KindBadge::label(NodeKind::document), "TOOL");
    EXPECT_EQ(KindBadge::label(NodeKind::website), "TOOL");
    EXPECT_EQ(KindBadge::label(NodeKind::styleProfile), "STYLE");

    const std::map<WikiTab, int64_t> counts = {{WikiTab::people, 12}, {WikiTab::topics, 0}, {WikiTab::all, 1234}};
    EXPECT_EQ(WikiPresentation::tabLabel(WikiTab::people, counts), "People 12");
    EXPECT_EQ(WikiPresentation::tabLabel(WikiTab::topics, counts), "Topics 0");
    EXPECT_EQ(WikiPresentation::tabLabel(WikiTab::all, counts), "All pages 1234");
    EXPECT_EQ(WikiPresentation::tabLabel(WikiTab::projects, counts), "Projects");

    EXPECT_EQ(WikiPresentation::emptyText(""),
              "No pages yet. Pages appear as Daxel learns about the people, projects and tools in your work.");
    EXPECT_EQ(WikiPresentation::emptyText("  "), "Nothing matches \u201C  \u201D.");

    Node n;
    EXPECT_EQ(WikiPresentation::aliasLine(n), std::nullopt);
    EXPECT_EQ(WikiPresentation::otherNames(n), std::nullopt);
    n.aliases = {"a", "b", "c", "d", "e"};
    EXPECT_EQ(WikiPresentation::aliasLine(n), "Also: a, b, c");
    EXPECT_EQ(WikiPresentation::otherNames(n), "Also known as a, b, c, d, e");

    const std::pair<const char*, const char*> keys[] = {
        {"job_title", "Job Title"}, {"home_URL", "Home Url"}, {"Company", "Company"}, {"éCOLE", "École"}};
    for (const auto& [key, label] : keys) EXPECT_EQ(WikiPresentation::readableKey(key), label);
    n.attributes = {{"job_title", "x"}, {"Company", "y"}};
    const auto sorted = WikiPresentation::sortedAttributes(n);
    EXPECT_EQ(sorted.front().first, "Company");
    EXPECT_EQ(WikiPresentation::memorySymbol(MemoryKind::observation), "eye");
}

}  // namespace
}  // namespace daxel::test
