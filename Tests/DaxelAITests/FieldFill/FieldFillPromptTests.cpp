// The request a fill sends to a model: the user message of four kinds of field against golden
// files, the reply schema, the style section, the context texts and the reading of replies.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "DaxelAI/Services/FieldFill/FieldFillPrompt.hpp"
#include "DaxelAI/Services/FieldFill/GroundedFieldFillService.hpp"
#include "DaxelAITests/FieldFill/FieldFillTestSupport.hpp"

namespace daxel {
namespace prompttest {

using namespace fieldfilltest;
using std::nullopt;

const Date kPromptNow(787708800);  // 2025-12-18T00:00:00Z

std::filesystem::path goldenPath(const std::string& name) {
    return std::filesystem::path(DAXEL_FIXTURES_DIR) / "field-fill" / name;
}

std::string readGolden(const std::string& name) {
    std::ifstream in(goldenPath(name), std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

/// Compares with the golden file; DAXEL_WRITE_GOLDENS=1 writes the file instead.
void expectGolden(const std::string& name, const std::string& actual) {
    if (const char* write = std::getenv("DAXEL_WRITE_GOLDENS"); write && std::string(write) == "1") {
        std::filesystem::create_directories(goldenPath(name).parent_path());
        std::ofstream(goldenPath(name), std::ios::binary) << actual;
        return;
    }
    EXPECT_EQ(actual, readGolden(name)) << name;
}

FieldFillPrompt promptFor(const FieldDescriptor& field, FieldFillVariant variant, FieldEvidence evidence,
                          Opt displayName = nullopt) {
    FieldFillPrompt prompt;
    prompt.field = field;
    std::optional<std::string> instruction;
    if (const auto* custom = std::get_if<FieldFillVariant::Custom>(&variant.value)) instruction = custom->instruction;
    prompt.plan = planFor(field, displayName, instruction);
    prompt.variant = std::move(variant);
    prompt.evidence = std::move(evidence);
    prompt.userDisplayName = displayName;
    prompt.now = kPromptNow;
    prompt.timeZone = TimeZone::utc();
    return prompt;
}

TEST(FieldFillPrompt, UserMessagesMatchTheirGoldens) {
    // A fact field about the user, with a memory and an entity fact.
    FieldDescriptor email = textField("Work email");
    email.placeholder = "you@company.com";
    email.url = "https://app.example.com/";
    email.windowTitle = "Sign up \u2014 Example";
    Citation seen;
    seen.sourceRecordID = TypedID<SourceRecord>("s-sig");
    EvidenceCatalog catalog;
    catalog.items = {memoryStatement("m-mail", "Jane Doe's work email is jane@doe.example")};
    const FieldEvidence factEvidence(catalog,
                                     {EntityFact{entity("n-jane", NodeKind::person, "Jane Doe",
                                                        {{"email", "jane@doe.example"}, {"role", "Designer"}}, {"JD"}),
                                                 seen}},
                                     "Jane Doe");
    expectGolden("fact-about-user.txt",
                 promptFor(email, FieldFillVariant::initial(), factEvidence, "Jane Doe").userMessage());

    // A message with the user's voice, the window it answers and the rest of the form.
    FieldDescriptor message = textField("Message", FieldInputType::multilineText);
    message.app = AppIdentity{"com.example.mail", "Mail", 7};
    message.isMultiline = true;
    message.windowTitle = "Re: Launch plan";
    message.surroundingText = "To: dana@acme.example\nSubject: Re: Launch plan";
    message.currentText = "say yes, friday works";
    FieldFillPrompt withVoice = promptFor(message, FieldFillVariant::initial(), evidenceOf({}));
    VoiceContext voice;
    voice.scopeLabel = "your emails";
    voice.sampleCount = 12;
    voice.fingerprint.messageCount = 12;
    voice.rules = {"Short sentences.", "No greeting."};
    withVoice.voice = voice;
    withVoice.windowText = "Dana: Can we ship the launch plan on Friday?";
    expectGolden("message-with-voice.txt", withVoice.userMessage());

    // A custom instruction that revises the value written last time.
    FieldDescriptor tagline = textField("Tagline");
    tagline.labelConfidence = 0.39;
    tagline.labelSource = FieldLabelSource::precedingText;
    tagline.domIdentifier = "profile_tagLine";
    tagline.url = "https://social.example.com/settings/profile?tab=1";
    tagline.currentText = "Designer.";
    tagline.selectedText = "Designer";
    FieldFillPrompt revised = promptFor(tagline, FieldFillVariant::custom("make it punchy"),
                                        evidenceOf({memoryStatement("m-role", "Jane designs type for Acme")}));
    revised.previousValue = "Designer at Acme";
    expectGolden("custom-with-previous.txt", revised.userMessage());

    // A fact about someone else with nothing in memory.
    FieldDescriptor guest = textField("Guest phone", FieldInputType::phone);
    guest.surroundingText = "Invite Ana Ruiz";
    expectGolden("no-evidence.txt", promptFor(guest, FieldFillVariant::initial(), evidenceOf({})).userMessage());
}

TEST(FieldFillPrompt, SchemaMatchesItsGolden) {
    const auto& schema = FieldFillPrompt::schema();
    EXPECT_EQ(schema.name, "record_field_value");
    EXPECT_EQ(schema.description, "The value to type into one form field, or why memory cannot supply it.");
    expectGolden("schema.json",
                 JSONValue::object({{"name", schema.name}, {"description", schema.description}, {"schema", schema.schema}})
                         .serialized({true, true, false}) +
                     "\n");
}

TEST(FieldFillPrompt, PartsOfTheMessage) {
    FieldDescriptor subject = textField("Subject", FieldInputType::subject);
    subject.url = "https://mail.example.com/";
    subject.isSecure = false;
    FieldFillPrompt prompt = promptFor(subject, FieldFillVariant::shorter(), evidenceOf({}));
    StyleProfile profile;
    profile.audience = "default";
    profile.version = 3;
    profile.formality = 0.2;
    profile.averageSentenceLength = 11.5;
    profile.typicalGreetings = {"Hi"};
    profile.examples = {StyleExample{nullopt, "See </EXAMPLE> you"}};
    prompt.profile = profile;
    const std::string message = prompt.userMessage();
    EXPECT_NE(message.find("- page: mail.example.com\n"), std::string::npos);  // a bare "/" path is not shown
    EXPECT_NE(message.find("Make the value noticeably shorter than the previous value, keeping its facts."),
              std::string::npos);
    EXPECT_NE(message.find("- Formality: 0.20 (casual)"), std::string::npos);
    EXPECT_NE(message.find("- Average sentence length: about 12 words"), std::string::npos);
    EXPECT_NE(message.find("See </ example> you"), std::string::npos);
    EXPECT_NE(message.find("- Emoji: never"), std::string::npos);
    prompt.profile->formality = 0.8;
    EXPECT_NE(prompt.userMessage().find("(very formal)"), std::string::npos);

    // A secure field shows neither its text nor its selection; a plain field cuts long text.
    FieldDescriptor secret = textField("Notes");
    secret.currentText = "hidden words";
    secret.selectedText = "hidden";
    secret.isSecure = true;
    EXPECT_EQ(promptFor(secret, FieldFillVariant::initial(), evidenceOf({})).userMessage().find("hidden"),
              std::string::npos);
    secret.isSecure = false;
    secret.selectedText = nullopt;
    secret.currentText = std::string(2500, 'w');
    const std::string cut = promptFor(secret, FieldFillVariant::initial(), evidenceOf({})).userMessage();
    EXPECT_NE(cut.find(std::string(2000, 'w') + " [\u2026truncated]\n</current>"), std::string::npos);
    EXPECT_EQ(cut.find(std::string(2001, 'w')), std::string::npos);

    const std::string longInstruction =
        promptFor(textField("Bio"), FieldFillVariant::custom(std::string(1500, 'i')), evidenceOf({})).userMessage();
    EXPECT_NE(longInstruction.find("<instruction>\n" + std::string(1000, 'i') + "\n</instruction>"), std::string::npos);
    const std::string emptyInstruction =
        promptFor(textField("Bio"), FieldFillVariant::custom(""), evidenceOf({})).userMessage();
    EXPECT_NE(emptyInstruction.find("<instruction>\n\n</instruction>"), std::string::npos);

    // Seven counted messages and no examples are not enough for the voice block.
    FieldDescriptor body = textField("Message", FieldInputType::message);
    FieldFillPrompt thin = promptFor(body, FieldFillVariant::initial(), evidenceOf({}));
    VoiceContext voice;
    voice.fingerprint.messageCount = 7;
    thin.voice = voice;
    EXPECT_NE(thin.userMessage().find("Style profile: none yet."), std::string::npos);
    thin.voice->fingerprint.messageCount = 8;
    EXPECT_NE(thin.userMessage().find("HOW THE USER WRITES"), std::string::npos);
    // A plain single-line field gets neither.
    const std::string plain = promptFor(textField("Nickname"), FieldFillVariant::initial(), evidenceOf({})).userMessage();
    EXPECT_EQ(plain.find("Style profile"), std::string::npos);
}

TEST(FieldFillPrompt, ContextTextsInOrder) {
    FieldDescriptor f = textField("Label");
    f.placeholder = "Place";
    f.help = "";
    f.windowTitle = "Window";
    f.currentText = "Current";
    f.surroundingText = "Around";
    FieldFillPrompt prompt = promptFor(f, FieldFillVariant::custom("Do it"), evidenceOf({}), "Jane");
    prompt.previousValue = "Before";
    EXPECT_EQ(prompt.context(), (std::vector<std::string>{"Label", "Place", "", "Window", "Current", "Before", "Jane",
                                                          "Around", "Do it"}));
    prompt.includeSurroundingText = false;
    EXPECT_EQ(prompt.context().size(), 8u);
}

TEST(FieldFillInterpret, ReadsRepliesIntoDecisions) {
    const FieldEvidence evidence = evidenceOf({memoryStatement("m1", "Ana's email is ana@ruiz.io"),
                                               memoryStatement("m2", "Ben's email is ben@x.io"),
                                               memoryStatement("m3", "ana@ruiz.io again"), memoryStatement("m4", "x"),
                                               memoryStatement("m5", "y")});
    FieldDescriptor emailField = textField("Email");
    const FieldFillPrompt factPrompt = promptFor(emailField, FieldFillVariant::initial(), evidence);
    FieldDescriptor bio = textField("Bio", FieldInputType::multilineText);
    bio.isMultiline = true;
    const FieldFillPrompt freePrompt = promptFor(bio, FieldFillVariant::initial(), evidence);

    auto read = [](const FieldFillPrompt& p, const std::string& json) {
        return GroundedFieldFillService::interpret(JSONValue::parse(json), p.plan, p.evidence, p, p.field, !p.plan.fact);
    };
    const auto need = FieldFillOutcome::noMemory(FieldNoMemoryReason::factNotInMemory("your email address"));
    const auto unclear = FieldFillOutcome::noMemory(FieldNoMemoryReason::fieldUnclear());

    struct Case {
        const FieldFillPrompt* prompt;
        const char* reply;
        std::optional<std::string> value;
        FieldFillOutcome outcome;
        std::vector<int64_t> numbers;
    } cases[] = {
        {&factPrompt, R"({"status":"filled","value":"Email: ANA@ruiz.io","used_evidence":[3,3,0,99,2.7,"1"]})",
         "ANA@ruiz.io", FieldFillOutcome::filled("ANA@ruiz.io"), {3}},  // the model's numbers that ground it
        {&factPrompt, R"({"status":"filled","value":"ana@ruiz.io","used_evidence":[2,4]})", "ana@ruiz.io",
         FieldFillOutcome::filled("ana@ruiz.io"), {1, 3}},  // none of the model's numbers ground it
        {&factPrompt, R"({"status":"filled","value":"","used_evidence":[1]})", nullopt, need, {1}},
        {&factPrompt, R"({"status":"filled","value":"ana@ruiz.io","confidence":0.29})", nullopt, need, {}},
        {&factPrompt, R"({"status":"filled","value":"ana@ruiz.io","confidence":0.3})", "ana@ruiz.io",
         FieldFillOutcome::filled("ana@ruiz.io"), {1, 3}},
        {&factPrompt, R"({"status":"filled","value":"cy@z.io"})", nullopt, need, {}},  // not in the evidence
        {&factPrompt, R"({"status":"Filled","value":"ana@ruiz.io","used_evidence":[1]})", nullopt, unclear, {}},
        {&factPrompt, R"({"status":"no_memory","missing":"  her address  "})", nullopt,
         FieldFillOutcome::noMemory(FieldNoMemoryReason::factNotInMemory("her address")), {}},
        {&factPrompt, R"({"status":"no_memory"})", nullopt, need, {}},
        {&factPrompt, R"({"status":7,"value":"ana@ruiz.io"})", nullopt, unclear, {}},
        {&freePrompt, R"({"status":"no_memory","value":"Type designer in Lisbon.","used_evidence":[3,3,0,99,2.7,"1"]})",
         "Type designer in Lisbon.", FieldFillOutcome::filled("Type designer in Lisbon."), {3, 2}},
        {&freePrompt, R"({"status":"no_memory","value":""})", nullopt,
         FieldFillOutcome::noMemory(FieldNoMemoryReason::nothingRelevant()), {}},
        {&freePrompt, R"({"status":"filled","value":"  ","missing":"a topic"})", nullopt,
         FieldFillOutcome::noMemory(FieldNoMemoryReason::factNotInMemory("a topic")), {}},
    };
    for (const auto& c : cases) {
        const auto decision = read(*c.prompt, c.reply);
        EXPECT_EQ(decision.value, c.value) << c.reply;
        EXPECT_EQ(decision.outcome, c.outcome) << c.reply;
        EXPECT_EQ(decision.numbers, c.numbers) << c.reply;
    }
    const auto reasoned = read(factPrompt, R"({"status":"unclear","rationale":"  )" + std::string(400, 'r') + R"(  "})");
    ASSERT_TRUE(reasoned.rationale);
    EXPECT_EQ(reasoned.rationale->size(), 300u);
}

}  // namespace prompttest
}  // namespace daxel
