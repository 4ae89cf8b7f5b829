// What the Memory and Activity sections write about memories, entities, relations, evidence
// and captures.
#include "DaxelUI/MainWindow/Explorer/ExplorerPresentation.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"

#include <gtest/gtest.h>

namespace daxel::ui {
namespace {

namespace ExplorerWords = ExplorerPresentation;
using PresentedTexts = std::vector<std::string>;

Memory presentedMemory(MemoryKind kind, double confidence, bool edited, MemoryStatus status) {
    Memory m;
    m.kind = kind;
    m.confidence = Confidence(confidence);
    m.isUserEdited = edited;
    m.status = status;
    return m;
}

TEST(ExplorerMemoryRow, showsKindConfidenceAndOnlyTheMarksThatApply) {
    const struct {
        const char* name;
        Memory record;
        PresentedTexts facts;
    } cases[] = {
        {"active, never edited", presentedMemory(MemoryKind::fact, 0.874, false, MemoryStatus::active), {"Fact", "87%"}},
        {"superseded and edited", presentedMemory(MemoryKind::decision, 0.5, true, MemoryStatus::superseded),
         {"Decision", "50%", "Edited", "Superseded"}},
        {"retracted", presentedMemory(MemoryKind::observation, 1.0, false, MemoryStatus::retracted),
         {"Observation", "100%", "Retracted"}},
        {"a half goes up", presentedMemory(MemoryKind::summary, 0.125, false, MemoryStatus::active), {"Summary", "13%"}},
        {"zero", presentedMemory(MemoryKind::commitment, 0, true, MemoryStatus::active), {"Commitment", "0%", "Edited"}},
    };
    for (const auto& c : cases) EXPECT_EQ(ExplorerWords::memoryRowFacts(c.record), c.facts) << c.name;
}

TEST(ExplorerMemoryRow, kindStatusLayerAndFilterWords) {
    PresentedTexts kinds, plurals;
    for (MemoryKind k : allCases<MemoryKind>()) {
        kinds.push_back(ExplorerWords::memoryKindLabel(k));
        plurals.push_back(ExplorerWords::memoryKindFilterLabel(k));
    }
    EXPECT_EQ(kinds, (PresentedTexts{"Fact", "Event", "Decision", "Commitment", "Preference", "Observation", "Summary"}));
    EXPECT_EQ(plurals, (PresentedTexts{"Facts", "Events", "Decisions", "Commitments", "Preferences", "Observations", "Summaries"}));
    PresentedTexts statuses;
    for (MemoryStatus s : allCases<MemoryStatus>()) statuses.push_back(ExplorerWords::statusLabel(s));
    EXPECT_EQ(statuses, (PresentedTexts{"Active", "Superseded", "Retracted"}));
    EXPECT_EQ(ExplorerWords::layerHelp(MemoryLayer::evidence), "Directly captured content.");
    EXPECT_EQ(ExplorerWords::layerHelp(MemoryLayer::extracted), "Read out of a capture and grounded in a quoted excerpt.");
    EXPECT_EQ(ExplorerWords::layerHelp(MemoryLayer::inferred), "A conclusion drawn across several facts. Treat with more caution.");
    EXPECT_EQ(ExplorerWords::allOptionsLabel("Kind"), "All kinds");
    EXPECT_EQ(ExplorerWords::allOptionsLabel("Layer"), "All layers");
    EXPECT_EQ(ExplorerWords::nodeKindLabel(NodeKind::styleProfile), "Style profile");
    EXPECT_EQ(ExplorerWords::nodeKindLabel(NodeKind::organization), "Organization");
}

Edge presentedEdge(const char* id, const char* kind, const char* from, const char* to) {
    Edge e;
    e.id = TypedID<Edge>(id);
    e.kind = EdgeKind(kind);
    e.from = TypedID<Node>(from);
    e.to = TypedID<Node>(to);
    return e;
}

TEST(ExplorerNeighborhood, namesTheFirstDirectRelationInEitherDirection) {
    GraphNeighborhood hood;
    hood.edges = {presentedEdge("e1", "COMMUNICATES_WITH", "b", "f"), presentedEdge("e2", "WORKS_ON", "f", "b"),
                  presentedEdge("e3", "WORKS_ON", "f", "c"), presentedEdge("e4", "MEMBER_OF", "c", "d")};
    const TypedID<Node> focus("f");
    const struct {
        const char* node;
        std::optional<std::string> label;
    } cases[] = {
        {"f", std::nullopt},              // the focus itself
        {"b", "communicates with"},       // two relations: the first in order, incoming
        {"c", "works on"},                // outgoing
        {"d", std::nullopt},              // only through another neighbour
    };
    for (const auto& c : cases) EXPECT_EQ(ExplorerWords::relationLabel(hood, focus, TypedID<Node>(c.node)), c.label) << c.node;
}

TEST(ExplorerNeighborhood, helpAndTruncationNote) {
    Node style;
    style.kind = NodeKind::styleProfile;
    style.name = "Formal email";
    EXPECT_EQ(ExplorerWords::nodeHelp(style), "Style profile: Formal email");
    Node person;
    person.kind = NodeKind::person;
    person.name = "Alma";
    EXPECT_EQ(ExplorerWords::nodeHelp(person), "Person: Alma");
    GraphNeighborhood hood;
    hood.nodes.resize(24);
    EXPECT_EQ(ExplorerWords::truncationNote(hood), std::nullopt);
    hood.truncated = true;
    EXPECT_EQ(ExplorerWords::truncationNote(hood), "Showing the closest 24");
}

TEST(ExplorerInspector, factsShowHappenedOnlyWithATimeAndRecordedWithItsProducer) {
    Memory m = presentedMemory(MemoryKind::fact, 0.75, false, MemoryStatus::retracted);
    m.layer = MemoryLayer::inferred;
    m.provenance.producer = "extractor-2";
    m.provenance.recordedAt = Date(787'000'000);
    PresentedTexts labels;
    for (const auto& row : ExplorerWords::memoryFacts(m)) labels.push_back(row.label);
    EXPECT_EQ(labels, (PresentedTexts{"Layer", "Confidence", "Status", "Recorded"}));
    const auto rows = ExplorerWords::memoryFacts(m);
    EXPECT_EQ(rows[0].badge, MemoryLayer::inferred);
    EXPECT_EQ(rows[1].value, "75%");
    EXPECT_EQ(rows[2].value, "Retracted");
    EXPECT_EQ(rows[3].value, DisplayText::timestamp(Date(787'000'000)) + " by extractor-2");
    m.occurredAt = Date(786'000'000);
    const auto withTime = ExplorerWords::memoryFacts(m);
    ASSERT_EQ(withTime.size(), 5u);
    EXPECT_EQ(withTime[3].label, "Happened");
    EXPECT_EQ(withTime[3].value, DisplayText::timestamp(Date(786'000'000)));
}

SourceRecord presentedCapture(std::optional<std::string> window, std::optional<std::string> bundle, std::optional<std::string> url) {
    SourceRecord r;
    r.id = TypedID<SourceRecord>("src-1");
    r.windowTitle = std::move(window);
    r.app = AppIdentity{std::move(bundle), "Firefox", std::nullopt};
    r.url = std::move(url);
    r.seenCount = 1;
    return r;
}

TEST(ExplorerEvidenceCard, titleSubtitleDeletionAndExcerpt) {
    EvidenceItem withWindow{EvidenceRef{TypedID<SourceRecord>("src-1"), "the bridge"},
                            presentedCapture("Plans", "org.mozilla.firefox", "https://docs.example.org/a")};
    auto card = ExplorerWords::evidenceCard(withWindow);
    EXPECT_FALSE(card.deleted);
    EXPECT_EQ(card.title, "Plans");
    EXPECT_EQ(card.subtitle, "Firefox · https://docs.example.org/a");
    EXPECT_EQ(card.quote, "\u201Cthe bridge\u201D");

    // No window title: the app names the card and the subtitle; no address, no separator.
    EvidenceItem bare{EvidenceRef{TypedID<SourceRecord>("src-1"), std::nullopt},
                      presentedCapture(std::nullopt, std::nullopt, std::nullopt)};
    card = ExplorerWords::evidenceCard(bare);
    EXPECT_EQ(card.title, "Firefox");
    EXPECT_EQ(card.subtitle, "Firefox");
    EXPECT_EQ(card.quote, std::nullopt);

    // An empty app name still leads the subtitle.
    bare.source->app.name = "";
    bare.source->url = "https://a.example";
    EXPECT_EQ(ExplorerWords::evidenceCard(bare).subtitle, " · https://a.example");

    const struct {
        std::optional<std::string> excerpt;
        std::optional<std::string> quote;
    } excerpts[] = {{"Alma", "\u201CAlma\u201D"}, {"", std::nullopt}, {std::nullopt, std::nullopt}, {"  ", "\u201C  \u201D"}};
    for (const auto& e : excerpts) {
        const auto deleted = ExplorerWords::evidenceCard(EvidenceItem{EvidenceRef{TypedID<SourceRecord>("gone"), e.excerpt}, std::nullopt});
        EXPECT_TRUE(deleted.deleted);
        EXPECT_EQ(deleted.title, "");
        EXPECT_EQ(deleted.quote, e.quote) << e.excerpt.value_or("(none)");
    }
}

TEST(ExplorerCaptureDetail, factsByWhatTheRecordHolds) {
    auto r = presentedCapture(std::nullopt, std::nullopt, std::nullopt);
    r.redactionCount = 2;
    r.extractionState = ExtractionState::skipped;
    EXPECT_EQ(ExplorerWords::captureTitle(r), "Firefox");
    PresentedTexts labels, values;
    for (const auto& row : ExplorerWords::captureFacts(r)) {
        labels.push_back(row.label);
        values.push_back(row.value);
    }
    EXPECT_EQ(labels, (PresentedTexts{"App", "First seen", "Last seen", "Redactions", "Extraction"}));
    EXPECT_EQ(values[0], "Firefox (no bundle id)");
    EXPECT_EQ(values[2], DisplayText::timestamp(r.lastSeenAt) + " (1×)");
    EXPECT_EQ(values[3], "2");
    EXPECT_EQ(values[4], "Skipped");

    r = presentedCapture("Plans", "org.mozilla.firefox", "https://docs.example.org/a");
    r.metadata = {{"coverage", "partial"}, {"coverage_reason", "Only the focused pane is exposed."}};
    const auto rows = ExplorerWords::captureFacts(r);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0].value, "Firefox (org.mozilla.firefox)");
    EXPECT_EQ(rows[1].label, "URL");
    EXPECT_TRUE(rows[1].selectable);
    EXPECT_EQ(rows[6].label, "Readability");
    EXPECT_EQ(rows[6].value, "Firefox: partly readable. Only the focused pane is exposed.");
    for (const char* coverage : {"full", "sideways"}) {
        r.metadata = {{"coverage", coverage}};
        EXPECT_EQ(ExplorerWords::captureFacts(r).size(), 6u) << coverage;
    }
}

TEST(ExplorerCaptureDetail, excludeMenuNamesTheAppAndTheHost) {
    const struct {
        const char* name;
        SourceRecord record;
        ExplorerWords::ExcludeMenu menu;
    } cases[] = {
        {"app and host", presentedCapture("w", "org.mozilla.firefox", "https://www.Docs.example.org/a"),
         {"Exclude Firefox…", true, "Exclude www.Docs.example.org…", true}},
        {"no bundle id, no address", presentedCapture("w", std::nullopt, std::nullopt),
         {"Exclude Firefox…", false, "Exclude this site…", false}},
        {"an address without a host", presentedCapture("w", "org.mozilla.firefox", "file:///tmp/notes.txt"),
         {"Exclude Firefox…", true, "Exclude this site…", true}},
    };
    for (const auto& c : cases) EXPECT_EQ(ExplorerWords::excludeMenu(c.record), c.menu) << c.name;
}

}  // namespace
}  // namespace daxel::ui
