#pragma once
// The memory server's fixture database, written by the store's own code: four captures, two of
// them last seen at the same instant, and a small graph drawn from them (Ada works on Atlas) with
// one memory. Used by the transcript tests and the fixture builder.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "DaxelCore/Privacy/ContentFingerprint.hpp"
#include "DaxelMCP/MCPDates.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"

namespace daxel::testing {

inline void buildFixtureDatabase(const std::filesystem::path& file) {
    SQLiteMemoryStore store(StoreLocation::file(file), false, std::make_shared<FixedWallClock>(Date(815000000)));
    auto add = [&](const char* id, SourceKind kind, const char* app, std::optional<std::string> bundle,
                   std::optional<std::string> title, std::optional<std::string> url, std::string text,
                   const char* captured, const char* seen, int64_t seenCount) {
        SourceRecord r;
        r.id = TypedID<SourceRecord>(id);
        r.kind = kind;
        r.capturedAt = *MCPDates::parse(captured);
        r.lastSeenAt = *MCPDates::parse(seen);
        r.seenCount = seenCount;
        r.app = AppIdentity{std::move(bundle), app, 4242};
        r.windowTitle = std::move(title);
        r.url = std::move(url);
        r.text = std::move(text);
        r.contentHash = ContentFingerprint::hash(r.text);
        r.redactionCount = seenCount == 3 ? 1 : 0;
        store.insertSource(r);
    };
    add("cap-old", SourceKind::windowText, "Terminal", "com.apple.Terminal", "zsh", std::nullopt,
        "make test finished with 0 failures", "2026-10-11T11:00:00Z", "2026-10-11T12:00:00Z", 1);
    add("cap-mail", SourceKind::windowText, "Mail", "com.apple.mail", "Inbox", std::nullopt,
        "Ada: the Atlas review moves to Thursday. Password: [REDACTED:password]", "2026-10-12T08:00:00Z",
        "2026-10-12T09:00:00.500Z", 3);
    add("cap-note", SourceKind::userNote, "Notes", std::nullopt, std::nullopt, std::nullopt,
        "Atlas: ask Ada about the \u00e9t\u00e9 launch \U0001F680", "2026-10-12T09:00:00.500Z",
        "2026-10-12T09:00:00.500Z", 1);
    add("cap-web", SourceKind::webPage, "Firefox", "org.mozilla.firefox", "Atlas pricing",
        "https://example.com/atlas/pricing",
        "Atlas pricing: the team plan costs 12 euros per seat and month, billed yearly; the enterprise plan adds "
        "single sign-on, audit logs and a support line.",
        "2026-10-12T09:30:00Z", "2026-10-12T10:00:00Z", 1);

    const Date learned = *MCPDates::parse("2026-10-12T10:05:00Z");
    Provenance fromMail;
    fromMail.evidence.push_back(EvidenceRef{TypedID<SourceRecord>("cap-mail")});
    auto node = [&](const char* id, NodeKind kind, const char* name, std::vector<std::string> aliases) {
        Node n;
        n.id = TypedID<Node>(id);
        n.kind = kind;
        n.name = name;
        n.aliases = std::move(aliases);
        n.confidence = Confidence(0.9);
        n.provenance = fromMail;
        n.createdAt = n.updatedAt = learned;
        store.upsertNode(n);
    };
    node("node-ada", NodeKind::person, "Ada Lovelace", {"Ada"});
    node("node-atlas", NodeKind::project, "Atlas", {});
    Edge works;
    works.id = TypedID<Edge>("edge-ada-atlas");
    works.kind = EdgeKind::worksOn();
    works.from = TypedID<Node>("node-ada");
    works.to = TypedID<Node>("node-atlas");
    works.confidence = Confidence(0.8);
    works.provenance = fromMail;
    works.createdAt = works.updatedAt = learned;
    store.upsertEdge(works);
    Memory review;
    review.id = TypedID<Memory>("mem-review");
    review.kind = MemoryKind::event;
    review.statement = "The Atlas review moves to Thursday.";
    review.subjects = {TypedID<Node>("node-ada"), TypedID<Node>("node-atlas")};
    review.confidence = Confidence(0.85);
    review.provenance = fromMail;
    review.createdAt = review.updatedAt = learned;
    store.insertMemory(review);
}


}  // namespace daxel::testing
