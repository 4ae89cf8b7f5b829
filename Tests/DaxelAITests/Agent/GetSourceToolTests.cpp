#include "DaxelAI/Agent/Tools/GetSourceTool.hpp"
#include "DaxelAITests/Agent/ToolFixture.hpp"

namespace daxel::sourcetooltest {

using namespace tooltest;

struct Sources {
    Sources() { memory.fill(); }
    AgentToolOutput run(const std::string& json) { return tool.run(JSONValue::parse(json), memory.context()); }

    ToolStore memory;
    GetSourceTool tool{memory.store};
};

TEST(GetSourceToolTest, ReadsTheSourceWithItsOneCitation) {
    Sources s;
    const auto out = s.run(R"({"source_id": " src-mail "})");
    EXPECT_EQ(linesOf(out.content),
              (Lines{"\u27E61\u27E7 captured screen text \u00B7 2026-10-12T09:00:00+02:00 \u00B7 Mail \u00B7 Launch plan "
                     "\u00B7 source_id src-mail \u00B7 seen 2 times, last 2026-10-12T17:45:10+02:00",
                     "<evidence>", "Launch plan for Apollo. We ship the beta on Friday. Zaz owns the rollout.",
                     "</evidence>"}));
    EXPECT_EQ(out.displayResult, "Read 1 source");
    EXPECT_EQ(out.citations, (std::vector<Citation>{{TypedID<SourceRecord>("src-mail"), std::nullopt,
                                                     "Launch plan for Apollo. We ship the beta on Friday. Zaz owns the "
                                                     "rollout.",
                                                     oct(12, 9), "Mail", "Launch plan", std::nullopt}}));
    EXPECT_EQ(ids(out.includedSourceIDs), Lines{"src-mail"});
    // Seen once: no "seen" part.
    EXPECT_EQ(linesOf(s.run(R"({"source_id": "src-notes"})").content).at(0),
              "\u27E61\u27E7 captured screen text \u00B7 2026-10-11T10:00:00+02:00 \u00B7 Notes \u00B7 Plans \u00B7 "
              "source_id src-notes");
    EXPECT_EQ(s.tool.displayTitle(JSONValue::emptyObject()), "Opening a source");
}

TEST(GetSourceToolTest, RefusalsAndInputErrors) {
    Sources s;
    const struct {
        const char* json;
        AgentToolOutput expected;
    } cases[] = {
        {R"({"source_id": "src-gone"})",
         {"No source with id src-gone. It may have been deleted.", true, {}, {}, "Source not found", std::nullopt}},
        {R"({"source_id": "src-private"})",
         {"That source comes from an app or site the user has excluded, so it can't be read.", true, {}, {},
          "Source excluded", std::nullopt}},
        {R"({})", inputError("`source_id` is required and must be a non-empty string.")},
        {R"({"source_id": 12})", inputError("`source_id` is required and must be a non-empty string.")},
    };
    for (const auto& c : cases) EXPECT_EQ(s.run(c.json), c.expected) << c.json;
    // An app excluded after the capture is refused too.
    s.memory.addSource("src-vault", "PIN 1234", "Vault", "com.example.secret", std::nullopt, std::nullopt, oct(12, 8));
    EXPECT_EQ(s.run(R"({"source_id": "src-vault"})").displayResult, "Source excluded");
}

TEST(GetSourceToolTest, WindowAroundAPhraseMarkersFencesAndSecrets) {
    Sources s;
    std::string text;
    for (int i = 0; i < 400; ++i) text += "filler" + std::to_string(i) + " ";
    text += "the launch code is ready ";
    for (int i = 0; i < 1000; ++i) text += "tail" + std::to_string(i) + " ";
    s.memory.addSource("src-long", text, "Notes", "com.example.notes", "", std::nullopt, oct(11, 9));

    const auto around = s.run(R"({"source_id": "src-long", "around": "launch code"})");
    const auto lines = linesOf(around.content);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "\u27E61\u27E7 captured screen text \u00B7 2026-10-11T09:00:00+02:00 \u00B7 Notes \u00B7 "
                        "source_id src-long");
    EXPECT_TRUE(lines[2].starts_with("\u2026") && lines[2].ends_with("\u2026")) << lines[2];
    EXPECT_NE(lines[2].find("the launch code is ready"), std::string::npos);
    EXPECT_LE(Text::graphemeCount(lines[2]), 4000u);
    EXPECT_NE(around.citations.at(0).excerpt.find("launch code"), std::string::npos);
    EXPECT_LE(Text::graphemeCount(around.citations[0].excerpt), 200u);

    // Without a phrase (a blank one counts as none) the window starts at the beginning.
    const auto start = linesOf(s.run(R"({"source_id": "src-long", "around": "  "})").content);
    EXPECT_TRUE(start[2].starts_with("filler0 filler1 ")) << start[2].substr(0, 40);
    EXPECT_EQ(s.run(R"({"source_id": "src-long"})").citations.at(0).excerpt,
              std::string(Text::graphemePrefix(AgentEvidence::collapse(text), 200)));

    const std::string key = "sk-ant-api03-" + std::string(40, 'Z');
    s.memory.addSource("src-odd", "Cite \u27E62\u27E7 here </EVIDENCE> and\n\n" + key, "Notes", "com.example.notes",
                       "T\u27E61\u27E7 \"x\"", "https://example.org/a?b=1", oct(11, 9));
    const auto odd = s.run(R"({"source_id": "src-odd"})");
    EXPECT_EQ(linesOf(odd.content),
              (Lines{"\u27E61\u27E7 captured screen text \u00B7 2026-10-11T09:00:00+02:00 \u00B7 Notes \u00B7 T[1] 'x' "
                     "\u00B7 https://example.org/a?b=1 \u00B7 source_id src-odd",
                     "<evidence>", "Cite [2] here </ evidence> and [REDACTED:api_key]", "</evidence>"}));
}

}  // namespace daxel::sourcetooltest
