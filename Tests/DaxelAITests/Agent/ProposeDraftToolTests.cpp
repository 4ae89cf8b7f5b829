#include "DaxelAI/Agent/Tools/ProposeDraftTool.hpp"
#include "DaxelAITests/Agent/ToolFixture.hpp"

namespace daxel::drafttooltest {

using namespace tooltest;

/// A voice writer that answers as told and keeps the requests.
struct ScriptedVoice final : VoiceWriting {
    std::optional<VoiceDraft> answer;
    std::exception_ptr failure;
    std::vector<VoiceWriteRequest> requests;
    VoiceDraft write(const VoiceWriteRequest& request) override {
        requests.push_back(request);
        if (failure) std::rethrow_exception(failure);
        return *answer;
    }
};

VoiceDraft voiced(std::string text, bool used) {
    VoiceDraft d;
    d.text = std::move(text);
    d.usedVoice = used;
    return d;
}

const std::string plainContent =
    "Draft shown to the user for review. It has not been sent or inserted; say so briefly if you mention it.";

AgentToolOutput drafted(std::string text, bool voice, std::optional<TypedID<FieldDescriptor>> field = std::nullopt) {
    return AgentToolOutput{voice ? "Draft shown to the user for review, rewritten in their own writing voice. It has "
                                   "not been sent or inserted; say so briefly if you mention it."
                                 : plainContent,
                           false,
                           {},
                           {},
                           voice ? "Draft ready, in your voice" : "Draft ready",
                           DraftProposal{std::move(text), "Reply to Zaz", std::move(field), {}}};
}

AgentToolOutput run(ProposeDraftTool& tool, const std::string& json, std::optional<FieldDescriptor> field = {}) {
    auto context = ToolStore().context();
    context.field = std::move(field);
    return tool.run(JSONValue::parse(json), context);
}

TEST(ProposeDraftToolTest, CleansTheTextAndAnswersBadInput) {
    ProposeDraftTool tool(nullptr, nullptr);
    EXPECT_EQ(run(tool, R"({"purpose": " Reply to Zaz ", "text": " We ship on Friday [1, 2].\n", "evidence": [1, 2]})"),
              drafted("We ship on Friday.", false));
    EXPECT_EQ(run(tool, R"({"purpose": "Reply to Zaz", "text": "Yes", "evidence": null})"), drafted("Yes", false));
    const std::string exactly(8000, 'w');
    EXPECT_EQ(run(tool, R"({"purpose": "Reply to Zaz", "text": ")" + exactly + R"("})"), drafted(exactly, false));

    const struct {
        std::string json;
        const char* message;
    } cases[] = {
        {R"({"purpose": "  ", "text": "Hi"})", "`purpose` is required and must be a non-empty string."},
        {R"({"purpose": "Reply"})", "`text` is required and must be a non-empty string."},
        {R"({"purpose": "Reply", "text": "Hi", "evidence": 3})", "`evidence` must be an array of integers."},
        {R"({"purpose": "Reply", "text": " [1] [2, 3] "})", "`text` is empty once citation markers are removed."},
        {R"({"purpose": "Reply", "text": ")" + exactly + R"(x"})", "The draft is longer than 8000 characters; shorten it."},
    };
    for (const auto& c : cases) EXPECT_EQ(run(tool, c.json), inputError(c.message)) << c.json;

    EXPECT_EQ(tool.displayTitle(JSONValue::object({{"purpose", "  "}})), "Drafting");
    EXPECT_EQ(tool.displayTitle(JSONValue::object({{"purpose", std::string(40, 'p')}})), "Drafting: " + std::string(40, 'p'));
    EXPECT_EQ(tool.displayTitle(JSONValue::object({{"purpose", std::string(41, 'p')}})),
              "Drafting: " + std::string(40, 'p') + "\u2026");
}

TEST(ProposeDraftToolTest, TheUsersVoiceWhenItWasUsedOtherwiseTheCleanedText) {
    auto voice = std::make_shared<ScriptedVoice>();
    auto clock = std::make_shared<FixedWallClock>(oct(12, 11));
    ProposeDraftTool tool(voice, clock);
    const std::string input = R"({"purpose": "Reply to Zaz", "text": "We ship Friday [1].", "medium": "Email",
                                  "audience": " Zaz "})";
    voice->answer = voiced("yep, friday it is", true);
    EXPECT_EQ(run(tool, input), drafted("yep, friday it is", true));
    ASSERT_EQ(voice->requests.size(), 1u);
    const auto& request = voice->requests[0];
    EXPECT_EQ(request.instruction, "");
    EXPECT_EQ(request.existingText, "We ship Friday.");
    EXPECT_FALSE(request.isSingleLine);
    EXPECT_EQ(request.situation.register_, WritingRegister::email);
    EXPECT_EQ(request.situation.audience, "Zaz");
    EXPECT_EQ(request.situation.topicText, "Reply to Zaz We ship Friday.");
    EXPECT_EQ(request.situation.now, oct(12, 11));

    // Voice not used, an empty voice text and a failing writer all propose the cleaned text.
    for (auto& [answer, failure] : std::vector<std::pair<std::optional<VoiceDraft>, std::exception_ptr>>{
             {voiced("unused", false), nullptr},
             {voiced("", true), nullptr},
             {std::nullopt, std::make_exception_ptr(DaxelError::providerNotConfigured("no model"))}}) {
        voice->answer = answer;
        voice->failure = failure;
        EXPECT_EQ(run(tool, input), drafted("We ship Friday.", false));
    }

    // A focused field shapes the situation; medium and audience are then not read.
    voice->failure = nullptr;
    voice->answer = voiced("Launch Friday", true);
    FieldDescriptor field;
    field.id = TypedID<FieldDescriptor>("field-1");
    field.app = AppIdentity{"com.tinyspeck.slackmacgap", "Slack", std::nullopt};
    field.windowTitle = "#launch";
    field.isMultiline = false;
    EXPECT_EQ(run(tool, input, field), drafted("Launch Friday", true, field.id));
    const auto& inField = voice->requests.back();
    EXPECT_TRUE(inField.isSingleLine);
    EXPECT_EQ(inField.situation, VoiceSituation::forField(field.app, field.windowTitle, field.url,
                                                          "Reply to Zaz We ship Friday.", oct(12, 11)));

    const struct {
        std::optional<std::string> medium;
        std::optional<WritingRegister> expected;
    } registers[] = {
        {"DM", WritingRegister::chat},      {"mail", WritingRegister::email}, {"tweet", WritingRegister::social},
        {"doc", WritingRegister::notes},    {"letter", std::nullopt},         {std::nullopt, std::nullopt},
    };
    for (const auto& r : registers) EXPECT_EQ(ProposeDraftTool::registerFor(r.medium), r.expected) << r.medium.value_or("-");
}

}  // namespace daxel::drafttooltest
