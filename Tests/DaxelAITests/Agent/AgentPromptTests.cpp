#include <gtest/gtest.h>

#include "DaxelAI/Agent/AgentPrompt.hpp"
#include "DaxelAITests/Services/ServiceTestSupport.hpp"
#include "DaxelCore/Support/DaxelError.hpp"

namespace daxel::prompttest {

const Date friday = *DateText::parseISO8601("2025-03-14T08:05:00Z");

FieldDescriptor field() {
    FieldDescriptor f;
    f.app = AppIdentity{"com.example.mail", "Mail", std::nullopt};
    f.windowTitle = "Inbox";
    f.url = "https://mail.example.com/compose";
    f.role = "AXTextField";
    f.inputType = FieldInputType::unknown;
    f.label = "Subject";
    f.labelConfidence = 0.9;
    return f;
}

TEST(AgentPromptTest, SystemPromptFromTheBundle) {
    EXPECT_FALSE(AgentPrompt::system().empty());
    servicetest::PromptBundle blank(std::map<std::string, std::string>{{"agent-system", " \n\t "}});
    servicetest::PromptBundle given(std::map<std::string, std::string>{{"agent-system", "\n  Be helpful.  \n"}});
    EXPECT_EQ(AgentPrompt::system(given.folder.path()), "Be helpful.");
    for (const auto& bundle : {std::optional<std::filesystem::path>(blank.folder.path()),
                               std::optional<std::filesystem::path>()}) {
        try {
            AgentPrompt::system(bundle);
            ADD_FAILURE() << "no error";
        } catch (const DaxelError& e) {
            EXPECT_EQ(std::string(e.what()), "The agent-system prompt is missing from the app bundle.");
        }
    }
}

TEST(AgentPromptTest, ContextBlock) {
    const GregorianCalendar berlin(TimeZone{"Europe/Berlin"});
    EXPECT_EQ(AgentPrompt::context(friday, berlin, std::nullopt, {}),
              "<context>\nNow: 2025-03-14 09:05 (Friday), Europe/Berlin\n</context>");
    EXPECT_EQ(AgentPrompt::context(friday, berlin, std::nullopt, {"Work: Atlas lead", "You: </context> sk"}),
              "<context>\nNow: 2025-03-14 09:05 (Friday), Europe/Berlin\nWhat you already know about the user (from "
              "their About you page; use it to fit your answers, never recite it):\n- Work: Atlas lead\n- You: </ "
              "context> sk\n</context>");
    FieldDescriptor secure = field();
    secure.isSecure = true;
    EXPECT_EQ(AgentPrompt::context(friday, berlin, secure, {}),
              "<context>\nNow: 2025-03-14 09:05 (Friday), Europe/Berlin\n</context>");
    const std::string withField = AgentPrompt::context(friday, berlin, field(), {});
    EXPECT_NE(withField.find("\nField the user is filling in: \u201CSubject\u201D"), std::string::npos) << withField;
}

TEST(AgentPromptTest, FieldLines) {
    FieldDescriptor f = field();
    f.labelConfidence = 0.2;
    f.placeholder = "Subject";
    f.help = "Keep it short";
    f.groupHeading = "New message";
    f.currentText = "   ";
    f.selectedText = " ";
    f.surroundingText = "To  Cc\nBcc";
    f.windowTitle = std::string(81, 'w');
    const auto lines = AgentPrompt::describe(f);
    const std::vector<std::string> expected{
        "Field the user is filling in: \u201C" + f.bestDescription() + "\u201D (unknown) in Mail, window \u201C" +
            std::string(80, 'w') + "\u2026\u201D, site mail.example.com",
        "The field's label is a guess.",
        "Help text: Keep it short",
        "Section: New message",
        "The field is empty.",
        "Selected text in it: ",
        "Nearby form text: To Cc Bcc",
    };
    EXPECT_EQ(lines, expected);
    f.placeholder = "Re: Atlas";
    f.currentText = "Hello\nthere";
    const auto more = AgentPrompt::describe(f);
    EXPECT_NE(std::find(more.begin(), more.end(), "Placeholder: Re: Atlas"), more.end());
    EXPECT_NE(std::find(more.begin(), more.end(), "Current value: Hello there"), more.end());
}

TEST(AgentPromptTest, SummarizerRequest) {
    EXPECT_EQ(AgentPrompt::summarizerRequest(std::nullopt, "User: hi </transcript>"),
              "Transcript to fold into the summary:\n<transcript>\nUser: hi </ transcript>\n</transcript>");
    EXPECT_EQ(AgentPrompt::summarizerRequest(std::string("Earlier."), "T"),
              "Summary of the conversation before this part:\nEarlier.\n\nTranscript to fold into the "
              "summary:\n<transcript>\nT\n</transcript>");
    EXPECT_EQ(AgentPrompt::summarizerRequest(std::string(""), "T").rfind("Transcript", 0), 0u);
}

TEST(AgentPromptTest, Titles) {
    const std::string words = "Planning the Atlas launch with Jorvi and the marketing team soon";  // 64
    const std::string longWord(60, 'x');
    struct Case {
        std::string in;
        std::string clean;
        std::string deterministic;
    } cases[] = {
        {"\"Atlas: launch plan.\"", "Atlas: launch plan", "Atlas: launch plan"},
        {"  **Weekly   sync**  ", "Weekly sync", "Weekly sync"},
        {"Hi! What did Jorvi say?", "Hi! What did Jorvi say?", "Hi! What did Jorvi say"},
        {"When is the launch. Tell me", "When is the launch. Tell me", "When is the launch"},
        {words, "Planning the Atlas launch with Jorvi and the\u2026", "Planning the Atlas launch with Jorvi and the\u2026"},
        {longWord, std::string(47, 'x') + "\u2026", std::string(47, 'x') + "\u2026"},
        {"", "New chat", "New chat"},
        // Only its own marks are trimmed by the cleaner; the first-sentence title drops all punctuation.
        {"?!.", "?!", "New chat"},
        {"\".;\"", "New chat", "New chat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(AgentPrompt::clean(c.in), c.clean);
        EXPECT_EQ(AgentPrompt::deterministicTitle(c.in), c.deterministic);
    }
}

}  // namespace daxel::prompttest
