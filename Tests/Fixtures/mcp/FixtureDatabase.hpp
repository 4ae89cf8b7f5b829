#pragma once
// The memory server's fixture database, written by the store's own code: four captures, two of
// them last seen at the same instant. Used by the transcript tests and the fixture builder.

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
}


}  // namespace daxel::testing
