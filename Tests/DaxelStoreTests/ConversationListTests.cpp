#include <gtest/gtest.h>

#include "ConversationTestSupport.hpp"
#include "DaxelStore/Conversations/ConversationList.hpp"

namespace daxel {
namespace {

using namespace testing;

class ConversationListTest : public ::testing::Test {
protected:
    void SetUp() override { store = openFileStore(tmp / "daxel.sqlite"); }
    void add(const std::string& id, double updatedAt, bool pinned = false, const std::string& title = "Untitled") {
        store->createConversation(makeConversation(id, updatedAt, pinned, title));
    }
    void say(const std::string& conversationID, const std::string& messageID, const std::string& text,
             double at = 10) {
        store->saveMessage(textMessage(messageID, conversationID, at, text));
    }
    std::vector<std::string> listed(std::optional<std::string> text, int64_t limit = 50,
                                    std::optional<Date> before = std::nullopt) {
        return idsOf(store->conversations(ConversationQuery{std::move(text), before, limit}));
    }
    TempFolder tmp;
    std::unique_ptr<SQLiteMemoryStore> store;
};

TEST_F(ConversationListTest, PinnedFirstThenNewestThenIdentifier) {
    add("old-pinned", 100, true);
    add("b", 300);
    add("a", 300);
    add("newest", 400);
    EXPECT_EQ(listed(std::nullopt), (std::vector<std::string>{"old-pinned", "newest", "a", "b"}));
    EXPECT_EQ(listed("   \n"), listed(std::nullopt));
    EXPECT_TRUE(listed(std::nullopt, 0).empty());
    EXPECT_TRUE(listed(std::nullopt, -1).empty());
    EXPECT_EQ(listed(std::nullopt, 50, Date(400)), (std::vector<std::string>{"old-pinned", "a", "b"}));
}

TEST_F(ConversationListTest, CursorPagesNeitherSkipNorRepeatAcrossTiesAndThePinnedEdge) {
    // Pinned ones older and newer than the unpinned ones, and runs of equal update times.
    add("p1", 50, true);
    add("p2", 900, true);
    add("p3", 900, true);
    for (const char* id : {"u1", "u2", "u3", "u4"}) add(id, 500);
    add("u5", 600);
    add("u6", 40);
    const std::vector<std::string> whole = listed(std::nullopt);
    ASSERT_EQ(whole, (std::vector<std::string>{"p2", "p3", "p1", "u5", "u1", "u2", "u3", "u4", "u6"}));
    for (int64_t pageSize = 1; pageSize <= 4; ++pageSize) {
        SCOPED_TRACE(pageSize);
        std::vector<std::string> seen;
        ConversationQuery query{std::nullopt, std::nullopt, pageSize};
        while (true) {
            auto page = store->conversations(query);
            if (page.empty()) break;
            for (const auto& s : page) seen.push_back(s.conversation.id.rawValue);
            query.after = ConversationCursor::after(page.back().conversation);
        }
        EXPECT_EQ(seen, whole);
    }
}

TEST_F(ConversationListTest, SummariesCountTextMessagesAndPreviewTheLatest) {
    add("c1", 100);
    add("empty", 90);
    say("c1", "m1", "first", 1);
    say("c1", "m2", "  the   latest\n\ttext  ", 2);
    store->saveMessage(makeMessage("m3", "c1", 3,
                                   {ChatContentBlock::toolResult(ToolResult{"call", "tool output", false, {}, {}})}));
    const auto summaries = store->conversations(ConversationQuery{std::nullopt, std::nullopt, 10});
    ASSERT_EQ(summaries.size(), 2u);
    EXPECT_EQ(summaries[0].messageCount, 2);
    EXPECT_EQ(summaries[0].lastMessagePreview, "the latest text");
    EXPECT_EQ(summaries[0].matchSnippet, std::nullopt);
    EXPECT_EQ(summaries[1].messageCount, 0);
    EXPECT_EQ(summaries[1].lastMessagePreview, std::nullopt);
}

TEST_F(ConversationListTest, PreviewsCutAtOneHundredSixtyCharacters) {
    const std::string accented = "e\u0301";  // one character, two code points
    struct Case {
        std::string text, preview;
    } cases[] = {
        {std::string(160, 'a'), std::string(160, 'a')},
        {std::string(161, 'a'), std::string(160, 'a') + "…"},
        {[&] { std::string s; for (int i = 0; i < 161; ++i) s += accented; return s; }(),
         [&] { std::string s; for (int i = 0; i < 160; ++i) s += accented; return s + "…"; }()},
        {"a\u2028b\r\nc", "a b c"},
        // Only a long message's start is read: its preview is the same, and only white space
        // filling all that is read leaves nothing but the mark that it goes on.
        {[] { std::string s; while (s.size() < 2'000'000) s += "word  "; return s; }(),
         [] { std::string s; while (s.size() < 160) s += "word "; return s.substr(0, 160) + "…"; }()},
        {std::string(5000, ' ') + "late", "…"},
    };
    for (const auto& c : cases) EXPECT_EQ(ConversationList::preview(c.text), c.preview);
}

/// The list reads a bounded start of the latest message, in characters, and a message of
/// megabytes or of characters of several bytes previews as a short one would.
TEST_F(ConversationListTest, TheLatestMessageOfMegabytesPreviewsItsStart) {
    add("long", 100);
    add("accents", 90);
    std::string words;
    while (words.size() < 2'000'000) words += "plan ";
    say("long", "m1", words);
    std::string accents;
    for (int i = 0; i < 3000; ++i) accents += "\u00e9";  // two bytes each: more bytes than characters read
    say("accents", "m2", accents);
    const auto summaries = store->conversations(ConversationQuery{std::nullopt, std::nullopt, 10});
    ASSERT_EQ(summaries.size(), 2u);
    EXPECT_EQ(summaries[0].lastMessagePreview, ConversationList::preview(words));
    EXPECT_EQ(summaries[0].lastMessagePreview->substr(0, 10), "plan plan ");
    std::string shown;
    for (int i = 0; i < 160; ++i) shown += "\u00e9";
    EXPECT_EQ(summaries[1].lastMessagePreview, shown + "…");
}

TEST_F(ConversationListTest, SearchMatchesTitlesLiterallyAndMessagesThroughTheIndex) {
    add("percent", 100, false, "Save 50% now");
    add("five-hundred", 101, false, "Only 500 left");
    add("underscore", 102, false, "file_name");
    add("letters", 103, false, "filexname");
    add("cafe-title", 104, false, "Café plans");
    add("by-message", 105);
    say("by-message", "m1", "We met at the Café on Monday");
    add("meeting", 106);
    say("meeting", "m2", "a meeting about the roadmap");
    add("both", 107, false, "roadmap review");
    say("both", "m3", "the roadmap slipped");

    struct Case {
        std::string text;
        std::vector<std::string> ids;
    } cases[] = {
        {"50%", {"percent"}},
        {"_", {"underscore"}},
        {"cafe", {"by-message"}},        // the index folds diacritics; LIKE does not
        {"Café", {"by-message", "cafe-title"}},
        {"meet", {"meeting"}},  // the last term is a prefix
        {"a meeting", {"meeting"}},
        {"?!", {}},                        // no term: titles only, and none holds it
        {"roadmap", {"both", "meeting"}},  // list order, not match quality
    };
    for (const auto& c : cases) EXPECT_EQ(listed(c.text), c.ids) << c.text;

    const auto both = store->conversations(ConversationQuery{"roadmap", std::nullopt, 10});
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].matchSnippet, "the «roadmap» slipped");
    EXPECT_EQ(listed("roadmap", 1), (std::vector<std::string>{"both"}));
    EXPECT_EQ(listed("roadmap", 10, Date(107)), (std::vector<std::string>{"meeting"}));
    // A title match alone carries no snippet.
    EXPECT_EQ(store->conversations(ConversationQuery{"50%", std::nullopt, 10})[0].matchSnippet, std::nullopt);
}

TEST_F(ConversationListTest, OnlyTheFiveHundredBestMessageMatchesCount) {
    add("crowded", 200);
    add("late", 100, false, "Late");
    store->write([&](Database& db) {
        for (int i = 0; i < 500; ++i)
            db.execute(
                "INSERT INTO chat_messages (id, conversation_id, role, blocks_json, plain_text, status, created_at, "
                "updated_at) VALUES (?, 'crowded', 'user', '[]', 'zebra zebra zebra', 'complete', ?, ?)",
                {"m" + std::to_string(i), Date(1), Date(1)});
    });
    say("late", "weak", "zebra among very many other words that dilute how well this message ranks overall");
    EXPECT_EQ(listed("zebra"), (std::vector<std::string>{"crowded"}));
    EXPECT_EQ(listed("late"), (std::vector<std::string>{"late"}));
}

}  // namespace
}  // namespace daxel
