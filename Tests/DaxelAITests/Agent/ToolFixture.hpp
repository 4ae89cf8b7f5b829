#pragma once
// The agent's tools over a real memory database in a temporary folder, filled through the
// store's own operations, with the real hybrid retrieval engine on top. The calendar is
// Europe/Berlin, where 12 October 2026 is summer time (+02:00).
//
// The filled store holds:
//   captures  src-mail     Mail, "Launch plan", seen twice (09:00 and 17:45:10 on Oct 12)
//             src-notes    Notes, "Plans" (Oct 11, 10:00)
//             src-private  a page on private.example.org, a host the user excluded (Oct 12, 08:00)
//             src-gone     captured and deleted again
//   entities  node-apollo  project Apollo, aliases Project Apollo and APL, owner Zaz, a summary
//             node-zaz     person Zaz Rudadevu, who WORKS_ON Apollo
//   memories  mem-ship     decision about Apollo, Oct 12 09:00, cited from src-mail
//             mem-testers  fact about Apollo without evidence, updated Oct 1 14:30
//             mem-private  fact about Apollo whose only evidence is src-private

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DaxelAI/Agent/Tools/AgentToolSupport.hpp"
#include "DaxelAITests/Services/ServiceTestSupport.hpp"
#include "DaxelCore/Models/Settings/AppSettings.hpp"
#include "DaxelCore/Privacy/ContentFingerprint.hpp"
#include "DaxelRetrieval/Engine/HybridRetrievalEngine.hpp"
#include "DaxelRetrieval/Engine/SQLiteRetrievalStore.hpp"
#include "DaxelStore/SharedStoreInterfaces.hpp"

namespace daxel::tooltest {

using Lines = std::vector<std::string>;

inline const std::shared_ptr<const GregorianCalendar>& berlin() {
    static const auto calendar = std::make_shared<const GregorianCalendar>(TimeZone{"Europe/Berlin"});
    return calendar;
}

/// A wall time in Berlin in October 2026.
inline Date oct(int day, int hour, int minute = 0, int second = 0) {
    return berlin()->date(2026, 10, day, hour, minute)->adding(second);
}

/// The content split into its lines.
inline Lines linesOf(const std::string& text) {
    Lines out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    out.push_back(text.substr(start));
    return out;
}

inline std::vector<std::string> ids(const std::vector<TypedID<SourceRecord>>& list) {
    std::vector<std::string> out;
    for (const auto& id : list) out.push_back(id.rawValue);
    return out;
}

/// The input-error answer of a tool.
inline AgentToolOutput inputError(std::string message) {
    return AgentToolOutput{std::move(message), true, {}, {}, "Couldn't run", std::nullopt};
}

struct ToolStore {
    ToolStore()
        : clock(std::make_shared<FixedWallClock>(oct(12, 18))),
          sqlite(testing::openFileStore(folder / "daxel.sqlite", clock)),
          store(std::make_shared<SharedStoreInterfaces>(sqlite)),
          retriever(std::make_shared<HybridRetrievalEngine>(std::make_shared<SQLiteRetrievalStore>(sqlite), nullptr,
                                                            clock, berlin(), RetrievalTuning::defaultTuning())) {}

    /// The turn's context: now is Oct 12, 18:00 in Berlin; private.example.org and the app
    /// com.example.secret are excluded.
    AgentToolContext context() const {
        AgentToolContext c;
        c.conversationID = TypedID<Conversation>("c0ffee00-0000-4000-8000-000000000026");
        c.now = clock->now();
        c.calendar = berlin();
        c.captureSettings = AppSettings::defaults().capture;
        c.captureSettings.excludedHosts = {"private.example.org"};
        c.captureSettings.excludedBundleIDs = {"com.example.secret"};
        return c;
    }

    SourceRecord addSource(const std::string& id, const std::string& text, const std::string& app,
                           const std::string& bundle, std::optional<std::string> title, std::optional<std::string> url,
                           Date at, int64_t seen = 1, std::optional<Date> lastSeen = std::nullopt) {
        SourceRecord r = servicetest::record(id, text, app, bundle, std::move(title), std::move(url), at);
        r.seenCount = seen;
        r.lastSeenAt = lastSeen.value_or(at);
        sqlite->insertSource(r);
        return r;
    }

    Node addNode(const std::string& id, NodeKind kind, const std::string& name, std::vector<std::string> aliases = {},
                 std::optional<std::string> summary = std::nullopt, std::map<std::string, std::string> attributes = {},
                 double confidence = 0.8) {
        Node n;
        n.id = TypedID<Node>(id);
        n.kind = kind;
        n.name = name;
        n.aliases = std::move(aliases);
        n.summary = std::move(summary);
        n.attributes = std::move(attributes);
        n.confidence = Confidence(confidence);
        n.provenance = Provenance{ProvenanceOrigin::llmExtraction, "extractor", oct(1, 9), {}};
        n.createdAt = oct(1, 9);
        n.updatedAt = oct(1, 9);
        return sqlite->upsertNode(n);
    }

    void addEdge(const std::string& id, const std::string& from, const char* kind, const std::string& to,
                 double confidence = 0.7) {
        Edge e;
        e.id = TypedID<Edge>(id);
        e.kind = kind;
        e.from = TypedID<Node>(from);
        e.to = TypedID<Node>(to);
        e.confidence = Confidence(confidence);
        e.provenance = Provenance{ProvenanceOrigin::llmExtraction, "extractor", oct(1, 9), {}};
        e.createdAt = oct(1, 9);
        e.updatedAt = oct(1, 9);
        sqlite->upsertEdge(e);
    }

    Memory addMemory(const std::string& id, MemoryKind kind, const std::string& statement,
                     std::vector<std::string> subjects, std::vector<EvidenceRef> evidence,
                     std::optional<Date> occurredAt, Date updatedAt) {
        Memory m;
        m.id = TypedID<Memory>(id);
        m.kind = kind;
        m.statement = statement;
        for (const auto& s : subjects) m.subjects.push_back(TypedID<Node>(s));
        m.confidence = Confidence(0.8);
        m.occurredAt = occurredAt;
        m.provenance = Provenance{ProvenanceOrigin::llmExtraction, "extractor", updatedAt, std::move(evidence)};
        m.createdAt = updatedAt;
        m.updatedAt = updatedAt;
        return sqlite->insertMemory(m);
    }

    static EvidenceRef evidence(const char* source, std::optional<std::string> excerpt = std::nullopt) {
        return EvidenceRef{TypedID<SourceRecord>(source), std::move(excerpt), std::nullopt, std::nullopt};
    }

    /// The store described at the top of this file.
    void fill() {
        addSource("src-mail", "Launch plan for Apollo. We ship the beta on Friday. Zaz owns the rollout.", "Mail",
                  "com.example.mail", "Launch plan", std::nullopt, oct(12, 9), 2, oct(12, 17, 45, 10));
        addSource("src-notes", "Apollo testers: the beta has 40 testers signed up.", "Notes", "com.example.notes",
                  "Plans", std::nullopt, oct(11, 10));
        addSource("src-private", "Apollo secret pricing notes", "Browser", "com.example.browser", "Private page",
                  "https://private.example.org/apollo", oct(12, 8));
        addSource("src-gone", "Apollo draft that was deleted", "Notes", "com.example.notes", "Old", std::nullopt,
                  oct(10, 8));
        sqlite->deleteSources({TypedID<SourceRecord>("src-gone")});

        addNode("node-apollo", NodeKind::project, "Apollo", {"Project Apollo", "APL"}, "Internal launch of the new app.",
                {{"owner", "Zaz"}});
        addNode("node-zaz", NodeKind::person, "Zaz Rudadevu");
        addEdge("edge-works", "node-zaz", "WORKS_ON", "node-apollo");

        addMemory("mem-ship", MemoryKind::decision, "Ship the beta on Friday", {"node-apollo"},
                  {evidence("src-mail", "We ship the beta on Friday")}, oct(12, 9), oct(12, 9, 5));
        addMemory("mem-testers", MemoryKind::fact, "The beta has 40 testers", {"node-apollo"}, {}, std::nullopt,
                  oct(1, 14, 30));
        addMemory("mem-private", MemoryKind::fact, "Pricing is secret", {"node-apollo"}, {evidence("src-private")},
                  std::nullopt, oct(12, 10));
    }

    testing::TempFolder folder;
    std::shared_ptr<FixedWallClock> clock;
    std::shared_ptr<SQLiteMemoryStore> sqlite;
    std::shared_ptr<SharedStoreInterfaces> store;
    std::shared_ptr<HybridRetrievalEngine> retriever;
};

}  // namespace daxel::tooltest
