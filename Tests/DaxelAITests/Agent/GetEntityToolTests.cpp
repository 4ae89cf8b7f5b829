#include "DaxelAI/Agent/Tools/GetEntityTool.hpp"
#include "DaxelAITests/Agent/ToolFixture.hpp"

namespace daxel::entitytooltest {

using namespace tooltest;

struct Entities {
    Entities() { memory.fill(); }
    AgentToolOutput run(const std::string& json) { return tool.run(JSONValue::parse(json), memory.context()); }

    ToolStore memory;
    GetEntityTool tool{memory.store, memory.store, memory.store};
};

const Lines apolloAtDepthOne{
    "Entity: Apollo (project), entity_id node-apollo",
    "Also known as: Project Apollo, APL",
    "owner: Zaz",
    "Summary (inferred, not evidence; do not cite): Internal launch of the new app.",
    "",
    "Links:",
    "- Zaz Rudadevu WORKS_ON Apollo",
    "",
    "Memories, newest first:",
    "\u27E61\u27E7 decision \u00B7 2026-10-12T09:00:00+02:00 \u00B7 Ship the beta on Friday",
    "(no source) fact \u00B7 2026-10-01T14:30:00+02:00 \u00B7 The beta has 40 testers",
};

TEST(GetEntityToolTest, DescribesTheEntityWithLinksAndCitedMemories) {
    Entities e;
    const auto out = e.run(R"({"name_or_id": "Apollo"})");
    EXPECT_EQ(linesOf(out.content), apolloAtDepthOne);
    // The memory whose only evidence is on an excluded site takes no line.
    EXPECT_EQ(out.displayResult, "Apollo: 2 memories, 1 link");
    EXPECT_FALSE(out.isError);
    ASSERT_EQ(out.citations.size(), 1u);
    EXPECT_EQ(out.citations[0], (Citation{TypedID<SourceRecord>("src-mail"), TypedID<Memory>("mem-ship"),
                                          "We ship the beta on Friday", oct(12, 9), "Mail", "Launch plan", std::nullopt}));
    EXPECT_EQ(ids(out.includedSourceIDs), Lines{"src-mail"});
    EXPECT_EQ(out.draft, std::nullopt);
}

TEST(GetEntityToolTest, LookupsByIdentifierNameAliasAndPrefix) {
    Entities e;
    // A node whose name is another node's identifier: the identifier lookup wins.
    e.memory.addNode("node-other", NodeKind::topic, "node-zaz");
    const struct {
        const char* json;
        const char* firstLine;
        const char* display;
    } cases[] = {
        {R"({"name_or_id": "node-zaz"})", "Entity: Zaz Rudadevu (person), entity_id node-zaz", "Zaz Rudadevu: 0 memories, 1 link"},
        {R"({"name_or_id": "zaz rudadevu"})", "Entity: Zaz Rudadevu (person), entity_id node-zaz", nullptr},
        {R"({"name_or_id": " Zaz  Rudadevu\n"})", "Entity: Zaz Rudadevu (person), entity_id node-zaz", nullptr},
        {R"({"name_or_id": "Záz Rudadevu"})", "Entity: Zaz Rudadevu (person), entity_id node-zaz", nullptr},
        {R"({"name_or_id": "Zaz R"})", "Entity: Zaz Rudadevu (person), entity_id node-zaz", nullptr},
        {R"({"name_or_id": "apl"})", "Entity: Apollo (project), entity_id node-apollo", nullptr},
        {R"({"name_or_id": "Hermes"})", "No entity named \u201CHermes\u201D is in memory.", "Not in memory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto out = e.run(c.json);
        EXPECT_EQ(linesOf(out.content).at(0), c.firstLine);
        if (c.display) {
            EXPECT_EQ(out.displayResult, c.display);
        }
        EXPECT_FALSE(out.isError);
    }
    EXPECT_EQ(e.tool.displayTitle(JSONValue::object({{"name_or_id", std::string(45, 'n')}})),
              "Looking up \u201C" + std::string(40, 'n') + "\u2026\u201D");
    EXPECT_EQ(e.tool.displayTitle(JSONValue::object({{"name_or_id", 7}})), "Looking up an entity");
}

TEST(GetEntityToolTest, DepthAndInputErrors) {
    Entities e;
    const auto withoutLinks = [&](const std::string& json) {
        const auto out = e.run(json);
        EXPECT_EQ(out.content.find("Links:"), std::string::npos) << json;
        return out.displayResult;
    };
    EXPECT_EQ(withoutLinks(R"({"name_or_id": "Apollo", "depth": 0})"), "Apollo: 2 memories, 0 links");
    EXPECT_EQ(withoutLinks(R"({"name_or_id": "Apollo", "depth": -1e300})"), "Apollo: 2 memories, 0 links");
    EXPECT_EQ(linesOf(e.run(R"({"name_or_id": "Apollo", "depth": 7})").content), apolloAtDepthOne);
    EXPECT_EQ(linesOf(e.run(R"({"name_or_id": "Apollo", "depth": 123456789012345678901234567890})").content),
              apolloAtDepthOne);
    const struct {
        const char* json;
        const char* message;
    } errors[] = {
        {R"({})", "`name_or_id` is required and must be a non-empty string."},
        {R"({"name_or_id": "  "})", "`name_or_id` is required and must be a non-empty string."},
        {R"({"name_or_id": "Apollo", "depth": "1"})", "`depth` must be an integer."},
        {R"({"name_or_id": "Apollo", "depth": 1.5})", "`depth` must be an integer."},
        {R"({"name_or_id": "Apollo", "depth": true})", "`depth` must be an integer."},
    };
    for (const auto& c : errors) EXPECT_EQ(e.run(c.json), inputError(c.message)) << c.json;
}

TEST(GetEntityToolTest, SeveralMatchesAreListedForTheModelToAsk) {
    ToolStore memory;
    for (int i = 0; i < 12; ++i)
        memory.addNode("node-mira-" + std::to_string(10 + i), NodeKind::person, "Mira",
                       {}, i == 0 ? std::optional<std::string>("Works   on\nthe " + std::string(130, 's')) : std::nullopt,
                       {}, 0.9 - i * 0.01);
    GetEntityTool tool(memory.store, memory.store, memory.store);
    const auto out = tool.run(JSONValue::parse(R"({"name_or_id": "mira"})"), memory.context());
    const auto lines = linesOf(out.content);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "Several entities match \u201Cmira\u201D. Ask the user which one they mean, or call again with "
                        "an entity_id:");
    EXPECT_EQ(lines[1], "- Mira (person), entity_id node-mira-10 \u2014 Works on the " + std::string(107, 's'));
    EXPECT_EQ(lines[2], "- Mira (person), entity_id node-mira-11");
    EXPECT_EQ(lines[8], "- Mira (person), entity_id node-mira-17");
    EXPECT_EQ(out.displayResult, "12 matches");
    EXPECT_TRUE(out.citations.empty());
}

TEST(GetEntityToolTest, CleaningCapsAndHiddenEvidence) {
    ToolStore memory;
    memory.addSource("src-a", "First capture about Hermes", "Notes", "com.example.notes", "A", std::nullopt, oct(11, 9));
    memory.addSource("src-secret", "Hidden", "Vault", "com.example.secret", "Vault", std::nullopt, oct(11, 9));
    memory.addNode("node-h", NodeKind::project, "Her\"mes\n\u27E63\u27E7", {"H\"1"}, std::string(601, 'y'),
                   {{"k\u27E61\u27E7", "v\"x"}});
    // Two memories from one source, one from an excluded app only.
    memory.addMemory("mem-1", MemoryKind::event, "Said \"yes\"\nthen \u27E63\u27E7", {"node-h"},
                     {ToolStore::evidence("src-a")}, oct(11, 9), oct(11, 9));
    memory.addMemory("mem-2", MemoryKind::decision, "Go", {"node-h"}, {ToolStore::evidence("src-a", "")}, oct(11, 10),
                     oct(11, 10));
    memory.addMemory("mem-3", MemoryKind::fact, "Hidden fact", {"node-h"}, {ToolStore::evidence("src-secret")},
                     oct(11, 11), oct(11, 11));
    GetEntityTool tool(memory.store, memory.store, memory.store);
    const auto out = tool.run(JSONValue::parse(R"({"name_or_id": "node-h", "depth": 0})"), memory.context());
    EXPECT_EQ(linesOf(out.content),
              (Lines{"Entity: Her'mes [3] (project), entity_id node-h", "Also known as: H'1", "k[1]: v'x",
                     "Summary (inferred, not evidence; do not cite): " + std::string(600, 'y') + " [\u2026truncated]", "",
                     "Memories, newest first:", "\u27E61\u27E7 decision \u00B7 2026-10-11T10:00:00+02:00 \u00B7 Go",
                     "\u27E62\u27E7 event \u00B7 2026-10-11T09:00:00+02:00 \u00B7 Said \"yes\"", "then [3]"}));
    EXPECT_EQ(out.displayResult, "Her\"mes\n\u27E63\u27E7: 2 memories, 0 links");
    ASSERT_EQ(out.citations.size(), 2u);
    EXPECT_EQ(out.citations[0].excerpt, "First capture about Hermes");  // an empty quote falls back to the text
    EXPECT_EQ(ids(out.includedSourceIDs), Lines{"src-a"});

    memory.addNode("node-quiet", NodeKind::topic, "Quiet");
    memory.addMemory("mem-q", MemoryKind::fact, "Hidden", {"node-quiet"}, {ToolStore::evidence("src-secret")},
                     std::nullopt, oct(11, 9));
    const auto quiet = tool.run(JSONValue::parse(R"({"name_or_id": "Quiet"})"), memory.context());
    EXPECT_EQ(linesOf(quiet.content),
              (Lines{"Entity: Quiet (topic), entity_id node-quiet", "No memories about this entity yet."}));
    EXPECT_EQ(quiet.displayResult, "Quiet: 0 memories, 0 links");
}

TEST(GetEntityToolTest, AttributesAreSortedAndCappedAndStoreErrorsFailTheCall) {
    ToolStore memory;
    std::map<std::string, std::string> attributes;
    for (char c = 'l'; c >= 'a'; --c) attributes[std::string(1, c)] = "v";
    memory.addNode("node-x", NodeKind::organization, "Xeno", {}, std::nullopt, attributes);
    memory.addSource("src-x", "About Xeno", "Notes", "com.example.notes", "X", std::nullopt, oct(11, 9));
    memory.addMemory("mem-x", MemoryKind::fact, "Fact", {"node-x"}, {ToolStore::evidence("src-x")}, std::nullopt,
                     oct(11, 9));
    GetEntityTool tool(memory.store, memory.store, memory.store);
    const auto lines = linesOf(tool.run(JSONValue::parse(R"({"name_or_id": "Xeno"})"), memory.context()).content);
    EXPECT_EQ(Lines(lines.begin() + 1, lines.begin() + 11),
              (Lines{"a: v", "b: v", "c: v", "d: v", "e: v", "f: v", "g: v", "h: v", "i: v", "j: v"}));
    EXPECT_EQ(Lines(lines.begin() + 11, lines.end()),
              (Lines{"", "Memories, newest first:", "\u27E61\u27E7 fact \u00B7 2026-10-11T09:00:00+02:00 \u00B7 Fact"}));

    GetEntityTool failing(memory.store, memory.store, std::make_shared<servicetest::FailingSources>());
    EXPECT_THROW(failing.run(JSONValue::parse(R"({"name_or_id": "Xeno"})"), memory.context()), DaxelError);
}

}  // namespace daxel::entitytooltest
