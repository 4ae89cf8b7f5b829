// Extraction: the user message, the validator's rules and repairs over a real batch, and the
// service's one call through a scripted model, alone and behind the outbound gate.

#include <gtest/gtest.h>

#include "DaxelAI/Services/Extraction/ExtractionPrompt.hpp"
#include "DaxelAI/Services/Extraction/ExtractionValidator.hpp"
#include "DaxelAI/Services/Extraction/LLMExtractionService.hpp"
#include "DaxelAI/Transparency/TransmissionGatedProvider.hpp"
#include "DaxelAITests/Services/ServiceTestSupport.hpp"
#include "DaxelAITests/ThrownErrors.hpp"
#include "DaxelAITests/Transparency/GateTestSupport.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel {
namespace extractiontest {

using namespace servicetest;

Node knownNode(std::string id, std::string name, NodeKind kind, std::vector<std::string> aliases = {}) {
    Node n;
    n.id = TypedID<Node>(std::move(id));
    n.name = std::move(name);
    n.kind = kind;
    n.aliases = std::move(aliases);
    return n;
}

TEST(ExtractionPrompt, ListsNameKnownEntitiesRetractionsAndSources) {
    ExtractionContext context;
    context.userDisplayName = "Mara";
    context.knownNodes = {knownNode("n-1", "Dana \"DW\" Whitfield", NodeKind::person, {"Dana", "D\nW"}),
                          knownNode("n-2", "Atlas", NodeKind::project)};
    context.retractedStatements = {"Mara lives in Oslo", "Two\nlines"};
    const std::vector<SourceRecord> batch{record("s1", "First text"), record("s2", "Second text")};
    EXPECT_EQ(ExtractionPrompt::userMessage(batch, context, 6000, 60),
              "The user's name is Mara.\n\n"
              "Known entities (reuse their ids via existing_node_id):\n"
              "- id=n-1 kind=person name=\"Dana 'DW' Whitfield\" aliases=\"Dana, D W\"\n"
              "- id=n-2 kind=project name=\"Atlas\"\n\n"
              "Retracted statements (the user marked these wrong; do not restate them):\n"
              "- Mara lives in Oslo\n- Two\nlines\n\n"
              "Sources (2):\n\n" +
                  PromptFormatting::sourceBlock(batch[0], 6000) + "\n\n" + PromptFormatting::sourceBlock(batch[1], 6000) +
                  "\n\nExtract grounded entities, relationships and memories from these sources. Return empty arrays if "
                  "nothing is worth remembering.");
}

TEST(ExtractionPrompt, LimitsAndOmissions) {
    ExtractionContext context;
    context.userDisplayName = "";
    for (int i = 0; i < 70; ++i) context.knownNodes.push_back(knownNode("n" + std::to_string(i), "N", NodeKind::topic));
    for (int i = 0; i < 45; ++i) context.retractedStatements.push_back("r" + std::to_string(i));
    const std::string message = ExtractionPrompt::userMessage({record("s1", "0123456789")}, context, 4, 60);
    EXPECT_TRUE(message.starts_with("Known entities (reuse"));
    EXPECT_NE(message.find("- id=n59 "), std::string::npos);
    EXPECT_EQ(message.find("- id=n60 "), std::string::npos);
    EXPECT_NE(message.find("- r39\n\n"), std::string::npos);
    EXPECT_EQ(message.find("- r40"), std::string::npos);
    EXPECT_NE(message.find(">\n0123 [\u2026truncated]\n</source>"), std::string::npos);

    ExtractionContext empty;
    EXPECT_EQ(ExtractionPrompt::userMessage({}, empty, 10, 60),
              "Known entities: none.\n\nSources (0):\n\n\n\nExtract grounded entities, relationships and memories from "
              "these sources. Return empty arrays if nothing is worth remembering.");
    empty.knownNodes = {knownNode("n", "N", NodeKind::topic)};
    EXPECT_TRUE(ExtractionPrompt::userMessage({}, empty, 10, 0).starts_with("Known entities: none.\n\n"));
}

// MARK: - Validator

const char* const atlasText =
    "Dana Whitfield leads Project Atlas at Northwind. The launch moved to May 12 after the pricing review, not May 13.";

std::vector<SourceRecord> batch() {
    return {record("s1", atlasText, "Slack", "com.tinyspeck.slack", "Atlas sync"),
            record("s2", "Lunch with Priya Raman about the travel budget for the offsite.")};
}

ExtractionContext validatorContext() {
    ExtractionContext context;
    context.knownNodes = {knownNode("n-dana", "Dana Whitfield", NodeKind::person),
                          knownNode("n-atlas", "Atlas", NodeKind::project)};
    context.retractedStatements = {"The launch moved to May 12.",
                                   "the launch moved to may 12 after the pricing review, again", "  ...  "};
    return context;
}

ExtractionValidator::Output validated(const std::string& json) {
    const ExtractionValidator validator(batch(), validatorContext(), Confidence::extractionFloor, TimeZone{"Europe/Berlin"});
    return validator.validate(JSONValue::parse(json));
}

// Two accepted entities every relationship and memory case can point at.
const std::string danaAndAtlas =
    R"({"ref":"e1","existing_node_id":null,"kind":"person","name":"Dana Whitfield","aliases":[],"attributes":[],
        "evidence":[{"source_id":"s1","quote":"Dana Whitfield leads Project Atlas"}],"confidence":0.9},
       {"ref":"e2","existing_node_id":null,"kind":"project","name":"Project Atlas","aliases":["Atlas"],"attributes":[],
        "evidence":[{"source_id":"s1","quote":"leads Project Atlas at Northwind"}],"confidence":0.9})";

std::string entityWith(const std::string& fields) {
    return R"({"entities":[)" + danaAndAtlas + R"(,{"ref":"e3","kind":"organization","name":"Northwind",)" + fields +
           "}]}";
}

const std::string northwindQuote = R"("evidence":[{"source_id":"s1","quote":"Project Atlas at Northwind"}])";

TEST(ExtractionValidator, NotAnObjectIsTheOnlyError) {
    for (const char* json : {"[]", "\"text\"", "null", "3"}) {
        const auto error = testing::errorThrownBy<DaxelError>([&] { (void)validated(json); });
        ASSERT_TRUE(error.has_value()) << json;
        EXPECT_EQ(*error, DaxelError::invalidModelOutput("Extraction output was not a JSON object.")) << json;
    }
    EXPECT_EQ(validated("{}"), ExtractionValidator::Output{});
    EXPECT_EQ(validated(R"({"entities":"no","memories":{}})"), ExtractionValidator::Output{});
}

TEST(ExtractionValidator, RejectsEntitiesByTheFirstFailingTest) {
    const std::string name200(200, 'x'), name201(201, 'x');
    struct Case {
        std::string answer;
        std::string description;
        RejectionReason reason;
    };
    const Case cases[] = {
        {R"({"entities":[{"kind":"person","name":" Dana   Whitfield ","confidence":0.9}]})",
         "entity person \"Dana Whitfield\"", RejectionReason::malformed},
        {R"({"entities":[{"ref":"  ","name":"Dana"}]})", "entity ? \"Dana\"", RejectionReason::malformed},
        {R"({"entities":[{"ref":"e1","kind":"person","name":"x)" + name201 + R"("}]})",
         "entity person \"x" + name201 + "\"", RejectionReason::malformed},
        {R"({"entities":[{"ref":"e1","kind":"person","name":"  "}]})", "entity person \"\"", RejectionReason::malformed},
        {R"({"entities":[{"ref":"e1","kind":"style_profile","name":"Style"}]})", "entity style_profile \"Style\"",
         RejectionReason::malformed},
        {R"({"entities":[{"ref":"e1","kind":"Person","name":"Dana"}]})", "entity Person \"Dana\"",
         RejectionReason::malformed},
        {entityWith(R"("ref":"e1",)" + northwindQuote + R"(,"confidence":0.9)"),
         "entity organization \"Northwind\" (duplicate ref e1)", RejectionReason::malformed},
        {entityWith(R"("ref":" e2 ",)" + northwindQuote + R"(,"confidence":0.9)"),
         "entity organization \"Northwind\" (duplicate ref e2)", RejectionReason::malformed},
        {R"({"entities":[{"ref":"e1","kind":"person","name":"[REDACTED:email]"}]})",
         "entity person \"[REDACTED:email]\"", RejectionReason::malformed},
        {entityWith(R"("evidence":[{"source_id":"s9","quote":"Project Atlas at Northwind"},{"source_id":"s1","quote":7}],"confidence":0.9)"),
         "entity organization \"Northwind\"", RejectionReason::unknownSource},
        {entityWith(R"("evidence":[],"confidence":0.9)"), "entity organization \"Northwind\"",
         RejectionReason::ungrounded},
        {entityWith(R"("evidence":[{"source_id":"s1","quote":"Atlas  "}],"confidence":0.9)"),
         "entity organization \"Northwind\"", RejectionReason::ungrounded},
        {entityWith(R"("evidence":[{"source_id":"s1","quote":"Northwind is based in Leeds"}],"confidence":0.9)"),
         "entity organization \"Northwind\"", RejectionReason::ungrounded},
        {entityWith(northwindQuote + R"(,"confidence":-0.2)"), "entity organization \"Northwind\"",
         RejectionReason::belowConfidenceFloor},
        {entityWith(northwindQuote + R"(,"confidence":"high")"), "entity organization \"Northwind\"",
         RejectionReason::belowConfidenceFloor},
    };
    for (const auto& c : cases) {
        const auto out = validated(c.answer);
        ASSERT_FALSE(out.rejected.empty()) << c.answer;
        EXPECT_EQ(out.rejected.back(), (RejectedCandidate{c.description, c.reason})) << c.answer;
    }
    const auto longest = validated(R"({"entities":[{"ref":"e1","kind":"person","name":")" + name200 +
                                   R"(","evidence":[{"source_id":"s1","quote":"Dana Whitfield"}],"confidence":0.5}]})");
    EXPECT_EQ(longest.entities.size(), 1u);
}

TEST(ExtractionValidator, RepairsWhatItAccepts) {
    const auto out = validated(entityWith(
        R"("ref":"e3","existing_node_id":"n-dana","aliases":["Northwind","NW"," nw ","NW","",7,"[REDACTED:x]","North  wind"],
           "attributes":[{"key":"city","value":"Leeds"},{"key":" ","value":"x"},{"key":"tier","value":"[REDACTED:y]"},
                         {"key":"city","value":" York "},{"key":"size"}],
           "evidence":[{"source_id":" s1\n","quote":" project atlas at NORTHWIND "},
                       {"source_id":"s1","quote":"project atlas at NORTHWIND"},
                       {"source_id":"s1","quote":"at Northwind. [REDACTED:card]"}],"confidence":1.7)"));
    ASSERT_EQ(out.entities.size(), 3u);
    ASSERT_TRUE(out.rejected.empty());
    const auto& e = out.entities[2];
    EXPECT_EQ(e.existingNodeID, std::nullopt);  // a known node of another kind
    EXPECT_EQ(e.aliases, (std::vector<std::string>{"NW", "nw", "North wind"}));
    EXPECT_EQ(e.attributes, (std::map<std::string, std::string>{{"city", "York"}}));
    EXPECT_EQ(e.confidence, Confidence(1));
    // One reference: trimmed, found ignoring case (UTF-16 offsets), repeats and redacted quotes dropped.
    ASSERT_EQ(e.evidence.size(), 1u);
    EXPECT_EQ(e.evidence[0],
              (EvidenceRef{TypedID<SourceRecord>("s1"), "project atlas at NORTHWIND", int64_t(21), int64_t(26)}));

    const auto linked = validated(R"({"entities":[{"ref":"e1","existing_node_id":" n-dana ","kind":"person",
        "name":"Dana Whitfield","evidence":[{"source_id":"s1","quote":"Dana Whitfield leads"}],"confidence":0.5}]})");
    ASSERT_EQ(linked.entities.size(), 1u);
    EXPECT_EQ(linked.entities[0].existingNodeID, TypedID<Node>("n-dana"));
}

std::string relationshipWith(const std::string& fields) {
    return R"({"entities":[)" + danaAndAtlas +
           R"(,{"ref":"e3","kind":"person","name":"Priya","confidence":0.1,"evidence":[{"source_id":"s2","quote":"Lunch with Priya"}]}],
              "relationships":[{)" +
           fields + "}]}";
}

TEST(ExtractionValidator, JudgesRelationships) {
    const std::string quote = R"("evidence":[{"source_id":"s1","quote":"Dana Whitfield leads Project Atlas"}],"confidence":0.8)";
    struct Case {
        std::string fields;
        std::optional<RejectedCandidate> rejected;  ///< none: accepted
    };
    const Case cases[] = {
        {R"("from_ref":"e1","to_ref":"e2","kind":"works_on",)" + quote, std::nullopt},
        {R"("from_ref":"e1","to_ref":"e2","kind":"LEADS_NOW",)" + quote, std::nullopt},
        {R"("from_ref":"e1","to_ref":"e2","kind":"WORKS-ON",)" + quote,
         RejectedCandidate{"relationship e1 WORKS-ON e2", RejectionReason::malformed}},
        {R"("from_ref":"e1","to_ref":"e2","kind":"WORKS ON",)" + quote,
         RejectedCandidate{"relationship e1 WORKS ON e2", RejectionReason::malformed}},
        {R"("from_ref":"e1","to_ref":"e2",)" + quote, RejectedCandidate{"relationship e1  e2", RejectionReason::malformed}},
        {R"("from_ref":"e1","to_ref":"e1","kind":"OWNS",)" + quote,
         RejectedCandidate{"relationship e1 OWNS e1", RejectionReason::malformed}},
        {R"("from_ref":"e1","to_ref":"e3","kind":"MEETS",)" + quote,
         RejectedCandidate{"relationship e1 MEETS e3", RejectionReason::danglingReference}},
        {R"("from_ref":"e1","to_ref":"e2","kind":"OWNS","confidence":0.9,"evidence":[{"source_id":"s2","quote":"travel budget for the offsite"}])",
         RejectedCandidate{"relationship e1 OWNS e2", RejectionReason::ungrounded}},
        {R"("from_ref":"e1","to_ref":"e2","kind":"OWNS","confidence":0.2,"evidence":[{"source_id":"s1","quote":"Dana Whitfield leads Project Atlas"}])",
         RejectedCandidate{"relationship e1 OWNS e2", RejectionReason::belowConfidenceFloor}},
    };
    for (const auto& c : cases) {
        const auto out = validated(relationshipWith(c.fields));
        ASSERT_EQ(out.rejected.size(), c.rejected ? 2u : 1u) << c.fields;  // Priya is below the floor
        if (c.rejected) {
            EXPECT_EQ(out.rejected.back(), *c.rejected) << c.fields;
        } else {
            ASSERT_EQ(out.relationships.size(), 1u) << c.fields;
            EXPECT_EQ(out.relationships[0].kind.rawValue(), Text::uppercased(*JSONValue::parse("{" + c.fields + "}")["kind"]->stringValue()));
        }
    }
}

std::string memoryWith(const std::string& fields) {
    return R"({"entities":[)" + danaAndAtlas + R"(],"memories":[{)" + fields + "}]}";
}

TEST(ExtractionValidator, JudgesMemories) {
    const std::string launch =
        R"("evidence":[{"source_id":"s1","quote":"The launch moved to May 12 after the pricing review, not May 13"}],"confidence":0.8)";
    const std::string longStatement = std::string(100, 'a');
    struct Case {
        std::string fields;
        std::optional<RejectedCandidate> rejected;
    };
    const Case cases[] = {
        {R"("statement":"The launch moved to May 13","kind":"event",)" + launch, std::nullopt},
        {R"("statement":"  ","kind":"event",)" + launch, RejectedCandidate{"memory \"\"", RejectionReason::malformed}},
        {R"("statement":")" + longStatement + R"(","kind":"summary",)" + launch,
         RejectedCandidate{"memory \"" + std::string(80, 'a') + "\"", RejectionReason::malformed}},
        {R"("statement":"The launch moved","kind":"event","layer":"evidence",)" + launch,
         RejectedCandidate{"memory \"The launch moved\"", RejectionReason::malformed}},
        {R"("statement":"Token [REDACTED:api_key] moved","kind":"event",)" + launch,
         RejectedCandidate{"memory \"Token [REDACTED:api_key] moved\"", RejectionReason::malformed}},
        {R"("statement":"the launch MOVED to may, 12!!","kind":"event",)" + launch,
         RejectedCandidate{"memory \"the launch MOVED to may, 12!!\"", RejectionReason::retractedByUser}},
        {R"("statement":"The launch moved to May 12 after the pricing review, again today","kind":"event",)" + launch,
         RejectedCandidate{"memory \"The launch moved to May 12 after the pricing review, again today\"",
                           RejectionReason::retractedByUser}},
        {R"("statement":"The Orion launch slipped to June","kind":"event",)" + launch,
         RejectedCandidate{"memory \"The Orion launch slipped to June\"", RejectionReason::ungrounded}},
        {R"("statement":"The launch moved to May 13","kind":"event","subject_refs":["e9",4],)" + launch,
         RejectedCandidate{"memory \"The launch moved to May 13\"", RejectionReason::danglingReference}},
    };
    for (const auto& c : cases) {
        const auto out = validated(memoryWith(c.fields));
        if (c.rejected) {
            ASSERT_EQ(out.rejected.size(), 1u) << c.fields;
            EXPECT_EQ(out.rejected[0], *c.rejected) << c.fields;
        } else {
            EXPECT_EQ(out.memories.size(), 1u) << c.fields;
        }
    }
}

TEST(ExtractionValidator, MemoryLayersSubjectsAndDates) {
    const auto out = validated(memoryWith(
        R"("statement":"Dana Whitfield leads Project Atlas","kind":"fact","layer":"inferred","subject_refs":["e1","e9","e2","e1"],
           "occurred_at":"2025-03-14","evidence":[{"source_id":"s1","quote":"Dana Whitfield leads Project Atlas at Northwind"}],"confidence":0.6},
          {"statement":"Dana Whitfield leads Project Atlas","kind":"fact","layer":"draft","subject_refs":[],"occurred_at":"Friday",
           "evidence":[{"source_id":"s1","quote":"Dana Whitfield leads Project Atlas at Northwind"}],"confidence":0.6},
          {"statement":"Dana Whitfield leads Project Atlas","kind":"fact","evidence":[{"source_id":"s1","quote":"Dana Whitfield leads Project Atlas"}],"confidence":0.6)"));
    ASSERT_EQ(out.memories.size(), 3u);
    EXPECT_EQ(out.memories[0].layer, MemoryLayer::inferred);
    EXPECT_EQ(out.memories[0].subjectRefs, (std::vector<std::string>{"e1", "e2"}));
    EXPECT_EQ(out.memories[0].occurredAt, Date(763642800));  // noon in Berlin
    EXPECT_EQ(out.memories[1].layer, MemoryLayer::extracted);
    EXPECT_EQ(out.memories[1].occurredAt, std::nullopt);
    EXPECT_EQ(out.memories[2].layer, MemoryLayer::extracted);
}

TEST(ExtractionValidator, ReadsDatesAndComparableForms) {
    const TimeZone berlin{"Europe/Berlin"};
    struct Case {
        const char* text;
        std::optional<Date> expected;
    };
    const Case cases[] = {
        {"2025-03-14T13:10:05Z", Date(763650605)},
        {" 2025-03-14T14:10:05.5+01:00 ", Date(763650605.5)},
        {"2025-03-14 14:10:05", Date(763650605)},
        {"2025-03-14 14:10", Date(763650600)},
        {"2025-03-14T14:10:05.250", Date(763650605.25)},
        {"2025-03-14", Date(763642800)},
        {"Friday", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtractionValidator::parseDate(c.text, berlin), c.expected) << c.text;

    EXPECT_EQ(ExtractionValidator::comparable("  Déjà-vu, at 10:30!  "), "déjà vu at 10 30");
    EXPECT_EQ(ExtractionValidator::numbers("moved to may 12 at 3pm"), (std::set<std::string>{"12", "3pm"}));
}

TEST(ExtractionValidator, RejectedCandidatesComeInAnswerOrderByList) {
    const auto out = validated(R"({"memories":[{"statement":"m","kind":"nope"}],
        "relationships":[{"from_ref":"a","to_ref":"b","kind":"X"}],"entities":[{"name":"e"}]})");
    ASSERT_EQ(out.rejected.size(), 3u);
    EXPECT_EQ(out.rejected[0].description, "entity ? \"e\"");
    EXPECT_EQ(out.rejected[1].description, "relationship a X b");
    EXPECT_EQ(out.rejected[2].description, "memory \"m\"");
}

// MARK: - Service

struct ExtractionFixture {
    std::shared_ptr<testing::ScriptedProvider> model = std::make_shared<testing::ScriptedProvider>();
    std::shared_ptr<testing::ScriptedProviderSource> providers =
        std::make_shared<testing::ScriptedProviderSource>(model, "model-asked");
    LLMExtractionService service{providers, 6000, Confidence::extractionFloor, 16000, scriptedPrompts()};
};

TEST(LLMExtractionService, AnEmptyBatchAsksNothing) {
    auto providers = std::make_shared<testing::ScriptedProviderSource>(nullptr);
    providers->failFor(LLMPurpose::extraction, DaxelError::providerNotConfigured("No provider is set up."));
    PromptBundle noPrompts(std::map<std::string, std::string>{});
    LLMExtractionService service(providers, 6000, Confidence::extractionFloor, 16000, noPrompts.reader());
    const auto result = service.extract({}, ExtractionContext{}, {});
    EXPECT_EQ(result, (ExtractionResult{{}, {}, {}, {}, "extractor/v1", ""}));
    EXPECT_TRUE(providers->resolved.empty());
}

TEST(LLMExtractionService, SendsOneLowEffortRequestAndReturnsWhatIsGrounded) {
    ExtractionFixture f;
    f.model->reply(JSONValue::parse(R"({"entities":[)" + danaAndAtlas + R"(],"relationships":[],
        "memories":[{"statement":"Lunch with Priya","kind":"event","evidence":[{"source_id":"s2","quote":"nowhere to be found"}]}]})"),
                   "model-that-answered");
    const auto result = f.service.extract(batch(), validatorContext(), {});
    EXPECT_EQ(result.entities.size(), 2u);
    EXPECT_EQ(result.rejected, (std::vector<RejectedCandidate>{{"memory \"Lunch with Priya\"", RejectionReason::ungrounded}}));
    EXPECT_EQ(result.extractorVersion, "extractor/v1");
    EXPECT_EQ(result.modelID, "model-that-answered");

    EXPECT_EQ(f.providers->resolved, (std::vector<std::pair<LLMPurpose, bool>>{{LLMPurpose::extraction, false}}));
    const LLMRequest request = f.model->onlyRequest();
    EXPECT_EQ(request.purpose, LLMPurpose::extraction);
    EXPECT_EQ(request.modelID, "model-asked");
    EXPECT_EQ(request.system, "System prompt extraction-system.");
    ASSERT_EQ(request.messages.size(), 1u);
    EXPECT_EQ(request.messages[0], LLMMessage::user(ExtractionPrompt::userMessage(batch(), validatorContext(), 6000, 60)));
    EXPECT_EQ(request.maxTokens, 16000);
    EXPECT_EQ(request.effort, LLMEffort::low);
    EXPECT_EQ(request.temperature, std::nullopt);
    EXPECT_TRUE(request.stopSequences.empty());
    EXPECT_EQ(request.includedSourceIDs, (std::vector<TypedID<SourceRecord>>{TypedID<SourceRecord>("s1"), TypedID<SourceRecord>("s2")}));
    EXPECT_EQ(f.model->schemas().at(0).name, "record_extraction");
}

TEST(LLMExtractionService, FailuresPassOnAndRejectionsAreAResult) {
    {
        ExtractionFixture f;
        f.model->reply(JSONValue::parse("[]"));
        EXPECT_EQ(testing::errorThrownBy<DaxelError>([&] { f.service.extract(batch(), {}, {}); }),
                  DaxelError::invalidModelOutput("Extraction output was not a JSON object."));
    }
    {
        ExtractionFixture f;
        f.model->fail(DaxelError::rateLimited("Cloudy"));
        EXPECT_EQ(testing::errorThrownBy<DaxelError>([&] { f.service.extract(batch(), {}, {}); }),
                  DaxelError::rateLimited("Cloudy"));
    }
    {
        ExtractionFixture f;
        PromptBundle blank(std::map<std::string, std::string>{{"extraction-system", " \n "}});
        LLMExtractionService service(f.providers, 6000, Confidence::extractionFloor, 16000, blank.reader());
        EXPECT_EQ(testing::errorThrownBy<DaxelError>([&] { service.extract(batch(), {}, {}); }),
                  DaxelError::invalidInput("The extraction-system prompt is missing from the app bundle."));
        EXPECT_EQ(f.model->calls, 0);
    }
    {
        ExtractionFixture f;
        f.model->reply(JSONValue::parse(R"({"entities":[{"ref":"e1"}],"relationships":[{}],"memories":[{}]})"));
        const auto result = f.service.extract(batch(), {}, {});
        EXPECT_TRUE(result.entities.empty() && result.relationships.empty() && result.memories.empty());
        EXPECT_EQ(result.rejected.size(), 3u);
    }
}

TEST(LLMExtractionService, ADeclinedSendBehindTheGateIsTheCallsError) {
    auto ledger = std::make_shared<gatetest::StoreLedger>();
    auto gate = std::make_shared<gatetest::ScriptedGate>(false);
    auto model = std::make_shared<testing::ScriptedProvider>();
    PrivacySettings privacy;
    privacy.cloudProcessingEnabled = true;
    privacy.confirmEachCloudSend = true;
    auto gated = std::make_shared<TransmissionGatedProvider>(model, gate, ledger,
                                                             std::make_shared<FixedWallClock>(Date(780000000)),
                                                             [privacy] { return privacy; });
    LLMExtractionService service(std::make_shared<testing::ScriptedProviderSource>(gated), 6000,
                                 Confidence::extractionFloor, 16000, scriptedPrompts());
    EXPECT_EQ(testing::errorThrownBy<DaxelError>([&] { service.extract(batch(), {}, {}); }),
              DaxelError::cloudSendDeclined());
    EXPECT_EQ(model->calls, 0);
    EXPECT_EQ(ledger->only().includedSourceIDs,
              (std::vector<TypedID<SourceRecord>>{TypedID<SourceRecord>("s1"), TypedID<SourceRecord>("s2")}));
}

}  // namespace extractiontest
}  // namespace daxel
