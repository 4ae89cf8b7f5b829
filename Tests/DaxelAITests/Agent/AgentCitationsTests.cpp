#include <gtest/gtest.h>

#include "DaxelAI/Agent/AgentCitations.hpp"

namespace daxel::citationstest {

Citation cite(const char* source, std::optional<const char*> memory = std::nullopt, const char* excerpt = "x") {
    Citation c;
    c.sourceRecordID = TypedID<SourceRecord>(source);
    if (memory) c.memoryID = TypedID<Memory>(*memory);
    c.excerpt = excerpt;
    c.appName = "Notes";
    return c;
}

/// A stored tool-result carrier whose result has the given content and citations.
ChatMessage results(std::string content, std::vector<Citation> citations) {
    ChatMessage m;
    m.role = ChatRole::user;
    m.blocks = {ChatContentBlock::toolResult(ToolResult{"call", std::move(content), false, std::move(citations), {}})};
    return m;
}

TEST(AgentCitationTextTest, MarkersAndHeaders) {
    EXPECT_EQ(AgentCitationText::numbers("a [3] b [1, 4] c [2,5,9] [4] [12345] [1234]"),
              (std::vector<int64_t>{3, 1, 4, 2, 5, 9, 1234}));
    EXPECT_EQ(AgentCitationText::headerNumbers("[1] one\n[2]two\nmid [4] line\n[3] three\n[1] again"),
              (std::vector<int64_t>{1, 3}));
    struct Case {
        const char* text;
        std::map<int64_t, int64_t> mapping;
        const char* expected;
    } cases[] = {
        {"Done [3] and [1, 3].", {{3, 1}, {1, 2}}, "Done [1] and [2][1]."},
        {"See [2, 5].", {{2, 1}, {5, 1}}, "See [1]."},
        {"Shipped in May [9].", {}, "Shipped in May."},
        {"Tab\t[9] here", {}, "Tab\t here"},
        {"Big [12345] stays [1]", {}, "Big [12345] stays"},
        {"No markers.", {}, "No markers."},
        // A number of a list in brackets of its own: one marker, removed or renumbered whole.
        {"Cut [[9], 9] here", {}, "Cut here"},
        {"Cut [[9], 9].", {{9, 1}}, "Cut [1]."},
        {"Both [[9]] and [3, [9]]", {{3, 2}}, "Both and [2]"},
    };
    for (const auto& c : cases) EXPECT_EQ(AgentCitationText::renumber(c.text, c.mapping), c.expected) << c.text;
}

TEST(AgentCitationRegistryTest, EmptyHistoryNumbersFromOne) {
    AgentCitationRegistry registry({}, 0);
    EXPECT_EQ(registry.nextNumber(), 1);
    EXPECT_TRUE(registry.valid().empty());
    const auto a = cite("a"), b = cite("b");
    const auto r = registry.registerCitations({a, b, a});
    EXPECT_EQ(r.numbers, (std::vector<int64_t>{1, 2, 1}));
    EXPECT_EQ(r.added, (std::vector<Citation>{a, b}));
    EXPECT_TRUE(registry.registerCitations({a}).added.empty());
    // The same source through a memory is other evidence.
    EXPECT_EQ(registry.registerCitations({cite("a", "m1")}).numbers, std::vector<int64_t>{3});
}

TEST(AgentCitationRegistryTest, RebuildsNumbersFromStoredResults) {
    const auto a = cite("a"), b = cite("b"), c = cite("c");
    std::vector<ChatMessage> history{
        results("[1] first\n[2] second", {a, b}),           // before the window
        results("[5] x\n[6] y\n[7] z", {c, c}),             // counts differ: no pairs
        results("[3] third", {c}),                          // inside the window
    };
    AgentCitationRegistry registry(history, 2);
    EXPECT_EQ(registry.nextNumber(), 8);
    EXPECT_EQ(registry.valid(), (std::set<int64_t>{3}));
    // Evidence seen before the window keeps its number but becomes visible only when shown again.
    auto final = registry.finalize("Old [2] and new [3].");
    EXPECT_EQ(final.text, "Old and new [1].");
    EXPECT_EQ(final.citations, std::vector<Citation>{c});
    const auto again = registry.registerCitations({b});
    EXPECT_EQ(again.numbers, std::vector<int64_t>{2});
    EXPECT_EQ(again.added, std::vector<Citation>{b});
    EXPECT_EQ(registry.finalize("Old [2].").text, "Old [1].");
}

TEST(AgentCitationRegistryTest, ResolvesOutputsAndFinalizesAnswers) {
    AgentCitationRegistry registry({}, 0);
    const auto a = cite("a"), b = cite("b");
    AgentToolOutput output;
    output.content = "\u27E61\u27E7 alpha\n\u27E62\u27E7 beta\n\u27E63\u27E7 alpha again";
    output.citations = {a, b, a};
    const auto resolved = registry.resolve(output);
    EXPECT_EQ(resolved.content, "[1] alpha\n[2] beta\n[1] alpha again");
    EXPECT_EQ(resolved.citations, (std::vector<Citation>{a, b}));
    EXPECT_EQ(resolved.added, (std::vector<Citation>{a, b}));
    const auto final = registry.finalize("Done [2] and [1, 2]. Made up [9].");
    EXPECT_EQ(final.text, "Done [1] and [2][1]. Made up.");
    EXPECT_EQ(final.citations, (std::vector<Citation>{b, a}));
    const auto none = registry.finalize("Nothing cited [12345].");
    EXPECT_EQ(none.text, "Nothing cited [12345].");
    EXPECT_TRUE(none.citations.empty());
}

TEST(AgentCitationRegistryTest, NumbersOfOneCitationMerge) {
    const auto a = cite("a");
    std::vector<ChatMessage> history{results("[1] one", {a}), results("[2] same evidence", {cite("a", std::nullopt, "x")})};
    AgentCitationRegistry registry(history, 0);
    const auto final = registry.finalize("Twice [1] [2].");
    EXPECT_EQ(final.text, "Twice [1] [1].");
    EXPECT_EQ(final.citations.size(), 1u);
}

}  // namespace daxel::citationstest
