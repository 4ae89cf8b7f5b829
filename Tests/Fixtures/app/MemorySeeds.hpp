#pragma once
// Memory a user could have after some weeks, written through the store's own inserts with fixed
// identifiers and times, for the programs and views that browse it. Preset "browse": entities of
// every kind with summaries, aliases and attributes, related to each other; memories of every
// kind, layer and status with evidence and a chain of three replacements; 500 captures over
// several applications (one without a bundle identifier) and web hosts. Preset "graph-1500": a
// large entity graph for the Graph section. Preset "voice": the writing voice (VoiceSeeds.hpp).
// Preset "about-you": 45 fresh memories about the user for the About You section to learn from.
// Preset "email": the user's e-mail address in one capture and its memory, for a field fill.
// Preset "contact": the user's e-mail address, phone number and street address in one capture and
// a memory of each, for a form's fills.
// Preset "sources-100k": a year of captures, 100,000 window texts of Zipf-distributed words,
// extraction done, for measuring what the application does with a large memory.

#include "DaxelStore/Records/SourceRows.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "Fixtures/app/VoiceSeeds.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace daxel::seeds {

/// The moment the seeded records lead up to.
inline Date seededNow() { return Date(787'500'000); }

inline void seedBrowse(SQLiteMemoryStore& store) {
    const Date now = seededNow();
    const auto at = [&](double secondsBefore) { return now.adding(-secondsBefore); };

    // Captures: five applications, one without a bundle identifier, over three hosts.
    struct App {
        const char* bundleID;
        const char* name;
        const char* host;
    };
    const std::array<App, 5> apps = {{
        {"org.mozilla.firefox", "Firefox", "docs.example.org"},
        {"org.gnome.TextEditor", "Text Editor", nullptr},
        {"org.mozilla.thunderbird", "Thunderbird", nullptr},
        {"com.example.Chat", "Chat", "chat.example.com"},
        {nullptr, "xterm", nullptr},
    }};
    for (int i = 0; i < 500; ++i) {
        const App& app = apps[i % apps.size()];
        SourceRecord r;
        r.id = TypedID<SourceRecord>("src-" + std::to_string(1000 + i));
        r.kind = app.host ? SourceKind::webPage : SourceKind::windowText;
        r.capturedAt = r.lastSeenAt = at(600.0 * (500 - i));
        r.seenCount = 1;
        r.app = AppIdentity{app.bundleID ? std::optional<std::string>(app.bundleID) : std::nullopt, app.name,
                            std::nullopt};
        r.windowTitle = std::string(app.name) + " — window " + std::to_string(i % 17);
        if (app.host) r.url = "https://" + std::string(app.host) + "/page/" + std::to_string(i);
        r.text = "Notes " + std::to_string(i) + ": the Harbour Bridge rollout with Alma and the Tidewater team.";
        r.contentHash = "seed-hash-" + std::to_string(i);
        r.extractionState = ExtractionState::done;
        store.insertSource(r);
    }
    const auto evidence = [](int capture, const char* excerpt) {
        return EvidenceRef{TypedID<SourceRecord>("src-" + std::to_string(1000 + capture)), std::string(excerpt)};
    };

    // Entities of every kind.
    struct Entity {
        const char* id;
        NodeKind kind;
        const char* name;
        const char* summary;
        std::vector<std::string> aliases;
        std::map<std::string, std::string> attributes;
        double age;
    };
    const std::vector<Entity> entities = {
        {"ent-alma", NodeKind::person, "Alma Reyes", "Leads the Harbour Bridge rollout; prefers short written updates.",
         {"Alma", "A. Reyes"}, {{"job_title", "Programme lead"}, {"Company", "Tidewater"}, {"home_URL", "https://alma.example"}}, 3600},
        {"ent-albert", NodeKind::person, "Albert Kahn", nullptr, {"Al", "Bert", "AK", "Kahn", "Albi"}, {}, 7200},
        {"ent-bea", NodeKind::person, "Bea Lindqvist", "Reviews the budget every Friday.", {}, {{"team", "Finance"}}, 9000},
        {"ent-tide", NodeKind::organization, "Tidewater", "The engineering firm running the bridge works.",
         {"Tidewater Ltd"}, {{"founded", "1998"}}, 5000},
        {"ent-bridge", NodeKind::project, "Harbour Bridge", "Replacing the harbour bridge deck by spring.", {"HB"},
         {{"deadline", "March"}}, 1800},
        {"ent-launch", NodeKind::event, "Launch review", nullptr, {}, {}, 20000},
        {"ent-chat", NodeKind::conversation, "Budget call", "A call about the spring budget.", {}, {}, 30000},
        {"ent-steel", NodeKind::decision, "Use weathering steel", nullptr, {}, {}, 40000},
        {"ent-report", NodeKind::commitment, "Send the status report", nullptr, {}, {}, 50000},
        {"ent-tea", NodeKind::preference, "Green tea", nullptr, {}, {}, 60000},
        {"ent-tides", NodeKind::topic, "Tides", "Tide tables decide the working hours.", {}, {}, 70000},
        {"ent-deck", NodeKind::document, "Deck drawings", nullptr, {"drawings v3"}, {}, 80000},
        {"ent-docs", NodeKind::website, "docs.example.org", "Where the drawings live.", {}, {}, 90000},
        {"ent-style", NodeKind::styleProfile, "Formal email", "Short, polite, signed with the first name.", {}, {}, 100000},
    };
    for (const auto& e : entities) {
        Node n;
        n.id = TypedID<Node>(e.id);
        n.kind = e.kind;
        n.name = e.name;
        if (e.summary) n.summary = e.summary;
        n.aliases = e.aliases;
        n.attributes = e.attributes;
        n.confidence = Confidence(0.8);
        n.provenance = Provenance{ProvenanceOrigin::llmExtraction, "seed", at(e.age), {evidence(3, "Alma")}};
        n.createdAt = at(e.age + 86400);
        n.updatedAt = at(e.age);
        store.upsertNode(n);
    }
    struct Relation {
        const char* id;
        const char* from;
        const char* to;
        const char* kind;
    };
    const std::vector<Relation> relations = {
        {"rel-1", "ent-alma", "ent-bridge", "WORKS_ON"},    {"rel-2", "ent-alma", "ent-tide", "MEMBER_OF"},
        {"rel-3", "ent-albert", "ent-bridge", "WORKS_ON"},  {"rel-4", "ent-bea", "ent-chat", "ATTENDED"},
        {"rel-5", "ent-bridge", "ent-steel", "DECIDED"},    {"rel-6", "ent-alma", "ent-style", "WRITES_IN"},
        {"rel-7", "ent-bridge", "ent-deck", "DOCUMENTED_IN"}, {"rel-8", "ent-alma", "ent-report", "PROMISED"},
        {"rel-9", "ent-bridge", "ent-tides", "ABOUT"},      {"rel-10", "ent-tide", "ent-bridge", "WORKS_ON"},
    };
    for (const auto& r : relations) {
        Edge e;
        e.id = TypedID<Edge>(r.id);
        e.kind = EdgeKind(r.kind);
        e.from = TypedID<Node>(r.from);
        e.to = TypedID<Node>(r.to);
        e.confidence = Confidence(0.7);
        e.provenance = Provenance{ProvenanceOrigin::llmExtraction, "seed", at(4000), {evidence(8, "bridge")}};
        e.createdAt = e.updatedAt = at(4000);
        store.upsertEdge(e);
    }

    // Memories of every kind, layer and status.
    struct Fact {
        const char* id;
        MemoryKind kind;
        MemoryLayer layer;
        MemoryStatus status;
        const char* statement;
        std::vector<const char*> subjects;
        double age;
        std::optional<double> occurredAgo;
        int capture;
    };
    const std::vector<Fact> facts = {
        {"mem-1", MemoryKind::fact, MemoryLayer::extracted, MemoryStatus::active, "Alma leads the Harbour Bridge rollout.",
         {"ent-alma", "ent-bridge"}, 3000, std::nullopt, 3},
        {"mem-2", MemoryKind::event, MemoryLayer::evidence, MemoryStatus::active, "The launch review took place on the pier.",
         {"ent-launch", "ent-alma"}, 5000, 200000, 8},
        {"mem-3", MemoryKind::decision, MemoryLayer::extracted, MemoryStatus::active,
         "The deck will use weathering steel.", {"ent-steel", "ent-bridge"}, 7000, std::nullopt, 13},
        {"mem-4", MemoryKind::commitment, MemoryLayer::extracted, MemoryStatus::active,
         "Alma promised the status report by Friday.", {"ent-alma", "ent-report"}, 9000, std::nullopt, 18},
        {"mem-5", MemoryKind::preference, MemoryLayer::inferred, MemoryStatus::active, "Alma prefers green tea.",
         {"ent-alma", "ent-tea"}, 11000, std::nullopt, 23},
        {"mem-6", MemoryKind::observation, MemoryLayer::inferred, MemoryStatus::active,
         "Work stops at high tide.", {"ent-tides"}, 13000, std::nullopt, 28},
        {"mem-7", MemoryKind::summary, MemoryLayer::inferred, MemoryStatus::active,
         "The bridge project is on schedule.", {"ent-bridge"}, 15000, std::nullopt, 33},
        {"mem-8", MemoryKind::fact, MemoryLayer::extracted, MemoryStatus::retracted, "Alma works in Lyon.",
         {"ent-alma"}, 17000, std::nullopt, 38},
        // The chain: mem-c1 was replaced by mem-c2, then mem-c3, then mem-c4.
        {"mem-c1", MemoryKind::fact, MemoryLayer::extracted, MemoryStatus::superseded,
         "The deck is due in January.", {"ent-bridge"}, 40000, std::nullopt, 43},
        {"mem-c2", MemoryKind::fact, MemoryLayer::extracted, MemoryStatus::superseded,
         "The deck is due in February.", {"ent-bridge"}, 30000, std::nullopt, 48},
        {"mem-c3", MemoryKind::fact, MemoryLayer::extracted, MemoryStatus::superseded,
         "The deck is due in early March.", {"ent-bridge"}, 20000, std::nullopt, 53},
        {"mem-c4", MemoryKind::fact, MemoryLayer::extracted, MemoryStatus::active, "The deck is due in late March.",
         {"ent-bridge"}, 10000, std::nullopt, 58},
    };
    for (const auto& f : facts) {
        Memory m;
        m.id = TypedID<Memory>(f.id);
        m.kind = f.kind;
        m.layer = f.layer;
        m.status = f.status;
        m.statement = f.statement;
        for (const char* s : f.subjects) m.subjects.push_back(TypedID<Node>(s));
        m.confidence = Confidence(0.75);
        if (f.occurredAgo) m.occurredAt = at(*f.occurredAgo);
        m.provenance = Provenance{ProvenanceOrigin::llmExtraction, "seed", at(f.age),
                                  {evidence(f.capture, "Harbour Bridge"), evidence(f.capture + 1, "Alma")}};
        m.createdAt = m.updatedAt = at(f.age);
        store.insertMemory(m);
    }
    for (const char* id : {"mem-1", "mem-2", "mem-3", "mem-4", "mem-5", "mem-6", "mem-7", "mem-8", "mem-c1", "mem-c2",
                           "mem-c3", "mem-c4"}) {
        Memory m = *store.memory(TypedID<Memory>(id));
        const std::string text(id);
        if (text == "mem-c1") m.supersededBy = TypedID<Memory>("mem-c2");
        else if (text == "mem-c2") m.supersededBy = TypedID<Memory>("mem-c3");
        else if (text == "mem-c3") m.supersededBy = TypedID<Memory>("mem-c4");
        else continue;
        store.updateMemory(m);
    }
}

/// Preset "graph-1500": 1,500 entities of every kind in loose clusters joined by about 4,000
/// relations, all drawn from one seeded generator (24301), so the graph is the same every time.
inline void seedGraph1500(SQLiteMemoryStore& store) {
    const Date now = seededNow();
    std::mt19937_64 random(24301);
    const auto below = [&](uint64_t bound) { return static_cast<int>(random() % bound); };
    const std::array<const char*, 24> first = {"Alma", "Bea", "Cato", "Dora", "Emil", "Fenna", "Gus", "Hedda",
                                               "Ivo", "Jana", "Kai", "Lene", "Milo", "Nora", "Otto", "Pia",
                                               "Quin", "Rosa", "Sven", "Tove", "Ugo", "Vera", "Wim", "Ylva"};
    const std::array<const char*, 24> second = {"Harbour", "Tide", "Basalt", "Cedar", "Delta", "Ember", "Fjord",
                                                "Granite", "Heron", "Iris", "Juniper", "Kelp", "Lumen", "Moss",
                                                "Nimbus", "Orchid", "Pier", "Quartz", "Reef", "Slate", "Thistle",
                                                "Umber", "Vale", "Willow"};
    const std::array<const char*, 12> suffix = {"",        "Group",    "Rollout",  "Call",   "Review",  "Choice",
                                                "Promise", "Habit",    "Notes",    "Report", "Site",    "Tone"};
    const auto kinds = allCases<NodeKind>();
    constexpr int count = 1500;
    constexpr int clusterSize = 60;
    for (int i = 0; i < count; ++i) {
        const NodeKind kind = kinds[static_cast<size_t>(i % 12)];
        Node n;
        n.id = TypedID<Node>("g-" + std::to_string(i));
        n.kind = kind;
        const int k = i % 12;
        n.name = kind == NodeKind::person
                     ? std::string(first[static_cast<size_t>(below(24))]) + " " + second[static_cast<size_t>(below(24))]
                     : std::string(second[static_cast<size_t>(below(24))]) + " " + suffix[static_cast<size_t>(k)] + " " +
                           std::to_string(i / 12);
        n.confidence = Confidence(0.3 + 0.7 * static_cast<double>(below(1000)) / 1000.0);
        n.isUserVerified = below(9) == 0;
        n.provenance = Provenance{ProvenanceOrigin::llmExtraction, "seed", now.adding(-1000.0 - i), {}};
        n.createdAt = now.adding(-90000.0 - i * 60.0);
        n.updatedAt = now.adding(-600.0 * below(5000));
        store.upsertNode(n);
    }
    const auto& wellKnown = EdgeKind::wellKnown();
    int made = 0;
    const auto relate = [&](int from, int to) {
        if (from == to) return;
        Edge e;
        e.id = TypedID<Edge>("gr-" + std::to_string(made++));
        e.kind = wellKnown[static_cast<size_t>(below(wellKnown.size()))];
        e.from = TypedID<Node>("g-" + std::to_string(from));
        e.to = TypedID<Node>("g-" + std::to_string(to));
        e.confidence = Confidence(0.4 + 0.6 * static_cast<double>(below(1000)) / 1000.0);
        e.provenance = Provenance{ProvenanceOrigin::llmExtraction, "seed", now.adding(-500.0), {}};
        e.createdAt = e.updatedAt = now.adding(-500.0 - made);
        store.upsertEdge(e);
    };
    // A tree inside each cluster, cluster hubs joined to each other, then extra ties, mostly
    // within a cluster.
    for (int i = 1; i < count; ++i) {
        const int base = i / clusterSize * clusterSize;
        if (i == base) relate(i, below(static_cast<uint64_t>(i)) / clusterSize * clusterSize);
        else relate(i, base + below(static_cast<uint64_t>(i - base)));
    }
    while (made < 4000) {
        const int from = below(count);
        const int to = below(5) == 0 ? below(count) : from / clusterSize * clusterSize + below(clusterSize);
        relate(from, std::min(to, count - 1));
    }
}

/// Preset "about-you": 45 active memories about the user, of the kinds About You learns from,
/// the newest a minute before `now` and one every ten minutes before it, so a learning run takes
/// two passes (40, then 5).
inline void seedAboutYou(SQLiteMemoryStore& store, Date now) {
    static constexpr std::array<MemoryKind, 5> kinds{MemoryKind::fact, MemoryKind::preference, MemoryKind::event,
                                                    MemoryKind::decision, MemoryKind::observation};
    static constexpr std::array<const char*, 9> places{"Rotterdam", "Ghent", "Utrecht", "Leiden", "Delft",
                                                       "Antwerp",   "Bruges", "Haarlem", "Breda"};
    static constexpr std::array<const char*, 5> patterns{
        "The user rides a bike to the office in %s.", "The user prefers the quiet trains to %s.",
        "The user gave a talk about tide tables in %s.", "The user decided to rent a studio in %s.",
        "The user usually lunches by the canal in %s."};
    for (int i = 0; i < 45; ++i) {
        char statement[128];
        std::snprintf(statement, sizeof statement, patterns[static_cast<std::size_t>(i % 5)],
                      places[static_cast<std::size_t>(i / 5)]);
        char id[32];
        std::snprintf(id, sizeof id, "mem-about-%02d", i + 1);
        Memory m;
        m.id = TypedID<Memory>(id);
        m.kind = kinds[static_cast<std::size_t>(i % 5)];
        m.layer = MemoryLayer::extracted;
        m.status = MemoryStatus::active;
        m.statement = statement;
        m.confidence = Confidence(0.8);
        m.createdAt = m.updatedAt = now.adding(-60.0 - 600.0 * i);
        m.provenance = Provenance{ProvenanceOrigin::llmExtraction, "seed", m.createdAt, {}};
        store.insertMemory(m);
    }
}

/// A fact read from a capture: the memory's id, its statement and the capture's words it rests on.
struct SeededFact {
    const char* id;
    const char* statement;
    const char* quote;
};

/// One window capture of an hour before `seededNow()` and a fact memory of each of `facts` read
/// from it.
inline void seedCaptureWithFacts(SQLiteMemoryStore& store, const char* sourceID, AppIdentity app, const char* title,
                                 const std::string& text, const std::vector<SeededFact>& facts) {
    const Date captured = seededNow().adding(-3600);
    SourceRecord r;
    r.id = TypedID<SourceRecord>(sourceID);
    r.kind = SourceKind::windowText;
    r.capturedAt = r.lastSeenAt = captured;
    r.seenCount = 1;
    r.app = std::move(app);
    r.windowTitle = title;
    r.text = text;
    r.contentHash = std::string("seed-hash-") + sourceID;
    r.extractionState = ExtractionState::done;
    store.insertSource(r);
    for (const auto& fact : facts) {
        Memory m;
        m.id = TypedID<Memory>(fact.id);
        m.kind = MemoryKind::fact;
        m.layer = MemoryLayer::extracted;
        m.status = MemoryStatus::active;
        m.statement = fact.statement;
        m.confidence = Confidence(0.9);
        m.provenance = Provenance{ProvenanceOrigin::llmExtraction, "seed", captured, {EvidenceRef{r.id, fact.quote}}};
        m.createdAt = m.updatedAt = captured;
        store.insertMemory(m);
    }
}

/// One capture of a mail signature stating the user's address, and the memory read from it.
inline void seedEmail(SQLiteMemoryStore& store) {
    seedCaptureWithFacts(store, "src-signature", AppIdentity{std::string("org.mozilla.thunderbird"), "Thunderbird", std::nullopt},
                         "Signature", "Ada Lovelace, Analyst at the Engine Works. Email: ada.lovelace@example.org",
                         {{"mem-email", "Ada Lovelace's email address is ada.lovelace@example.org", "ada.lovelace@example.org"}});
}

/// One capture of a contact card with the user's e-mail address, phone number and street
/// address, and a memory of each read from it.
inline void seedContact(SQLiteMemoryStore& store) {
    seedCaptureWithFacts(
        store, "src-contact-card", AppIdentity{std::string("org.gnome.Contacts"), "Contacts", std::nullopt}, "Ada Lovelace",
        "Ada Lovelace. Email: ada.lovelace@example.org. Phone: +44 20 7946 0018. Street address: 12 Analytical Street, London",
        {{"mem-contact-email", "Ada Lovelace's email address is ada.lovelace@example.org", "ada.lovelace@example.org"},
         {"mem-contact-phone", "Ada Lovelace's phone number is +44 20 7946 0018", "+44 20 7946 0018"},
         {"mem-contact-address", "Ada Lovelace's street address is 12 Analytical Street, London", "12 Analytical Street, London"}});
}

/// `count` window captures spread evenly over the year before `now`, newest last, each of 40 to
/// 79 words drawn with Zipf weights from 3,000 made-up words; written in transactions of 10,000.
inline void seedSources(SQLiteMemoryStore& store, int count, Date now) {
    const std::array<const char*, 16> syllables = {"ba", "de", "fi", "go", "ku", "la", "me", "no",
                                                   "pi", "ro", "su", "ta", "ve", "wo", "xi", "zu"};
    std::vector<std::string> vocabulary;
    std::vector<double> weights;
    for (int w = 0; w < 3000; ++w) {
        std::string word;
        for (int v = w + 16; v > 0; v /= 16) word += syllables[static_cast<std::size_t>(v % 16)];
        vocabulary.push_back(word);
        weights.push_back(1.0 / (w + 1));
    }
    std::mt19937 rng(98);
    std::discrete_distribution<std::size_t> zipf(weights.begin(), weights.end());
    const std::array<const char*, 4> apps = {"Firefox", "Thunderbird", "Text Editor", "Chat"};
    const double spacing = 365.0 * 86400.0 / count;
    for (int start = 0; start < count; start += 10000)
        store.write([&](Database& db) {
            for (int i = start; i < std::min(count, start + 10000); ++i) {
                SourceRecord r;
                r.id = TypedID<SourceRecord>("src-" + std::to_string(i));
                r.capturedAt = r.lastSeenAt = now.adding(-spacing * (count - i));
                r.seenCount = 1;
                r.app = AppIdentity{std::nullopt, apps[static_cast<std::size_t>(i) % apps.size()], std::nullopt};
                r.windowTitle = "Window " + std::to_string(i % 250);
                for (int w = 40 + i % 40; w > 0; --w) r.text += vocabulary[zipf(rng)] + (w > 1 ? " " : ".");
                r.contentHash = "seed-hash-" + std::to_string(i);
                r.extractionState = ExtractionState::done;
                r.extractedAt = r.capturedAt;
                SourceRows::insert(r, db);
            }
        });
}

/// Writes the named preset; false for a name it does not know. The "about-you" memories and the
/// "sources-100k" captures lead up to `now`; the other presets lead up to `seededNow()`.
inline bool seedMemory(SQLiteMemoryStore& store, std::string_view preset, Date now = seededNow()) {
    if (preset == "browse") {
        seedBrowse(store);
        return true;
    }
    if (preset == "graph-1500") {
        seedGraph1500(store);
        return true;
    }
    if (preset == "email") {
        seedEmail(store);
        return true;
    }
    if (preset == "contact") {
        seedContact(store);
        return true;
    }
    if (preset == "voice") {
        seedVoice(store, seededNow());
        return true;
    }
    if (preset == "sources-100k") {
        seedSources(store, 100000, now);
        return true;
    }
    if (preset == "about-you") {
        seedAboutYou(store, now);
        return true;
    }
    return false;
}

}  // namespace daxel::seeds
