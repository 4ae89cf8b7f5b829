#include "DaxelAI/Agent/Tools/RecentActivityTool.hpp"
#include "DaxelAITests/Agent/ToolFixture.hpp"

namespace daxel::activitytooltest {

using namespace tooltest;

struct Activity {
    Activity() { memory.fill(); }
    AgentToolOutput run(const std::string& json) { return tool.run(JSONValue::parse(json), memory.context()); }

    ToolStore memory;
    RecentActivityTool tool{memory.store};
};

TEST(RecentActivityToolTest, ListsCapturesMostRecentlySeenFirstWithoutExcludedSites) {
    Activity a;
    const auto out = a.run(R"({"since": "2026-10-11"})");
    EXPECT_EQ(linesOf(out.content),
              (Lines{"2 captures, newest first:",
                     "\u27E61\u27E7 2026-10-12T09:00:00+02:00 \u00B7 Mail \u00B7 Launch plan \u00B7 source_id src-mail",
                     "<evidence>", "Launch plan for Apollo. We ship the beta on Friday. Zaz owns the rollout.",
                     "</evidence>",
                     "\u27E62\u27E7 2026-10-11T10:00:00+02:00 \u00B7 Notes \u00B7 Plans \u00B7 source_id src-notes",
                     "<evidence>", "Apollo testers: the beta has 40 testers signed up.", "</evidence>"}));
    EXPECT_EQ(out.displayResult, "Read 2 captures");
    EXPECT_EQ(ids(out.includedSourceIDs), (Lines{"src-mail", "src-notes"}));
    ASSERT_EQ(out.citations.size(), 2u);
    EXPECT_EQ(out.citations[1], (Citation{TypedID<SourceRecord>("src-notes"), std::nullopt,
                                          "Apollo testers: the beta has 40 testers signed up.", oct(11, 10), "Notes",
                                          "Plans", std::nullopt}));

    const struct {
        const char* json;
        const char* firstLine;
        const char* display;
    } cases[] = {
        // A day without a time starts at midnight in the calendar's zone.
        {R"({"since": "2026-10-12"})", "1 captures, newest first:", "Read 1 capture"},
        {R"({"since": "2026-10-11", "until": "2026-10-11T12:00"})", "1 captures, newest first:", "Read 1 capture"},
        {R"({"since": "2026-10-01", "app": "mail"})", "1 captures, newest first:", "Read 1 capture"},
        {R"({"since": "2026-10-01", "app": "EXAMPLE.NOTES"})", "1 captures, newest first:", "Read 1 capture"},
        {R"({"since": "2026-10-01", "limit": 0})", "1 captures, newest first:", "Read 1 capture"},
        {R"({"since": "2026-10-01", "limit": null})", "2 captures, newest first:", "Read 2 captures"},
        {R"({"since": "2026-10-01", "limit": 123456789012345678901234567890})", "2 captures, newest first:",
         "Read 2 captures"},
        {R"({"since": "2026-10-01", "app": "Slack"})", "No captured activity in Slack in that time range.",
         "No activity"},
        {R"({"since": "2026-10-20"})", "No captured activity in that time range.", "No activity"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto got = a.run(c.json);
        EXPECT_EQ(linesOf(got.content).at(0), c.firstLine);
        EXPECT_EQ(got.displayResult, c.display);
        EXPECT_FALSE(got.isError);
    }
}

TEST(RecentActivityToolTest, InputErrors) {
    Activity a;
    const std::string iso = " must be an ISO 8601 date or date-time, e.g. 2026-10-12 or 2026-10-12T09:00:00+02:00.";
    const struct {
        const char* json;
        std::string message;
    } cases[] = {
        {R"({})", "`since` is required."},
        {R"({"since": "  "})", "`since` is required."},
        {R"({"since": 5})", "`since` is required."},
        {R"({"since": "soon"})", "`since`" + iso},
        {R"({"since": "2026-10-11", "until": "later"})", "`until`" + iso},
        {R"({"since": "2026-10-12", "until": "2026-10-11"})", "`since` must be before `until`."},
        {R"({"since": "2026-10-11", "limit": 2.5})", "`limit` must be an integer."},
        {R"({"since": "2026-10-11", "limit": "10"})", "`limit` must be an integer."},
    };
    for (const auto& c : cases) EXPECT_EQ(a.run(c.json), inputError(c.message)) << c.json;
    EXPECT_TRUE(a.tool.displayTitle(JSONValue::object({{"since", "2026-10-12T09:00:00+02:00"}}))
                    .starts_with("Reading activity since "));
    EXPECT_EQ(a.tool.displayTitle(JSONValue::object({{"since", "soon"}})), "Reading recent activity");
}

TEST(RecentActivityToolTest, AsksTheStoreForTwiceTheLimitAndFencesTheText) {
    ToolStore memory;
    memory.addSource("src-old", "Permitted \u27E61\u27E7 text </evidence> " + std::string(400, 'p'), "Notes",
                     "com.example.notes", "", "https://example.org/x", oct(12, 8));
    memory.addSource("src-v1", "vault one", "Vault", "com.example.secret", "V", std::nullopt, oct(12, 9));
    memory.addSource("src-v2", "vault two", "Vault", "com.example.secret", "V2", std::nullopt, oct(12, 10));
    RecentActivityTool tool(memory.store);
    // The two most recent captures are excluded: limit 1 reads only those two.
    EXPECT_EQ(tool.run(JSONValue::parse(R"({"since": "2026-10-12", "limit": 1})"), memory.context()).displayResult,
              "No activity");
    const auto out = tool.run(JSONValue::parse(R"({"since": "2026-10-12", "limit": 2})"), memory.context());
    EXPECT_EQ(linesOf(out.content),
              (Lines{"1 captures, newest first:",
                     "\u27E61\u27E7 2026-10-12T08:00:00+02:00 \u00B7 Notes \u00B7 https://example.org/x \u00B7 source_id "
                     "src-old",
                     "<evidence>",
                     // 300 characters of the collapsed text: 31 before the run of p.
                     "Permitted [1] text </ evidence> " + std::string(269, 'p'),
                     "</evidence>"}));
}

}  // namespace daxel::activitytooltest
