#include "DaxelAI/Agent/Tools/TimelineTool.hpp"
#include "DaxelAITests/Agent/ToolFixture.hpp"

namespace daxel::timelinetooltest {

using namespace tooltest;

struct Timeline {
    Timeline() { memory.fill(); }
    AgentToolOutput run(const std::string& json) { return tool.run(JSONValue::parse(json), memory.context()); }

    ToolStore memory;
    TimelineTool tool{memory.retriever, memory.store, memory.store, memory.store};
};

TEST(TimelineToolTest, AnEntitysDecisionsOldestFirstAndTopicsThroughRetrieval) {
    Timeline t;
    t.memory.addMemory("mem-kickoff", MemoryKind::event, "Kick-off \u27E63\u27E7 held", {"node-apollo"},
                       {ToolStore::evidence("src-notes")}, oct(11, 10), oct(11, 10));
    t.memory.addMemory("mem-promise", MemoryKind::commitment, "Send the \"deck\"", {"node-apollo"}, {}, std::nullopt,
                       oct(11, 12));
    t.memory.addMemory("mem-hidden", MemoryKind::decision, "Secret decision", {"node-apollo"},
                       {ToolStore::evidence("src-private")}, oct(11, 11), oct(11, 11));
    const auto out = t.run(R"({"entity_or_topic": "Apollo"})");
    EXPECT_EQ(linesOf(out.content),
              (Lines{"Timeline for Apollo (project), oldest first:",
                     "\u27E61\u27E7 2026-10-11T10:00:00+02:00 \u00B7 event \u00B7 Kick-off [3] held",
                     "(no source) 2026-10-11T12:00:00+02:00 (recorded) \u00B7 commitment \u00B7 Send the \"deck\"",
                     "\u27E62\u27E7 2026-10-12T09:00:00+02:00 \u00B7 decision \u00B7 Ship the beta on Friday"}));
    EXPECT_EQ(out.displayResult, "3 entries");
    ASSERT_EQ(out.citations.size(), 2u);
    EXPECT_EQ(out.citations[1].memoryID, TypedID<Memory>("mem-ship"));
    EXPECT_EQ(ids(out.includedSourceIDs), (Lines{"src-notes", "src-mail"}));

    const struct {
        const char* json;
        const char* firstLine;
        const char* display;
    } cases[] = {
        {R"({"entity_or_topic": "node-apollo", "kinds": ["decision"]})", "Timeline for Apollo (project), oldest first:",
         "1 entry"},
        {R"({"entity_or_topic": "Apollo", "kinds": null, "since": "2026-10-12"})",
         "Timeline for Apollo (project), oldest first:", "1 entry"},
        // A day without a time ends at its midnight: the decision at 09:00 falls outside.
        {R"({"entity_or_topic": "Apollo", "kinds": [], "since": "2026-10-12", "until": "2026-10-12"})",
         "No events, decisions or commitments about Apollo (project) in memory.", "Nothing on the timeline"},
        {R"({"entity_or_topic": "Zaz Rudadevu"})",
         "No events, decisions or commitments about Zaz Rudadevu (person) in memory.", "Nothing on the timeline"},
        {R"({"entity_or_topic": "ship beta"})", "Timeline for \u201Cship beta\u201D, oldest first:",
         "1 entry"},
        {R"({"entity_or_topic": "quarterly budget"})",
         "No events, decisions or commitments about \u201Cquarterly budget\u201D in memory.", "Nothing on the timeline"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto got = t.run(c.json);
        EXPECT_EQ(linesOf(got.content).at(0), c.firstLine);
        EXPECT_EQ(got.displayResult, c.display);
        EXPECT_FALSE(got.isError);
    }
}

TEST(TimelineToolTest, InputErrorsAndLabels) {
    Timeline t;
    const struct {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({})", "`entity_or_topic` is required and must be a non-empty string."},
        {R"({"entity_or_topic": ""})", "`entity_or_topic` is required and must be a non-empty string."},
        {R"({"entity_or_topic": "Apollo", "kinds": ["fact"]})", "`kinds` accepts only: commitment, decision, event."},
        {R"({"entity_or_topic": "Apollo", "kinds": "event"})", "`kinds` must be an array of strings."},
        {R"({"entity_or_topic": "Apollo", "since": "2026-10-12", "until": "2026-10-01"})",
         "`since` must be before `until`."},
    };
    for (const auto& c : cases) EXPECT_EQ(t.run(c.json), inputError(c.message)) << c.json;
    const std::string topic(45, 't');
    const std::string quoted = "\u201C" + std::string(40, 't') + "\u2026\u201D";
    EXPECT_EQ(t.tool.displayTitle(JSONValue::object({{"entity_or_topic", topic}})), "Building a timeline for " + quoted);
    EXPECT_EQ(t.tool.displayTitle(JSONValue::emptyObject()), "Building a timeline");
    EXPECT_EQ(t.run(R"({"entity_or_topic": ")" + topic + R"("})").content,
              "No events, decisions or commitments about " + quoted + " in memory.");
}

TEST(TimelineToolTest, TheWindowOfTheLastFiftyShowsTwentyFiveLines) {
    ToolStore memory;
    memory.addNode("node-p", NodeKind::project, "Pulse");
    // Sixty events a day apart, stored newest first so the store's order is not the timeline's.
    for (int i = 60; i >= 1; --i)
        memory.addMemory("mem-" + std::to_string(100 + i), MemoryKind::event, "Event " + std::to_string(i), {"node-p"}, {},
                         oct(1, 9).adding(3600.0 * i), oct(12, 9).adding(i));
    TimelineTool tool(memory.retriever, memory.store, memory.store, memory.store);
    const auto lines = linesOf(tool.run(JSONValue::parse(R"({"entity_or_topic": "Pulse"})"), memory.context()).content);
    ASSERT_EQ(lines.size(), 26u);
    EXPECT_TRUE(lines[1].ends_with("Event 11")) << lines[1];
    EXPECT_TRUE(lines[25].ends_with("Event 35")) << lines[25];
    // The range is applied before the window: from Event 41 on, the first 20 remain.
    const auto ranged = linesOf(
        tool.run(JSONValue::parse(R"({"entity_or_topic": "Pulse", "since": "2026-10-03T02:00"})"), memory.context())
            .content);
    ASSERT_EQ(ranged.size(), 21u);
    EXPECT_TRUE(ranged[1].ends_with("Event 41")) << ranged[1];
}

}  // namespace daxel::timelinetooltest
